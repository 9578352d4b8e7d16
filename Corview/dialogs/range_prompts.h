// Range checks on typed numbers with their ready-made messages, the
// validation that joins the strict parsers to them, and the stock dialogs
// of the program: one-value prompts for a string, a real, an integer and a
// layer, the file prompts, and a message box that lists lines.
#pragma once

#include "document/utility_texts.h"
#include "document/token_string.h"

#include <kxkernel/kxkernel.h>

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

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

// Validation of a typed number: the text must parse strictly, and, when a
// check is given, pass it. A refusal shows its message (the one for a text
// that is no number, or the check's own with the warning icon), puts the
// focus back on the control and returns false; the value is set on success.
bool DDV_RealInRange(QLineEdit *control, const CTokenString &text, const CFloatRangeCheck *check,
                     double *value = nullptr);
bool DDV_IntegerInRange(QLineEdit *control, const CTokenString &text, const CIntegerRangeCheck *check,
                        int *value = nullptr);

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

    // Shows a refusal (a message box); tests may replace it.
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

// The real and integer prompts under their own names.
class CFloatInputDlg : public CNumberInputDlg {
    Q_OBJECT
public:
    CFloatInputDlg(const QString &text, const QString &prompt, const CFloatRangeCheck *check,
                   QWidget *parent = nullptr)
        : CNumberInputDlg(text, prompt, check, parent) {}
};

class CIntegerInputDlg : public CNumberInputDlg {
    Q_OBJECT
public:
    CIntegerInputDlg(const QString &text, const QString &prompt, const CIntegerRangeCheck *check,
                     QWidget *parent = nullptr)
        : CNumberInputDlg(text, prompt, check, parent) {}
};

// "Input a Value" for a text: a maximum length above 16 widens the edit
// (and the dialog with it) by the edit's width times (length - 16) / 16;
// OK refuses a longer text.
class CStringInputDlg : public QDialog {
    Q_OBJECT
public:
    explicit CStringInputDlg(QWidget *parent = nullptr);
    CTokenString m_text;
    int m_maxLength = 0;
    CTokenString m_prompt;

    int exec() override;
    QLineEdit *Edit() const { return m_edit; }
    // The edit's width before any widening.
    static int BaseEditWidth() { return 120; }

protected:
    void accept() override;

private:
    void Prepare();
    QLineEdit *m_edit;
    QLabel *m_promptLabel;
};

// "Layer": the layer's number (digits only) with the name of the layer it
// names beside it, and the list of the named layers ("Named Layers" shows
// it; choosing a line takes its number). A keystroke that makes the number
// fail the check is undone.
class CLayerInputDlg : public QDialog {
    Q_OBJECT
public:
    // The check is required.
    explicit CLayerInputDlg(const CIntegerRangeCheck *check, QWidget *parent = nullptr);
    CTokenString m_number;
    CTokenString m_prompt;
    std::array<QString, 256> m_names;
    QString m_shownName;
    const CIntegerRangeCheck *m_check;

    int exec() override;
    QLineEdit *NumberEdit() const { return m_edit; }
    QLineEdit *NameEdit() const { return m_name; }
    QListWidget *NamedLayers() const { return m_list; }
    QPushButton *NamedLayersButton() const { return m_named; }

protected:
    void accept() override;

private:
    void OnNumberChanged(const QString &text);
    void OnListSelection();
    QLabel *m_promptLabel;
    QLineEdit *m_edit;
    QLineEdit *m_name;
    QPushButton *m_named;
    QListWidget *m_list;
};

// A message with a list of lines under it; OK and Cancel (Cancel may be
// disabled).
class CNVQMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit CNVQMessageBox(QWidget *parent = nullptr);
    QString m_caption;
    QString m_message;
    QString m_list; // lines separated by newlines; empty pieces are skipped
    int m_disableCancel = 0;

    int exec() override;
    // Escape and the window's close button cancel only while Cancel is
    // enabled; with it disabled they beep and the box stays.
    void reject() override;
    QListWidget *Lines() const { return m_lines; }
    QLabel *Message() const { return m_text; }
    QPushButton *CancelButton() const { return m_cancel; }

private:
    QLabel *m_text;
    QListWidget *m_lines;
    QPushButton *m_cancel;
};

// The prompts: true when the user pressed OK with a value that passed; the
// value is untouched otherwise. A null prompt reads "Enter Value".
bool PromptForReal(double &value, int decimals, const CFloatRangeCheck *check, const char *prompt);
bool PromptForInteger(int &value, const CIntegerRangeCheck *check, const char *prompt);
// The layer prompt: the model's layer names, the check (callers use 0 to
// 255, both inclusive).
bool PromptForLayer(kx_MODEL model, int &layer, const CIntegerRangeCheck *check, const char *prompt);
// A text of at most maxLength characters; on OK the text and its scan
// position are copied back.
bool PromptForString(CTokenString &text, const char *prompt, int maxLength);

// The file prompts: the path starts the prompt and receives the choice.
// The open prompt offers the filters (description, patterns separated by
// ";") and then all files; the chosen file must exist. The save prompt
// offers "*.<extension>" and all files, and asks before overwriting.
using FilePattern = std::pair<QString, QString>;
bool PromptForOpenFile(QString &path, const QString &title, const char *defaultExtension,
                       const std::vector<FilePattern> &filters);
bool PromptForSaveFile(QString &path, const QString &title, const QString &filterDescription,
                       const char *extension);

// The list message box: IDOK or IDCANCEL (platform's answers). While a
// message-box hook answers for the user (tests, batch runs) the hook gets
// the message and the lines as one text and no window opens.
int ShowListMessageBox(const QString &caption, const QString &message, const QString &lines,
                       bool disableCancel);
