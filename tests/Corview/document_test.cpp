// The model document as users meet it: open with backups and the first
// undo image, save through a temporary file (a failed write keeps the file
// and the modified mark), the undo ring's ages and levels, and the history
// log's lines.
#include "document/doc_template.h"
#include "document/model_settings.h"
#include "document/transform_commands.h"
#include "document/vzf_doc.h"
#include <platform/file_dialog.h>

#include "support/fixture.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/iges.h>
#include <kxkernel/hydrostatics.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DocumentTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        model = Path(QStringLiteral("hull.vz2"));
        ASSERT_TRUE(WriteAll(model, SmallModelText()));
    }
    CVzfDoc *Open(const QString &path) { return app->ModelTemplate()->OpenDocumentFile(path); }
    void Close(CVzfDoc *doc) {
        doc->OnCloseDocument();
        delete doc;
    }
    // Moves point a to x and registers the change as a command does.
    static void MoveA(CVzfDoc *doc, double x) {
        kx_OBJ a = kx_GetObjectFromName(doc->Model(), "a");
        ASSERT_NE(a, nullptr);
        kx_SetObjectReal(a, 0, x);
        kx_InvalidateObjectAndDependencies(a);
        doc->SaveUndoImage();
    }
    static double AX(CVzfDoc *doc) {
        double p[3] = {-1, -1, -1};
        kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "a"), p);
        return p[0];
    }
    static std::vector<int> Ages(CVzfDoc *doc) {
        std::vector<int> a;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            a.push_back(doc->UndoAge(i));
        return a;
    }
    QStringList HistoryTexts() const {
        QStringList out;
        const QString text = QString::fromLatin1(ReadAll(Path(QStringLiteral("hull.HST"))));
        const QRegularExpression line(QStringLiteral("^[ 12]\\d:\\d\\d:\\d\\d (.*)$"));
        for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            out << m.captured(1);
        }
        return out;
    }
    QString model;
};

} // namespace

TEST_F(DocumentTest, OpenRotatesBackupsAndCloseWithoutSaveRestoresTheFirst) {
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("hull.BK1")), "older backup"));
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("hull.BK2"))), QByteArray("older backup"));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("hull.BK1"))), SmallModelText());
    // The first undo image is a byte copy of the opened file.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("hull.AS0"))), SmallModelText());
    EXPECT_EQ(doc->CurrentLevel(), 10);
    EXPECT_EQ(doc->UndoAge(0), 10);
    EXPECT_FALSE(doc->IsModified());
    MoveA(doc, 1.0);
    Close(doc);
    // Not saved: the backup from before the open is back, the second is gone,
    // and so are the undo images.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("hull.BK1"))), QByteArray("older backup"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.BK2"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.AS0"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.AS1"))));
}

TEST_F(DocumentTest, SaveWritesTheKernelWritersTextAndKeepsTheBackupOfTheOpen) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 2.5);
    ASSERT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->OnFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->SavedSinceOpen());
    const QString ref = Path(QStringLiteral("reference.vz2"));
    ASSERT_EQ(kx_SaveModelToFile(QFile::encodeName(ref).constData(), doc->Model(), 1, 1), 0);
    EXPECT_EQ(ReadAll(model), ReadAll(ref));
    EXPECT_TRUE(ReadAll(model).contains("AbsPoint a 12 1 / 2.500 "));
    Close(doc);
    // Saved since open: the first backup keeps the file as it was opened.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("hull.BK1"))), SmallModelText());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.BK2"))));
    // No temporary file is left beside the model.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    for (const QString &f : left)
        EXPECT_FALSE(f.contains(QLatin1String("hull.vz2."))) << f.toStdString();
}

TEST_F(DocumentTest, FailedWriteLeavesTheFileIntactAndTheDocumentModified) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 3.0);
    // Files may not grow past 40 bytes while saving: the write fails after
    // the temporary file was opened.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 40;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = doc->OnSaveDocument(model);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->SavedSinceOpen());
    EXPECT_EQ(ReadAll(model), SmallModelText());
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.startsWith(QLatin1String("Can't write the file for Save:\n") + model));
    // The message ends with what the user can do.
    EXPECT_TRUE(messages.back().text.endsWith(QLatin1String(
        "\n\nThe model stays open: make room on the disk and save again, or save it in another folder with "
        "File/Save As.")))
        << messages.back().text.toStdString();

    // A target that cannot be opened (a folder of that name).
    messages.clear();
    const QString blocked = Path(QStringLiteral("blocked.vz2"));
    QDir().mkpath(blocked);
    EXPECT_FALSE(doc->OnSaveDocument(blocked));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].text.toStdString(),
        (QLatin1String("Can't open the file for Save:\n") + blocked +
         QLatin1String("\n\nIs a directory.\n\nThe model has not been saved and stays open: save it under "
                       "another name or in another folder with File/Save As."))
            .toStdString());
    EXPECT_TRUE(doc->IsModified());

    messages.clear();
    EXPECT_FALSE(doc->OnSaveDocument(Path(QStringLiteral("hull.txt"))));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Can't save with extension other than VZ2.")});
    Close(doc);
}

