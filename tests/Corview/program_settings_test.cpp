// Program settings read from and written to the INI profile: defaults,
// the start-up checks with their messages, the yes/no rules, and the file
// the profile writes.
#include "app/macros.h"
#include "app/main_frame.h"
#include "app/program_settings.h"
#include <platform/profile.h>

#include "support/fixture.h"

#include "dialogs/system_options_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What one reading gave: the settings and the warning texts in the order they were raised.
struct Read {
    ProgramSettings s;
    QStringList warnings;
};

// Writes ini to a new file, reads it through a profile and collects the warnings. The flags that
// come with each warning are ignored.
Read ReadIni(const QTemporaryDir &dir, const QByteArray &ini) {
    // A file name of its own for each read: profiles of one file are cached.
    static int serial = 0;
    const QString path = dir.filePath(QStringLiteral("p%1.ini").arg(++serial));
    QFile::remove(path);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ini);
    // Closed before the profile opens the path, since bytes still in the file's buffer would not
    // be seen.
    f.close();
    platform::Profile profile(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
    Read r;
    ReadProgramSettings(profile, r.s, [&](const QString &t, int) { r.warnings << t; });
    return r;
}

} // namespace

TEST(ProgramSettings, MissingKeysGiveTheDefaultsSilently) {
    QTemporaryDir dir;
    // An empty file stands for a profile in which every key is missing.
    const Read r = ReadIni(dir, "");
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_FLOAT_EQ(r.s.degreeIncrement, 10.0f);
    EXPECT_EQ(r.s.statusMessageTime, 20);
    EXPECT_TRUE(r.s.history);
    EXPECT_FALSE(r.s.disableUndo);
    EXPECT_TRUE(r.s.loadMaximized);
    EXPECT_FALSE(r.s.binarySTL);
    EXPECT_EQ(r.s.wfRepaint, 30);
    EXPECT_EQ(r.s.renderLightLat, 35);
    // A missing TInc gives 0.001, whereas an entry that is 0 or does not parse gives 0.01, as the
    // table in the next test shows. The two defaults must not be merged.
    EXPECT_DOUBLE_EQ(r.s.tInc, 0.001);
    EXPECT_FLOAT_EQ(r.s.renderBkRed, 0.1f);
    EXPECT_EQ(r.s.filters, 0x1FFFF8u); // every class, visible and hidden; not the current layer only
    // The list has its full length even when no command has been stored, so it can be indexed by
    // slot.
    EXPECT_EQ(r.s.recentCommands.size(), 32);
}

