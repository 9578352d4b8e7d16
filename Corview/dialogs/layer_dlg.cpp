/*
 * Lets the user switch 256 layers on and off, rename them, choose the current one and shift
 * contents between them. The constructor reads settings and object counts from the model; after
 * that the code works on m_settings and m_counts, queuing moves and history lines in m_settings
 * instead of touching the model. Ticks live in the list widget until SaveChecks copies them, so it
 * must run before RefillList rebuilds the rows once the user may have changed them. Selecting a
 * row fills the number box, which marks a rename as pending until accept or the Rename button
 * carries it out.
 */
#include "dialogs/layer_dlg.h"

#include <platform/message_box.h>

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// The rows of the list are padded with blanks to line up under one heading label, which works only
// in a fixed-pitch font; the TypeWriter hint steers the fallback when Courier New is not
// installed.
QFont ListFont() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(12);
    return f;
}

// Text without a leading number, the empty text included, gives 0, so callers that must tell
// "empty" from "layer 0" test the text first.
int Atoi(const QString &text) { return std::atoi(text.toLatin1().constData()); }

// The typing filter of a layer number box: a keystroke that makes the
// number invalid is taken back.
bool FilterLayerText(QLineEdit *edit) {
    // Returns true only when the text as typed is a layer number, so a caller may index the names
    // with it. Typing 6 after "25" gives 256, which is cut back to "25" and returns false; a name
    // label showing layer 25 is then still right. The validators of both boxes stop at 999, so one
    // cut leaves at most 99.
    const QString text = edit->text();
    if (text.isEmpty()) return false;
    const int v = Atoi(text);
    if (v >= 0 && v <= 255) return true;
    // Both boxes call this from textEdited, which setText does not emit, so the correction does
    // not call the filter again.
    edit->setText(text.left(text.size() - 1));
    return false;
}

} // namespace

// Takes its snapshot of the model first, because the list rows are built from the settings and the
// counts. Everything that depends on a selected row starts disabled and is enabled by
// OnSelectionChanged.
CLayerFiltersDlg::CLayerFiltersDlg(kx_MODEL model, int currentLayer, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LayerFiltersDlg"));
    setWindowTitle(QStringLiteral("Layer Settings"));
    m_settings = ReadLayerSettings(model, currentLayer);
    m_counts = CountLayerObjects(model);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("LayerList"));
    m_list->setFont(ListFont());
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(340, 380);
    m_currentEdit = new QLineEdit(QString::number(currentLayer));
    m_currentEdit->setObjectName(QStringLiteral("CurrentLayer"));
    m_currentEdit->setValidator(new QIntValidator(0, 999, m_currentEdit));
    m_currentName = new QLabel;
    m_currentName->setObjectName(QStringLiteral("CurrentLayerName"));
    m_numberBox = new QLineEdit;
    m_numberBox->setObjectName(QStringLiteral("LayerNumber"));
    m_numberBox->setReadOnly(true);
    m_nameBox = new QLineEdit;
    m_nameBox->setObjectName(QStringLiteral("LayerName"));
    m_nameBox->setFont(ListFont());
    m_rename = new QPushButton(QStringLiteral("&Rename"));
    m_insert = new QPushButton(QStringLiteral("Insert Layer"));
    m_makeCurrent = new QPushButton(QStringLiteral("Make Current"));
    m_move = new QPushButton(QStringLiteral("Move Layer..."));
    auto *setAll = new QPushButton(QStringLiteral("&Set All"));
    auto *clearAll = new QPushButton(QStringLiteral("&Clear All"));
    auto *invert = new QPushButton(QStringLiteral("&Invert"));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    // An auto-default button becomes the default as soon as it has the focus, and Enter would then
    // press it instead of OK.
    for (QPushButton *b : {m_rename, m_insert, m_makeCurrent, m_move, setAll, clearAll, invert, ok, cancel})
        b->setAutoDefault(false);
    // Enter is OK; in the name box it leads to Rename (see accept).
    ok->setDefault(true);
    connect(setAll, &QPushButton::clicked, this, [this] { SetAllChecks(1); });
    connect(clearAll, &QPushButton::clicked, this, [this] { SetAllChecks(0); });
    connect(invert, &QPushButton::clicked, this, [this] { SetAllChecks(2); });
    connect(m_rename, &QPushButton::clicked, this, [this] { RenameLayer(); });
    connect(m_insert, &QPushButton::clicked, this, &CLayerFiltersDlg::OnInsertLayer);
    connect(m_makeCurrent, &QPushButton::clicked, this, &CLayerFiltersDlg::OnMakeCurrent);
    connect(m_move, &QPushButton::clicked, this, &CLayerFiltersDlg::OnMoveLayer);
    connect(ok, &QPushButton::clicked, this, &CLayerFiltersDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CLayerFiltersDlg::OnSelectionChanged);
    connect(m_currentEdit, &QLineEdit::textEdited, this, &CLayerFiltersDlg::OnCurrentEdited);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {ok, cancel, setAll, clearAll, invert})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_insert);
    buttons->addWidget(m_makeCurrent);
    buttons->addWidget(m_move);
    auto *current = new QHBoxLayout;
    auto *currentLabel = new QLabel(QStringLiteral("Current &Layer"));
    currentLabel->setBuddy(m_currentEdit);
    current->addWidget(currentLabel);
    current->addWidget(m_currentEdit);
    current->addWidget(m_currentName, 1);
    auto *heads = new QLabel(QStringLiteral("On  #   Name"));
    heads->setFont(ListFont());
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_numberBox);
    bottom->addWidget(m_nameBox, 1);
    bottom->addWidget(m_rename);
    auto *left = new QVBoxLayout;
    left->addLayout(current);
    left->addWidget(heads);
    left->addWidget(m_list, 1);
    left->addLayout(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // No row is selected and the list starts at layer 0. The refill blocks the list's signals, so
    // the buttons are set by hand below.
    RefillList(-1, 0);
    m_nameBox->setEnabled(false);
    m_rename->setEnabled(false);
    // The mask keeps the index inside the 256 names whatever number the caller passed.
    m_currentName->setText(m_settings.names[std::size_t(currentLayer & 255)]);
    m_move->setEnabled(false);
    m_makeCurrent->setEnabled(false);
    m_insert->setEnabled(false);
}

