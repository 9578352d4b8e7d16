// Every file-writing verb of the command language after a failed write. The
// writers are the verbs of the verb table that take a file name to write
// (the exports, and the verbs that save a file of their own), each called
// as the interpreter calls it on the workboat, so a writer added to the
// table joins the sweep. Each writes once to a good file, then meets a disk
// that fills half way, a folder that takes no file and a target that is a
// folder, and after each writes again to a good file in the same session.
//
// The rule, stated once: a failed write answers a failure and says so in
// words that name the file (never "File saved"); the folder is left byte
// for byte as it was (no partial target, no temporary file, the older file
// intact); the next write to a good file succeeds. Every case that breaks
// it is listed. A verb that writes nothing of the visible objects is tried
// with a surface selected; verbs that need a view or objects this set-up
// does not give are listed as not reached.
#include "support/fixture.h"
#include "support/verb_call_c.h"
#include "support/write_failures.h"

#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "dialogs/export_commands.h"

#include "document/analysis_reports.h"
#include "document/offsets.h"
#include "document/program_settings.h"
#include "language/language_host.h"
#include "views/offsets_view.h"
#include "views/report_view.h"

#include <platform/file_dialog.h>
#include <platform/profile.h>
#include "language/verb_table.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace write_failures;

namespace {

// All handler rows of the language.
std::vector<VerbHandlerRow> AllHandlers()
{
    std::vector<VerbHandlerRow> out;
    for (auto group : {PathFileSettingsVerbs, ViewDisplayVerbs, SelectionVerbs, ObjectLayerVerbs, ModelQueryVerbs,
                       ExportVerbs, ImportVerbs, ReportVerbs, FittingVerbs, OffsetsIgesDxfVerbs, Drawing2DVerbs,
                       MeasurementVerbs, CheckCountVerbs, FreezeKnotVerbs, ModellingToolVerbs, TriMeshVerbs,
                       ConformingVerbs, DiagnosticVerbs})
        for (const VerbHandlerRow &r : group())
            out.push_back(r);
    return out;
}

// A verb writes a file whose name it takes as its first word: its name or
// its usage says it exports, saves or writes, and its usage starts with a
// file name.
bool IsWriter(const VerbRow &row)
{
    const QString name = QString::fromLatin1(row.name).remove(QLatin1Char('~'));
    const QString usage = QString::fromLatin1(row.usage).trimmed();
    const bool writes = name.contains(QLatin1String("Export")) || name.startsWith(QLatin1String("Save")) ||
                        usage.contains(QLatin1String("Writes")) || usage.contains(QLatin1String("Saves"));
    return writes && !name.contains(QLatin1String("Import")) &&
           (usage.startsWith(QLatin1String("filename")) || usage.startsWith(QLatin1String("[filename")) ||
            usage.startsWith(QLatin1String("[ filename")));
}

// What a writer did: whether it answered success, and its words.
struct Outcome {
    bool ok = false;
    QString words;
};

// A writer: its name, and how it is run on a target.
struct Writer {
    QString name;
    std::function<Outcome(const QString &target)> run;
    // False for a document routine that answers a code and leaves the words
    // to its callers: its failures are checked by their effects alone.
    bool tells = true;
};

// The program around the language, as a command-file run without a main
// window sees it: one open model.
class OneModelHost : public LanguageHost {
public:
    CVzfDoc *doc = nullptr;
    std::vector<CVzfDoc *> Documents() const override { return {doc}; }
    CommandInterpreter *FrameInterpreter() override { return nullptr; }
    bool HasFrame() const override { return false; }
    CVzfDoc *ActiveDocument() override { return doc; }
    QWidget *ActiveViewWidget() override { return nullptr; }
    CVzfDoc *OpenDocumentFile(const QString &, bool) override { return nullptr; }
    void CloseDocument(CVzfDoc *) override {}
    void SetQueueFile(const QString &) override {}
    void RestoreQueueFile() override {}
    void ShowTimedMessage(int, const QString &) override {}
    ProgramSettings &Settings() override { return settings; }
    void WriteSetting(const QString &, const QString &, bool) override {}
    void RefreshAllDocuments(int) override {}
    void SetNurbsFixup(int) override {}
    void FinishRedraws() override {}
    ProgramSettings settings;
};

class WriterFailuresTest : public VerbDocFixture {
protected:
    void SetUp() override
    {
        OpenCopy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
        language.doc = doc;
        LanguageHost::SetCurrent(&language);
        // Reports some writers put in the current folder go to one of the
        // test's own, outside the folders the cases look at.
        previous = QDir::currentPath();
        ASSERT_TRUE(here.isValid() && QDir::setCurrent(here.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        LanguageHost::SetCurrent(nullptr);
        VerbDocFixture::TearDown();
    }

    // Runs a line as a command file does: success when it answered 0 and
    // the interpreter holds no failure of the line; the words are the
    // failure (else the verb's message).
    Outcome Line(const QString &line)
    {
        const int code = interp.ExecuteCommand(line, true, CommandSource::CommandFile);
        const QString failure = interp.LastOutcome().failure;
        QString words = failure;
        if (words.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("%cmdmsg.txt")));
            if (f.open(QIODevice::ReadOnly))
                words = QString::fromUtf8(f.readAll());
        }
        return Outcome{code == 0 && failure.isEmpty(), words};
    }

