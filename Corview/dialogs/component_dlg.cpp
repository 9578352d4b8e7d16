/*
 * Three modal dialogs for saving and loading components, and the adapter through which the
 * document opens them. For each request the adapter copies a fields record into the dialog's
 * public members, runs exec(), and copies results back only on OK, so a cancel leaves the record
 * as it was. Inside a dialog, exec() moves the members into the widgets and accept() takes the
 * typed values back, so members must be set before exec() and read after it. The two loading
 * dialogs keep OK disabled while supports are unresolved or names conflict.
 */
#include "dialogs/component_dlg.h"

#include "document/doc_host.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <platform/message_box.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cstring>

namespace {

// Gives the plural ending for a count: 1 gives "1 object", while 0 and 2 give "0 objects" and "2
// objects".
const char *Plural(int n) { return n == 1 ? "" : "s"; }

// The box is made without a parent, so the caller must add it to the dialog's layout, which takes
// ownership. QDialog::accept is virtual, so OK reaches the accept() override of the dialog passed
// in. The optional ok receives the button for callers that enable and disable it.
QDialogButtonBox *OkCancel(QDialog *dlg, QPushButton **ok = nullptr) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    if (ok) *ok = buttons->button(QDialogButtonBox::Ok);
    return buttons;
}

} // namespace

// ---------------------------------------------------------------- Component Save

CCompSaveDlg::CCompSaveDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Component Save"));
    m_objectsLine = new QLabel;
    m_supportsLine = new QLabel;
    m_list = new QListWidget;
    m_message = new QPlainTextEdit;
    m_include = new QCheckBox(QStringLiteral("Include supports (all generations)"));
    // Always on: the template keeps the box hidden and disabled.
    m_include->setVisible(false);
    // A disabled box still holds its checked state, so accept() reads back the value that exec()
    // put in.
    m_include->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_objectsLine);
    layout->addWidget(m_supportsLine);
    layout->addWidget(m_list);
    layout->addWidget(new QLabel(QStringLiteral("Identifying message:")));
    layout->addWidget(m_message);
    layout->addWidget(m_include);
    layout->addWidget(OkCancel(this));
}

int CCompSaveDlg::exec() {
    m_objectsLine->setText(
        QString::asprintf("Component will consist of %d object%s, and", m_nObjects, Plural(m_nObjects)));
    const int n = int(m_supports.size());
    m_supportsLine->setText(QString::asprintf("needs %d support%s:", n, Plural(n)));
    // Emptying the list first keeps a second exec() from appending to the rows of the first. Each
    // row loses the ten-character marker and gains a number from 1: "//Support Plane P1" at index
    // 0 becomes " 1  Plane P1".
    m_list->clear();
    // The kernel's descriptions begin with the marker "//Support ".
    for (int i = 0; i < n; ++i)
        m_list->addItem(QString::asprintf("%2d  ", i + 1) + m_supports[i].mid(10));
    m_message->setPlainText(m_strMessage);
    m_include->setChecked(m_bIncludeSupports);
    return QDialog::exec();
}

void CCompSaveDlg::accept() {
    m_strMessage = m_message->toPlainText();
    m_bIncludeSupports = m_include->isChecked();
    QDialog::accept();
}

// ---------------------------------------------------------------- Resolving Supports

CPasteSupportsDlg::CPasteSupportsDlg(CVzfDoc *doc, QWidget *parent)
    : QDialog(parent), m_hFrame(kx_DEFAULTOBJECT), m_doc(doc) {
    setWindowTitle(QStringLiteral("Load Component: Resolving Supports"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_path = new QLabel;
    m_summary = new QLabel;
    m_requiredCaption = new QLabel;
    m_selectedCaption = new QLabel;
    m_required = new QListWidget;
    m_available = new QListWidget;
    m_select = new QPushButton(QStringLiteral("Select ^"));
    auto *file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("File:")));
    file->addWidget(m_path, 1);
    auto *captions = new QHBoxLayout;
    captions->addWidget(m_requiredCaption);
    captions->addWidget(m_selectedCaption);
    auto *scales = new QGroupBox(QStringLiteral("Scale Factors"));
    auto *scaleForm = new QFormLayout(scales);
    // The scales are bound here, before the caller has set them; their values reach the edits only
    // with ToWidgets() in exec(). The limits span the finite float range, so they exclude neither
    // zero nor negative factors.
    float *fields[3] = {&m_fScaleX, &m_fScaleY, &m_fScaleZ};
    const char *names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        m_scale[size_t(i)] = new QLineEdit;
        scaleForm->addRow(QLatin1String(names[i]), m_scale[size_t(i)]);
        m_binders.Float(m_scale[size_t(i)], *fields[i], -FLT_MAX, FLT_MAX, QStringLiteral("Please enter a number."));
    }
    auto *available = new QVBoxLayout;
    available->addWidget(new QLabel(QStringLiteral("Available supports")));
    available->addWidget(m_available);
    available->addWidget(m_select);
    auto *lower = new QHBoxLayout;
    lower->addWidget(scales);
    lower->addLayout(available, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addWidget(m_summary);
    layout->addLayout(captions);
    layout->addWidget(m_required);
    layout->addLayout(lower);
    // m_ok is kept because FillRequired() switches it each time the selection changes.
    layout->addWidget(OkCancel(this, &m_ok));
    connect(m_required, &QListWidget::currentRowChanged, this, &CPasteSupportsDlg::OnRequiredChanged);
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { OnSelectSupport(); });
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelectSupport(); });
}

