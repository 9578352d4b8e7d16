// The text read token by token: scanning with runs of delimiters skipped,
// trimming, file-name parts, counted replacement and formatting that
// reports a text too long for it.
#include "document/field_templates.h"
#include "document/token_string.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <string>

// Readable QString failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The text is taken by value, so the scan runs on a copy and the caller's position stays put. One
// delimiter goes through NextTokenChar and any other set through NextToken, so both are exercised.
// Asking for more calls than there are tokens shows what an exhausted scan returns.
QStringList Tokens(CTokenString text, const QString &delimiters, int calls,
                   std::vector<int> *positions = nullptr) {
    QStringList out;
    for (int i = 0; i < calls; ++i) {
        out << (delimiters.size() == 1 ? text.NextTokenChar(delimiters[0]) : text.NextToken(delimiters))
                   .Text();
        // Recorded after each call, so entry i is where the scan stands once token i has been
        // taken.
        if (positions) positions->push_back(text.Position());
    }
    return out;
}

TEST(TokenString, NextTokenSkipsRunsOfDelimitersAndNeverGoesBack) {
    std::vector<int> positions;
    // Three tokens in five calls: the last two come back empty and the position ends at 7, the
    // length of the text.
    EXPECT_EQ(Tokens(CTokenString(QStringLiteral("a  bb c")), QStringLiteral(" "), 5, &positions),
              (QStringList{"a", "bb", "c", "", ""}));
    // Equal neighbours count as sorted, so a scan may stand still at the end but may not step
    // back.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 7);
    EXPECT_EQ(Tokens(CTokenString(QStringLiteral(",,x")), QStringLiteral(" ,"), 2), (QStringList{"x", ""}));
    // The delimiters form a set, not a sequence: the newline and the semicolon after "1" make one
    // run, so no empty token appears between "1" and "t".
    EXPECT_EQ(Tokens(CTokenString(QStringLiteral("k;Label;1\n;t;x;0")), QStringLiteral(";\n"), 7),
              (QStringList{"k", "Label", "1", "t", "x", "0", ""}));
    EXPECT_EQ(Tokens(CTokenString(), QStringLiteral(" "), 2), (QStringList{"", ""}));
    // A token comes back with its own scan at the start.
    CTokenString line(QStringLiteral("p;Point;\nf;dX;0\n"));
    CTokenString first = line.NextTokenChar(QLatin1Char('\n'));
    EXPECT_EQ(first.Position(), 0);
    // These calls move only the scan of first; line still stands after its first row, which the
    // copy below relies on to read "f;dX;0".
    EXPECT_EQ(first.NextTokenChar(QLatin1Char(';')).Text(), QStringLiteral("p"));
    EXPECT_EQ(first.NextTokenChar(QLatin1Char(';')).Text(), QStringLiteral("Point"));
    // A copy keeps the scan; assigning a text starts it again.
    CTokenString copy(line);
    EXPECT_EQ(copy.Position(), line.Position());
    EXPECT_EQ(copy.NextTokenChar(QLatin1Char('\n')).Text(), QStringLiteral("f;dX;0"));
    copy = QStringLiteral("z");
    EXPECT_EQ(copy.Position(), 0);
}

