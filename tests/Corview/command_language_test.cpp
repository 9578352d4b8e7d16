// The command language as scripts and outside programs meet it: the verb
// table and Help against the usage texts as the verbs' documentation quotes
// them (a checked-in extract of that text), the interpreter's steps and
// result codes, the command-message file, the path, file, settings and view
// verbs with good and bad words, the command file of "/m" with its report,
// and the command-queue file.
#include "app/command_files.h"
#include "app/corview_app.h"
#include "document/doc_template.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "language/verb_table.h"
#include <platform/profile.h>

#include "support/fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/strutil.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string WrapErrorText(const std::string &text, int width);

namespace {

// ---------------------------------------------------------------- the table and Help

// The text of a quoted usage text as the documentation writes it: C
// escapes for line breaks, backslashes and quotes; two quoted pieces joined
// by "followed by"; or one whose inner quotes are part of the text.
std::string Unquote(std::string rest) {
    const std::string inner = " (the inner quotes are part of the text)";
    std::string body;
    if (rest.size() > inner.size() && rest.compare(rest.size() - inner.size(), inner.size(), inner) == 0) {
        rest.resize(rest.size() - inner.size());
        body = rest.substr(1, rest.size() - 2);
    } else {
        // One or more quoted pieces.
        std::size_t pos = 0;
        while ((pos = rest.find('"', pos)) != std::string::npos) {
            std::size_t end = pos + 1;
            while (end < rest.size() && rest[end] != '"')
                end += rest[end] == '\\' ? 2 : 1;
            body += rest.substr(pos + 1, end - pos - 1);
            pos = end + 1;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) {
            const char c = body[i + 1];
            if (c == 'n' || c == '\\' || c == '"') {
                out += c == 'n' ? '\n' : c;
                ++i;
                continue;
            }
        }
        out += body[i];
    }
    return out;
}

std::vector<std::string> ExtractLines() {
    std::vector<std::string> lines;
    QFile f(QStringLiteral(VESMAR_SOURCE_DIR "/tests/Corview/data/verb_usage_extract.txt"));
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.isEmpty()) lines.push_back(l.toStdString());
    return lines;
}

TEST(VerbTable, NumbersNamesAndLookupFollowTheVerbList) {
    const std::vector<std::string> lines = ExtractLines();
    ASSERT_FALSE(lines.empty());
    // "verbs: 2 SetPath, 3 File.Open, ..." lines name every verb.
    int listed = 0;
    const std::regex list(R"(^verbs: (.*)$)");
    for (const std::string &line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, list)) continue;
        std::string items = m[1].str() + ", ";
        for (std::size_t pos = 0, next; (next = items.find(", ", pos)) != std::string::npos; pos = next + 2) {
            const std::string item = items.substr(pos, next - pos);
            const int number = std::stoi(item);
            const std::string name = item.substr(item.find(' ') + 1);
            const VerbRow *row = VerbByNumber(number);
            ASSERT_NE(row, nullptr) << item;
            // Each listed verb is in Help's list as listed (the developer
            // test FailAssert too: the documentation lists it).
            EXPECT_EQ(std::string(row->name), name);
            ++listed;
        }
    }
    EXPECT_EQ(listed, 217);
    for (int n : {6, 16, 21, 0, 221})
        EXPECT_EQ(VerbByNumber(n), nullptr) << n;

    struct Case {
        const char *word;
        int number;
        const char *name;
        int documented;
    };
    const Case cases[] = {{"select", 12, "Select", 1},
                          {"SELECT", 12, "Select", 1},
                          {"#12", 12, "Select", 1},
                          {"wildcard", 25, "Wildcard", 0},
                          {"#25", 25, "Wildcard", 0},
                          {"~Wildcard", 0, "", -1},
                          {"#6", 0, "", -1},
                          {"#16", 0, "", -1},
                          {"#21", 0, "", -1},
                          {"#0", 0, "", -1},
                          {"#221", 0, "", -1},
                          {"#-12", 0, "", -1},
                          {"#4294967308", 0, "", -1},
                          {"#4294967297", 0, "", -1},
                          {"#-4294967284", 0, "", -1},
                          {"#99999999999999999999999", 0, "", -1},
                          {"//", 1, "//", 1},
                          {"file.export3d.iges", 63, "File.Export3D.IGES", 1},
                          {"Selec", 0, "", -1}};
    for (const Case &c : cases) {
        std::string name = "unset";
        int documented = -1;
        EXPECT_EQ(LookupCommand(c.word, &name, &documented), c.number) << c.word;
        if (c.number) {
            EXPECT_EQ(name, c.name) << c.word;
            EXPECT_EQ(documented, c.documented) << c.word;
        }
    }
    EXPECT_EQ(LookupCommand("", nullptr, nullptr), 220);
}

TEST(VerbTable, HelpGivesEveryUsageTextAsDocumented) {
    const std::regex usage(R"(^- (?:([0-9]+) )?`?(~?[^\s:`(]+)`?(?: \([^)]*\))?: (".*)$)");
    std::set<int> covered;
    for (const std::string &line : ExtractLines()) {
        std::smatch m;
        if (!std::regex_match(line, m, usage)) continue;
        std::string word = m[2].str();
        if (word[0] == '~') word.erase(0, 1);
        std::string name;
        const int number = LookupCommand(word.c_str(), &name, nullptr);
        ASSERT_NE(number, 0) << line;
        if (m[1].matched) {
            EXPECT_EQ(number, std::stoi(m[1].str())) << line;
        }
        QString expected = QStringLiteral("COMMAND USAGE\n") + QString::fromStdString(name) +
                           QString::fromStdString(Unquote(m[3].str()));
        // The slips users read are mended: a usage run into the name, words
        // run together, a misspelling, a file name the kernel lacks here.
        static const std::map<int, std::pair<const char *, const char *>> kMended = {
            {19,
             {"Causes VezraWin to crash (Assertion failed).",
              "Developer test: raises a trapped internal error.\nIn a command file the line fails and the file\n"
              "goes on; in the Command window the error's box\nasks whether to end the program.\nNot available "
              "through automation."}},
            {57, {"class.If", "class. If"}},
            {81, {"wirefame", "wireframe"}},
            {105, {"KXKernel.DLL", "the geometry kernel (libkxkernel.so)"}},
            {118, {"STEP[", "STEP ["}},
            {136, {"(default 0)pt_type", "(default 0)\npt_type"}},
            {195, {"SeedAtPoint[", "SeedAtPoint ["}},
            {197, {"TriMeshShoot[", "TriMeshShoot ["}},
            {210, {"SaveOffsets3DAfilename", "SaveOffsets3DA filename"}}};
        if (const auto mend = kMended.find(number); mend != kMended.end()) {
            EXPECT_TRUE(expected.contains(QLatin1String(mend->second.first))) << line;
            expected.replace(QLatin1String(mend->second.first), QLatin1String(mend->second.second));
        }
        EXPECT_EQ(GetCommandHelp(QString::fromStdString(word)), expected) << line;
        EXPECT_EQ(GetCommandHelp(QStringLiteral("#%1").arg(number)), expected) << line;
        covered.insert(number);
    }
    // Every verb but those described in running text has its line.
    std::set<int> rest;
    for (int n = 1; n <= 220; ++n)
        if (VerbByNumber(n) && !covered.count(n)) rest.insert(n);
    EXPECT_EQ(rest, (std::set<int>{1, 61, 64, 70, 71, 125}));

    EXPECT_EQ(
        GetCommandHelp(QStringLiteral("SetPath")),
        QStringLiteral("COMMAND USAGE\nSetPath pathname\n Sets pathname for subsequent file commands."));
    EXPECT_EQ(
        GetCommandHelp(QStringLiteral("Help")),
        QStringLiteral("COMMAND USAGE\nHelp [ command]\nProvides help on command usage.\nIf no argument, "
                       "lists all commands."));
    EXPECT_EQ(GetCommandHelp(QStringLiteral("#1")), QStringLiteral("COMMAND USAGE\n// comment"));
    EXPECT_EQ(GetCommandHelp(QStringLiteral("wildcard")),
              QStringLiteral("COMMAND USAGE\nWildcard pattern test"));
    EXPECT_EQ(GetCommandHelp(QStringLiteral("~Wildcard")),
              QStringLiteral("COMMAND USAGE\n~Wildcard: Unknown command"));
    EXPECT_EQ(
        GetCommandHelp(QStringLiteral("Animate")),
        QStringLiteral("The Animate command is currently disabled.\nAnimate can be run from the main menu "
                       "(\\Tools\\Animation)."));
    EXPECT_EQ(GetCommandHelp(QStringLiteral("Copyright")),
              QStringLiteral("COMMAND USAGE\nCopyright: No help for this command"));
    EXPECT_EQ(GetCommandHelp(QStringLiteral("#124")),
              QStringLiteral("COMMAND USAGE\nDynStr: No help for this command"));
}