// FillRequired() mutes the row signal while it sets the current row, so the available list has to
// be filled by a call of its own.
int CPasteSupportsDlg::exec() {
    m_path->setText(m_strPath);
    m_summary->setText(m_strSummary);
    FillRequired();
    FillAvailable();
    m_binders.ToWidgets();
    return QDialog::exec();
}

// Rebuilds the upper list from m_labels and m_selected: rows 0 to n-1 are the supports and row n
// is the placing frame. OnSelectSupport() calls it after each choice, so captions and OK follow
// the selection.
void CPasteSupportsDlg::FillRequired() {
    // Clearing the list and setting its row emit currentRowChanged. The flag makes
    // OnRequiredChanged() ignore this, so m_nCurRequired survives the rebuild and can be restored
    // below.
    m_filling = true;
    m_required->clear();
    int unresolved = 0;
    const int n = int(m_labels.size());
    for (int i = 0; i < n; ++i) {
        // m_selected may be shorter than m_labels; the supports beyond its end count as
        // unresolved, as do null entries. With 3 labels and one valid object, unresolved is 2, the
        // caption shows "Selected supports (1)" and OK stays disabled.
        const kx_OBJ o = i < int(m_selected.size()) ? m_selected[size_t(i)] : kx_INVALIDOBJECT;
        if (!o || o == kx_INVALIDOBJECT) ++unresolved;
        m_required->addItem(m_labels[i] + CVzfDoc::ObjectTypeAndName(o ? o : kx_INVALIDOBJECT));
    }
    // The frame falls back to the default object, so it is not counted as unresolved and cannot
    // hold OK back.
    m_required->addItem(m_strFrameLabel + CVzfDoc::ObjectTypeAndName(m_hFrame ? m_hFrame : kx_DEFAULTOBJECT));
    m_required->setCurrentRow(std::min(m_nCurRequired, n));
    m_filling = false;
    m_strRequiredCaption = QString::asprintf("Required supports (%d)", n);
    m_strSelectedCaption = QString::asprintf("Selected supports (%d)", n - unresolved);
    m_requiredCaption->setText(m_strRequiredCaption);
    m_selectedCaption->setText(m_strSelectedCaption);
    m_ok->setEnabled(unresolved == 0);
}

// Lists the objects that may fill the current required row. The row's pattern letter decides this,
// so rows that share a letter share the list.
void CPasteSupportsDlg::FillAvailable() {
    const int n = int(m_labels.size());
    // The letter for support i stands at index i + 1 of the pattern. With two labels and the
    // pattern "Xpk", row 0 reads 'p', row 1 reads 'k', and row 2, the frame, takes 'F'. A pattern
    // too short for the row also gives 'F'.
    const char letter = m_nCurRequired < n && m_nCurRequired + 1 < m_pattern.size() ? m_pattern[m_nCurRequired + 1] : 'F';
    // Moving between rows with the same letter skips the walk through the whole model and keeps
    // the user's place in the list.
    if (letter == m_cAvailLetter) return;
    m_cAvailLetter = letter;
    ++m_fills;
    char accepted[64] = {0};
    {
        BusyScope busy(m_doc ? m_doc->Host() : DocEnvironment::Default().Host());
        kx_PatternCharService(letter, 0, accepted, nullptr);
        m_available->clear();
        kx_MODEL model = m_doc ? m_doc->Model() : nullptr;
        for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
            const char sub = kx_GetObjectSubClass(o);
            // The test of sub is needed because strchr finds the terminating null when asked for a
            // zero character, which would let an object without a subclass through.
            if (!kx_HasSyntaxError(o) && sub && std::strchr(accepted, sub))
                m_available->addItem(CVzfDoc::ObjectTypeAndName(o));
        }
        // The system objects are not taken from the walk above but added by name, when the
        // accepted characters include one of those given. They are offered even without a model.
        auto has = [&](const char *any) { return std::strpbrk(accepted, any) != nullptr; };
        if (has("pFhv")) m_available->addItem(QLatin1String(kx_DEFAULTOBJECT_NAME));
        if (has("ajJ"))
            for (const char *plane : {kx_PLANEX0_NAME, kx_PLANEY0_NAME, kx_PLANEZ0_NAME})
                m_available->addItem(QLatin1String(plane));
        if (has("k")) m_available->addItem(QLatin1String(kx_UNIFORM_NAME));
    }
    const bool any = m_available->count() > 0;
    // With nothing to offer, Select is disabled; otherwise the first row becomes current, so
    // Select works at once.
    m_select->setEnabled(any);
    if (any) m_available->setCurrentRow(0);
}