TEST(TokenString, TrimmingAndFileNameParts) {
    struct Case {
        // The text, then the results expected from LeftTrimmed, RightTrimmed and Trimmed.
        const char *text, *left, *right, *both;
    };
    const Case cases[] = {
        {" \t a b \n", "a b \n", " \t a b", "a b"},
        {"\r x \r", "\r x \r", "\r x \r", "\r x \r"}, // a carriage return stays
        {" \t\n ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const CTokenString t(QString::fromLatin1(c.text));
        EXPECT_EQ(t.LeftTrimmed().Text(), QLatin1String(c.left)) << c.text;
        EXPECT_EQ(t.RightTrimmed().Text(), QLatin1String(c.right)) << c.text;
        EXPECT_EQ(t.Trimmed().Text(), QLatin1String(c.both)) << c.text;
    }
    struct Name {
        const char *text, *extension, *stripped;
    };
    // The split is at the last dot, so "a.b.c" gives "c" and "a.b". A slash has no special
    // meaning, and without a dot the whole text is the extension and the stripped name is empty.
    const Name names[] = {
        {"hull.vz2", "vz2", "hull"},     {"hull", "hull", ""},  {"a.b.c", "c", "a.b"},
        {"dir.x/hull", "x/hull", "dir"}, {"hull.", "", "hull"}, {"", "", ""},
    };
    for (const Name &n : names) {
        const CTokenString t(QString::fromLatin1(n.text));
        EXPECT_EQ(t.GetExtension().Text(), QLatin1String(n.extension)) << n.text;
        EXPECT_EQ(t.StripExtension().Text(), QLatin1String(n.stripped)) << n.text;
    }
    // An empty text is returned as it is, its scan position too.
    CTokenString empty;
    // A position other than 0 is needed here to tell the same text handed back from a new one,
    // whose scan would start at 0.
    empty.SetPosition(3);
    EXPECT_EQ(empty.StripExtension().Position(), 3);
    CTokenString scanned(QStringLiteral("a b.c"));
    scanned.NextTokenChar(QLatin1Char(' '));
    EXPECT_EQ(scanned.StripExtension().Position(), 0);
    EXPECT_EQ(scanned.Trimmed().Position(), 0);
}

TEST(TokenString, ReplaceCharCountsWhatItReplaced) {
    QString name = QStringLiteral("My Curve 2");
    EXPECT_EQ(ReplaceChar(name, QLatin1Char(' '), QLatin1Char('_')), 2);
    EXPECT_EQ(name, QStringLiteral("My_Curve_2"));
    // No space is left after the first pass, so the count is 0.
    EXPECT_EQ(ReplaceChar(name, QLatin1Char(' '), QLatin1Char('_')), 0);
    CTokenString t(QStringLiteral("  "));
    EXPECT_EQ(t.ReplaceChar(QLatin1Char(' '), QLatin1Char('_')), 2);
    EXPECT_EQ(t.Text(), QStringLiteral("__"));
}

// The members are static because the callback is a plain function that gets only the note. They
// outlast a test, so count must be reset before use.
struct AssertSeen {
    static inline int count = 0;
    static inline std::string file, expression;
    static inline int line = 0;
    static void Note(void *arg) {
        const auto *note = static_cast<const KXAssertNote *>(arg);
        ++count;
        // A null pointer becomes an empty string, since a std::string may not be assigned from
        // null.
        file = note->file ? note->file : "";
        expression = note->expression ? note->expression : "";
        line = note->line;
    }
};

// A text that fits is formatted whole; one of 600 characters is reported
// to the assertion service, cut to 511 and answered with -1.
TEST(TokenString, FormatReportsATextTooLongAndCutsIt) {
    // The handler is shared by the process, so the old one is put back at the end. The checks
    // between are EXPECT, not ASSERT, because an early return would leave Note installed.
    kx_CallbackFn saved = kx_SetCallback(KXCB_ASSERTION, &AssertSeen::Note);
    AssertSeen::count = 0;
    CTokenString t(QStringLiteral("old"));
    // Moves the scan off the start, so the position of 0 checked after Format shows that it was
    // reset.
    t.NextTokenChar(QLatin1Char(' '));
    EXPECT_EQ(t.Format("%d x %d = %d", 40, 30, 1200), 14);
    EXPECT_EQ(t.Text(), QStringLiteral("40 x 30 = 1200"));
    EXPECT_EQ(t.Position(), 0);
    // The longest text that must still fit: 511 is also the length a longer one is cut to, and it
    // may not raise a note.
    const std::string exact(511, 'a');
    EXPECT_EQ(t.Format("%s", exact.c_str()), 511);
    EXPECT_EQ(AssertSeen::count, 0);
    const std::string longText(600, 'b');
    EXPECT_EQ(t.Format("%s", longText.c_str()), -1);
    EXPECT_EQ(t.Text(), QString(511, QLatin1Char('b')));
    EXPECT_EQ(AssertSeen::count, 1);
    // The note must carry these fixed values; they do not come from the place of the call in this
    // test.
    EXPECT_EQ(AssertSeen::expression, "FALSE");
    EXPECT_EQ(AssertSeen::file, "Nvqutil");
    EXPECT_EQ(AssertSeen::line, 934);
    kx_SetCallback(KXCB_ASSERTION, saved);
}

// The field templates are read with the same scanning: a line that starts
// with a stray ";" reads like the line without it.
TEST(TokenString, TemplateLinesSkipRunsOfDelimiters) {
    bool strayFound = false;
    for (int type = 1; type <= 194; ++type) {
        const QString text = QString::fromLatin1(FieldTemplateText(type));
        // Only texts with a line that begins with ";" matter, either the first line or one after a
        // newline.
        if (!text.startsWith(QLatin1Char(';')) && !text.contains(QStringLiteral("\n;"))) continue;
        strayFound = true;
        for (const TemplateLine &line : TemplateLines(type)) {
            // If the stray ";" were not skipped, the letters would come out empty or hold the ";"
            // itself.
            EXPECT_FALSE(line.letters.isEmpty()) << type;
            EXPECT_FALSE(line.letters.contains(QLatin1Char(';'))) << type;
        }
    }
    // Without this the loop would pass having checked nothing, should no template have a stray
    // ";".
    EXPECT_TRUE(strayFound);
    const auto lines = TemplateLines(KX_TYPE_RELPOINT);
    // ASSERT stops the test here on a wrong count, before lines[1] is indexed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].letters, QStringLiteral("f"));
    EXPECT_EQ(lines[1].label, QStringLiteral("dX"));
    EXPECT_EQ(lines[1].defaultText, QStringLiteral("0"));
}

} // namespace
