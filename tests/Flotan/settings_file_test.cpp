// Settings file: written and read back, the reader's tolerance of edited
// files, the search for a moved offset file, refused files, the atomic
// save, and the changed test.
#include <algorithm>
#include <clocale>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "flotan/settings.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

struct SettingsFixture : ::testing::Test {
    ScratchDir dir;
    std::string offsets;
    void SetUp() override { offsets = WriteOffsetFile(dir.File("hull.ofe"), BoxStations(10, 2, 2, 3)); }

    // A hull with a value in every key.
    Hull Filled() {
        Hull h;
        h.OffsetFilePath = offsets;
        h.ScaleFactor = 0.3048f;
        h.LengthUnit = "ft";
        h.WeightUnit = "LT";
        h.SpecWt = 0.0285714f;
        h.BowAtLowerX = false;
        h.Sink = 1.125f;
        h.Trim = 2.5f;
        h.Heel = -3.75f;
        h.EquilibriumHeel = -3.5f;
        h.CG[0][0] = 5.5f;
        h.CG[1][0] = -0.0625f;
        h.CG[2][0] = 1.0e-6f;
        h.Displ = 12345678.0f;
        h.SinkFree = true;
        h.TrimFree = false;
        h.HeelFree = true;
        const char *names[6] = {"Hatch", "", "Vent pipe", "", "", "Door"};
        for (int i = 0; i < 6; ++i) {
            h.CritPtName[i] = names[i];
            for (int a = 0; a < 3; ++a)
                h.CritPtPos[i][a] = 0.5f * i + 0.125f * a;
        }
        return h;
    }
};

void ExpectSameInputs(const Hull &a, const Hull &b) {
    EXPECT_EQ(a.OffsetFilePath, b.OffsetFilePath);
    EXPECT_EQ(a.ScaleFactor, b.ScaleFactor);
    EXPECT_EQ(a.LengthUnit, b.LengthUnit);
    EXPECT_EQ(a.WeightUnit, b.WeightUnit);
    EXPECT_EQ(a.SpecWt, b.SpecWt);
    EXPECT_EQ(a.BowAtLowerX, b.BowAtLowerX);
    EXPECT_EQ(a.Sink, b.Sink);
    EXPECT_EQ(a.Trim, b.Trim);
    EXPECT_EQ(a.Heel, b.Heel);
    EXPECT_EQ(a.EquilibriumHeel, b.EquilibriumHeel);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.CG[i][0], b.CG[i][0]);
    EXPECT_EQ(a.Displ, b.Displ);
    EXPECT_EQ(a.SinkFree, b.SinkFree);
    EXPECT_EQ(a.TrimFree, b.TrimFree);
    EXPECT_EQ(a.HeelFree, b.HeelFree);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.CritPtName[i], b.CritPtName[i]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(a.CritPtPos[i][k], b.CritPtPos[i][k]);
    }
}

} // namespace

TEST_F(SettingsFixture, WrittenAndReadBackUnchanged) {
    Hull h = Filled();
    RecordingHost host;
    host.idMsg = "Test hull, 10 m";
    const std::string path = dir.File("hull.fls");
    // Numbers are written with "." whatever the process locale says.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::string error;
    ASSERT_TRUE(Module1::WriteSettingsFile(h, host, path, &error)) << error;
    std::setlocale(LC_NUMERIC, old.c_str());

    const std::string text = ReadText(path);
    const std::string expectedStart =
        "IDMessage=Test hull, 10 m\r\nOffsetFile=" + offsets +
        "\r\nScaleFactor=0.3048\r\nLengthUnit=ft\r\nWeightUnit=LT\r\n"
        "SpecWt=0.0285714\r\nBowAtLowerX=FALSE\r\nSink=1.125\r\nTrim=-2.5\r\n"
        "Heel=-3.75\r\nEquilibriumHeel=-3.5\r\nXCG=5.5\r\nYCG=-0.0625\r\n"
        "ZCG=1E-06\r\nDispl=1.234568E+07\r\nSinkFree=TRUE\r\nTrimFree=FALSE\r\n"
        "HeelFree=TRUE\r\nCritPt1Name=Hatch\r\nCritPt1XPos=0\r\nCritPt1YPos=0.125\r\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    size_t lines = 0;
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;
    EXPECT_EQ(lines, 42u);
    EXPECT_NE(text.find("\r\nCritPt6ZPos=2.75\r\n"), std::string::npos);

    Hull back;
    RecordingHost host2;
    ASSERT_TRUE(ReadSettingsFile(back, host2, path));
    EXPECT_TRUE(host2.messages.empty());
    EXPECT_EQ(host2.idMsg, host.idMsg);
    EXPECT_EQ(back.OffsetFileTitle, "hull.ofe");
    back.Displ = h.Displ; // 8 digits do not survive the 7 of the file
    ExpectSameInputs(h, back);

    back.SettingsFilePath = path;
    back.SettingsFileTitle = "hull.fls";
    EXPECT_FALSE(Module1::SettingsChanged(back, host2));
}

