/*
 * Runs the dialogs that choose what may be selected and the small windows shown while supports are
 * being picked. The name, layer and class filter dialogs share one pattern: the caller sets the
 * member values, exec copies them to the widgets, and accept copies them back and closes only when
 * its check passes or the user confirms. They change no selection themselves but leave the choice
 * in their members. The pick windows are modeless: CSupPickDlg shows the lines given to Fill and
 * passes OK or Cancel on to the document.
 */
#include "dialogs/select_dlgs.h"

#include "dialogs/range_prompts.h"
#include "document/selection_set.h"
#include "document/vzf_doc.h"

#include <platform/message_box.h>

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The three options of both selection dialogs, in the order of their values.
QButtonGroup *OptionButtons(QWidget *owner, QVBoxLayout *into) {
    // The button ids 0, 1 and 2 are the option values: exec finds the button by m_option and
    // accept stores checkedId, so the order of the texts must match the meaning of the values. The
    // group makes the three exclusive.
    auto *group = new QButtonGroup(owner);
    const char *texts[3] = {"Select (replace selection set)", "Add to selection set",
                            "Remove from selection set"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QLatin1String(texts[i]));
        group->addButton(b, i);
        into->addWidget(b);
    }
    return group;
}

QDialogButtonBox *OkCancel(QDialog *dlg) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    // accept and reject are virtual, so these connections reach the dialog's own override; that is
    // how OK comes to run the checks of the name and layer dialogs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

QString Quoted(const QString &name, QChar q) { return q + name + q; }

} // namespace

// ---------------------------------------------------------------- by name