    OneModelHost language;
    QTemporaryDir here;
    QString previous;
};

QByteArray ReadAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sweep of one writer in folder, each case that breaks the rule added
// to broken. False when the first write to a good file failed: the writer
// is not reached in this set-up.
// firstFile: a file the writer fills before it asks where the file goes
// (the export commands' private file): a failure there names that file.
bool Sweep(const Writer &w, const QString &folder, const QString &ext, QStringList &broken, int &cases,
           const QString &firstFile = {})
{
    auto say = [&](const QString &what) { broken << w.name + QStringLiteral(": ") + what; };
    auto head = [](const QString &words) { return words.section(QLatin1Char('\n'), 0, 1); };
    auto written = [](const QString &path) { return QFileInfo(path).isFile() && QFileInfo(path).size() > 0; };
    const QString good = folder + QStringLiteral("/out") + ext;
    Outcome r = w.run(good);
    if (!r.ok || !written(good))
        return false;
    const qint64 size = QFileInfo(good).size();
    int n = 0;
    for (Kind kind : kKinds) {
        const QString k = QString::fromLatin1(KindName(kind));
        QString into = good;
        if (kind == Kind::TargetIsFolder) {
            into = folder + QStringLiteral("/folder") + ext;
            QDir().mkpath(into);
        }
        const auto before = Snapshot(folder);
        ++cases;
        if (kind == Kind::FullDisk) {
            FileSizeLimit limit(rlim_t(size / 2));
            EXPECT_TRUE(limit.ok());
            r = w.run(into);
        } else if (kind == Kind::ReadOnlyFolder) {
            ReadOnlyFolder readOnly(folder);
            EXPECT_TRUE(readOnly.ok());
            r = w.run(into);
        } else {
            r = w.run(into);
        }
        if (r.ok)
            say(k + QStringLiteral(": answered success: ") + head(r.words));
        if (r.words.contains(QLatin1String("File saved")))
            say(k + QStringLiteral(": says the file was saved: ") + head(r.words));
        else if (w.tells && !r.words.contains(QFileInfo(into).fileName()) &&
                 (firstFile.isEmpty() || !r.words.contains(firstFile)))
            say(k + QStringLiteral(": the message names no file: ") + head(r.words));
        const QString changed = Differences(before, Snapshot(folder));
        if (!changed.isEmpty())
            say(k + QStringLiteral(": ") + changed);
        const QString next = folder + QStringLiteral("/after%1").arg(++n) + ext;
        ++cases;
        r = w.run(next);
        if (!r.ok || !written(next))
            say(QStringLiteral("after ") + k + QStringLiteral(": the next write failed: ") + head(r.words));
    }
    // A FIFO as the target: refused in words that name it, never written
    // into and never replaced by a file.
    {
        const QString fifo = folder + QStringLiteral("/fifo") + ext;
        FifoTarget target(fifo);
        EXPECT_TRUE(target.ok());
        const auto before = Snapshot(folder);
        ++cases;
        r = w.run(fifo);
        if (r.ok)
            say(QStringLiteral("FIFO: answered success: ") + head(r.words));
        if (r.words.contains(QLatin1String("File saved")))
            say(QStringLiteral("FIFO: says the file was saved: ") + head(r.words));
        else if (w.tells && !r.words.contains(QFileInfo(fifo).fileName()))
            say(QStringLiteral("FIFO: the message names no file: ") + head(r.words));
        if (target.Drained() > 0)
            say(QStringLiteral("FIFO: wrote %1 bytes into it").arg(target.Drained()));
        const QString changed = Differences(before, Snapshot(folder));
        if (!changed.isEmpty())
            say(QStringLiteral("FIFO: ") + changed);
    }
    return true;
}

void Report(const char *what, int writers, int cases, const QStringList &unreached, const QStringList &broken)
{
    std::printf("writer sweep (%s): %d writers, %d cases; not reached here: %s\n", what, writers, cases,
                unreached.isEmpty() ? "none" : qPrintable(unreached.join(QStringLiteral(", "))));
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " cases break the rule:\n" << broken.join('\n').toStdString();
}

TEST_F(WriterFailuresTest, EveryWritingVerbFailsTruthfullyAndTheNextWriteSucceeds)
{
    const std::vector<VerbHandlerRow> handlers = AllHandlers();
    QStringList broken, unreached;
    int writers = 0, cases = 0;
    for (int number = 1; number <= kVerbCount; ++number) {
        const VerbRow *row = VerbByNumber(number);
        if (!row || !IsWriter(*row))
            continue;
        const QString name = QString::fromLatin1(row->name).remove(QLatin1Char('~'));
        bool handled = false;
        for (const VerbHandlerRow &h : handlers)
            handled = handled || h.verb == number;
        if (!handled) {
            unreached << name + QStringLiteral(" (no handler)");
            continue;
        }
        const QString folder = dir.filePath(QStringLiteral("v%1").arg(number));
        ASSERT_TRUE(QDir().mkpath(folder));
        QString first;
        const Writer w{name, [&](const QString &target) {
                           const Outcome r = Line(name + QLatin1Char(' ') + target);
                           if (first.isEmpty())
                               first = r.words.section(QLatin1Char('\n'), 0, 0);
                           return r;
                       }};
        bool reached = Sweep(w, folder, QStringLiteral(".dat"), broken, cases);
        if (!reached) {
            // A verb that writes the selected surface: once more with one.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            Select({"transom"});
            reached = Sweep(w, folder, QStringLiteral(".dat"), broken, cases);
            doc->ClearSelection();
        }
        if (reached) {
            ++writers;
            std::printf("writing verb swept: %s\n", qPrintable(name));
        } else {
            unreached << name + QStringLiteral(" (") + first + QLatin1Char(')');
            QDir(folder).removeRecursively();
        }
    }
    EXPECT_GE(writers, 10);
    Report("verbs", writers, cases, unreached, broken);
}

// Every export verb of the verb table with nothing to write: nothing shown
// and nothing selected, and only objects in error selected (a point kept
// from a Create line with a syntax error, a surface short of its points).
// The rule: the line fails, says why and never "File saved", and no file
// is left at the target (an empty file is no export). The 2-D exports of a
// view with the selection outside it are in the 2-D export tests.
TEST_F(WriterFailuresTest, EveryExportVerbWithNothingToWriteFailsAndWritesNoFile)
{
    // An export verb: its name or usage says it exports, and its usage
    // starts with the file name.
    std::vector<const VerbRow *> exports;
    for (int number = 1; number <= kVerbCount; ++number) {
        const VerbRow *row = VerbByNumber(number);
        if (!row) continue;
        const QString usage = QString::fromLatin1(row->usage).trimmed();
        const bool exports_ = QString::fromLatin1(row->name).contains(QLatin1String("Export")) ||
                              usage.contains(QLatin1String("xport"));
        const bool named = usage.startsWith(QLatin1String("filename")) || usage.startsWith(QLatin1String("[filename")) ||
                           usage.startsWith(QLatin1String("[ filename"));
        if (exports_ && named && !QString::fromLatin1(row->name).contains(QLatin1String("Import")))
            exports.push_back(row);
    }
    ASSERT_GE(exports.size(), 15u);
    // Objects in error, as a model file may hold them (a Create line
    // reported failed leaves none).
    kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint bad 9 1 / s0p0 1 2 ;", nullptr);
    kx_CreateObjectFromSyntax(doc->Model(), "BSurf badsurf 1 1 4x1 4x1 0 / 1 1 2 { s0p0 s5p0 ;", nullptr);
    for (const char *name : {"bad", "badsurf"})
        if (Obj(name)) kx_ForceValidTable(Obj(name));
    ASSERT_TRUE(Obj("bad") && kx_GetObjectError(Obj("bad")) != 0);
    ASSERT_TRUE(Obj("badsurf") && kx_GetObjectError(Obj("badsurf")) != 0);
    QStringList broken;
    int cases = 0;
    const auto sweep = [&](const char *what) {
        for (const VerbRow *row : exports) {
            const QString name = QString::fromLatin1(row->name).remove(QLatin1Char('~'));
            const QString target = dir.filePath(QStringLiteral("nothing_%1.dat").arg(row->number));
            QFile::remove(target);
            ++cases;
            const Outcome r = Line(name + QLatin1Char(' ') + target);
            const QString say = QStringLiteral("%1 (%2): ").arg(name, QLatin1String(what));
            if (r.ok)
                broken << say + QStringLiteral("answered success: ") + r.words.section(QLatin1Char('\n'), 0, 1);
            if (r.words.contains(QLatin1String("File saved")))
                broken << say + QStringLiteral("says the file was saved");
            if (QFileInfo::exists(target))
                broken << say + QStringLiteral("left a file of %1 bytes").arg(QFileInfo(target).size());
        }
    };
    doc->ClearSelection();
    Select({"bad", "badsurf"});
    sweep("objects in error selected");
    doc->ClearSelection();
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectVis(o, -std::abs(kx_GetObjectVis(o)));
    sweep("nothing shown or selected");
    std::printf("nothing-to-write sweep: %zu export verbs, %d cases\n", exports.size(), cases);
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " cases break the rule:\n" << broken.join('\n').toStdString();
}

// The writing verbs that the workboat leaves unreached for want of the
// objects they write: the GRA and NEU exports of a solid, PrintBevels of a
// surface cut by X contours, the 2DA export of a snake. The objects are
// added to the model and each verb is swept with its own selected.
TEST_F(WriterFailuresTest, WritingVerbsOfSolidsContoursAndSnakesFailTruthfully)
{
    std::vector<QByteArray> records = {
        "AbsPoint ra 12 1 / 0 0 0 ;", "AbsPoint rb 12 1 / 10 0 5 ;", "AbsPoint rc 12 1 / 0 4 0 ;",
        "AbsPoint rd 12 1 / 10 4 5 ;", "BSurf rp 1 1 4x1 4x1 0 / 1 1 2 { ra rc rb rd } ;",
        "XContours rst1 1 1 / 1 2 0 2 { rp } ;", "XContours rst2 1 1 / 0 0 3 1 { rp } ;",
        "EdgeSnake rsn 14 1 10x2 / * 1 rp ;"};
    QByteArray net;
    for (int n = 0; n < 8; ++n) {
        const QByteArray name = "bx" + QByteArray::number(n);
        records.push_back("AbsPoint " + name + " 1 -1 / " + QByteArray::number(1 + (n & 1)) + " " +
                          QByteArray::number((n >> 1) & 1) + " " + QByteArray::number((n >> 2) & 1) + " ;");
        net += " " + name;
    }
    records.push_back("BSolid box 5 1 2x1 2x1 2x1 0 / * * * 2 2 2 2 2 {" + net + " } ;");
    for (const QByteArray &r : records)
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r.constData(), nullptr), nullptr) << r.toStdString();

    const struct {
        const char *verb;
        std::vector<const char *> selected;
    } rows[] = {{"File.Export3D.GRA", {"box"}},
                {"File.Export.NEU", {"box"}},
                {"PrintBevels", {"rp", "rst1", "rst2"}},
                {"ExportSnake2DA", {"rsn"}}};
    QStringList broken, unreached;
    int writers = 0, cases = 0;
    for (const auto &row : rows) {
        doc->ClearSelection();
        for (const char *n : row.selected)
            doc->AppendToSelection(Obj(n));
        const QString name = QString::fromLatin1(row.verb);
        const QString folder = dir.filePath(QStringLiteral("objects_") + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QString first;
        const Writer w{name, [&](const QString &target) {
                           const Outcome r = Line(name + QLatin1Char(' ') + target);
                           if (first.isEmpty())
                               first = r.words.section(QLatin1Char('\n'), 0, 0);
                           return r;
                       }};
        if (Sweep(w, folder, QStringLiteral(".dat"), broken, cases))
            ++writers;
        else
            unreached << name + QStringLiteral(" (") + first + QLatin1Char(')');
    }
    EXPECT_TRUE(unreached.isEmpty()) << unreached.join(QStringLiteral("; ")).toStdString();
    Report("verbs of solids, contours and snakes", writers, cases, unreached, broken);
}

