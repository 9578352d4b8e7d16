// The import verbs of the command language, called directly: files written
// by the export verbs (or the example offsets file) read back into the
// model, and the missing and unreadable files reported in the verbs' words.
#include "support/verb_call_c.h"

namespace {

// Numbers that pick a verb's row in ImportVerbs(). They must match that table, since CallVerb gets
// the number beside the name. kTable, k3DA, kGDF, kSAT and kPLX are used here just for the check
// that a verb refuses to run without a model.
enum { kTable = 51, k3DA = 52, kDXFin = 136, kSMS = 148, kNEU = 158, kGDF = 170, kSAT = 171, kPLX = 176,
       kUTP = 181, kSTL = 182, kRAW = 183, kWRL = 186, kOBJ = 189, kOFE = 212 };

// Opens the workboat example before each test. The model therefore already holds objects, and the
// tests compare counts taken before and after a verb instead of expecting absolute numbers.
class ImportVerbsTest : public VerbDocFixture {
protected:
    void SetUp() override { OpenCopy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")); }
    // The line is the whole command as typed, verb name included, so a call gives the name twice:
    // once as the name and once as the first word of the line.
    VerbRun Run(int verb, const char *name, const QString &line)
    {
        return CallVerb(ImportVerbs(), interp, doc, verb, QString::fromLatin1(name), line);
    }
    VerbRun Export(int verb, const char *name, const QString &line)
    {
        // DXFout (135) is looked up in another table than the mesh exports. ExportSMS (149) sits
        // in that same table but is not routed here, so its test calls CallVerb directly.
        std::span<const VerbHandlerRow> rows = verb == 135 ? OffsetsIgesDxfVerbs() : ExportVerbs();
        return CallVerb(rows, interp, doc, verb, QString::fromLatin1(name), line);
    }
    // Counts the undo slots in use; an age of -1 marks an empty slot. The count stops growing at
    // kUndoSlots, so a new image taken when the slots are full does not show in it.
    int Undos() const
    {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    }
};

TEST_F(ImportVerbsTest, EveryVerbNeedsAModel)
{
    for (int verb : {kTable, k3DA, kDXFin, kSMS, kNEU, kGDF, kSAT, kPLX, kUTP, kSTL, kRAW, kWRL, kOBJ, kOFE}) {
        // The null document stands for "no model open", and the answer to that is 2. The words "X
        // a" supply a name and an argument, so a missing file name cannot be the cause of the
        // refusal.
        const VerbRun r = CallVerb(ImportVerbs(), interp, nullptr, verb, QStringLiteral("X"), QStringLiteral("X a"));
        EXPECT_EQ(r.result, 2) << verb;
    }
}

// One export and the import that reads its file back. Both lines must name the same file, with or
// without its extension.
struct RoundTrip {
    int exportVerb;
    const char *exportName;
    const char *exportLine;
    int importVerb;
    const char *importName;
    const char *importLine;
    int meshes; // triangle meshes the import adds
};

// Meshes written by the exports come back as triangle meshes on the layer
// the words give (or the current one), with an undo image and no message.
TEST_F(ImportVerbsTest, MeshesComeBackOnTheLayerAsked)
{
    Select({"transom"});
    // The second row exports "b" and imports "b.STL", so a name is accepted with its extension as
    // well as without. Its layer word 300 is not taken as a layer, and the mesh lands on the
    // current one, as it does in the third row, which gives no layer.
    const RoundTrip cases[] = {
        {167, "File.Export3D.STL", "File.Export3D.STL m", kSTL, "ImportSTL", "ImportSTL m 0 7", 1},
        {167, "File.Export3D.STL", "File.Export3D.STL b 0", kSTL, "ImportSTL", "ImportSTL b.STL 0 300", 1},
        {167, "File.Export3D.STL", "File.Export3D.STL n", kSTL, "ImportSTL", "ImportSTL n 0", 1},
        {190, "File.Export3D.OBJ", "File.Export3D.OBJ o", kOBJ, "ImportOBJ", "ImportOBJ o 0 7", 1},
        {55, "File.Export3D.UTP", "File.Export3D.UTP u", kUTP, "ImportUTP", "ImportUTP u 0 7", 1},
    };
    // Layer 3 differs from the 7 in the import lines, so the layer of the new mesh tells which of
    // the two sources was used.
    doc->SetCurrentLayer(3);
    for (const RoundTrip &c : cases) {
        const VerbRun e = Export(c.exportVerb, c.exportName, QString::fromLatin1(c.exportLine));
        // Stops the test if the export failed; the import below would otherwise fail for want of a
        // file and hide the real cause.
        ASSERT_TRUE(e.message.startsWith(QStringLiteral("File saved"))) << e.message.toStdString();
        const int before = kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0);
        const int undos = Undos();
        const VerbRun r = Run(c.importVerb, c.importName, QString::fromLatin1(c.importLine));
        EXPECT_EQ(r.result, 0) << c.importLine;
        EXPECT_FALSE(r.reported) << c.importLine << ": " << r.reportedText.toStdString();
        EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0), before + c.meshes) << c.importLine;
        // The bound is capped because the slot count saturates: with 2 slots used, at least 3 are
        // expected if there is room, but with all of them used the count can only stay at
        // kUndoSlots.
        EXPECT_GE(Undos(), std::min(undos + 1, int(CVzfDoc::kUndoSlots))) << c.importLine;
        EXPECT_TRUE(doc->IsModified()) << c.importLine;
        SDAH meshes{0, nullptr};
        kx_ListObjectsOfClass(model, KX_CLASS_TRIMESH, 0, &meshes);
        // Guards the index below, which would be -1 on an empty list.
        ASSERT_GT(meshes.count, 0);
        // True for lines ending in the separate word 7. "ImportSTL b.STL 0 300" and "ImportSTL n
        // 0" give false and so expect layer 3.
        const bool layerWord = QByteArray(c.importLine).endsWith(" 7");
        // The last mesh in the list is taken to be the one just imported.
        EXPECT_EQ(kx_GetObjectLayer(meshes.data[meshes.count - 1]), layerWord ? 7 : 3) << c.importLine;
        kx_RedimSDAH(&meshes, 0);
    }
}