// ---------------------------------------------------------------- the interpreter

class CommandLanguageTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        cwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        out = Path(QStringLiteral("out"));
        QDir().mkpath(out);
    }
    void TearDown() override {
        QDir::setCurrent(cwd);
        CorviewFixture::TearDown();
    }
    CVzfDoc *OpenSmallModel() {
        const QString path = Path(QStringLiteral("hull.vz2"));
        EXPECT_TRUE(WriteAll(path, SmallModelText()));
        CVzfDoc *doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // Runs a line with the command path set to the output folder; the
    // command-message file's text ("" when none was written).
    int Run(const QString &line, bool quiet = true) {
        interp.SetCommandPath(out);
        return interp.ExecuteCommand(line, quiet);
    }
    QString MessageFile() const { return QString::fromUtf8(ReadAll(out + QStringLiteral("/%cmdmsg.txt"))); }
    // The message text after the line and its break.
    QString Message() const {
        const QString all = MessageFile();
        const int br = all.indexOf(QLatin1Char('\n'));
        return br < 0 ? QString() : all.mid(br + 1);
    }

    CommandInterpreter interp;
    QString cwd, out;
};

TEST_F(CommandLanguageTest, ResultCodesHistoryAndTheMessageFile) {
    // No model: verbs that need one answer 2, with or without arguments.
    EXPECT_EQ(Run(QStringLiteral("SetDivMult")), 2);
    EXPECT_EQ(Run(QStringLiteral("SetDivMult 3")), 2);
    EXPECT_EQ(Run(QStringLiteral("Spin 10")), 2);
    EXPECT_EQ(Run(QStringLiteral("KernelVersion")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Kernel Version %1").arg(QLatin1String(kx_KernelVersion())));

    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *line;
        int result;
    };
    const Case cases[] = {{"", 0},
                          {"    ", 0},
                          {"// any text at all", 0},
                          {"nosuchverb", 1},
                          {"#0", 1},
                          {"#6 x", 1},
                          {"#16", 1},
                          {"#21", 1},
                          {"#221", 1},
                          {"#4294967308 a", 1},
                          {"#4294967297", 1},
                          {"#-4294967284 a", 1},
                          {"~Wildcard * x", 1},
                          {"SetDivMult\t2", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(Run(QString::fromLatin1(c.line)), c.result) << c.line;
    // Every line went to the history first, the empty one and the comment too.
    const QString history = QString::fromUtf8(ReadAll(doc->GetHistoryFileName()));
    EXPECT_TRUE(history.contains(QStringLiteral("Command: \n"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("Command: // any text at all")));
    EXPECT_TRUE(history.contains(QStringLiteral("Command: nosuchverb")));

    // A command that reports nothing leaves no message file behind; with
    // the command path empty none is written anywhere.
    EXPECT_EQ(Run(QStringLiteral("KernelVersion")), 0);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/%cmdmsg.txt")));
    EXPECT_EQ(Run(QStringLiteral("SetDivMult 2")), 0);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/%cmdmsg.txt")));
    interp.SetCommandPath(QString());
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("KernelVersion"), true), 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("%cmdmsg.txt")));
    // Quiet runs never open a box; the Command window's runs do.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("KernelVersion"), false), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Kernel Version")));
}

TEST_F(CommandLanguageTest, HelpListsAndExplains) {
    EXPECT_EQ(Run(QStringLiteral("Help")), 0);
    const QString list = Message();
    EXPECT_TRUE(list.startsWith(QStringLiteral("Commands: 2DMask  "))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("  SetPath  ")));
    EXPECT_FALSE(list.contains(QStringLiteral("//")));
    EXPECT_FALSE(list.contains(QStringLiteral(" Wildcard ")));
    EXPECT_TRUE(list.contains(QStringLiteral("  FailAssert  ")));
    EXPECT_TRUE(list.endsWith(QStringLiteral("  ")));
    EXPECT_EQ(Run(QStringLiteral("Help ~")), 0);
    const QString hidden = Message();
    for (const char *name : {" Animate ", " CheckDigraph ", " Wildcard ", " EatMemory "})
        EXPECT_TRUE(hidden.contains(QLatin1String(name))) << name;
    for (const char *name : {"SetPath", "2DMask", "~"})
        EXPECT_FALSE(hidden.contains(QLatin1String(name))) << name;
    // Byte order: the names sorted as bytes.
    QStringList names = hidden.mid(10).split(QStringLiteral("  "), Qt::SkipEmptyParts);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toLatin1() < b.toLatin1(); });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(Run(QStringLiteral("help #12")), 0);
    EXPECT_EQ(Message(), GetCommandHelp(QStringLiteral("Select")));
    EXPECT_EQ(MessageFile().section(QLatin1Char('\n'), 0, 0), QStringLiteral("help #12"));
}

TEST_F(CommandLanguageTest, EveryVerbOfTheTableHasItsHandler) {
    // A verb without a handler would answer that it is not available in
    // this version; every verb of the table is built (a comment line is
    // the interpreter's own).
    QStringList missing;
    for (int number = 1; number <= kVerbCount; ++number)
        if (const VerbRow *row = VerbByNumber(number);
            row && number != kVerbComment && !CommandInterpreter::FindHandler(number))
            missing << QString::number(number);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST_F(CommandLanguageTest, DeveloperVerbsAreRefusedThroughAutomation) {
    for (const char *line : {"FailAssert", "EatMemory 4000", "InfiniteLoop 100000"}) {
        EXPECT_EQ(interp.ExecuteCommand(QString::fromLatin1(line), true, CommandSource::Automation), 0);
        // (the message file needs the command path)
        interp.SetCommandPath(out);
        EXPECT_EQ(interp.ExecuteCommand(QString::fromLatin1(line), true, CommandSource::Automation), 0);
        EXPECT_TRUE(Message().endsWith(QStringLiteral("is not available through automation."))) << line;
        // The caller learns that the line failed, and why.
        EXPECT_TRUE(interp.LastOutcome().failure.endsWith(QStringLiteral("is not available through automation.")))
            << line;
    }
    // Every developer verb: refused in words, and the line fails.
    for (const char *line : {"CheckDigraph", "DumpObjects", "TestEval"}) {
        EXPECT_EQ(interp.ExecuteCommand(QString::fromLatin1(line), true, CommandSource::Automation), 0);
        EXPECT_TRUE(interp.LastOutcome().failure.endsWith(
            QStringLiteral("is a developer command; it is not run through automation.")))
            << line << ": " << interp.LastOutcome().failure.toStdString();
    }
    // The same line from a command file is not refused.
    interp.ExecuteCommand(QStringLiteral("CheckDigraph"), true, CommandSource::CommandFile);
    EXPECT_FALSE(interp.LastOutcome().failure.contains(QStringLiteral("developer")));
    // FailAssert from a command file fails its line and the program goes
    // on; the failure names the source file, not the folder it was built in.
    platform::SetMessageBoxHook({}); // the run answers the box itself, as in a program
    interp.ExecuteCommand(QStringLiteral("FailAssert"), true, CommandSource::CommandFile);
    const QString trapped = interp.LastOutcome().failure;
    EXPECT_TRUE(trapped.startsWith(QStringLiteral("The program trapped an internal error (File: verbs_diag Line ")))
        << trapped.toStdString();
    EXPECT_FALSE(trapped.contains(QLatin1Char('/'))) << trapped.toStdString();
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("KernelVersion"), true, CommandSource::CommandFile), 0);
}