// An offsets view's station file, cut from the workboat's X contours: a
// write that fails leaves no part of it and is told as the view tells it
// when it closes (a full disk as a full disk, not as a file that would not
// open); the next view's file is written.
TEST_F(WriterFailuresTest, TheOffsetsViewsStationFileFailsCleanlyAndTheNextOneIsWritten)
{
    QStringList broken;
    int cases = 0;
    const QString folder = dir.filePath(QStringLiteral("stations"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Writer stations{QStringLiteral("offsets view station file"), [&](const QString &target) {
                              OffsetsStations made;
                              int problems = 0;
                              const int code = WriteOffsetsStationFile(doc, target, made, problems);
                              return Outcome{code == 0 && !made.stationEnds.empty(),
                                             code ? COffsetsView::FailureText(code, false, target) : QString()};
                          }};
    ASSERT_TRUE(Sweep(stations, folder, QStringLiteral(".3DA"), broken, cases));
    const QString full = folder + QStringLiteral("/full.3DA");
    Outcome r;
    {
        FileSizeLimit limit(rlim_t(QFileInfo(folder + QStringLiteral("/out.3DA")).size() / 2));
        r = stations.run(full);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.words.contains(QLatin1String("full")) && !r.words.contains(QLatin1String("Can't open")))
        << r.words.toStdString();
    Report("offsets view station file", 1, cases, {}, broken);
}

// The document's own writers: Save As, Save Copy As, a report view's Save
// As Text and the component save, with the name the file prompt answers.
TEST_F(WriterFailuresTest, EveryDocumentSaveFailsTruthfullyAndTheNextSaveSucceeds)
{
    QStringList broken, unreached;
    int writers = 0, cases = 0;
    const struct {
        const char *name;
        bool replace;
    } saves[] = {{"File > Save As", true}, {"File > Save Copy As", false}};
    for (const auto &s : saves) {
        const QString folder = dir.filePath(QString::fromLatin1(s.name).remove(QLatin1Char(' ')).remove(QLatin1Char('>')));
        ASSERT_TRUE(QDir().mkpath(folder));
        const Writer w{QString::fromLatin1(s.name), [&](const QString &target) {
                           const qsizetype told = host.told.size();
                           host.chosen = {target};
                           // A question (replace the file, make it writable) is answered yes.
                           host.answers = {kAnswerYes, kAnswerYes};
                           const bool ok = doc->DoSave(QString(), s.replace);
                           return Outcome{ok, host.told.mid(told).join(QLatin1Char('\n'))};
                       }};
        if (Sweep(w, folder, QStringLiteral(".vz2"), broken, cases))
            ++writers;
        else
            unreached << w.name;
    }
    // Save As Text of a report view.
    const QString shown = dir.filePath(QStringLiteral("shown.txt"));
    {
        QFile f(shown);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            f.write("  a line of a report shown in its view\n");
    }
    auto *view = new CFixedEditView(shown, QStringLiteral("Mass Properties"), {}, false);
    doc->AddView(view);
    const QString textFolder = dir.filePath(QStringLiteral("text"));
    ASSERT_TRUE(QDir().mkpath(textFolder));
    const Writer saveText{QStringLiteral("Report view > Save As Text"), [&](const QString &target) {
                              const qsizetype told = host.told.size();
                              host.chosen = {target};
                              const bool ok = view->OnSaveAsText();
                              return Outcome{ok, host.told.mid(told).join(QLatin1Char('\n'))};
                          }};
    if (Sweep(saveText, textFolder, QStringLiteral(".TXT"), broken, cases))
        ++writers;
    else
        unreached << saveText.name;
    doc->RemoveView(view);
    delete view;

    // File > Component > Save of a selected surface.
    Select({"transom"});
    const QString folder = dir.filePath(QStringLiteral("component"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Writer component{QStringLiteral("File > Component > Save"), [&](const QString &target) {
                               const qsizetype told = host.told.size();
                               host.chosen = {target};
                               host.answers = {kAnswerYes, kAnswerYes};
                               doc->OnComponentSave();
                               const QStringList words = host.told.mid(told);
                               return Outcome{!words.isEmpty() && words.last() == QStringLiteral("File saved: ") + target,
                                              words.join(QLatin1Char('\n'))};
                           }};
    if (Sweep(component, folder, QStringLiteral(".VC2"), broken, cases))
        ++writers;
    else
        unreached << component.name;
    Report("document saves", writers, cases, unreached, broken);
}

// File > Save to the model's own name: the save replaces the file the
// model was opened from. A full disk, a folder that takes no file and a
// folder put in the file's place are each told in words that name the
// file; the model's file is left as it was (or the folder where it was),
// nothing else is left beside it but the history's lines; the next save
// writes the file.
TEST_F(WriterFailuresTest, SaveToTheModelsOwnNameFailsTruthfullyAndTheNextSaveSucceeds)
{
    QStringList broken;
    int cases = 0;
    const QString own = doc->GetPathName();
    ASSERT_FALSE(own.isEmpty());
    const QString folder = QFileInfo(own).absolutePath();
    const QString history = QFileInfo(doc->GetHistoryFileName()).fileName();
    const qint64 size = QFileInfo(own).size();
    ASSERT_GT(size, 0);
    // The snapshot of the folder without the history, which every save may
    // add a line to.
    auto snapshot = [&] {
        auto all = Snapshot(folder);
        if (!history.isEmpty())
            all.erase(history);
        return all;
    };
    auto save = [&] {
        const qsizetype told = host.told.size();
        host.answers = {kAnswerYes, kAnswerYes};
        const bool ok = doc->OnFileSave();
        return Outcome{ok, host.told.mid(told).join(QLatin1Char('\n'))};
    };
    for (Kind kind : kKinds) {
        const QString k = QString::fromLatin1(KindName(kind));
        // A change, so that the save has something new to write.
        const QByteArray previous = ReadAllOf(own);
        ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("SetFloat s2p1 2 %1").arg(1.625 + cases), true,
                                        CommandSource::CommandFile),
                  0);
        QByteArray old;
        if (kind == Kind::TargetIsFolder) {
            old = Snapshot(folder)[QFileInfo(own).fileName()];
            ASSERT_TRUE(QFile::remove(own));
            ASSERT_TRUE(QDir().mkpath(own));
        }
        const auto before = snapshot();
        ++cases;
        Outcome r;
        if (kind == Kind::FullDisk) {
            FileSizeLimit limit(rlim_t(size / 2));
            EXPECT_TRUE(limit.ok());
            r = save();
        } else if (kind == Kind::ReadOnlyFolder) {
            ReadOnlyFolder readOnly(folder);
            EXPECT_TRUE(readOnly.ok());
            r = save();
        } else {
            r = save();
        }
        if (r.ok)
            broken << k + QStringLiteral(": answered success: ") + r.words;
        if (!r.words.contains(QFileInfo(own).fileName()))
            broken << k + QStringLiteral(": the message names no file: ") + r.words;
        const QString changed = Differences(before, snapshot());
        if (!changed.isEmpty())
            broken << k + QStringLiteral(": ") + changed;
        if (kind == Kind::TargetIsFolder) {
            QDir(own).removeRecursively();
            QFile f(own);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        ++cases;
        r = save();
        const QByteArray written = ReadAllOf(own);
        if (!r.ok || written.isEmpty() || written == previous)
            broken << QStringLiteral("after ") + k + QStringLiteral(": the next save failed: ") + r.words;
    }
    // A FIFO put in the model file's place: refused in words that name it,
    // never written into nor replaced; the file back, the next save writes.
    {
        const QByteArray old = ReadAllOf(own);
        ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("SetFloat s2p1 2 %1").arg(1.625 + cases), true,
                                        CommandSource::CommandFile),
                  0);
        ASSERT_TRUE(QFile::remove(own));
        Outcome r;
        {
            FifoTarget fifo(own);
            ASSERT_TRUE(fifo.ok());
            const auto before = snapshot();
            ++cases;
            r = save();
            if (r.ok)
                broken << QStringLiteral("FIFO: answered success: ") + r.words;
            if (!r.words.contains(QFileInfo(own).fileName()))
                broken << QStringLiteral("FIFO: the message names no file: ") + r.words;
            if (fifo.Drained() > 0)
                broken << QStringLiteral("FIFO: wrote %1 bytes into it").arg(fifo.Drained());
            const QString changed = Differences(before, snapshot());
            if (!changed.isEmpty())
                broken << QStringLiteral("FIFO: ") + changed;
        }
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        ++cases;
        r = save();
        const QByteArray written = ReadAllOf(own);
        if (!r.ok || written.isEmpty() || written == old)
            broken << QStringLiteral("after FIFO: the next save failed: ") + r.words;
    }
    Report("save to the model's own name", 1, cases, {}, broken);
}

// The document's routines that write a file the window side or a verb
// names: the offsets file in each of its layouts and the reports that are
// written again into their view's file.
TEST_F(WriterFailuresTest, EveryDocumentFileRoutineFailsCleanlyAndTheNextWriteSucceeds)
{
    QStringList broken, unreached;
    int writers = 0, cases = 0;
    std::vector<Writer> routines;
    const struct {
        const char *name;
        int layout;
    } layouts[] = {{"offsets file OFE", 1}, {"offsets file OF4", 2}, {"offsets file ASCPIAS", 3}};
    for (const auto &l : layouts)
        routines.push_back({QString::fromLatin1(l.name),
                            [this, layout = l.layout](const QString &target) {
                                const int code = SaveOffsetsFile(doc, target, 0.0, layout, false, nullptr);
                                return Outcome{code == 0, QStringLiteral("code %1").arg(code)};
                            },
                            false});
    const struct {
        const char *name;
        bool (*write)(CVzfDoc *, const QString &);
    } reports[] = {{"mass properties report", RewriteMassPropertiesReport},
                   {"weight schedule report", RewriteWeightScheduleReport},
                   {"hydrostatics report", RewriteHydrostaticsReport}};
    for (const auto &r : reports)
        routines.push_back({QString::fromLatin1(r.name),
                            [this, write = r.write](const QString &target) {
                                return Outcome{write(doc, target), QString()};
                            },
                            false});
    int i = 0;
    for (const Writer &w : routines) {
        const QString folder = dir.filePath(QStringLiteral("r%1").arg(++i));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (Sweep(w, folder, QStringLiteral(".txt"), broken, cases))
            ++writers;
        else
            unreached << w.name;
    }
    EXPECT_GE(writers, 3);
    Report("document file routines", writers, cases, unreached, broken);
}

// The writers that need an offsets view's stations: File/Save Offsets in
// its three layouts (the name the file prompt answers, the words told to
// the user) and the hydrostatics report written again into its file. The
// stations are cut from the workboat and handed to the document as an open
// offsets view hands them.
TEST_F(WriterFailuresTest, TheMenusOffsetsFilesAndTheHydrostaticsReportFailTruthfully)
{
    OffsetsStations made;
    int problems = 0;
    const QString stationFile = here.filePath(QStringLiteral("stations.3DA"));
    ASSERT_EQ(WriteOffsetsStationFile(doc, stationFile, made, problems), 0);
    ASSERT_FALSE(made.stationEnds.empty());
    made.fileName = stationFile;
    OffsetsState &st = OffsetsStateOf(doc);
    st.chosen = true;
    st.fileName = stationFile;
    st.stationEnds = made.stationEnds;
    st.knuckles = made.knuckles;
    st.badStations = made.badStations;
    st.badX = made.badX;
    st.viewOpen = true;

    std::vector<Writer> writers;
    const char *layouts[] = {"OFE", "OF4", "ASCPIAS"};
    for (int layout = 1; layout <= 3; ++layout)
        writers.push_back({QStringLiteral("File/Save Offsets/") + QLatin1String(layouts[layout - 1]),
                           [this, &made, layout](const QString &target) {
                               const qsizetype told = host.told.size();
                               host.chosen = {target};
                               // Every station is kept.
                               host.answers = {kAnswerNo, kAnswerYes};
                               const int code = SaveOffsetsFromStations(doc, made, layout);
                               return Outcome{code == 0, host.told.mid(told).join(QLatin1Char('\n'))};
                           }});
    writers.push_back({QStringLiteral("hydrostatics report"),
                       [this](const QString &target) { return Outcome{RewriteHydrostaticsReport(doc, target), {}}; },
                       false});
    QStringList broken, unreached;
    int reached = 0, cases = 0, i = 0;
    for (const Writer &w : writers) {
        const QString folder = dir.filePath(QStringLiteral("stations%1").arg(++i));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (Sweep(w, folder, QStringLiteral(".txt"), broken, cases))
            ++reached;
        else
            unreached << w.name;
    }
    EXPECT_TRUE(unreached.isEmpty()) << unreached.join(QStringLiteral("; ")).toStdString();
    Report("offsets files of the menu and the hydrostatics report", reached, cases, unreached, broken);
    st.viewOpen = false;
}

} // namespace

