// The export verbs with handlers of their own: the offsets file and the
// copy of the offsets wireframe, IGES, DXF of the selection and its version
// setting, PLX, SMS and snakes as 2-D point files.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_c_common.h"

#include "document/doc_host.h"
#include "document/export_writers.h"
#include "document/iges_export.h"
#include "document/offsets.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxkernel.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

using namespace verbc;

namespace {

// These numbers are the keys of kRows at the end of the file, so a new verb needs a number here
// and a row there. The handlers share one course: check that a model is open, split the line into
// words, fill in defaults by word position, do the work, then leave the outcome in ctx.message and
// report it.
enum MoreExportVerb {
    kVerbPLX = 20,
    kVerbOFE = 23,
    kVerbIGES = 63,
    kVerbDXFout = 135,
    kVerbExportSMS = 149,
    kVerbDXFversion = 168,
    kVerbSnake2DA = 174,
    kVerbOffsets3DA = 210
};

// DXF versions the document can ask for.
constexpr int kDxfR12 = 0;
// DXFversion stores this for any nonzero word, and DXFout hands the stored number on to the
// kernel's writer.
constexpr int kDxfR2000 = 3;

// Both offsets verbs ask this before they read the line or touch a file, because what they write
// comes from the open offsets view.
bool OffsetsValid(CVzfDoc *doc)
{
    return OffsetsStateOf(doc).viewOpen;
}

// The last element of a path holds a full stop.
bool HasExtension(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the search starts at 0 and covers the whole text.
    // "v1.2/hull" looks at "hull" and gives false; "v1/hull.txt" gives true. Only forward slashes
    // count, so native separators must be converted before the call.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).contains(QLatin1Char('.'));
}

// The words after the verb are path, gap, kind and nobad. They are read by position, so a later
// one can be given only when those before it are there too.
void ExportOFE(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (!OffsetsValid(ctx.doc)) {
        ctx.message += QStringLiteral("\nOffsets view must be open.");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    kx_MODEL model = ctx.doc->Model();
    const auto w = QuoteWords(ctx.line);
    const size_t n = w.size();
    // The default gap is a thousandth of the model's size, so a size of 20 gives about 0.02. The
    // factor is a float widened to double; writing it as a double literal would shift the default
    // slightly and with it the files made without a gap word.
    double gap = kx_GetModelSize(model) * static_cast<double>(0.001f);
    int kind = 1;
    bool nobad = false;
    if (n > 2)
        gap = RealOf(w[2]);
    // Out-of-range kinds are pulled to the nearest end and not refused: 0 becomes 1 and 7 becomes
    // 3.
    if (n > 3)
        kind = std::clamp(IntOf(w[3]), 1, 3);
    if (n > 4)
        nobad = IntOf(w[4]) != 0;
    QString path;
    // A relative name is taken from the command path when there is one; QDir::filePath leaves an
    // absolute name as it is. ".OFE" is added only to a name without an extension, so "hull.txt"
    // stays "hull.txt". With no name at all the file goes beside the model.
    if (n > 1) {
        const QString cmdPath = Interp(ctx).CommandPath();
        path = cmdPath.isEmpty() ? FromNative(w[1]) : QDir(cmdPath).filePath(FromNative(w[1]));
        if (!HasExtension(path)) path = WithDefaultExtension(path, QStringLiteral(".OFE"));
    } else {
        path = ctx.doc->MakeModelSiblingPath(QStringLiteral(".OFE"));
    }
    BusyScope busy(ctx.doc->Host());
    QString warning;
    const int rc = SaveOffsetsFile(ctx.doc, path, gap, kind, nobad, &warning);
    if (!warning.isEmpty()) {
        // A quiet run shows no box: the warning goes with the message.
        if (ctx.quiet)
            ctx.message += QLatin1Char('\n') + warning;
        else
            ctx.doc->Host().Tell(warning);
    }
    // The path is told only for rc 0. An offsets set without stations also fails the script's line
    // with the reason, while a user's stop and the other error codes are told in the message.
    if (rc == 0)
        ctx.message += QStringLiteral("\nFile saved: ") + path;
    else if (rc == kOffsetsNoStations) {
        // The %1 is filled only when nobad is on, since leaving out bad stations can then be the
        // cause. With nobad off it becomes empty and the sentence reads straight through.
        const QString why = QStringLiteral("There are no stations to write%1; no file was saved.")
                                .arg(nobad ? QStringLiteral(": every station is bad, and nobad = 1 leaves "
                                                            "them out")
                                           : QString());
        ctx.message += QLatin1Char('\n') + why;
        Interp(ctx).FailLine(why);
    } else if (rc == KX_ERR_EVALUATION_STOPPED)
        ctx.message +=
            QStringLiteral("\nThe offsets were stopped before they were finished; no file was written.");
    else
        ctx.message += QString::asprintf("\nError %d making OFE file.", rc);
    busy.restore();
    Interp(ctx).ReportMessage(ctx);
}

// Nothing is computed here: the wireframe file that the offsets state already names is copied to
// the path asked for, so the copy shows the offsets as that file last held them.
void SaveOffsets3DA(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (!OffsetsValid(ctx.doc)) {
        ctx.message += QStringLiteral("\n\nOffsets view must be open.");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    const auto w = QuoteWords(ctx.line);
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".3DA"));
    const QString source = OffsetsStateOf(ctx.doc).fileName;
    // The empty name is tested first, so no copy is tried without a source. A missing source and a
    // failed copy end in the same message, which names the target.
    if (!source.isEmpty() && CopyFileOver(source, path))
        ctx.message += QStringLiteral("\n\nFile saved: ") + path;
    else
        ctx.message += QStringLiteral("\n\nCould not save file: ") + path;
    Interp(ctx).ReportMessage(ctx);
}

// The course is: choose the objects, make sure at least one can be written, note the state of any
// file already at the path, write, then compare to tell a partial result from none.
void ExportIGES(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_MODEL model = ctx.doc->Model();
    const auto w = QuoteWords(ctx.line);
    // The default tolerance is 0.0005 of the model's size: 20 gives about 0.01. It applies only
    // when the word is absent; a word that is there replaces it whatever its value.
    double tol = kx_GetModelSize(model) * static_cast<double>(0.0005f);
    if (w.size() > 2)
        tol = RealOf(w[2]); // "*" reads as 0
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".IGS"));

    std::vector<kx_OBJ> objects;
    // A selection made before the verb began wins, and its members are taken without the IsShown
    // test. That test narrows the objects only when the whole model is exported.
    if (ctx.selectionAtEntry > 0) {
        objects = SelectedObjects(ctx.doc, true);
    } else {
        for (kx_OBJ o : ModelObjects(model))
            if (IsShown(model, o))
                objects.push_back(o);
    }
    // Objects in error give nothing to the file: with nothing else to
    // write there is no file, and the line says why.
    bool anyWritable = false;
    // The loop must run to its end: the table of each object is forced valid before the writer
    // sees it, and the error is read after that so it tells of the current state. Stopping at the
    // first good object would leave the later tables as they were.
    for (kx_OBJ o : objects) {
        kx_ForceValidTable(o);
        anyWritable = anyWritable || kx_GetObjectError(o) == 0;
    }
    // An empty list leaves anyWritable false too, so both cases arrive here and the message
    // separates them. This return comes before the path is touched, so a file already there stays.
    if (!anyWritable) {
        ctx.message = objects.empty() ? QStringLiteral("Nothing to write: no object is shown or selected. No file "
                                                       "was saved.")
                                      : QStringLiteral("Nothing to write: every object chosen is in error. No file "
                                                       "was saved.");
        Interp(ctx).ReportFailure(ctx);
        return;
    }
    // The time and size are noted now because the writer may replace the file. A size of -1 stands
    // for no file, as 0 is the real size of an empty one.
    const QFileInfo before(path);
    const QDateTime oldTime = before.exists() ? before.lastModified() : QDateTime();
    const long long oldSize = before.exists() ? before.size() : -1;
    BusyScope busy(ctx.doc->Host());
    IgesExportRequest request;
    request.objects = objects;
    request.path = path;
    request.tolerance = tol;
    request.symmetric = Interp(ctx).Symmetry();
    QString why;
    const int ok = WriteModelIges(model, request, &why);
    busy.restore();
    if (ok) {
        ctx.message = QStringLiteral("File saved: ") + path;
    } else {
        // The writer puts the file in place even when an object could not
        // be converted; say which of the two happened.
        const QFileInfo after(path);
        // The file counts as replaced when it is there now and either was not there before or
        // differs in time or size. An old file of 5000 bytes that now has 6200 was replaced; one
        // with the same time and size is taken as untouched.
        const bool replaced =
            after.exists() && (oldSize < 0 || after.lastModified() != oldTime || after.size() != oldSize);
        ctx.message = replaced ? QStringLiteral("Error; some objects could not be written.\nFile saved: ") + path
                               : QStringLiteral("Error; no file was saved.");
        if (!why.isEmpty())
            ctx.message += QLatin1Char('\n') + why;
        if (!replaced)
            ctx.message += QStringLiteral("\nThe file %1 could not be written; an older file of that name is as "
                                          "it was. Make room on the disk, or choose a folder you may write in "
                                          "and a name that is not a folder.")
                               .arg(QDir::toNativeSeparators(path));
    }
    Interp(ctx).ReportMessage(ctx);
}