// ---------------------------------------------------------------- path, file and settings verbs

TEST_F(CommandLanguageTest, SetPathTestsTheFolderWithoutTouchingIt) {
    const QString folder = Path(QStringLiteral("jobs"));
    QDir().mkpath(folder);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetPath ") + folder + QStringLiteral("\\\\//"), true), 0);
    EXPECT_EQ(interp.CommandPath(), folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("%cmdmsg.txt")});
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/%cmdmsg.txt")),
              ("SetPath " + folder + "\\\\//\nCommand: SetPath " + folder +
               "\\\\//\n\nCommand path set to: " + folder)
                  .toUtf8());
    // A folder with blanks is named between double quotes.
    const QString spaced = Path(QStringLiteral("two words"));
    QDir().mkpath(spaced);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetPath \"") + spaced + QStringLiteral("\""), true), 0);
    EXPECT_EQ(interp.CommandPath(), spaced);

    // A folder that is not there keeps the old path and says so.
    const QString missing = Path(QStringLiteral("missing"));
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetPath ") + missing, true), 0);
    EXPECT_EQ(interp.CommandPath(), spaced);
    EXPECT_EQ(
        QString::fromUtf8(ReadAll(spaced + QStringLiteral("/%cmdmsg.txt"))).section(QLatin1Char('\n'), 1),
        QStringLiteral("Command: SetPath %1\n\nUnable to locate folder: %1\nCommand path remains as: %2")
            .arg(missing, spaced));
    EXPECT_FALSE(QFileInfo::exists(missing));
    // So does one that cannot be written to, and nothing is created there.
    const QString locked = Path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    if (::access(QFile::encodeName(locked).constData(), W_OK) != 0) {
        EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetPath ") + locked, true), 0);
        EXPECT_EQ(interp.CommandPath(), spaced);
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files).isEmpty());
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetPath"), true), 0);
    EXPECT_TRUE(interp.CommandPath().isEmpty());
    // Separators alone name the root folder: never a command path.
    interp.SetCommandPath(spaced);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetPath //"), true), 0);
    EXPECT_TRUE(interp.CommandPath().isEmpty());
}

TEST_F(CommandLanguageTest, FileOpenAndClose) {
    ASSERT_TRUE(WriteAll(out + QStringLiteral("/boat.VZ2"), SmallModelText()));
    EXPECT_EQ(Run(QStringLiteral("File.Open")), 0);
    EXPECT_EQ(app->GetDocumentCount(), 0);
    // A bare name is looked for in the command path with ".VZ2" added.
    EXPECT_EQ(Run(QStringLiteral("File.Open boat")), 0);
    ASSERT_EQ(app->GetDocumentCount(), 1);
    EXPECT_EQ(QFileInfo(app->Documents()[0]->GetPathName()).fileName(), QStringLiteral("boat.VZ2"));
    // A full stop in the folder's name is no extension.
    const QString dotted = Path(QStringLiteral("my.jobs"));
    QDir().mkpath(dotted);
    ASSERT_TRUE(WriteAll(dotted + QStringLiteral("/skiff.VZ2"), SmallModelText()));
    interp.SetCommandPath(dotted);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("File.Open skiff"), true), 0);
    ASSERT_EQ(app->GetDocumentCount(), 2);
    EXPECT_EQ(QFileInfo(app->Documents()[1]->GetPathName()).fileName(), QStringLiteral("skiff.VZ2"));
    CVzfDoc *skiff = app->Documents()[1];
    skiff->OnCloseDocument();
    app->ModelTemplate()->RemoveDocument(skiff);
    delete skiff;
    EXPECT_EQ(Run(QStringLiteral("File.Open nothere.vz2")), 0);
    EXPECT_EQ(app->GetDocumentCount(), 1);
    EXPECT_EQ(Message(),
              QStringLiteral("Command: File.Open nothere.vz2\nUnable to open file: %1/nothere.vz2").arg(out));
    EXPECT_TRUE(messages.empty());

    // A changed model: the Command window's user is asked (Cancel keeps it
    // open); a quiet run asks nobody, closes it without saving and says so.
    CVzfDoc *doc = app->Documents()[0];
    const QString path = doc->GetPathName();
    const QByteArray before = ReadAll(path);
    const QString historyFile = doc->GetHistoryFileName();
    ASSERT_FALSE(historyFile.isEmpty());
    doc->SetModifiedFlag(true);
    answer = platform::IDCANCEL;
    EXPECT_EQ(Run(QStringLiteral("File.Close"), false), 0);
    EXPECT_EQ(app->GetDocumentCount(), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Run(QStringLiteral("File.Close")), 0);
    EXPECT_EQ(app->GetDocumentCount(), 0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Message(),
              QStringLiteral("Command: File.Close\nThe unsaved changes to %1 were discarded.").arg(path));
    EXPECT_EQ(ReadAll(path), before);
    // The history says the changes were thrown away.
    const QByteArray history = ReadAll(historyFile).trimmed();
    EXPECT_TRUE(history.endsWith("File/Close WITHOUT SAVE")) << history.right(80).toStdString();
    EXPECT_EQ(Run(QStringLiteral("File.Close")), 2);
}

TEST_F(CommandLanguageTest, QuietRunsOpenNoBoxWhereverItComesFrom) {
    // A model the reader refuses: the document says so in a box, which a
    // quiet run turns into the command's message.
    ASSERT_TRUE(WriteAll(out + QStringLiteral("/broken.vz2"),
                         "Vesmar 1.34 \nBeginModel;\nAbsPoint a 12 1 / 0 0 ;\n"));
    platform::SetMessageBoxHook({});
    EXPECT_EQ(Run(QStringLiteral("File.Open broken.vz2")), 0);
    EXPECT_FALSE(platform::HasMessageBoxHook());
    EXPECT_EQ(app->GetDocumentCount(), 0);
    const QString text = Message();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Command: File.Open broken.vz2\n"))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("Command: File.Open broken.vz2\n").size());
}