// Row -1 means that the list has no current row; m_nCurRequired must stay a usable index, so it is
// ignored.
void CPasteSupportsDlg::OnRequiredChanged(int row) {
    if (m_filling || row < 0) return;
    m_nCurRequired = row;
    FillAvailable();
}

// Assigns the highlighted object to the current required row. The list holds only text, so the
// object is found again from its words.
void CPasteSupportsDlg::OnSelectSupport() {
    QListWidgetItem *item = m_available->currentItem();
    if (!item) return;
    const QStringList words = item->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    // The first word is tried as a system object, since those rows hold just a name. Otherwise the
    // second word is looked up in the model, as rows made by ObjectTypeAndName put the type before
    // the name. If neither finds an object, the selection stays unchanged.
    kx_OBJ o = kx_SystemObject(words[0].toLatin1().constData());
    if (!o && words.size() > 1 && m_doc) o = kx_GetObjectFromName(m_doc->Model(), words[1].toLatin1().constData());
    if (!o) return;
    const int n = int(m_labels.size());
    if (m_nCurRequired < n) {
        // Growing the vector with kx_INVALIDOBJECT keeps the other rows unresolved. With three
        // labels, nothing selected and row 1 current, it becomes invalid, o, invalid, and two
        // supports remain open.
        if (int(m_selected.size()) < n) m_selected.resize(size_t(n), kx_INVALIDOBJECT);
        m_selected[size_t(m_nCurRequired)] = o;
    } else {
        m_hFrame = o;
    }
    FillRequired();
}

void CPasteSupportsDlg::accept() {
    // When the binders turn down a scale factor, the dialog stays open and the user can correct
    // it.
    if (m_binders.FromWidgets(this)) QDialog::accept();
}

// ---------------------------------------------------------------- Resolving Names

CPasteNamesDlg::CPasteNamesDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Load Component: Resolving Names"));
    m_file = new QLabel;
    m_prefix = new QLineEdit;
    m_status = new QLabel;
    m_list = new QListWidget;
    m_max = new QLabel;
    auto *file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("File:")));
    file->addWidget(m_file, 1);
    auto *prefix = new QHBoxLayout;
    prefix->addWidget(new QLabel(QStringLiteral("Prefix")));
    prefix->addWidget(m_prefix);
    auto *max = new QVBoxLayout;
    max->addWidget(new QLabel(QStringLiteral("(Max. prefix")));
    max->addWidget(m_max);
    prefix->addLayout(max);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addLayout(prefix);
    layout->addWidget(m_status);
    layout->addWidget(m_list);
    layout->addWidget(OkCancel(this, &m_ok));
    connect(m_prefix, &QLineEdit::textChanged, this, &CPasteNamesDlg::OnPrefixChanged);
}

int CPasteNamesDlg::exec() {
    m_file->setText(m_strFileName);
    m_max->setText(QString::asprintf("%d chars.)", m_nMaxPrefix));
    // The length limit is set before the text, so that it applies to the prefix offered. At a
    // maximum of 0 the limit is held at 1 and the edit is disabled instead.
    m_prefix->setMaxLength(std::max(m_nMaxPrefix, 1));
    m_prefix->setEnabled(m_nMaxPrefix > 0);
    {
        // Setting the text would otherwise run OnPrefixChanged() as if the user had typed. The
        // call to ShowConflicts() below makes the first count, whether or not the text changed.
        const QSignalBlocker block(m_prefix);
        m_prefix->setText(m_strPrefix);
    }
    ShowConflicts(m_strPrefix);
    m_prefix->setFocus();
    return QDialog::exec();
}

