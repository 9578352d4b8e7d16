// Triangle-mesh verbs: meshes made from a surface or from lines, the two
// mesh types converted into each other, dumps and checks of a mesh or of a
// trimmed surface's triangulation, normals shown as lines, the node
// parameters of the parametric triangulation, boundary-first node order,
// and the rewrite of older model files to the mesh record with its break
// list.
#include "language/command_context.h"
#include "document/atomic_file.h"
#include "document/regular_file.h"
#include "language/command_interpreter.h"
#include "language/language_host.h"
#include "language/verb_support_b_common.h"

#include <kxkernel/kxkernel.h>

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace verbsb;

namespace {

// A kernel array freed when it goes out of scope.
struct Array {
    // The constructor makes this an empty array of doubles, so it can be passed straight to kernel
    // calls that fill it. The destructor redimensions it to zero, which covers the many early
    // returns in the verbs below.
    s_Array a;
    Array() { kx_InitializeArray(&a, kx_ARRAY_DOUBLE); }
    ~Array() { kx_Redim(&a, 0); }
    // Copying is deleted because two copies would hold the same kernel storage and both
    // destructors would release it.
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
};

// A null handle takes type 0 here and is not passed to the kernel, so callers may hand over
// whatever the selection returned.
bool IsMeshType(kx_OBJ o)
{
    const int t = o ? kx_GetObjectType(o) : 0;
    return t == KX_TYPE_TRIMESH || t == KX_TYPE_LTTRIMESH;
}

// Gives a script's line as failed with why; nothing more is shown.
void Fail(CommandContext &ctx, const QString &why)
{
    // Without an interpreter there is no script line to mark, and the reason is dropped silently.
    if (ctx.interp)
        ctx.interp->FailLine(why);
}

// ~MakeTriMesh (187).
void MakeTriMesh(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const int lt = Int(ctx, 1, 0) != 0 ? 1 : 0;
    kx_OBJ made = nullptr;
    int err = 0;
    bool qualified = true;
    // The selection count picks the construction: one or two objects mean a surface with an
    // optional frame, three or more mean a set of lines. The count is the one taken at entry.
    const int n = ctx.selectionAtEntry;
    if (n == 1 || n == 2) {
        kx_OBJ surface = ctx.doc->GetSelectedObject(0);
        // With a single object selected the kernel's default object stands in as the frame, so the
        // frame test below runs the same way in both cases.
        kx_OBJ frame = n == 2 ? ctx.doc->GetSelectedObject(1) : kx_DEFAULTOBJECT;
        qualified = surface &&
                    (kx_GetObjectClass(surface) == KX_CLASS_SURFACE || kx_GetObjectType(surface) == KX_TYPE_COMPSURF) &&
                    frame && kx_CanServeAs(frame, 'F', 0);
        // The prefix is filled only if the selection qualified and the kernel found a free set of
        // names numbered 1 to 1000. Otherwise made stays null and no undo step is recorded.
        char prefix[64] = "";
        if (qualified && kx_MakeUniqueNameSet(ctx.model, "", 1, 1000, nullptr, prefix)) {
            const int nu = Int(ctx, 2, 10), nv = Int(ctx, 3, 10), style = Int(ctx, 4, 2);
            kx_MakeTriMeshObjectFromSurface(surface, lt, prefix, 3, 1, 0, 0, 0, frame, prefix, 14, nu, nv, style,
                                            &made);
        }
    } else if (n >= 3) {
        const std::vector<kx_OBJ> all = Selected(ctx, true, false);
        // One object of another type disqualifies the whole selection; the lines are not filtered
        // out and used alone.
        for (kx_OBJ o : all)
            if (kx_GetObjectType(o) != KX_TYPE_LINE)
                qualified = false;
        char name[64] = "";
        if (qualified && kx_MakeUniqueName(ctx.model, "tm_", name)) {
            // Wraps the selected objects in the list form the kernel call takes, and must stay in
            // scope until that call returns.
            Handles lines(all);
            err = kx_MakeTriMeshObjectFromLines(&lines.a, lt, name, 3, 1, 0, 0, 0, nullptr, nullptr, 0, &made);
        }
    }
    // Tests the object itself and not err, so the model is refreshed and an undo step taken only
    // when something was really added.
    if (made)
        RefreshAndUndo(ctx, 3);
    AddF(ctx, "\nerr = %d", err);
    if (!qualified)
        Add(ctx, QStringLiteral("\nRequires selection of:\n(1) 1 surface (and optionally 1 frame), or\n(2) a set of "
                                "lines forming a trianglation."));
    Report(ctx);
}

// ~ConvertTriMesh (185).
void ConvertTriMesh(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const QString need = QStringLiteral("\nOne or more TriMesh or LtTriMesh objects must be selected.");
    std::vector<kx_OBJ> meshes;
    // Selected objects that are not meshes are passed over without a message; the verb complains
    // only if no mesh is left.
    for (int i = 0; i < ctx.selectionAtEntry; ++i)
        if (kx_OBJ o = ctx.doc->GetSelectedObject(i); IsMeshType(o))
            meshes.push_back(o);
    if (meshes.empty()) {
        Add(ctx, need);
        return Report(ctx);
    }
    Add(ctx, QStringLiteral("\n\n"));
    kx_OBJ last = nullptr;
    for (kx_OBJ o : meshes) {
        // Shifts the colour half way round a table of 16 so the new mesh stands out from its
        // source: colour 3 gives 11, and 12 gives (12 + 8) % 16 = 4.
        const int colour = (kx_GetObjectColor(o) + 8) % 16;
        kx_OBJ made = nullptr;
        if (kx_GetObjectType(o) == KX_TYPE_LTTRIMESH) {
            // Success needs both a return of 1 and an object. A mesh that fails is skipped without
            // a line in the message, and the loop goes on with the next one.
            if (kx_MakeTriMeshFromLtTriMesh(o, "", 14, colour, 1, 0, 0, 0, &made) == 1 && made) {
                AddF(ctx, "Object created: %s (plus %d points)\n", TypeNameBytes(made).constData(),
                     kx_NUnrealSupports(made));
                last = made;
            }
        } else {
            char name[64] = "";
            // The name is made unique in the source mesh's own model.
            kx_MakeUniqueName(kx_GetObjectModel(o), "", name);
            if (kx_MakeLtTriMeshFromTriMesh(o, name, colour, 1, 0, 0, 0, &made) == 1 && made) {
                AddF(ctx, "Object created: %s\n", TypeNameBytes(made).constData());
                last = made;
            }
        }
    }
    // All conversions of one run share a single refresh and undo step, taken after the loop. The
    // last mesh made becomes the last edited object.
    if (last) {
        RefreshAndUndo(ctx, 3);
        ctx.doc->SetLastEdited(last);
    }
    Report(ctx);
}

// The file a dump or check writes at its fixed name: on the command path,
// or in the current folder when none is set.
QString DumpFile(const CommandContext &ctx, const char *name)
{
    return FixedFile(ctx, QString::fromLatin1(name));
}

// ~DumpTrimesh (50).
void DumpTrimesh(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // Shows the busy state until the function is left, by whichever return.
    BusyScope busy(ctx.doc->Host());
    if (ctx.selectionAtEntry != 1)
        return Report(ctx);
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const QString path = DumpFile(ctx, "trimesh.txt");
    if (o && kx_GetObjectClass(o) == KX_CLASS_TRIMESH) {
        TriMeshData *m = kx_GetTriMeshData(o);
        if (!m)
            return Report(ctx);
        // Mode "w" empties an earlier dump of the same name, so the file is opened only after the
        // mesh data is known to exist.
        CFile file(path, "w");
        if (!file) {
            Add(ctx, QStringLiteral("\nCould not open file: ") + path);
            return Report(ctx);
        }
        char title[300] = "";
        kx_GetModelTitle(ctx.model, title);
        kx_DumpTriMeshData(title, TypeNameBytes(o).constData(), m, file.Get());
        // The message waits for the result of Close, because buffered output may fail only when it
        // is flushed to disk.
        Add(ctx, (file.Close() ? QStringLiteral("\nFile saved: ") : QStringLiteral("\nCould not write file: ")) + path);
        return Report(ctx);
    }
    if (o && kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
        const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(o);
        if (!t)
            return Report(ctx);
        CFile file(path, "w");
        if (!file) {
            Add(ctx, QStringLiteral("\nCould not open file: ") + path);
            return Report(ctx);
        }
        FILE *f = file.Get();
        // Each vertex takes eight consecutive doubles, so 24 values are 3 points and point i
        // starts at index 8 * i.
        const int np = t->vertices.count / 8;
        std::fprintf(f, "%d points\n", np);
        for (int i = 0; i < np; ++i) {
            std::fprintf(f, "%4d", i + 1);
            for (int k = 0; k < 8; ++k)
                std::fprintf(f, " %8.3f", t->vertices.data[8 * i + k]);
            std::fputc('\n', f);
        }
        // Triangles are stored as three consecutive integers each. They are printed as stored,
        // while the row number in front counts from 1.
        const int nt = t->triangles.count / 3;
        std::fprintf(f, "%d triangles\n", nt);
        for (int i = 0; i < nt; ++i)
            std::fprintf(f, "%4d %4d %4d %4d\n", i + 1, t->triangles.data[3 * i], t->triangles.data[3 * i + 1],
                         t->triangles.data[3 * i + 2]);
        // Prints a heading with the count and then the integers, ten to a line. The newline after
        // the loop ends a partly filled line; for 0, 10 or 20 entries it leaves an empty line
        // instead.
        auto list = [&](const char *title, const SDAI &l) {
            std::fprintf(f, "%d %s\n", l.count, title);
            for (int i = 0; i < l.count; ++i) {
                std::fprintf(f, " %d", l.data[i]);
                if ((i + 1) % 10 == 0)
                    std::fputc('\n', f);
            }
            std::fputc('\n', f);
        };
        list("boundary points", t->boundary);
        list("boundary breakpoints", t->corners);
        Add(ctx, (file.Close() ? QStringLiteral("\nFile saved: ") : QStringLiteral("\nCould not write file: ")) + path);
    }
    Report(ctx);
}

// ~TestNodeParameters (192): needs no model.
void TestNodeParameters(CommandContext &ctx)
{
    const QString path = DumpFile(ctx, "%NodeParams.txt");
    const int nu = Int(ctx, 1, 4), nv = Int(ctx, 2, 4);
    CFile file(path, "w");
    if (!file) {
        Add(ctx, QStringLiteral("\nCould not open file: ") + path);
        return Report(ctx);
    }
    std::fprintf(file.Get(), "NU = %d  NV = %d\n inode     u       v\n", nu, nv);
    // Filled by the kernel with one row per node. The reads below count rows from 1 but columns
    // from 0, with u in column 0 and v in column 1.
    Array uv;
    const int n = kx_NodeParameters(nu, nv, &uv.a);
    for (int i = 1; i <= n; ++i) {
        double u = 0, v = 0;
        kx_GetArray(&uv.a, i, 0, &u);
        kx_GetArray(&uv.a, i, 1, &v);
        std::fprintf(file.Get(), "%4d %7.3f %7.3f\n", i, u, v);
    }
    Add(ctx, (file.Close() ? QStringLiteral("\nFile saved: %1\n") : QStringLiteral("\nCould not write file: %1\n"))
                 .arg(path));
    Report(ctx);
}

// ~TriMeshNormals (193).
void TriMeshNormals(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ mesh = ctx.selectionAtEntry >= 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!mesh || kx_GetObjectClass(mesh) != KX_CLASS_TRIMESH)
        return Fail(ctx, QStringLiteral("TriMeshNormals needs a TriMesh selected first; nothing was done."));
    TriMeshData *m = kx_GetTriMeshData(mesh);
    if (!m)
        return Fail(ctx, QStringLiteral("The selected TriMesh cannot be evaluated."));
    const int kind = Int(ctx, 1, 0);
    const double length = 0.2 * kx_GetObjectSize(mesh);
    Array base, dir;
    int count = 0;
    // Kinds 0 and 1 both start at the facet centroids and differ only in the flag passed to the
    // kernel for the normals. Kind 2 starts at the nodes. In each case base and dir must end up
    // with count matching rows, as the loop below reads them in step.
    if (kind == 0 || kind == 1) {
        count = m->ntris;
        kx_TriMeshFacetCentroids(mesh, &base.a);
        kx_TriMeshFacetNormals(mesh, kind == 1 ? 1 : 0, &dir.a);
    } else if (kind == 2) {
        count = m->nnodes;
        kx_CopyArray(&base.a, &m->xyz);
        kx_TriMeshNodeNormals(mesh, &dir.a);
    } else {
        return Fail(ctx, QStringLiteral("kind must be 0, 1 or 2; nothing was done."));
    }
    char prefix[64] = "";
    // Three names are needed for each normal: the start point, the end point and the line. Asking
    // for the whole set beforehand means nothing is created if the names cannot be had.
    if (count < 1 || !kx_MakeUniqueNameSet(ctx.model, "", 1, 3 * count, nullptr, prefix))
        return Fail(ctx, QStringLiteral("The TriMesh has no facets or nodes, or no free names were found; "
                                        "nothing was made."));
    char text[512];
    for (int i = 1; i <= count; ++i) {
        // Zeroed first, so a value that cannot be read leaves a defined coordinate and not stack
        // contents.
        double A[3] = {0, 0, 0}, N[3] = {0, 0, 0}, B[3];
        for (int k = 0; k < 3; ++k) {
            kx_GetArray(&base.a, i, k, &A[k]);
            kx_GetArray(&dir.a, i, k, &N[k]);
        }
        // B = A + length * N is the far end of the line.
        kx_AddVectors3(1.0, A, length, N, B);
        const std::string a = prefix + std::to_string(i), b = prefix + std::to_string(count + i);
        std::snprintf(text, sizeof text, "AbsPoint %s 14 %d / %7.3f %7.3f %7.3f ;", a.c_str(), 1, A[0], A[1], A[2]);
        kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
        std::snprintf(text, sizeof text, "AbsPoint %s 14 %d / %7.3f %7.3f %7.3f ;", b.c_str(), -1, B[0], B[1], B[2]);
        kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
        // The line refers to its two points by name, so it is created after both of them.
        std::snprintf(text, sizeof text, "Line %s%-d 6 1 1x1 / * %s %s ;", prefix, 2 * count + i, a.c_str(), b.c_str());
        kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
    }
    RefreshAndUndo(ctx, 3);
}