namespace {

// The undo image, written beside the model after each change: it meets a
// full disk, a folder that takes no file and a folder where its file goes.
// Each failure is told in words that name the image's file, leaves the
// folder as it was, and the next image is written.
TEST_F(WriterFailuresTest, AnUndoImageThatCannotBeWrittenIsToldAndTheNextOneIsWritten)
{
    QStringList broken;
    int cases = 0;
    auto nextSlot = [&] {
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            if (!QFileInfo::exists(doc->UndoSlotPath(i)))
                return doc->UndoSlotPath(i);
        return QString();
    };
    ASSERT_EQ(doc->SaveUndoImage(), 1);
    const qint64 size = QFileInfo(doc->UndoSlotPath(0)).size();
    ASSERT_GT(size, 0);
    for (Kind kind : kKinds) {
        const QString k = QString::fromLatin1(KindName(kind));
        const QString slot = nextSlot();
        ASSERT_FALSE(slot.isEmpty());
        if (kind == Kind::TargetIsFolder)
            QDir().mkpath(slot);
        const auto before = Snapshot(dir.path());
        const qsizetype told = host.told.size();
        ++cases;
        if (kind == Kind::FullDisk) {
            FileSizeLimit limit(rlim_t(size / 2));
            doc->SaveUndoImage();
        } else if (kind == Kind::ReadOnlyFolder) {
            ReadOnlyFolder readOnly(dir.path());
            doc->SaveUndoImage();
        } else {
            doc->SaveUndoImage();
        }
        const QString words = host.told.mid(told).join(QLatin1Char('\n'));
        if (!words.contains(QFileInfo(slot).fileName()))
            broken << k + QStringLiteral(": the message names no file: ") + words;
        const QString changed = Differences(before, Snapshot(dir.path()));
        if (!changed.isEmpty())
            broken << k + QStringLiteral(": ") + changed;
        if (kind == Kind::TargetIsFolder)
            QDir(slot).removeRecursively();
        ++cases;
        const QString next = nextSlot();
        const qsizetype toldNext = host.told.size();
        doc->SaveUndoImage();
        if (QFileInfo(next).size() == 0 || host.told.size() != toldNext)
            broken << QStringLiteral("after ") + k + QStringLiteral(": the next image was not written: ") +
                          host.told.mid(toldNext).join(QLatin1Char('|'));
    }
    // A FIFO where the next image goes: told in words that name it, never
    // written into nor replaced; the next image is written.
    {
        const QString slot = nextSlot();
        ASSERT_FALSE(slot.isEmpty());
        {
            FifoTarget fifo(slot);
            ASSERT_TRUE(fifo.ok());
            const auto before = Snapshot(dir.path());
            const qsizetype told = host.told.size();
            ++cases;
            doc->SaveUndoImage();
            const QString words = host.told.mid(told).join(QLatin1Char('\n'));
            if (!words.contains(QFileInfo(slot).fileName()))
                broken << QStringLiteral("FIFO: the message names no file: ") + words;
            if (fifo.Drained() > 0)
                broken << QStringLiteral("FIFO: wrote %1 bytes into it").arg(fifo.Drained());
            const QString changed = Differences(before, Snapshot(dir.path()));
            if (!changed.isEmpty())
                broken << QStringLiteral("FIFO: ") + changed;
        }
        ++cases;
        const QString next = nextSlot();
        const qsizetype toldNext = host.told.size();
        doc->SaveUndoImage();
        if (QFileInfo(next).size() == 0 || host.told.size() != toldNext)
            broken << QStringLiteral("after FIFO: the next image was not written: ") +
                          host.told.mid(toldNext).join(QLatin1Char('|'));
    }
    Report("undo image", 1, cases, {}, broken);
}

} // namespace

