// Diagnostic verbs: developer tools that dump model state to text files,
// run the kernel's self-tests, time evaluations, report memory and check
// the dependency graph. A line that came from automation runs none of
// them, and the two that would tie the program up are bounded.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"

#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"

#include <kxkernel/kxkernel.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace verbsb;

namespace {

// Developer verbs change nothing an outside program asked for and some of
// them stop or load the program: automation is refused them all.
bool Refused(CommandContext &ctx)
{
    // A true result means the line has been dealt with and the calling verb must stop. Anything
    // not from automation passes with false and no message.
    if (!ctx.fromAutomation)
        return false;
    ctx.message = QStringLiteral("%1 is a developer command; it is not run through automation.").arg(ctx.verbName);
    // The message is reported before the line is failed, and FailLine then gets the same text, so
    // the report and the failed line agree.
    Report(ctx);
    // The caller learns that its line did nothing, as for any failed line.
    if (ctx.interp)
        ctx.interp->FailLine(ctx.message.Text());
    return true;
}

// A selection the verb cannot work on: nothing is shown, and a script's
// report gives the line as failed, saying what the verb needs.
void FailSelection(CommandContext &ctx, const char *needs)
{
    // Without an interpreter there is no line to fail, and the verb then ends with no output at
    // all. The two-argument arg call fills %1 and %2 in one pass, which leaves %3 as the marker
    // for the count.
    if (ctx.interp)
        ctx.interp->FailLine(QStringLiteral("%1 needs %2 selected; %3 are selected. Nothing was done.")
                                 .arg(ctx.verbName, QLatin1String(needs))
                                 .arg(ctx.selectionAtEntry));
}

// Words the verb cannot do without are missing: as FailSelection.
void FailArguments(CommandContext &ctx, const char *needs)
{
    // Callers return straight after this, so it has to be reached before a verb opens or creates a
    // file.
    if (ctx.interp)
        ctx.interp->FailLine(
            QStringLiteral("%1 needs %2; nothing was done.").arg(ctx.verbName, QLatin1String(needs)));
}

// Runs a verb that needs a model, unless refused.
bool Start(CommandContext &ctx, bool needsModel)
{
    // Refusal is tested before the model, so an automated line gets the refusal even when no model
    // is open. NeedModel is asked only for verbs that pass needsModel as true.
    if (Refused(ctx))
        return false;
    return !needsModel || ctx.NeedModel();
}

// Turns the timer's nanoseconds into seconds: 2,500,000 ns gives 0.0025 s. The timer keeps
// running, so two calls on the same one give different values.
double Seconds(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) * 1e-9;
}

// ~DumpObjects (41) and ~DumpAttributes (204).
void DumpModel(CommandContext &ctx, const char *defaultFile, int (*dump)(kx_MODEL, const char *))
{
    if (!Start(ctx, true))
        return;
    // Word 0 is the verb itself, so word 1 is the first thing typed after it. With no such word,
    // the default name handed in by the caller is used.
    const QString path = Has(ctx, 1) ? NamedFile(ctx, ctx.Word(1), QStringLiteral(".TXT"))
                                     : FixedFile(ctx, QString::fromLatin1(defaultFile));
    BusyScope busy(ctx.doc->Host());
    // A library call that succeeds need not clear errno, so an old value left from earlier work
    // would otherwise be given as the reason for this failure.
    errno = 0;
    const int rc = dump(ctx.model, PathBytes(path).constData());
    // Copied at once, because building the strings below may change errno before it is used.
    const int why = errno;
    // Here a result other than 0 means success, the reverse of kx_TestBSDerivs and
    // kx_TestCurveDerivs further down.
    if (rc) {
        ctx.message = QStringLiteral("File saved: ") + path;
    } else {
        // The dump replaces the file only once all of it is written: say
        // whether the file could not be made or the writing failed.
        const bool writing = why == ENOSPC || why == EDQUOT || why == EIO || why == EFBIG;
        ctx.message = (writing ? QStringLiteral("Could not write file: ") : QStringLiteral("Could not open file: ")) +
                      path;
        // When errno is still 0 the kernel left no system reason, so the message ends at the path
        // instead of adding a meaningless text in brackets.
        if (why != 0)
            ctx.message += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(why)));
    }
    Report(ctx);
}

// These two wrappers differ only in the default file name and the kernel function passed in. Path
// choice, the busy state and error texts are shared in DumpModel, so a change there affects both
// verbs.
void DumpObjects(CommandContext &ctx) { DumpModel(ctx, "DUMPOBJS.TXT", kx_DumpObjects); }
void DumpAttributes(CommandContext &ctx) { DumpModel(ctx, "DUMPATTR.TXT", kx_DumpAttributes); }