// The words of a model-file line, double quotes grouping.
std::vector<std::string> LineWords(const std::string &line)
{
    Strings fields;
    int count = 0;
    kx_DQParse(line.c_str(), ' ', &count, &fields.a);
    std::vector<std::string> out;
    // Runs of spaces produce empty fields, which are dropped. Positions in the result therefore
    // count real words, which the seventh-word rule in FixTrimeshVZ2 relies on.
    for (int i = 0; i < fields.Size(); ++i)
        if (!fields.At(i).empty())
            out.push_back(fields.At(i));
    return out;
}

// ~FixTrimeshVZ2 (194): needs no model. Every line of the file is kept
// (also blank ones and those after the model's end); a mesh record's first
// line gets the integer its newer form has after its seventh word, and its
// last line the empty break list. The old file is kept beside the new one
// with ".bak" added, and the new one replaces it in one step.
void FixTrimeshVZ2(CommandContext &ctx)
{
    const std::vector<std::string> w = SecondSplit(ctx);
    if (w.size() < 2) {
        Add(ctx, QStringLiteral("\nA filename must be specified."));
        return Report(ctx);
    }
    const QString path = CommandPath(ctx, QString(), w[1], QStringLiteral(".VZ2"));
    const QFileInfo info(path);
    QFile in(path);
    if (!info.isFile() || !OpenRegularRead(in)) {
        AddF(ctx, "\nCan't open file: %s", PathBytes(path).constData());
        return Report(ctx);
    }
    // The whole file is read and closed before anything is written, since the result goes back to
    // the same path.
    const QByteArray all = in.readAll();
    in.close();
    QByteArray out;
    bool inMesh = false;
    qsizetype pos = 0;
    while (pos < all.size()) {
        // The last line may lack a newline; it then reaches to the end of the data, and pos moves
        // past the size to end the loop.
        qsizetype end = all.indexOf('\n', pos);
        const bool hasEnd = end >= 0;
        if (!hasEnd)
            end = all.size();
        QByteArray line = all.mid(pos, end - pos);
        pos = end + 1;
        // The carriage return is taken off so it cannot cling to the last word, where it would
        // hide a closing ";". It is put back through eol, line by line, so a file with mixed line
        // ends keeps them.
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        const QByteArray eol = QByteArray(cr ? "\r\n" : "\n");
        const std::vector<std::string> words = LineWords(line.toStdString());
        if (!words.empty() && (words[0] == "TriMesh" || words[0] == "LtTriMesh")) {
            // A record written on one line also ends on it: it takes the
            // break list here, and the records after it stay as they are.
            const bool oneLine = words.size() > 1 && words.back() == ";";
            // Leaves the closing ";" out of the copy so that the break list can be put in front of
            // it.
            const size_t n = oneLine ? words.size() - 1 : words.size();
            for (size_t i = 0; i < n; ++i) {
                // Words are joined again with one space each, so the original spacing of a
                // rewritten line is not kept. Lines outside mesh records, and the middle lines
                // within them, are copied unchanged.
                out += QByteArray::fromStdString(words[i]) + ' ';
                // Index 6 is the seventh word: "TriMesh a b c d e f g" becomes "TriMesh a b c d e
                // f 0 g".
                if (i == 6)
                    out += "0 ";
            }
            if (oneLine)
                out += " { 0 } ;";
            // Set only if the record goes on; the flag makes the next line ending in ";" count as
            // this record's last one.
            inMesh = !oneLine;
            out += eol;
        }
        // Reached only inside a record of several lines. Other objects also end in ";", so without
        // inMesh each of them would get a break list.
        if (inMesh && !words.empty() && words.back() == ";" &&
            !(words[0] == "TriMesh" || words[0] == "LtTriMesh")) {
            // Stops one word short to drop the ";", which is written again after the list: "4 5 6
            // ;" becomes "4 5 6  { 0 } ;".
            for (size_t i = 0; i + 1 < words.size(); ++i)
                out += QByteArray::fromStdString(words[i]) + ' ';
            out += " { 0 } ;" + eol;
            inMesh = false;
            continue;
        }
        // The first line of a mesh record was already written above in its new form; falling
        // through would add the old one as well.
        if (!words.empty() && (words[0] == "TriMesh" || words[0] == "LtTriMesh"))
            continue;
        out += line;
        // A final line without a newline stays without one.
        if (hasEnd)
            out += eol;
    }
    const QString backup = path + QStringLiteral(".bak");
    // QFile::copy refuses to overwrite an existing file, so a backup from an earlier run has to go
    // first.
    QFile::remove(backup);
    AtomicFile save(path);
    // The order matters: the backup must exist before the new file is opened, and commit, which
    // puts it in place, runs only if every byte was accepted. A failure at any step skips the
    // rest.
    const bool ok = QFile::copy(path, backup) && save.open() &&
                    save.write(out.constData(), static_cast<std::size_t>(out.size())) && save.commit();
    if (!ok) {
        AddF(ctx, "\nCould not write file: %s", PathBytes(path).constData());
        return Report(ctx);
    }
    AddF(ctx, "\nFile converted: %s", PathBytes(path).constData());
    Report(ctx);
}