// A save that fails keeps the temporary objects (a copy made by TempCopy)
// and the files made for them; a save that succeeds leaves them out of the
// file and then destroys them.
TEST_F(DocumentTest, ASaveThatFailsKeepsTheTemporaryObjects) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    const QString points = Path(QStringLiteral("copy.3DA"));
    ASSERT_TRUE(WriteAll(points, "0 0 0 0\n2 1 0 0\n2 1 1 0\n"));
    const std::string record =
        "WireFrame temp_1 3 1 / \"" + QFile::encodeName(points).toStdString() + "\" * ;";
    kx_OBJ wire = kx_CreateObjectFromSyntax(doc->Model(), record.c_str(), nullptr);
    ASSERT_NE(wire, nullptr);
    kx_SetObjectFormatted(wire, 1);
    doc->AddTempObject(wire, points);
    MoveA(doc, 4.0);
    const QString blocked = Path(QStringLiteral("blocked.vz2"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    struct Case {
        const char *what;
        std::function<bool()> save;
    };
    const Case failures[] = {
        {"a target that cannot be opened", [&] { return doc->OnSaveDocument(blocked); }},
        {"a write that fails on the way",
         [&] {
             // Files may not grow past 40 bytes while saving.
             struct rlimit old {};
             getrlimit(RLIMIT_FSIZE, &old);
             auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
             struct rlimit small = old;
             small.rlim_cur = 40;
             setrlimit(RLIMIT_FSIZE, &small);
             const bool saved = doc->OnSaveDocument(model);
             setrlimit(RLIMIT_FSIZE, &old);
             std::signal(SIGXFSZ, oldHandler);
             return saved;
         }},
    };
    for (const Case &c : failures) {
        EXPECT_FALSE(c.save()) << c.what;
        EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "temp_1"), wire) << c.what;
        ASSERT_EQ(doc->TempObjects().size(), 1u) << c.what;
        EXPECT_EQ(doc->TempObjects()[0], wire) << c.what;
        EXPECT_TRUE(kx_GetObjectFormatted(wire)) << c.what;
        EXPECT_TRUE(QFile::exists(points)) << c.what;
        EXPECT_TRUE(doc->IsModified()) << c.what;
    }
    EXPECT_EQ(ReadAll(model), SmallModelText());
    ASSERT_TRUE(doc->OnSaveDocument(model));
    const QByteArray saved = ReadAll(model);
    EXPECT_TRUE(saved.contains("AbsPoint a 12 1 / 4.000 ")) << saved.constData();
    EXPECT_FALSE(saved.contains("WireFrame")) << saved.constData();
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "temp_1"), nullptr);
    EXPECT_TRUE(doc->TempObjects().empty());
    EXPECT_FALSE(QFile::exists(points));
    Close(doc);
}

TEST_F(DocumentTest, UndoRingAgesLevelsAndRedoDroppedByANewChange) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    for (int i = 1; i <= 3; ++i)
        MoveA(doc, i);
    EXPECT_EQ(Ages(doc), (std::vector<int>{7, 8, 9, 10, -1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("hull.AS3"))));
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());

    doc->OnEditUndo();
    EXPECT_EQ(doc->CurrentLevel(), 9);
    EXPECT_DOUBLE_EQ(AX(doc), 2.0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->CanRedo());
    doc->OnEditUndo();
    doc->OnEditUndo();
    EXPECT_EQ(doc->CurrentLevel(), 7);
    EXPECT_DOUBLE_EQ(AX(doc), 0.0);
    // Back at the state of the open: not modified, and the oldest image.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->CanUndo());
    doc->OnEditRedo();
    EXPECT_EQ(doc->CurrentLevel(), 8);
    EXPECT_DOUBLE_EQ(AX(doc), 1.0);
    EXPECT_TRUE(doc->IsModified());

    // A change now drops the images that could have been redone.
    MoveA(doc, 5);
    EXPECT_EQ(Ages(doc), (std::vector<int>{8, 9, 10, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.AS3"))));
    EXPECT_FALSE(doc->CanRedo());
    EXPECT_EQ(doc->CurrentLevel(), 10);
    Close(doc);
}

TEST_F(DocumentTest, TenChangesOverwriteTheImageOfTheOpen) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    for (int i = 1; i <= 10; ++i)
        MoveA(doc, i);
    EXPECT_EQ(Ages(doc), (std::vector<int>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    int undos = 0;
    while (doc->CanUndo()) {
        doc->OnEditUndo();
        ++undos;
    }
    EXPECT_EQ(undos, 9);
    EXPECT_DOUBLE_EQ(AX(doc), 1.0);
    Close(doc);
}

TEST_F(DocumentTest, UndoImageFailuresNeverLoseTheModel) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 1);
    // The next slot cannot be written: the slot is emptied and said so.
    QDir().mkpath(Path(QStringLiteral("hull.AS2")));
    messages.clear();
    MoveA(doc, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Ages(doc), (std::vector<int>{8, 9, -1, -1, -1, -1, -1, -1, -1, -1}));
    // Undo goes back to the newest image that was written.
    doc->OnEditUndo();
    EXPECT_DOUBLE_EQ(AX(doc), 1.0);
    EXPECT_FALSE(doc->CanRedo());
    QDir(Path(QStringLiteral("hull.AS2"))).removeRecursively();

    // An image that cannot be read back: the model in memory stays.
    MoveA(doc, 4);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("hull.AS1")), "Vesmar 1.34 \nBeginModel;\nAbsPoint a 1 1 / 0 "));
    messages.clear();
    const int level = doc->CurrentLevel();
    ASSERT_FALSE(doc->GetHistoryFileName().isEmpty());
    const QByteArray historyBefore = ReadAll(doc->GetHistoryFileName());
    doc->OnEditUndo();
    EXPECT_EQ(doc->CurrentLevel(), level);
    EXPECT_DOUBLE_EQ(AX(doc), 4.0);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("Failed to read undo file, error #")));
    // The object errors of the unread image went with it: the history
    // holds none for the model that stayed.
    const QByteArray added = ReadAll(doc->GetHistoryFileName()).mid(historyBefore.size());
    EXPECT_FALSE(added.contains("Error ")) << added.toStdString();
    EXPECT_FALSE(added.contains("Read error")) << added.toStdString();
    // Nor was anything undone.
    EXPECT_FALSE(added.contains("Edit/Undo")) << added.toStdString();
    Close(doc);
}

TEST_F(DocumentTest, DisableUndoKeepsNoImages) {
    app->m_settings.disableUndo = true;
    app->SyncDocSettings();
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 1);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.AS0"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.AS1"))));
    Close(doc);
}

