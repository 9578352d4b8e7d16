/*
 * Asks the user for a real, an integer, a text, a layer or a file name, and shows a message with a
 * list. The PromptFor functions write the caller's value only after OK; on a cancel they return
 * false and leave it alone. The input dialogs check in accept(): numbers go through the DDV
 * functions, which parse, compare with an optional range and refuse with the message the range
 * builds. Warnings go through the replaceable function of CNumberInputDlg::Warn(), and the
 * open-file prompt and the list message turn to platform functions when a hook is installed.
 */
#include "dialogs/range_prompts.h"

#include "document/number_fields.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>

#include <platform/file_dialog.h>
#include <platform/message_box.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <climits>

namespace {

// Serves both bounds: the caller works out the strict and the inclusive comparison, and the type
// picks one. Any other type, such as ctNone, leaves that side open. For an upper bound of 10 and
// the value 10, ctInclusive passes and ctExclusive fails.
bool LowPasses(int type, bool above, bool atOrAbove) {
    return type == ctExclusive ? above : type == ctInclusive ? atOrAbove : true;
}

// Joins the pieces of the range message; `low` and `high` are the bounds
// already formatted.
CTokenString RangeMessage(const char *start, int lowType, const QString &low, int highType, const QString &high) {
    // Builds one sentence from the bounds that exist: with an inclusive 0 and an exclusive 256 the
    // integer prompt reads "Please enter an integer greater than or equal to 0 and less than 256."
    CTokenString text(QString::fromLatin1(start));
    bool said = false;
    if (lowType == ctExclusive) text += QStringLiteral("greater than ") + low, said = true;
    else if (lowType == ctInclusive) text += QStringLiteral("greater than or equal to ") + low, said = true;
    if (highType == ctExclusive || highType == ctInclusive) {
        if (said) text += QStringLiteral(" and");
        text += highType == ctExclusive ? QStringLiteral(" less than ") : QStringLiteral(" less than or equal to ");
        text += high;
    }
    text += QStringLiteral(".");
    return text;
}

QString Formatted(const char *format, double v) {
    CTokenString t;
    t.Format(format, v);
    return t.Text();
}

QString Formatted(const char *format, int v) {
    CTokenString t;
    t.Format(format, v);
    return t.Text();
}

} // namespace

bool CFloatRangeCheck::IsValid(double value) const {
    return LowPasses(m_ctLowType, value > m_low, value >= m_low) &&
           LowPasses(m_ctHighType, value < m_high, value <= m_high);
}

CTokenString CFloatRangeCheck::GetPrompt() const {
    // Without a bound there is nothing to tell the user, so such a range must not be asked for its
    // prompt; IsValid() accepts every value then and no refusal arises.
    if (m_ctLowType == ctNone && m_ctHighType == ctNone)
        kx_Assert("(m_ctLowType != ctNone) || (m_ctHighType != ctNone)", "Nvqutil", 505);
    // The message rounds the bound to four significant digits, 1234.56 to 1235, while IsValid()
    // compares with the full value.
    return RangeMessage("Please enter a number ", m_ctLowType, Formatted("%.4g", m_low), m_ctHighType,
                        Formatted("%.4g", m_high));
}

bool CIntegerRangeCheck::IsValid(long long value) const {
    return LowPasses(m_ctLowType, value > m_low, value >= m_low) &&
           LowPasses(m_ctHighType, value < m_high, value <= m_high);
}

CTokenString CIntegerRangeCheck::GetPrompt() const {
    if (m_ctLowType == ctNone && m_ctHighType == ctNone)
        kx_Assert("(m_ctLowType != ctNone) || (m_ctHighType != ctNone)", "Nvqutil", 558);
    return RangeMessage("Please enter an integer ", m_ctLowType, Formatted("%i", m_low), m_ctHighType,
                        Formatted("%i", m_high));
}

std::function<void(QWidget *, const QString &)> &CNumberInputDlg::Warn() {
    // The static is made on the first call and returned by reference: assigning to Warn() replaces
    // the message box for later warnings of the number and text dialogs.
    static std::function<void(QWidget *, const QString &)> warn = [](QWidget *parent, const QString &text) {
        platform::MessageBox(text, {}, platform::MB_ICONWARNING, parent);
    };
    return warn;
}