namespace {

// The program's profile, kept open for the session: a write that meets a
// full disk, a folder that takes no file or a folder in the file's place
// answers false and leaves the file as it was; once the file can be
// written again, the next write of the same profile succeeds.
TEST(ProfileWriterFailures, AFailedWriteIsAnsweredAndTheNextOneSucceeds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/vezrawin.ini");
    platform::Profile profile(QString(), QString(), file);
    ASSERT_TRUE(profile.writeString(QStringLiteral("Settings"), QStringLiteral("Start"), QStringLiteral("first")));
    ASSERT_TRUE(profile.sync());
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 0);
    QStringList broken;
    int n = 0;
    for (Kind kind : kKinds) {
        const QString k = QString::fromLatin1(KindName(kind));
        const QString value = QStringLiteral("a value long enough to need more room %1").arg(++n);
        QByteArray old;
        if (kind == Kind::TargetIsFolder) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            old = f.readAll();
            f.close();
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        }
        const auto before = Snapshot(folder);
        bool ok = true;
        if (kind == Kind::FullDisk) {
            FileSizeLimit limit(rlim_t(size / 2));
            ok = profile.writeString(QStringLiteral("Settings"), QStringLiteral("Value"), value) && profile.sync();
        } else if (kind == Kind::ReadOnlyFolder) {
            ReadOnlyFolder readOnly(folder);
            ok = profile.writeString(QStringLiteral("Settings"), QStringLiteral("Value"), value) && profile.sync();
        } else {
            ok = profile.writeString(QStringLiteral("Settings"), QStringLiteral("Value"), value) && profile.sync();
        }
        if (ok)
            broken << k + QStringLiteral(": answered success");
        const QString changed = Differences(before, Snapshot(folder));
        if (!changed.isEmpty())
            broken << k + QStringLiteral(": ") + changed;
        if (kind == Kind::TargetIsFolder) {
            QDir(file).removeRecursively();
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const QString next = QStringLiteral("written after %1").arg(n);
        if (!profile.writeString(QStringLiteral("Settings"), QStringLiteral("Next"), next) || !profile.sync() ||
            !QString::fromUtf8(Snapshot(folder)[QStringLiteral("vezrawin.ini")]).contains(next))
            broken << QStringLiteral("after ") + k + QStringLiteral(": the next write failed");
    }
    // A FIFO in the file's place: the write answers false, nothing goes
    // into the FIFO and it stays; the file back, the next write succeeds.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray old = f.readAll();
        f.close();
        ASSERT_TRUE(QFile::remove(file));
        {
            FifoTarget fifo(file);
            ASSERT_TRUE(fifo.ok());
            const auto before = Snapshot(folder);
            if (profile.writeString(QStringLiteral("Settings"), QStringLiteral("Value"), QStringLiteral("fifo")) &&
                profile.sync())
                broken << QStringLiteral("FIFO: answered success");
            if (fifo.Drained() > 0)
                broken << QStringLiteral("FIFO: wrote %1 bytes into it").arg(fifo.Drained());
            const QString changed = Differences(before, Snapshot(folder));
            if (!changed.isEmpty())
                broken << QStringLiteral("FIFO: ") + changed;
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        if (!profile.writeString(QStringLiteral("Settings"), QStringLiteral("Next"), QStringLiteral("after the FIFO")) ||
            !profile.sync() ||
            !QString::fromUtf8(Snapshot(folder)[QStringLiteral("vezrawin.ini")]).contains(QStringLiteral("after the FIFO")))
            broken << QStringLiteral("after FIFO: the next write failed");
    }
    Report("profile", 1, 8, {}, broken);
}

} // namespace

