// The Critical Points dialog: names, positions in the hull's own axes and
// colours of the six critical points.
#include <array>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_forms.h"
#include "form_host.h"

namespace flotan {

// Builds one table row per critical point. Every control in a row reports its focus by storing its
// row number in row_, and the Change Color and Delete buttons act on that row. The boxes are only
// a working copy: the hull and the preferences change in Ok().
CriticalPointsDialog::CriticalPointsDialog(FormHost &form)
    : FixedDialog(form.Window(), "CritPtsDlg", "Critical Points", 7380, 3030), form_(form) {
    const std::string *sep = &form.DecimalSeparator;
    auto *table = new QFrame;
    table->setFrameShape(QFrame::Box);
    auto *g = new QGridLayout(table);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    // Each pair holds the object name first and the visible heading second.
    const char *headings[5][2] = {
        {"Label12", "Color"}, {"Label2", "Name"}, {"Label3", "X"}, {"Label4", "Y"}, {"Label5", "Z"}};
    for (int c = 0; c < 5; ++c) {
        auto *l = new QLabel(headings[c][1]);
        l->setObjectName(headings[c][0]);
        l->setAlignment(Qt::AlignCenter);
        g->addWidget(l, 0, c);
    }
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    g->addWidget(rule, 1, 0, 1, 5);
    // The headings and the rule take grid rows 0 and 1, so point i sits in row i + 2, the last one
    // in row 7.
    for (int i = 0; i < 6; ++i) {
        const size_t s = size_t(i);
        PicColor[s] = new ColorSwatch;
        PicColor[s]->setObjectName(QString("PicColor%1").arg(i));
        PicColor[s]->setFixedSize(32, 18);
        // The two buttons are open only while a name box was the last of the row controls to get
        // the focus; swatches and coordinate boxes close them. The handlers use buttons that are
        // created further down, so no control may receive the focus before the constructor is
        // through.
        PicColor[s]->onGotFocus = [this, i] {
            row_ = i;
            CmdChangeColor->setEnabled(false);
            CmdDelete->setEnabled(false);
        };
        PicColor[s]->onDoubleClick = [this, i] { ChangeColor(i); };
        TxtName[s] = new DialogBox(BoxKeys::Any, sep);
        TxtName[s]->setObjectName(QString("TxtName%1").arg(i));
        TxtName[s]->setMinimumWidth(200);
        TxtName[s]->onGotFocus = [this, i] {
            row_ = i;
            CmdChangeColor->setEnabled(true);
            CmdDelete->setEnabled(true);
        };
        g->addWidget(PicColor[s], i + 2, 0, Qt::AlignCenter);
        g->addWidget(TxtName[s], i + 2, 1);
        // Pointers to the three member arrays let one loop make the X, Y and Z boxes; axis a goes
        // to column 2 + a, so Z stands in column 4.
        std::array<DialogBox *, 6> *coords[3] = {&TxtXPos, &TxtYPos, &TxtZPos};
        const char *names[3] = {"TxtXPos", "TxtYPos", "TxtZPos"};
        for (int a = 0; a < 3; ++a) {
            auto *b = new DialogBox(BoxKeys::SignedDecimal, sep);
            b->setObjectName(QString("%1%2").arg(names[a]).arg(i));
            b->setFixedWidth(80);
            b->onGotFocus = [this, i] {
                row_ = i;
                CmdChangeColor->setEnabled(false);
                CmdDelete->setEnabled(false);
            };
            (*coords[a])[s] = b;
            g->addWidget(b, i + 2, 2 + a);
        }
    }
    g->setColumnStretch(1, 1);

    CmdChangeColor = new QPushButton("Change Color...");
    CmdChangeColor->setObjectName("CmdChangeColor");
    CmdDelete = new QPushButton("Delete");
    CmdDelete->setObjectName("CmdDelete");
    MakeOkCancel(this, CmdOk, CmdCancel);
    // Clicking a button does not alter row_, so it still names the row being edited. Giving the
    // focus back to that row's name box keeps both buttons enabled for the next click.
    connect(CmdChangeColor, &QPushButton::clicked, this, [this] {
        ChangeColor(row_);
        TxtName[size_t(row_)]->setFocus(Qt::OtherFocusReason);
    });
    // Delete only empties the row's boxes and leaves its colour alone. The point leaves the hull
    // when Ok() finds the name blank.
    connect(CmdDelete, &QPushButton::clicked, this, [this] {
        const size_t s = size_t(row_);
        for (DialogBox *b : {TxtName[s], TxtXPos[s], TxtYPos[s], TxtZPos[s]})
            b->clear();
        TxtName[s]->setFocus(Qt::OtherFocusReason);
    });
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {CmdChangeColor, CmdDelete, CmdOk, CmdCancel})
        buttons->addWidget(b);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(table, 1);
    outer->addLayout(buttons);
    // Its Cancel is no cancel button: Esc does nothing here.
    SetEscapeCloses(false);
    FixSize();
}