namespace {

// Shows a refusal and puts the focus back on the control.
bool Refuse(QLineEdit *control, const QString &text) {
    // Without a control the warning has no parent and no focus moves. The result is false so that
    // callers can return the refusal directly.
    CNumberInputDlg::Warn()(control ? control->window() : nullptr, text);
    if (control) {
        control->setFocus();
        control->selectAll();
    }
    return false;
}

} // namespace

// The value is written only after both tests pass, so a refusal leaves the caller's variable as it
// was. A null check means no range, a null value that only the test is wanted.
bool DDV_RealInRange(QLineEdit *control, const CTokenString &text, const CFloatRangeCheck *check, double *value) {
    double v = 0.0;
    if (!ParseStrictReal(text.Text(), v)) return Refuse(control, QString::fromLatin1(kNotANumberText));
    if (check && !check->IsValid(v)) return Refuse(control, check->GetPrompt().Text());
    if (value) *value = v;
    return true;
}

bool DDV_IntegerInRange(QLineEdit *control, const CTokenString &text, const CIntegerRangeCheck *check,
                        int *value) {
    // Parsing into long long keeps a number such as 3000000000 exact, so that it can be seen to
    // exceed INT_MAX (2147483647) and be refused; the cast to int below then loses nothing.
    long long v = 0;
    // A number beyond int is no number.
    if (!ParseStrictInteger(text.Text(), v) || v < INT_MIN || v > INT_MAX)
        return Refuse(control, QString::fromLatin1(kNotANumberText));
    if (check && !check->IsValid(v)) return Refuse(control, check->GetPrompt().Text());
    if (value) *value = static_cast<int>(v);
    return true;
}

// The type of the check picks the constructor and so fixes m_integer, which tells accept() how to
// read the text. The check is kept as a pointer and not copied, so it must outlive the dialog.
CNumberInputDlg::CNumberInputDlg(const QString &text, const QString &prompt, const CFloatRangeCheck *check,
                                 QWidget *parent)
    : QDialog(parent), m_integer(false), m_realCheck(check) {
    Build(text, prompt);
}

CNumberInputDlg::CNumberInputDlg(const QString &text, const QString &prompt, const CIntegerRangeCheck *check,
                                 QWidget *parent)
    : QDialog(parent), m_integer(true), m_intCheck(check) {
    Build(text, prompt);
}

void CNumberInputDlg::Build(const QString &text, const QString &prompt) {
    setWindowTitle(QStringLiteral("Input a Value"));
    setWindowModality(Qt::ApplicationModal);
    m_prompt = new QLabel(prompt);
    m_edit = new QLineEdit(text);
    m_edit->selectAll();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_prompt);
    all->addWidget(m_edit);
    all->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString CNumberInputDlg::Text() const { return m_edit->text(); }

void CNumberInputDlg::accept() {
    // A refusal leaves the dialog open for the correction.
    const CTokenString text(m_edit->text());
    if (m_integer) {
        int v = 0;
        if (!DDV_IntegerInRange(m_edit, text, m_intCheck, &v)) return;
        m_int = v;
    } else if (!DDV_RealInRange(m_edit, text, m_realCheck, &m_real)) {
        return;
    }
    QDialog::accept();
}

namespace {

QString PromptText(const char *prompt) {
    return QString::fromLatin1(prompt ? prompt : "Enter Value");
}

} // namespace

// The user edits the rounded text, and OK reads that text back: 2.71828 offered with two decimals
// appears as 2.72 and comes back as 2.72 even when nothing was typed.
bool PromptForReal(double &value, int decimals, const CFloatRangeCheck *check, const char *prompt) {
    CTokenString start;
    start.Format("%.*f", decimals, value);
    CNumberInputDlg dlg(start.Text(), PromptText(prompt), check);
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.RealValue();
    return true;
}

bool PromptForInteger(int &value, const CIntegerRangeCheck *check, const char *prompt) {
    CTokenString start;
    start.Format("%d", value);
    CNumberInputDlg dlg(start.Text(), PromptText(prompt), check);
    if (dlg.exec() != QDialog::Accepted) return false;
    value = static_cast<int>(dlg.IntegerValue());
    return true;
}

