// The exchange verbs as scripts meet them: a command file run through the
// interpreter on the work boat writes 3DA, Gambit neutral, PLX and SMS
// files and reads each back with the matching import verb (our own
// readers), reads hand-written table, GDF and SAT files, and its report
// holds no error; then each verb line by line with good and bad words, the
// message file holding the texts the verbs give.
#include "document/error_texts.h"
#include "app/command_files.h"
#include "app/corview_app.h"
#include "dialogs/import_dxf_dlg.h"
#include "document/export_writers.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

// Messages in failures as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ExchangeVerbsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        cwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        out = Path(QStringLiteral("out"));
        QDir().mkpath(out);
        // The work boat with a solid between its transom and deck.
        QByteArray boat = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
        const int end = boat.lastIndexOf("EndModel;");
        ASSERT_GT(end, 0);
        boat.insert(end, "RuledSolid rs 3 1 4x1 4x1 2x1 0 / * transom deck ;\n");
        ASSERT_TRUE(WriteAll(out + QStringLiteral("/boat.vz2"), boat));
        interp.SetCommandPath(out);
    }
    void TearDown() override {
        QDir::setCurrent(cwd);
        CorviewFixture::TearDown();
    }
    CVzfDoc *Doc() const { return app->GetDocumentCount() ? app->Documents()[0] : nullptr; }
    kx_MODEL Model() const { return Doc() ? Doc()->Model() : nullptr; }
    // Runs a line; the message the verb reported ("" when none).
    QString Run(const QString &line) {
        QFile::remove(out + QStringLiteral("/%cmdmsg.txt"));
        EXPECT_EQ(interp.ExecuteCommand(line, true), 0) << line.toStdString();
        const QString all = QString::fromUtf8(ReadAll(out + QStringLiteral("/%cmdmsg.txt")));
        const int br = all.indexOf(QLatin1Char('\n'));
        return br < 0 ? QString() : all.mid(br + 1);
    }
    QString Out(const char *name) const { return out + QLatin1Char('/') + QLatin1String(name); }
    int OfType(int type) const { return kx_NObjectsOfType(Model(), type); }
    // Objects on a layer (of a class, when given).
    int OnLayer(int layer, int cls = -1) const {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(Model()); o; o = kx_GetObjectNextObj(o))
            n += kx_GetObjectLayer(o) == layer && (cls < 0 || kx_GetObjectClass(o) == cls);
        return n;
    }

    CommandInterpreter interp;
    QString cwd, out;
};

// A box 2 x 1 x 0.5 in the GDF layout, each face a 3 x 2 grid of panels.
QByteArray BoxGdf() {
    QByteArray body;
    int panels = 0;
    auto face = [&](const double *o, const double *a, const double *b) {
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                const double st[4][2] = {{i / 3.0, j / 2.0}, {(i + 1) / 3.0, j / 2.0}, {(i + 1) / 3.0, (j + 1) / 2.0},
                                         {i / 3.0, (j + 1) / 2.0}};
                for (const auto &p : st)
                    for (int c = 0; c < 3; ++c)
                        body += QByteArray::number(o[c] + p[0] * a[c] + p[1] * b[c], 'g', 17) + ' ';
                body += '\n';
                ++panels;
            }
    };
    const double O[3] = {0, 0, 0}, X[3] = {2, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 0.5};
    const double top[3] = {0, 0, 0.5}, side[3] = {0, 1, 0}, end[3] = {2, 0, 0};
    face(O, Y, X);
    face(top, X, Y);
    face(O, X, Z);
    face(side, Z, X);
    face(O, Z, Y);
    face(end, Y, Z);
    return "box\n1.0 9.80665\n0 0\n" + QByteArray::number(panels) + "\n" + body;
}

// One bilinear "exactsur" record between two others of the file's header.
QByteArray PlaneSat() {
    return "700 0 1 0\n@7 unknown\nbody $-1 -1 $-1 $1 ;\n"
           "spline-surface $-1 -1 $-1 {\n exactsur full nurbs 1 1 rational open open none none 2 2\n"
           " 0 1 1 1\n 0 1 1 1\n  0 0 0 1\n  1 0 0 1\n  0 1 0 1\n  1 1 0 1\n 0 } 0.001 #\n"
           "End-of-ACIS-data\n";
}