CSelectByNameDlg::CSelectByNameDlg(CVzfDoc *doc, QWidget *parent) : QDialog(parent), m_doc(doc) {
    setObjectName(QStringLiteral("SelectByNameDlg"));
    setWindowTitle(QStringLiteral("Select by Name"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name(s)")));
    m_namesBox = new QComboBox;
    m_namesBox->setObjectName(QStringLiteral("Names"));
    m_namesBox->setEditable(true);
    // Enter must not add the typed text to the list; exec rebuilds the list from the document's
    // recent names.
    m_namesBox->setInsertPolicy(QComboBox::NoInsert);
    // Names are taken as typed: a remembered text never completes them
    // ("a" with "a*" remembered would otherwise select every name that
    // starts with a).
    m_namesBox->setCompleter(nullptr);
    m_namesBox->setMinimumWidth(300);
    layout->addWidget(m_namesBox);
    m_options = OptionButtons(this, layout);
    m_filtersBox = new QCheckBox(QStringLiteral("Ignore filters"));
    m_filtersBox->setObjectName(QStringLiteral("IgnoreFilters"));
    m_layersBox = new QCheckBox(QStringLiteral("Ignore layers"));
    m_layersBox->setObjectName(QStringLiteral("IgnoreLayers"));
    layout->addWidget(m_filtersBox);
    layout->addWidget(m_layersBox);
    layout->addWidget(OkCancel(this));
}

int CSelectByNameDlg::exec() {
    // The list is filled before setEditText because adding the first item to an empty combo box
    // makes it current and puts its text in the edit. The other order would replace m_names with a
    // remembered text.
    m_namesBox->clear();
    if (m_doc)
        for (const QString &t : m_doc->RecentSelectNames())
            if (!t.isEmpty()) m_namesBox->addItem(t);
    m_namesBox->setEditText(m_names);
    if (QAbstractButton *b = m_options->button(m_option)) b->setChecked(true);
    m_filtersBox->setChecked(m_ignoreFilters);
    m_filtersBox->setEnabled(m_ignoreFiltersEnabled);
    m_layersBox->setChecked(m_ignoreLayers);
    m_namesBox->setFocus();
    return QDialog::exec();
}

// Returns one line per problem, or an empty string when all the words may be used. For "a b* c,d":
// a is looked up in the model, b* is passed as a pattern, and c,d is refused for its comma.
QString CSelectByNameDlg::CheckNames(CVzfDoc &doc, const QString &names, bool ignoreFilters,
                                     bool ignoreLayers) {
    const QString illegal = QStringLiteral(".,;:/*?(){}+-^\"");
    const QString illegalInPattern = QStringLiteral(".,;:/(){}+-^\"");
    const QStringList words = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("No name has been entered.\n");
    auto holdsAny = [](const QString &w, const QString &set) {
        for (QChar c : w)
            if (set.contains(c)) return true;
        return false;
    };
    QString lines;
    for (const QString &w : words) {
        const bool pattern = w.contains(QLatin1Char('?')) || w.contains(QLatin1Char('*'));
        if (holdsAny(w, pattern ? illegalInPattern : illegal)) {
            lines += Quoted(w, QLatin1Char('"')) + QStringLiteral(" contains illegal characters.\n");
            continue;
        }
        // A pattern is checked for its characters only; one that matches nothing is not reported
        // here.
        if (pattern) continue;
        kx_OBJ o = doc.Model() ? kx_GetObjectFromName(doc.Model(), w.toLatin1().constData()) : nullptr;
        if (!o) {
            lines += Quoted(w, QLatin1Char('\'')) + QStringLiteral(" not found.\n");
            continue;
        }
        // The two tests are independent, so one object can add a line for the filters and another
        // for its layer. Each test is skipped when its ignore flag is set.
        if (!ignoreFilters && !doc.PassesFilters(o, 0))
            lines += Quoted(w, QLatin1Char('\'')) + QStringLiteral(" does not pass current filters.\n");
        if (!ignoreLayers && !kx_IsOnEnabledLayer(o))
            lines += Quoted(w, QLatin1Char('\'')) + QStringLiteral(" is on a turned-off layer") +
                     QString::asprintf(" (%d).", kx_GetObjectLayer(o)) + QLatin1Char('\n');
    }
    return lines;
}

void CSelectByNameDlg::accept() {
    // The members take the widgets' state before the check, so after a refusal they hold the
    // refused input. They count only once exec has returned Accepted.
    m_names = m_namesBox->currentText();
    m_option = m_options->checkedId();
    m_ignoreFilters = m_filtersBox->isChecked();
    m_ignoreLayers = m_layersBox->isChecked();
    const QString lines = m_doc ? CheckNames(*m_doc, m_names, m_ignoreFilters, m_ignoreLayers) : QString();
    if (!lines.isEmpty()) {
        platform::MessageBox(lines, windowTitle(), platform::MB_OK, this);
        m_namesBox->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- by layer

CSelectByLayerDlg::CSelectByLayerDlg(CVzfDoc *doc, QWidget *parent) : QDialog(parent), m_doc(doc) {
    setObjectName(QStringLiteral("SelectByLayerDlg"));
    setWindowTitle(QStringLiteral("Select by Layer"));
    auto *layout = new QVBoxLayout(this);
    m_selectLayer = new QPushButton(QStringLiteral("Select Layer"));
    m_selectLayer->setObjectName(QStringLiteral("SelectLayer"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one instead of OK.
    m_selectLayer->setAutoDefault(false);
    connect(m_selectLayer, &QPushButton::clicked, this, &CSelectByLayerDlg::OnSelectLayer);
    layout->addWidget(m_selectLayer, 0, Qt::AlignLeft);
    layout->addWidget(new QLabel(QStringLiteral("Layer(s)")));
    m_layersBox = new QLineEdit;
    m_layersBox->setObjectName(QStringLiteral("Layers"));
    m_layersBox->setMinimumWidth(260);
    layout->addWidget(m_layersBox);
    m_options = OptionButtons(this, layout);
    m_filtersBox = new QCheckBox(QStringLiteral("Ignore filters"));
    m_filtersBox->setObjectName(QStringLiteral("IgnoreFilters"));
    layout->addWidget(m_filtersBox);
    layout->addWidget(OkCancel(this));
}

int CSelectByLayerDlg::exec() {
    m_layersBox->setText(m_layers);
    if (QAbstractButton *b = m_options->button(m_option)) b->setChecked(true);
    m_filtersBox->setChecked(m_ignoreFilters);
    m_filtersBox->setEnabled(m_ignoreFiltersEnabled);
    m_layersBox->setFocus();
    return QDialog::exec();
}

// Adds a layer unless it already stands as a word of its own: 7 leaves "3 7" alone, and 12 makes
// it "3 7 12". A word such as "5-9" is not a plain number and is not looked into, so 7 would still
// be added after it.
QString CSelectByLayerDlg::AddLayer(const QString &text, int layer) {
    for (const QString &w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        // toInt gives 0 for a word that is no number, so without ok any such word would pass for
        // layer 0.
        if (w.toInt(&ok) == layer && ok) return text;
    }
    // An empty text becomes " 7" with a leading space, which accept trims.
    return text + QString::asprintf(" %d", layer);
}

void CSelectByLayerDlg::OnSelectLayer() {
    int layer = 0;
    const CIntegerRangeCheck check(ctInclusive, 0, ctInclusive, 255);
    if (!PromptForLayer(m_doc ? m_doc->Model() : nullptr, layer, &check, "Layer")) return;
    m_layersBox->setText(AddLayer(m_layersBox->text(), layer));
}

QString CSelectByLayerDlg::CheckLayers(const QString &text) {
    if (text.isEmpty()) return QStringLiteral("No layers have been selected.");
    // toLatin1 gives one byte per character, so a position in the bytes also indexes text: with
    // pos 2 in "3 x7" the message quotes x7.
    const QByteArray bytes = text.toLatin1();
    int pos = 0, len = 0;
    if (kx_QualifyStringForIntList(bytes.constData(), 255, &pos, &len) != 0)
        return QStringLiteral("Bad layer specification, starting with '") + text.mid(pos) +
               QStringLiteral("'.\n");
    return {};
}

void CSelectByLayerDlg::accept() {
    // Trimming first turns a text of blanks into an empty one, which gets the message that no
    // layers have been selected.
    m_layers = m_layersBox->text().trimmed();
    m_option = m_options->checkedId();
    m_ignoreFilters = m_filtersBox->isChecked();
    const QString message = CheckLayers(m_layers);
    if (!message.isEmpty()) {
        platform::MessageBox(message, windowTitle(), platform::MB_OK, this);
        m_layersBox->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- class filters

CClassFiltersDlg::CClassFiltersDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ClassFiltersDlg"));
    setWindowTitle(QStringLiteral("Class Filters"));
    auto *layout = new QHBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto &boxes = ClassFilterBoxes();
    // m_boxes gets one box per table entry in table order; SetBoxes and BoxBits depend on the
    // shared index. Eight boxes fill a column before the next begins: i = 9 goes to row 1, column
    // 1, both counted from 0.
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto *b = new QCheckBox(QLatin1String(boxes[i].label));
        b->setObjectName(QStringLiteral("Filter%1").arg(boxes[i].bit, 0, 16));
        grid->addWidget(b, int(i % 8), int(i / 8));
        m_boxes.push_back(b);
    }
    layout->addLayout(grid, 1);
    // OK and Cancel, then the buttons that set every box at once.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout;
    column->addWidget(buttons);
    auto add = [this, column](const char *text, const char *name, void (CClassFiltersDlg::*slot)()) {
        auto *b = new QPushButton(QLatin1String(text));
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        column->addWidget(b);
        return b;
    };
    m_setAll = add("Set All", "SetAll", &CClassFiltersDlg::OnSetAll);
    m_clearAll = add("Clear All", "ClearAll", &CClassFiltersDlg::OnClearAll);
    m_invert = add("&Invert", "Invert", &CClassFiltersDlg::OnInvert);
    column->addStretch(1);
    layout->addLayout(column);
}

void CClassFiltersDlg::SetBoxes(uint32_t bits) {
    const auto &boxes = ClassFilterBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
        m_boxes[i]->setChecked((bits & boxes[i].bit) != 0);
}

uint32_t CClassFiltersDlg::BoxBits() const {
    const auto &boxes = ClassFilterBoxes();
    uint32_t bits = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (m_boxes[i]->isChecked()) bits |= boxes[i].bit;
    return bits;
}

void CClassFiltersDlg::OnSetAll() {
    uint32_t all = 0;
    for (const ClassFilterBox &b : ClassFilterBoxes())
        all |= b.bit;
    SetBoxes(all);
}

void CClassFiltersDlg::OnClearAll() { SetBoxes(0); }

// Turns the boxes over on screen only; m_bits changes in accept, so Cancel drops this as it drops
// Set All and Clear All.
void CClassFiltersDlg::OnInvert() {
    for (QCheckBox *b : m_boxes)
        b->setChecked(!b->isChecked());
}

int CClassFiltersDlg::exec() {
    SetBoxes(m_bits);
    return QDialog::exec();
}

void CClassFiltersDlg::accept() {
    const uint32_t bits = BoxBits();
    // Zero is allowed but has to be confirmed with Yes. Any other answer keeps the dialog open
    // with the boxes as they are and m_bits unchanged.
    if (bits == 0 &&
        platform::MessageBox(
            QStringLiteral("You have cleared all class filters.\nUnless you select the Invert Filters "
                           "filter, no objects will be available for selection.\nDo you wish to "
                           "continue?"),
            windowTitle(), platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES)
        return;
    m_bits = bits;
    QDialog::accept();
}

// ---------------------------------------------------------------- support picks

CSupPickDlg::CSupPickDlg(CVzfDoc *doc, const QString &title, const QString &label, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_doc(doc) {
    setObjectName(QStringLiteral("SupPickDlg"));
    setModal(false);
    const QString prompt = doc ? doc->PickPrompt() : QString();
    setWindowTitle(prompt.isEmpty() ? title : prompt);
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(label);
    m_label->setObjectName(QStringLiteral("PickLabel"));
    m_label->setVisible(!label.isEmpty());
    layout->addWidget(m_label);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("PickedSupports"));
    layout->addWidget(m_list);
    auto *row = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("AcceptSupports"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("CancelSupports"));
    row->addStretch();
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    // The request ends after the click has returned: ending it destroys
    // this window.
    QPointer<CVzfDoc> owner(doc);
    // The document is tested twice: it may be gone at the click, or go between the queueing and
    // the call. The queued lambda captures owner and not the window, which may no longer exist
    // when it runs.
    connect(m_ok, &QPushButton::clicked, this, [owner] {
        if (owner)
            QMetaObject::invokeMethod(
                owner,
                [owner] {
                    if (owner) owner->OnAcceptSupportsSet();
                },
                Qt::QueuedConnection);
    });
    connect(m_cancel, &QPushButton::clicked, this, [owner] {
        if (owner)
            QMetaObject::invokeMethod(
                owner,
                [owner] {
                    if (owner) owner->OnCancelSupportsSet();
                },
                Qt::QueuedConnection);
    });
}

// Shows the full list anew on each call; the caller decides through okEnabled whether the picks so
// far can be accepted.
void CSupPickDlg::Fill(const QStringList &lines, bool okEnabled) {
    m_list->clear();
    m_list->addItems(lines);
    // The last lines show.
    if (m_list->count() > 0) m_list->scrollToItem(m_list->item(m_list->count() - 1));
    m_ok->setEnabled(okEnabled);
}

void CSupPickDlg::closeEvent(QCloseEvent *e) {
    // Closing the window gives the pick up, as Cancel does; the document
    // destroys the window when the request has ended.
    e->ignore();
    // click runs the handler connected in the constructor, so closing takes the same queued path
    // to OnCancelSupportsSet.
    m_cancel->click();
}

// Escape in a QDialog arrives here. The base reject is not called, since it would hide the window
// while the document's request was still open.
void CSupPickDlg::reject() { m_cancel->click(); }

CSupListDlg::CSupListDlg(CVzfDoc *doc, const QString &label, QWidget *parent)
    : CSupPickDlg(doc, QStringLiteral("Picked Supports"), label, parent) {
    // Replaces the object name the base constructor has just set. The title passed to the base
    // shows only when the document has no prompt of its own.
    setObjectName(QStringLiteral("SupListDlg"));
}

CSupSnglDlg::CSupSnglDlg(CVzfDoc *doc, const QString &label, QWidget *parent)
    : CSupPickDlg(doc, QStringLiteral("Picked Support"), label, parent) {
    setObjectName(QStringLiteral("SupSnglDlg"));
}