// ---------------------------------------------------------------- text

CStringInputDlg::CStringInputDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StringInputDlg"));
    setWindowTitle(QStringLiteral("Input a Value"));
    setWindowModality(Qt::ApplicationModal);
    m_promptLabel = new QLabel;
    m_promptLabel->setObjectName(QStringLiteral("Prompt"));
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("Value"));
    m_edit->setFixedWidth(BaseEditWidth());
    m_promptLabel->setWordWrap(true);
    // The prompt and the edit in a column, OK and Cancel beside them, so
    // that the dialog grows with the edit.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    auto *column = new QVBoxLayout;
    column->addWidget(m_promptLabel);
    column->addWidget(m_edit);
    column->addStretch(1);
    auto *all = new QHBoxLayout(this);
    // The dialog is held to its size hint, so the user can't resize it, but it follows the edit
    // when Prepare() widens it.
    all->setSizeConstraint(QLayout::SetFixedSize);
    all->addLayout(column);
    all->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CStringInputDlg::Prepare() {
    m_promptLabel->setText(m_prompt.Text());
    // The text goes in before the limit: setMaxLength() cuts a longer text, so the limit is set
    // only when the text fits.
    m_edit->setText(m_text.Text());
    // The edit limits typing to the maximum length unless the text given
    // is already longer (OK refuses that text).
    if (m_maxLength > 0 && m_text.Text().size() <= m_maxLength) m_edit->setMaxLength(m_maxLength);
    // A long text widens the edit, and the dialog with it.
    const int growth = std::max(0, BaseEditWidth() * (m_maxLength - 16) / 16);
    // Up to 16 characters, and with no limit, the edit keeps its base width; above that it grows
    // in proportion: 24 gives one and a half times the width, 32 twice.
    m_edit->setFixedWidth(BaseEditWidth() + growth);
    m_edit->selectAll();
    adjustSize();
}

int CStringInputDlg::exec() {
    Prepare();
    return QDialog::exec();
}

// A text given too long has no typing limit, so the length is tested again here; a refusal keeps
// m_text and leaves the dialog open. A maximum of 0 or less means no limit.
void CStringInputDlg::accept() {
    const QString text = m_edit->text();
    if (m_maxLength > 0 && text.size() > m_maxLength) {
        CNumberInputDlg::Warn()(this, QStringLiteral("Enter no more than %1 characters.").arg(m_maxLength));
        m_edit->setFocus();
        return;
    }
    m_text = text;
    QDialog::accept();
}

bool PromptForString(CTokenString &text, const char *prompt, int maxLength) {
    CStringInputDlg dlg;
    dlg.m_text = text;
    dlg.m_maxLength = maxLength;
    dlg.m_prompt = PromptText(prompt);
    if (dlg.exec() != QDialog::Accepted) return false;
    // The text and its scan position.
    text = dlg.m_text;
    return true;
}

// ---------------------------------------------------------------- layer

CLayerInputDlg::CLayerInputDlg(const CIntegerRangeCheck *check, QWidget *parent) : QDialog(parent), m_check(check) {
    setObjectName(QStringLiteral("LayerInputDlg"));
    setWindowTitle(QStringLiteral("Layer"));
    setWindowModality(Qt::ApplicationModal);
    m_promptLabel = new QLabel;
    m_promptLabel->setObjectName(QStringLiteral("Prompt"));
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("Number"));
    // Digits only, so no sign can be typed; the empty text is let through so that the number can
    // be deleted and retyped.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_edit->setFixedWidth(60);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("LayerName"));
    m_name->setReadOnly(true);
    m_named = new QPushButton(QStringLiteral("Named Layers"));
    m_named->setObjectName(QStringLiteral("NamedLayersButton"));
    // A push button in a dialog is auto-default unless told otherwise; it is switched off here so
    // that Enter goes to OK and doesn't open the list.
    m_named->setAutoDefault(false);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("NamedLayers"));
    m_list->setVisible(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *row = new QHBoxLayout;
    row->addWidget(m_edit);
    row->addWidget(m_name, 1);
    row->addWidget(m_named);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_promptLabel);
    all->addLayout(row);
    all->addWidget(m_list);
    all->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_named, &QPushButton::clicked, this, [this] { m_list->setVisible(true); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CLayerInputDlg::OnListSelection);
    connect(m_edit, &QLineEdit::textChanged, this, &CLayerInputDlg::OnNumberChanged);
}