// ~DumpBRep (180).
void DumpBRep(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    BusyScope busy(ctx.doc->Host());
    // This verb reads the current selection, not selectionAtEntry. With none or several objects
    // selected it falls through to Report with nothing added.
    if (ctx.doc->GetCurrentSelectionSetSize() == 1) {
        kx_OBJ o = ctx.doc->GetSelectedObject(0);
        BRep *brep = nullptr;
        // The order of the tests matters: the evaluation is tried only on an object of the right
        // type, and brep is used only after that evaluation has reported success.
        if (kx_GetObjectType(o) == KX_TYPE_COMPSURF && kx_EvalCompSurf(o, &brep)) {
            const QString path = QStringLiteral("%BRep.txt");
            CFile file(path, "wt");
            if (file) {
                kx_DumpBRep(TypeNameBytes(o).constData(), brep, file.Get());
                // The file is closed before the message is chosen. Buffered text may reach the
                // disk only at the close, so a full disk can show up here and not while the dump
                // is being written.
                const bool ok = file.Close();
                Add(ctx, (ok ? QStringLiteral("\nFile saved: ") : QStringLiteral("\nCould not write file: ")) + path);
            } else {
                Add(ctx, QStringLiteral("\nCould not open file: ") + path);
            }
        }
    }
    Report(ctx);
}

// ~PrintTable (147).
void PrintTable(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    if (ctx.selectionAtEntry != 1)
        return FailSelection(ctx, "exactly 1 curve or surface");
    QString path = QStringLiteral("%table.txt");
    const std::vector<std::string> w = SecondSplit(ctx);
    // Word 1 of the split replaces the default name. CommandPath also receives the default path
    // and the extension to use.
    if (w.size() >= 2)
        path = CommandPath(ctx, path, w[1], QStringLiteral(".TXT"));
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const int cls = kx_GetObjectClass(o);
    // The evaluation comes before the class test, so an object of the wrong class that also fails
    // to evaluate gets the first message, not the second.
    if (!kx_ForceValidTable(o)) {
        Add(ctx, QStringLiteral("\nObject failed to evaluate."));
    } else if (cls != KX_CLASS_CURVE && cls != KX_CLASS_SURFACE) {
        Add(ctx, QStringLiteral("\nSelected object is in wrong class."));
    } else {
        CFile file(path, "wt");
        if (!file) {
            Add(ctx, QStringLiteral("\nCould not open file: ") + path);
        } else {
            // The class test above has left only curves and surfaces, so whatever is not a curve
            // here can go to the surface printer.
            const int rc =
                cls == KX_CLASS_CURVE ? kx_PrintCurveTable(o, file.Get()) : kx_PrintSurfHermiteTable(o, file.Get());
            const bool ok = file.Close();
            // The file counts as saved only if the printer gave a nonzero result and the close
            // succeeded as well.
            if (rc && ok)
                Add(ctx, QStringLiteral("\nFile saved: ") + path);
            else if (!ok)
                Add(ctx, QStringLiteral("\nCould not write file: ") + path);
        }
    }
    Report(ctx);
}

