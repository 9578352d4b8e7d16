/*
 * Formats local times as fixed-width text and supplies the folders and files the program writes
 * privately. The temporary folder is held in one static object, made at the first request and made
 * again if it has disappeared; temporary file names are built inside it, and the data folder falls
 * back to it.
 */
#include "document/utility_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <mutex>
#include <unistd.h>

QString DateTimeStampOf(long long seconds) {
    static const char *const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return QString();
    // tm_mon counts from 0 and tm_year from 1900: day 5, month 2, year 124 prints " 5-Mar-2024".
    return QString::asprintf("%2d-%s-%04d  %02d:%02d:%02d", local.tm_mday, months[local.tm_mon % 12],
                             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

QString GetDateTimeStamp() { return DateTimeStampOf(static_cast<long long>(std::time(nullptr))); }

QString PrivateTempFolder() {
    static std::mutex lock;
    static std::unique_ptr<QTemporaryDir> folder;
    // Held over both the check and the replacement, so two threads cannot each make a folder and
    // have one delete the other's.
    std::lock_guard<std::mutex> guard(lock);
    // QTemporaryDir makes the folder with owner-only permissions.
    if (!folder || !folder->isValid() || !QDir(folder->path()).exists())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vezrawin-XXXXXX"));
    return folder->isValid() ? folder->path() : QString();
}

QString PrivateDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        // Only a real folder of this user's, closed to everybody else.
        const QFileInfo info(folder);
        if (info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return info.absoluteFilePath();
    }
    return PrivateTempFolder();
}

QString MakeTempFileName(const char *prefix) {
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty()) return QString();
    QString start = QString::fromLatin1(prefix ? prefix : "");
    start.remove(QLatin1Char('/'));
    // mkstemp writes over the six X's in place, so the path must be a modifiable byte array in the
    // file system's encoding.
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + start + QStringLiteral("XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return QString();
    ::close(fd);
    return QFile::decodeName(name);
}