int CLayerInputDlg::exec() {
    m_promptLabel->setText(m_prompt.Text());
    m_promptLabel->setVisible(!m_prompt.Text().isEmpty());
    {
        // Blocked, because OnNumberChanged() would treat the starting number as typing and could
        // shorten it.
        const QSignalBlocker quiet(m_edit);
        m_edit->setText(m_number.Text());
    }
    m_name->setText(m_shownName);
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        // Only named layers are listed, as number, blank and name; OnListSelection() relies on
        // that form to get the number back.
        for (int layer = 0; layer < 256; ++layer)
            if (!m_names[std::size_t(layer)].isEmpty())
                m_list->addItem(QStringLiteral("%1 %2").arg(layer).arg(m_names[std::size_t(layer)]));
    }
    m_list->setVisible(true);
    m_edit->selectAll();
    return QDialog::exec();
}

// Runs when the text changes and keeps m_number equal to what the edit shows. With a check for 0
// to 255, typing 6 after 25 gives 256, which fails; the last character is dropped and 25 remains,
// with its name still shown.
void CLayerInputDlg::OnNumberChanged(const QString &text) {
    // The number as the run time reads it: digits only, an empty text is
    // layer 0; more digits than an int holds fail every check.
    bool ok = true;
    // Nine digits reach at most 999999999, which fits an int; a longer text is marked as failed
    // without being converted.
    const long long number = text.isEmpty() ? 0 : (text.size() > 9 ? (ok = false, 0LL) : text.toLongLong(&ok));
    if (ok && m_check && m_check->IsValid(number)) {
        if (number >= 0 && number < 256) m_name->setText(m_names[std::size_t(number)]);
        m_number = text;
        return;
    }
    // The keystroke that made the number invalid is undone.
    const QSignalBlocker quiet(m_edit);
    QString shorter = text;
    shorter.chop(1);
    m_edit->setText(shorter);
    m_edit->setCursorPosition(int(shorter.size()));
    m_number = shorter;
}

// An item such as "12 Deck" is cut at its first blank: left(2) gives the number "12" and mid(2)
// the name " Deck" with its blank.
void CLayerInputDlg::OnListSelection() {
    const QList<QListWidgetItem *> chosen = m_list->selectedItems();
    if (!chosen.isEmpty()) {
        const QString item = chosen.front()->text();
        const int blank = int(item.indexOf(QLatin1Char(' ')));
        QString number = blank < 0 ? item : item.left(blank);
        while (number.endsWith(QLatin1Char(' '))) number.chop(1);
        {
            // The number goes in without OnNumberChanged(), which would drop its last digit if the
            // check refused it; accept() tests it instead.
            const QSignalBlocker quiet(m_edit);
            m_edit->setText(number);
        }
        m_number = number;
        m_shownName = blank < 0 ? QString() : item.mid(blank);
        m_name->setText(m_shownName);
    }
    m_list->setVisible(false);
}

void CLayerInputDlg::accept() {
    const CTokenString text(m_edit->text());
    // Only the test is needed here, as the result is handed over as text in m_number;
    // PromptForLayer() turns it into a number.
    if (!DDV_IntegerInRange(m_edit, text, m_check)) return;
    m_number = text;
    QDialog::accept();
}

bool PromptForLayer(kx_MODEL model, int &layer, const CIntegerRangeCheck *check, const char *prompt) {
    CLayerInputDlg dlg(check);
    for (int i = 0; i < 256; ++i) {
        char name[64] = {0};
        if (model) kx_GetLayerName(model, i, name);
        dlg.m_names[std::size_t(i)] = QString::fromLatin1(name);
    }
    if (layer >= 0 && layer < 256) dlg.m_shownName = dlg.m_names[std::size_t(layer)];
    dlg.m_prompt = PromptText(prompt);
    dlg.m_number.Format("%d", layer);
    if (dlg.exec() != QDialog::Accepted) return false;
    long long v = 0;
    if (!ParseStrictInteger(dlg.m_number.Text(), v)) return false;
    layer = static_cast<int>(v);
    return true;
}