// SMS cards read back in the model's own axes, or (a second word other
// than 0) as points in the frame F0 that the import makes.
TEST_F(ImportVerbsTest, SmsCardsComeBackInTheFrameAsked)
{
    Select({"keel"});
    const VerbRun e = CallVerb(OffsetsIgesDxfVerbs(), interp, doc, 149, QStringLiteral("ExportSMS"),
                               QStringLiteral("ExportSMS cards 4 0.001"));
    ASSERT_TRUE(QFileInfo::exists(Path("cards.SMS"))) << e.message.toStdString();
    VerbRun r = Run(kSMS, "ImportSMS", QStringLiteral("ImportSMS cards 0"));
    // Unlike the mesh imports above, this verb gives a message on success too, ending in code 0.
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("\nError code = 0"))) << r.message.toStdString();
    // F0 must be absent at this point, or finding it after the second import would not prove that
    // the import made it.
    EXPECT_EQ(Obj("F0"), nullptr);
    r = Run(kSMS, "ImportSMS", QStringLiteral("ImportSMS cards 1"));
    EXPECT_NE(Obj("F0"), nullptr) << r.message.toStdString();
}

// Without a command path the shared importers take a name relative to the
// program's current folder.
TEST_F(ImportVerbsTest, NamesAreRelativeToTheCurrentFolder)
{
    Select({"transom"});
    ASSERT_TRUE(Export(167, "File.Export3D.STL", QStringLiteral("File.Export3D.STL here"))
                    .message.startsWith(QStringLiteral("File saved")));
    // Cleared after the export, which still needed the path to put here.STL in the test's folder.
    interp.SetCommandPath(QString());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const int meshes = kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0);
    const VerbRun r = Run(kSTL, "ImportSTL", QStringLiteral("ImportSTL here"));
    // The current folder belongs to the whole process, so it is put back before the checks and
    // later tests do not inherit it.
    QDir::setCurrent(before);
    EXPECT_EQ(r.message, QStringLiteral("Command: ImportSTL here"));
    EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0), meshes + 1);
}

