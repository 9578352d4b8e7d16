// The application's profile: an INI file of sections and keys. Values are
// kept as text, read as the file has them and written as given; booleans
// are the strings "yes" and "no". A write changes the lines of its keys
// only: a file written by hand keeps its other lines, its spelling of keys
// and its quoting.
#pragma once

#include <QString>
#include <memory>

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
    struct Store;
    std::unique_ptr<Store> m_store;
};

} // namespace platform