// Builds the fixed columns: mark, number padded to three places, name. A populated layer 7 named
// "Top" gives " * 7   Top"; an empty one has a blank in place of the star.
QString CLayerFiltersDlg::LayerLine(int layer, bool populated, const QString &name) {
    return (populated ? QStringLiteral(" *") : QStringLiteral("  ")) + QLatin1Char(' ') +
           QString::number(layer).leftJustified(3, QLatin1Char(' ')) + QLatin1Char(' ') + name;
}

// Rebuilds all rows from m_settings and the counts, so ticks not yet saved are lost. A negative
// selected or top leaves out the selection or the scrolling. Row i is layer i, which SelectLayer,
// SaveChecks and OnSelectionChanged rely on; sorting or filtering the list would break them.
void CLayerFiltersDlg::RefillList(int selected, int top) {
    m_list->setUpdatesEnabled(false);
    // Without the block, clearing and reselecting would run OnSelectionChanged, which refills the
    // number and name boxes and moves the focus.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (int i = 0; i < 256; ++i) {
        auto *item = new QListWidgetItem(LayerLine(i, Populated(i), m_settings.names[std::size_t(i)]));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_settings.on[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, i);
        m_list->addItem(item);
    }
    if (selected >= 0) m_list->setCurrentRow(selected);
    if (top >= 0) m_list->scrollToItem(m_list->item(top), QAbstractItemView::PositionAtTop);
    m_list->setUpdatesEnabled(true);
}

// Copies the ticks into m_settings.on. Call it before reading that table or refilling the list.
void CLayerFiltersDlg::SaveChecks() {
    for (int i = 0; i < m_list->count() && i < 256; ++i)
        m_settings.on[std::size_t(i)] = m_list->item(i)->checkState() == Qt::Checked;
}

// Gives -1 when nothing is selected; callers test for that before they index a table.
int CLayerFiltersDlg::SelectedLayer() const {
    const auto items = m_list->selectedItems();
    return items.isEmpty() ? -1 : items.first()->data(Qt::UserRole).toInt();
}

void CLayerFiltersDlg::SelectLayer(int layer) { m_list->setCurrentRow(layer); }

// An insert pushes layers up into the first free layer above, one with neither objects nor a name.
// Layer 255 has nothing above it, hence the limit of 254. This is the same search that
// OnInsertLayer makes.
bool CLayerFiltersDlg::CanInsertAt(int layer) const {
    if (layer < 0 || layer > 254) return false;
    for (int j = layer + 1; j < 256; ++j)
        if (!Populated(j) && m_settings.names[std::size_t(j)].isEmpty()) return true;
    return false;
}