TEST_F(ExchangeVerbsTest, CommandFileWritesEachFormatAndReadsItBack) {
    ASSERT_TRUE(WriteAll(Out("table.txt"), "Hull table\n  X\\Y 0 1 2\n 0  0 0.5 1\n 1  0 0.6 1.1\n"));
    ASSERT_TRUE(WriteAll(Out("box.gdf"), BoxGdf()));
    ASSERT_TRUE(WriteAll(Out("plane.sat"), PlaneSat()));
    const QByteArray lines = "SetPath " + QFile::encodeName(out) +
                             "\nFile.Open boat.vz2\n"
                             "File.Export3D.3DA wire\nImport3DA wire 1 9\n"
                             "Select rs\nFile.Export.NEU solid\nFile.Import.NEU solid 0\n"
                             "Select transom\nFile.Export3D.PLX plate 1 0 0.02\nImportPLX plate 3 10\n"
                             "Select keel chine\nExportSMS cards 4 0.001\nImportSMS cards\n"
                             "Select\nImportTable table.txt 1 11\nImportGDF box.gdf 0 12\nImportSAT plane.sat 0 13\n";
    const QString file = Path(QStringLiteral("job.txt"));
    ASSERT_TRUE(WriteAll(file, lines));
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m"), file}, out), 17);
    const QByteArray report = ReadAll(out + QStringLiteral("/%cmd_rpt.txt"));
    EXPECT_TRUE(report.contains(lines)) << report.constData();
    EXPECT_FALSE(report.contains("Error")) << report.constData();
    ASSERT_NE(Doc(), nullptr);

    // 3DA: one degree-1 BCurve a polyline of the file (pen 0 starts one).
    const QByteArray wire = ReadAll(Out("wire.3DA"));
    int polylines = 0;
    for (const QByteArray &l : wire.split('\n'))
        polylines += l.simplified().startsWith("0 ");
    EXPECT_GT(polylines, 5);
    EXPECT_EQ(OnLayer(9, KX_CLASS_CURVE), polylines);

    // Gambit neutral: 4 x 4 x 2 hexahedra of the solid; its nodes (those
    // the solid's faces share are made once) read back as points n<id>.
    const QByteArray neu = ReadAll(Out("solid.NEU"));
    EXPECT_TRUE(neu.startsWith("        CONTROL INFO")) << neu.left(80).constData();
    const QList<QByteArray> counts = neu.split('\n').value(6).simplified().split(' ');
    ASSERT_GE(counts.size(), 2) << neu.left(400).constData();
    const int nodes = counts[0].toInt();
    EXPECT_GE(nodes, 45);
    EXPECT_LE(nodes, 75);
    EXPECT_EQ(counts[1].toInt(), 32);
    EXPECT_NE(kx_GetObjectFromName(Model(), QByteArray("n" + QByteArray::number(nodes)).constData()), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(Model(), QByteArray("n" + QByteArray::number(nodes + 1)).constData()), nullptr);

    // PLX: the transom's nodes and links come back as points and lines.
    const QByteArray plx = ReadAll(Out("plate.PLX"));
    EXPECT_TRUE(plx.startsWith("Vesmar PLX file  "));
    EXPECT_TRUE(plx.contains("\n1  surface(s)\nsurface: transom\n")) << plx.left(300).constData();
    QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\n(\\d+) nodes ")).match(QString::fromLatin1(plx));
    ASSERT_TRUE(m.hasMatch());
    const int plxNodes = m.captured(1).toInt();
    m = QRegularExpression(QStringLiteral("\n(\\d+) links\n")).match(QString::fromLatin1(plx));
    ASSERT_TRUE(m.hasMatch());
    int framePoints = 0, lines10 = 0, surfaces10 = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(Model()); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectLayer(o) != 10) continue;
        framePoints += kx_GetObjectType(o) == KX_TYPE_FRAMEPOINT;
        lines10 += kx_GetObjectType(o) == KX_TYPE_LINE;
        surfaces10 += kx_GetObjectType(o) == KX_TYPE_BSURF;
    }
    EXPECT_EQ(framePoints, plxNodes);
    EXPECT_EQ(lines10, m.captured(1).toInt());
    EXPECT_GT(surfaces10, 0);

    // SMS: the cards of the two curves, read back as curves.
    const QByteArray sms = ReadAll(Out("cards.SMS"));
    EXPECT_TRUE(sms.startsWith("UNIT 2\n")) << sms.left(80).constData();
    EXPECT_TRUE(sms.contains("TEST 4")) << sms.constData();
    EXPECT_TRUE(QFileInfo::exists(Out("sms_log.txt")));

    // Table rows as curves, the box's faces as patches, each on its layer.
    EXPECT_EQ(OnLayer(11, KX_CLASS_CURVE), 2);
    EXPECT_GE(OnLayer(11, KX_CLASS_POINT), 5);
    int patches = 0;
    double area = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(Model()); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectLayer(o) == 12 && kx_GetObjectClass(o) == KX_CLASS_SURFACE) {
            ++patches;
            double a = 0;
            ASSERT_EQ(kx_SurfaceArea(o, &a), 1);
            area += a;
        }
    EXPECT_EQ(patches, 6);
    EXPECT_NEAR(area, 2 * (2 * 1 + 2 * 0.5 + 1 * 0.5), 1e-6);
}

