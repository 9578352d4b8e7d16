// The offsets, IGES, DXF, PLX, SMS and snake export verbs, called directly:
// good and bad words, result codes and messages, and the files read back
// by the hydrostatics engine's reader (OFE), OpenCASCADE (IGES) and ezdxf
// (DXF).
#include "support/verb_call_c.h"

#include "document/offsets.h"
#include "flotan/offsets.h"
#include "flotan/hull.h"
#include "flotan/host.h"

#ifdef VERBS_C_HAVE_OCCT
#include "support/occt_read_c.h"
#endif

#include <kxkernel/strutil.h>

#include <QProcess>
#include <QRegularExpression>

namespace {

// The numbers Run hands to OffsetsIgesDxfVerbs. EveryVerbNeedsAModel lists all eight, so a new one
// belongs there too.
enum { kPLX = 20, kOFE = 23, kIGES = 63, kDXFout = 135, kSMS = 149, kDXFversion = 168, kSnake2DA = 174,
       kOff3DA = 210 };

// Every test opens its own copy of the workboat example, so the object names used below (transom,
// deck, keel, sheer and so on) are that model's. Path names a file in the folder the verbs write
// to.
class ExportMoreTest : public VerbDocFixture {
protected:
    void SetUp() override { OpenCopy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")); }
    VerbRun Run(int verb, const char *name, const QString &line)
    {
        // The verb's name goes in twice: by itself, and as the first word of the line, so words
        // are counted with the verb as the first.
        return CallVerb(OffsetsIgesDxfVerbs(), interp, doc, verb, QString::fromLatin1(name), line);
    }
    // Some verbs repeat the command line at the head of their message and others do not; the
    // number of line breaks after it differs too, so each test spells them out.
    static QString Head(const QString &line) { return QStringLiteral("Command: ") + line; }
    // A file that cannot be opened reads as empty, so the checks on its contents fail without a
    // separate check that it opened.
    QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ezdxf's reading of a DXF file: "version entities audit-errors", or
    // empty when python3 with ezdxf is missing.
    QString Ezdxf(const QString &path)
    {
        QProcess p;
        // The path travels as an argument of its own and is not pasted into the script, so blanks
        // or quotes in it do no harm.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, ezdxf\n"
                                "d = ezdxf.readfile(sys.argv[1])\n"
                                "a = d.audit()\n"
                                "print(d.dxfversion, len(d.modelspace()), len(a.errors))\n"),
                 path});
        // Waiting also fails when python3 cannot be started, and a missing ezdxf or a DXF file it
        // cannot read ends with a nonzero code. All of these give the empty answer.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
};

TEST_F(ExportMoreTest, EveryVerbNeedsAModel)
{
    for (int verb : {kPLX, kOFE, kIGES, kDXFout, kSMS, kDXFversion, kSnake2DA, kOff3DA}) {
        // The null document stands for no open model; each verb must answer 2 before it looks at
        // its words.
        const VerbRun r = CallVerb(OffsetsIgesDxfVerbs(), interp, nullptr, verb, QStringLiteral("X"),
                                   QStringLiteral("X a"));
        EXPECT_EQ(r.result, 2) << verb;
    }
}