// Filling the number box here also marks a rename as pending: accept renames the layer shown
// there, even if the name was not touched.
void CLayerFiltersDlg::OnSelectionChanged() {
    const int v = SelectedLayer();
    if (v < 0) return;
    m_numberBox->setText(QString::number(v));
    m_nameBox->setEnabled(true);
    m_nameBox->setText(m_settings.names[std::size_t(v)]);
    m_nameBox->setFocus();
    m_rename->setEnabled(true);
    // Only a ticked layer is offered as current, since accept refuses a current layer that is off.
    m_makeCurrent->setEnabled(m_list->item(v)->checkState() == Qt::Checked);
    // A layer with a name but no objects can still be moved, because the name itself may move.
    m_move->setEnabled(Populated(v) || !m_settings.names[std::size_t(v)].isEmpty());
    m_insert->setEnabled(CanInsertAt(v));
}

void CLayerFiltersDlg::SetAllChecks(int mode) {
    m_list->setUpdatesEnabled(false);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool on = mode == 2 ? item->checkState() != Qt::Checked : mode == 1;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setUpdatesEnabled(true);
}

// When the filter rejects the text or the box is empty, the label keeps the name it had.
void CLayerFiltersDlg::OnCurrentEdited(const QString &) {
    if (!FilterLayerText(m_currentEdit)) return;
    const int v = Atoi(m_currentEdit->text());
    m_currentName->setText(m_settings.names[std::size_t(v)]);
}

// Changes the box and its label only; m_settings.current is written when accept succeeds.
void CLayerFiltersDlg::OnMakeCurrent() {
    const int v = SelectedLayer();
    if (v < 0) return;
    m_currentEdit->setText(QString::number(v));
    m_currentName->setText(m_settings.names[std::size_t(v)]);
}

// An empty name is never in use, so many layers can be unnamed. The layer's own entry is skipped,
// which lets an unchanged name pass; the comparison is case-sensitive.
bool CLayerFiltersDlg::NameInUse(const QString &name, int layer) const {
    if (name.isEmpty()) return false;
    for (int i = 0; i < 256; ++i)
        if (i != layer && m_settings.names[std::size_t(i)] == name) return true;
    return false;
}

// Gives the layer in the number box the trimmed name, at most 31 characters; an empty name removes
// the old one. Returns false after telling the user why, with names and list unchanged, and accept
// then keeps the dialog open.
bool CLayerFiltersDlg::RenameLayer() {
    if (m_numberBox->text().isEmpty()) {
        platform::MessageBox(QStringLiteral("Nothing is selected for editing."), {}, platform::MB_OK, this);
        return false;
    }
    const int layer = Atoi(m_numberBox->text());
    const QString name = m_nameBox->text().trimmed();
    if (name.size() >= 32) {
        platform::MessageBox(QStringLiteral("Layer name length exceeds limit (%1).").arg(31), {}, platform::MB_OK,
                             this);
        return false;
    }
    if (NameInUse(name, layer)) {
        platform::MessageBox(QStringLiteral("The layer name is already in use."), {}, platform::MB_OK, this);
        return false;
    }
    m_settings.names[std::size_t(layer)] = name;
    SaveChecks();
    // The first visible row has to be read before the refill clears the list, so that the view
    // stays where it was.
    const int top = m_list->indexAt(QPoint(1, 1)).row();
    RefillList(layer, top);
    // An empty number box means no rename is pending, so a later OK does not rename again.
    m_numberBox->clear();
    m_nameBox->clear();
    m_nameBox->setEnabled(false);
    m_rename->setEnabled(false);
    if (m_currentEdit->text() == QString::number(layer)) m_currentName->setText(name);
    return true;
}

// Closes only when a pending rename succeeds and the current layer is on. Each early return leaves
// the dialog open with the edits made so far.
void CLayerFiltersDlg::accept() {
    // Enter in the name box reaches this through the default button; it moves the focus to Rename,
    // and the next Enter or OK goes on.
    if (focusWidget() == m_nameBox) {
        m_rename->setFocus();
        return;
    }
    if (!m_numberBox->text().isEmpty() && !RenameLayer()) return;
    const int c = Atoi(m_currentEdit->text());
    // The test of the current layer below needs the ticks as the list shows them now.
    SaveChecks();
    if (c < 0 || c > 255) return;
    if (!m_settings.on[std::size_t(c)]) {
        platform::MessageBox(
            QStringLiteral("Layer %1 cannot be turned off because it is the current layer.").arg(m_currentEdit->text()),
            {}, platform::MB_OK, this);
        return;
    }
    m_settings.current = c;
    QDialog::accept();
}

