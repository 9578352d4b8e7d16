// Reading and writing of the stored preferences. Values are stored as text;
// a missing key yields its default, a stored text that is not a number
// keeps the default as well.
#include "preferences.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

#include "flotan/hull.h"
#include "flotan/number_text.h"

namespace flotan::prefs {

namespace {

// Each call opens its own QSettings object, so a value set through a temporary one is handed to
// storage when that object is destroyed at the end of the statement.
QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Flotan", "Flotan"); }

// Reads a number; a missing key or a text that is not a number gives the
// default.
template <class T> void ReadNumber(QSettings &s, const char *key, T &value, T def) {
    // Set before the parse, so empty text or text such as "12.5" leaves the default standing.
    value = def;
    const QString text = s.value(key, QString::number(def)).toString().trimmed();
    bool ok = false;
    // Parsed as 64 bits because a uint32_t colour can exceed the range of a signed 32-bit integer.
    const qlonglong v = text.toLongLong(&ok);
    if (ok) value = static_cast<T>(v);
}

// Ties a settings key to a member of Preferences. Loading and saving walk the same tables, so one
// new row covers both directions.
struct ColorKey {
    const char *Key;
    uint32_t Preferences::*Field;
};

const ColorKey kViewColors[] = {
    {"StarbdColor", &Preferences::StarbdColor},
    {"PortColor", &Preferences::PortColor},
    {"CGColor", &Preferences::CGColor},
    {"CBColor", &Preferences::CBColor},
};
const ColorKey kBackgrounds[] = {
    {"ProfileBGColor", &Preferences::ProfileBGColor},
    {"PlanBGColor", &Preferences::PlanBGColor},
    {"BodyBGColor", &Preferences::BodyBGColor},
};
// Kept apart from ColorKey because a pointer to a uint32_t member cannot point to an int16_t one.
struct GraphKey {
    const char *Key;
    int16_t Preferences::*Field;
};
const GraphKey kGraphs[] = {
    {"SectAreaBGColor", &Preferences::SectAreaBGColor},
    {"FormCurvesBGColor", &Preferences::FormCurvesBGColor},
    {"StabCurveBGColor", &Preferences::StabCurveBGColor},
};

} // namespace

void LoadColors(Preferences &p) {
    // Defaults come from a fresh Preferences, not from p, so a missing key resets whatever p held
    // before.
    const Preferences def;
    QSettings s = Store();
    s.beginGroup("Colors");
    for (const ColorKey &k : kViewColors)
        ReadNumber(s, k.Key, p.*k.Field, def.*k.Field);
    // Index 0 to 5 maps to keys CPColor1 to CPColor6. The temporary Latin-1 bytes live until the
    // call returns, which is as long as ReadNumber needs the key.
    for (size_t i = 0; i < 6; ++i)
        ReadNumber(s, QString("CPColor%1").arg(i + 1).toLatin1().constData(), p.Colors[i], def.Colors[i]);
    for (const ColorKey &k : kBackgrounds)
        ReadNumber(s, k.Key, p.*k.Field, def.*k.Field);
    for (const GraphKey &k : kGraphs)
        ReadNumber(s, k.Key, p.*k.Field, def.*k.Field);
}

void SaveColors(const Preferences &p) {
    QSettings s = Store();
    s.beginGroup("Colors");
    for (const ColorKey &k : kViewColors)
        s.setValue(k.Key, QString::number(p.*k.Field));
    for (int i = 0; i < 6; ++i)
        s.setValue(QString("CPColor%1").arg(i + 1), QString::number(p.Colors[i]));
    for (const ColorKey &k : kBackgrounds)
        s.setValue(k.Key, QString::number(p.*k.Field));
    for (const GraphKey &k : kGraphs)
        s.setValue(k.Key, QString::number(p.*k.Field));
}

void LoadLineWidths(Preferences &p) {
    QSettings s = Store();
    auto width = [&](const char *key, const char *def) {
        const std::string text = s.value(QString("LineWidths/") + key, def).toString().toStdString();
        const double v = Module1::TextToNumber(Module1::CleanNumberText(text));
        // The clamp comes before rounding so that the result fits int16_t: a parsed 40000 becomes
        // 32767, and 4.6 becomes 5.
        return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    };
    p.LightLineWidth = width("Light", "3");
    p.MediumLineWidth = width("Medium", "5");
    p.HeavyLineWidth = width("Heavy", "10");
    // The comparison is exact and case-sensitive: any stored text other than "False" turns the
    // flag on, so SaveLineWidths must keep this spelling.
    p.DisplayStationsOnly = s.value("Display/Wireframe", "False").toString() != QLatin1String("False");
}

void SaveLineWidths(const Preferences &p) {
    QSettings s = Store();
    s.setValue("LineWidths/Light", QString::number(p.LightLineWidth));
    s.setValue("LineWidths/Medium", QString::number(p.MediumLineWidth));
    s.setValue("LineWidths/Heavy", QString::number(p.HeavyLineWidth));
    s.setValue("Display/Wireframe", p.DisplayStationsOnly ? "True" : "False");
}

QString LoadDefaultPath(const QString &fallback) {
    // The fallback applies only when the key is absent; a stored empty path comes back empty.
    return Store().value("Defaults/Path", fallback).toString();
}

void SaveDefaultPath(const QString &path) { Store().setValue("Defaults/Path", path); }

// A missing entry gives an empty string, which the shifting loops below treat as a vacant slot.
QString RecentFile(int n) { return Store().value(QString("Recent Files/RecentFile%1").arg(n)).toString(); }

void SetRecentFile(int n, const QString &path) {
    Store().setValue(QString("Recent Files/RecentFile%1").arg(n), path);
}

QStringList RecentFileValues() {
    QSettings s = Store();
    s.beginGroup("Recent Files");
    QStringList out;
    // Takes whatever keys the section holds, so a position in the result need not equal an entry
    // number.
    for (const QString &key : s.childKeys())
        out << s.value(key).toString();
    return out;
}

void PushRecentFile(const QString &path) {
    // Runs from the bottom up so that no entry is overwritten before it is copied. Pushing E onto
    // A, B, C, D gives E, A, B, C, and D drops out.
    for (int n = 3; n >= 1; --n) {
        const QString v = RecentFile(n);
        if (!v.isEmpty()) SetRecentFile(n + 1, v);
    }
    SetRecentFile(1, path);
}

bool MoveRecentFileToTop(const QString &path, const QStringList &menuCaptions) {
    // Caption i - 1 is taken to stand for stored entry i, so the captions must be in entry order.
    for (int i = 1; i <= 4 && i <= menuCaptions.size(); ++i) {
        if (menuCaptions[i - 1] != path) continue;
        // Only entries above the match shift. With A, B, C, D and a match on C, the result is C,
        // A, B, D.
        for (int j = i - 1; j >= 1; --j) {
            const QString v = RecentFile(j);
            if (!v.isEmpty()) SetRecentFile(j + 1, v);
        }
        SetRecentFile(1, path);
        return true;
    }
    return false;
}

std::array<float, 3> ColorComponents(uint32_t c) {
    // Expects c to be at most 16777215, since a higher byte would end up in blue and push it above
    // 1. For 16711935, blue is 255, the rest 255, green 0 and red 255, giving 1, 0, 1.
    const uint32_t blue = c / 65536;
    const uint32_t rest = c - 65536 * blue;
    const uint32_t green = rest / 256;
    const uint32_t red = rest - 256 * green;
    return {red / 255.0f, green / 255.0f, blue / 255.0f};
}

} // namespace flotan::prefs