// Shows CritPtPos, the position in the hull's own axes, not the moved one. A point counts as
// present only if its name has more than blanks; otherwise the whole row is emptied, which also
// removes leftovers of an earlier cancelled run. Colours are loaded for unnamed rows too.
void CriticalPointsDialog::Fill() {
    const Hull &h = form_.hull;
    for (int i = 0; i < 6; ++i) {
        const size_t s = size_t(i);
        if (!QString::fromStdString(h.CritPtName[s]).trimmed().isEmpty()) {
            TxtName[s]->setText(QString::fromStdString(h.CritPtName[s]));
            TxtXPos[s]->setText(MaskedText(h.CritPtPos[i][0], "#####0.000"));
            TxtYPos[s]->setText(MaskedText(h.CritPtPos[i][1], "#####0.000"));
            TxtZPos[s]->setText(MaskedText(h.CritPtPos[i][2], "#####0.000"));
        } else {
            for (DialogBox *b : {TxtName[s], TxtXPos[s], TxtYPos[s], TxtZPos[s]})
                b->clear();
        }
        PicColor[s]->SetColor(form_.prefs.Colors[s]);
    }
}

void CriticalPointsDialog::showEvent(QShowEvent *e) {
    FixedDialog::showEvent(e);
    // The dialog is reused, so row_ may still hold the row of the last session. It is set directly
    // so that the buttons have the right row even before the focus event arrives.
    row_ = 0;
    TxtName[0]->setFocus(Qt::OtherFocusReason);
}

// The chooser starts from the swatch's present colour, and the swatch changes only on a true
// answer. The preference itself waits for Ok().
void CriticalPointsDialog::ChangeColor(int row) {
    uint32_t c = PicColor[size_t(row)]->Color();
    if (ChooseColor(this, c)) PicColor[size_t(row)]->SetColor(c);
}

// Works in three passes: check the names, read the numbers, then store. Each refusal returns
// during the first two, so the hull never receives part of the table.
void CriticalPointsDialog::Ok() {
    for (int i = 0; i < 6; ++i) {
        const size_t s = size_t(i);
        const bool coords = !TxtXPos[s]->text().trimmed().isEmpty() ||
                            !TxtYPos[s]->text().trimmed().isEmpty() ||
                            !TxtZPos[s]->text().trimmed().isEmpty();
        // A row with, say, only an X entry is refused and its name box gets the focus. A name
        // without coordinates passes this test and goes on to the number check.
        if (TxtName[s]->text().trimmed().isEmpty() && coords) {
            DialogMessage(this, "Please enter a name for each critical point with which you have entered "
                                "coordinates.");
            TxtName[s]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Coordinates beyond single precision are said before anything is
    // stored, and the dialog stays open.
    std::array<std::array<float, 3>, 6> pos{};
    for (int j = 0; j < 6; ++j) {
        const size_t s = size_t(j);
        // Unnamed rows can be skipped, as the first pass has shown their coordinates to be blank.
        if (TxtName[s]->text().trimmed().isEmpty()) continue;
        // The || chain stops at the first box refused, so the later ones are not read.
        if (!BoxSingle(this, TxtXPos[s], "x of " + TxtName[s]->text().trimmed(), pos[s][0]) ||
            !BoxSingle(this, TxtYPos[s], "y of " + TxtName[s]->text().trimmed(), pos[s][1]) ||
            !BoxSingle(this, TxtZPos[s], "z of " + TxtName[s]->text().trimmed(), pos[s][2]))
            return;
    }
    Hull &h = form_.hull;
    for (int j = 0; j < 6; ++j) {
        const size_t s = size_t(j);
        if (!TxtName[s]->text().trimmed().isEmpty()) {
            // Blanks count only in the test for an empty name; the text is stored as typed, with
            // any leading or trailing blanks.
            h.CritPtName[s] = TxtName[s]->text().toStdString();
            for (int a = 0; a < 3; ++a)
                h.CritPtPos[j][a] = pos[s][size_t(a)];
        } else {
            // A blank name is how a point is removed: the name is cleared and the position set to
            // zero, so no old coordinates remain.
            h.CritPtName[s].clear();
            h.CritPtPos[j][0] = h.CritPtPos[j][1] = h.CritPtPos[j][2] = 0.0f;
        }
        // Stored for every row, so an unnamed point keeps its chosen colour for later use.
        form_.prefs.Colors[s] = PicColor[s]->Color();
    }
    prefs::SaveColors(form_.prefs);
    // Ends the exec() in EditCriticalPoints, which then computes the moved positions from what was
    // stored here.
    accept();
}

} // namespace flotan