// Unlike IGES, this verb does not fall back to the shown objects: with no selection at entry it
// stops before any output is made.
void DXFout(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry == 0) {
        ctx.message = QStringLiteral("Nothing selected...");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    const auto w = QuoteWords(ctx.line);
    const size_t n = w.size();
    // Missing words read as 0. The kind goes to the kernel as the number given, while mesh and sym
    // are brought down to 0 or 1, so a word of 5 means 1.
    const int kind = n > 2 ? IntOf(w[2]) : 0;
    const int mesh = n > 3 && IntOf(w[3]) != 0 ? 1 : 0;
    const int sym = n > 4 && IntOf(w[4]) != 0 ? 1 : 0;
    BusyScope busy(ctx.doc->Host());
    KernelHandles handles(SelectedObjects(ctx.doc, true));
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".DXF"));
    // These options belong to the document and are set by DXFversion, so an earlier setting
    // governs this export. The splines flag is turned round for the kernel: splines = 1 passes 0.
    const DxfOptions &opt = DxfOptionsOf(ctx.doc);
    MemoryOutput out;
    // The drawing is built in memory and reaches the path only through CommitExport. The flag
    // therefore stays false when there is no stream or the commit fails, and out.Error() then
    // supplies the reason.
    bool saved = false;
    if (out.Stream()) {
        kx_WriteDXFofList(out.Stream(), &handles.list, 65535, kind, mesh, sym, opt.kind, opt.splines ? 0 : 1);
        saved = out.CommitExport(path);
    }
    busy.restore();
    if (saved)
        ctx.message = QStringLiteral("File saved: ") + path;
    else
        ctx.message = QStringLiteral("Could not save file: ") + path + QLatin1Char('\n') + out.Error();
    if (saved)
        Interp(ctx).ReportMessage(ctx);
    else
        Interp(ctx).ReportFailure(ctx);
}