TEST_F(DocumentTest, HistoryLinesOfOpenUndoRedoSaveAndClose) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 1);
    doc->OnEditUndo();
    doc->AnnotateHistory(QStringLiteral(" \t\n "));
    doc->OnEditRedo();
    ASSERT_TRUE(doc->OnFileSave());
    doc->AnnotateHistory(QStringLiteral("  faired the bilge\n"));
    MoveA(doc, 2);
    Close(doc);
    const QStringList lines = HistoryTexts();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QString(55, QLatin1Char('=')));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-[A-Z][a-z][a-z]-\\d{4} File/Open ") +
                                   QRegularExpression::escape(model) + QLatin1Char('$'))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Edit/Undo"));
    EXPECT_EQ(lines[3], QStringLiteral("Edit/Redo"));
    EXPECT_EQ(lines[4], QStringLiteral("File/Save: ") + model);
    EXPECT_EQ(lines[5], QStringLiteral("faired the bilge"));
    EXPECT_EQ(lines[6], QStringLiteral("File/Close WITHOUT SAVE"));
    EXPECT_EQ(HistoryLine(9, 5, 7, QStringLiteral("x")), QStringLiteral(" 9:05:07 x\n"));
    EXPECT_EQ(HistoryLine(21, 41, 17, QStringLiteral("y")), QStringLiteral("21:41:17 y\n"));

    // Opened again later: the same log grows after a new separator.
    doc = Open(model);
    Close(doc);
    const QStringList again = HistoryTexts();
    EXPECT_EQ(again.size(), 10);
    EXPECT_EQ(again[7], QString(55, QLatin1Char('=')));
    EXPECT_EQ(again[9], QStringLiteral("File/Close"));
}

TEST_F(DocumentTest, SaveAsToANewNameStartsANewLogAndRing) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 1);
    const QString other = Path(QStringLiteral("copy.vz2"));
    ASSERT_TRUE(doc->DoSave(other, true));
    EXPECT_EQ(doc->GetPathName(), other);
    EXPECT_EQ(Ages(doc), (std::vector<int>{10, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // The image is the model in memory, every real in full.
    const QString full = Path(QStringLiteral("full.vz2"));
    ASSERT_EQ(kx_SaveModelToFile(QFile::encodeName(full).constData(), doc->Model(), 0, 0), 0);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("copy.AS0"))), ReadAll(full));
    const QStringList log = QString::fromLatin1(ReadAll(Path(QStringLiteral("copy.HST"))))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[1].endsWith(QLatin1String(" hull.vz2 created by File/Save As")) ||
                log[1].endsWith(QLatin1String(" copy.vz2 created by File/Save As")));
    EXPECT_TRUE(log[2].endsWith(QLatin1String(" Original file was: ") + model));
    Close(doc);
}