TEST_F(ExchangeVerbsTest, EachVerbSaysWhatItDidInItsOwnWords) {
    ASSERT_EQ(Run(QStringLiteral("File.Open boat.vz2")), QString());
    ASSERT_NE(Doc(), nullptr);

    // 3DA and NEU: the family's texts; NEU adds the tolerance it used.
    const QString wire = Run(QStringLiteral("File.Export3D.3DA w"));
    EXPECT_EQ(wire, QStringLiteral("File saved: %1\nSize: %2 bytes\n").arg(Out("w.3DA")).arg(QFileInfo(Out("w.3DA")).size()));
    EXPECT_GT(QFileInfo(Out("w.3DA")).size(), 1000);
    // A point alone gives no line: refused in words, the file as it was.
    const QByteArray written = ReadAll(Out("w.3DA"));
    Run(QStringLiteral("Select s0p0"));
    EXPECT_EQ(Run(QStringLiteral("File.Export3D.3DA w")),
              QStringLiteral(
                  "Error 65; no file was saved.\nNothing to write: no curve or surface gave a line."));
    EXPECT_EQ(ReadAll(Out("w.3DA")), written);
    EXPECT_FALSE(QFileInfo::exists(Out("p.3DA")));
    EXPECT_TRUE(Run(QStringLiteral("File.Export3D.3DA p")).startsWith(QStringLiteral("Error 65;")));
    EXPECT_FALSE(QFileInfo::exists(Out("p.3DA")));
    // A surface in error (read so from a file; a Create line would make
    // none): no STL file, and the message names it with its error.
    kx_OBJ bad = kx_CreateObjectFromSyntax(Model(), "BSurf badsurf 2 8 1x1 1x1 0 / 1 1 2 { s0p0 s0p1 s0p2 } ;",
                                           nullptr);
    ASSERT_NE(bad, nullptr);
    kx_ForceValidTable(bad);
    ASSERT_NE(kx_GetObjectError(bad), 0);
    Run(QStringLiteral("Select badsurf"));
    EXPECT_EQ(Run(QStringLiteral("File.Export3D.STL none")),
              QStringLiteral("Error 52; no file was saved.\nThe surfaces gave no facet to write.\n"
                             "BSurf badsurf is in error: %1")
                  .arg(GetKernelErrorText(kx_GetObjectError(bad)).trimmed()));
    EXPECT_FALSE(QFileInfo::exists(Out("none.STL")));
    Run(QStringLiteral("Select rs"));
    const QString neu = Run(QStringLiteral("File.Export.NEU n 3 0.01"));
    // The time line follows only when the clock saw the export take time.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^File saved: .*/n\\.NEU\nSize: \\d+ bytes\ntol = 1\\.00e-02\n"
                                          "(\\d+\\.\\d sec\\.)?$"))
            .match(neu)
            .hasMatch())
        << neu.toStdString();
    // Word 2 "3" is the tolerance; without it the writer picks its own.
    EXPECT_TRUE(Run(QStringLiteral("File.Export.NEU n 3")).contains(QStringLiteral("tol = 3.00e+00\n")));
    const QString own = Run(QStringLiteral("File.Export.NEU n"));
    EXPECT_TRUE(own.contains(QStringLiteral("tol = ")) && !own.contains(QStringLiteral("tol = 0.00e+00")))
        << own.toStdString();
    // Two dimensions: the surfaces, which the writer cannot mesh.
    Run(QStringLiteral("Select transom"));
    EXPECT_EQ(Run(QStringLiteral("File.Export.NEU s 2")),
              QStringLiteral("Error %1; no file was saved.\na volume mesh cannot be made of surfaces")
                  .arg(KX_NEU_SURFACES));
    EXPECT_FALSE(QFileInfo::exists(Out("s.NEU")));
    Run(QStringLiteral("Select keel"));
    EXPECT_EQ(Run(QStringLiteral("File.Export.NEU k")),
              QStringLiteral("Error 66; no file was saved.\nthere are no solids to write"));

    // PLX: the selected surfaces; nothing selected says so.
    Run(QStringLiteral("Select transom deck keel"));
    EXPECT_EQ(Run(QStringLiteral("File.Export3D.PLX \"two plates\" 1 45 0.01 0 2")),
              QStringLiteral("File saved: ") + Out("two plates.PLX"));
    EXPECT_TRUE(ReadAll(Out("two plates.PLX")).contains("\n2  surface(s)\n"));
    Run(QStringLiteral("Select keel"));
    EXPECT_EQ(Run(QStringLiteral("File.Export3D.PLX none")), QStringLiteral("No surface(s) selected."));
    // A style outside 0 to 2 is refused for each surface, named. Neither
    // refusal leaves a file of the header alone.
    Run(QStringLiteral("Select transom"));
    EXPECT_EQ(Run(QStringLiteral("File.Export3D.PLX bad 1 0 0 0 7")),
              QStringLiteral("No surface could be written; no file was saved.\nSurface transom experienced error "
                             "%1\n and may not have been written.")
                  .arg(KX_PLX_BAD_STYLE));
    EXPECT_FALSE(QFileInfo::exists(Out("none.PLX")));
    EXPECT_FALSE(QFileInfo::exists(Out("bad.PLX")));
    // A folder in the way: the file cannot be made.
    ASSERT_TRUE(QDir(out).mkdir(QStringLiteral("taken.PLX")));
    EXPECT_TRUE(Run(QStringLiteral("File.Export3D.PLX taken"))
                    .startsWith(QStringLiteral("Cannot open output file:\n ") + Out("taken.PLX")));

    // SMS both ways: a name is required; the writer's and reader's codes.
    EXPECT_EQ(Run(QStringLiteral("ExportSMS")), QStringLiteral("Command: ExportSMS\nFilename is required."));
    EXPECT_EQ(Run(QStringLiteral("ImportSMS")), QStringLiteral("Command: ImportSMS\nFilename is required."));
    Run(QStringLiteral("Select keel chine"));
    EXPECT_EQ(Run(QStringLiteral("ExportSMS c 2")), QStringLiteral("Command: ExportSMS c 2\nError code = 0"));
    // The cards are in metres: the model in metres and kilograms that wrote
    // them reads them back, as one in metres and tonnes does; a model in
    // feet refuses them (the code of the UNIT card).
    const int before = kx_NObjects(Model());
    ASSERT_EQ(kx_GetModelUnits(Model()), 2);
    kx_SetModelUnits(Model(), 1);
    EXPECT_EQ(Run(QStringLiteral("ImportSMS c")), QStringLiteral("Command: ImportSMS c\nError code = 9"));
    EXPECT_EQ(kx_NObjects(Model()), before);
    kx_SetModelUnits(Model(), 2);
    EXPECT_EQ(Run(QStringLiteral("ImportSMS c")), QStringLiteral("Command: ImportSMS c\nError code = 0"));
    EXPECT_EQ(kx_GetModelUnits(Model()), 2);
    EXPECT_GE(kx_NObjectsOfClass(Model(), KX_CLASS_CURVE, 0), 4);
    const int once = kx_NObjects(Model());
    EXPECT_GT(once, before);
    kx_SetModelUnits(Model(), 5);
    EXPECT_EQ(Run(QStringLiteral("ImportSMS c")), QStringLiteral("Command: ImportSMS c\nError code = 0"));
    EXPECT_GT(kx_NObjects(Model()), once);
    EXPECT_TRUE(Run(QStringLiteral("ImportSMS nothere")).startsWith(QStringLiteral("Command: ImportSMS nothere\nError code = ")));
    // A model without units writes no cards.
    kx_SetModelUnits(Model(), 0);
    ASSERT_EQ(kx_GetModelUnits(Model()), 0);
    EXPECT_EQ(Run(QStringLiteral("ExportSMS u")),
              QStringLiteral("Command: ExportSMS u\nError code = %1").arg(KX_SMS_WRITE_UNITS));
    EXPECT_FALSE(QFileInfo::exists(Out("u.SMS")));
    // A selection with no curve in it: nothing to write, and the line says so.
    kx_SetModelUnits(Model(), 2);
    Run(QStringLiteral("Select s0p0"));
    EXPECT_EQ(Run(QStringLiteral("ExportSMS p")),
              QStringLiteral("Command: ExportSMS p\nError code = %1\nNothing to write: no curve among the objects "
                             "selected. No file was saved.")
                  .arg(KX_SMS_WRITE_NOTHING));
    EXPECT_FALSE(QFileInfo::exists(Out("p.SMS")));

    // The shared importers: a missing file, a bad kind, a short file.
    Run(QStringLiteral("Select"));
    const struct {
        const char *line;
        QString text;
    } cases[] = {
        {"ImportTable nothere", QStringLiteral("Can't open file:\n") + Out("nothere.TXT")},
        {"Import3DA nothere", QStringLiteral("Can't open file:\n") + Out("nothere.3DA")},
        {"ImportGDF nothere", QStringLiteral("Can't open file:\n") + Out("nothere.GDF")},
        {"ImportSAT nothere", QStringLiteral("Can't open file:\n") + Out("nothere.SAT")},
        {"ImportPLX nothere", QStringLiteral("Can't open file:\n") + Out("nothere.PLX")},
        {"Import3DA w 3", QStringLiteral("Error %1 while attempting to read file:\n %2").arg(KX_TABLE_BAD_KIND).arg(Out("w.3DA"))},
        {"ImportGDF short.gdf", QStringLiteral("Error %1 while attempting to read file:\n %2").arg(KX_GDF_SHORT).arg(Out("short.gdf"))},
        {"ImportPLX short.plx", QStringLiteral("Error %1 while attempting to read file:\n %2").arg(KX_PLX_SHORT).arg(Out("short.plx"))},
    };
    ASSERT_TRUE(WriteAll(Out("short.gdf"), "box\n1.0 9.80665\n0 0\n6\n0 0 0  0 1 0\n"));
    ASSERT_TRUE(WriteAll(Out("short.plx"), "Vesmar PLX file\nmodel: x\n1  surface(s)\nsurface: a\n"));
    const int objects = kx_NObjects(Model());
    for (const auto &c : cases)
        EXPECT_EQ(Run(QString::fromLatin1(c.line)), c.text) << c.line;
    EXPECT_EQ(kx_NObjects(Model()), objects);
    // SAT: one surface a record (the layer word does not apply).
    ASSERT_TRUE(WriteAll(Out("plane.sat"), PlaneSat()));
    const int bsurfs = kx_NObjectsOfType(Model(), KX_TYPE_BSURF);
    EXPECT_EQ(Run(QStringLiteral("ImportSAT plane.sat")), QString());
    EXPECT_EQ(kx_NObjectsOfType(Model(), KX_TYPE_BSURF), bsurfs + 1);
    // Without a file name the importers do nothing and say nothing.
    EXPECT_EQ(Run(QStringLiteral("ImportGDF")), QString());
}