// ~CheckTrimesh (164).
void CheckTrimesh(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1)
        return Fail(ctx, QStringLiteral("CheckTrimesh needs exactly 1 TrimSurf or TriMesh selected; %1 are "
                                        "selected.")
                             .arg(ctx.selectionAtEntry));
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    if (o && kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
        // The object is brought up to date before it is checked; if that fails, its own error
        // number is reported and no file is opened.
        if (!kx_ForceValidTable(o)) {
            AddF(ctx, "\nThe TrimSurf has error %d.", kx_GetErrorNumber(kx_GetObjectError(o)));
            return Report(ctx);
        }
        const QString path = DumpFile(ctx, "%ChkTrim.TXT");
        CFile file(path, "w");
        if (!file) {
            Add(ctx, QStringLiteral("\nCould not open file: ") + path);
            return Report(ctx);
        }
        // Declared outside the block so that the busy state ends with the check itself, before the
        // messages are built.
        int faults;
        {
            BusyScope busy(ctx.doc->Host());
            faults = kx_CheckTrimSurfTriangles(o, file.Get());
        }
        const bool ok = file.Close();
        AddF(ctx, "\n%d fault%s detected.", faults, faults == 1 ? "" : "s");
        // Without faults the report file is removed again, so a file left by this run means that
        // something was found. It is closed by then, as some platforms will not delete an open
        // file.
        if (faults == 0)
            QFile::remove(path);
        else
            Add(ctx, (ok ? QStringLiteral("\nFile saved: ") : QStringLiteral("\nCould not write file: ")) + path);
        return Report(ctx);
    }
    if (o && kx_GetObjectClass(o) == KX_CLASS_TRIMESH) {
        TriMeshData *m = kx_ForceValidTable(o) ? kx_GetTriMeshData(o) : nullptr;
        if (!m) {
            AddF(ctx, "\nThe TriMesh has error %d.", kx_GetErrorNumber(kx_GetObjectError(o)));
            return Report(ctx);
        }
        int genus = 0;
        kx_TriMeshGenusX2(o, &genus);
        AddF(ctx, "\nnnodes: %d\nnlinks: %d\nntris : %d\nnbdry : %d\ngenusX2: %d\n", m->nnodes, m->nlinks, m->ntris,
             m->nbdry, genus);
        return Report(ctx);
    }
    Add(ctx, QStringLiteral("\nRequires 1 TrimSurf or TriMesh selected."));
    Report(ctx);
}