// With no words the verb changes nothing and just tells the current settings. The words "1 0" give
// kind = 3 and splines = 0.
void DXFversion(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // This has to be a reference: the assignments below must land in the document's own options,
    // where DXFout reads them later.
    DxfOptions &opt = DxfOptionsOf(ctx.doc);
    if (ctx.n > 1)
        opt.kind = IntWord(ctx.Word(1)) != 0 ? kDxfR2000 : kDxfR12;
    if (ctx.n > 2)
        opt.splines = IntWord(ctx.Word(2)) != 0 ? 1 : 0;
    ctx.message += QString::asprintf("\n\nkind = %d\n", opt.kind);
    ctx.message += QString::asprintf("splines = %d\n", opt.splines);
    Interp(ctx).ReportMessage(ctx);
}

void ExportPLX(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    CVzfDoc *doc = ctx.doc;
    ctx.message = QStringLiteral("File saved: ");
    // The set is switched before the selection is read, so the surfaces come from set 0 whichever
    // set was current. Objects of other classes are dropped without a message.
    doc->SetCurrentSelectionSet(0);
    std::vector<kx_OBJ> surfaces;
    for (kx_OBJ o : SelectedObjects(doc, true))
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE)
            surfaces.push_back(o);
    const auto w = QuoteWords(ctx.line);
    const size_t n = w.size();
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".PLX"));
    // The defaults stand in for words left off the end of the line, so a bare verb writes with E =
    // 1, theta, thick and con at 0, and style 2.
    const double E = n > 2 ? RealOf(w[2]) : 1.0;
    const double theta = n > 3 ? RealOf(w[3]) : 0.0;
    const double thick = n > 4 ? RealOf(w[4]) : 0.0;
    const int con = n > 5 ? IntOf(w[5]) : 0;
    const int style = n > 6 ? IntOf(w[6]) : 2;

    BusyScope busy(doc->Host());
    // Each failing surface is reported at once; a quiet run keeps the texts
    // in the command's message too, as its message file holds one text.
    QString failures;
    // The writer calls this while it runs, once for a surface that fails, so it must not outlive
    // the locals it captures by reference. An unnamed surface is printed with an empty name, as a
    // null must not reach %s.
    auto failed = [&](kx_OBJ s, int code) {
        const QString text = QString::asprintf("Surface %s experienced error %d\n and may not have been written.\n",
                                               kx_GetObjectName(s) ? kx_GetObjectName(s) : "", code);
        Interp(ctx).WriteCommandMessage(ctx.quiet, ctx.line, text);
        failures += text;
    };
    int written = 0;
    const int rc = DocExport::WritePLXFile(*doc, path, doc->GetPathName(), surfaces, E, theta, thick, con, style,
                                           false, failed, &written);
    busy.restore();
    // The order of these tests matters: an empty selection is tested before kPlxNothingWritten, so
    // the user hears that nothing was selected and not that the surfaces failed.
    if (rc == DocExport::kPlxCannotCreate) {
        ctx.message = QStringLiteral("Cannot open output file:\n ") + path;
        if (!DocExport::LastError().isEmpty())
            ctx.message += QLatin1Char('\n') + DocExport::LastError();
    } else if (surfaces.empty()) {
        ctx.message = QStringLiteral("No surface(s) selected.");
    } else if (rc == DocExport::kPlxNothingWritten) {
        ctx.message = QStringLiteral("No surface could be written; no file was saved.");
    } else {
        ctx.message = QStringLiteral("File saved: ") + path;
    }
    if (ctx.quiet && !failures.isEmpty())
        ctx.message += QLatin1Char('\n') + failures.trimmed();
    Interp(ctx).ReportMessage(ctx);
}