TEST(ProgramSettings, StartUpChecksReplaceBadValuesWithTheirMessages) {
    // The messages are compared whole, with their line breaks and punctuation, so a change of
    // wording in the program has to be made here too.
    const QString colour =
        QStringLiteral("Application Settings (.INI) File:\nColor range is 0.0 to 1.0. Using default of 0.1.");
    const QString shininess =
        QStringLiteral("Shininess is limited to greater than 0 and less than 128. Using default of 75.");
    const QString snap = QStringLiteral("Application Settings (.INI) File\nCould not parse snap increment, "
                                        "or entry was 0.\nUsing default of 0.01.");
    // Each row is one small profile. The limits are tried from both sides: shininess 127.9 passes
    // and 128 does not, latitude 90 passes and 91 does not. A word that is neither yes nor no
    // flips the default: BinarySTL, normally off, turns on with "maybe", and History, normally on,
    // turns off with "true". Curvature height 0 falls back to 100 without a message.
    struct Case {
        const char *ini;
        QString message; // empty: no message
        std::function<bool(const ProgramSettings &)> check;
    } cases[] = {
        {"[Settings]\nDegreeIncrement=abc\n",
         QStringLiteral("Could not parse DegreeIncrement in Application Settings (.INI) file.\nUsing default "
                        "(10.0 degrees)."),
         [](const ProgramSettings &s) { return s.degreeIncrement == 10.0f; }},
        {"[Snap]\nTInc=0\n", snap, [](const ProgramSettings &s) { return s.tInc == 0.01; }},
        {"[Display]\nShininess=128\n", shininess,
         [](const ProgramSettings &s) { return s.shininess == 75.0f; }},
        {"[Display]\nShininess=-5\n", shininess,
         [](const ProgramSettings &s) { return s.shininess == 75.0f; }},
        {"[Display]\nShininess=127.9\n", QString(),
         [](const ProgramSettings &s) { return s.shininess == 127.9f; }},
        {"[Display]\nRenderBkRed=1.5\n", colour,
         [](const ProgramSettings &s) { return s.renderBkRed == 0.1f; }},
        {"[Display]\nRenderBkRed=-0.2\n", colour,
         [](const ProgramSettings &s) { return s.renderBkRed == 0.1f; }},
        {"[Display]\nRenderLightLat=90\n", QString(),
         [](const ProgramSettings &s) { return s.renderLightLat == 90; }},
        {"[Display]\nRenderLightLat=91\n",
         QStringLiteral("Application Settings (.INI) File:\n Render Lighting Lat range is -90 to 90. Using "
                        "default of 35."),
         [](const ProgramSettings &s) { return s.renderLightLat == 35; }},
        {"[Display]\nCurvatureProfileHeight=0\n", QString(),
         [](const ProgramSettings &s) { return s.curvatureProfileHeight == 100; }},
        {"[Settings]\nBinarySTL=maybe\n", QString(), [](const ProgramSettings &s) { return s.binarySTL; }},
        {"[Settings]\nHistory=Yes\n", QString(), [](const ProgramSettings &s) { return s.history; }},
        {"[Settings]\nHistory=true\n", QString(), [](const ProgramSettings &s) { return !s.history; }},
        {"[Settings]\nDisableUndo=YES\n", QString(), [](const ProgramSettings &s) { return s.disableUndo; }},
        {"[Filters]\nVisible=no\nHidden=no\n",
         QStringLiteral(
             "INI File set neither visible nor hidden filters; no objects can be selected until filters are "
             "manually changed."),
         [](const ProgramSettings &s) { return (s.filters & 0x18u) == 0; }},
        {"[Display]\nBackgroundRed=0.25\nSpinPeriod=7.5\n", QString(),
         [](const ProgramSettings &s) { return s.backgroundRed == 0.25f && s.spinPeriod == 7.5; }},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        // The rows share one folder but not a file, so no row can see the keys of another.
        const Read r = ReadIni(dir, c.ini);
        // Where a message is expected the whole list is compared, so a second, unexpected warning
        // fails the row too.
        if (c.message.isEmpty())
            EXPECT_TRUE(r.warnings.isEmpty()) << c.ini;
        else
            EXPECT_EQ(r.warnings, QStringList{c.message}) << c.ini;
        // The value is checked in the rows with a warning as well: the message must come together
        // with the replacement, not instead of it.
        EXPECT_TRUE(c.check(r.s)) << c.ini;
    }
}