// ~ReorderTriMesh (205).
void ReorderTriMesh(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ o = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    // Tests the exact type and not the class, so an LtTriMesh is refused here.
    if (!o || kx_GetObjectType(o) != KX_TYPE_TRIMESH) {
        Add(ctx, QStringLiteral("\nOne TriMesh must be selected."));
        return Report(ctx);
    }
    const int e = kx_ReorderTMNodesBoundaryFirst(o, Int(ctx, 1, 1));
    // Zero means the nodes were reordered. With any other result no undo image is saved and no
    // view is updated; the code is only shown.
    if (e == 0) {
        ctx.doc->SaveUndoImage();
        ctx.doc->UpdateViewsAndItems(nullptr, 3, nullptr);
    }
    AddF(ctx, "\nerr = %d", e);
    Report(ctx);
}

// Progress of a drape run: the status line, the views redrawn at once, and
// the user's Stop.
struct DrapeContext {
    // Both pointers are borrowed from Drape's stack and are valid only while its kernel call runs.
    CommandContext *ctx;
    LongKernelRun *run;
};

// The kernel calls this during the run and hands back the data pointer registered with it, which
// must be a DrapeContext. The return value passes on Pump's answer as 1 or 0.
int DrapeProgress(double elapsed, void *data, int pump) {
    auto *d = static_cast<DrapeContext *>(data);
    d->ctx->doc->ShowStatusMessage(QString::asprintf("Time: %7.2f sec.", elapsed));
    d->ctx->doc->UpdateViewsAndItems(nullptr, 3, nullptr);
    // UpdateViewsAndItems alone does not finish the drawing; this makes the current shape appear
    // while the kernel is still at work.
    if (LanguageHost *host = LanguageHost::Current()) host->FinishRedraws();
    return d->run->Pump(pump != 0) ? 1 : 0;
}