// A save never writes over a model another window holds, whether the name
// came from the prompt or from a command: neither its file nor, for a model
// of the same name with another extension, the undo images and log that the
// two would share beside it. The refused save keeps its document as it was.
// Makes folder read-only for this process: a read-only bind mount in a mount
// namespace of the test's own when it runs as root (permissions do not stop
// root), the folder's permissions otherwise. False when neither can be done.
static bool MakeFolderReadOnly(const QString &folder) {
    const QByteArray f = QFile::encodeName(folder);
    if (::geteuid() != 0) return ::chmod(f.constData(), 0555) == 0;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

static void MakeFolderWritable(const QString &folder) {
    const QByteArray f = QFile::encodeName(folder);
    if (::geteuid() == 0)
        ::umount2(f.constData(), MNT_DETACH);
    else
        ::chmod(f.constData(), 0755);
}

// A model in a folder that takes no file opens; Save, Save As into that
// folder and the save asked for at closing all fail, keep the model open
// and changed, and say what stopped them and what the user can do.
TEST_F(DocumentTest, SavesAFolderCannotTakeSayWhyAndKeepTheModel) {
    const QString folder = Path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString boat = folder + QStringLiteral("/boat.vz2");
    ASSERT_TRUE(WriteAll(boat, SmallModelText()));
    if (!MakeFolderReadOnly(folder)) GTEST_SKIP() << "the folder cannot be made read-only here";
    answer = platform::IDYES;
    CVzfDoc *doc = Open(boat);
    const QStringList opened = MessageTexts();
    ASSERT_NE(doc, nullptr);
    // On a read-only disk the file cannot be made writable: the Yes is
    // answered with what happened, not left to the save.
    const bool asked = opened.contains(QStringLiteral(
        "This file is read-only.\nMake writable?\n(This will allow you to save changes and keep the same "
        "filename)."));
    if (asked)
        EXPECT_TRUE(
            opened.contains(QStringLiteral("%1 could not be made writable: its folder is read-only.\n\nTo "
                                           "keep your changes, save the model under another name or in "
                                           "another folder with File/Save As.")
                                .arg(boat)))
            << opened.join(QLatin1String("\n--\n")).toStdString();
    MoveA(doc, 5.0);
    const QString remedy = QStringLiteral(
        "\n\nThe model has not been saved and stays open: save it under another name or in another folder "
        "with File/Save As.");
    const QString why = QStringLiteral("\n\nThe folder %1 is read-only.").arg(folder);
    const QString other = folder + QStringLiteral("/copy.vz2");
    struct Case {
        const char *what;
        std::function<bool()> save;
        QString target;
        QStringList asked;
    };
    const Case cases[] = {
        {"File/Save", [&] { return doc->OnFileSave(); }, boat, {}},
        {"File/Save As", [&] { return doc->DoSave(other, true); }, other, {}},
        {"Yes to the question at closing",
         [&] { return doc->SaveModified(); },
         boat,
         {QStringLiteral("Save changes to boat.vz2?")}},
    };
    for (const Case &c : cases) {
        messages.clear();
        EXPECT_FALSE(c.save()) << c.what;
        const QStringList expected = c.asked + QStringList{QStringLiteral("Can't open the file for Save:\n") +
                                                           c.target + why + remedy};
        EXPECT_EQ(MessageTexts().join(QLatin1String("\n--\n")).toStdString(),
                  expected.join(QLatin1String("\n--\n")).toStdString())
            << c.what;
        EXPECT_TRUE(doc->IsModified()) << c.what;
        EXPECT_EQ(doc->GetPathName(), boat) << c.what;
        EXPECT_DOUBLE_EQ(AX(doc), 5.0) << c.what;
    }
    MakeFolderWritable(folder);
    EXPECT_EQ(ReadAll(boat), SmallModelText());
    answer = platform::IDNO;
    Close(doc);
}

// A model of the older format is opened by way of the current-format file
// written beside it: in a read-only folder the refusal says what to do.
TEST_F(DocumentTest, AnOlderModelInAReadOnlyFolderSaysWhereItCanBeOpened) {
    const QString folder = Path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/old.VZF");
    ASSERT_TRUE(WriteAll(old, "Version 0.90\nAbsPoint a 1 1 0 0 0 ;\nEndModel\n"));
    if (!MakeFolderReadOnly(folder)) GTEST_SKIP() << "the folder cannot be made read-only here";
    EXPECT_EQ(Open(old), nullptr);
    MakeFolderWritable(folder);
    const QString converted = folder + QStringLiteral("/old.VZ2");
    EXPECT_EQ(
        MessageTexts().join(QLatin1String("\n--\n")).toStdString(),
        QStringLiteral("Filename %1 changed on load to %2.\n--\nCouldn't make .VZ2 file:\n%2\nAborting "
                       "File/Open.\n\nThe folder %3 is read-only. Copy %1 to a folder you can write to and "
                       "open it there.")
            .arg(old, converted, folder)
            .toStdString());
    EXPECT_FALSE(QFile::exists(converted));
}

// No to making a read-only model writable keeps the mark, and the save
// then leaves the file alone instead of putting a new one in its place.
TEST_F(DocumentTest, ASaveLeavesAFileKeptReadOnlyAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    ASSERT_EQ(::chmod(QFile::encodeName(model).constData(), 0444), 0);
    answer = platform::IDNO;
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(MessageTexts().contains(QStringLiteral(
        "This file is read-only.\nMake writable?\n(This will allow you to save changes and keep the same "
        "filename).")));
    MoveA(doc, 5.0);
    messages.clear();
    EXPECT_FALSE(doc->OnFileSave());
    EXPECT_EQ(
        MessageTexts().join(QLatin1String("\n--\n")).toStdString(),
        (QStringLiteral("Can't open the file for Save:\n") + model +
         QStringLiteral("\n\nFile is write-protected.\n\nThe model has not been saved and stays open: save "
                        "it under another name or in another folder with File/Save As."))
            .toStdString());
    EXPECT_EQ(ReadAll(model), SmallModelText());
    EXPECT_EQ(QFileInfo(model).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
    EXPECT_TRUE(doc->IsModified());
    Close(doc);
}

TEST_F(DocumentTest, SaveUnderTheNameOfAnotherOpenModelIsRefused) {
    for (const char *heldName : {"other.vz2", "other.VC2"}) {
        SCOPED_TRACE(heldName);
        const QString other = Path(QLatin1String(heldName)), target = Path(QStringLiteral("other.vz2"));
        ASSERT_TRUE(WriteAll(other, SmallModelText()));
        CVzfDoc *doc = Open(model);
        CVzfDoc *held = Open(other);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(held, nullptr);
        const QByteArray heldImage = ReadAll(Path(QStringLiteral("other.AS0")));
        const QByteArray heldLog = ReadAll(Path(QStringLiteral("other.HST")));
        ASSERT_FALSE(heldImage.isEmpty());
        ASSERT_FALSE(heldLog.isEmpty());
        MoveA(doc, 4.0);
        messages.clear();
        EXPECT_FALSE(doc->DoSave(target, true));
        EXPECT_EQ(MessageTexts(),
                  QStringList{QStringLiteral("Vesmar cannot replace a model\nwhile it is open.")});
        EXPECT_EQ(ReadAll(other), SmallModelText());
        EXPECT_EQ(ReadAll(Path(QStringLiteral("other.AS0"))), heldImage);
        EXPECT_EQ(ReadAll(Path(QStringLiteral("other.HST"))), heldLog);
        EXPECT_EQ(doc->GetPathName(), model);
        EXPECT_TRUE(doc->IsModified());
        // Its own name is saved as always.
        EXPECT_TRUE(doc->DoSave(model, true));
        EXPECT_FALSE(doc->IsModified());
        Close(held);
        Close(doc);
        for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("other.*")}, QDir::Files))
            QFile::remove(Path(f));
    }
}

// Save Copy As writes the copy and leaves the document as it was: still
// changed (closing asks again), its own file, name, log and ring untouched.
TEST_F(DocumentTest, SaveCopyAsKeepsTheDocumentChanged) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    MoveA(doc, 5.0);
    const QString copy = Path(QStringLiteral("copy.vz2"));
    ASSERT_TRUE(doc->DoSave(copy, false));
    EXPECT_TRUE(ReadAll(copy).contains("AbsPoint a 12 1 / 5.000 "));
    EXPECT_EQ(ReadAll(model), SmallModelText());
    EXPECT_EQ(doc->GetPathName(), model);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->SavedSinceOpen());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("copy.AS0"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("copy.HST"))));
    Close(doc);
}