// ~SuperNormals (93).
void SuperNormals(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    // The object stays null unless exactly one was selected, and the null test below then keeps
    // kx_GetObjectType from being called on it.
    kx_OBJ o = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!o || kx_GetObjectType(o) != KX_TYPE_SUPERBLEND)
        return FailSelection(ctx, "exactly 1 SuperBlend");
    // This sets the length of the normals drawn below: each one is multiplied by the object's
    // size, so it stays in proportion to the blend.
    const double size = kx_GetObjectSize(o);
    s_Array P, N, V;
    kx_InitializeArray(&P, 1);
    kx_InitializeArray(&N, 1);
    kx_InitializeArray(&V, 1);
    // The kernel fills all three arrays in one call. Only P and N are written to the file; V is
    // there because the call needs it and is released with the others.
    kx_SuperBlendBaseNormals(o, &P, &N, &V);
    const QString path = QStringLiteral("super.3da");
    CFile file(path, "w");
    if (!file) {
        ctx.message = QStringLiteral("Could not open file: ") + path;
    } else {
        // Both arrays are read as (i, j, component), so each must have three dimensions before any
        // element is fetched.
        if (kx_NDims(&P) == 3 && kx_NDims(&N) == 3) {
            // The bounds are taken from P alone, and N is read with the same i and j.
            const int iHi = kx_UBound(&P, 1), jHi = kx_UBound(&P, 2);
            for (int i = 1; i <= iHi; ++i)
                for (int j = 1; j <= jHi; ++j) {
                    double p[3], nrm[3];
                    for (int k = 0; k < 3; ++k) {
                        // The array's third index starts at 1 while p and nrm start at 0, hence k
                        // + 1.
                        kx_GetArray(&P, i, j, k + 1, &p[k]);
                        kx_GetArray(&N, i, j, k + 1, &nrm[k]);
                    }
                    std::fprintf(file.Get(), "%d %6.3f %6.3f %6.3f\n", 0, p[0], p[1], p[2]);
                    // Each grid point gives two lines, the base point and the tip of its normal.
                    // With size 2, base (1, 0, 0) and normal (0, 0, 1), the first line holds 1.000
                    // 0.000 0.000 and this one 1.000 0.000 2.000.
                    std::fprintf(file.Get(), "%d %6.3f %6.3f %6.3f\n", 7, p[0] + size * nrm[0], p[1] + size * nrm[1],
                                 p[2] + size * nrm[2]);
                }
        }
        ctx.message = (file.Close() ? QStringLiteral("File saved: ") : QStringLiteral("Could not write file: ")) + path;
    }
    Report(ctx);
    // Reached whether or not the file could be opened, since the arrays were filled before that
    // was known. An early return added above would have to do this too.
    kx_Redim(&P, 0);
    kx_Redim(&N, 0);
    kx_Redim(&V, 0);
}

// ~TestBandLU (99).
void TestBandLU(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    // ctx.n counts the verb as well, so fewer than 2 means that nothing was typed after it.
    if (ctx.n < 2)
        return FailArguments(ctx, "a file name");
    const QString inPath = NamedFile(ctx, ctx.Word(1), QStringLiteral(".TXT"));
    // The input is opened before the output. Mode "w" empties an existing file, so with this order
    // a mistyped input name does not destroy the result of an earlier run.
    CFile in(inPath, "r");
    if (!in) {
        ctx.message = QStringLiteral("Unable to open file: ") + inPath;
        return Report(ctx);
    }
    const QString outPath = FixedFile(ctx, QStringLiteral("%BandLU.txt"));
    CFile out(outPath, "w");
    if (!out) {
        ctx.message = QStringLiteral("Could not open file: ") + outPath;
        return Report(ctx);
    }
    kx_TestBandLU(in.Get(), out.Get());
    in.Close();
    // The message depends on closing the output only. The kernel writes its findings into that
    // file, and nothing of them is repeated here.
    ctx.message = (out.Close() ? QStringLiteral("File saved: ") : QStringLiteral("Could not write file: ")) + outPath;
    Report(ctx);
}

// The path of a test input: the command path or the model's folder, then
// the name, then ".TXT" when it has no extension.
QString TestInputPath(CommandContext &ctx, const std::string &word)
{
    return CommandPath(ctx, ModelSibling(ctx, QStringLiteral(".TXT")), word, QStringLiteral(".TXT"));
}