// The document's ruling writer on hand-made surfaces: a twisted patch (a
// hyperbolic paraboloid, ruled both ways) is written with the warning that
// it is not developable; a flat plate without one; a curved surface is
// named and skipped. The Gambit writer refuses a dimension other than 2
// or 3 before it touches a file.
TEST_F(ExchangeVerbsTest, RulingWriterWarnsOfTwistAndSkipsCurvedSurfaces) {
    const QByteArray text =
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
        "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 4 0 0 ;\nAbsPoint c 1 1 / 0 4 0 ;\nAbsPoint d 1 1 / 4 4 2 ;\n"
        "BSurf twist 3 1 8x1 8x1 0 / 1 1 2 { a b c d } ;\n"
        "AbsPoint e 1 1 / 0 0 5 ;\nAbsPoint f 1 1 / 4 0 5 ;\nAbsPoint g 1 1 / 0 4 5 ;\nAbsPoint h 1 1 / 4 4 5 ;\n"
        "BSurf flat 3 1 8x1 8x1 0 / 1 1 2 { e f g h } ;\n"
        "AbsPoint p0 1 1 / 0 0 9 ;\nAbsPoint p1 1 1 / 2 0 10 ;\nAbsPoint p2 1 1 / 4 0 9 ;\n"
        "AbsPoint p3 1 1 / 0 2 10 ;\nAbsPoint p4 1 1 / 2 2 11 ;\nAbsPoint p5 1 1 / 4 2 10 ;\n"
        "AbsPoint p6 1 1 / 0 4 9 ;\nAbsPoint p7 1 1 / 2 4 10 ;\nAbsPoint p8 1 1 / 4 4 9 ;\n"
        "BSurf dome 3 1 8x1 8x1 0 / 2 2 3 { p0 p1 p2 p3 p4 p5 p6 p7 p8 } ;\nEndModel;\n";
    ASSERT_TRUE(WriteAll(Out("ruled.vz2"), text));
    ASSERT_EQ(Run(QStringLiteral("File.Open ruled.vz2")), QString());
    ASSERT_NE(Doc(), nullptr);
    messages.clear();
    EXPECT_EQ(DocExport::ExportRUL(*Doc(), Out("r.rul"), 0, 0), DocExport::kExportOk);
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("BSurf twist\nMax. Gaussian curvature -")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral(" \n WARNING: Surface is not developable.")));
    EXPECT_EQ(texts[1], QStringLiteral("BSurf dome does not qualify as a ruled surface."));
    // Two sections: each starts with its title record.
    const QByteArray rul = ReadAll(Out("r.rul"));
    EXPECT_EQ(rul.size() % 24, 0);
    EXPECT_EQ(rul.count(" twist"), 1);
    EXPECT_EQ(rul.count(" flat"), 1);

    // Only the curved surface selected: nothing written, the old file kept.
    Run(QStringLiteral("Select dome"));
    EXPECT_EQ(DocExport::ExportRUL(*Doc(), Out("r.rul"), 1, 0), DocExport::kExportNothingSelected);
    EXPECT_EQ(ReadAll(Out("r.rul")), rul);
    Run(QStringLiteral("Select flat"));
    kx_SetObjectVis(kx_GetObjectFromName(Model(), "twist"), 0);
    kx_SetObjectVis(kx_GetObjectFromName(Model(), "flat"), 0);
    EXPECT_EQ(DocExport::ExportRUL(*Doc(), Out("none.rul"), 0, 0), DocExport::kExportNoRuledSurfaces);
    EXPECT_FALSE(QFileInfo::exists(Out("none.rul")));

    double tol = 0;
    EXPECT_EQ(DocExport::ExportNEU(*Doc(), Out("four.neu"), 0, 0, 4, &tol), DocExport::kExportBadGambitDimension);
    EXPECT_EQ(DocExport::ExportNEU(*Doc(), Out("none.neu"), 0, 0, 3, &tol), DocExport::kExportNothingForGambit);
    EXPECT_FALSE(QFileInfo::exists(Out("four.neu")));
    EXPECT_FALSE(QFileInfo::exists(Out("none.neu")));
}