// Texts that would break the file's lines or look like its syntax: each text
// field of the file holds each of them, and each reads back as itself
// without touching any other key (a critical point named "a", CR LF,
// "SpecWt=0.5" once set the specific weight).
TEST_F(SettingsFixture, HostileTextsReadBackAsThemselves) {
    const std::string hostile[] = {
        "a\r\nSpecWt=0.5",
        "a\rSink=9",
        "a\nTrim=4\n",
        "\r\n\r\n",
        "x=y=z",
        "[Hull]",
        "; not a remark",
        "# not a remark",
        "\"quoted\"",
        "\"",
        "\"\\n\"",
        "'single'",
        "back\\slash\\",
        "C:\\new\\table.ofe",
        "\\x41\\",
        "  blanks at both ends  ",
        "\tTab\t",
        "Grüße, Ærø, \xe8\x88\xb9",
        std::string("nul\0byte\x01\x1f\x7f", 11),
        "",
    };
    // The text fields of the file and where each lives.
    struct Field {
        const char *key;
        std::string &(*of)(Hull &, RecordingHost &);
    };
    const Field fields[] = {
        {"IDMessage", [](Hull &, RecordingHost &host) -> std::string & { return host.idMsg; }},
        {"OffsetFile", [](Hull &h, RecordingHost &) -> std::string & { return h.OffsetFilePath; }},
        {"LengthUnit", [](Hull &h, RecordingHost &) -> std::string & { return h.LengthUnit; }},
        {"WeightUnit", [](Hull &h, RecordingHost &) -> std::string & { return h.WeightUnit; }},
        {"CritPt1Name", [](Hull &h, RecordingHost &) -> std::string & { return h.CritPtName[0]; }},
        {"CritPt2Name", [](Hull &h, RecordingHost &) -> std::string & { return h.CritPtName[1]; }},
        {"CritPt3Name", [](Hull &h, RecordingHost &) -> std::string & { return h.CritPtName[2]; }},
        {"CritPt4Name", [](Hull &h, RecordingHost &) -> std::string & { return h.CritPtName[3]; }},
        {"CritPt5Name", [](Hull &h, RecordingHost &) -> std::string & { return h.CritPtName[4]; }},
        {"CritPt6Name", [](Hull &h, RecordingHost &) -> std::string & { return h.CritPtName[5]; }},
    };
    const std::string offsetText = ReadText(offsets);
    for (const std::string &text : hostile) {
        for (const Field &f : fields) {
            SCOPED_TRACE(std::string(f.key) + " holding \"" + text + "\"");
            Hull h = Filled();
            RecordingHost host;
            host.idMsg = "Test hull";
            std::string value = text;
            if (std::string(f.key) == "OffsetFile") {
                // The offset file must be there to be read: a file of that
                // name (a path holds no NUL).
                if (text.find('\0') != std::string::npos) continue;
                value = dir.File(text + ".ofe");
                WriteText(value, offsetText);
            }
            f.of(h, host) = value;
            const std::string path = dir.File("hostile.fls");
            std::string error;
            ASSERT_TRUE(Module1::WriteSettingsFile(h, host, path, &error)) << error;

            Hull back;
            RecordingHost host2;
            ASSERT_TRUE(ReadSettingsFile(back, host2, path));
            EXPECT_TRUE(host2.questions.empty());
            EXPECT_TRUE(host2.messages.empty());
            EXPECT_EQ(f.of(back, host2), value);
            EXPECT_EQ(host2.idMsg, host.idMsg);
            back.Displ = h.Displ; // 8 digits do not survive the 7 of the file
            ExpectSameInputs(h, back);

            // The file holds the inputs just saved.
            back.SettingsFilePath = path;
            back.SettingsFileTitle = "hostile.fls";
            EXPECT_FALSE(Module1::SettingsChanged(back, host2));
            f.of(back, host2) += "x";
            if (std::string(f.key) != "OffsetFile") EXPECT_TRUE(Module1::SettingsChanged(back, host2));
        }
    }
}

