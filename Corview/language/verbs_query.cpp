// Model query verbs: hosts and guests, free names, class counts, error
// details, real values, extents and sizes, dependency chains and the
// report of modelling warnings.
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"
#include "language/verb_support_c_common.h"

#include "document/open_warnings.h"

#include <QFile>

#include <kxkernel/kxkernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace verbsb;

namespace {

// Host and Guests share this text. The message takes it with its two leading line breaks, and the
// copies handed to FailLine are trimmed because a report line has no use for them.
const char kNeedOne[] = "\n\nCommand requires exactly one object in selection set.";

// Host (38).
void Host(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QString::fromLatin1(kNeedOne));
        ctx.interp->FailLine(QString::fromLatin1(kNeedOne).trimmed());
        return Report(ctx);
    }
    // Index 0 is valid from here on because the test above has established a selection of exactly
    // one object.
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    const int type = kx_GetObjectType(o);
    const char sub = kx_GetTypeSubClass(type);
    const bool ls = type == KX_TYPE_LSOBJECT;
    // The test for 0 matters: strchr given a zero character finds the string's own terminator, so
    // a type without a subclass letter would otherwise match every set.
    auto in = [sub](const char *set) { return sub != 0 && std::strchr(set, sub) != nullptr; };
    // Which host levels apply to this type. A letter may stand in two sets: 'r' and 'W' ask levels
    // 1 and 2, 'e' asks level 1 alone and 'S' level 3 alone. An LSOBJECT asks all three whatever
    // its letter.
    const bool levels[3] = {ls || in("ercW"), ls || in("mnNrsGW"), ls || in("S")};
    ctx.message = TypeName(o) + QStringLiteral(" is hosted by:\n");
    // The same levels are asked twice through two different kernel calls, and both answers are
    // printed under their own headings so that they can be compared.
    for (int pass = 0; pass < 2; ++pass) {
        Add(ctx, pass == 0 ? QStringLiteral("(per tables:)\n") : QStringLiteral("\n(per digraph:)\n"));
        bool lastFound = false, asked = false;
        for (int level = 1; level <= 3; ++level) {
            if (!levels[level - 1])
                continue;
            asked = true;
            kx_OBJ host = pass == 0 ? kx_GetObjectHost(o, level) : kx_GetObjectHost1(o, level);
            lastFound = host != nullptr;
            if (host)
                Add(ctx, TypeName(host) + QLatin1Char('\n'));
        }
        // A type with no applicable level never enters the body of the level loop, so asked stays
        // false and the line still appears under each heading.
        if (!asked || !lastFound)
            Add(ctx, QStringLiteral("(object has no host)\n"));
    }
    Report(ctx);
}

// Guests (39).
void Guests(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1) {
        Add(ctx, QString::fromLatin1(kNeedOne));
        ctx.interp->FailLine(QString::fromLatin1(kNeedOne).trimmed());
        return Report(ctx);
    }
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    ctx.message = QStringLiteral("Guests of ") + TypeName(o) + QLatin1Char('\n');
    Handles guests;
    // The kernel fills the handle list. A count of 0 ends the verb before any file is opened, so a
    // guests file from an earlier run stays as it was.
    const int count = kx_GetAllGuests(o, &guests.a);
    if (count == 0) {
        Add(ctx, QStringLiteral("  -- none --"));
        return Report(ctx);
    }
    const QString path = FixedFile(ctx, QStringLiteral("%guests.txt"));
    CFile file(path, "wt");
    // The file begins with the same title line as the message. Each write is guarded separately,
    // so a file that cannot be opened still leaves the list on screen.
    if (file)
        std::fputs(ctx.message.Text().toLatin1().constData(), file.Get());
    for (int i = 0; i < guests.Size(); ++i) {
        const QByteArray line = TypeNameBytes(guests.At(i)) + '\n';
        if (file)
            std::fputs(line.constData(), file.Get());
        // The file takes every guest and the message the first ten. With 12 guests the message
        // shows ten names and the "more" line, while the file has all 12.
        if (i < 10)
            Add(ctx, QString::fromLatin1(line));
    }
    if (guests.Size() > 10)
        Add(ctx, QStringLiteral("  -- more --\n"));
    // Taken before Close, so that the test below does not depend on what the file object reports
    // once closed. Success needs both a file that opened and a Close that succeeded.
    const bool opened = static_cast<bool>(file);
    if (file.Close() && opened)
        Add(ctx, QStringLiteral("\nFile saved: ") + path);
    else
        Add(ctx, QStringLiteral("\nFile could not be written: ") + path);
    Report(ctx);
}

