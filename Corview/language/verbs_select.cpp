// Selection verbs: build the document's selection set from names and
// patterns, dependency relations, a block solid, or a random order.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"

#include <kxkernel/kxkernel.h>

#include <ctime>

using namespace verbsb;

namespace {

// A refusal: the text goes into the message, which is reported, and a
// script's report gives the line as failed in the same words.
void Refuse(CommandContext &ctx, const QString &text) {
    // Most of the refusal texts open with a line break that belongs to the message layout, so the
    // copy for the script's report is trimmed.
    Add(ctx, text);
    if (ctx.interp) ctx.interp->FailLine(text.trimmed());
    Report(ctx);
}

// True when the word holds ? or * anywhere. SelectNames asks this twice: to choose between a
// wildcard search and a name lookup, and to decide whether an empty result counts as a missing
// name.
bool IsPattern(const std::string &w)
{
    return w.find_first_of("?*") != std::string::npos;
}

// Select (12), Select+ (26) and Select- (35).
void SelectNames(CommandContext &ctx, int mode)
{
    if (!ctx.NeedModel())
        return;
    CVzfDoc &doc = *ctx.doc;
    QString missing;
    // The selection calls below name no set and work on the current one, so set 0 is made current
    // before anything is cleared, added or removed.
    doc.SetCurrentSelectionSet(0);
    // Mode 0 starts from an empty selection, 1 adds to what is there and 2 takes away. With A and
    // B selected, Select B leaves B, Select+ C leaves A, B and C, and Select- B leaves A.
    if (mode == 0)
        doc.ClearSelection();
    for (int i = 1; i < ctx.n; ++i) {
        const std::string &w = ctx.Word(i);
        // A fresh list for each word: a plain name yields at most one entry, a pattern as many as
        // match. Both then go through the same loop, and an empty list changes nothing.
        HandleList found;
        if (IsPattern(w)) {
            doc.FindObjectsByWildcard(QString::fromStdString(w), 1, 0, found);
        } else if (kx_OBJ o = ctx.ObjectNamed(w)) {
            found.push_back(o);
        }
        for (kx_OBJ o : found) {
            if (mode == 2)
                doc.RemoveFromSelection(o);
            else
                doc.AppendToSelection(o);
        }
        // A name (not a pattern) that names nothing is a failed line; the
        // other names are still taken.
        if (mode != 2 && found.empty() && !IsPattern(w))
            missing += QStringLiteral(" '%1'").arg(QString::fromStdString(w).left(60));
    }
    // One refresh after the last word, however many objects were added or removed.
    doc.RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    // The verb passes such a name over without a message; a script's report
    // gives it as a failed line.
    if (!missing.isEmpty() && ctx.interp)
        ctx.interp->FailLine(QStringLiteral("No object of this name:") + missing);
}

void Select(CommandContext &ctx) { SelectNames(ctx, 0); }
void SelectPlus(CommandContext &ctx) { SelectNames(ctx, 1); }
void SelectMinus(CommandContext &ctx) { SelectNames(ctx, 2); }

// ~Wildcard (25): tests a pattern against a text; needs no model.
void Wildcard(CommandContext &ctx)
{
    // Without word 1 the pattern is *. The message echoes pattern and text in front of the match
    // result, so the values really used can be seen.
    const std::string pattern = Has(ctx, 1) ? ctx.Word(1) : std::string("*");
    const std::string test = Has(ctx, 2) ? ctx.Word(2) : std::string();
    ctx.message.Format("%s %s %d", pattern.c_str(), test.c_str(), kx_MatchWildcard(pattern.c_str(), test.c_str()));
    Report(ctx);
}

// Makes the given objects the whole of selection set 0, in the order of the vector. The old
// selection is cleared first, so a caller must have gathered its objects beforehand. It refreshes
// no view itself.
void ReplaceSelection(CommandContext &ctx, const std::vector<kx_OBJ> &objects)
{
    ctx.doc->SetCurrentSelectionSet(0);
    ctx.doc->ClearSelection();
    for (kx_OBJ o : objects)
        ctx.doc->AppendToSelection(o);
}

// SelectIntermedObjs (159).
void SelectIntermedObjs(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry < 2 || ctx.n < 2)
        return Refuse(ctx, QStringLiteral("\nAt least one support and one dependent must be selected.\nand "
                                          "nsupports must be specified."));
    const int ns = Int(ctx, 1, 0);
    // The first ns selected objects are the supports and the rest the dependents, so ns runs from
    // 1 to one less than the selection size. With 5 selected, 1 to 4 pass and 5 is refused,
    // because no dependent would be left.
    if (ns < 1 || ns > ctx.selectionAtEntry - 1)
        return Refuse(ctx,
                      QStringLiteral("\nSelection set must contain at least 1 support and 1 dependent."));
    // A bit mask: 1 keeps the supports in the result and 2 the dependents. The default 2 keeps the
    // dependents, 3 keeps both and 0 neither.
    const int include = Int(ctx, 2, 2);
    const std::vector<kx_OBJ> selected = Selected(ctx, false, true);
    Handles supports, dependents, result;
    // The order of selection decides the role: with ns = 2 and A, B, C, D selected, A and B become
    // supports, C and D dependents.
    for (size_t i = 0; i < selected.size(); ++i)
        (static_cast<int>(i) < ns ? supports : dependents).Append(selected[i]);
    kx_GetIntermediateObjects(&supports.a, &dependents.a, 1, &result.a);
    // The removal is repeated until the kernel finds no further entry, so an object listed more
    // than once goes completely.
    if (!(include & 1))
        for (int i = 0; i < supports.Size(); ++i)
            while (kx_RemoveFromSDAH(&result.a, supports.At(i), 0)) {
            }
    if (!(include & 2))
        for (int i = 0; i < dependents.Size(); ++i)
            while (kx_RemoveFromSDAH(&result.a, dependents.At(i), 0)) {
            }
    ReplaceSelection(ctx, result.ToVector());
    ctx.doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    AddF(ctx, "\nSelected %d objects.", result.Size());
    Report(ctx);
}