// The twisted patch (0,0,0) (4,0,0) (0,4,0) (4,4,2) is z = xy/8, whose
// Gaussian curvature -(1/64) / (1 + (x^2 + y^2)/64)^2 is lowest at its
// corner (0,0): the warning names -1/64 = -0.016. Its millimetre twin, every
// length a thousand times longer, bends a million times less (-1.6E-08)
// and is warned of alike: the limit is on the curvature times the area.
TEST_F(ExchangeVerbsTest, RulingWarningNamesTheTwistsCurvatureInMetresAndMillimetres) {
    struct Case {
        const char *units;
        double scale;
        const char *curvature;
    };
    for (const Case &c : {Case{"m kg", 1, "-0.016"}, Case{"mm g", 1000, "-1.6E-08"}}) {
        SCOPED_TRACE(c.units);
        const QByteArray text =
            QString::asprintf("Vesmar 1.34 \nUnits: %s\nBeginModel;\n"
                              "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / %g 0 0 ;\nAbsPoint c 1 1 / 0 %g 0 ;\n"
                              "AbsPoint d 1 1 / %g %g %g ;\nBSurf twist 3 1 8x1 8x1 0 / 1 1 2 { a b c d } ;\n"
                              "EndModel;\n",
                              c.units, 4 * c.scale, 4 * c.scale, 4 * c.scale, 4 * c.scale, 2 * c.scale)
                .toLatin1();
        ASSERT_TRUE(WriteAll(Out("twist.vz2"), text));
        ASSERT_EQ(Run(QStringLiteral("File.Open twist.vz2")), QString());
        ASSERT_NE(Doc(), nullptr);
        messages.clear();
        EXPECT_EQ(DocExport::ExportRUL(*Doc(), Out("twist.rul"), 0, 0), DocExport::kExportOk);
        EXPECT_EQ(MessageTexts(), QStringList(QStringLiteral("BSurf twist\nMax. Gaussian curvature %1 \n WARNING: "
                                                             "Surface is not developable.")
                                                  .arg(QLatin1String(c.curvature))));
        Run(QStringLiteral("File.Close"));
    }
}