// The offsets file needs the offsets view; once valid it is written where
// the words say and read by the hydrostatics engine.
TEST_F(ExportMoreTest, OffsetsFileIsReadByTheHydrostaticsEngine)
{
    const QString line = QStringLiteral("File.Export3D.OFE hull");
    VerbRun r = Run(kOFE, "File.Export3D.OFE", line);
    EXPECT_EQ(r.message, Head(line) + QStringLiteral("\nOffsets view must be open."));
    EXPECT_TRUE(r.reported);
    EXPECT_FALSE(QFileInfo::exists(Path("hull.OFE")));

    // The flag alone opens the view as far as the verb is concerned; no window is needed.
    OffsetsStateOf(doc).viewOpen = true;
    r = Run(kOFE, "File.Export3D.OFE", line);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, Head(line) + QStringLiteral("\nFile saved: ") + Path("hull.OFE"));
    flotan::Hull hull;
    flotan::FlotanHost fhost;
    EXPECT_TRUE(flotan::ReadOffsetFile(hull, fhost, Path("hull.OFE").toStdString()));

    // Kind is clamped to 1..3: 0 writes the OFE layout, 7 the third one.
    // The files' banners carry the time they were written, held still so
    // that files written a second apart compare.
    kx_SetDateTimeStamp("15-Dec-2026  10:00:00");
    // A destructor does this because the ASSERT below can leave the test early, and the held time
    // would then stay in force for later tests.
    struct StampBack {
        ~StampBack() { kx_SetDateTimeStamp(nullptr); }
    } stampBack;
    // hull.OFE is written again under the held time. The first copy carries the real clock in its
    // banner and would differ from k0.OFE for that reason alone.
    Run(kOFE, "File.Export3D.OFE", line);
    Run(kOFE, "File.Export3D.OFE", QStringLiteral("File.Export3D.OFE k0 * 0"));
    Run(kOFE, "File.Export3D.OFE", QStringLiteral("File.Export3D.OFE k7 * 7"));
    Run(kOFE, "File.Export3D.OFE", QStringLiteral("File.Export3D.OFE k3 * 3"));
    EXPECT_EQ(Read(Path("k0.OFE")), Read(Path("hull.OFE")));
    EXPECT_EQ(Read(Path("k7.OFE")), Read(Path("k3.OFE")));
    // Without this the two equalities above would also hold for a verb that ignored the kind
    // altogether.
    EXPECT_NE(Read(Path("k7.OFE")), Read(Path("hull.OFE")));

    // A target that cannot be written.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("box.OFE")));
    // The bare word gains .OFE and so meets the folder of that name. A folder blocks the write
    // even for a user whom file permissions would not stop.
    r = Run(kOFE, "File.Export3D.OFE", QStringLiteral("File.Export3D.OFE box"));
    EXPECT_TRUE(r.message.contains(QRegularExpression(QStringLiteral("\nError \\d+ making OFE file\\.$"))))
        << r.message.toStdString();
}

// The PLX section carries the constraint word (the sixth) and, without a
// seventh word, style 2.
TEST_F(ExportMoreTest, PlxCarriesItsConstraintAndStyle)
{
    Select({"transom"});
    // Counting the verb as the first word, the last 1 is the sixth, the constraint. There is no
    // seventh, so the style falls back to 2.
    const VerbRun r = Run(kPLX, "File.Export3D.PLX", QStringLiteral("File.Export3D.PLX c 1 0 0.02 1"));
    EXPECT_TRUE(r.message.contains(Path("c.PLX"))) << r.message.toStdString();
    const QByteArray text = Read(Path("c.PLX"));
    // The blank after the number keeps values such as 10 from matching.
    EXPECT_TRUE(text.contains(" CONSTRAINT= 1 ")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(" STYLE= 2 ")) << text.left(400).toStdString();
}

TEST_F(ExportMoreTest, OffsetsWireframeIsCopiedOnlyWhileTheViewIsOpen)
{
    const QString line = QStringLiteral("SaveOffsets3DA wf");
    VerbRun r = Run(kOff3DA, "SaveOffsets3DA", line);
    EXPECT_EQ(r.message, Head(line) + QStringLiteral("\n\nOffsets view must be open."));
    const QString stations = Path("stations.tmp");
    {
        // Two lines written by hand take the place of the view's own stations file. The block
        // closes the file before the verb copies it.
        QFile f(stations);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("  0    0.000    0.000    0.000\n 10    0.000    1.000    0.500\n");
    }
    OffsetsStateOf(doc).viewOpen = true;
    OffsetsStateOf(doc).fileName = stations;
    r = Run(kOff3DA, "SaveOffsets3DA", line);
    EXPECT_EQ(r.message, Head(line) + QStringLiteral("\n\nFile saved: ") + Path("wf.3DA"));
    // The export is a plain copy, byte for byte, with no rewriting of the numbers.
    EXPECT_EQ(Read(Path("wf.3DA")), Read(stations));
    // Now the source is missing, yet the message names the target, the file the user asked for.
    OffsetsStateOf(doc).fileName = Path("missing.tmp");
    r = Run(kOff3DA, "SaveOffsets3DA", QStringLiteral("SaveOffsets3DA wf2"));
    EXPECT_EQ(r.message, Head(QStringLiteral("SaveOffsets3DA wf2")) + QStringLiteral("\n\nCould not save file: ") +
                             Path("wf2.3DA"));
}