// The message of a drape run's result code (the kernel's codes).
QString DrapeOutcome(int rc, const char *timing) {
    // The named errors get a fixed text without the timing. Completion and unlisted codes include
    // it, since a run may then have taken steps worth reporting.
    switch (rc) {
    case 0:
        return QStringLiteral("Completed.\n") + QString::fromLatin1(timing);
    case KX_DRAPE_NO_OBJECTS:
        return QStringLiteral("The drape file names no object.\n");
    case KX_DRAPE_UNKNOWN_OBJECT:
        return QStringLiteral("No such object in model.\n");
    case KX_DRAPE_NOT_LTTRIMESH:
        return QStringLiteral("Object is in wrong class for draping: an LtTriMesh is needed.\n");
    case KX_DRAPE_MESH_NOT_EVALUABLE:
        return QStringLiteral("The mesh cannot be evaluated.\n");
    case KX_DRAPE_BAD_MASS:
        return QStringLiteral("The mass per unit area must be positive.\n");
    default:
        return QStringLiteral("Error code %1\n").arg(rc) + QString::fromLatin1(timing);
    }
}

// ~Drape (188).
void Drape(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const std::vector<std::string> w = SecondSplit(ctx);
    if (w.size() < 2)
        return Fail(ctx, QStringLiteral("Drape needs the name of its control file; nothing was done."));
    int allowStop = 1;
    if (w.size() >= 3) {
        const int v = IntWord(w[2]);
        // Only 0 and 1 are accepted as the third word; anything else, such as 7, falls back to 1,
        // the same as leaving it out.
        allowStop = v == 0 || v == 1 ? v : 1;
    }
    const QString path = CommandPath(ctx, ModelSibling(ctx, QStringLiteral(".TXT")), w[1], QStringLiteral(".TXT"));
    CFile file(path, "r");
    if (!file) {
        ctx.message = QStringLiteral("Can't open file: ") + path;
        return Report(ctx);
    }
    int steps = 0, rc;
    QElapsedTimer timer;
    // Built before the DrapeContext that points to it, and kept alive past the kernel call for the
    // closing steps below.
    LongKernelRun run(ctx, allowStop == 1);
    {
        // The context and the callback record need to live only as long as the kernel call, and
        // this block limits them to it.
        DrapeContext context{&ctx, &run};
        const kx_DrapeProgress progress{DrapeProgress, &context};
        timer.start();
        rc = kx_DrapeTriMesh(ctx.model, file.Get(), 0.01, &steps, &progress);
    }
    // Called as soon as the kernel has returned, before the model is refreshed. Finish and
    // EndStopDialog follow later, and all three run whether or not the drape succeeded.
    run.KernelDone();
    if (rc == 0)
        RefreshAndUndo(ctx, 3);
    file.Close();
    // Read after the refresh and the closing of the file, so the time shown includes them.
    // Nanoseconds become seconds: 2500000000 gives 2.5.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    run.Finish();
    char timing[128];
    std::snprintf(timing, sizeof timing, "%d time steps; elapsed time: %6.3f seconds.", steps, seconds);
    ctx.message = DrapeOutcome(rc, timing);
    run.EndStopDialog();
    // A failed run marks the script's line too, using the same text trimmed of its trailing
    // newline; Report still shows the full message.
    if (rc != 0) Fail(ctx, QStringLiteral("Drape: ") + ctx.message.Text().trimmed());
    Report(ctx);
}

