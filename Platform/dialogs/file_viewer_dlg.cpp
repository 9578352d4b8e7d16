#include "platform/file_viewer_dlg.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A help page or a log is read whole up to this size; the window says
// where the rest is.
constexpr qint64 kMostShown = 16 * 1024 * 1024;

// Opens file (its name set) on a descriptor of a regular file: the open
// never waits (a FIFO without a writer would block for ever) and a device
// such as /dev/zero, which never ends, is refused before anything is read.
// False with errno set otherwise (EISDIR for a folder, EINVAL for any other
// kind of file).
bool OpenRegularRead(QFile &file) {
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        err = errno;
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        err = EIO;
    if (err == 0) return true;
    ::close(fd);
    errno = err;
    return false;
}

} // namespace

CFileViewerDlg::CFileViewerDlg(QWidget *parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_place = new QLabel(this);
    m_place->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_place->setWordWrap(true);
    layout->addWidget(m_place);
    m_browser = new QTextBrowser(this);
    m_browser->setReadOnly(true);
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(760, 600);
}

QList<CFileViewerDlg *> CFileViewerDlg::OpenViewers() {
    QList<CFileViewerDlg *> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<CFileViewerDlg *>(w); v && v->isVisible()) open << v;
    return open;
}

bool CFileViewerDlg::Load(const QString &path, Kind kind, const QString &anchor, QString *error) {
    QFile file(path);
    if (!OpenRegularRead(file)) {
        *error = QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT));
        return false;
    }
    const QByteArray bytes = file.read(kMostShown);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    const bool cut = !file.atEnd();
    const QString text = QString::fromUtf8(bytes);
    if (kind == kHtml)
        m_browser->setHtml(text);
    else
        m_browser->setPlainText(text);
    if (kind == kPlainText) m_browser->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_path = path;
    m_anchor = anchor;
    const QString place = QDir::toNativeSeparators(path);
    m_place->setText(
        cut ? QStringLiteral("File: %1 (its first %2 MB are shown)").arg(place).arg(kMostShown >> 20)
            : QStringLiteral("File: %1").arg(place));
    if (!anchor.isEmpty()) m_browser->scrollToAnchor(anchor);
    return true;
}

CFileViewerDlg *CFileViewerDlg::Show(const QString &path, Kind kind, const QString &title,
                                     const QString &anchor, QWidget *parent, bool quiet, QString *error) {
    // Under a modal dialog only the dialog's own windows take input.
    if (QWidget *modal = QApplication::activeModalWidget()) parent = modal;
    CFileViewerDlg *viewer = nullptr;
    for (CFileViewerDlg *v : OpenViewers())
        if (v->m_path == path && v->parentWidget() == parent) viewer = v;
    const bool made = !viewer;
    if (made) viewer = new CFileViewerDlg(parent);
    QString why;
    if (!viewer->Load(path, kind, anchor, &why)) {
        if (made) delete viewer;
        const QString text =
            QStringLiteral("The file %1 could not be read:\n%2").arg(QDir::toNativeSeparators(path), why);
        if (error) *error = text;
        if (!quiet) platform::MessageBox(text, title, platform::MB_OK | platform::MB_ICONWARNING, parent);
        return nullptr;
    }
    viewer->setWindowTitle(QStringLiteral("%1 - %2").arg(title, QFileInfo(path).fileName()));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    // The anchor is reached once the page has its size.
    if (!anchor.isEmpty()) viewer->m_browser->scrollToAnchor(anchor);
    return viewer;
}