TEST_F(SettingsFixture, ReaderAcceptsEditedFiles) {
    const std::string path = dir.File("edited.fls");
    WriteText(path, "Comment without equals sign\n"
                    "\n"
                    "Sink=12 ft\n"
                    "Heel=1,5\n" // written where "," separates decimals
                    "UnknownKey=7\n"
                    "OffsetFile=" +
                        offsets +
                        "\r\n"
                        "BowAtLowerX=true\n"
                        "SinkFree=TRUE\r"
                        "XCG=\n"
                        "YCG=abc\n"
                        "Trim=2.5\n"
                        "ZCG=1\n"
                        "ZCG=2\n"
                        "CritPt3Name= spaced \n"
                        // Text as older files hold it, taken as it stands:
                        // backslashes of Windows paths, quotes of a title.
                        "IDMessage=\"Sea Breeze\"\n"
                        "CritPt1Name=C:\\new\\tab\n"
                        "CritPt2Name=\"C:\\hulls\\q\"\n"
                        "CritPt4Name=\"a\" and \"b\\n\"\n");
    Hull h;
    h.CG[0][0] = 9;
    h.CG[1][0] = 9;
    h.Displ = 77; // missing from the file: unchanged
    RecordingHost host;
    ASSERT_TRUE(ReadSettingsFile(h, host, path));
    EXPECT_FLOAT_EQ(h.Sink, 12);
    EXPECT_FLOAT_EQ(h.Heel, 1.5f);
    EXPECT_FALSE(h.BowAtLowerX); // only "TRUE" is true
    EXPECT_TRUE(h.SinkFree);
    EXPECT_FLOAT_EQ(h.CG[0][0], 0); // empty value
    EXPECT_FLOAT_EQ(h.CG[1][0], 0); // letters only
    EXPECT_FLOAT_EQ(h.Trim, -2.5f);
    EXPECT_FLOAT_EQ(h.CG[2][0], 2); // the later line wins
    EXPECT_FLOAT_EQ(h.Displ, 77);
    EXPECT_EQ(h.CritPtName[2], " spaced ");
    EXPECT_EQ(h.OffsetFilePath, offsets);
    EXPECT_EQ(host.idMsg, "\"Sea Breeze\"");
    EXPECT_EQ(h.CritPtName[0], "C:\\new\\tab");
    EXPECT_EQ(h.CritPtName[1], "\"C:\\hulls\\q\"");
    EXPECT_EQ(h.CritPtName[3], "\"a\" and \"b\\n\"");
}

TEST_F(SettingsFixture, MovedOffsetFileIsLookedFor) {
    const std::string path = dir.File("moved.fls");
    WriteText(path, "OffsetFile=" + dir.File("gone\\old.ofe") + "\r\nSink=4\r\n");
    {
        Hull h;
        RecordingHost host;
        host.answers = {true};
        host.chosenFiles = {offsets};
        ASSERT_TRUE(ReadSettingsFile(h, host, path));
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].first, texts::OffsetNotFound);
        EXPECT_EQ(host.questions[0].second, "Quit Method");
        EXPECT_EQ(host.dialogs[0], "Offset Files (*.ofe)|*.ofe|" + dir.File("gone\\old.ofe"));
        EXPECT_EQ(h.OffsetFilePath, offsets);
        EXPECT_EQ(h.OffsetFileTitle, "hull.ofe");
        EXPECT_FLOAT_EQ(h.Sink, 4);
    }
    {
        Hull h;
        RecordingHost host; // answers No
        EXPECT_FALSE(ReadSettingsFile(h, host, path));
        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_FLOAT_EQ(h.Sink, 0);
        EXPECT_TRUE(h.OffsetFilePath.empty());
    }
    {
        // Yes, then the dialog cancelled.
        Hull h;
        RecordingHost host;
        host.answers = {true};
        EXPECT_FALSE(ReadSettingsFile(h, host, path));
        EXPECT_FLOAT_EQ(h.Sink, 0);
    }
}