// Runs at each change of the prefix: illegal characters are reported first, and only a prefix
// without them is tested for conflicts.
void CPasteNamesDlg::OnPrefixChanged(const QString &text) {
    QString prefix = text;
    // Only this copy has underscores for spaces; the edit keeps what was typed.
    prefix.replace(QLatin1Char(' '), QLatin1Char('_'));
    int illegal = 0;
    for (QChar c : prefix) {
        const char ch = c.toLatin1();
        // A backslash passes even if kPrefixForbidden lists it. The test of ch keeps a zero
        // character from matching the string's terminating null.
        if (ch && ch != '\\' && std::strchr(kPrefixForbidden, ch)) ++illegal;
    }
    if (illegal > 0) {
        QApplication::beep();
        m_status->setText(QString::asprintf("contains %d illegal character%s.", illegal, Plural(illegal)));
        m_ok->setEnabled(false);
        // The conflict list and m_nConflicts keep their last values here; the disabled OK is what
        // stops the prefix from being used.
        return;
    }
    ShowConflicts(prefix);
}

// Keeps the conflicting names in m_conflicts, from which ShowConflicts() fills the list, so the
// count and the rows shown agree.
int CPasteNamesDlg::CountConflicts(const QString &prefix) {
    m_conflicts = PrefixConflicts(m_model, prefix, m_names);
    return int(m_conflicts.size());
}

void CPasteNamesDlg::ShowConflicts(const QString &prefix) {
    m_nConflicts = CountConflicts(prefix);
    m_status->setText(QString::asprintf(" results in %d name conflict%s:", m_nConflicts, Plural(m_nConflicts)));
    // With no room for a prefix, the user cannot resolve a conflict in this dialog, so the reason
    // is explained. The edit is disabled in that case, so the message comes from the call in
    // exec(), before the dialog is up.
    if (m_nConflicts > 0 && m_nMaxPrefix == 0)
        platform::MessageBox(QStringLiteral("There are objects in this component with name lengths = 16.") +
                                 QStringLiteral("\nAutomatic name resolution is not done in this case.") +
                                 QStringLiteral("\nThe component cannot be loaded into this model until the names") +
                                 QStringLiteral("\nare shortened or the name conflicts are manually resolved."),
                             {}, platform::MB_ICONWARNING, this);
    m_list->clear();
    m_list->addItems(m_conflicts);
    m_ok->setEnabled(m_nConflicts == 0);
}

void CPasteNamesDlg::accept() {
    m_strPrefix = m_prefix->text();
    QDialog::accept();
}

// ---------------------------------------------------------------- the document's dialogs

namespace {

class ProgramComponentDialogs : public ComponentUi {
public:
    bool SaveDialog(CVzfDoc &, ComponentSaveFields &f) override {
        CCompSaveDlg dlg(QApplication::activeWindow());
        dlg.m_nObjects = f.objects;
        dlg.m_supports = f.supports;
        dlg.m_strMessage = f.message;
        dlg.m_bIncludeSupports = f.includeSupports;
        if (dlg.exec() != QDialog::Accepted) return false;
        f.message = dlg.m_strMessage;
        f.includeSupports = dlg.m_bIncludeSupports;
        return true;
    }
    // OK is enabled only with each label resolved, so on true f.selected holds an object for each
    // support. A null frame goes in as the default object, the same fallback the list shows.
    bool SupportsDialog(CVzfDoc &doc, PasteSupportsFields &f) override {
        CPasteSupportsDlg dlg(&doc, QApplication::activeWindow());
        dlg.m_strPath = f.path;
        dlg.m_strSummary = f.summary;
        dlg.m_pattern = f.pattern;
        dlg.m_labels = f.labels;
        dlg.m_selected = f.selected;
        dlg.m_hFrame = f.frame ? f.frame : kx_DEFAULTOBJECT;
        dlg.m_fScaleX = f.scales[0];
        dlg.m_fScaleY = f.scales[1];
        dlg.m_fScaleZ = f.scales[2];
        if (dlg.exec() != QDialog::Accepted) return false;
        f.selected = dlg.m_selected;
        f.frame = dlg.m_hFrame;
        f.scales = {dlg.m_fScaleX, dlg.m_fScaleY, dlg.m_fScaleZ};
        return true;
    }
    bool NamesDialog(CVzfDoc &, PasteNamesFields &f) override {
        CPasteNamesDlg dlg(QApplication::activeWindow());
        dlg.m_model = f.model;
        dlg.m_strFileName = f.fileName;
        dlg.m_nMaxPrefix = f.maxPrefix;
        dlg.m_strPrefix = f.prefix;
        dlg.m_names = f.names;
        if (dlg.exec() != QDialog::Accepted) return false;
        f.prefix = dlg.m_strPrefix;
        return true;
    }
};

} // namespace

// The interface is handed over by pointer, so the object is static and outlives this call. Calling
// again passes the same object.
void InstallComponentDialogs() {
    static ProgramComponentDialogs dialogs;
    SetComponentUi(&dialogs);
}