TEST_F(ExportMoreTest, IgesOfTheVisibleObjectsIsReadByOpenCascade)
{
    // With nothing selected the visible objects are written, whereas DXFout refuses an empty
    // selection.
    VerbRun r = Run(kIGES, "File.Export3D.IGES", QStringLiteral("File.Export3D.IGES boat"));
    EXPECT_EQ(r.result, 0);
    // The writer converts what it can; an object it cannot convert is said
    // so, and the file is still in place.
    EXPECT_TRUE(
        r.message == QStringLiteral("File saved: ") + Path("boat.IGS") ||
        r.message.startsWith(QStringLiteral("Error; some objects could not be written.\nFile saved: ") +
                             Path("boat.IGS") + QStringLiteral("\nsome objects could not be converted: ")))
        << r.message.toStdString();
    const QByteArray text = Read(Path("boat.IGS"));
    EXPECT_TRUE(text.startsWith("IGES 5.2 file written by Vesmar ")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("Model file: WORKBOAT"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("box.IGS")));
    r = Run(kIGES, "File.Export3D.IGES", QStringLiteral("File.Export3D.IGES box.IGS"));
    // The writer's reason follows.
    EXPECT_TRUE(
        r.message.startsWith(QStringLiteral("Error; no file was saved.\nthe file could not be written: ")))
        << r.message.toStdString();
#ifdef VERBS_C_HAVE_OCCT
    Select({"transom", "deck"});
    r = Run(kIGES, "File.Export3D.IGES", QStringLiteral("File.Export3D.IGES two"));
    // The exact text rules out the partly converted answer allowed for the whole boat, so the
    // count of two faces below rests on both surfaces having been written.
    ASSERT_EQ(r.message, QStringLiteral("File saved: ") + Path("two.IGS"));
    const OcctCounts c = OcctReadIges(Path("two.IGS").toStdString());
    EXPECT_TRUE(c.read);
    EXPECT_EQ(c.faces, 2);
    // The whole boat must give more faces than the two picked surfaces, which shows that the
    // selection narrowed the export.
    EXPECT_GT(OcctReadIges(Path("boat.IGS").toStdString()).faces, 2);
#else
    GTEST_SKIP() << "OpenCASCADE is not installed";
#endif
}