// ~TriMeshOrder (191).
void TriMeshOrder(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ mesh = ctx.selectionAtEntry >= 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!mesh || kx_GetObjectClass(mesh) != KX_CLASS_TRIMESH) {
        Add(ctx, QStringLiteral("\nMust have a LtTriMesh object selected."));
        return Report(ctx);
    }
    TriMeshData *m = kx_ForceValidTable(mesh) ? kx_GetTriMeshData(mesh) : nullptr;
    if (!m) {
        Add(ctx, QStringLiteral("\nLtTriMesh object is in error."));
        return Report(ctx);
    }
    const int kind = Int(ctx, 1, 0);
    // Kind 0 walks the nodes; every other value walks the facets.
    const int count = kind == 0 ? m->nnodes : m->ntris;
    // A pause of more than a minute a point is taken as a minute.
    const double pause = std::min(60.0, std::max(0.0, Real(ctx, 2, 0.0)));
    // The points are put on the mesh's own layer through the "L:" part of their definition.
    const int layer = kx_GetObjectLayer(mesh);
    char prefix[64] = "";
    if (count < 1 || !kx_MakeUniqueNameSet(ctx.model, "", 1, count, nullptr, prefix))
        return Report(ctx);
    // Reads the coordinates of node n, counted from 1, into p.
    auto node = [&](int n, double p[3]) {
        for (int c = 0; c < 3; ++c)
            kx_GetArray(&m->xyz, n, c, &p[c]);
    };
    char text[512];
    for (int i = 1; i <= count; ++i) {
        double P[3] = {0, 0, 0};
        if (kind == 0) {
            node(i, P);
        } else {
            // For kind 2 the facet number comes from row i of assy, so the points follow that
            // order; other facet kinds take the facets as numbered.
            int facet = i;
            if (kind == 2)
                kx_GetArray(&m->assy, i, 0, &facet);
            // Adds a third of each corner, which gives the centroid: corner x values of 0, 3 and 6
            // give 0 + 1 + 2 = 3.
            for (int k = 0; k < 3; ++k) {
                int corner = 0;
                double q[3];
                kx_GetArray(&m->tri, facet, k, &corner);
                node(corner, q);
                for (int c = 0; c < 3; ++c)
                    P[c] += q[c] * (1.0 / 3.0);
            }
        }
        std::snprintf(text, sizeof text, "AbsPoint %s%-d 14 1 L:%-d/ %7.3f %7.3f %7.3f ;", prefix, i, layer, P[0],
                      P[1], P[2]);
        kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
        // The views are updated after every point, so the order can be watched as it builds up.
        // The pause below blocks this thread between points.
        ctx.doc->UpdateViewsAndItems(nullptr, 3, nullptr);
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    }
    // One undo image covers all the points, so a single undo takes them back together.
    ctx.doc->SaveUndoImage();
    Report(ctx);
}