// ---------------------------------------------------------------- files

namespace {

// The window active at the moment of the call, which may be a dialog; with none the prompts open
// without a parent.
QWidget *MainWindow() {
    if (QWidget *w = QApplication::activeWindow()) return w;
    return nullptr;
}

// Shown as "All Files (*)": the prompt adds the patterns to the description.
const FilePattern kAllFiles{QStringLiteral("All Files"), QStringLiteral("*")};

} // namespace

bool PromptForOpenFile(QString &path, const QString &title, const char *defaultExtension,
                       const std::vector<FilePattern> &filters) {
    std::vector<FilePattern> all = filters;
    all.push_back(kAllFiles);
    const QString ext = QString::fromLatin1(defaultExtension ? defaultExtension : "");
    QString chosen;
    if (platform::HasFileDialogHook()) {
        chosen = platform::GetOpenFileName(MainWindow(), title, all, ext);
    } else {
        QStringList names;
        for (const FilePattern &f : all) {
            QString pats = f.second;
            // Qt separates the patterns of one filter by blanks: "Tables" with "*.txt;*.csv"
            // becomes "Tables (*.txt *.csv)".
            pats.replace(QLatin1Char(';'), QLatin1Char(' '));
            names << f.first + QStringLiteral(" (") + pats + QLatin1Char(')');
        }
        QFileDialog dlg(MainWindow(), title);
        dlg.setNameFilters(names);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // "*" stands for any extension and must not be appended to a typed name as a suffix.
        dlg.setDefaultSuffix(ext == QLatin1String("*") ? QString() : ext);
        // The prompt starts at the given path.
        if (!path.isEmpty()) dlg.selectFile(path);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) chosen = dlg.selectedFiles().first();
    }
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}

bool PromptForSaveFile(QString &path, const QString &title, const QString &filterDescription,
                       const char *extension) {
    const QString ext = QString::fromLatin1(extension ? extension : "");
    const std::vector<FilePattern> filters = {{filterDescription, QStringLiteral("*.") + ext}, kAllFiles};
    // The whole given path is the proposed name (its folder the start).
    const QString chosen = platform::GetSaveFileName(MainWindow(), title, path, filters, ext);
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}

// ---------------------------------------------------------------- list message

CNVQMessageBox::CNVQMessageBox(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ListMessageBox"));
    setWindowTitle(QStringLiteral("Vesmar"));
    setWindowModality(Qt::ApplicationModal);
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("Message"));
    m_lines = new QListWidget;
    m_lines->setObjectName(QStringLiteral("Lines"));
    m_lines->setMinimumSize(360, 160);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_text);
    all->addWidget(m_lines, 1);
    all->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CNVQMessageBox::exec() {
    setWindowTitle(m_caption);
    m_text->setText(m_message);
    // Only the value 1 disables Cancel; reject() tests the state of this button.
    m_cancel->setEnabled(m_disableCancel != 1);
    m_lines->clear();
    for (const QString &line : m_list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) m_lines->addItem(line);
    return QDialog::exec();
}

void CNVQMessageBox::reject() {
    // Escape and the close box also end in reject(), so disabling the button alone would not stop
    // them; with Cancel disabled only OK closes the dialog.
    if (!m_cancel->isEnabled()) {
        platform::Beep();
        return;
    }
    QDialog::reject();
}

int ShowListMessageBox(const QString &caption, const QString &message, const QString &lines, bool disableCancel) {
    // The platform message box takes one text, so the lines are appended to the message, with a
    // newline between unless the message already ends in one. An answer other than IDOK counts as
    // a cancel.
    if (platform::HasMessageBoxHook()) {
        QString text = message;
        if (!lines.isEmpty()) text += (text.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) + lines;
        const int answer =
            platform::MessageBox(text, caption, disableCancel ? platform::MB_OK : platform::MB_OKCANCEL, MainWindow());
        return answer == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
    }
    CNVQMessageBox box(MainWindow());
    box.m_caption = caption;
    box.m_message = message;
    box.m_list = lines;
    box.m_disableCancel = disableCancel ? 1 : 0;
    return box.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}