// SelectForComponent (165).
void SelectForComponent(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const std::vector<kx_OBJ> sel = Selected(ctx, false, true);
    // The size of sel is tested before its elements are read. The order of selection matters: the
    // first list gives the supports, the second the products.
    if (ctx.selectionAtEntry != 2 || sel.size() != 2 || kx_GetObjectType(sel[0]) != KX_TYPE_OBJECTLIST ||
        kx_GetObjectType(sel[1]) != KX_TYPE_OBJECTLIST)
        return Refuse(ctx, QStringLiteral("\nRequires 2 ObjectLists selected"));
    const QString path = FixedFile(ctx, QStringLiteral("%Select.txt"));
    CFile file(path, "wt");
    Handles supports, products, result, unused;
    kx_EvalObjectList(sel[0], &supports.a);
    kx_EvalObjectList(sel[1], &products.a);
    const int ok = kx_GatherForComponent(file.Get(), &products.a, &result.a, &supports.a, &unused.a);
    // The open state is read before Close, and the result of Close is kept as well, because a
    // write error may show only when the last buffered text goes out.
    const bool opened = static_cast<bool>(file);
    const bool written = file.Close();
    // Only success replaces the selection; after a failure the two lists stay selected. The unused
    // supports and the state of the file are reported in both cases.
    if (ok) {
        Add(ctx, QStringLiteral("\nSuccess.\n"));
        ReplaceSelection(ctx, result.ToVector());
        AddF(ctx, "%d object%s selected.\n", result.Size(), result.Size() == 1 ? " is" : "s are");
    } else {
        Add(ctx, QStringLiteral("\nFailure. (The specified products cannot\nbe supported by the specified "
                                "supports.)\n"));
        if (ctx.interp)
            ctx.interp->FailLine(
                QStringLiteral("The specified products cannot be supported by the specified supports."));
    }
    const int nu = unused.Size();
    AddF(ctx, "There %s %d unused support%s.\n", nu == 1 ? "was" : "were", nu, nu == 1 ? "" : "s");
    // The findings file is named only when it was written whole.
    if (opened && written)
        Add(ctx, QStringLiteral("File saved: ") + path);
    else
        Add(ctx, QStringLiteral("File could not be written: ") + path);
    Report(ctx);
}