namespace {

namespace pa = platform::automation;

// File/Export 3D/POV Triangles: the scene seen from a view's camera.
constexpr int kPovCommand = 32971;

// The 3-D exports by their other roads: each File > Export 3D command of the
// command table run in process (its options dialogs accepted as they open,
// the save prompt answered with the target), and each Model member
// Export<format>File or Export3D<format>File that exists, under the same
// rule as the verbs.
class ExportRoadFailures : public CorviewFixture {
protected:
    void SetUp() override
    {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Settings]\nSaveDialogs=yes\nWholeModelOutput=yes\n"));
        const QString path = dir.filePath(QStringLiteral("model/workboat.vz2"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("model"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        // The STL summary goes to the current folder: one of the test's own.
        previous = QDir::currentPath();
        ASSERT_TRUE(here.isValid() && QDir::setCurrent(here.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        platform::SetFileDialogHook({});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    Outcome Menu(int id, const QString &target)
    {
        const size_t told = messages.size();
        platform::SetFileDialogHook([target](const QString &, const QString &) { return target; });
        AcceptDialogs accept;
        const int code = OnFileExport3D(*doc, id, nullptr);
        QStringList words;
        for (size_t i = told; i < messages.size(); ++i)
            words << messages[i].text;
        return Outcome{code == 0, words.join(QLatin1Char('\n'))};
    }
    bool HasMember(const QString &member)
    {
        CProgramAutomationApp programApp(*app);
        corview::automation::AutomationHost host(programApp);
        corview::automation::CModelAuto model(host, doc);
        return model.Lookup(member.toLower()) != 0;
    }
    Outcome Member(const QString &member, const QVariantList &args)
    {
        CProgramAutomationApp programApp(*app);
        corview::automation::AutomationHost host(programApp);
        corview::automation::CModelAuto model(host, doc);
        QVariant result;
        pa::Error e;
        const double tolerance = kx_GetModelSize(doc->Model()) * 5e-6;
        if (!model.Invoke(QStringLiteral("exporttolerance"), pa::CallKind::PropertyPut, {tolerance}, result, e) ||
            e.IsSet())
            return Outcome{false, e.Text()};
        const bool ok = model.Invoke(member.toLower(), pa::CallKind::Method, args, result, e) && !e.IsSet();
        return Outcome{ok, e.Text()};
    }

    CVzfDoc *doc = nullptr;
    QTemporaryDir here;
    QString previous;
};

TEST_F(ExportRoadFailures, EveryMenuAndAutomationExportFailsTruthfullyAndTheNextWriteSucceeds)
{
    QStringList broken, unreached;
    int writers = 0, cases = 0, n = 0;
    for (const CommandRow &row : CommandTable::Program().Rows()) {
        const QString name = QString::fromLatin1(row.name);
        if (!name.startsWith(QStringLiteral("File/Export 3D/")))
            continue;
        if (row.id == kPovCommand) {
            unreached << name + QStringLiteral(" (a view's command)");
            continue;
        }
        const QString format = name.section(QLatin1Char('/'), 2).section(QLatin1Char(' '), 0, 0);
        const QString ext = QLatin1Char('.') + format.toLower();
        std::vector<Writer> roads;
        const int id = row.id;
        roads.push_back({QStringLiteral("menu ") + name, [this, id](const QString &target) { return Menu(id, target); }});
        for (const QString &member : {QStringLiteral("Export%1File").arg(format),
                                      QStringLiteral("Export3D%1File").arg(format)})
            if (HasMember(member)) {
                const bool dxf = format == QStringLiteral("DXF");
                roads.push_back({QStringLiteral("Model.") + member, [this, member, dxf](const QString &target) {
                                     QVariantList args{target};
                                     if (dxf)
                                         args << QVariant::fromValue<qint16>(0) << false << false
                                              << QVariant::fromValue<qint16>(0) << QVariant::fromValue<qint16>(0);
                                     return Member(member, args);
                                 }});
            }
        for (const Writer &w : roads) {
            const QString folder = dir.filePath(QStringLiteral("e%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            // The command writes a private file first, then asks where it goes.
            const bool menu = w.name.startsWith(QStringLiteral("menu "));
            if (Sweep(w, folder, ext, broken, cases, menu ? QStringLiteral("/~VZ.") : QString())) {
                ++writers;
                std::printf("export road swept: %s\n", qPrintable(w.name));
            } else {
                unreached << w.name;
            }
        }
    }
    EXPECT_GE(writers, 9);
    Report("3-D export roads", writers, cases, unreached, broken);
}

} // namespace