// ~TestSortSDAF (115).
void TestSortSDAF(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    if (ctx.n < 2) {
        Add(ctx, QStringLiteral("\nFilename is required."));
        return Report(ctx);
    }
    const std::vector<std::string> w = SecondSplit(ctx);
    // The name comes from SecondSplit when that yields a second word, otherwise from the
    // interpreter's own word 1.
    const QString path = TestInputPath(ctx, w.size() >= 2 ? w[1] : ctx.Word(1));
    CFile file(path, "rt");
    if (!file) {
        Add(ctx, QStringLiteral("\nCannot open file: ") + path);
        return Report(ctx);
    }
    SDAF values{0, nullptr};
    char buf[100];
    while (std::fgets(buf, sizeof buf, file.Get())) {
        // Declared inside the loop so that each line is parsed into a fresh list, while the
        // numbers of all lines collect in values in the order they are read.
        Strings words;
        int count = 0;
        kx_AParse(buf, ' ', &count, &words.a);
        for (int i = 0; i < words.Size(); ++i)
            kx_AppendToSDAF(&values, RealWord(words.At(i)));
    }
    file.Close();
    SDAF sorted{0, nullptr};
    // The sort works on a copy. The original order is still needed, both for the first printed
    // list and because the index built below refers to positions in it.
    kx_CopySDAF(&sorted, &values);
    kx_SortSDAF(&sorted, 0);
    Ints index;
    kx_HeapSortSDAFIndex(&values, &index.a);
    // Reads one element by its 0-based position. The value starts at 0.0, so a fetch that stores
    // nothing prints as 0.000.
    auto at = [](const SDAF &a, int i) {
        double v = 0.0;
        kx_GetAtSDAF(&a, i, &v);
        return v;
    };
    Add(ctx, QStringLiteral("\nOriginal: "));
    for (int i = 0; i < values.count; ++i)
        AddF(ctx, "%.3f ", at(values, i));
    Add(ctx, QStringLiteral("\n\nkx_SortSDAF: "));
    for (int i = 0; i < sorted.count; ++i)
        AddF(ctx, "%.3f ", at(sorted, i));
    Add(ctx, QStringLiteral("\n\nkx_HeapSortSDAFIndex: "));
    for (int i = 0; i < index.Size(); ++i) {
        const int k = index.At(i);
        // The index entries count from 1 and the list from 0, hence k - 1; entries outside the
        // list are skipped. With values 3 1 2 and index 2 3 1, this prints 1.000 2.000 3.000,
        // which should match the line printed from the sorted copy.
        if (k >= 1 && k <= values.count)
            AddF(ctx, "%.3f ", at(values, k - 1));
    }
    Add(ctx, QStringLiteral("\n"));
    // Both lists are plain kernel structures that this function must empty itself. No return
    // stands between the first append and this point.
    kx_RedimSDAF(&values, 0);
    kx_RedimSDAF(&sorted, 0);
    Report(ctx);
}

// TestInsertAtSDAS (175).
void TestInsertAtSDAS(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    if (ctx.n < 2)
        return FailArguments(ctx, "a file name");
    const std::vector<std::string> w = SecondSplit(ctx);
    const QString path = TestInputPath(ctx, w.size() >= 2 ? w[1] : ctx.Word(1));
    CFile file(path, "rt");
    if (!file) {
        Add(ctx, QStringLiteral("\nUnable to open file: ") + path);
        return Report(ctx);
    }
    Strings list;
    // The kernel reads its test steps from the open file and leaves the resulting strings in list,
    // so the file can be closed before they are printed.
    kx_TestInsertAtSDAS(file.Get(), &list.a);
    file.Close();
    Add(ctx, QStringLiteral("\n"));
    for (int i = 0; i < list.Size(); ++i)
        Add(ctx, QString::fromLatin1(list.At(i).c_str()) + QLatin1Char('\n'));
    Report(ctx);
}

// ~TestBSDerivs (73): the table goes to "testbs.txt" in the current folder.
void TestBSDerivs(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    // The verb and three numbers make 4 words. The fourth number is optional and is taken as 0.0
    // when absent.
    if (ctx.n < 4)
        return FailArguments(ctx, "3 numbers (k n j)");
    if (kx_TestBSDerivs("testbs.txt", Int(ctx, 1, 0), Int(ctx, 2, 0), Int(ctx, 3, 0), Real(ctx, 4, 0.0)) != 0) {
        // A table that could not be written is said so; success stays silent.
        ctx.message = QStringLiteral("Could not write file: testbs.txt");
        Report(ctx);
    }
}

// ~TestCubic (106).
void TestCubic(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    // Add builds the message up piece by piece, so it starts here from an empty text.
    ctx.message = QString();
    double a[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 1; i <= 4; ++i) {
        // Missing coefficients count as 0, and the echo shows the word as typed rather than the
        // number read from it. For the words 1 and 2 the array is {1, 2, 0, 0} and the echo is "1
        // 2  0.  0.".
        a[i - 1] = Real(ctx, i, 0.0);
        Add(ctx, (Has(ctx, i) ? QString::fromLatin1(ctx.Word(i).c_str()) : QStringLiteral("0.")) +
                     QStringLiteral("  "));
    }
    double roots[3] = {0.0, 0.0, 0.0};
    const int count = kx_TestCubicSolution(a, roots);
    Add(ctx, QStringLiteral("\n"));
    // A cubic with every coefficient 0 has no roots to list.
    for (int i = 0; i < std::min(count, 3); ++i)
        if (std::isfinite(roots[i]))
            AddF(ctx, "  %8.3f", roots[i]);
    Report(ctx);
}