TEST_F(DocumentTest, ReadErrorsAndHeaderErrorsReachTheDocument) {
    ASSERT_TRUE(WriteAll(model, "Vesmar 1.34 \nUnits: parsecs\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\n"
                                "Frobnicate x 1 1 / a ;\nEndModel;\n"));
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    // The header error is reported in one box.
    bool header = false;
    for (const auto &m : messages)
        header |= m.text.contains(QLatin1String("detected in model file header:\n"));
    EXPECT_TRUE(header);
    Close(doc);
    bool readError = false;
    for (const QString &l : HistoryTexts())
        readError |= l.startsWith(QLatin1String(" Read error "));
    EXPECT_TRUE(readError);
}

// A file that is not a model is refused with the reader's reason: what its
// first line should be and what it is.
TEST_F(DocumentTest, ATextFileIsRefusedWithWhatItsFirstLineShouldBe) {
    struct Case {
        const char *name;
        QByteArray text;
        const char *reason;
    };
    for (const Case &c : {Case{"notes.vz2", "milk\r\n2 eggs\n", "but it reads \"milk\"."},
                          Case{"later.vz2", "Vesmar 2.50\n", "but it reads \"Vesmar 2.50\"."},
                          Case{"empty.vz2", "", "the file is empty."}}) {
        const QString path = Path(QLatin1String(c.name));
        ASSERT_TRUE(WriteAll(path, c.text));
        messages.clear();
        EXPECT_EQ(Open(path), nullptr) << c.name;
        ASSERT_EQ(MessageTexts().size(), 1) << MessageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(MessageTexts()[0].startsWith(QLatin1String("Not a valid model file: "))) << c.name;
        EXPECT_TRUE(MessageTexts()[0].endsWith(QLatin1String(c.reason)))
            << MessageTexts()[0].toStdString();
    }
}

// A name that is no regular file (a FIFO with no writer, a device that never
// ends) is refused with the usual message instead of blocking or reading for
// ever; a FIFO in place of the history log only turns the log off. The alarm
// ends the run should an open ever block.
TEST_F(DocumentTest, OnlyRegularFilesAreOpened) {
    const QString fifo = Path(QStringLiteral("piped.vz2"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = Path(QStringLiteral("zero.vz2"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("hull.HST"))).constData(), 0600), 0);
    ::alarm(20);
    for (const QString &bad : {fifo, zero}) {
        messages.clear();
        EXPECT_EQ(Open(bad), nullptr) << bad.toStdString();
        EXPECT_TRUE(MessageTexts().contains(QStringLiteral("Error opening file ") + bad + QLatin1Char('.')))
            << MessageTexts().join(QLatin1Char('|')).toStdString();
    }
    messages.clear();
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    bool noHistory = false;
    for (const QString &t : MessageTexts())
        noHistory |= t.startsWith(QLatin1String("Couldn't make History file\n"));
    EXPECT_TRUE(noHistory) << MessageTexts().join(QLatin1Char('|')).toStdString();
    Close(doc);
    ::alarm(0);
}

// Names are matched as Linux names files: HULL.VZ2 beside hull.vz2 is
// another model (here in millimetres) and File, Open opens it; only the
// same name is the model already open, and only the same name with
// another extension is refused.
TEST_F(DocumentTest, TemplateMatchesOpenFilesAndRefusesOthers) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    CVzfDoc *match = nullptr;
    EXPECT_EQ(app->ModelTemplate()->MatchDocType(model, &match), CVzfDocTemplate::yesAlreadyOpen);
    EXPECT_EQ(match, doc);
    const QString upper = Path(QStringLiteral("HULL.VZ2"));
    ASSERT_TRUE(WriteAll(upper, QByteArray(SmallModelText()).replace("Units: m kg", "Units: mm g")));
    messages.clear();
    match = nullptr;
    EXPECT_EQ(app->ModelTemplate()->MatchDocType(upper, &match), CVzfDocTemplate::yesNative);
    EXPECT_EQ(match, nullptr);
    CVzfDoc *other = app->OpenDocumentFile(upper);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, doc);
    EXPECT_EQ(other->GetPathName(), upper);
    EXPECT_EQ(kx_GetModelUnits(other->Model()), 7);
    EXPECT_EQ(kx_GetModelUnits(doc->Model()), 2);
    EXPECT_EQ(MessageTexts(), QStringList());
    // Each name finds its own model again.
    EXPECT_EQ(app->OpenDocumentFile(upper), other);
    EXPECT_EQ(app->OpenDocumentFile(model), doc);
    Close(other);
    for (const char *sibling : {"hull.vzf", "hull.VZ2"}) {
        messages.clear();
        EXPECT_EQ(app->ModelTemplate()->MatchDocType(Path(QLatin1String(sibling)), &match),
                  CVzfDocTemplate::noAttempt)
            << sibling;
        EXPECT_EQ(MessageTexts(),
                  QStringList{QStringLiteral("Cannot simultaneously open two files from the same directory "
                                             "that differ only by extension.")})
            << sibling;
    }
    messages.clear();
    EXPECT_EQ(app->ModelTemplate()->MatchDocType(Path(QStringLiteral("notes.txt")), &match),
              CVzfDocTemplate::noAttempt);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(
                                  "Cannot open files with extensions\n other than .VZF,.VZ2 or .VC2")});
    Close(doc);
}

