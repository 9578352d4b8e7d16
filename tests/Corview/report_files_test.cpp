// The report files that verbs write at fixed or named places, run line by
// line through the interpreter: a link planted at a report's name is
// replaced by the new report, never written through, so the file it points
// at stays as it was.
#include "app/corview_app.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

namespace {

// Opens a small model and runs command lines on it, with the interpreter's command path set to a
// folder of its own. The test plants a link there under each report's name before the verb runs,
// then checks both the link's target and what now stands at that name.
class ReportFiles : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        out = Path(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString path = Path(QStringLiteral("m.vz2"));
        ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                                   "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\n"
                                   "AbsPoint c 12 1 / 0 2 0 ;\nAbsPoint d 12 1 / 4 2 0 ;\n"
                                   "RelPoint r 12 1 / a 1 1 1 ;\nLine ln 10 1 8x1 / * a b ;\n"
                                   "Line lr 10 1 8x1 / * r b ;\nAbsBead e 1 1 / ln 0.5 ;\n"
                                   "BSurf s 1 1 4x1 4x1 0 / 1 1 2 { a b c d } ;\n"
                                   "AbsMagnet mg 1 1 / s 0.3 0.4 ;\n"
                                   "ObjectList sup / { a b } ;\nObjectList prod / { ln } ;\n"
                                   "EndModel;\n"));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        interp.SetCommandPath(out);
    }
    // The result is dropped, so a refused line shows only in later checks, which is why they print
    // Message().
    void Run(const std::string &line) { interp.ExecuteCommand(QString::fromStdString(line), true); }
    std::string Message() const {
        return ReadAll(QDir(out).filePath(QStringLiteral("%cmdmsg.txt"))).toStdString();
    }

    CVzfDoc *doc = nullptr;
    CommandInterpreter interp;
    QString out;
};

TEST_F(ReportFiles, ALinkAtTheReportNameIsReplacedNotFollowed) {
    // A triangle mesh of the plane face for the mesh dump.
    Run("Select s");
    Run("MakeTriMesh 0 3 2");
    kx_OBJ mesh = nullptr;
    // The model text defines no mesh, so one found here was made by MakeTriMesh; its name is the
    // program's choice and is read back for the last case.
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == KX_TYPE_TRIMESH) mesh = o;
    ASSERT_NE(mesh, nullptr) << Message();
    const std::string meshName = kx_GetObjectName(mesh);

    struct Case {
        std::string select, line;
        const char *file;
    };
    // Each selection gives its verb something to report: lr rests on r, which rests on a, and ln
    // carries the bead e.
    const Case cases[] = {
        {"a lr", "Relationship", "%Relation.TXT"},
        {"ln", "Guests", "%guests.txt"},
        {"sup prod", "SelectForComponent", "%Select.txt"},
        {"ln", "TestDerivative 4 0 1", "TestDerv.TXT"},
        {"mg", "FundForms forms", "forms.TXT"},
        {meshName, "DumpTrimesh", "trimesh.txt"},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Targets kept0.txt to kept5.txt lie outside the report folder, a fresh one for each case.
        const QString target = Path(QStringLiteral("kept%1.txt").arg(i++));
        ASSERT_TRUE(WriteAll(target, "not to be overwritten\n"));
        const QString name = QDir(out).filePath(QString::fromLatin1(c.file));
        // The link must stand before the verb runs, or the report would simply be a new file.
        ASSERT_TRUE(QFile::link(target, name));
        Run("Select " + c.select);
        Run(c.line);
        EXPECT_EQ(ReadAll(target), QByteArray("not to be overwritten\n")) << Message();
        const QFileInfo written(name);
        // Checked as well as the bytes, because QFileInfo follows links: if a verb wrote nothing,
        // the surviving link would still pass isFile() and give its target's 22 bytes as the size.
        EXPECT_FALSE(written.isSymLink()) << Message();
        EXPECT_TRUE(written.isFile());
        EXPECT_GT(written.size(), 0) << Message();
    }
    // No temporary file is left beside the reports.
    EXPECT_TRUE(QDir(out).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