// ~TestCollinear (145).
void TestCollinear(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    if (ctx.selectionAtEntry != 3)
        return FailSelection(ctx, "exactly 3 points");
    // Without a tolerance on the line, one is derived from the model's size, so that the same
    // shape drawn larger or smaller is judged alike. A typed value is used as it stands.
    const double tol = Has(ctx, 1) ? Real(ctx, 1, 0.0) : kx_GetModelSize(ctx.model) * kx_TINY;
    double p[3][3];
    bool ok = true;
    // The loop ends at the first point that fails. The remaining rows of p then hold no values,
    // which is why the collinearity test runs only when ok is still true.
    for (int i = 0; i < 3 && ok; ++i)
        ok = kx_EvalPoint(ctx.doc->GetSelectedObject(i), p[i]) != 0;
    if (!ok)
        Add(ctx, QStringLiteral("\nPoint evaluation failed"));
    else
        AddF(ctx, "\nCollinear = %s", kx_Are3PtsCollinear(p[0], p[1], p[2], tol) ? "TRUE" : "FALSE");
    Report(ctx);
}

// ~CheckDigraph (92).
void CheckDigraph(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    kx_OBJ where = nullptr;
    QString text;
    // A result of 0 means that errors were found, and where may then point to an object concerned.
    // The cycle search is made only on a graph that passes this check.
    if (!kx_CheckDigraph(ctx.model, &where)) {
        text = QStringLiteral("The model digraph has errors");
    } else {
        where = nullptr;
        // The pointer was cleared just above so that an object named by the first check cannot be
        // reported as part of a cycle.
        if (kx_CycleExists(ctx.model, &where))
            text = QStringLiteral("The digraph contains at least one cycle");
    }
    // An empty text means that neither check found anything. Otherwise the ending depends on
    // whether the kernel named an object.
    if (text.isEmpty())
        text = QStringLiteral("The model digraph is clean.");
    else if (where)
        text = text + QStringLiteral("\n associated with ") + TypeName(where) + QLatin1Char('.');
    else
        text += QLatin1Char('.');
    ReportText(ctx, text);
}

// ~TestAdjacency (111).
void TestAdjacency(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    // The verb keeps its row in the table, so typing it still gets an answer.
    Add(ctx, QStringLiteral("\nFunction no longer exists"));
    Report(ctx);
}

// ~DynStr (124): exercises the kernel's dynamic strings; nothing reported.
void DynStrTest(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    DynStr a{}, b{};
    // If a cannot be set up there is nothing to free and the verb simply ends. From here on a must
    // be freed on every path, and b only when its own set-up succeeds.
    if (!kx_InitDynStr(&a, 4, 1))
        return;
    kx_DynStrCat(&a, "12", 0);
    kx_DynStrCat(&a, " ", 0);
    kx_DynStrCat(&a, "abcd", 0);
    kx_DynStrCat(&a, " ", 1);
    kx_DynStrCat(&a, "wxyz", 1);
    if (kx_InitDynStr(&b, 4, 1)) {
        kx_DynStrCpy(&b, &a);
        // Reading the text into a std::string goes through the copied characters up to the
        // terminator. The null test is needed because a std::string may not be built from a null
        // pointer.
        const std::string copy = kx_DynStrPtr(&b) ? kx_DynStrPtr(&b) : "";
        (void)copy;
        kx_FreeDynStr(&b);
    }
    kx_FreeDynStr(&a);
}

// ~TestEval (90).
void TestEval(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    const int m = ctx.doc->GetCurrentSelectionSetSize();
    const int times = Int(ctx, 1, 1);
    std::vector<kx_OBJ> objects;
    // With a selection only those objects are timed, otherwise every object in the model's list.
    // The pointers are collected first, so walking the list is not part of the measured time.
    if (m > 0)
        for (int i = 0; i < m; ++i)
            objects.push_back(ctx.doc->GetSelectedObject(i));
    else
        for (kx_OBJ o = kx_GetModelFirstObj(ctx.model); o; o = kx_GetObjectNextObj(o))
            objects.push_back(o);
    double seconds = 0.0;
    {
        // The inner block ends the busy state before the result is reported.
        BusyScope busy(ctx.doc->Host());
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < times; ++r) {
            // All objects are invalidated before any is evaluated, in every round. Without this,
            // later rounds could meet tables that are still valid and measure almost no work.
            for (kx_OBJ o : objects)
                kx_InvalidateObject(o);
            for (kx_OBJ o : objects)
                kx_ForceValidTable(o);
        }
        seconds = Seconds(timer);
    }
    // In quiet mode the evaluations have still been carried out; only the report is left out.
    if (ctx.quiet)
        return;
    QByteArray subject;
    if (m == 1)
        subject = TypeNameBytes(objects[0]);
    else if (m > 1)
        subject = QByteArray::number(m) + " objects";
    else
        subject = "entire model";
    // Three rounds with nothing selected read "3 evaluations of entire model took:". The subject's
    // bytes must stay alive until Format has used the pointer.
    ctx.message.Format("%d evaluation%s of %s took:\n\n\t%6.3f seconds.", times, times == 1 ? "" : "s",
                       subject.constData(), seconds);
    Report(ctx);
}