TEST_F(ExportMoreTest, DxfOfTheSelectionFollowsTheVersionSetting)
{
    VerbRun r = Run(kDXFout, "DXFout", QStringLiteral("DXFout d"));
    EXPECT_EQ(r.message, QStringLiteral("Nothing selected..."));
    EXPECT_FALSE(QFileInfo::exists(Path("d.DXF")));

    // Without words the verb only reports the setting, here as it stands at the start.
    r = Run(kDXFversion, "DXFversion", QStringLiteral("DXFversion"));
    EXPECT_EQ(r.message, Head(QStringLiteral("DXFversion")) + QStringLiteral("\n\nkind = 0\nsplines = 0\n"));
    // Both words are clamped to their largest value: 5 becomes kind 3 and 2 becomes splines 1.
    r = Run(kDXFversion, "DXFversion", QStringLiteral("DXFversion 5 2"));
    EXPECT_EQ(r.message, Head(QStringLiteral("DXFversion 5 2")) + QStringLiteral("\n\nkind = 3\nsplines = 1\n"));

    Select({"keel", "chine", "transom"});
    r = Run(kDXFout, "DXFout", QStringLiteral("DXFout d 1 1"));
    EXPECT_EQ(r.message, QStringLiteral("File saved: ") + Path("d.DXF"));
    // The setting lasts from one call to the next, so it has to be set back here. d.DXF was
    // written under kind 3 and r12.DXF under kind 0, which ezdxf reads below as AC1015 and AC1009.
    Run(kDXFversion, "DXFversion", QStringLiteral("DXFversion 0 0"));
    r = Run(kDXFout, "DXFout", QStringLiteral("DXFout r12"));
    EXPECT_EQ(r.message, QStringLiteral("File saved: ") + Path("r12.DXF"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("box.DXF")));
    r = Run(kDXFout, "DXFout", QStringLiteral("DXFout box.DXF"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Could not save file: ") + Path("box.DXF")));

    const QString r2000 = Ezdxf(Path("d.DXF")), r12 = Ezdxf(Path("r12.DXF"));
    // The skip comes after the message checks, so those run even where ezdxf is missing.
    if (r2000.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf is not installed";
    const QStringList a = r2000.split(QLatin1Char(' ')), b = r12.split(QLatin1Char(' '));
    // The sizes are asserted, not just expected, because the lines below index all three words.
    ASSERT_EQ(a.size(), 3);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(a[0], QStringLiteral("AC1015"));
    EXPECT_EQ(b[0], QStringLiteral("AC1009"));
    // Three objects were selected and each gives at least one entity; a curve may be split into
    // more.
    EXPECT_GE(a[1].toInt(), 3);
    EXPECT_GE(b[1].toInt(), 3);
    EXPECT_EQ(a[2], QStringLiteral("0"));
    EXPECT_EQ(b[2], QStringLiteral("0"));
}

TEST_F(ExportMoreTest, SnakesGoToTheTwoDimensionalPointFile)
{
    // Two of these three are snakes. The keel is not, as the last call of this test shows, so it
    // must be passed over without spoiling the file.
    Select({"keel", "sheer", "seam"});
    VerbRun r = Run(kSnake2DA, "ExportSnake2DA", QStringLiteral("ExportSnake2DA uv"));
    EXPECT_EQ(r.message, Head(QStringLiteral("ExportSnake2DA uv")) + QStringLiteral("\nFile saved: ") +
                             Path("uv.2DA"));
    // Trimming drops the final line end, which would otherwise give an empty last line and fail
    // the count of three fields.
    const QList<QByteArray> lines = Read(Path("uv.2DA")).trimmed().split('\n');
    int starts = 0;
    for (const QByteArray &l : lines) {
        const QList<QByteArray> f = l.simplified().split(' ');
        ASSERT_EQ(f.size(), 3) << l.toStdString();
        // The comparison adds 1 for a pen-up line and 0 for the others.
        starts += f[0] == "0";
        const double u = f[1].toDouble(), v = f[2].toDouble();
        // Snake points are parameters on their surface, so both run from 0 to 1; the small margin
        // is for rounding.
        EXPECT_TRUE(u >= -1e-9 && u <= 1 + 1e-9 && v >= -1e-9 && v <= 1 + 1e-9) << l.toStdString();
    }
    EXPECT_EQ(starts, 2); // one pen-up line a snake
    // The file is read afresh because the trimmed text above has lost the leading blanks checked
    // here.
    EXPECT_TRUE(Read(Path("uv.2DA")).startsWith("  0 "));

    Select({"keel"});
    r = Run(kSnake2DA, "ExportSnake2DA", QStringLiteral("ExportSnake2DA none"));
    EXPECT_EQ(r.message, Head(QStringLiteral("ExportSnake2DA none")) + QStringLiteral("\nNo snakes were selected."));
}

} // namespace