TEST_F(CommandLanguageTest, ModelSettingsVerbs) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    kx_MODEL m = doc->Model();
    // SetDivMult: 1 to 10; alone sets 1.
    EXPECT_EQ(Run(QStringLiteral("SetDivMult 4")), 0);
    EXPECT_EQ(kx_GetModelDivMult(m), 4);
    for (const char *bad : {"SetDivMult 11", "SetDivMult 0", "SetDivMult x"}) {
        EXPECT_EQ(Run(QString::fromLatin1(bad)), 0);
        EXPECT_EQ(kx_GetModelDivMult(m), 4) << bad;
    }
    EXPECT_EQ(Run(QStringLiteral("SetDivMult")), 0);
    EXPECT_EQ(kx_GetModelDivMult(m), 1);
    // SetAccurate: on goes to 1, again back to 63, OFF always 63.
    const int start = kx_GetUseEvalTable(m, 0);
    EXPECT_EQ(Run(QStringLiteral("SetAccurate")), 0);
    EXPECT_EQ(kx_GetUseEvalTable(m, 0), start == 1 ? 63 : 1);
    EXPECT_EQ(Run(QStringLiteral("SetAccurate on")), 0);
    EXPECT_EQ(kx_GetUseEvalTable(m, 0), start == 1 ? 1 : 63);
    EXPECT_EQ(Run(QStringLiteral("SetAccurate")), 0);
    EXPECT_EQ(Run(QStringLiteral("setaccurate off")), 0);
    EXPECT_EQ(kx_GetUseEvalTable(m, 0), 63);
    // UseTable reports and sets.
    EXPECT_EQ(Run(QStringLiteral("UseTable")), 0);
    EXPECT_EQ(Message(), QStringLiteral("UseTable: 63"));
    EXPECT_EQ(Run(QStringLiteral("UseTable -2")), 0);
    EXPECT_EQ(kx_GetUseEvalTable(m, 0), 63);
    EXPECT_EQ(Run(QStringLiteral("UseTable 1")), 0);
    EXPECT_EQ(kx_GetUseEvalTable(m, 0), 1);
    // DistTol reports what it set.
    EXPECT_EQ(Run(QStringLiteral("DistTol 0.25")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Model distance tolerance\n0.25"));
    EXPECT_DOUBLE_EQ(kx_GetModelTolerance(m, 0), 0.25);
    EXPECT_EQ(Run(QStringLiteral("DistTol")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Model distance tolerance\n0.25"));
    // Numbers no tolerance or factor can be are refused, nothing changed.
    for (const char *bad : {"DistTol nan", "DistTol inf", "ScaleSubdivs inf", "ScaleSubdivs nan"}) {
        EXPECT_EQ(Run(QString::fromLatin1(bad)), 0);
        EXPECT_EQ(Message(), QStringLiteral("Parameter 1 is invalid.")) << bad;
    }
    EXPECT_DOUBLE_EQ(kx_GetModelTolerance(m, 0), 0.25);
    // ScaleSubdivs: a factor not above 0 is parameter 1's fault; quietly
    // without the "Command: " line.
    EXPECT_EQ(Run(QStringLiteral("ScaleSubdivs 0")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Parameter 1 is invalid."));
    EXPECT_EQ(Run(QStringLiteral("ScaleSubdivs -2"), false), 0);
    EXPECT_EQ(Message(), QStringLiteral("Command: ScaleSubdivs -2\nParameter 1 is invalid."));
    messages.clear();
    EXPECT_EQ(Run(QStringLiteral("ScaleSubdivs 2"), false), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Scale Subdivisions, fac =  2.00000\n   ")))
        << messages[0].text.toStdString();
    // SetPrefix: illegal characters, the length limit, empty.
    EXPECT_EQ(Run(QStringLiteral("SetPrefix hull.")), 0);
    EXPECT_EQ(
        Message(),
        QStringLiteral("Command: SetPrefix hull.\nThe prefix supplied has one or more illegal characters."));
    EXPECT_EQ(Run(QStringLiteral("SetPrefix ABCDEFGHIJKLMNO")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Prefix is limited to 14 characters."));
    EXPECT_EQ(Run(QStringLiteral("SetPrefix ABCDEFGHIJKLMN")), 0);
    EXPECT_EQ(Message(),
              QStringLiteral("Command: SetPrefix ABCDEFGHIJKLMN\nPrefix is set to \"ABCDEFGHIJKLMN\"."));
    EXPECT_EQ(Run(QStringLiteral("SetPrefix")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Command: SetPrefix\nPrefix is set to empty string."));
}

TEST_F(CommandLanguageTest, ProgramAndKernelSwitches) {
    const bool explorer = app->m_settings.useExplorerFileOpen;
    EXPECT_EQ(Run(QStringLiteral("ToggleExplorerDialog")), 0);
    EXPECT_NE(app->m_settings.useExplorerFileOpen, explorer);
    EXPECT_EQ(app->Profile().getYes(QStringLiteral("Dialogs"), QStringLiteral("UseExplorerFileOpen"),
                                    QStringLiteral("yes")),
              !explorer);
    EXPECT_EQ(Run(QStringLiteral("StatusBarNames")), 0);
    EXPECT_TRUE(app->m_settings.statusBarNames);
    EXPECT_EQ(Run(QStringLiteral("StatusBarNames OFF")), 0);
    EXPECT_FALSE(app->m_settings.statusBarNames);

    const uint32_t switches = kx_GetKernelSwitches();
    EXPECT_EQ(Run(QStringLiteral("KernelSwitches")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Kernel switches: %1").arg(switches));
    EXPECT_EQ(Run(QStringLiteral("KernelSwitches -1")), 0);
    EXPECT_EQ(kx_GetKernelSwitches(), switches);
    EXPECT_EQ(Run(QStringLiteral("KernelSwitches %1").arg(switches + 4)), 0);
    EXPECT_EQ(kx_GetKernelSwitches(), switches + 4);
    kx_SetKernelSwitches(switches);

    // Pause needs its argument; 0 or fewer seconds return (a wait that never
    // ended would hold the test until it is stopped).
    EXPECT_EQ(Run(QStringLiteral("Pause")), 0);
    EXPECT_EQ(Run(QStringLiteral("Pause 0")), 0);
    EXPECT_EQ(Run(QStringLiteral("Pause -5")), 0);

    EXPECT_EQ(Run(QStringLiteral("Animate")), 0);
    EXPECT_EQ(Message(), GetCommandHelp(QStringLiteral("Animate")));
    EXPECT_EQ(Run(QStringLiteral("Copyright")), 0);
    EXPECT_EQ(Message(), QString::fromLatin1(kx_GetCopyrightNotice()));
    EXPECT_EQ(Run(QStringLiteral("DiagnosticPrint * 3 4")), 0);
    EXPECT_EQ(Message(), QStringLiteral("Command: DiagnosticPrint * 3 4"));
    kx_SetDiagnosticPrint("", nullptr);
}

TEST_F(CommandLanguageTest, FileWritingVerbsNeverUseTheRootFolder) {
    // ErrorCodes and ListTypes write into the command path or the current
    // folder.
    interp.SetCommandPath(QString());
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("ErrorCodes 10"), true), 0);
    const QString codes = QString::fromUtf8(ReadAll(Path(QStringLiteral("VesmarErrorCodes.txt"))));
    EXPECT_TRUE(codes.startsWith(QStringLiteral("Vesmar Error Codes -- version 5.0.3, build 172 -- ")));
    EXPECT_TRUE(codes.contains(QStringLiteral("\n      GENERIC ERRORS\n Code   No.   Description\n")));
    EXPECT_TRUE(codes.contains(QStringLiteral("\n      HASH TABLE ERRORS\n")));
    // Width 10 is raised to 30: no line of an entry passes 12 + 30.
    for (const QString &line : codes.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("            "))) {
            EXPECT_LE(line.size(), 42) << line.toStdString();
        }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/VesmarErrorCodes.txt")) &&
                 QFileInfo(QStringLiteral("/VesmarErrorCodes.txt"))
                         .lastModified()
                         .secsTo(QDateTime::currentDateTime()) < 60);
    EXPECT_EQ(Run(QStringLiteral("ErrorCodes")), 0);
    EXPECT_TRUE(Message().contains(QStringLiteral("\nFile saved: %1/VesmarErrorCodes.txt").arg(out)));
    EXPECT_TRUE(ReadAll(out + QStringLiteral("/VesmarErrorCodes.txt")).contains("\n    2 "));

    EXPECT_EQ(Run(QStringLiteral("ListTypes")), 0);
    EXPECT_EQ(Message(), QStringLiteral("File saved: %kxtypes.txt"));
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("%kxtypes.txt"))).contains("TrimSurf"));
    // A folder that cannot be written: the verb says so, not "File saved".
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    if (::access(QFile::encodeName(dir.path()).constData(), W_OK) != 0) {
        EXPECT_EQ(Run(QStringLiteral("ListTypes")), 0);
        EXPECT_EQ(Message(), QStringLiteral("Could not write file: %kxtypes.txt"));
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);

    // The line breaking of ErrorCodes: at the last blank within the width,
    // a word longer than the width cut at it.
    EXPECT_EQ(WrapErrorText("aaa bbb ccc", 7), "aaa bbb\n            ccc\n");
    EXPECT_EQ(WrapErrorText("abcdefghij", 4), "abcd\n            efgh\n            ij\n");
    EXPECT_EQ(WrapErrorText("", 30), "\n");
    // The blank looked for is the last one within the width of the line's
    // start, not the last of the text.
    EXPECT_EQ(WrapErrorText("aa bb cc dd", 5), "aa bb\n            cc dd\n");
    // Without a width every entry keeps its text on its own line.
    EXPECT_EQ(Run(QStringLiteral("ErrorCodes")), 0);
    const QByteArray whole = ReadAll(out + QStringLiteral("/VesmarErrorCodes.txt"));
    EXPECT_TRUE(whole.contains("\n    2 ")) << whole.left(300).toStdString();
    EXPECT_FALSE(whole.contains("\n            ")) << whole.left(300).toStdString();
}

// ErrorCodes also lists the kernel's error names, from the error header
// installed beside the program when the command folder has none: every
// code of the kernel's error vocabulary appears with its user number and
// name, and nothing is left in the folder but the lists.
TEST_F(CommandLanguageTest, ErrorCodesListsEveryKernelErrorName) {
    ASSERT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(Run(QStringLiteral("ErrorCodes")), 0);
    EXPECT_TRUE(Message().endsWith(QStringLiteral("\nFile saved: %KXKERRS.txt"))) << Message().toStdString();
    const std::string list = ReadAll(out + QStringLiteral("/%kxkerrs.txt")).toStdString();
    ASSERT_EQ(list.rfind("KXKernel error codes, from KXERROR.H; file date: ", 0), 0u) << list.substr(0, 100);
    // The oracle: the kernel's own error vocabulary header.
    const std::string vocabulary =
        ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/KXKernel/include/kxkernel/error_codes.h")).toStdString();
    // A code may have two names; the list shows it once, by one of them.
    const std::regex row(R"(KX_ERR_([A-Z0-9_]+) = ([0-9]+), /\*)");
    std::map<int, std::set<std::string>> names;
    for (auto it = std::sregex_iterator(vocabulary.begin(), vocabulary.end(), row); it != std::sregex_iterator();
         ++it) {
        const int code = std::stoi((*it)[2]);
        names[code].insert(code == 0 ? std::string("NOERROR") : (*it)[1].str());
    }
    for (const auto &[code, those] : names) {
        char head[32];
        std::snprintf(head, sizeof head, "\n%4d %4d  ERR_", code, kx_GetErrorNumber(code) + 1);
        const size_t at = list.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        const size_t from = at + std::strlen(head);
        const std::string name = list.substr(from, list.find(' ', from) - from);
        EXPECT_EQ(those.count(name), 1u) << code << " " << name;
    }
    EXPECT_GT(names.size(), 500u);
    EXPECT_EQ(list.find("ERR_NumberOfErrors"), std::string::npos);
    // Beside the interpreter's message file.
    QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("%cmdmsg.txt"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("%kxkerrs.txt"), QStringLiteral("VesmarErrorCodes.txt")}));

    // A header in the command folder is the one read.
    ASSERT_TRUE(WriteAll(out + QStringLiteral("/KXERROR.H"),
                         "typedef enum {\n  ERR_OWN = 0, /* own */\n  ERR_NumberOfErrors /* end */\n} e;\n"));
    EXPECT_EQ(Run(QStringLiteral("ErrorCodes")), 0);
    const std::string own = ReadAll(out + QStringLiteral("/%kxkerrs.txt")).toStdString();
    EXPECT_EQ(own.substr(own.find("Code  ErrNo")), "Code  ErrNo  \n   0    1  ERR_OWN \n");
}

TEST_F(CommandLanguageTest, MakeCommandPathSplitsTheLastElementOnly) {
    struct Case {
        const char *folder, *base, *name, *ext, *want;
    };
    const Case cases[] = {{"/jobs", "", "hull", ".txt", "/jobs/hull.txt"},
                          {"", "/models/boat.vz2", "out", ".txt", "/models/out.txt"},
                          {"", "/my.models/boat", "out", ".txt", "/my.models/out.txt"},
                          {"/my.jobs", "", "hull", ".TXT", "/my.jobs/hull.TXT"},
                          {"/jobs", "", "hull.lst", ".TXT", "/jobs/hull.lst"},
                          {"", "boat.vz2", "out", ".DXF", "out.DXF"}};
    for (const Case &c : cases) {
        interp.SetCommandPath(QLatin1String(c.folder));
        EXPECT_EQ(interp.MakeCommandPath(QLatin1String(c.base), QLatin1String(c.name), QLatin1String(c.ext)),
                  QLatin1String(c.want))
            << c.name;
    }
}

// A name without an extension gets the default one; only the last element
// of the path is looked at for a full stop ("./" and "a.b/" are folders).
TEST_F(CommandLanguageTest, DefaultExtensionsLookAtTheLastElementOnly) {
    const struct {
        const char *path, *ext, *want;
    } cases[] = {{"m", ".STL", "m.STL"},           {"./m", ".STL", "./m.STL"},
                 {"a.b/m", ".STL", "a.b/m.STL"},  {"m.stl", ".STL", "m.stl"},
                 {"/x/m", "", "/x/m"}};
    for (const auto &c : cases)
        EXPECT_EQ(WithDefaultExtension(QLatin1String(c.path), QLatin1String(c.ext)), QLatin1String(c.want))
            << c.path;
}

TEST_F(CommandLanguageTest, MessageWindowShowsAndCloses) {
    EXPECT_EQ(Run(QStringLiteral("Message")), 0);
    CommandFiles *files = CommandFiles::Instance();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->MessageWindow(), nullptr);
    EXPECT_EQ(Run(QStringLiteral("Message 5 Hull faired, ready to export.")), 0);
    ASSERT_NE(files->MessageWindow(), nullptr);
    EXPECT_TRUE(files->MessageWindow()->isVisible());
    EXPECT_EQ(
        files->MessageWindow()->findChild<QObject *>(QStringLiteral("1126"))->property("text").toString(),
        QStringLiteral("Hull faired, ready to export."));
    EXPECT_EQ(Run(QStringLiteral("Message 0")), 0);
    EXPECT_EQ(files->MessageWindow(), nullptr);
    // A short-lived message closes itself.
    EXPECT_EQ(Run(QStringLiteral("Message 1 x")), 0);
    ASSERT_NE(files->MessageWindow(), nullptr);
    QElapsedTimer t;
    t.start();
    while (files->MessageWindow() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(files->MessageWindow(), nullptr);
}

// ---------------------------------------------------------------- command files and the queue

TEST_F(CommandLanguageTest, CommandFileReportsEveryLine) {
    const QString file = Path(QStringLiteral("job.txt"));
    ASSERT_TRUE(WriteAll(file, "KernelVersion\r\nNoSuchVerb 1\nSetDivMult 2\n// done"));
    kx_SetDateTimeStamp("13-Dec-2026  09:00:00");
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m"), file}, out), 4);
    EXPECT_EQ(ReadAll(out + QStringLiteral("/%cmd_rpt.txt")),
              "VEZRAWIN is executing a command file via the command-line /m option.\n13-Dec-2026  09:00:00\n"
              "Command file: " +
                  QFile::encodeName(file) +
                  "\nKernelVersion\nNoSuchVerb 1\n   Error 1: Unknown command.\nSetDivMult 2\n"
                  "   Error 2: No open model.\n// done\n13-Dec-2026  09:00:00\nEnd of command file; exiting "
                  "VEZRAWIN.\n");
    // A missing file; no file name at all: the end line alone.
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m"), Path(QStringLiteral("none.txt"))}, out), 0);
    EXPECT_TRUE(ReadAll(out + QStringLiteral("/%cmd_rpt.txt"))
                    .contains("none.txt\nThe command file could not be opened.\n"));
    QFile::remove(out + QStringLiteral("/%cmd_rpt.txt"));
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m")}, out), 0);
    EXPECT_EQ(ReadAll(out + QStringLiteral("/%cmd_rpt.txt")),
              "13-Dec-2026  09:00:00\nEnd of command file; exiting VEZRAWIN.\n");
    // A line longer than 1023 characters fails whole: no piece of it runs
    // as a line of its own.
    ASSERT_TRUE(WriteAll(file, "// " + QByteArray(1020, 'x') + "NoSuchVerb\nKernelVersion\n"));
    int status = -1;
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m"), file}, out, {}, {}, &status), 2);
    EXPECT_EQ(status, kCommandFileLineFailed);
    const QByteArray report = ReadAll(out + QStringLiteral("/%cmd_rpt.txt"));
    EXPECT_TRUE(
        report.contains("xxx...\n   Failed: The line is 1033 characters long; a command line holds at most "
                        "1023. Nothing of it was run.\nKernelVersion\n"))
        << report.constData();
    EXPECT_FALSE(report.contains("Unknown command"));
    // The same through the interpreter itself (the queue, automation).
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("// ") + QString(1020, QLatin1Char('x')) +
                                        QStringLiteral("NoSuchVerb"),
                                    true),
              0);
    EXPECT_TRUE(interp.LastOutcome().failure.startsWith(QStringLiteral("The line is 1033 characters long")));
    kx_SetDateTimeStamp(nullptr);
}

// A query's answer in a command-file run goes into the run's report: with
// no command path set it has nowhere else to go.
TEST_F(CommandLanguageTest, CommandFileReportGivesTheAnswerOfQXLegal) {
    ASSERT_NE(OpenSmallModel(), nullptr);
    const QString file = Path(QStringLiteral("job.txt"));
    ASSERT_TRUE(WriteAll(file, "QXLegal\nCreate Variable v / 2.5 L ;\nQXLegal\n"));
    RunCommandFile(interp, {QStringLiteral("/m"), file}, out);
    const QByteArray report = ReadAll(out + QStringLiteral("/%cmd_rpt.txt"));
    EXPECT_TRUE(report.contains("QXLegal\n   Note: All legal for Trelvane\n")) << report.constData();
    EXPECT_TRUE(report.contains("QXLegal\n   Note: Unsupported Trelvane entities:\n      Variable (1)\n"))
        << report.constData();
}

// A line that fails for a reason of its own (an export into a missing
// folder) has its message in the report, not only in the message file that
// the next line overwrites.
TEST_F(CommandLanguageTest, CommandFileReportGivesEachFailingLinesMessage) {
    ASSERT_NE(OpenSmallModel(), nullptr);
    const QString missing = out + QStringLiteral("/missing");
    const QString file = Path(QStringLiteral("job.txt"));
    ASSERT_TRUE(WriteAll(file, "SetPath " + QFile::encodeName(out) + "\nFile.Export3D.3DA " +
                                   QFile::encodeName(missing) + "/wire\nFile.Export3D.3DA wire\n"));
    RunCommandFile(interp, {QStringLiteral("/m"), file}, out);
    const QString report = QString::fromUtf8(ReadAll(out + QStringLiteral("/%cmd_rpt.txt")));
    const QStringList lines = report.split(QLatin1Char('\n'));
    auto after = [&](const QString &line) {
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == line) return lines[i + 1];
        return QStringLiteral("<no such line>");
    };
    EXPECT_TRUE(after(QStringLiteral("File.Export3D.3DA ") + missing + QStringLiteral("/wire"))
                    .startsWith(QStringLiteral("   Failed: Error")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("      No such file or directory\n"))) << report.toStdString();
    // A line that worked has no note.
    EXPECT_FALSE(after(QStringLiteral("File.Export3D.3DA wire")).startsWith(QStringLiteral("   ")))
        << report.toStdString();
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/wire.3DA")).isFile());

    // A colour file that cannot be read fails its line; clearing the
    // colours does not.
    EXPECT_EQ(Run(QStringLiteral("RenderColors nosuchcolours")), 0);
    EXPECT_FALSE(interp.LastOutcome().failure.isEmpty());
    EXPECT_EQ(Run(QStringLiteral("RenderColors")), 0);
    EXPECT_TRUE(interp.LastOutcome().failure.isEmpty()) << interp.LastOutcome().failure.toStdString();

    // The query verbs that need a selection fail their line without it,
    // and answer with it.
    const struct {
        const char *line, *selection;
        bool fails;
    } queries[] = {
        {"Host", "", true},     {"Host", "a", false},        {"Guests", "a b", true},
        {"Guests", "a", false}, {"Relationship", "a", true}, {"Relationship", "a k", false},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(std::string(q.line) + " / " + q.selection);
        EXPECT_EQ(Run(QStringLiteral("Select ") + QLatin1String(q.selection)), 0);
        EXPECT_EQ(Run(QLatin1String(q.line)), 0);
        EXPECT_EQ(!interp.LastOutcome().failure.isEmpty(), q.fails)
            << interp.LastOutcome().failure.toStdString();
    }
    // "Error code = 0" after the work tells success: the line does not fail.
    EXPECT_EQ(Run(QStringLiteral("Select k")), 0);
    EXPECT_EQ(Run(QStringLiteral("ExportSMS cards")), 0);
    EXPECT_TRUE(Message().endsWith(QStringLiteral("Error code = 0"))) << Message().toStdString();
    EXPECT_TRUE(interp.LastOutcome().failure.isEmpty()) << interp.LastOutcome().failure.toStdString();
}