// ~TimeSurfEval (141).
void TimeSurfEval(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    // One surface is enough and further selected objects are ignored; only the first is looked at.
    kx_OBJ s = ctx.selectionAtEntry >= 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    if (!s || kx_GetObjectClass(s) != KX_CLASS_SURFACE)
        return FailSelection(ctx, "a surface first");
    BusyScope busy(ctx.doc->Host());
    // Both loops run from 0 to 200 inclusive, which makes 201 values each way and 40401 points.
    // Changing the loops means changing this count, or the time per evaluation will be wrong.
    const int count = 201 * 201;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i <= 200; ++i)
        for (int j = 0; j <= 200; ++j) {
            // A step of 0.005 over 200 steps covers 0 to 1, both ends included.
            const double uv[2] = {0.005 * i, 0.005 * j};
            double p[3], du[3], dv[3];
            kx_SurfacePtLevel1(s, uv, p, du, dv);
        }
    const double single = Seconds(timer);
    Add(ctx, QStringLiteral("\n") + TypeName(s) + QLatin1Char('\n'));
    AddF(ctx, "%d single evaluations in %7.3f sec.\n", count, single);
    AddF(ctx, "%9.2e sec./evaluation\n", single / count);
    s_Array u, v, table;
    kx_InitializeArray(&u, 1);
    kx_InitializeArray(&v, 1);
    kx_InitializeArray(&table, 1);
    // The arrays are given bounds 0 to 200, so the index k below is used without an offset.
    kx_Redim(&u, 1, 0, 200);
    kx_Redim(&v, 1, 0, 200);
    for (int k = 0; k <= 200; ++k) {
        kx_SetArray(&u, k, 0.005 * k);
        kx_SetArray(&v, k, 0.005 * k);
    }
    // Restarted only after the parameter arrays are filled, so that the second figure covers the
    // table evaluation alone. It uses the same grid as the single evaluations, which lets the two
    // times per point be compared.
    timer.restart();
    kx_Surface(s, &u, &v, 1, &table);
    // Read before the arrays are released, to keep that work out of the measured time.
    const double whole = Seconds(timer);
    kx_Redim(&u, 0);
    kx_Redim(&v, 0);
    kx_Redim(&table, 0);
    AddF(ctx, "table evaluation in %7.3f sec.\n", whole);
    AddF(ctx, "%9.2e sec./evaluation\n", whole / count);
    Report(ctx);
}

// ~Memory (72): the memory figures of the system (/proc/meminfo, in kB).
void Memory(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    std::ifstream in("/proc/meminfo");
    std::string key;
    double kb = 0.0;
    double total = 0, avail = 0, swapTotal = 0, swapFree = 0, commitLimit = 0, committed = 0;
    std::string unit;
    // Reading by words leaves the colon on the key, as in "MemTotal:", and the comparisons below
    // include it. If the file cannot be opened the loop never runs and all figures stay 0.
    while (in >> key >> kb) {
        // Takes the rest of the line, normally " kB". Reading the line and not a word keeps the
        // next key from being swallowed on lines that have no unit.
        std::getline(in, unit);
        if (key == "MemTotal:")
            total = kb;
        else if (key == "MemAvailable:")
            avail = kb;
        else if (key == "SwapTotal:")
            swapTotal = kb;
        else if (key == "SwapFree:")
            swapFree = kb;
        else if (key == "CommitLimit:")
            commitLimit = kb;
        else if (key == "Committed_AS:")
            committed = kb;
    }
    // A whole of 0, as on a system without swap, gives 0 percent instead of a division by zero.
    auto pct = [](double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
    // The share in use, rounded to a whole percent by adding 0.5 before the cast. With 16000 total
    // and 4000 available, 25 percent is free and the load is 75.
    const int load = total > 0 ? static_cast<int>(100.0 - pct(avail, total) + 0.5) : 0;
    // Linux can commit more memory than the limit when overcommit is allowed, so the difference is
    // kept from going below 0.
    const double virtAvail = std::max(0.0, commitLimit - committed);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "Memory load %d%% \n%.0f Mb. total physical; %.1f%% available\n%.0f Mb. total pagefile; %.1f%% "
                  "available\n%.0f Mb. total virtual;  %.1f%% available\n",
                  load, total / 1024.0, pct(avail, total), swapTotal / 1024.0, pct(swapFree, swapTotal),
                  commitLimit / 1024.0, pct(virtAvail, commitLimit));
    ReportText(ctx, QString::fromLatin1(buf));
}