TEST_F(DocumentTest, UntitledSiblingNamesUseTheCutTitleInTheCurrentFolder) {
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    CVzfDoc doc;
    doc.SetTitle(QStringLiteral("Long Title#1"));
    EXPECT_EQ(doc.MakeModelSiblingPath(QStringLiteral(".HST")),
              QDir::currentPath() + QStringLiteral("/Long.HST"));
    CVzfDoc doc2;
    doc2.SetTitle(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(doc2.MakeModelSiblingPath(QStringLiteral(".TMP")),
              QDir::currentPath() + QStringLiteral("/ABCDEFGH.TMP"));
    QDir::setCurrent(cwd);
}

// The emergency copy and the kernel's scratch name of an untitled model go
// to the user's private data folder, never into the shared current folder;
// a model with a file keeps them beside it.
TEST_F(DocumentTest, PrivateSiblingNamesOfUntitledModelsAreInThePrivateDataFolder) {
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("data"))));
    CVzfDoc doc;
    doc.SetTitle(QStringLiteral("Long Title#1"));
    const QString sav = doc.MakePrivateSiblingPath(QStringLiteral(".SAV"));
    const QFileInfo info(sav);
    EXPECT_EQ(info.fileName(), QStringLiteral("Long.SAV"));
    EXPECT_TRUE(sav.startsWith(Path(QStringLiteral("data/")))) << sav.toStdString();
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
    doc.SetPathName(Path(QStringLiteral("hull.vz2")));
    EXPECT_EQ(doc.MakePrivateSiblingPath(QStringLiteral(".TMP")), Path(QStringLiteral("hull.TMP")));
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    QDir::setCurrent(cwd);
}

TEST_F(DocumentTest, OlderFormatIsConvertedBesideTheFile) {
    const QString old = Path(QStringLiteral("old.VZF"));
    ASSERT_TRUE(WriteAll(old, "Version 0.90\nAbsPoint a 1 1 0 0 0 ;\nAbsPoint c 1 1 0 1 0 ;\nEndModel\n"));
    CVzfDoc *doc = Open(old);
    ASSERT_NE(doc, nullptr) << MessageTexts().join(QLatin1Char('|')).toStdString();
    const QString converted = Path(QStringLiteral("old.VZ2"));
    EXPECT_EQ(doc->GetPathName(), converted);
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("Filename %1 changed on load to %2.").arg(old, converted)});
    EXPECT_TRUE(ReadAll(converted).startsWith("Vesmar 1.34"));
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "c"), nullptr);
    Close(doc);

    // Opened again while the converted file exists: the user picks the name;
    // Cancel opens nothing.
    messages.clear();
    platform::SetFileDialogHook([](const QString &, const QString &) { return QString(); });
    EXPECT_EQ(Open(old), nullptr);
    platform::SetFileDialogHook({});
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(
        messages[0].text.endsWith(QLatin1String(", which already exists.\nPlease select a new filename, or "
                                                "choose to overwrite.")));

    // A name chosen there that another open model holds is refused: that
    // model's file, undo images and log stay its own.
    const QString other = Path(QStringLiteral("other.vz2"));
    ASSERT_TRUE(WriteAll(other, SmallModelText()));
    CVzfDoc *held = Open(other);
    ASSERT_NE(held, nullptr);
    const QByteArray heldLog = ReadAll(Path(QStringLiteral("other.HST")));
    messages.clear();
    platform::SetFileDialogHook([&](const QString &, const QString &) { return other; });
    EXPECT_EQ(Open(old), nullptr);
    platform::SetFileDialogHook({});
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("Vesmar cannot replace a model\nwhile it is open."));
    EXPECT_EQ(ReadAll(other), SmallModelText());
    EXPECT_EQ(ReadAll(Path(QStringLiteral("other.AS0"))), SmallModelText());
    EXPECT_EQ(ReadAll(Path(QStringLiteral("other.HST"))), heldLog);
    Close(held);
}

// An older file whose object names hold characters the name rule forbids:
// the names are repaired (the first free replacement character), the count
// is told, and the model opens with its objects and their references.
TEST_F(DocumentTest, OlderFormatNamesWithIllegalCharactersAreRepairedOnOpen) {
    const QString old = Path(QStringLiteral("dots.VZF"));
    ASSERT_TRUE(WriteAll(old, "Version 0.90\nAbsPoint a_b 1 1 0 0 0 ;\nAbsPoint a.b 1 1 0 1 0 ;\n"
                              "AbsPoint p-1 1 1 0 2 0 ;\nEndModel\n"));
    CVzfDoc *doc = Open(old);
    ASSERT_NE(doc, nullptr) << MessageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(MessageTexts().first(),
              QStringLiteral("2 object names were changed,\n replacing illegal characters."));
    kx_MODEL m = doc->Model();
    kx_OBJ ab = kx_GetObjectFromName(m, "a~b"), p1 = kx_GetObjectFromName(m, "p_1");
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(p1, nullptr);
    double xyz[3] = {0, 0, 0};
    ASSERT_TRUE(kx_EvalPoint(ab, xyz));
    EXPECT_EQ(xyz[1], 1.0);
    EXPECT_NE(kx_GetObjectFromName(m, "a_b"), nullptr);
    // The converted file carries the repaired names.
    const QByteArray converted = ReadAll(Path(QStringLiteral("dots.VZ2")));
    EXPECT_TRUE(converted.contains("a~b")) << converted.constData();
    EXPECT_FALSE(converted.contains("a.b"));
    Close(doc);
}

// A name without an extension is refused before anything is read or
// written beside it.
TEST_F(DocumentTest, ANameWithoutExtensionIsRefused) {
    const QString bare = Path(QStringLiteral("hull"));
    ASSERT_TRUE(WriteAll(bare, SmallModelText()));
    EXPECT_EQ(Open(bare), nullptr);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Illegal filename:\n") + bare});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2)
        << QDir(dir.path()).entryList().join(' ').toStdString();
}