// A word that is not a number where a verb reads one is never read as
// some other number: the line is refused whole, the refusal names the
// line, and nothing changes; in the C locale and under de_DE alike, quiet
// (a command file, the queue, automation) or in the Command window (a box).
TEST_F(CommandLanguageTest, MalformedNumbersRefuseTheirLineWhole) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    const char *const verbs[] = {
        "InterpError %1",       "SetInteger k 1 %1",   "SetFloat a 1 %1",        "SetFloat a %1 2",
        "CurrentLayer %1",      "MoveLayer %1 2",      "SetDivMult %1",          "File.Export3D.OBJ o.obj %1",
        "File.Export3D.STL s.stl %1", "WeightSchedule w.txt %1", "CountClass %1", "RenameObjects P %1",
        "TempCopy %1",          "Pause %1",
    };
    const char *const malformed[] = {"1,5", "1.5x", "\"\"", "2,"};
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        if (!setlocale(LC_NUMERIC, locale)) {
            ADD_FAILURE() << "no locale " << locale;
            continue;
        }
        for (bool quiet : {true, false})
            for (const char *verb : verbs)
                for (const char *word : malformed) {
                    const QString line = QString::fromLatin1(verb).arg(QLatin1String(word));
                    // The quote-aware split of the file verbs drops an
                    // empty pair of quotes: no word, the default.
                    if (std::strcmp(word, "\"\"") == 0 && line.contains(QLatin1Char('.'))) continue;
                    // SetFloat's value may name a Real object: a word no
                    // number begins is such a name (none here; nothing set).
                    if (std::strcmp(word, "\"\"") == 0 && line.startsWith(QLatin1String("SetFloat a 1 "))) continue;
                    SCOPED_TRACE(line.toStdString() + " / " + locale + (quiet ? " / quiet" : " / window"));
                    EXPECT_EQ(Run(QStringLiteral("Select k")), 0);
                    doc->SetModifiedFlag(false);
                    const int changes = doc->ChangeCounter();
                    messages.clear();
                    const QString why = QStringLiteral("'%1' is not a number: the line \"%2\" was not run.")
                                            .arg(QLatin1String(word), line);
                    EXPECT_EQ(Run(line, quiet), 0);
                    EXPECT_EQ(interp.LastOutcome().failure, why);
                    EXPECT_EQ(Message(), why);
                    if (quiet)
                        EXPECT_TRUE(messages.empty());
                    else {
                        ASSERT_EQ(messages.size(), 1u);
                        EXPECT_EQ(messages[0].text, why);
                    }
                    EXPECT_FALSE(doc->IsModified());
                    EXPECT_EQ(doc->ChangeCounter(), changes);
                    EXPECT_EQ(doc->CurrentLayer(), 0);
                    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 1);
                    EXPECT_STREQ(kx_GetObjectName(doc->GetSelectedObject(0)), "k") << "nothing renamed";
                }
        // The same numbers written as the language takes them run.
        messages.clear();
        EXPECT_EQ(Run(QStringLiteral("SetFloat a 1 1.5")), 0);
        EXPECT_TRUE(interp.LastOutcome().failure.isEmpty()) << interp.LastOutcome().failure.toStdString();
        double x = 0;
        ASSERT_EQ(kx_GetObjectReal(kx_GetObjectFromName(doc->Model(), "a"), 0, &x), 0);
        EXPECT_DOUBLE_EQ(x, 1.5);
        EXPECT_EQ(Run(QStringLiteral("SetFloat a 1 0")), 0);
        // Layer lists take commas and ranges; a piece that is no number
        // refuses the list (it never reads as layer 0).
        EXPECT_EQ(Run(QStringLiteral("LayerOff 7, 16-18,20")), 0);
        EXPECT_TRUE(interp.LastOutcome().failure.isEmpty()) << interp.LastOutcome().failure.toStdString();
        for (int layer : {7, 16, 17, 18, 20})
            EXPECT_FALSE(kx_GetLayerState(doc->Model(), layer)) << layer;
        EXPECT_EQ(Run(QStringLiteral("LayerOn all")), 0);
        kx_SetLayerState(doc->Model(), 0, 1);
        doc->SetCurrentLayer(3);
        EXPECT_EQ(Run(QStringLiteral("LayerOff 1.5x")), 0);
        EXPECT_EQ(interp.LastOutcome().failure,
                  QStringLiteral("'1.5x' is not a number: the line \"LayerOff 1.5x\" was not run."));
        EXPECT_TRUE(kx_GetLayerState(doc->Model(), 0));
        doc->SetCurrentLayer(0);
    }
    setlocale(LC_NUMERIC, saved.c_str());
}

