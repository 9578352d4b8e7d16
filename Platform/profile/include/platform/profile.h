// The application's profile: an INI file of sections and keys, read and
// written through QSettings. Values are kept as text; booleans are the
// strings "yes" and "no".
#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace platform {

class Profile {
public:
    // The per-user INI file of the given organisation and application
    // (under $XDG_CONFIG_HOME), or an explicit file when path is not empty.
    Profile(const QString &organisation, const QString &application, const QString &path = {});
    ~Profile();
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;

    QString fileName() const;
    bool contains(const QString &section, const QString &key) const;
    // The stored text, or the default when the key is missing.
    QString getString(const QString &section, const QString &key, const QString &def) const;
    // An integer key; text that does not start with a number gives 0, a
    // missing key the default.
    int getInt(const QString &section, const QString &key, int def) const;
    // A key is on when its text equals "yes" without regard to case.
    bool getYes(const QString &section, const QString &key, const QString &def) const;
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInt(const QString &section, const QString &key, int value);
    bool writeYesNo(const QString &section, const QString &key, bool on);
    // Deletes the key (whatever the case of its stored spelling).
    bool remove(const QString &section, const QString &key);
    // Writes pending changes to disk; false when the file cannot be written.
    bool sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