// The DXF import as File/Import/DXF runs it after its dialog: no kind
// asked for reads nothing and registers nothing; the lines asked for come
// in on the layer given, as one change with its history line.
TEST_F(ExchangeVerbsTest, DxfImportRegistersOnlyWhatCameIn) {
    ASSERT_EQ(Run(QStringLiteral("File.Open boat.vz2")), QString());
    Run(QStringLiteral("Select keel chine"));
    ASSERT_TRUE(Run(QStringLiteral("DXFout lines")).startsWith(QStringLiteral("File saved")));
    const QString history = QString::fromUtf8(ReadAll(Doc()->GetHistoryFileName()));
    const int objects = kx_NObjects(Model());
    DxfImportSettings settings;
    settings.kinds = 0;
    EXPECT_EQ(RunDxfImport(*Doc(), Out("lines.DXF"), settings), 1);
    EXPECT_EQ(kx_NObjects(Model()), objects);
    EXPECT_EQ(QString::fromUtf8(ReadAll(Doc()->GetHistoryFileName())), history);
    settings.kinds = 2 | 8;
    settings.layer = 5;
    EXPECT_EQ(RunDxfImport(*Doc(), Out("lines.DXF"), settings), 0);
    EXPECT_EQ(OnLayer(5, KX_CLASS_CURVE), 2);
    EXPECT_TRUE(QString::fromUtf8(ReadAll(Doc()->GetHistoryFileName()))
                    .endsWith(QStringLiteral("Imported DXF file: ") + Out("lines.DXF") + QLatin1Char('\n')));
    EXPECT_EQ(RunDxfImport(*Doc(), Out("nothere.DXF"), settings), 3);
}

