// File/Save Offsets with bad stations: the question keeps its first two
// lines, then names the stations and says what leaving them out does (an
// end station left out makes the exported hull shorter); Return answers No,
// which writes every station.
#include "document/offsets.h"

#include "support/model_fixture.h"

#include <QFile>

namespace {

// The quiet host, remembering the flags of each question.
class FlagHost : public QuietHost {
public:
    std::vector<int> flags;

protected:
    int DoAsk(const QString &text, const QString &caption, int f) override {
        flags.push_back(f);
        return QuietHost::DoAsk(text, caption, f);
    }
};

class OffsetsQuestion : public ModelDocFixture {
protected:
    void SetUp() override {
        ModelDocFixture::SetUp();
        tmpl.Env().host = &flagHost;
    }
    void TearDown() override {
        ModelDocFixture::TearDown();
        tmpl.Env().host = &host;
    }
    FlagHost flagHost;
};

TEST_F(OffsetsQuestion, EndStationsAreNamedAndKeptUnlessAsked) {
    // Three stations of two lines each at X = 0, 10 and 20; the two ends
    // are bad, as a pointed hull's are.
    OffsetsStations st;
    st.fileName = dir.filePath(QStringLiteral("stations.3da"));
    QByteArray text;
    for (int s = 0; s < 3; ++s) {
        const QByteArray x = QByteArray::number(10 * s);
        text += "0 " + x + " 0 0\n2 " + x + " 1 1\n";
        st.stationEnds.push_back(2 * (s + 1));
    }
    st.badStations = {1, 3};
    st.badX = {0.0f, 20.0f};
    QFile f(st.fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    const QString saved = dir.filePath(QStringLiteral("kept.OFE"));
    flagHost.chosen = {saved};
    ASSERT_EQ(SaveOffsetsFromStations(doc, st, 1), 0);
    ASSERT_FALSE(flagHost.told.isEmpty());
    const QString q = flagHost.told[0];
    EXPECT_TRUE(q.startsWith(QStringLiteral("There are 2 bad stations in the offsets. Do you\n"
                                            "want to exclude bad stations from the exported file?\n")))
        << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("#1 X=  0.000;  #3 X= 20.000;"))) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("Stations 1 and 3 are the ends of the hull: leaving them out makes the "
                                          "exported hull shorter")))
        << q.toStdString();
    // Yes/No with No as the answer of Return.
    ASSERT_FALSE(flagHost.flags.empty());
    EXPECT_EQ(flagHost.flags[0] & 0xF, int(kAskYesNo));
    EXPECT_EQ(flagHost.flags[0] & 0xF00, 0x100);
    // No: every station is written.
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = out.readAll().split('\n');
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines[1].simplified().split(' ').value(0).toInt(), 3);
}

TEST(OffsetsQuestionText, InteriorAndSingleStations) {
    const QString one = BadStationsQuestion({5}, {4.5f}, 9);
    EXPECT_TRUE(one.startsWith(QStringLiteral("There is 1 bad station in the offsets. Do you\n")));
    EXPECT_TRUE(one.contains(QStringLiteral("#5 X=  4.500;")));
    EXPECT_FALSE(one.contains(QStringLiteral("shorter")));
    const QString end = BadStationsQuestion({9}, {8.0f}, 9);
    EXPECT_TRUE(end.contains(QStringLiteral("Station 9 is the end of the hull: leaving it out makes the exported "
                                            "hull shorter")))
        << end.toStdString();
    const QString all = BadStationsQuestion({1, 2}, {0.0f, 1.0f}, 2);
    EXPECT_TRUE(all.contains(QStringLiteral("Every station is bad")));
}

} // namespace