TEST_F(SettingsFixture, RefusedSettingsFiles) {
    struct Case {
        const char *name;
        const char *text;     // nullptr: no file at all
        std::string message;  // message box, or
        std::string question; // question answered No
    } cases[] = {
        {"missing file", nullptr, "Error: No such file or directory", ""},
        {"empty file", "", "Error: Input past end of file", ""},
        {"no OffsetFile line", "Sink=1\r\n", "", texts::OffsetNotGiven},
        {"empty OffsetFile", "OffsetFile=\r\nSink=1\r\n", "", texts::OffsetNotGiven},
        {"offset file gone", "OffsetFile=/nonexistent/flotan/x.ofe\r\n", "", texts::OffsetNotFound},
        {"offset file is a folder", "OffsetFile=/tmp\r\n", "", texts::OffsetNotGiven},
        {"offset file is a device", "OffsetFile=/dev/zero\r\n", "", texts::OffsetNotGiven},
        {"offset file is a FIFO", "OffsetFile=FIFO\r\n", "", texts::OffsetNotGiven},
    };
    const std::string fifo = dir.File("pipe.ofe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(120); // ends the run should a check block on the FIFO
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("bad.fls");
        std::filesystem::remove(path);
        if (c.text) {
            std::string text = c.text;
            if (const size_t at = text.find("FIFO"); at != std::string::npos) text.replace(at, 4, fifo);
            WriteText(path, text);
        }
        Hull h;
        RecordingHost host;
        EXPECT_FALSE(ReadSettingsFile(h, host, path));
        if (!c.message.empty()) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].text, c.message);
            EXPECT_EQ(host.messages[0].kind, MessageKind::Error);
        } else {
            EXPECT_TRUE(host.messages.empty());
            ASSERT_EQ(host.questions.size(), 1u);
            EXPECT_EQ(host.questions[0].first, c.question);
        }
        EXPECT_FLOAT_EQ(h.Sink, 0);
    }
    // Settings files that are no files at all.
    for (const std::string &path : {std::string("/dev/zero"), fifo}) {
        SCOPED_TRACE(path);
        Hull h;
        RecordingHost host;
        EXPECT_FALSE(ReadSettingsFile(h, host, path));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Error: " + path + " is not a regular file");
    }
    alarm(0);
}

TEST_F(SettingsFixture, SaveReplacesTheFileWhole) {
    Hull h = Filled();
    RecordingHost host;
    const std::string path = dir.File("s.fls");
    WriteText(path, std::string(5000, 'x')); // longer than the new file
    ASSERT_TRUE(Module1::WriteSettingsFile(h, host, path));
    const std::string text = ReadText(path);
    EXPECT_EQ(text.rfind("IDMessage=\r\n", 0), 0u);
    EXPECT_EQ(text.find("xxxxxxxx"), std::string::npos);
    // A save that cannot be made leaves the old file alone and says so.
    std::filesystem::create_directory(dir.File("taken.fls"));
    std::string error;
    EXPECT_FALSE(Module1::WriteSettingsFile(h, host, dir.File("taken.fls"), &error));
    EXPECT_NE(error.find("taken.fls"), std::string::npos);
    EXPECT_FALSE(Module1::WriteSettingsFile(h, host, dir.File("no/such/folder.fls"), &error));
    size_t entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path()))
        (void)e, ++entries;
    EXPECT_EQ(entries, 3u); // hull.ofe, s.fls, taken.fls: no temporary left behind
}

// Saving over a file whose name is as long as names may be: the temporary
// file's name fits whatever the target's.
TEST_F(SettingsFixture, SaveOverLongestName) {
    Hull h = Filled();
    RecordingHost host;
    for (size_t len : {size_t(249), size_t(255)}) {
        const std::string path = dir.File(std::string(len - 4, 's') + ".fls");
        WriteText(path, "old");
        std::string error;
        ASSERT_TRUE(Module1::WriteSettingsFile(h, host, path, &error)) << len << ": " << error;
        EXPECT_EQ(ReadText(path).rfind("IDMessage=", 0), 0u);
    }
}

// A save killed part-way (by the file-size limit) leaves its temporary; the
// next save of the same target removes it, not those of other targets.
TEST_F(SettingsFixture, KilledSaveLeavesNothingAfterNextSave) {
    Hull h = Filled();
    RecordingHost host;
    auto killedSave = [&](const std::string &path) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            rlimit rl{100, 100};
            setrlimit(RLIMIT_FSIZE, &rl);
            signal(SIGXFSZ, SIG_DFL);
            Module1::WriteSettingsFile(h, host, path);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    };
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_TRUE(killedSave(dir.File("a.fls")));
    ASSERT_TRUE(killedSave(dir.File("b.fls")));
    ASSERT_EQ(entries().size(), 3u); // hull.ofe and two temporaries
    ASSERT_TRUE(Module1::WriteSettingsFile(h, host, dir.File("a.fls")));
    std::vector<std::string> names = entries();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].rfind(".~", 0), 0u);
    EXPECT_EQ(names[1], "a.fls");
    ASSERT_TRUE(Module1::WriteSettingsFile(h, host, dir.File("b.fls")));
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.fls", "b.fls", "hull.ofe"}));
}