// Lists mesh locations into the message.
void AddLocations(CommandContext &ctx, int count, const TMLocn *locns)
{
    Add(ctx, QStringLiteral("\n"));
    // The first column counts from 0, while the facet number is printed as the kernel gave it.
    for (int i = 0; i < count; ++i)
        AddF(ctx, "%2d %3d %7.3f %7.3f %7.3f\n", i, locns[i].facet, locns[i].weights[0], locns[i].weights[1],
             locns[i].weights[2]);
}

// ~ShortestPath (196).
void ShortestPath(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    Handles list(Selected(ctx, true, false));
    // The code below depends on this test: it takes the mesh from position 0 of the list and the
    // two points from positions 1 and 2.
    if (ctx.selectionAtEntry < 3 || list.Size() < 3 || !kx_QualifyObjectsWRTPattern(&list.a, "Ipp", 1)) {
        Add(ctx, QStringLiteral("\nA trimesh and 2 points must be selected."));
        return Report(ctx);
    }
    kx_OBJ mesh = list.At(0);
    TriMeshData *m = kx_ForceValidTable(mesh) ? kx_GetTriMeshData(mesh) : nullptr;
    if (!m)
        return Report(ctx);
    Array lengths;
    kx_TabulateLinkLengths(m, &lengths.a);
    int nodes[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        double p[3] = {0, 0, 0}, d = 0;
        kx_EvalPoint(list.At(k + 1), p);
        // The path runs from node to node, so each point is replaced by its nearest mesh node. The
        // distance shown is therefore between those nodes and leaves out the gap from each point
        // to the mesh.
        nodes[k] = kx_TriMeshNearestNode(m, p, &d);
    }
    Ints path;
    double distance = 0;
    kx_TriMeshShortestPath(m, nodes, nullptr, nullptr, &path.a, &distance);
    Add(ctx, QStringLiteral("\npath: "));
    for (int i = 0; i < path.Size(); ++i)
        AddF(ctx, " %d", path.At(i));
    AddF(ctx, "\ndistance: %.3f", distance);
    Report(ctx);
}

// A null handle answers false, so the callers need no separate test for an empty or wrong
// selection.
bool IsMeshMagnet(kx_OBJ o)
{
    return o && kx_GetObjectSubClass(o) == 'G';
}

// ~TriMeshShoot (197).
void TriMeshShoot(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ magnet = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!IsMeshMagnet(magnet)) {
        Add(ctx, QStringLiteral("\nA TMMagnet must be selected."));
        return Report(ctx);
    }
    // The angle is entered in degrees and the kernel call takes radians: 90 becomes about 1.571.
    // The second number, the range, is passed on unchanged.
    const double angle = Real(ctx, 1, 0.0) * kx_PI / 180.0, range = Real(ctx, 2, 0.0);
    kx_OBJ mesh = nullptr;
    TMLocn at{};
    TriMeshData *m = nullptr;
    // Evaluating the magnet yields both the mesh it lies on and its location there, which is where
    // the geodesic starts.
    if (kx_EvalTMMagnet(magnet, 1, &mesh, &at) && mesh)
        m = kx_GetTriMeshData(mesh);
    if (!m)
        return Report(ctx);
    int count = 0;
    TMLocn *chain = nullptr;
    // The kernel allocates the chain and this function has to free it, including when it is empty.
    kx_TriMeshShootGeodesic(m, &at, angle, range, &count, &chain);
    AddLocations(ctx, count, chain);
    if (count > 0 && chain) {
        // Converts the chain in place for the mesh's degree before magnets are made from it. The
        // listing above comes first, so the message shows the locations as the geodesic returned
        // them.
        kx_UnSubdivideLocns(kx_GetTriMeshDegree(mesh), count, chain);
        // Only the starting magnet exists here, so the second end is null; TriMeshSnap passes a
        // magnet for both ends.
        kx_MakeTMMagnetsFromLocns(ctx.model, mesh, magnet, nullptr, count, chain, 1);
        ctx.doc->UpdateViewsAndItems(nullptr, 3, nullptr);
        ctx.doc->SaveUndoImage();
    }
    // Freeing a null pointer does nothing, so this line serves the empty result too.
    std::free(chain);
    Report(ctx);
}