// A box solid 4 x 3 x 2 between two level plates, written by the grid and
// Gambit verbs and read back: every grid node and every node that returns
// from the neutral file lies in the box, and the box's corners are there.
// (No object may be named like the nodes the neutral reader makes.)
TEST_F(ExchangeVerbsTest, GridAndGambitFilesOfABoxSolidReadBackAsTheBox) {
    const QByteArray text =
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
        "AbsPoint c1 1 1 / 0 0 0 ;\nAbsPoint c2 1 1 / 4 0 0 ;\nAbsPoint c3 1 1 / 0 3 0 ;\n"
        "AbsPoint c4 1 1 / 4 3 0 ;\nBSurf bottom 3 1 8x1 8x1 0 / 1 1 2 { c1 c2 c3 c4 } ;\n"
        "AbsPoint c5 1 1 / 0 0 2 ;\nAbsPoint c6 1 1 / 4 0 2 ;\nAbsPoint c7 1 1 / 0 3 2 ;\n"
        "AbsPoint c8 1 1 / 4 3 2 ;\nBSurf top 3 1 8x1 8x1 0 / 1 1 2 { c5 c6 c7 c8 } ;\n"
        "RuledSolid box 5 1 4x1 3x1 2x1 0 / * bottom top ;\nEndModel;\n";
    ASSERT_TRUE(WriteAll(Out("box.vz2"), text));
    ASSERT_EQ(Run(QStringLiteral("File.Open box.vz2")), QString());
    ASSERT_NE(Doc(), nullptr);
    const double lo[3] = {0, 0, 0}, hi[3] = {4, 3, 2};
    // Whether a point lies in the box, and which corner it is (-1 none).
    auto corner = [&](const double *p, bool *inside) {
        int bits = 0;
        bool exact = true;
        for (int c = 0; c < 3; ++c) {
            *inside = *inside && p[c] > lo[c] - 1e-6 && p[c] < hi[c] + 1e-6;
            const bool atHi = std::fabs(p[c] - hi[c]) < 1e-6;
            exact = exact && (atHi || std::fabs(p[c] - lo[c]) < 1e-6);
            bits |= atHi ? 1 << c : 0;
        }
        return exact ? bits : -1;
    };

    // The grid: a heading, the solid's name with its image, the sizes and
    // colour, then one line a node.
    EXPECT_TRUE(Run(QStringLiteral("File.Export3D.GRA g")).startsWith(QStringLiteral("File saved")));
    const QList<QByteArray> gra = ReadAll(Out("g.GRA")).split('\n');
    ASSERT_GT(gra.size(), 4);
    EXPECT_TRUE(gra[0].startsWith("3-D grid made from box.vz2  ")) << gra[0].constData();
    EXPECT_EQ(gra[1], QByteArray());
    EXPECT_EQ(gra[2].simplified(), QByteArray("box 0 0 0 0"));
    const QList<QByteArray> sizes = gra[3].simplified().split(' ');
    ASSERT_EQ(sizes.size(), 4);
    const int nu = sizes[0].toInt(), nv = sizes[1].toInt(), nw = sizes[2].toInt();
    EXPECT_EQ(sizes[3].toInt(), 5);
    EXPECT_GE(nu, 1);
    EXPECT_GE(nv, 1);
    EXPECT_GE(nw, 1);
    int nodes = 0, corners = 0;
    bool inside = true;
    for (int l = 4; l < gra.size(); ++l) {
        const QList<QByteArray> w = gra[l].simplified().split(' ');
        if (w.size() != 3) continue;
        const double p[3] = {w[0].toDouble(), w[1].toDouble(), w[2].toDouble()};
        ++nodes;
        corners |= corner(p, &inside) >= 0 ? 1 << corner(p, &inside) : 0;
    }
    EXPECT_EQ(nodes, (nu + 1) * (nv + 1) * (nw + 1));
    EXPECT_TRUE(inside);
    EXPECT_EQ(corners, 0xff);

    // The neutral file of the selected solid, its nodes read back as points.
    Run(QStringLiteral("Select box"));
    EXPECT_TRUE(Run(QStringLiteral("File.Export.NEU solid")).startsWith(QStringLiteral("File saved")));
    EXPECT_EQ(Run(QStringLiteral("File.Import.NEU solid 0")), QString());
    corners = 0;
    int points = 0;
    while (kx_OBJ o =
               kx_GetObjectFromName(Model(), QByteArray("n" + QByteArray::number(points + 1)).constData())) {
        const int id = ++points;
        double p[3] = {0, 0, 0};
        ASSERT_TRUE(kx_EvalPoint(o, p)) << id;
        corners |= corner(p, &inside) >= 0 ? 1 << corner(p, &inside) : 0;
    }
    EXPECT_EQ(points, nodes);
    EXPECT_TRUE(inside);
    EXPECT_EQ(corners, 0xff);
}

} // namespace
