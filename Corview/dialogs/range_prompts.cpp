#include "dialogs/range_prompts.h"

#include "document/number_fields.h"

#include <kxkernel/access.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <climits>

namespace {

bool LowPasses(int type, bool above, bool atOrAbove) {
    return type == ctExclusive ? above : type == ctInclusive ? atOrAbove : true;
}

// Joins the pieces of the range message; `low` and `high` are the bounds
// already formatted.
CTokenString RangeMessage(const char *start, int lowType, const QString &low, int highType, const QString &high) {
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
    if (m_ctLowType == ctNone && m_ctHighType == ctNone)
        kx_Assert("(m_ctLowType != ctNone) || (m_ctHighType != ctNone)", "Nvqutil", 505);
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
    static std::function<void(QWidget *, const QString &)> warn = [](QWidget *parent, const QString &text) {
        QMessageBox::warning(parent, QStringLiteral("Vesmar"), text);
    };
    return warn;
}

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
    const QString text = m_edit->text();
    const bool parsed = m_integer ? ParseStrictInteger(text, m_int) && m_int >= INT_MIN && m_int <= INT_MAX
                                  : ParseStrictReal(text, m_real);
    QString refusal;
    if (!parsed) refusal = QString::fromLatin1(kNotANumberText);
    else if (m_integer && m_intCheck && !m_intCheck->IsValid(m_int)) refusal = m_intCheck->GetPrompt().Text();
    else if (!m_integer && m_realCheck && !m_realCheck->IsValid(m_real)) refusal = m_realCheck->GetPrompt().Text();
    if (!refusal.isEmpty()) {
        // The dialog stays open for the correction.
        Warn()(this, refusal);
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

namespace {

QString PromptText(const char *prompt) {
    return QString::fromLatin1(prompt ? prompt : "Enter Value");
}

} // namespace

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