// ~TriMeshSnap (198).
void TriMeshSnap(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ a = ctx.selectionAtEntry == 2 ? ctx.doc->GetSelectedObject(0) : nullptr;
    kx_OBJ b = ctx.selectionAtEntry == 2 ? ctx.doc->GetSelectedObject(1) : nullptr;
    // The host comparison comes last, so it is made only for two real magnets. It also lets the
    // rest of the function use the mesh found from the first magnet for both locations.
    if (!IsMeshMagnet(a) || !IsMeshMagnet(b) || kx_GetObjectHost1(a, 2) != kx_GetObjectHost1(b, 2)) {
        Add(ctx, QStringLiteral("\nTwo TMMagnets must be selected (on the same TriMesh)."));
        return Report(ctx);
    }
    kx_OBJ mesh = nullptr, other = nullptr;
    TMLocn la{}, lb{};
    TriMeshData *m = nullptr;
    // Both magnets must evaluate; if either fails, m stays null and the verb ends without making
    // anything.
    if (kx_EvalTMMagnet(a, 1, &mesh, &la) && kx_EvalTMMagnet(b, 1, &other, &lb) && mesh)
        m = kx_GetTriMeshData(mesh);
    if (!m)
        return Report(ctx);
    int count = 0;
    TMLocn *chain = nullptr;
    const int e = kx_TriMeshSnapGeodesic2(m, &la, &lb, &count, &chain, nullptr, nullptr);
    // An error return may still have left a chain behind, so it is freed on this path as well.
    if (e != 0) {
        AddF(ctx, "\nerr = %d", e);
        std::free(chain);
        return Report(ctx);
    }
    AddLocations(ctx, count, chain);
    if (count > 0 && chain) {
        kx_UnSubdivideLocns(kx_GetTriMeshDegree(mesh), count, chain);
        kx_MakeTMMagnetsFromLocns(ctx.model, mesh, a, b, count, chain, 1);
        ctx.doc->UpdateViewsAndItems(nullptr, 3, nullptr);
        ctx.doc->SaveUndoImage();
    }
    std::free(chain);
    Report(ctx);
}

// ~TriMeshClosestPt (199).
void TriMeshClosestPt(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_OBJ p = ctx.selectionAtEntry == 2 ? ctx.doc->GetSelectedObject(0) : nullptr;
    kx_OBJ mesh = ctx.selectionAtEntry == 2 ? ctx.doc->GetSelectedObject(1) : nullptr;
    // The selection order is part of the input: the point first, then the mesh. The same two in
    // reverse are refused.
    if (!p || !mesh || kx_GetObjectClass(p) != KX_CLASS_POINT || kx_GetObjectClass(mesh) != KX_CLASS_TRIMESH) {
        Add(ctx, QStringLiteral("\nOne point and one Trimesh must be selected (in that order)."));
        return Report(ctx);
    }
    TriMeshData *m = kx_ForceValidTable(mesh) ? kx_GetTriMeshData(mesh) : nullptr;
    double at[3] = {0, 0, 0};
    if (!m || !kx_EvalPoint(p, at))
        return Report(ctx);
    TMLocn locn{};
    int kind = 0;
    double distance = 0;
    kx_TriMeshClosestPoint(m, at, nullptr, &kind, &locn, &distance);
    // Must come before the location is written into the magnet's definition, which refers to the
    // mesh itself and so needs the converted facet and weights.
    kx_UnSubdivideLocn(kx_GetTriMeshDegree(mesh), &locn);
    char prefix[64] = "";
    // The magnet takes the bare prefix as its name and the line takes the prefix with 0 added: for
    // a prefix "x" they are x and x0.
    if (kx_MakeUniqueNameSet(ctx.model, "", 0, 1, nullptr, prefix)) {
        char text[512];
        std::snprintf(text, sizeof text, "TMAbsMagnet %s 12 1 / %s %d %.5f %.5f ;", prefix, kx_GetObjectName(mesh),
                      locn.facet, locn.weights[0], locn.weights[1]);
        kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
        const std::string line = prefix + std::to_string(0);
        // The line names the magnet as its second end, so the magnet has to be created first.
        std::snprintf(text, sizeof text, "Line %s 7 1 1x1 / * %s %s ;", line.c_str(), kx_GetObjectName(p), prefix);
        kx_CreateObjectFromSyntax(ctx.model, text, nullptr);
        ctx.doc->UpdateViewsAndItems(nullptr, 3, nullptr);
        ctx.doc->SaveUndoImage();
    }
    // Shown even if no free names were found, as the distance does not depend on the new objects.
    AddF(ctx, "\ndist = %7.3f", distance);
    Report(ctx);
}

// Pairs each verb number with its handler; the numbers match those in the comments above the
// functions. A new verb in this file needs a row here to be reachable, because the handlers are
// not visible outside.
const VerbHandlerRow kRows[] = {
    {50, DumpTrimesh},     {164, CheckTrimesh},       {185, ConvertTriMesh}, {187, MakeTriMesh},
    {188, Drape},          {191, TriMeshOrder},       {192, TestNodeParameters}, {193, TriMeshNormals},
    {194, FixTrimeshVZ2},  {196, ShortestPath},       {197, TriMeshShoot},   {198, TriMeshSnap},
    {199, TriMeshClosestPt}, {205, ReorderTriMesh},
};

} // namespace

// The span only points at the table, which has static storage, so callers may keep it for the life
// of the program.
std::span<const VerbHandlerRow> TriMeshVerbs()
{
    return kRows;
}