// This verb insists on a file name, where the other exports here can do without one. Part defaults
// to 0 and the tolerance to a millionth of the model's size, so 20 gives 0.00002.
void ExportSMS(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    if (w.size() < 2) {
        ctx.message += QStringLiteral("\nFilename is required.");
        Interp(ctx).ReportMessage(ctx);
        return;
    }
    kx_MODEL model = ctx.doc->Model();
    const QString path = ModelBasedPath(ctx, w[1], QStringLiteral(".SMS"));
    const int part = w.size() > 2 ? IntOf(w[2]) : 0;
    const double tol = w.size() > 3 ? RealOf(w[3]) : kx_GetModelSize(model) * 1e-6;
    // Nothing selected, or only objects in error: nothing to write, no file.
    const std::vector<kx_OBJ> selected = SelectedObjects(ctx.doc, false);
    bool anyWritable = false;
    for (kx_OBJ o : selected) {
        kx_ForceValidTable(o);
        anyWritable = anyWritable || kx_GetObjectError(o) == 0;
    }
    if (!anyWritable) {
        ctx.message += selected.empty() ? QStringLiteral("\nNothing to write: no object is selected. No file was saved.")
                                        : QStringLiteral("\nNothing to write: every object selected is in error. No "
                                                         "file was saved.");
        Interp(ctx).ReportFailure(ctx);
        return;
    }
    BusyScope busy(ctx.doc->Host());
    KernelHandles handles(selected);
    MemoryOutput out;
    // Starting from the failure code means that a missing stream is reported as a failed write
    // without a branch of its own.
    int rc = KX_SMS_WRITE_FAILED;
    QString why;
    if (out.Stream()) {
        // A nonzero code from the writer skips the commit, so the file at the path is not touched.
        // A good write whose commit fails is turned back into a failure, with the reason kept for
        // the message.
        rc = kx_WriteSMS(out.Stream(), model, &handles.list, tol, part);
        // Only a complete file is put in place.
        if (rc == 0 && !out.CommitExport(path)) {
            rc = KX_SMS_WRITE_FAILED;
            why = out.Error();
        }
    }
    busy.restore();
    ctx.message += QString::asprintf("\nError code = %d", rc);
    if (rc == KX_SMS_WRITE_NOTHING)
        why = QStringLiteral("Nothing to write: no curve among the objects selected. No file was saved.");
    if (!why.isEmpty())
        ctx.message += QLatin1Char('\n') + why;
    if (rc != 0)
        Interp(ctx).ReportFailure(ctx);
    else
        Interp(ctx).ReportMessage(ctx);
}

