// Range checks on typed numbers with their ready-made messages, and the
// one-value prompts for a real and an integer that parse the text strictly
// and keep the dialog open until the value passes its check.
#pragma once

#include "language/command_context.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

enum RangeBoundType { ctNone = 0, ctExclusive = 1, ctInclusive = 2 };

class CRangeCheck {
public:
    virtual ~CRangeCheck() = default;
    virtual CTokenString GetPrompt() const = 0;
    virtual int GetHelpId() const = 0;
};

class CFloatRangeCheck : public CRangeCheck {
public:
    CFloatRangeCheck(int lowType, double low, int highType, double high)
        : m_ctHighType(highType), m_ctLowType(lowType), m_low(low), m_high(high) {}
    bool IsValid(double value) const;
    CTokenString GetPrompt() const override;
    int GetHelpId() const override { return 61715; }

    int m_ctHighType;
    int m_ctLowType;
    double m_low;
    double m_high;
};

class CIntegerRangeCheck : public CRangeCheck {
public:
    CIntegerRangeCheck(int lowType, int low, int highType, int high)
        : m_ctHighType(highType), m_ctLowType(lowType), m_low(low), m_high(high) {}
    bool IsValid(long long value) const;
    CTokenString GetPrompt() const override;
    int GetHelpId() const override { return 61714; }

    int m_ctHighType;
    int m_ctLowType;
    int m_low;
    int m_high;
};

// The message shown when a typed number cannot be read.
inline const char *const kNotANumberText = "Please enter a number.";

// "Input a Value": one line of text for a real or an integer under a
// prompt. OK keeps the dialog open, with the focus on the edit, while the
// text is no number or fails the check.
class CNumberInputDlg : public QDialog {
    Q_OBJECT
public:
    // A real prompt (with its check or none)...
    CNumberInputDlg(const QString &text, const QString &prompt, const CFloatRangeCheck *check,
                    QWidget *parent = nullptr);
    // ... or an integer prompt.
    CNumberInputDlg(const QString &text, const QString &prompt, const CIntegerRangeCheck *check,
                    QWidget *parent = nullptr);
    QLineEdit *Edit() const { return m_edit; }
    QString Text() const;
    double RealValue() const { return m_real; }
    long long IntegerValue() const { return m_int; }

    // Shows a refusal (warning box); tests replace it.
    static std::function<void(QWidget *, const QString &)> &Warn();

private:
    void Build(const QString &text, const QString &prompt);
    void accept() override;

    bool m_integer;
    QLineEdit *m_edit;
    QLabel *m_prompt;
    const CFloatRangeCheck *m_realCheck = nullptr;
    const CIntegerRangeCheck *m_intCheck = nullptr;
    double m_real = 0.0;
    long long m_int = 0;
};

// The prompts: true when the user pressed OK with a value that passed; the
// value is untouched otherwise. A null prompt reads "Enter Value".
bool PromptForReal(double &value, int decimals, const CFloatRangeCheck *check, const char *prompt);
bool PromptForInteger(int &value, const CIntegerRangeCheck *check, const char *prompt);