// The weight schedule's layers after kind 3 are separated by blanks or by
// commas, as its usage shows; every one of them is read.
TEST_F(CommandLanguageTest, WeightScheduleReadsCommaSeparatedLayers) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    // The curve, which has a weight, on layer 3; the points on layer 1.
    for (const char *name : {"a", "b", "c", "d"})
        kx_SetObjectLayer(kx_GetObjectFromName(doc->Model(), name), 1);
    kx_SetObjectLayer(kx_GetObjectFromName(doc->Model(), "k"), 3);
    kx_SetObjectUnitWt(kx_GetObjectFromName(doc->Model(), "k"), 1.0);
    for (const char *line : {"WeightSchedule w1.txt 3 1,3", "WeightSchedule w2.txt 3 1 3", "WeightSchedule w3.txt 3 2",
                             "WeightSchedule w4.txt 3 1,2"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(QLatin1String(line)), 0);
        EXPECT_TRUE(interp.LastOutcome().failure.isEmpty()) << interp.LastOutcome().failure.toStdString();
    }
    const QByteArray commas = ReadAll(out + QStringLiteral("/w1.txt"));
    EXPECT_FALSE(commas.isEmpty());
    EXPECT_EQ(commas, ReadAll(out + QStringLiteral("/w2.txt")));
    // Layer 3 holds the curve: a list that names it differs from one that
    // does not, commas or not.
    EXPECT_NE(ReadAll(out + QStringLiteral("/w3.txt")), commas);
    EXPECT_NE(ReadAll(out + QStringLiteral("/w4.txt")), commas);
}