void ExportSnake2DA(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const auto w = QuoteWords(ctx.line);
    const QString path = ModelBasedPath(ctx, WordOf(w, 1), QStringLiteral(".2DA"));
    BusyScope busy(ctx.doc->Host());
    MemoryOutput out;
    QString added;
    if (!out.Stream()) {
        added = QStringLiteral("\nCouldn't open file: ") + path;
    } else {
        int written = 0;
        const int count = ctx.doc->GetCurrentSelectionSetSize();
        for (int i = 0; i < count; ++i) {
            kx_OBJ o = ctx.doc->GetSelectedObject(i);
            // Only snakes pass: curves of subclass 'n'. Other objects are skipped silently, so a
            // mixed selection still gives a file of its snakes.
            if (!o || kx_GetObjectClass(o) != KX_CLASS_CURVE || kx_GetObjectSubClass(o) != 'n')
                continue;
            int rows = 0;
            const s_Array *t = kx_GetSnakeTable(o, &rows);
            if (!t)
                continue;
            const int colour = kx_GetObjectColor(o);
            // The rows value is the last index, not the count: 4 means rows 0 to 4, five lines.
            // Columns 1 and 2 hold u and v.
            for (int j = 0; j <= rows; ++j) {
                double u = 0.0, v = 0.0;
                kx_GetArray(t, j, 0, 1, &u);
                kx_GetArray(t, j, 0, 2, &v);
                // The first line of each snake carries 0 in place of the colour, which marks where
                // one snake ends and the next begins. A snake of colour 11 starts with 0 and goes
                // on with 11 on its other lines.
                std::fprintf(out.Stream(), "%3d %7.6f %7.6f\n", j == 0 ? 0 : colour, u, v);
            }
            ++written;
        }
        // No snake written: no file, not even an empty one.
        if (written == 0)
            added = QStringLiteral("\nNo snakes were selected.");
        else if (!out.Commit(path))
            added = QStringLiteral("\nCouldn't open file: ") + path + QLatin1Char('\n') + out.Error();
        else
            added = QStringLiteral("\nFile saved: ") + path;
    }
    busy.restore();
    ctx.message += added;
    Interp(ctx).ReportMessage(ctx);
}

const VerbHandlerRow kRows[] = {
    {kVerbPLX, ExportPLX},         {kVerbOFE, ExportOFE},           {kVerbIGES, ExportIGES},
    {kVerbDXFout, DXFout},         {kVerbExportSMS, ExportSMS},     {kVerbDXFversion, DXFversion},
    {kVerbSnake2DA, ExportSnake2DA}, {kVerbOffsets3DA, SaveOffsets3DA},
};

} // namespace

std::span<const VerbHandlerRow> OffsetsIgesDxfVerbs()
{
    // The span only points at kRows. That is sound because the table has static storage and lasts
    // as long as the program.
    return kRows;
}