TEST_F(SettingsFixture, ChangedTestWithoutSettingsFile) {
    Hull h = LoadHull(offsets);
    h.OpenedSink = h.Sink = 1;
    h.OpenedLengthUnit = h.LengthUnit;
    h.OpenedWeightUnit = h.WeightUnit;
    h.OpenedSpecWt = h.SpecWt;
    h.OpenedSinkFree = h.SinkFree;
    h.OpenedTrimFree = h.TrimFree;
    h.OpenedHeelFree = h.HeelFree;
    RecordingHost host;
    host.idMsg = h.TitleMessage;
    EXPECT_FALSE(Module1::SettingsChanged(h, host));
    h.Sink = 1.000005f;
    EXPECT_FALSE(Module1::SettingsChanged(h, host));
    h.Sink = 1.00002f;
    EXPECT_TRUE(Module1::SettingsChanged(h, host));
    h.Sink = 1;
    h.CritPtName[4] = "Hatch";
    EXPECT_TRUE(Module1::SettingsChanged(h, host));
    h.CritPtName[4] = "  ";
    EXPECT_FALSE(Module1::SettingsChanged(h, host));
    host.idMsg = "another";
    EXPECT_TRUE(Module1::SettingsChanged(h, host));
}

TEST_F(SettingsFixture, ChangedTestAgainstTheSettingsFile) {
    Hull h = Filled();
    RecordingHost host;
    const std::string path = dir.File("c.fls");
    ASSERT_TRUE(Module1::WriteSettingsFile(h, host, path));
    h.SettingsFilePath = path;
    h.SettingsFileTitle = "c.fls";
    EXPECT_FALSE(Module1::SettingsChanged(h, host));
    h.Displ = 1;
    h.EquilibriumHeel = 40;
    EXPECT_FALSE(Module1::SettingsChanged(h, host)); // not compared
    h.Trim = -2.5f;
    EXPECT_TRUE(Module1::SettingsChanged(h, host));
    h.Trim = 2.5f;
    h.HeelFree = false;
    EXPECT_TRUE(Module1::SettingsChanged(h, host));
    h.HeelFree = true;
    host.idMsg = "  ";
    EXPECT_FALSE(Module1::SettingsChanged(h, host)); // trimmed on both sides
    // A file written where "," separates decimals holds the same values.
    std::string text = ReadText(path);
    for (size_t p = text.find("Sink=1.125"); p != std::string::npos; p = std::string::npos)
        text[p + 6] = ',';
    WriteText(path, text);
    EXPECT_FALSE(Module1::SettingsChanged(h, host));
    // A settings file that went away cannot hold the inputs.
    std::filesystem::remove(path);
    EXPECT_TRUE(Module1::SettingsChanged(h, host));
}

// Water that weighs nothing and a weight to float that no hull floats at
// refuse the file, naming the value; in fixed position mode the weight is
// measured, not floated, so a 0 there is kept.
TEST_F(SettingsFixture, WaterOrWeightWithoutAFloatingPositionIsRefused) {
    struct Case {
        const char *lines;
        const char *message; // nullptr: the file is read
    } cases[] = {
        {"SpecWt=0\r\nSinkFree=FALSE\r\n", "The specific weight 0 "},
        {"SpecWt=-1025\r\nSinkFree=FALSE\r\n", "The specific weight -1025 "},
        {"SpecWt=1025\r\nSinkFree=TRUE\r\nDispl=0\r\n", "The displacement 0 "},
        {"SpecWt=1025\r\nSinkFree=TRUE\r\nDispl=1E+39\r\n",
         "The value 1E+39 of Displ is larger than Flotan can hold"},
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nDispl=0\r\n", nullptr},
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nSink=1E+39\r\n",
         "The value 1E+39 of Sink is larger than Flotan can hold"},
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nTrim=-1E+39\r\n",
         "The value -1E+39 of Trim is larger than Flotan can hold"},
        // A scale factor that folds the hull into a point or turns it
        // inside out (a volume of -360 m^3 with no word).
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nScaleFactor=-1\r\n", "The ScaleFactor -1 is not a number greater than 0."},
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nScaleFactor=0\r\n", "The ScaleFactor 0 is not a number greater than 0."},
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nScaleFactor=1E+39\r\n",
         "The value 1E+39 of ScaleFactor is larger than Flotan can hold"},
        {"SpecWt=1025\r\nSinkFree=FALSE\r\nScaleFactor=0.3048\r\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string path = dir.File("water.fls");
        WriteText(path, "OffsetFile=" + offsets + "\r\n" + c.lines);
        Hull h;
        RecordingHost host;
        EXPECT_EQ(ReadSettingsFile(h, host, path), c.message == nullptr);
        if (!c.message) {
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        const std::string expected = std::string("The settings file water.fls was not opened. ") + c.message;
        EXPECT_EQ(host.messages[0].text.rfind(expected, 0), 0u) << host.messages[0].text;
        EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
    }
}