// Updates the dialog's own tables as if the move had been made and queues it in m_settings.moves.
// With 3 objects on layer 5 and 2 on layer 9, moving 5 to 9 leaves counts of 0 and 5.
void CLayerFiltersDlg::OnMoveLayer() {
    const int s = SelectedLayer();
    if (s < 0) return;
    // The move dialog is given the source's state, so the ticks must be saved before it opens.
    SaveChecks();
    CMoveLayerDlg dlg(m_settings.names, s, m_settings.on[std::size_t(s)], m_currentEdit->text(), this);
    if (dlg.exec() != QDialog::Accepted) return;
    const int d = dlg.m_destination;
    const int n = m_counts[std::size_t(s)];
    const QString was = n == 1 ? QStringLiteral(" was") : QStringLiteral("s were");
    platform::MessageBox(QStringLiteral("%1 object%2 moved\n from layer %3 to layer %4").arg(n).arg(was).arg(s).arg(d),
                         {}, platform::MB_OK, this);
    m_settings.moves.push_back({s, d, dlg.m_moveName, dlg.m_moveState});
    m_settings.histories.push_back(QStringLiteral("%1 object%2 moved from layer %3 to layer %4").arg(n).arg(was).arg(s).arg(d));
    // Adding first and zeroing second is right only while the two layers differ;
    // CMoveLayerDlg::accept refuses equal ones.
    m_counts[std::size_t(d)] += n;
    m_counts[std::size_t(s)] = 0;
    // The destination takes over the source's state and the emptied source is left on.
    if (dlg.m_moveState) {
        m_settings.on[std::size_t(d)] = m_settings.on[std::size_t(s)];
        m_settings.on[std::size_t(s)] = true;
    }
    // The source's name replaces any name the destination had.
    if (dlg.m_moveName) {
        m_settings.names[std::size_t(d)] = m_settings.names[std::size_t(s)];
        m_settings.names[std::size_t(s)].clear();
        m_nameBox->clear();
    }
    const int top = m_list->indexAt(QPoint(1, 1)).row();
    RefillList(s, top);
    if (dlg.m_moveName && m_currentEdit->text() == QString::number(d))
        m_currentName->setText(m_settings.names[std::size_t(d)]);
    m_settings.changed = true;
    m_move->setEnabled(false);
}

// Frees layer a by pushing layers up by one as far as the first free layer f. With a = 3 and f = 6
// the queued moves are 5 to 6, 4 to 5 and 3 to 4, and layer 3 ends empty, unnamed and on. The
// whole shift adds a single history line.
void CLayerFiltersDlg::OnInsertLayer() {
    const int a = SelectedLayer();
    if (a < 0 || a == 255) {
        platform::Beep(platform::MB_ICONWARNING);
        return;
    }
    SaveChecks();
    int f = -1;
    for (int j = a + 1; j < 256 && f < 0; ++j)
        if (!Populated(j) && m_settings.names[std::size_t(j)].isEmpty()) f = j;
    if (f < 0) {
        platform::MessageBox(QStringLiteral("Sorry, cannot complete Insert Layer operation because\nthere are no "
                                            "unpopulated layers in layers greater than layer %1.")
                                 .arg(a),
                             {}, platform::MB_OK, this);
        return;
    }
    int current = Atoi(m_currentEdit->text());
    // Goes from the top down so that each target is already empty when it is filled; going up
    // would pile every layer onto the next.
    for (int j = f - 1; j >= a; --j) {
        const std::size_t u = std::size_t(j), v = std::size_t(j + 1);
        m_settings.moves.push_back({j, j + 1, true, true});
        m_settings.on[v] = m_settings.on[u];
        m_counts[v] = m_counts[u];
        m_settings.names[v] = m_settings.names[u];
        m_settings.on[u] = true;
        m_counts[u] = 0;
        m_settings.names[u].clear();
        m_nameBox->clear();
        // The current layer follows its contents. As j falls while current rises, it moves once:
        // with current 4 it becomes 5 at j = 4 and no later j matches.
        if (j == current) {
            current = j + 1;
            m_currentEdit->setText(QString::number(current));
            m_currentName->setText(m_settings.names[v]);
        }
    }
    const int top = m_list->indexAt(QPoint(1, 1)).row();
    RefillList(a, top);
    m_settings.changed = true;
    m_settings.histories.push_back(QStringLiteral("A layer was inserted at layer %1").arg(a));
    m_move->setEnabled(false);
}

// ---------------------------------------------------------------- Move Layer

