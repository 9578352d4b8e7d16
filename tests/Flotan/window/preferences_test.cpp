// Stored preferences: defaults on the first run, values written and read
// back through the per-user settings, the display flag's text, and the
// recent-file list's order.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "preferences.h"

using namespace flotan;

namespace {

QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Flotan", "Flotan"); }

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { Store().clear(); }
};

TEST_F(PreferencesTest, FirstRunGivesTheDefaults) {
    Preferences p;
    p.StarbdColor = 1, p.LightLineWidth = 1, p.DisplayStationsOnly = true;
    prefs::LoadColors(p);
    prefs::LoadLineWidths(p);
    EXPECT_EQ(p.StarbdColor, 32768u); // green
    EXPECT_EQ(p.PortColor, 128u);     // dark red
    EXPECT_EQ(p.CGColor, 65535u);
    EXPECT_EQ(p.CBColor, 16711935u);
    EXPECT_EQ(p.Colors[5], 16776960u);
    EXPECT_EQ(p.BodyBGColor, 16777215u);
    EXPECT_EQ(p.StabCurveBGColor, 15);
    EXPECT_EQ(p.LightLineWidth, 3);
    EXPECT_EQ(p.HeavyLineWidth, 10);
    EXPECT_FALSE(p.DisplayStationsOnly);
    EXPECT_TRUE(prefs::RecentFileValues().isEmpty());
    const auto c = prefs::ColorComponents(p.CBColor);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
}

TEST_F(PreferencesTest, WrittenValuesAreReadBack) {
    Preferences p;
    p.StarbdColor = 255;
    p.Colors[2] = 12345;
    p.PlanBGColor = 0;
    p.FormCurvesBGColor = 3;
    p.MediumLineWidth = 7;
    p.DisplayStationsOnly = true;
    prefs::SaveColors(p);
    prefs::SaveLineWidths(p);
    prefs::SaveDefaultPath("/data/hulls");
    EXPECT_EQ(Store().value("Colors/CPColor3").toString(), "12345");
    EXPECT_EQ(Store().value("Display/Wireframe").toString(), "True");
    Preferences q;
    prefs::LoadColors(q);
    prefs::LoadLineWidths(q);
    EXPECT_EQ(q.StarbdColor, 255u);
    EXPECT_EQ(q.Colors[2], 12345u);
    EXPECT_EQ(q.PlanBGColor, 0u);
    EXPECT_EQ(q.FormCurvesBGColor, 3);
    EXPECT_EQ(q.MediumLineWidth, 7);
    EXPECT_TRUE(q.DisplayStationsOnly);
    EXPECT_EQ(prefs::LoadDefaultPath("/elsewhere"), "/data/hulls");
}

TEST_F(PreferencesTest, StoredTextsAreReadAsTheProgramWroteThem) {
    QSettings s = Store();
    s.setValue("Display/Wireframe", "false"); // only exactly "False" is false
    s.setValue("LineWidths/Light", "4 pt");
    s.setValue("LineWidths/Heavy", "11.6"); // rounded, not cut
    s.setValue("Colors/CGColor", "yellow"); // not a number: the default stays
    s.sync();
    Preferences p;
    prefs::LoadLineWidths(p);
    prefs::LoadColors(p);
    EXPECT_TRUE(p.DisplayStationsOnly);
    EXPECT_EQ(p.LightLineWidth, 4);
    EXPECT_EQ(p.HeavyLineWidth, 12);
    EXPECT_EQ(p.MediumLineWidth, 5); // missing: its default
    EXPECT_EQ(p.CGColor, 65535u);
}

TEST_F(PreferencesTest, RecentFilesKeepTheOrderOfUse) {
    QStringList menu;
    auto add = [&](const QString &path) {
        if (!prefs::MoveRecentFileToTop(path, menu)) prefs::PushRecentFile(path);
        menu = prefs::RecentFileValues();
    };
    for (const char *f : {"A", "B", "C", "D", "E"})
        add(f);
    EXPECT_EQ(prefs::RecentFileValues(), (QStringList{"E", "D", "C", "B"}));
    add("C");
    EXPECT_EQ(prefs::RecentFileValues(), (QStringList{"C", "E", "D", "B"}));
    add("C");
    EXPECT_EQ(prefs::RecentFileValues(), (QStringList{"C", "E", "D", "B"}));
    add("d"); // letter case counts: a new entry
    EXPECT_EQ(prefs::RecentFileValues(), (QStringList{"d", "C", "E", "D"}));
}

// Every text the preferences keep reads back as itself, whatever it holds:
// line breaks, the settings file's own syntax, quotes, backslashes, blanks
// at the ends, text beyond ASCII and the settings store's own markers.
TEST_F(PreferencesTest, HostileTextsReadBackAsThemselves) {
    const QString hostile[] = {
        QStringLiteral("a\r\nPath=/etc"),
        QStringLiteral("a\rb\nc"),
        QStringLiteral("x=y=z"),
        QStringLiteral("[Defaults]"),
        QStringLiteral("; not a remark"),
        QStringLiteral("# not a remark"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("\""),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("C:\\new\\table.fls"),
        QStringLiteral("  blanks at both ends  "),
        QStringLiteral("\tTab\t"),
        QStringLiteral("a,b, c"),
        QStringLiteral("@Invalid()"),
        QStringLiteral("@ByteArray(x)"),
        QStringLiteral("Grüße, Ærø, 船"),
        QString(QChar(0)) + QStringLiteral("nul") + QChar(1) + QChar(0x7f),
        QString(),
    };
    // Each text field of the preferences: its writer and its reader.
    struct Field {
        const char *name;
        void (*write)(const QString &);
        QString (*read)();
    };
    const Field fields[] = {
        {"Defaults/Path", [](const QString &v) { prefs::SaveDefaultPath(v); },
         [] { return prefs::LoadDefaultPath(QStringLiteral("fallback")); }},
        {"Recent Files/RecentFile1", [](const QString &v) { prefs::PushRecentFile(v); },
         [] { return prefs::RecentFile(1); }},
        {"Recent Files/RecentFile2",
         [](const QString &v) {
             prefs::PushRecentFile(v);
             prefs::PushRecentFile(QStringLiteral("/b.fls"));
         },
         [] { return prefs::RecentFileValues().value(1); }},
        {"Recent Files/RecentFile4",
         [](const QString &v) {
             prefs::PushRecentFile(v);
             for (const char *other : {"/b.fls", "/c.fls", "/d.fls"})
                 prefs::PushRecentFile(QString::fromLatin1(other));
             prefs::MoveRecentFileToTop(QStringLiteral("/c.fls"), prefs::RecentFileValues());
         },
         [] { return prefs::RecentFileValues().value(3); }},
    };
    for (const QString &text : hostile) {
        for (const Field &f : fields) {
            // A recent file is a path, never empty: an empty entry is none.
            if (text.isEmpty() && QByteArray(f.name).startsWith("Recent")) continue;
            SCOPED_TRACE(std::string(f.name) + " holding \"" + text.toStdString() + "\"");
            Store().clear();
            f.write(text);
            // Read from the file, not from what the process still holds:
            // the file is emptied and written again as it was.
            QSettings s = Store();
            s.sync();
            QFile file(s.fileName());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            s.clear();
            s.sync();
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            EXPECT_EQ(f.read(), text) << bytes.toStdString();
        }
    }
}

} // namespace