// UniqueName (54).
void UniqueName(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // Too few words end the verb with no message and no failed line.
    if (ctx.n < 2)
        return;
    const int n = Int(ctx, 2, 0), base = Int(ctx, 3, 0);
    // The root in the model's letters, as the names it is compared with.
    const QByteArray root = CommandContext::NameBytes(ctx.Word(1));
    const int ok = kx_IsNameSetUnique(ctx.model, root.constData(), base, n, nullptr, 3);
    // With root PT, n 3 and base 1 the text reads "'PT3' base-1 is available.", or "is NOT
    // available." when the kernel returns 0.
    ctx.message = QStringLiteral("'%1%2' base-%3 %4 available.")
                      .arg(QString::fromLatin1(root))
                      .arg(n)
                      .arg(base)
                      .arg(QLatin1String(ok ? "is" : "is NOT"));
    Report(ctx);
}

// CountClass (57).
void CountClass(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 2)
        return;
    const int cls = Int(ctx, 1, 0), vis = Int(ctx, 2, 0);
    ctx.message.Format("class %d  vis %d  count %d", cls, vis, kx_NObjectsOfClass(ctx.model, cls, vis));
    Report(ctx);
}

// ~ErrorDetails (102).
void ErrorDetails(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry != 1) {
        // Nothing happens; a script's report says why.
        if (ctx.interp)
            ctx.interp->FailLine(
                QStringLiteral("ErrorDetails needs exactly one object selected; %1 are selected.")
                    .arg(ctx.selectionAtEntry));
        return;
    }
    kx_OBJ o = ctx.doc->GetSelectedObject(0);
    ctx.message = TypeName(o);
    // Two numbers are in play: this code decides whether details are fetched, and the number shown
    // is what kx_GetErrorNumber makes of it. Without an error the details stay empty but the error
    // line is still printed. A null or empty text from the kernel becomes "no details".
    const int code = kx_GetObjectError(o);
    QString details;
    if (code != 0) {
        const char *d = kx_GetObjectErrorDetails(o);
        details = QString::fromLatin1(d && *d ? d : "no details");
    }
    AddF(ctx, "\nerror %d\n", kx_GetErrorNumber(code));
    Add(ctx, details);
    Report(ctx);
}

// GetFloats (109).
void GetFloats(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // A name in word 1 takes precedence over the selection. If it matches nothing the verb fails
    // and does not fall back to the selected object, which would print another object's values.
    kx_OBJ o = nullptr;
    if (Has(ctx, 1))
        o = ctx.ObjectNamed(ctx.Word(1));
    else if (ctx.selectionAtEntry == 1)
        o = ctx.doc->GetSelectedObject(0);
    if (!o) {
        if (ctx.interp)
            ctx.interp->FailLine(Has(ctx, 1)
                                     ? QStringLiteral("No object of this name: '%1'")
                                           .arg(QString::fromStdString(ctx.Word(1)).left(60))
                                     : QStringLiteral("GetFloats needs an object's name or exactly one "
                                                      "object selected."));
        return;
    }
    ctx.message = TypeName(o) + QLatin1Char('\n');
    const int n = kx_NRealsAndRealSups(o);
    for (int i = 0; i < n; ++i) {
        // Reset for each index, so that a call that leaves v untouched prints zero and not the
        // previous object value.
        double v = 0.0;
        kx_GetObjectReal(o, i, &v);
        // A limit left open (a Variable's "( , 20 )") is kept as the
        // largest double: printed as a number it is 309 digits long.
        if (!std::isfinite(v) || std::fabs(v) >= 1e300)
            AddF(ctx, "%15s\n", "unset");
        else
            AddF(ctx, "%15.6f\n", v);
    }
    // Covers a negative count as well as zero; in both cases the loop above has printed nothing.
    if (n <= 0)
        Add(ctx, QStringLiteral("No Floats!"));
    Report(ctx);
}

