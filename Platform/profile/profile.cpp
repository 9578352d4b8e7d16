#include <platform/profile.h>

#include <QMap>
#include <QSettings>
#include <QVariant>
#include <cstdlib>
#include <sys/stat.h>
#include <QFile>

namespace platform {

namespace {
QString Key(const QString &section, const QString &key) { return section + QLatin1Char('/') + key; }

// The key as the file spells it: sections and keys are matched without
// regard to case, as in profiles written by hand or by other programs; the
// exact spelling wins when both are there.
QString StoredKey(const QSettings &settings, const QString &section, const QString &key) {
    const QString exact = Key(section, key);
    if (settings.contains(exact)) return exact;
    const QStringList all = settings.allKeys();
    for (const QString &k : all)
        if (k.compare(exact, Qt::CaseInsensitive) == 0) return k;
    return exact;
}
// A FIFO, a device or a socket in the file's place is never opened: reading
// or writing it would wait on another process or fill a device, and the
// file written beside it would replace it.
bool SpecialFile(const QString &file) {
    struct stat st {};
    return !file.isEmpty() && ::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}
// A settings object keeps the first error it met for good: after one write
// that failed (a full disk, a folder that took no file) it would answer
// every later write as failed, on a disk with room. The profile then takes a
// fresh object of the same file, and gives it the values the old one held
// (those not yet written among them), so that the next sync writes them.
void Recover(std::unique_ptr<QSettings> &settings) {
    if (settings->status() == QSettings::NoError || SpecialFile(settings->fileName())) return;
    const QString file = settings->fileName();
    const QSettings::Format format = settings->format();
    QMap<QString, QVariant> held;
    for (const QString &k : settings->allKeys())
        held.insert(k, settings->value(k));
    settings.reset();
    settings = std::make_unique<QSettings>(file, format);
    for (const QString &k : settings->allKeys())
        if (!held.contains(k)) settings->remove(k);
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (settings->value(it.key()) != it.value()) settings->setValue(it.key(), it.value());
}
} // namespace

Profile::Profile(const QString &organisation, const QString &application, const QString &path) {
    if (path.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, organisation,
                                                 application);
    else
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Profile::~Profile() {
    if (m_settings && !SpecialFile(m_settings->fileName())) m_settings->sync();
}

QString Profile::fileName() const { return m_settings->fileName(); }

bool Profile::contains(const QString &section, const QString &key) const {
    return m_settings->contains(StoredKey(*m_settings, section, key));
}

QString Profile::getString(const QString &section, const QString &key, const QString &def) const {
    const QVariant v = m_settings->value(StoredKey(*m_settings, section, key));
    if (!v.isValid()) return def;
    // A value holding a comma comes back as a list; join it again.
    if (v.userType() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

int Profile::getInt(const QString &section, const QString &key, int def) const {
    if (!contains(section, key)) return def;
    const QByteArray text = getString(section, key, QString()).toLatin1();
    return std::atoi(text.constData());
}

bool Profile::getYes(const QString &section, const QString &key, const QString &def) const {
    return getString(section, key, def).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

bool Profile::writeString(const QString &section, const QString &key, const QString &value) {
    Recover(m_settings);
    // One entry a key: a spelling of another case gives way to the value.
    const QString stored = StoredKey(*m_settings, section, key);
    if (stored != Key(section, key)) m_settings->remove(stored);
    m_settings->setValue(Key(section, key), value);
    return m_settings->status() == QSettings::NoError;
}

bool Profile::remove(const QString &section, const QString &key) {
    Recover(m_settings);
    m_settings->remove(StoredKey(*m_settings, section, key));
    return m_settings->status() == QSettings::NoError;
}

bool Profile::writeInt(const QString &section, const QString &key, int value) {
    return writeString(section, key, QString::number(value));
}

bool Profile::writeYesNo(const QString &section, const QString &key, bool on) {
    return writeString(section, key, on ? QStringLiteral("yes") : QStringLiteral("no"));
}

bool Profile::sync() {
    if (SpecialFile(m_settings->fileName())) return false;
    Recover(m_settings);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace platform