// An imported mesh is part of the model: saving the document writes it and
// the saved file reads back with the same facets.
TEST_F(ImportVerbsTest, AnImportedMeshIsSavedWithTheModel) {
    Select({"transom"});
    ASSERT_TRUE(Export(167, "File.Export3D.STL", QStringLiteral("File.Export3D.STL m"))
                    .message.startsWith(QStringLiteral("File saved")));
    SDAH before{0, nullptr};
    kx_ListObjectsOfClass(model, KX_CLASS_TRIMESH, 0, &before);
    // The count is copied out because the next call resizes the list to zero.
    const int meshes = before.count;
    kx_RedimSDAH(&before, 0);
    ASSERT_EQ(Run(kSTL, "ImportSTL", QStringLiteral("ImportSTL m")).result, 0);
    SDAH after{0, nullptr};
    kx_ListObjectsOfClass(model, KX_CLASS_TRIMESH, 0, &after);
    ASSERT_EQ(after.count, meshes + 1);
    // The handle is taken before the list is emptied. It stays usable afterwards, since the mesh
    // belongs to the model and not to the list.
    kx_OBJ mesh = after.data[after.count - 1];
    kx_RedimSDAH(&after, 0);
    // The name is the link between the two models: a handle from this one means nothing in the
    // model loaded from the saved file.
    const std::string name = kx_GetObjectName(mesh);
    ASSERT_NE(kx_GetTriMeshData(mesh), nullptr);
    const int facets = kx_GetTriMeshData(mesh)->ntris;
    ASSERT_GT(facets, 0);

    const QString saved = Path("saved.vz2");
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    kx_MODEL back = nullptr;
    // Loads the file through the kernel into a second model, so the facets counted below come from
    // disk and not from the open document.
    ASSERT_EQ(kx_LoadModelFromFile(QFile::encodeName(saved).constData(), nullptr, &back), 0);
    kx_OBJ again = kx_GetObjectFromName(back, name.c_str());
    ASSERT_NE(again, nullptr) << name << " is missing from the saved model";
    // The loaded mesh must report a valid table before its facet data is read.
    ASSERT_EQ(kx_ForceValidTable(again), 1);
    ASSERT_NE(kx_GetTriMeshData(again), nullptr);
    EXPECT_EQ(kx_GetTriMeshData(again)->ntris, facets);
    // The test owns this second model and has to destroy it; the fixture's model is left alone.
    kx_DestroyModel(back);
}

TEST_F(ImportVerbsTest, OffsetsFileBecomesStationCurves)
{
    // The copy gets the upper-case extension that the verb adds to a bare name, which matters
    // where file names are case-sensitive.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/box_barge.ofe"), Path("barge.OFE")));
    const int before = kx_NObjectsOfType(model, KX_TYPE_BCURVE);
    const VerbRun r = Run(kOFE, "ImportOFE", QStringLiteral("ImportOFE barge"));
    EXPECT_FALSE(r.reported) << r.reportedText.toStdString();
    EXPECT_GT(kx_NObjectsOfType(model, KX_TYPE_BCURVE), before);
}

