// The small windows of the command language: the Command window's prompt,
// the timed message window, the Stop dialog of long operations and the
// prompt for a macro's arguments.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CPolarGLView;

// Window/Command's prompt: an editable list of the recent commands and the
// Silent check box. The caller sets the fields, runs exec() and reads them.
class CCommandDlg : public QDialog {
    Q_OBJECT
public:
    CCommandDlg(const QStringList &recent, QWidget *parent = nullptr);
    int m_silent = 0;
    QString m_command;
    QComboBox *CommandBox() const { return m_box; }
    QCheckBox *SilentBox() const { return m_silentBox; }
    int exec() override;
    void accept() override;

private:
    QComboBox *m_box;
    QCheckBox *m_silentBox;
};

// Shows the prompt with text (Silent off); on OK copies the edited text
// back and sets silent. Answers the dialog's result.
int RunCommandDialog(QString &text, int &silent, const QStringList &recent, QWidget *parent);

// The message window of the verb Message: one line of text.
class CCommandMsgDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommandMsgDlg(QWidget *parent = nullptr);
    void SetText(const QString &text);
    QString Text() const;

private:
    QLabel *m_text;
};

// The Stop dialog: one button on the corner of the view where a spin, an
// animation or a long computation runs. At most one exists; while it does,
// Window/Command is disabled.
class CStopDlg : public QDialog {
    Q_OBJECT
public:
    // caption empty: "Stop". The dialog belongs to the active view of the
    // main frame's active child (or to no view) and shows at once.
    explicit CStopDlg(const QString &caption = {}, QWidget *parent = nullptr);
    ~CStopDlg() override;
    // Moves the dialog onto the top-left corner of its view.
    void FollowView();
    QPushButton *Button() const { return m_button; }

    // The current Stop dialog, or null.
    static CStopDlg *Current();
    // The view spun or animated under the current Stop dialog: Stop ends
    // its spin.
    static void SetAnimatedView(CPolarGLView *view);
    static CPolarGLView *AnimatedView();
    // Processes the pending events of the user-interface thread, so that
    // the Stop button, menus and views keep working during a long step.
    static void PumpMessages();

protected:
    void reject() override; // Stop (the button or Esc)
    // The frame of its view moved or changed size: follow it.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QPushButton *m_button;
    QPointer<QWidget> m_view;
};

// A long operation's Stop button: shows the Stop dialog (unless one is up
// already) for the life of the object. Long steps call Stopped() between
// their steps; it pumps the events and answers true once Stop was pressed.
// Callback fits the progress records of the kernel (nonzero: stop).
class StopButton {
public:
    explicit StopButton(const QString &caption = {});
    ~StopButton();
    StopButton(const StopButton &) = delete;
    StopButton &operator=(const StopButton &) = delete;
    bool Stopped();
    static int Callback(void *stopButton) { return static_cast<StopButton *>(stopButton)->Stopped() ? 1 : 0; }

private:
    QPointer<CStopDlg> m_dialog;
    bool m_own = false;
    bool m_stopped = false;
};

// The prompt for a macro's arguments.
class CCmdLineArgsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCmdLineArgsDlg(QWidget *parent = nullptr);
    QString m_prompt;
    QString m_arguments;
    int exec() override;
    void accept() override;
    QLineEdit *ArgumentsEdit() const { return m_edit; }

private:
    QLabel *m_label;
    QLineEdit *m_edit;
};