// ~ScrambleSS (178): a random order of the selection; nothing reported.
void ScrambleSS(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // Fewer than three objects keep their order, and a script's report gets no failed line for it.
    if (ctx.selectionAtEntry < 3)
        return;
    // A given seed lets a user ask for the same permutation again. Without one the clock supplies
    // it, normally in whole seconds, so two runs within one second can get the same seed.
    const int seed = Has(ctx, 1) ? Int(ctx, 1, 0) : static_cast<int>(std::time(nullptr));
    // The objects are gathered before the selection is cleared below, and the permutation is then
    // read against this list.
    const std::vector<kx_OBJ> objects = Selected(ctx, true, true);
    const int count = static_cast<int>(objects.size());
    Ints perm;
    kx_RandomPermutation(seed, 1, count, &perm.a);
    ctx.doc->ClearSelection();
    for (int i = 0; i < perm.Size(); ++i) {
        const int k = perm.At(i);
        // The permutation holds positions counted from 1, hence k - 1: for A, B, C and the
        // permutation 3, 1, 2 the new order is C, A, B. A value outside 1 to count is passed over,
        // not read beyond the vector.
        if (k >= 1 && k <= count)
            ctx.doc->AppendToSelection(objects[static_cast<size_t>(k - 1)]);
    }
}

// SelectByBlock (179).
void SelectByBlock(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry > 1) {
        // Nothing happens; a script's report says why.
        if (ctx.interp)
            ctx.interp->FailLine(
                QStringLiteral("SelectByBlock takes one BlockSolid selected or nothing selected; "
                               "%1 objects are selected.")
                    .arg(ctx.selectionAtEntry));
        return;
    }
    kx_OBJ block = nullptr;
    if (ctx.selectionAtEntry == 1) {
        block = ctx.doc->GetSelectedObject(0);
    } else {
        int found = 0;
        // With nothing selected, the model is walked for BlockSolids that are visible and on an
        // enabled layer. They are counted because with two of them the choice would hang on model
        // order; unless there is exactly one, block goes back to null and the refusal below
        // follows.
        for (kx_OBJ o = kx_GetModelFirstObj(ctx.model); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectType(o) == KX_TYPE_BLOCKSOLID && kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o)) {
                block = o;
                ++found;
            }
        }
        if (found != 1)
            block = nullptr;
    }
    // A bit mask, tested below against the kernel's classification of each point; 1 when no
    // argument is given.
    const int code = Int(ctx, 1, 1);
    // The type test is for a single selected object of another kind; the walk above yields only
    // BlockSolids.
    if (!block || kx_GetObjectType(block) != KX_TYPE_BLOCKSOLID) {
        return Refuse(ctx,
                      QStringLiteral("\n Command requires either:\n(1) one BlockSolid (by itself) in the "
                                     "selection set, or\n(2) nothing selected, and one visible BlockSolid in "
                                     "the model."));
    }
    double box[18];
    if (!kx_GetBlockSolidBlock(block, box))
        return Refuse(ctx, QStringLiteral("\n The BlockSolid is in error."));
    // Cleared only now that the block is known to be good, so each refusal above leaves the user's
    // selection as it was.
    ctx.doc->ClearSelection();
    int count = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(ctx.model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectClass(o) != KX_CLASS_POINT || kx_IsSupport(block, o) || kx_GetObjectVis(o) <= 0 ||
            !kx_IsOnEnabledLayer(o))
            continue;
        double p[3];
        // A point that can't be evaluated has no location to classify and is left out without a
        // message.
        if (!kx_EvalPoint(o, p))
            continue;
        // One shared bit is enough: with code 3, a point classified as 1 or 2 is selected and one
        // classified as 4 is not.
        if (kx_ClassifyLocationWRTBlock(p, box) & code) {
            ctx.doc->AppendToSelection(o);
            ++count;
        }
    }
    AddF(ctx, "\n\n%d point%s selected.", count, count == 1 ? " was" : "s were");
    Report(ctx);
}

// Pairs each verb number with its handler. The table has static storage, so the span made from it
// stays valid for the whole run.
const VerbHandlerRow kRows[] = {
    {12, Select},
    {25, Wildcard},
    {26, SelectPlus},
    {35, SelectMinus},
    {159, SelectIntermedObjs},
    {165, SelectForComponent},
    {178, ScrambleSS},
    {179, SelectByBlock},
};

} // namespace

// The handlers have internal linkage and leave this file only through the table, so a new verb
// needs a row there to be reached.
std::span<const VerbHandlerRow> SelectionVerbs()
{
    return kRows;
}
