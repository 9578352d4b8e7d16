#include "dialogs/command_dlgs.h"

#include "commands/command_table.h"
#include "document/doc_host.h"
#include "views/polar_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------- Command window

CCommandDlg::CCommandDlg(const QStringList &recent, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Command Window"));
    setObjectName(QStringLiteral("CommandDlg"));
    auto *layout = new QVBoxLayout(this);
    m_box = new QComboBox;
    m_box->setObjectName(QStringLiteral("command"));
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    // A line runs as typed: no recent command completes it behind the
    // user's back ("Select a b" must not become "Select a b c").
    m_box->setCompleter(nullptr);
    m_box->setMinimumWidth(360);
    // The recent commands up to the first empty one; a new installation
    // offers "Help Help".
    QStringList items;
    for (const QString &r : recent) {
        if (r.isEmpty()) break;
        items << r;
    }
    if (items.isEmpty()) items << QStringLiteral("Help Help");
    m_box->addItems(items);
    m_silentBox = new QCheckBox(QStringLiteral("Silent"));
    m_silentBox->setObjectName(QStringLiteral("silent"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_box);
    layout->addWidget(m_silentBox);
    layout->addWidget(buttons);
}

int CCommandDlg::exec() {
    m_box->setEditText(m_command);
    // The offered line is selected, so that typing replaces it and End or
    // an arrow key keeps it for editing.
    if (QLineEdit *edit = m_box->lineEdit()) {
        edit->selectAll();
        // The window system's focus changes while the window comes up can
        // take the selection away: it is made again once the dialog runs.
        QTimer::singleShot(0, edit, [edit] {
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();
        });
    }
    m_silentBox->setChecked(m_silent != 0);
    return QDialog::exec();
}

void CCommandDlg::accept() {
    m_command = m_box->currentText();
    m_silent = m_silentBox->isChecked() ? 1 : 0;
    QDialog::accept();
}

int RunCommandDialog(QString &text, int &silent, const QStringList &recent, QWidget *parent) {
    CCommandDlg dlg(recent, parent);
    dlg.m_command = text;
    dlg.m_silent = 0;
    const int result = dlg.exec();
    if (result == QDialog::Accepted) {
        text = dlg.m_command;
        silent = dlg.m_silent;
    }
    return result;
}

// ---------------------------------------------------------------- message window

CCommandMsgDlg::CCommandMsgDlg(QWidget *parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("CommandMsgDlg"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("1126"));
    QFont f = m_text->font();
    f.setPointSize(10);
    m_text->setFont(f);
    m_text->setMinimumSize(236, 54);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
}

void CCommandMsgDlg::SetText(const QString &text) { m_text->setText(text); }

QString CCommandMsgDlg::Text() const { return m_text->text(); }

// ---------------------------------------------------------------- Stop dialog

namespace {
QPointer<CStopDlg> g_current;
QPointer<CPolarGLView> g_animated;

QWidget *ActiveView() {
    DocHost *host = DocHost::Program();
    return host ? host->ActiveViewWidget() : nullptr;
}

void UpdateCommandUI() {
    if (DocHost *host = DocHost::Program()) host->UpdateCommandUI();
}
} // namespace

CStopDlg::CStopDlg(const QString &caption, QWidget *parent)
    : QDialog(parent ? parent : (ActiveView() ? ActiveView()->window() : QApplication::activeWindow()),
              Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("StopDlg"));
    setWindowTitle(QStringLiteral("Stop"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    m_view = ActiveView();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_button = new QPushButton(caption.isEmpty() ? QStringLiteral("Stop") : caption);
    m_button->setObjectName(QStringLiteral("stop"));
    connect(m_button, &QPushButton::clicked, this, &CStopDlg::reject);
    layout->addWidget(m_button);
    if (!g_current) g_current = this;
    // The view's child frame and the main window tell when they move.
    for (QWidget *w = m_view; w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(w) || w->isWindow()) w->installEventFilter(this);
    show();
    FollowView();
}

bool CStopDlg::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize) FollowView();
    return QDialog::eventFilter(watched, e);
}

CStopDlg::~CStopDlg() {
    if (g_current == this) g_current = nullptr;
}

void CStopDlg::FollowView() {
    if (!m_view) return;
    move(m_view->mapToGlobal(QPoint(0, 0)));
    update();
}

CStopDlg *CStopDlg::Current() { return g_current; }

void CStopDlg::SetAnimatedView(CPolarGLView *view) { g_animated = view; }

CPolarGLView *CStopDlg::AnimatedView() { return g_animated; }

void CStopDlg::PumpMessages() {
    // The events let through start nothing that changes or closes what is
    // being computed: the program is busy for the user and for automation.
    ComputationScope busy;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CStopDlg::reject() {
    if (g_current == this) g_current = nullptr;
    if (g_animated) {
        g_animated->SetSpin(false);
        g_animated = nullptr;
    }
    QDialog::reject();
    close();
    UpdateCommandUI();
}

StopButton::StopButton(const QString &caption) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    if (CStopDlg::Current()) {
        m_dialog = CStopDlg::Current();
        return;
    }
    m_dialog = new CStopDlg(caption);
    m_own = true;
    UpdateCommandUI();
}

StopButton::~StopButton() {
    // A Stop dialog still up when the program ends (a computation's, closed
    // a moment after it returned) goes with the process: the window system
    // it would be closed on is gone.
    if (m_own && m_dialog && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_dialog->close();
        UpdateCommandUI();
    }
}

bool StopButton::Stopped() {
    if (m_stopped) return true;
    if (!m_dialog) return false;
    CStopDlg::PumpMessages();
    // Stop closes the dialog: once it is gone (or no longer current), the
    // operation ends.
    if (!m_dialog || CStopDlg::Current() != m_dialog.data()) m_stopped = true;
    return m_stopped;
}

// ---------------------------------------------------------------- macro arguments

CCmdLineArgsDlg::CCmdLineArgsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Command Line"));
    setObjectName(QStringLiteral("CmdLineArgsDlg"));
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel;
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("arguments"));
    m_edit->setMinimumWidth(320);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

int CCmdLineArgsDlg::exec() {
    m_label->setText(m_prompt);
    m_edit->setText(m_arguments);
    return QDialog::exec();
}

void CCmdLineArgsDlg::accept() {
    m_arguments = m_edit->text();
    QDialog::accept();
}