// The report of a command file is written without waiting on a FIFO planted
// under its name, never through a planted link, and into the program's
// private folder when others may write into the folder it would go to.
TEST_F(CommandLanguageTest, CommandFileReportIsNeverWrittenThroughAPlantedName) {
    const QString file = Path(QStringLiteral("job.txt"));
    ASSERT_TRUE(WriteAll(file, "// nothing\n"));
    const QString report = out + QStringLiteral("/%cmd_rpt.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(report).constData(), 0600), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        _exit(RunCommandFile(interp, {QStringLiteral("/m"), file}, out) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    QFile::remove(report);

    const QString victim = Path(QStringLiteral("victim.txt"));
    ASSERT_TRUE(WriteAll(victim, "keep me\n"));
    ASSERT_TRUE(QFile::link(victim, report));
    RunCommandFile(interp, {QStringLiteral("/m"), file}, out);
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me\n"));
    EXPECT_FALSE(QFileInfo(report).isSymLink());
    EXPECT_TRUE(ReadAll(report).contains("End of command file"));

    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString moved = CommandFileReportPath(shared);
    EXPECT_NE(QFileInfo(moved).absolutePath(), QFileInfo(shared).absoluteFilePath());
    QFile::remove(moved);
    RunCommandFile(interp, {QStringLiteral("/m"), file}, shared);
    EXPECT_FALSE(QFile::exists(shared + QStringLiteral("/%cmd_rpt.txt")));
    EXPECT_TRUE(ReadAll(moved).contains("End of command file"));
    QFile::remove(moved);
}

// In a report an error number means one thing: "Error 2" is the language's
// "No open model."; a writer that could not write its file gives its own
// code as a writer error.
TEST_F(CommandLanguageTest, AReportsErrorNumbersMeanOneThingEach) {
    // A path under a regular file takes no file, whoever runs the test.
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("plain")), "x"));
    const QString stl = Path(QStringLiteral("plain/hull.stl"));
    const QString file = Path(QStringLiteral("codes.txt"));
    ASSERT_TRUE(WriteAll(file, "File.Export3D.STL " + QFile::encodeName(stl) + "\nFile.Open " +
                                   QFile::encodeName(Path(QStringLiteral("hull.vz2"))) +
                                   "\nFile.Export3D.STL " + QFile::encodeName(stl) + "\n"));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("hull.vz2")), SmallModelText()));
    RunCommandFile(interp, {QStringLiteral("/m"), file}, out);
    const QString report = QString::fromUtf8(ReadAll(out + QStringLiteral("/%cmd_rpt.txt")));
    // The language's "Error 2: No open model." stands once; a writer's
    // failure is a failed line in the export's own words.
    EXPECT_EQ(report.count(QStringLiteral("Error 2: No open model.")), 1) << report.toStdString();
    EXPECT_TRUE(
        report.contains(QStringLiteral("File.Export3D.STL %1\n   Error 2: No open model.\n").arg(stl)))
        << report.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\n   Failed: Error [0-9]+; no file was saved\\.\n"))
                    .match(report)
                    .hasMatch())
        << report.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stl));
}