CMoveLayerDlg::CMoveLayerDlg(const std::array<QString, 256> &names, int source, bool sourceOn,
                             const QString &currentText, QWidget *parent)
    : QDialog(parent), m_names(names), m_source(source), m_sourceOn(sourceOn), m_currentText(currentText) {
    setObjectName(QStringLiteral("MoveLayerDlg"));
    setWindowTitle(QStringLiteral("Move Layer"));
    auto *sourceNumber = new QLineEdit(QString::number(source));
    sourceNumber->setReadOnly(true);
    auto *sourceName = new QLineEdit(names[std::size_t(source)]);
    sourceName->setReadOnly(true);
    m_dest = new QLineEdit;
    m_dest->setObjectName(QStringLiteral("Destination"));
    m_dest->setValidator(new QIntValidator(0, 999, m_dest));
    m_destName = new QLabel;
    m_named = new QListWidget;
    m_named->setObjectName(QStringLiteral("NamedLayers"));
    // Starts hidden; the Named Layers button toggles it.
    m_named->setVisible(false);
    for (int i = 0; i < 256; ++i)
        if (!names[std::size_t(i)].isEmpty())
            m_named->addItem(QStringLiteral("%1 %2").arg(i).arg(names[std::size_t(i)]));
    auto *namedButton = new QPushButton(QStringLiteral("Named Layers"));
    namedButton->setAutoDefault(false);
    connect(namedButton, &QPushButton::clicked, this, [this] { m_named->setVisible(!m_named->isVisible()); });
    m_nameBox = new QCheckBox(QStringLiteral("Move name"));
    m_nameBox->setObjectName(QStringLiteral("MoveName"));
    m_nameBox->setChecked(true);
    m_stateBox = new QCheckBox(QStringLiteral("Move state"));
    m_stateBox->setObjectName(QStringLiteral("MoveState"));
    m_stateBox->setChecked(true);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CMoveLayerDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_dest, &QLineEdit::textEdited, this, [this] {
        // The state box is brought up to date even when the filter returns false, because the text
        // may have changed all the same.
        if (FilterLayerText(m_dest)) m_destName->setText(m_names[std::size_t(std::atoi(m_dest->text().toLatin1().constData()))]);
        UpdateMoveState();
    });
    connect(m_named, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Splits the row at its first blank, so names with blanks stay whole: "12 Upper shell"
        // gives "12" and "Upper shell". Since setText emits no textEdited, the label and the state
        // box are updated here.
        m_dest->setText(item->text().section(QLatin1Char(' '), 0, 0));
        m_destName->setText(item->text().section(QLatin1Char(' '), 1));
        UpdateMoveState();
    });
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Source layer")), 0, 0);
    grid->addWidget(sourceNumber, 0, 1);
    grid->addWidget(sourceName, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Destination layer")), 1, 0);
    grid->addWidget(m_dest, 1, 1);
    grid->addWidget(m_destName, 1, 2);
    auto *row = new QHBoxLayout;
    row->addWidget(m_nameBox);
    row->addWidget(m_stateBox);
    row->addStretch();
    row->addWidget(namedButton);
    row->addWidget(ok);
    row->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_named);
    layout->addLayout(row);
}

void CMoveLayerDlg::UpdateMoveState() {
    // Moving the state of a layer that is off onto the current layer would
    // turn the current layer off.
    if (m_dest->text() == m_currentText && !m_sourceOn) {
        m_stateBox->setChecked(false);
        m_stateBox->setEnabled(false);
    } else {
        // Enabling does not tick the box again; it stays clear until the user ticks it.
        m_stateBox->setEnabled(true);
    }
}

// Stores the three results only after all checks pass, so after Accepted the destination lies in 0
// to 255 and differs from the source, and OnMoveLayer indexes its tables with it directly.
void CMoveLayerDlg::accept() {
    if (m_dest->text().isEmpty()) {
        m_dest->setFocus();
        platform::MessageBox(QStringLiteral("Please enter the destination layer."), {}, platform::MB_OK, this);
        return;
    }
    const int d = std::atoi(m_dest->text().toLatin1().constData());
    if (d < 0 || d > 255) {
        platform::MessageBox(QStringLiteral("Please enter an integer greater than or equal to 0 and less than or "
                                            "equal to 255."),
                             {}, platform::MB_ICONWARNING, this);
        return;
    }
    if (d == m_source) {
        // Moving a layer onto itself would move nothing but clear its name
        // and its mark in the list.
        m_dest->setFocus();
        platform::MessageBox(QStringLiteral("The destination layer is the source layer; nothing would move."),
                             {}, platform::MB_OK, this);
        return;
    }
    m_destination = d;
    m_moveName = m_nameBox->isChecked();
    m_moveState = m_stateBox->isChecked() && m_stateBox->isEnabled();
    QDialog::accept();
}
