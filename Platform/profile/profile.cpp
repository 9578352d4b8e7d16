#include <platform/profile.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The profile keeps the file as its lines: a key that is read is read as
// it stands, a key that is written changes its own line only (or adds one
// at the end of its section), and every other line (comments, keys of
// other programs, quoting written by hand) is written back as it was.

namespace platform {

namespace {

// The longest profile read: a file past it is no profile of ours.
constexpr qint64 kMaxProfileBytes = 16 * 1024 * 1024;

// A FIFO, a device or a socket in the file's place is never opened: reading
// or writing it would wait on another process or fill a device, and the
// file written beside it would replace it.
bool SpecialFile(const QString &file) {
    struct stat st {};
    return !file.isEmpty() && ::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// A key as other writers of INI files may have spelt it: "%XX" escapes of
// the characters they would not write in a key (":" as "%3A").
QString DecodedKey(const QString &stored) {
    if (!stored.contains(QLatin1Char('%'))) return stored;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toUtf8()));
}

// A value read: the text after "=" without the blanks around it. A value
// wholly inside double quotes, with no quote inside that is not escaped, is
// a quoted string (as written for values with blanks at an end, a line
// break, or quotes around it all): its quotes go and "\\", "\"", "\n",
// "\t", "\r" are read. Any other value is taken as it stands, quotes and
// all, so that a value written by hand keeps its quoting.
QString ValueRead(const QString &raw) {
    if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"'))) return raw;
    QString out;
    for (qsizetype i = 1; i + 1 < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('"')) return raw; // a quote inside: not one quoted string
        if (c == QLatin1Char('\\') && i + 2 < raw.size()) {
            const QChar e = raw[++i];
            if (e == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (e == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (e == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                out += e;
            else
                out += c, out += e;
            continue;
        }
        out += c;
    }
    return out;
}

// A value written: as it stands, unless reading it back as it stands would
// give another text (blanks at an end, a line break, quotes around it all):
// then as a quoted string.
QString ValueWritten(const QString &value) {
    const bool plain = !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) &&
                       value == value.trimmed() && ValueRead(value) == value;
    if (plain) return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\'), out += c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

bool IsSection(const QString &trimmed) {
    return trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

bool IsComment(const QString &trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

} // namespace

// The file's lines, and the changes not yet written.
struct Profile::Store {
    QString file;
    QStringList lines;
    QByteArray loadedStamp; // size and time of the file as last read
    // Pending changes by (section, key), compared without regard to case:
    // the value, or none for a removal.
    std::vector<std::pair<std::pair<QString, QString>, std::optional<QString>>> pending;
    bool failed = false;

    static QByteArray Stamp(const QString &file) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0) return QByteArray("none");
        return QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + ':' +
               QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(qint64(st.st_ino));
    }

    // The file's lines as they are now on disk (none when it cannot be read).
    static QStringList ReadLines(const QString &file) {
        if (SpecialFile(file)) return {};
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.read(kMaxProfileBytes);
        QString text = QString::fromUtf8(bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        return lines;
    }

    // Reads the file again when another writer changed it.
    void Refresh() {
        const QByteArray stamp = Stamp(file);
        if (stamp == loadedStamp) return;
        loadedStamp = stamp;
        lines = ReadLines(file);
        for (const auto &change : pending)
            Apply(lines, change.first.first, change.first.second, change.second);
    }

    // The line of a key: (index of the line, or -1) and the line after the
    // last line of its section (-1 when the section is not there).
    static std::pair<int, int> Find(const QStringList &lines, const QString &section, const QString &key) {
        int found = -1, end = -1;
        bool inSection = false;
        for (int i = 0; i < lines.size(); ++i) {
            const QString t = lines[i].trimmed();
            if (IsSection(t)) {
                inSection = t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                if (inSection) end = i + 1;
                continue;
            }
            if (!inSection) continue;
            if (IsComment(t)) continue;
            end = i + 1;
            const int eq = t.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            const QString k = t.left(eq).trimmed();
            if (k.compare(key, Qt::CaseInsensitive) == 0 || DecodedKey(k).compare(key, Qt::CaseInsensitive) == 0) {
                // The exact spelling wins over one of another case.
                if (found < 0 || k == key) found = i;
            }
        }
        return {found, end};
    }

    static void Apply(QStringList &lines, const QString &section, const QString &key,
                      const std::optional<QString> &value) {
        // Every spelling of the key goes but the one that takes the value.
        for (;;) {
            const auto [at, end] = Find(lines, section, key);
            if (at < 0) {
                if (!value) return;
                const QString line = key + QLatin1Char('=') + ValueWritten(*value);
                if (end < 0) {
                    if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines << QString();
                    lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
                } else {
                    lines.insert(end, line);
                }
                return;
            }
            if (!value) {
                lines.removeAt(at);
                continue;
            }
            const QString old = lines[at];
            const int eq = old.indexOf(QLatin1Char('='));
            const QString newLine = old.left(eq + 1) + ValueWritten(*value);
            lines[at] = newLine;
            // Other spellings of the key (of another case) give way.
            QStringList rest = lines;
            rest.removeAt(at);
            const auto [other, unused] = Find(rest, section, key);
            (void)unused;
            if (other < 0) return;
            lines.removeAt(other >= at ? other + 1 : other);
        }
    }

    std::optional<QString> Value(const QString &section, const QString &key) {
        Refresh();
        const auto [at, end] = Find(lines, section, key);
        (void)end;
        if (at < 0) return std::nullopt;
        const QString &line = lines[at];
        return ValueRead(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
    }

    void Change(const QString &section, const QString &key, std::optional<QString> value) {
        Refresh();
        Apply(lines, section, key, value);
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->first.first.compare(section, Qt::CaseInsensitive) == 0 &&
                it->first.second.compare(key, Qt::CaseInsensitive) == 0) {
                pending.erase(it);
                break;
            }
        pending.push_back({{section, key}, std::move(value)});
    }

    // Writes the lines through a temporary file beside the profile renamed
    // over it, on the file as it is now with this profile's changes on it.
    bool Write() {
        if (pending.empty()) return !failed;
        if (SpecialFile(file)) return false;
        QStringList now = ReadLines(file);
        for (const auto &change : pending)
            Apply(now, change.first.first, change.first.second, change.second);
        QByteArray bytes;
        for (const QString &l : now)
            bytes += l.toUtf8() + '\n';
        const QFileInfo info(file);
        if (!QDir().mkpath(info.absolutePath())) return failed = true, false;
        QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                            QStringLiteral(".XXXXXX"));
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return failed = true, false;
        bool ok = true;
        for (qsizetype done = 0; ok && done < bytes.size();) {
            const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        ok = ok && ::fsync(fd) == 0;
        // The file keeps the permissions of the one it replaces, or those
        // of a new file.
        struct stat old {};
        mode_t mode;
        if (::stat(QFile::encodeName(file).constData(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ok = ok && ::fchmod(fd, mode) == 0;
        ok = ::close(fd) == 0 && ok;
        // Checked again at the last moment: a FIFO or a device put in the
        // file's place meanwhile is not renamed over.
        ok = ok && !SpecialFile(file) && ::rename(temp.constData(), QFile::encodeName(file).constData()) == 0;
        if (!ok) {
            ::unlink(temp.constData());
            return failed = true, false;
        }
        failed = false;
        pending.clear();
        lines = now;
        loadedStamp = Stamp(file);
        return true;
    }
};

Profile::Profile(const QString &organisation, const QString &application, const QString &path)
    : m_store(std::make_unique<Store>()) {
    // The per-user file where the settings library keeps an INI file of
    // this organisation and application (nothing of it is read here).
    m_store->file = path.isEmpty()
                        ? QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application).fileName()
                        : path;
    m_store->Refresh();
}

Profile::~Profile() {
    if (m_store) m_store->Write();
}

QString Profile::fileName() const { return m_store->file; }

bool Profile::contains(const QString &section, const QString &key) const {
    return m_store->Value(section, key).has_value();
}

QString Profile::getString(const QString &section, const QString &key, const QString &def) const {
    const std::optional<QString> v = m_store->Value(section, key);
    return v ? *v : def;
}

int Profile::getInt(const QString &section, const QString &key, int def) const {
    const std::optional<QString> v = m_store->Value(section, key);
    if (!v) return def;
    return std::atoi(v->toLatin1().constData());
}

bool Profile::getYes(const QString &section, const QString &key, const QString &def) const {
    return getString(section, key, def).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

bool Profile::writeString(const QString &section, const QString &key, const QString &value) {
    m_store->Change(section, key, value);
    return true;
}

bool Profile::remove(const QString &section, const QString &key) {
    m_store->Change(section, key, std::nullopt);
    return true;
}

bool Profile::writeInt(const QString &section, const QString &key, int value) {
    return writeString(section, key, QString::number(value));
}

bool Profile::writeYesNo(const QString &section, const QString &key, bool on) {
    return writeString(section, key, on ? QStringLiteral("yes") : QStringLiteral("no"));
}

bool Profile::sync() { return m_store->Write(); }

} // namespace platform