TEST_F(CommandLanguageTest, QueueFileRunsALineAtATime) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    CommandFiles *files = CommandFiles::Instance();
    const QString queue = Path(QStringLiteral("queue.txt"));
    EXPECT_EQ(Run(QStringLiteral("SetCommandFile \"") + queue + QStringLiteral("\"")), 0);
    EXPECT_TRUE(files->QueueOn());
    EXPECT_EQ(files->QueueFile(), queue);
    ASSERT_TRUE(WriteAll(queue, "SetDivMult 3\nSetDivMult 5\nNoSuchVerb\n  \nSetDivMult 8\n"));

    // The file is taken whole; the writer's name is free for new lines.
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_FALSE(QFile::exists(queue));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 5);
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    // A blank line ends the queue file: the lines after it do not run.
    EXPECT_FALSE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 5);
    // The failure is reported beside the queue file.
    EXPECT_EQ(ReadAll(files->QueueReportPath()), "NoSuchVerb\n   Error 1: Unknown command.\n");
    EXPECT_FALSE(QFile::exists(queue + QStringLiteral(".taken")));
    // Lines written after the first file was taken run next.
    ASSERT_TRUE(WriteAll(queue, "SetDivMult 7"));
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 7);
    EXPECT_FALSE(files->ProcessQueueStep(interp));

    // RestoreCommandFile puts the first file back: all its lines again.
    EXPECT_TRUE(files->CopyMade());
    EXPECT_EQ(Run(QStringLiteral("RestoreCommandFile")), 0);
    EXPECT_EQ(ReadAll(queue), "SetDivMult 3\nSetDivMult 5\nNoSuchVerb\n  \nSetDivMult 8\n");
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
    // A file that others may write is not run (anyone could slip lines
    // into it); it is reported once.
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_FALSE(files->ProcessQueueStep(interp));
    ASSERT_TRUE(WriteAll(queue, "SetDivMult 9\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(queue).constData(), 0666), 0);
    EXPECT_FALSE(files->ProcessQueueStep(interp));
    EXPECT_FALSE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 5);
    EXPECT_EQ(ReadAll(files->QueueReportPath()).count("is not the user's own file"), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(queue).constData(), 0644), 0);
    EXPECT_TRUE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 9);
    // SetCommandFile alone turns the queue off.
    EXPECT_EQ(Run(QStringLiteral("SetCommandFile")), 0);
    EXPECT_FALSE(files->QueueOn());
    EXPECT_FALSE(files->ProcessQueueStep(interp));
}

// A queue's line that runs and fails is told where its producer can read
// it once the queue file is gone: in the report beside the queue file, as
// a command file's report gives it, and in the model's history under the
// line.
TEST_F(CommandLanguageTest, AQueuesFailedLinesAreInItsReportAndTheHistory) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    CommandFiles *files = CommandFiles::Instance();
    const QString queue = Path(QStringLiteral("failing-queue.txt"));
    EXPECT_EQ(Run(QStringLiteral("SetCommandFile \"") + queue + QStringLiteral("\"")), 0);
    QFile::remove(files->QueueReportPath());
    ASSERT_TRUE(WriteAll(queue, "SetFloat zz 1 4\nSetDivMult 3\nSetFloat a 9 4\nNoSuchVerb\n"));
    int steps = 0;
    while (files->ProcessQueueStep(interp) && ++steps < 10) {
    }
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(QFile::exists(queue));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
    EXPECT_EQ(QString::fromUtf8(ReadAll(files->QueueReportPath())),
              QStringLiteral("SetFloat zz 1 4\n   Failed: SetFloat failed; no such object.\n"
                             "SetFloat a 9 4\n   Failed: SetFloat failed; index 9 is out of range: 'a' has 3 "
                             "reals.\n"
                             "NoSuchVerb\n   Error 1: Unknown command.\n"));
    const QString history = QString::fromUtf8(ReadAll(doc->GetHistoryFileName()));
    const QRegularExpression under(
        QStringLiteral("Command: SetFloat zz 1 4\n[^\n]*Failed: SetFloat failed; no such object\\.\n"
                       "[^\n]*Command: SetDivMult 3\n[^\n]*Command: SetFloat a 9 4\n[^\n]*Failed: SetFloat "
                       "failed; index 9"));
    EXPECT_TRUE(under.match(history).hasMatch()) << history.toStdString();
    EXPECT_EQ(history.count(QStringLiteral("Failed:")), 2);
    EXPECT_EQ(Run(QStringLiteral("SetCommandFile")), 0);
}

// SetPath says why a folder is refused: one that is not there, and one
// that is there but takes no file (the answers could not go there).
TEST_F(CommandLanguageTest, SetPathTellsAMissingFolderFromOneThatCannotBeWritten) {
    // /proc/self cannot be written into, not even by root.
    ASSERT_TRUE(QFileInfo(QStringLiteral("/proc/self")).isDir());
    ASSERT_NE(::access("/proc/self", W_OK), 0);
    EXPECT_EQ(Run(QStringLiteral("SetPath /proc/self")), 0);
    EXPECT_EQ(Message(),
              QStringLiteral("Command: SetPath /proc/self\n\nUnable to write into folder: /proc/self\n"
                             "Command path remains as: %1")
                  .arg(out));
    EXPECT_EQ(interp.CommandPath(), out);
    const QString missing = Path(QStringLiteral("no-such-folder"));
    EXPECT_EQ(Run(QStringLiteral("SetPath ") + missing), 0);
    EXPECT_TRUE(Message().contains(QStringLiteral("Unable to locate folder: ") + missing))
        << Message().toStdString();
}

// GetFloats prints a Variable's limits: a limit left open reads "unset",
// never the 309 digits of the largest double.
TEST_F(CommandLanguageTest, GetFloatsPrintsOpenLimitsAsUnset) {
    const QString path = Path(QStringLiteral("limits.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v1 / 1.5 L ( 0, 10 ) ;\n"
                               "Variable v3 / 2 L ( , 20 ) ;\nEndModel;\n"));
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(Run(QStringLiteral("GetFloats v3")), 0);
    const QString open = Message();
    EXPECT_TRUE(open.contains(QStringLiteral("          unset\n"))) << open.toStdString();
    EXPECT_TRUE(open.contains(QStringLiteral("      20.000000"))) << open.toStdString();
    for (const QString &line : open.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 40) << line.toStdString();
    EXPECT_EQ(Run(QStringLiteral("GetFloats v1")), 0);
    EXPECT_FALSE(Message().contains(QStringLiteral("unset"))) << Message().toStdString();
    EXPECT_TRUE(Message().contains(QStringLiteral("       0.000000\n"))) << Message().toStdString();
}

// A queue that puts itself back (RestoreCommandFile among its lines) runs
// for ever: that is said once, and SetCommandFile alone stops it.
TEST_F(CommandLanguageTest, AQueueThatRestartsItselfIsToldOnceAndStopsOnSetCommandFile) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    CommandFiles *files = CommandFiles::Instance();
    const QString queue = Path(QStringLiteral("loop.txt"));
    EXPECT_EQ(Run(QStringLiteral("SetCommandFile ") + queue), 0);
    ASSERT_TRUE(WriteAll(queue, "SetDivMult 4\nRestoreCommandFile\n"));
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(files->ProcessQueueStep(interp)) << round;
        EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 4);
        ASSERT_EQ(Run(QStringLiteral("SetDivMult 1")), 0);
        EXPECT_TRUE(files->ProcessQueueStep(interp)) << round;
        EXPECT_TRUE(QFile::exists(queue)) << "the queue put itself back";
    }
    const QByteArray report = ReadAll(files->QueueReportPath());
    EXPECT_EQ(report.count("restarts itself"), 1) << report.constData();
    EXPECT_TRUE(report.contains("SetCommandFile, given without a file name, stops it."));
    EXPECT_EQ(Run(QStringLiteral("SetCommandFile")), 0);
    EXPECT_FALSE(files->ProcessQueueStep(interp));
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 1);
    QFile::remove(queue);
}

TEST_F(CommandLanguageTest, QueueRunsOnItsTimerWhileTheProgramIsIdle) {
    CVzfDoc *doc = OpenSmallModel();
    ASSERT_NE(doc, nullptr);
    const QString queue = Path(QStringLiteral("timed.txt"));
    ASSERT_TRUE(WriteAll(queue, "SetDivMult 6\n"));
    EXPECT_EQ(ProgramInterpreter().ExecuteCommand(QStringLiteral("SetCommandFile ") + queue, true), 0);
    QElapsedTimer t;
    t.start();
    while (kx_GetModelDivMult(doc->Model()) != 6 && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 6);
    EXPECT_EQ(ProgramInterpreter().ExecuteCommand(QStringLiteral("SetCommandFile"), true), 0);
}

} // namespace