// Extents (123).
void Extents(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const int32_t *symmetry = kx_GetModelSymmetry(ctx.model);
    const int sym = symmetry ? symmetry[0] : 0;
    BBox box{};
    // Starts as nulls because the calls below may leave entries unfilled; such an entry is printed
    // as "NULL".
    kx_OBJ extremes[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    double size = 0.0;
    bool valid = false;
    if (ctx.selectionAtEntry > 0) {
        Handles objects(Selected(ctx, true, false));
        const int count = kx_BBoxOfObjects(&objects.a, &box, extremes);
        // The kernel's count, not the selection's, decides whether the box is usable, and the
        // title for several objects shows that same count.
        valid = count > 0;
        size = kx_GetBBoxSize(&box);
        if (ctx.selectionAtEntry == 1)
            ctx.message = QStringLiteral("Object extents for ") + TypeName(ctx.doc->GetSelectedObject(0)) +
                          QStringLiteral(":\n");
        else
            ctx.message.Format("Extents for %d selected objects:\n", count);
    } else {
        size = kx_GetModelSize(ctx.model);
        valid = kx_GetModelBBox(ctx.model, 1, &box) != 0;
        // The array of extreme objects may be null; the box and size are then still reported.
        if (const kx_OBJ *e = kx_GetModelBBoxObjects(ctx.model))
            for (int i = 0; i < 6; ++i)
                extremes[i] = e[i];
        ctx.message.Format("Model extents%s:\n", sym ? " (including symmetry images)" : "");
    }
    // The title is already in the message, so it stays above this line, while size and extreme
    // objects are left out because they would describe no real box.
    if (!valid) {
        Add(ctx, QStringLiteral("bounding box is invalid."));
        return Report(ctx);
    }
    const char axes[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < 3; ++i)
        AddF(ctx, "%c  %7.4f %7.4f\n", axes[i], box.min[i], box.max[i]);
    AddF(ctx, "\nSize: %7.4f\n\n", size);
    // The low extremes come first, then the high ones, each in X, Y, Z order. Entry 4 is therefore
    // "High Y": it is not below 3, and 4 % 3 is 1.
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = extremes[i] ? TypeNameBytes(extremes[i]) : QByteArray("NULL");
        AddF(ctx, "%s %c:  %s\n", i < 3 ? "Low" : "High", axes[i % 3], name.constData());
    }
    Report(ctx);
}

// Size (142).
void Size(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    QByteArray subject("model");
    double size = 0.0;
    if (ctx.selectionAtEntry == 0) {
        size = kx_GetModelSize(ctx.model);
    } else {
        // Several selected objects are not refused: the first one is measured, and the message
        // names it.
        kx_OBJ o = ctx.doc->GetSelectedObject(0);
        subject = TypeNameBytes(o);
        size = kx_GetObjectSize(o);
    }
    AddF(ctx, "\nSize of %s = %8.3f ", subject.constData(), size);
    Report(ctx);
}