TEST_F(ImportVerbsTest, PointCloudsAndRawTrianglesComeIn)
{
    {
        // The inner block closes the file when it ends, so the buffered text is on disk before the
        // verb reads it. The other hand-written files below rely on the same scoping.
        QFile f(Path("cloud.WRL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#VRML V1.0 ascii\nSeparator {\n Shape {\n  Coordinate3 {\n   point [\n"
                "    0 0 0,\n    1 0 0,\n    2 0 0,\n    3 0 0\n   ]\n  }\n }\n}\n");
    }
    const int points = kx_NObjectsOfClass(model, KX_CLASS_POINT, 0);
    VerbRun r = Run(kWRL, "ImportWRL", QStringLiteral("ImportWRL cloud"));
    EXPECT_FALSE(r.reported) << r.reportedText.toStdString();
    EXPECT_GT(kx_NObjectsOfClass(model, KX_CLASS_POINT, 0), points);

    {
        QFile f(Path("tri.RAW"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three lines of x y z make one triangle, hence one mesh. short.RAW stops after two
        // corners and must give the short-triangle error.
        f.write("0 0 0\n1 0 0\n0 1 0\n");
        QFile g(Path("short.RAW"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("0 0 0\n1 0 0\n");
    }
    const int meshes = kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0);
    r = Run(kRAW, "ImportRAW", QStringLiteral("ImportRAW tri"));
    EXPECT_FALSE(r.reported) << r.reportedText.toStdString();
    EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0), meshes + 1);
    r = Run(kRAW, "ImportRAW", QStringLiteral("ImportRAW short"));
    EXPECT_EQ(r.message, QStringLiteral("Error %1 while attempting to read file:\n %2")
                             .arg(KX_RAW_SHORT_TRIANGLE)
                             .arg(Path("short.RAW")));
    // Still one more than the starting count: that mesh came from tri.RAW, and the failed read
    // added none.
    EXPECT_EQ(kx_NObjectsOfClass(model, KX_CLASS_TRIMESH, 0), meshes + 1);
}

TEST_F(ImportVerbsTest, MissingAndUnreadableFilesAreReported)
{
    // Taken once and compared after all seven missing files and the junk file, so a stray object
    // left by any of those attempts shows up.
    const int before = kx_NObjects(model);
    struct Case {
        int verb;
        const char *name;
        const char *ext;
    } cases[] = {{kSTL, "ImportSTL", ".STL"}, {kRAW, "ImportRAW", ".RAW"}, {kOBJ, "ImportOBJ", ".OBJ"},
                 {kUTP, "ImportUTP", ".UTP"}, {kWRL, "ImportWRL", ".WRL"}, {kNEU, "File.Import.NEU", ".NEU"},
                 {kOFE, "ImportOFE", ".OFE"}};
    for (const Case &c : cases) {
        const VerbRun r = Run(c.verb, c.name, QString::fromLatin1(c.name) + QStringLiteral(" nothere"));
        // A file that cannot be opened still gives result 0; the failure shows in the message, not
        // in the return value.
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.message, QStringLiteral("Can't open file:\n") + Path("nothere") + QString::fromLatin1(c.ext))
            << c.name;
        EXPECT_TRUE(r.reported);
    }
    // A file that is not what its extension says.
    {
        QFile f(Path("junk.OBJ"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no mesh\n");
    }
    const VerbRun r = Run(kOBJ, "ImportOBJ", QStringLiteral("ImportOBJ junk"));
    EXPECT_EQ(r.message, QStringLiteral("Error %1 while attempting to read file:\n %2")
                             .arg(KX_OBJ_NO_MESH)
                             .arg(Path("junk.OBJ")));
    EXPECT_EQ(kx_NObjects(model), before);
    // Without a file name nothing happens.
    const VerbRun none = Run(kSTL, "ImportSTL", QStringLiteral("ImportSTL"));
    EXPECT_EQ(none.result, 0);
    EXPECT_FALSE(none.reported);
}

TEST_F(ImportVerbsTest, DxfComesBackAndIsRecorded)
{
    Select({"keel", "chine"});
    ASSERT_TRUE(Export(135, "DXFout", QStringLiteral("DXFout d")).message.startsWith(QStringLiteral("File saved")));
    const int before = kx_NObjects(model);
    VerbRun r = Run(kDXFin, "DXFin", QStringLiteral("DXFin d"));
    EXPECT_EQ(r.result, 0);
    // The echoed command is the whole report, so the import raised no warning.
    EXPECT_EQ(r.reportedText, QStringLiteral("Command: DXFin d"));
    EXPECT_GT(kx_NObjects(model), before);
    QFile h(doc->GetHistoryFileName());
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_TRUE(h.readAll().contains(("Imported DXF file: " + Path("d.DXF")).toUtf8()));

    // A file that is not DXF: its error, and neither an undo image nor a
    // history line claiming an import.
    {
        QFile junk(Path("junk.DXF"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("this is not a drawing\n");
    }
    // Counted after the good import, so that its undo image is already included.
    const int undos = Undos();
    r = Run(kDXFin, "DXFin", QStringLiteral("DXFin junk"));
    EXPECT_EQ(r.message, QStringLiteral("Error 2 while attempting to read file:\n %1").arg(Path("junk.DXF")));
    EXPECT_EQ(Undos(), undos);
    // The first readAll left the position at the end; going back to the start makes the second
    // check cover the whole history.
    h.seek(0);
    EXPECT_FALSE(h.readAll().contains(("Imported DXF file: " + Path("junk.DXF")).toUtf8()));

    r = Run(kDXFin, "DXFin", QStringLiteral("DXFin nothere"));
    // DXFin puts a space before the path where the other importers put a line end.
    EXPECT_EQ(r.message, QStringLiteral("Can't open file: ") + Path("nothere.DXF"));

    // A coordinate that is no number: the user is told, and the line read
    // before it stays as one change.
    {
        QFile f(Path("nan.DXF"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // DXF alternates group codes and values: 10, 20, 30 hold a line's start and 11, 21, 31 its
        // end. The first line runs from (0,0,0) to (1,1,1); the second has nan as its starting x.
        f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n"
                "0\nLINE\n10\nnan\n20\n0\n30\n0\n11\n2\n21\n2\n31\n2\n0\nENDSEC\n0\nEOF\n");
    }
    const int objects = kx_NObjects(model);
    r = Run(kDXFin, "DXFin", QStringLiteral("DXFin nan"));
    EXPECT_EQ(r.message, QStringLiteral("Error reading DXF file: ") + Path("nan.DXF"));
    EXPECT_GT(kx_NObjects(model), objects);

    // A SPLINE of fit points only is left out, and the message says so;
    // the line beside it comes in.
    {
        QFile f(Path("fit.DXF"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Codes 72 and 73 declare no knots and no control points, while 74 announces the three fit
        // points (0,0,0), (1,1,0) and (2,4,0). The LINE after it runs from (5,0,0) to (6,1,1).
        f.write("0\nSECTION\n2\nENTITIES\n0\nSPLINE\n70\n8\n71\n3\n72\n0\n73\n0\n74\n3\n"
                "11\n0\n21\n0\n31\n0\n11\n1\n21\n1\n31\n0\n11\n2\n21\n4\n31\n0\n"
                "0\nLINE\n10\n5\n20\n0\n30\n0\n11\n6\n21\n1\n31\n1\n0\nENDSEC\n0\nEOF\n");
    }
    const int beforeFit = kx_NObjects(model);
    r = Run(kDXFin, "DXFin", QStringLiteral("DXFin fit"));
    EXPECT_TRUE(r.message.contains(QStringLiteral("SPLINE"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("fit points only"))) << r.message.toStdString();
    EXPECT_GT(kx_NObjects(model), beforeFit);
    r = Run(kDXFin, "DXFin", QStringLiteral("DXFin"));
    EXPECT_FALSE(r.reported);
}

} // namespace