// FailAssert (19): raises the kernel's assertion (logged and passed to the
// host); nothing is reported. The assertion names this file by its own
// name, never the folder it was built in.
void FailAssert(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    kx_Assert("FALSE", "verbs_diag", __LINE__);
}

// ~EatMemory (70) [megabytes]: takes and touches a bounded amount of memory
// (default 16 MB, at most 256 MB) and gives it back at once.
void EatMemory(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    // A missing word gives 16, a negative number 0, and 1000 is cut to 256.
    const int mb = std::clamp(Int(ctx, 1, 16), 0, 256);
    // Megabytes to bytes: 16 becomes 16777216. The cast comes before the shift so that the shift
    // is done in size_t.
    const size_t bytes = static_cast<size_t>(mb) << 20;
    // The nothrow form returns null when memory is short, which the test below relies on; plain
    // new would throw instead. For 0 megabytes a single byte is asked for.
    std::unique_ptr<char[]> block(new (std::nothrow) char[bytes ? bytes : 1]);
    if (!block) {
        ctx.message.Format("Could not allocate %d Mb.", mb);
    } else {
        // Every page is written through a volatile pointer: a block that is
        // written and never read could otherwise be left out by the compiler
        // altogether, and nothing would be taken.
        volatile char *pages = block.get();
        // One write every 4096 bytes, so 1 megabyte takes 256 writes. With 0 megabytes the loop
        // does not run.
        for (size_t i = 0; i < bytes; i += 4096)
            pages[i] = 1;
        ctx.message.Format("%d Mb. allocated and freed.", mb);
    }
    Report(ctx);
}