// Relationship (166).
void Relationship(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const std::vector<kx_OBJ> sel = Selected(ctx, false, true);
    // Both counts are tested because the list comes from a helper with its own flags and may
    // differ in length from the selection at entry; sel[0] and sel[1] below rely on exactly two
    // entries.
    if (ctx.selectionAtEntry != 2 || sel.size() != 2) {
        Add(ctx, QStringLiteral("\nRequires 2 objects selected"));
        ctx.interp->FailLine(QStringLiteral("Requires 2 objects selected."));
        return Report(ctx);
    }
    Handles chain;
    int n = 0;
    {
        // The inner block limits the busy state to the tracing, which ends before any message or
        // file is produced.
        BusyScope busy(ctx.doc->Host());
        // The order of selection does not say which object depends on the other, so the reverse
        // direction is tried when the first finds no chain. The chain runs from the descendant at
        // 0 to the ancestor at n - 1.
        n = kx_TraceDependency(sel[0], sel[1], &chain.a);
        if (n == 0)
            n = kx_TraceDependency(sel[1], sel[0], &chain.a);
    }
    if (n == 0) {
        Add(ctx, QStringLiteral("\n\n") + TypeName(sel[0]) + QLatin1Char('\n') + TypeName(sel[1]) +
                     QLatin1Char('\n') + QStringLiteral("Neither object is a descendant of the other."));
        return Report(ctx);
    }
    const QString path = FixedFile(ctx, QStringLiteral("%Relation.TXT"));
    CFile file(path, "wt");
    if (file) {
        char title[264] = {0}, stamp[32] = {0};
        kx_GetModelTitle(ctx.model, title);
        kx_DateTime(22, stamp);
        std::fprintf(file.Get(), "%s  %s\n", title, stamp);
        std::fputs("color vis layer  name\n", file.Get());
    }
    char ordinal[32];
    // n counts both ends of the chain, so the generation is one less: a parent between the two
    // objects gives n = 3 and generation 2.
    kx_Ordinal(ordinal, sizeof ordinal, n - 1);
    AddF(ctx, "\n\n%s is a %s generation descendant of %s\n", TypeNameBytes(chain.At(0)).constData(), ordinal,
         TypeNameBytes(chain.At(n - 1)).constData());
    // Runs backwards so that the listing reads from ancestor to descendant. Every object goes to
    // the file, whatever the message leaves out.
    for (int i = n - 1; i >= 0; --i) {
        kx_OBJ o = chain.At(i);
        const QByteArray line = TypeNameBytes(o) + '\n';
        if (file)
            std::fprintf(file.Get(), "%4d %4d %4d  %s", kx_GetObjectColor(o), kx_GetObjectVis(o),
                         kx_GetObjectLayer(o), line.constData());
        // The message takes the ten lines nearest the ancestor and the
        // descendant itself.
        if (i >= n - 10 && i > 0)
            Add(ctx, QString::fromLatin1(line));
        else if (i == 0) {
            // With n = 11 the entries 10 to 1 fill the ten lines and entry 0 follows, so nothing
            // is missing. With n = 12 entry 1 is skipped, 11 exceeds 10, and the line marks the
            // gap.
            if (n - 1 > 10)
                Add(ctx, QStringLiteral("...more...\n"));
            Add(ctx, QString::fromLatin1(line));
        }
    }
    const bool opened = static_cast<bool>(file);
    if (file.Close() && opened)
        Add(ctx, QStringLiteral("File saved: ") + path + QLatin1Char('\n'));
    else
        Add(ctx, QStringLiteral("File could not be written: ") + path + QLatin1Char('\n'));
    Report(ctx);
}

