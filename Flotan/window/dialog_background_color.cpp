// The background-colour chooser of the result graphs.
#include "dialog_background_color.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace flotan {

namespace {

struct Swatch {
    int r, g, b;
    int16_t index;
};
// Swatch i in row i / 4, column i % 4, and the graph colour index it stands
// for in the standard 16-colour palette.
const Swatch kSwatches[16] = {
    {0, 0, 0, 0},      {0, 0, 255, 9},  {0, 255, 255, 11},   {0, 0, 128, 1},
    {0, 128, 128, 3},  {0, 128, 0, 2},  {128, 0, 128, 5},    {128, 128, 128, 8},
    {128, 0, 0, 4},    {0, 255, 0, 10}, {128, 128, 0, 6},    {192, 192, 192, 7},
    {255, 0, 255, 13}, {255, 0, 0, 12}, {255, 255, 255, 15}, {255, 255, 0, 14},
};

// The swatch pressed when the chooser is first opened: white, the graphs'
// own background.
constexpr int kFirstSwatch = 14;

} // namespace

uint32_t SwatchColor(int swatch) {
    const Swatch &s = kSwatches[swatch];
    return uint32_t(s.r) | (uint32_t(s.g) << 8) | (uint32_t(s.b) << 16);
}

int16_t SwatchGraphIndex(int swatch) { return kSwatches[swatch].index; }

uint32_t GraphIndexColor(int index) {
    for (int i = 0; i < 16; ++i)
        if (kSwatches[i].index == index) return SwatchColor(i);
    return 0xFFFFFF;
}

BackgroundColorDialog::BackgroundColorDialog(QWidget *parent)
    : FixedDialog(parent, "BGColor", "Select a background color", 3345, 3195) {
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    const int cols[4] = {210, 990, 1770, 2550};
    const int rows[4] = {180, 780, 1380, 1980};
    for (int i = 0; i < 16; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString("SSRibbon1_%1").arg(i));
        b->setCheckable(true);
        QPixmap pm(Px(555) - 10, Px(465) - 10);
        pm.fill(ToQColor(SwatchColor(i)));
        {
            QPainter p(&pm);
            p.setPen(Qt::black);
            p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
        }
        b->setIcon(QIcon(pm));
        b->setIconSize(pm.size());
        b->setGeometry(Px(cols[i % 4]), Px(rows[i / 4]), Px(555), Px(465));
        group->addButton(b, i);
        SSRibbon1[size_t(i)] = b;
    }
    MakeOkCancel(this, CmdOk, CmdCancel, this);
    const int buttonTop = Px(2580);
    CmdOk->setGeometry(Px(210), buttonTop, Px(1335), Px(375));
    CmdCancel->setGeometry(Px(1770), buttonTop, Px(1335), Px(375));
    connect(CmdOk, &QPushButton::clicked, this, [this] {
        OkTag = "Ok";
        accept();
    });
    setFixedSize(Px(3345), Px(3195));
    Reset();
}

void BackgroundColorDialog::Reset() {
    OkTag.clear();
    SSRibbon1[kFirstSwatch]->setChecked(true);
}

void BackgroundColorDialog::closeEvent(QCloseEvent *e) {
    // Closed from the title bar: a refusal, and the swatches start afresh.
    Reset();
    FixedDialog::closeEvent(e);
}

int16_t BackgroundColorDialog::ChosenIndex() const {
    for (int i = 0; i < 16; ++i)
        if (SSRibbon1[size_t(i)]->isChecked()) return SwatchGraphIndex(i);
    return 15;
}

BackgroundColorDialog &GraphBackgroundChooser(QWidget *parent) {
    static QPointer<BackgroundColorDialog> chooser;
    if (!chooser) chooser = new BackgroundColorDialog(parent ? parent->window() : nullptr);
    return *chooser;
}

bool ChooseGraphBackground(QWidget *parent, int16_t &index) {
    BackgroundColorDialog &d = GraphBackgroundChooser(parent);
    d.OkTag.clear();
    // The one chooser serves every result window: it stands over the window
    // that asks while it is open, and belongs to none of them afterwards, so
    // that a window closed (and deleted) takes neither the chooser nor the
    // swatch chosen last along.
    // Moving it between windows loses its focus, and each move would hand
    // the focus (and with it Enter) to the next button in the chain: every
    // opening starts with the focus on the swatch pressed, so that Enter
    // means Ok as at the first opening.
    QWidget *owner = parent ? parent->window() : nullptr;
    if (d.parentWidget() != owner) d.setParent(owner, d.windowFlags());
    for (QToolButton *b : d.SSRibbon1)
        if (b->isChecked()) b->setFocus();
    d.exec();
    if (d.parentWidget()) d.setParent(nullptr, d.windowFlags());
    if (d.OkTag != "Ok") return false;
    index = d.ChosenIndex();
    return true;
}

} // namespace flotan