// ~InfiniteLoop (71) [seconds]: keeps the program busy for a bounded time
// (default 1 s, at most 10 s) under a Stop dialog, then answers again. Stop
// and a request to end the program end it at once; no command of the
// program starts under it.
void InfiniteLoop(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    const double seconds = std::clamp(Real(ctx, 1, 1.0), 0.0, 10.0);
    StopButton stop(QStringLiteral("Stop"));
    CommandTable &commands = CommandTable::Program();
    // The earlier busy state is kept and put back after the loop, so that a busy state set by
    // someone else is not cleared. A return added inside the loop would leave the program marked
    // busy.
    const bool wasBusy = commands.Busy();
    commands.SetBusy(true);
    QElapsedTimer timer;
    timer.start();
    bool stopped = false;
    while (Seconds(timer) < seconds) {
        // Two sources can end the wait: a stop asked of the interpreter and the button of this
        // dialog. Both are looked at on each pass, roughly every 10 ms.
        if (CommandInterpreter::StopRequested() || stop.Stopped()) {
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    commands.SetBusy(wasBusy);
    // The time is read afresh, so a stopped run shows how long it really lasted. Both formats take
    // exactly one number, which lets them share the argument.
    ctx.message.Format(stopped ? "Stopped after %.1f sec." : "Busy for %.1f sec.", Seconds(timer));
    Report(ctx);
}

// ~TestDerivative (5).
void TestDerivative(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    kx_OBJ curve = ctx.selectionAtEntry == 1 ? ctx.doc->GetSelectedObject(0) : nullptr;
    // The null test comes first, so the class is asked only of a real object. Here the need for a
    // curve is shown as a message, not handed to FailLine.
    if (!curve || kx_GetObjectClass(curve) != KX_CLASS_CURVE)
        return ReportText(ctx, QStringLiteral("You must have a curve or snake selected"));
    // The typed words are brought into range before the kernel sees them: a negative nt becomes 0,
    // any reverse value other than 0 becomes 1, and the level is held to 1 or 2.
    const int nt = std::max(0, Int(ctx, 1, 0));
    const int reverse = Int(ctx, 2, 0) != 0;
    const int level = std::clamp(Int(ctx, 3, 1), 1, 2);
    const double t0 = Real(ctx, 4, 0.0), t1 = Real(ctx, 5, 1.0);
    const QString path = FixedFile(ctx, QStringLiteral("TestDerv.TXT"));
    CFile file(path, "wt");
    if (!file)
        return ReportText(ctx, QStringLiteral("Could not open file: ") + path);
    const int rc = kx_TestCurveDerivs(curve, nt, level, reverse, t0, t1, file.Get());
    // Close stands on the left of the && so that it runs even when the kernel reported a failure.
    const bool ok = file.Close() && rc == 0;
    ctx.message = (ok ? QStringLiteral("File saved: ") : QStringLiteral("Could not write file: ")) + path;
    Report(ctx);
}

// ~TestSimplex (138): the problem's input is named; the trace goes to
// "%simplex.txt" in the current folder.
void TestSimplex(CommandContext &ctx)
{
    if (!Start(ctx, false))
        return;
    if (ctx.n < 2)
        return FailArguments(ctx, "a file name");
    const std::vector<std::string> w = SecondSplit(ctx);
    // Checked again because SecondSplit makes its own division of the line, and w[1] may be read
    // only when there are two words.
    if (w.size() < 2)
        return FailArguments(ctx, "a file name");
    const QString in = NamedFile(ctx, w[1], QString());
    {
        // Opened only to see whether the file can be read. The kernel takes paths and opens the
        // file itself, so the probe's scope ends before that call.
        CFile probe(in, "r");
        if (!probe)
            return ReportText(ctx, QStringLiteral("Unable to open file: ") + in);
    }
    const QString out = QStringLiteral("%simplex.txt");
    const int code = kx_TestLinProgSimplex(PathBytes(in).constData(), PathBytes(out).constData());
    // Only -2 and -3 mean that no usable trace was left. Every other code, 0 or not, is shown as
    // err beside the saved file, since it describes the solution and not the writing.
    if (code == -2) {
        ctx.message = QStringLiteral("Could not write file: ") + out;
    } else if (code == -3) {
        // No problem could be read, so no trace was written: an older
        // file of that name is not this run's.
        ctx.message = QStringLiteral("The problem in %1 could not be read; %2 was not written.\nerr = %3")
                          .arg(in, out)
                          .arg(code);
        if (ctx.interp)
            ctx.interp->FailLine(ctx.message.Text());
    } else {
        ctx.message = QStringLiteral("File saved: ") + out + QStringLiteral("\nerr = %1").arg(code);
    }
    Report(ctx);
}

// ~DumpTableChain (211): the selected object's table chain, into the file
// the user names or "%tblchn.txt" on the command path.
void DumpTableChain(CommandContext &ctx)
{
    if (!Start(ctx, true))
        return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QStringLiteral("\nRequires 1 object selected."));
        return Report(ctx);
    }
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const QString path = Has(ctx, 1) ? NamedFile(ctx, ctx.Word(1), QStringLiteral(".TXT"))
                                     : FixedFile(ctx, QStringLiteral("%tblchn.txt"));
    CFile file(path, "w");
    if (!file) {
        ctx.message = QStringLiteral("\nCould not open file: ") + path;
        return Report(ctx);
    }
    // The chain stays null when there is no object, and the dump is still called with that null.
    const TableChain *chain = o ? kx_GetObjectTableChain(o) : nullptr;
    // Starts out empty, so the heading line prints correctly even if no date is filled in.
    char stamp[64] = "";
    kx_DateTime(22, stamp);
    std::fprintf(file.Get(), "%s table chain  %s\n", TypeNameBytes(o).constData(), stamp);
    kx_DumpTableChain(chain, file.Get());
    const bool ok = file.Close();
    ctx.message = (ok ? QStringLiteral("\nFile saved: ") : QStringLiteral("\nCould not write file: ")) + path;
    Report(ctx);
}

// Each row pairs a command number with its handler, and no number may appear twice. The rows are
// not in rising order (138 is second), so code that uses them must not count on a sorted table.
// The handlers are local to this file, so a new verb can be reached only through a row here.
const VerbHandlerRow kRows[] = {
    {5, TestDerivative},  {138, TestSimplex},
    {19, FailAssert},     {41, DumpObjects},   {70, EatMemory},     {71, InfiniteLoop},
    {72, Memory},         {73, TestBSDerivs},  {90, TestEval},      {92, CheckDigraph},
    {93, SuperNormals},   {99, TestBandLU},    {106, TestCubic},    {111, TestAdjacency},
    {115, TestSortSDAF},  {124, DynStrTest},   {141, TimeSurfEval}, {145, TestCollinear},
    {147, PrintTable},    {175, TestInsertAtSDAS}, {180, DumpBRep}, {204, DumpAttributes},
    {211, DumpTableChain},
};

} // namespace

// The span points at the constant table and copies nothing. The table lives as long as the
// program, so the caller may keep the span.
std::span<const VerbHandlerRow> DiagnosticVerbs()
{
    return kRows;
}