// RealValues (184).
void RealValues(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    std::vector<kx_OBJ> reals;
    // Accepts null and objects of other classes by ignoring them. The search keeps an object that
    // is both selected and a member of a selected list from appearing twice, and the order of
    // first sight is kept.
    auto addReal = [&](kx_OBJ o) {
        if (o && kx_GetObjectClass(o) == KX_CLASS_REAL && std::find(reals.begin(), reals.end(), o) == reals.end())
            reals.push_back(o);
    };
    if (ctx.selectionAtEntry > 0) {
        for (kx_OBJ o : Selected(ctx, true, false)) {
            addReal(o);
            if (kx_GetObjectType(o) == KX_TYPE_OBJECTLIST) {
                kx_OBJ s = nullptr;
                // Walks the list's members until the kernel reports an error or gives null.
                // Clearing s before the next call keeps an old handle from being taken for a new
                // member. A list within the list is not opened.
                for (int k = 0; kx_GetObjectUnrealSup(o, k, &s) == 0 && s; ++k) {
                    addReal(s);
                    s = nullptr;
                }
            }
        }
    } else {
        // With nothing selected, the whole model is searched.
        for (kx_OBJ o = kx_GetModelFirstObj(ctx.model); o; o = kx_GetObjectNextObj(o))
            addReal(o);
    }
    if (reals.empty()) {
        Add(ctx, QStringLiteral("\nNo real objects were selected."));
        // A selection without a real one is refused; a model without reals
        // is an answer.
        if (ctx.interp && ctx.selectionAtEntry > 0)
            ctx.interp->FailLine(QStringLiteral("No real objects were selected."));
        return Report(ctx);
    }
    Add(ctx, QStringLiteral("\n"));
    for (kx_OBJ o : reals) {
        s_UnitedReal v{};
        // A real that cannot be evaluated gets no line; the others are still listed.
        if (!kx_EvalReal(o, &v))
            continue;
        char dims[64] = {0};
        kx_FormatUnitDimensions(v.dims, dims, sizeof dims);
        AddF(ctx, "%s %9.4f %s\n", TypeNameBytes(o).constData(), v.value, dims);
    }
    Report(ctx);
}

// Warnings (153): the modelling warnings of every object, written to
// "%vzfwarn.txt" in the model's folder; no file is left when there are none.
void Warnings(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    // Made for its folder alone; the file name is replaced below. A sibling of /m/boat.TXT gives
    // /m/%vzfwarn.txt, and a path without a slash gives the bare name.
    const QString sibling = ctx.doc->MakeModelSiblingPath(QStringLiteral(".TXT"));
    const int slash = sibling.lastIndexOf(QLatin1Char('/'));
    const QString path = (slash >= 0 ? sibling.left(slash + 1) : QString()) + QStringLiteral("%vzfwarn.txt");
    QByteArray text;
    // The report is built in memory first, since its count decides whether a file is to be written
    // or removed.
    const int count = WriteOpenWarnings(text, ctx.model, ctx.doc->GetPathName(), KernelDateTime(), true);
    if (count > 0) {
        // Written whole beside its place and renamed over it.
        verbc::MemoryOutput out;
        const bool written = out.Stream() && std::fwrite(text.constData(), 1, size_t(text.size()), out.Stream()) ==
                                                 size_t(text.size());
        // Commit is reached only after a complete write, so a partial text cannot replace an
        // earlier report.
        if (!written || !out.Commit(path)) {
            ctx.message = QStringLiteral("The warnings report could not be written:\n") + path;
            return Report(ctx);
        }
        // The inserted piece carries both plural and verb: 1 gives "1 warning condition was
        // detected." and 3 gives "3 warning conditions were detected."
        ctx.message.Format("%d warning condition%s detected.\n(Reported in file: %s)\n", count,
                           count == 1 ? " was" : "s were", PathBytes(path).constData());
    } else {
        ctx.message = QStringLiteral("No warning conditions were detected.");
        // A report left from an earlier run would otherwise pass for the current state of the
        // model.
        QFile::remove(path);
    }
    Report(ctx);
}

// Ties each verb number to its handler; a handler above is handed out through its row here, so a
// new verb needs one too.
const VerbHandlerRow kRows[] = {
    {38, Host},        {39, Guests},      {54, UniqueName}, {57, CountClass},    {102, ErrorDetails},
    {109, GetFloats}, {123, Extents},    {142, Size},      {153, Warnings}, {166, Relationship}, {184, RealValues},
};

} // namespace

std::span<const VerbHandlerRow> ModelQueryVerbs()
{
    // The span refers to the table without copying it, which holds because the table lasts as long
    // as the program.
    return kRows;
}