// A component file opens with its warning; File/Save turns into Save As to
// a model file of the same name, after a warning that Cancel obeys.
TEST_F(DocumentTest, AComponentFileIsSavedOnlyAsAModel) {
    const QString part = Path(QStringLiteral("part.VC2"));
    ASSERT_TRUE(WriteAll(part, SmallModelText()));
    CVzfDoc *doc = Open(part);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].text.startsWith(QLatin1String("The file you are opening is a Component. File/Save will "
                                                  "be disabled.")));
    MoveA(doc, 6.0);
    QStringList offered;
    platform::SetFileDialogHook([&](const QString &, const QString &suggested) {
        offered << suggested;
        return suggested;
    });
    messages.clear();
    answer = platform::IDCANCEL;
    EXPECT_FALSE(doc->OnFileSave());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String(
        "This model was opened from a Component file (.VC2). SaveAs will save it in model file")));
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(ReadAll(part), SmallModelText());
    EXPECT_TRUE(doc->IsModified());

    answer = platform::IDOK;
    EXPECT_TRUE(doc->OnFileSave());
    platform::SetFileDialogHook({});
    const QString saved = Path(QStringLiteral("part.vz2"));
    EXPECT_EQ(offered, QStringList{saved});
    EXPECT_EQ(doc->GetPathName(), saved);
    EXPECT_TRUE(ReadAll(saved).contains("AbsPoint a 12 1 / 6.000 "));
    EXPECT_EQ(ReadAll(part), SmallModelText());
    EXPECT_FALSE(doc->IsModified());
    Close(doc);
}

// The report of an earlier open does not outlive a model without warnings:
// it is removed and nothing is asked.
TEST_F(DocumentTest, AModelWithoutWarningsRemovesTheOldReport) {
    const QString report = Path(QStringLiteral("%vzfwarn.txt"));
    ASSERT_TRUE(WriteAll(report, "an old report\n"));
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    Close(doc);
}

TEST_F(DocumentTest, LeftoverUndoImagesAreAnnouncedBeforeTheyAreDeleted) {
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("hull.AS3")), "left by a crashed run"));
    answer = platform::IDCANCEL;
    EXPECT_EQ(Open(model), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(
        model + QStringLiteral("\nWARNING: One or more Autosave files with this\n")));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("hull.AS3"))));
    answer = platform::IDOK;
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("hull.AS3"))));
    Close(doc);
}

TEST_F(DocumentTest, LaterLanguageVersionWarnsOnceAndLoads) {
    ASSERT_TRUE(WriteAll(model, "Vesmar 1.40 \nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nEndModel;\n"));
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("WARNING: File language version (1.40) is later\nthan program "
                                         "language version (1.34).\nIncompatibilities may be present.")});
    Close(doc);
}

TEST_F(DocumentTest, EmergencySaveWritesChangedModelsBesideThem) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(app->EmergencySave().isEmpty());
    MoveA(doc, 7);
    EXPECT_EQ(app->EmergencySave(), QStringList{Path(QStringLiteral("hull.SAV"))});
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("hull.SAV"))).contains("AbsPoint a 12 1 / 7.000 "));
    Close(doc);
}

TEST_F(DocumentTest, SampleModelOfTheExamplesOpensAndEvaluates) {
    const QString copy = Path(QStringLiteral("workboat.vz2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), copy));
    CVzfDoc *doc = Open(copy);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(messages.empty());
    int points = 0, curves = 0, surfaces = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        EXPECT_TRUE(kx_ForceValidTable(o)) << kx_GetObjectName(o);
        EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
        const int cls = kx_GetObjectClass(o);
        points += cls == 1;
        curves += cls == 2;
        surfaces += cls == 3;
    }
    // 24 station points and two magnets; ten lines, two mirrored ones, the
    // design waterline and the seam; hull, its mirror, transom, deck, shell.
    EXPECT_EQ(points, 26);
    EXPECT_EQ(curves, 14);
    EXPECT_EQ(surfaces, 5);
    Close(doc);
}

// A model file cut short (in the middle of a record, or before
// "EndModel;") is refused with the kernel's text for the code and the line
// the reader reports, not a bare number.
TEST_F(DocumentTest, TruncatedModelNamesTheErrorAndItsLine) {
    const QByteArray whole = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    const QList<QByteArray> lines = whole.split('\n');
    for (int keep : {40, 93}) {
        messages.clear();
        const QString path = Path(QStringLiteral("cut%1.vz2").arg(keep));
        ASSERT_TRUE(WriteAll(path, lines.mid(0, keep).join('\n') + '\n'));
        EXPECT_EQ(Open(path), nullptr);
        ASSERT_EQ(messages.size(), 1u) << MessageTexts().join(QLatin1Char('|')).toStdString();
        const QString text = messages[0].text;
        EXPECT_TRUE(text.startsWith(QLatin1String("Failed to load file; error 21: Unexpected end of file.")))
            << text.toStdString();
        // The reader stands on the empty line after the last line end.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nLine %1: error 21: Unexpected end of file.").arg(keep + 1)))
            << text.toStdString();
    }
}

// File/New leaves the current folder alone: the history of the untitled
// model is kept in memory, and its lines open the history file that the
// first save makes beside the model.
TEST_F(DocumentTest, NewModelWritesNothingUntilSaved) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    CVzfDoc *doc = app->OnFileNew();
    ASSERT_NE(doc, nullptr);
    doc->AnnotateHistory(QStringLiteral("first note"));
    const QStringList left = QDir(work.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QDir::setCurrent(before);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();

    const QString saved = Path(QStringLiteral("boat.vz2"));
    ASSERT_TRUE(doc->DoSave(saved, true));
    const QByteArray history = ReadAll(Path(QStringLiteral("boat.HST")));
    const int made = history.indexOf("new model "), note = history.indexOf("first note"),
              saveAs = history.indexOf("created by File/Save As");
    EXPECT_GE(made, 0) << history.toStdString();
    EXPECT_GT(note, made);
    EXPECT_GT(saveAs, note);
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    Close(doc);
}

// A model made for automation (Models.Add) shows no options dialog and
// keeps no undo images, but still keeps its history and takes the specific
// weight of sea water in its units, as a model made from the menu does.
TEST_F(DocumentTest, ANewModelForAutomationAsksNothingAndKeepsNoUndo) {
    int asked = 0;
    SetModelOptionsPrompt([&asked](ModelOptions &) {
        ++asked;
        return true;
    });
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    app->SetAutomationCreation(true);
    CVzfDoc *made = app->OnFileNew();
    app->SetAutomationCreation(false);
    CVzfDoc *menu = app->OnFileNew();
    SetModelOptionsPrompt({});
    QDir::setCurrent(before);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(made->UndoEnabled());
    EXPECT_EQ(made->CurrentLevel(), -1);
    EXPECT_TRUE(menu->UndoEnabled());
    EXPECT_EQ(menu->CurrentLevel(), 10);
    EXPECT_TRUE(made->HasHistory());
    for (CVzfDoc *doc : {made, menu})
        EXPECT_DOUBLE_EQ(doc->SpecificWeight(), kx_SpecificWeight(kx_GetModelUnits(doc->Model()), 1.025));
    EXPECT_GT(made->SpecificWeight(), 0.0);
    Close(made);
    Close(menu);
}

// The current layer given to new objects is one of the 256 layers: 255 is
// taken, 256 and -1 are refused and leave it as it was.
TEST_F(DocumentTest, TheCurrentLayerIsOneOfTheModelsLayers) {
    CVzfDoc *doc = Open(model);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->CurrentLayer(), 0);
    EXPECT_EQ(doc->SetCurrentLayer(255), 1);
    for (int refused : {256, -1, 1000}) {
        EXPECT_EQ(doc->SetCurrentLayer(refused), 0) << refused;
        EXPECT_EQ(doc->CurrentLayer(), 255) << refused;
    }
    Close(doc);
}