TEST(ProgramSettings, ProfileWritesSectionsAndYesNo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.ini"));
    {
        platform::Profile p(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
        // False is written because History is on by default; reading back the default would not
        // prove that the entry was found.
        EXPECT_TRUE(p.writeYesNo(QStringLiteral("Settings"), QStringLiteral("History"), false));
        EXPECT_TRUE(p.writeString(QStringLiteral("Display"), QStringLiteral("BackgroundRed"),
                                  QStringLiteral("0.500")));
        EXPECT_TRUE(p.writeInt(QStringLiteral("Display"), QStringLiteral("WFRepaint"), 12));
        // Forces the entries out to the file, which is read directly below.
        EXPECT_TRUE(p.sync());
    }
    // The file is read as plain text first, past any caching of profiles, and only then through a
    // second profile.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    // Also fixes the layout: the key stands on the line right after its section header.
    EXPECT_TRUE(text.contains(QLatin1String("[Settings]\nHistory=no")));
    EXPECT_TRUE(text.contains(QLatin1String("[Display]")));
    EXPECT_TRUE(text.contains(QLatin1String("BackgroundRed=0.500")));
    EXPECT_TRUE(text.contains(QLatin1String("WFRepaint=12")));

    platform::Profile back(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
    ProgramSettings s;
    ReadProgramSettings(back, s, [](const QString &, int) {});
    EXPECT_FALSE(s.history);
    EXPECT_FLOAT_EQ(s.backgroundRed, 0.5f);
    EXPECT_EQ(s.wfRepaint, 12);
}

// Sections and keys are found whatever their case, as a profile written by
// hand or by another program spells them; a write replaces such an entry.
TEST(ProgramSettings, SectionsAndKeysAreMatchedWithoutRegardToCase) {
    QTemporaryDir dir;
    // The out-of-range shininess is there for its warning, which can appear only if the lower-case
    // section and key were found.
    const Read r = ReadIni(dir, "[settings]\nhistory=no\nDEGREEINCREMENT=5\n[display]\nshininess=200\n");
    EXPECT_FALSE(r.s.history);
    EXPECT_FLOAT_EQ(r.s.degreeIncrement, 5.0f);
    EXPECT_EQ(r.warnings,
              QStringList{QStringLiteral(
                  "Shininess is limited to greater than 0 and less than 128. Using default of 75.")});

    const QString path = dir.filePath(QStringLiteral("w.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[settings]\nhistory=no\n");
    }
    {
        platform::Profile p(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
        EXPECT_TRUE(p.contains(QStringLiteral("Settings"), QStringLiteral("History")));
        // Written under the program's own spelling while the file holds the lower-case one, to see
        // whether the old entry is replaced.
        p.writeYesNo(QStringLiteral("Settings"), QStringLiteral("History"), true);
        ASSERT_TRUE(p.sync());
    }
    platform::Profile again(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
    // The fallback handed in is "no", so a yes can come only from the entry.
    EXPECT_TRUE(again.getYes(QStringLiteral("Settings"), QStringLiteral("History"), QStringLiteral("no")));
    const QByteArray text = ReadFileBytes(path);
    // The first letter is left out so that "History=" and "history=" both count. One hit means the
    // old entry was replaced; two would mean a second one was added beside it.
    EXPECT_EQ(text.count("istory="), 1) << text.toStdString();
}

// A profile written by hand is kept as written: a macro's arguments with
// quotes split as the user wrote them, and a later change (a macro added)
// rewrites no other line. Typed in the dialog, the same text splits alike.
TEST(ProgramSettings, HandWrittenMacrosKeepTheirQuotingAndTheirLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.ini"));
    // A remark, a blank line and a second section surround the macro, so any rewriting of
    // untouched lines would show.
    const QByteArray hand = "; my tools\n[Macros]\nMacro1:Name=Hull\nMacro1:Command=/usr/bin/env\n"
                            "Macro1:Arguments=one \"two words\"\nMacro1:OnMenu=yes\n\n[Display]\nWFRepaint=3\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hand);
    }
    // The quotes group words and are not part of the argument: the text one "two words" gives two
    // arguments, not three.
    const QStringList two{QStringLiteral("one"), QStringLiteral("two words")};
    {
        platform::Profile p(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
        // Read before anything is written, so this shows how the text typed by hand splits; the
        // same is checked again after the write.
        EXPECT_EQ(MacroArgumentList(ReadMacro(p, 1, true).arguments), two);
        MacroRecord added;
        added.name = QStringLiteral("Typed");
        added.command = QStringLiteral("/usr/bin/env");
        added.arguments = QStringLiteral("one \"two words\"");
        // Adding the second macro is the change that must leave the first macro's lines alone.
        WriteMacro(p, 2, added);
        EXPECT_EQ(MacroArgumentList(ReadMacro(p, 2, true).arguments), two);
    }
    const QByteArray text = ReadFileBytes(path);
    // The compared part ends before the blank line that precedes [Display], so the new macro's
    // lines may follow the first macro's without failing the check.
    EXPECT_TRUE(text.startsWith(hand.left(hand.indexOf("\n\n[Display]")))) << text.toStdString();
    EXPECT_TRUE(text.contains("\n[Display]\nWFRepaint=3\n")) << text.toStdString();
    // The colon in a key must be written plainly, not in the escaped form used in the older
    // profile further down.
    EXPECT_FALSE(text.contains("%3A")) << text.toStdString();
    platform::Profile back(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
    // The added macro is counted next to the one written by hand, from a profile opened after the
    // change.
    EXPECT_EQ(MacroCount(back), 2);
    for (int n : {1, 2})
        EXPECT_EQ(MacroArgumentList(ReadMacro(back, n, true).arguments), two) << n;
    // A profile an earlier version wrote (keys escaped, values quoted and
    // escaped) reads as it meant.
    {
        // Opening for writing only empties the file first, so nothing of the earlier macros is
        // left.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // With the C++ escapes removed, the value in the file is "one \"two words\"" inside outer
        // quotes. Undoing the file's own quoting gives one "two words", the same text as above,
        // hence the same two arguments.
        f.write("[Macros]\nMacro1%3AName=Old\nMacro1%3AArguments=\"one \\\"two words\\\"\"\n");
    }
    // The path is the one used above but its contents were replaced directly on disk, so the new
    // profile must show the new contents, not what was held for the old ones.
    platform::Profile old(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
    EXPECT_EQ(ReadMacro(old, 1, true).name, QStringLiteral("Old"));
    EXPECT_EQ(MacroArgumentList(ReadMacro(old, 1, true).arguments), two);
}

TEST(ProgramSettings, RealsAreReadInTheCLocaleWhateverTheProcessLocale) {
    EXPECT_DOUBLE_EQ(ProfileReal(QStringLiteral("0.25")), 0.25);
    // Reading stops at the first character that does not belong to a number, so "1.5e2x" gives 1.5
    // times 100. Text without a leading number gives 0, so a caller cannot tell it from a written
    // 0 by the result alone.
    EXPECT_DOUBLE_EQ(ProfileReal(QStringLiteral("1.5e2x")), 150.0);
    EXPECT_DOUBLE_EQ(ProfileReal(QStringLiteral("abc")), 0.0);
    EXPECT_DOUBLE_EQ(ProfileReal(QStringLiteral("-7")), -7.0);
}

TEST(ProgramSettings, OptionsWriteOnlyWhatChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.ini"));
    platform::Profile p(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"), path);
    ProgramSettings s;
    ProgramOptions o = OptionsFromSettings(s);
    // False means nothing differed from the settings. The options were just made from them, so the
    // round trip by itself must not count as a change.
    EXPECT_FALSE(ApplyProgramOptions(s, p, o));
    o.red = 128;
    EXPECT_TRUE(ApplyProgramOptions(s, p, o));
    // The setting in memory keeps 128/255 in full, about 0.50196, while the file gets it rounded
    // to three places, 0.502.
    EXPECT_FLOAT_EQ(s.backgroundRed, 128 / 255.0f);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared, not just searched, so any further key written along with the
    // changed one would fail here.
    EXPECT_EQ(QString::fromLatin1(f.readAll()).trimmed(), QStringLiteral("[Display]\nBackgroundRed=0.502"));
    f.close();
    o.spinPeriod = 7.25;
    o.beepOnError = false;
    EXPECT_TRUE(ApplyProgramOptions(s, p, o));
    // Periods are written with three places, so 7.25 becomes 7.250.
    EXPECT_EQ(p.getString(QStringLiteral("Display"), QStringLiteral("SpinPeriod"), {}),
              QStringLiteral("7.250"));
    EXPECT_EQ(p.getString(QStringLiteral("Settings"), QStringLiteral("BeepOnError"), {}),
              QStringLiteral("no"));
}

// For the tests that need a running program, with its messages recorded, and not just a profile.
class AppSettingsTest : public CorviewFixture {};

TEST_F(AppSettingsTest, OrientationMarksWrittenOnlyWhenChanged) {
    StartApp();
    app->SetOrientationMarks(2); // the default: nothing written
    EXPECT_FALSE(app->Profile().contains(QStringLiteral("Display"), QStringLiteral("OrientationMarks")));
    app->SetOrientationMarks(0);
    EXPECT_EQ(app->m_settings.orientationMarks, 0);
    // The fallback of -1 sets a stored 0 apart from a missing entry.
    EXPECT_EQ(app->Profile().getInt(QStringLiteral("Display"), QStringLiteral("OrientationMarks"), -1), 0);
}

// A changed setting that cannot reach the profile file (its folder cannot
// be made) is told with the file's name and still holds for the run.
TEST_F(AppSettingsTest, ASettingThatCannotBeWrittenIsTold) {
    // A plain file stands where the profile's folder would have to be, so the folder cannot be
    // made whatever rights the user running the test has.
    const QString blocker = Path(QStringLiteral("plain-file"));
    ASSERT_TRUE(WriteAll(blocker, "not a folder"));
    const QString profile = blocker + QStringLiteral("/Vesmar/vezrawin.ini");
    // Made by hand instead of with StartApp, because the program has to be given this particular
    // profile path.
    app = std::make_unique<CCorviewApp>(profile);
    app->InitCore();
    // Drops whatever was said at start-up, so that the count below covers the setting alone.
    messages.clear();
    app->SetOrientationMarks(0);
    EXPECT_EQ(app->m_settings.orientationMarks, 0);
    ASSERT_EQ(messages.size(), 1u) << MessageTexts().join('|').toStdString();
    EXPECT_EQ(messages[0].text, QStringLiteral("The settings could not be written to\n") + profile +
                                    QStringLiteral("\nThe changes hold until Vesmar ends. Make the file and "
                                                   "its folder writable to keep them."));
    // The mask keeps only the icon part of the message box flags and leaves the buttons out of the
    // comparison.
    EXPECT_EQ(messages[0].flags & 0xF0, platform::MB_ICONWARNING);
    // Told once a run.
    app->SetOrientationMarks(1);
    // The second setting takes effect as well, although its failure to be written is no longer
    // reported.
    EXPECT_EQ(app->m_settings.orientationMarks, 1);
    EXPECT_EQ(messages.size(), 1u);
    // Writable again: nothing is said.
    app->ExitInstance();
    // The old program is destroyed before StartApp makes the next one, after its ExitInstance has
    // run.
    app.reset();
    messages.clear();
    StartApp();
    app->SetOrientationMarks(1);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join('|').toStdString();
}

// Settings/Preferences/Program with OK and nothing changed writes nothing,
// even for reals with more decimals than the boxes show; a changed box is
// written; a period the box shows as 0 but that is not 0 is no refusal.
TEST_F(AppSettingsTest, ProgramOptionsWriteOnlyWhatTheUserChanged) {
    // Both values have more decimals than their boxes show, so writing back what the boxes display
    // would alter them.
    StartApp("[Settings]\nDegreeIncrement=7.125\n[Display]\nSpinPeriod=0.0004\n");
    const QString ini = app->Profile().fileName();
    const QByteArray before = ReadAll(ini);
    // Opens the preferences dialog, applies change to it and presses OK. The timer fires inside
    // the dialog's modal loop, while OnProgramSettings is still running, so the references it
    // holds stay valid.
    auto runDialog = [&](const std::function<void(CSystemOptionsDlg *)> &change) {
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CSystemOptionsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            change(dlg);
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            // If OK was refused the dialog is still open; closing it here keeps OnProgramSettings
            // from waiting for ever.
            if (dlg->isVisible()) dlg->reject();
        });
        app->OnProgramSettings();
    };
    messages.clear();
    runDialog([](CSystemOptionsDlg *) {});
    EXPECT_TRUE(messages.empty()) << MessageTexts().join('|').toStdString();
    // Compared byte for byte, so even the same value written in another form, such as 7.125000,
    // would fail.
    EXPECT_EQ(ReadAll(ini), before);
    EXPECT_FLOAT_EQ(app->m_settings.degreeIncrement, 7.125f);
    EXPECT_DOUBLE_EQ(app->m_settings.spinPeriod, 0.0004);

    runDialog([](CSystemOptionsDlg *dlg) {
        const auto boxes = dlg->findChildren<QDoubleSpinBox *>();
        ASSERT_FALSE(boxes.isEmpty());
        // Relies on the degree increment being the first such box the search returns; another
        // real-number box placed before it would break this test.
        boxes[0]->setValue(7.5); // the degree increment
    });
    EXPECT_FLOAT_EQ(app->m_settings.degreeIncrement, 7.5f);
    EXPECT_EQ(app->Profile().getString(QStringLiteral("Settings"), QStringLiteral("DegreeIncrement"), {}),
              QStringLiteral("7.500000"));
    // The period keeps the text it had in the file, which shows that only the changed box was
    // written.
    EXPECT_EQ(app->Profile().getString(QStringLiteral("Display"), QStringLiteral("SpinPeriod"), {}),
              QStringLiteral("0.0004"));
}

// The spin period is typed, with keys, into its box: an emptied box and a
// text that reads as 0 are refused with the program's message and the
// dialog stays; any other number is taken as typed, small or negative.
TEST_F(AppSettingsTest, ProgramOptionsSpinPeriodIsTakenAsTyped) {
    StartApp("[Display]\nSpinPeriod=15\n");
    struct Case {
        const char *typed;
        bool refused;
        double period; // after the dialog (OK, or Cancel after a refusal)
    };
    // Only the leading number counts, so "2.5 s" is 2.5. Text with no number reads as 0 and is
    // refused like a typed 0. Retyping 15 is accepted and leaves the value as it was.
    const Case cases[] = {{"", true, 15},        {"0", true, 15},          {"0.000", true, 15},
                          {"abc", true, 15},     {"0.0004", false, 0.0004}, {"-2", false, -2},
                          {"2.5 s", false, 2.5}, {"15", false, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The rows share one running program, so the period a former row left, such as 0.0004, has
        // to be put back before the next dialog opens.
        app->m_settings.spinPeriod = 15;
        messages.clear();
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CSystemOptionsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("SpinPeriod"));
            if (!edit) {
                ADD_FAILURE() << "no text box for the spin period";
                // Closes the dialog before giving up on the row; returning with it open would
                // leave OnProgramSettings waiting.
                dlg->reject();
                return;
            }
            EXPECT_EQ(edit->text(), QStringLiteral("15"));
            edit->setFocus();
            // Selects the whole text so that the Delete after it empties the box, which is all
            // that the row with the empty string needs.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            // Shows that the box took every key as typed, so that the refusal tested is the one
            // made on OK and not a filter on the input.
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            // A dialog still visible after Return has refused the text. It must then be closed to
            // end its modal loop.
            stayed = dlg->isVisible();
            if (stayed) dlg->reject();
        });
        app->OnProgramSettings();
        EXPECT_EQ(stayed, c.refused);
        // Works in both directions: the message must be the only one in a refused row, and must
        // not appear in an accepted one.
        EXPECT_EQ(!messages.empty() && MessageTexts().join('|') == QStringLiteral("Spin period must be a non-zero number."),
                  c.refused)
            << MessageTexts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(app->m_settings.spinPeriod, c.period);
    }
}

// Every text the program keeps in its profile reads back as itself, from the
// file, whatever it holds: line breaks, the profile's own syntax (sections,
// "=", remarks, list commas), quotes, backslashes, blanks at the ends, text
// beyond ASCII and the settings store's own markers. Each field is written
// by the program's own writer and read by its own reader from a copy of the
// file under a new name, so that nothing comes from what the process holds.
TEST_F(AppSettingsTest, HostileTextsReadBackAsThemselves) {
    // The null string in the last entry compares equal to an empty one, so a reader may return
    // either. The entry with control characters is joined from single characters, since it
    // contains a NUL.
    const QString hostile[] = {
        QStringLiteral("a\r\n[Settings]\r\nHistory=no"),
        QStringLiteral("a\rb\nc"),
        QStringLiteral("x=y=z"),
        QStringLiteral("[Macros]"),
        QStringLiteral("; not a remark"),
        QStringLiteral("# not a remark"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("\""),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("C:\\new\\table.vz2"),
        QStringLiteral("  blanks at both ends  "),
        QStringLiteral("\tTab\t"),
        QStringLiteral("a,b, c"),
        QStringLiteral("@Invalid()"),
        QStringLiteral("@ByteArray(x)"),
        QStringLiteral("Grüße, Ærø, 船"),
        QStringLiteral("nul") + QChar(0) + QChar(1) + QChar(0x7f),
        QString(),
    };
    // Each text field: its writer (on the running program) and its reader
    // (on a program started on the copied profile).
    struct Field {
        const char *name;
        std::function<void(CCorviewApp &, const QString &)> write;
        std::function<QString(CCorviewApp &)> read;
    };
    // Builds the field for one text member of a macro. The pointer to the member is captured by
    // value, because the lambdas run after this call has returned. The name is filled in first, so
    // that the other members are tried in a named macro; when the name itself is under test, v
    // overwrites it.
    auto macroField = [](const char *name, QString MacroRecord::*field) {
        return Field{name,
                     [field](CCorviewApp &a, const QString &v) {
                         MacroRecord m;
                         m.name = QStringLiteral("macro");
                         m.*field = v;
                         WriteMacro(a.Profile(), 1, m);
                     },
                     [field](CCorviewApp &a) { return ReadMacro(a.Profile(), 1, false).*field; }};
    };
    const QString folder = Path(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Puts the text inside a file name in a folder that exists. None of the texts contains a
    // slash, so the result stays directly in that folder.
    auto filePath = [&](const QString &v) { return folder + QLatin1Char('/') + v + QStringLiteral(".vz2"); };
    const Field fields[] = {
        macroField("Macros/Macro1:Name", &MacroRecord::name),
        macroField("Macros/Macro1:Command", &MacroRecord::command),
        macroField("Macros/Macro1:Arguments", &MacroRecord::arguments),
        macroField("Macros/Macro1:ArgsPrompt", &MacroRecord::argsPrompt),
        {"RecentCommands/Command0",
         [](CCorviewApp &a, const QString &v) { a.MainFrame()->RememberCommand(v); },
         [](CCorviewApp &a) { return a.m_settings.recentCommands.value(0); }},
        {"RecentCommands/Command1",
         [](CCorviewApp &a, const QString &v) {
             // The newest command takes slot 0, so remembering a second one pushes the text to
             // slot 1, where this field looks for it.
             a.MainFrame()->RememberCommand(v);
             a.MainFrame()->RememberCommand(QStringLiteral("Select a"));
         },
         [](CCorviewApp &a) { return a.m_settings.recentCommands.value(1); }},
        {"Recent File List/File1",
         [&](CCorviewApp &a, const QString &v) { a.MainFrame()->AddToRecentFileList(filePath(v)); },
         [&](CCorviewApp &a) {
             // Takes the folder and the four characters of ".vz2" off again to get the bare text
             // back. A path of any other shape is returned with a note, which makes the comparison
             // fail and shows what was found.
             const QString f = a.MainFrame()->RecentFiles().value(0);
             return f.startsWith(folder + QLatin1Char('/')) && f.endsWith(QStringLiteral(".vz2"))
                        ? f.mid(folder.size() + 1).chopped(4)
                        : QStringLiteral("(not the file: ") + f + QLatin1Char(')');
         }},
    };
    int serial = 0;
    for (const QString &text : hostile) {
        for (const Field &f : fields) {
            // An empty line is no command and a path holds no NUL.
            const bool command = QByteArray(f.name).startsWith("RecentCommands");
            const bool file = QByteArray(f.name).startsWith("Recent File");
            if ((command && text.isEmpty()) || (file && text.contains(QChar(0)))) continue;
            SCOPED_TRACE(std::string(f.name) + " holding \"" + text.toStdString() + "\"");
            // A new file for each pair of text and field, so nothing written for one can be read
            // for another.
            const QString ini = Path(QStringLiteral("w%1.ini").arg(++serial));
            {
                // The block ends the writing program before the file is copied and the reading one
                // starts.
                CCorviewApp writer(ini);
                writer.InitCore();
                // The recent commands and files are written through the main frame, so it must
                // exist before write is called.
                writer.CreateMainFrame();
                f.write(writer, text);
                // The copy below is taken from the disk, so everything has to be written out by
                // then.
                ASSERT_TRUE(writer.Profile().sync());
                writer.ExitInstance();
            }
            const QString copy = Path(QStringLiteral("r%1.ini").arg(serial));
            ASSERT_TRUE(QFile::copy(ini, copy));
            CCorviewApp reader(copy);
            reader.InitCore();
            reader.CreateMainFrame();
            EXPECT_EQ(f.read(reader), text) << ReadAll(copy).toStdString();
            // Neither program may have complained: a text that upset the profile's syntax could
            // otherwise show only as a warning at start-up.
            EXPECT_TRUE(messages.empty()) << MessageTexts().join('|').toStdString();
            reader.ExitInstance();
        }
    }
}