// Models read from files and one with an IGES sphere imported: File/Save,
// close, open and File/Save again writes the same bytes; a turn of the whole
// model about a tilted axis and its Undo give back the saved model byte for
// byte, and Redo the turned one: the undo images keep every digit of the
// model in memory, not only the places the file shows.
TEST_F(DocumentTest, SaveRoundTripAndUndoAreByteForByte) {
    const QDir sweep(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/models/sweep"));
    QStringList files = sweep.entryList({QStringLiteral("*.vz2")}, QDir::Files, QDir::Name);
    files << QStringLiteral("iges");
    // The model in memory, every real in full.
    const auto exact = [this](CVzfDoc *doc) {
        const QString out = Path(QStringLiteral("exact.vz2"));
        EXPECT_EQ(kx_SaveModelToFile(QFile::encodeName(out).constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    };
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Path(QStringLiteral("rt_") + QString(name).remove(QLatin1String(".vz2")) +
                                  QStringLiteral(".vz2"));
        if (name == QLatin1String("iges")) {
            ASSERT_TRUE(WriteAll(path, SmallModelText()));
        } else {
            ASSERT_TRUE(QFile::copy(sweep.filePath(name), path));
        }
        CVzfDoc *doc = Open(path);
        ASSERT_NE(doc, nullptr);
        if (name == QLatin1String("iges")) {
            ASSERT_EQ(kx_ReadIges(VESMAR_SOURCE_DIR "/tests/data/iges/occt_sphere_brep.igs", doc->Model(), nullptr),
                      0);
            doc->SaveUndoImage();
        }
        ASSERT_TRUE(doc->OnFileSave());
        const QByteArray first = ReadAll(path);
        // A second image holds the model as it is now, in full.
        ASSERT_NE(TransformRotateAxis(*doc, 2, 30, true), 0);
        const QByteArray before = exact(doc);
        ASSERT_NE(TransformRotateAxis(*doc, 0, 33, true), 0);
        const QByteArray turned = exact(doc);
        EXPECT_NE(turned, before);
        doc->OnEditUndo();
        EXPECT_EQ(exact(doc), before);
        doc->OnEditRedo();
        EXPECT_EQ(exact(doc), turned);
        // Back at the image of the open. The Extents line is the kernel's
        // summary of what has been evaluated so far, so it is left out here.
        const auto noExtents = [](QByteArray text) {
            const int at = text.indexOf("\nExtents: ");
            return at < 0 ? text : text.remove(at, text.indexOf('\n', at + 1) - at);
        };
        doc->OnEditUndo();
        doc->OnEditUndo();
        ASSERT_TRUE(doc->OnFileSave());
        EXPECT_EQ(noExtents(ReadAll(path)), noExtents(first));
        Close(doc);
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(doc->OnFileSave());
        EXPECT_EQ(ReadAll(path), first);
        Close(doc);
    }
}

// Save As starts the ring again from the model as it is in memory: a model
// whose reals carry more digits than its places (the file keeps only the
// places) turned and undone after Save As is the model from before the turn.
TEST_F(DocumentTest, UndoAfterSaveAsGivesBackTheModelInFull) {
    const QString path = Path(QStringLiteral("fine.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                               "AbsPoint a 12 1 / 0.123456789 1.987654321 0.5 ;\n"
                               "AbsPoint b 12 1 / 3.14159265358979 2.71828182845905 1.41421356237310 ;\n"
                               "Line ab 1 1 10x1 / * a b ;\nEndModel;\n"));
    CVzfDoc *doc = Open(path);
    ASSERT_NE(doc, nullptr);
    const auto exact = [this](CVzfDoc *d) {
        const QString out = Path(QStringLiteral("exact.vz2"));
        EXPECT_EQ(kx_SaveModelToFile(QFile::encodeName(out).constData(), d->Model(), 0, 0), 0);
        return ReadAll(out);
    };
    ASSERT_TRUE(doc->DoSave(Path(QStringLiteral("renamed.vz2")), true));
    const QByteArray before = exact(doc);
    EXPECT_TRUE(before.contains("0.123456789"));
    ASSERT_NE(TransformRotateAxis(*doc, 2, 30, true), 0);
    EXPECT_NE(exact(doc), before);
    doc->OnEditUndo();
    EXPECT_EQ(exact(doc), before);
    Close(doc);
}
