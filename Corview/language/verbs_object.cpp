// Object and layer verbs: set values, create, delete, show, hide, replace,
// sort, rename, load components, switch and move layers, and make copies.
#include "document/component_io.h"
#include "document/error_texts.h"
#include "document/object_edit.h"
#include "document/replace_support.h"
#include "language/command_context.h"
#include "language/command_interpreter.h"
#include "language/verb_support_b_common.h"

#include <kxkernel/kxkernel.h>
#include <kxkernel/object_naming.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace verbsb;

namespace {

// A refusal: the message is reported, and a script's report gives the line
// as failed in the same words.
void Refuse(CommandContext &ctx) {
    if (ctx.interp) {
        // The report has the line already: its words are not repeated.
        QString why = ctx.message.Text();
        if (why.startsWith(QStringLiteral("Command: "))) why = why.section(QLatin1Char('\n'), 1);
        ctx.interp->FailLine(why.trimmed());
    }
    Report(ctx);
}

// A request the verb passes over without a message of its own: a script's
// report still gives the line as failed, in words.
void FailQuietly(CommandContext &ctx, const QString &why) {
    if (ctx.interp) ctx.interp->FailLine(why);
}

QString Shown(const std::string &word);

// SetInteger (13) and SetFloat (14).
void SetValue(CommandContext &ctx, bool real)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 4)
        return;
    kx_OBJ o = ctx.ObjectNamed(ctx.Word(1));
    if (!o) {
        if (real) {
            ctx.message = QStringLiteral("SetFloat failed; no such object.");
            Refuse(ctx);
        } else {
            FailQuietly(ctx, QStringLiteral("SetInteger failed; no such object."));
        }
        return;
    }
    // Every number of the line is read before anything changes.
    const int index = IntWord(ctx.Word(2));
    const bool update = !(ctx.n == 5 && IntWord(ctx.Word(4)) == 0);
    const int intValue = real ? 0 : IntWord(ctx.Word(3));
    const int count = real ? kx_NRealsAndRealSups(o) : kx_NIntegers(o);
    if (index < 1 || index > count) {
        FailQuietly(ctx, QStringLiteral("%1 failed; index %2 is out of range: '%3' has %4 %5.")
                             .arg(real ? QStringLiteral("SetFloat") : QStringLiteral("SetInteger"))
                             .arg(index)
                             .arg(QString::fromLatin1(kx_GetObjectName(o)))
                             .arg(count)
                             .arg(real ? QStringLiteral("reals") : QStringLiteral("integers")));
        return;
    }
    if (!real) {
        // A value the object cannot hold (one its model file could not
        // read back) is refused by the kernel: the line fails and says why.
        const int value = intValue;
        if (const int rc = kx_SetObjectInt(o, index - 1, value); rc != 0) {
            FailQuietly(ctx, QStringLiteral("SetInteger failed; '%1' cannot take %2 as integer %3: %4")
                                 .arg(QString::fromLatin1(kx_GetObjectName(o)))
                                 .arg(value)
                                 .arg(index)
                                 .arg(GetKernelErrorText(rc)));
            return;
        }
    } else {
        double v = 0.0;
        int rc = 0;
        kx_OBJ named = ctx.ObjectNamed(ctx.Word(3));
        if (ParseRealWord(ctx.Word(3), v)) {
            rc = kx_SetObjectRealConstant(o, index - 1, v);
        } else if (!named && std::sscanf(ctx.Word(3).c_str(), "%lf", &v) == 1) {
            // "nan", "inf" and numbers beyond the range of a double are no
            // value an object can hold; a word that only begins as a number
            // ("1,5", "2x") is none.
            if (std::isfinite(v))
                throw MalformedNumber{ctx.Word(3)};
            ctx.message = QStringLiteral("SetFloat failed; not a finite number.");
            Refuse(ctx);
            return;
        } else if (kx_OBJ r = named; r && kx_GetObjectClass(r) == KX_CLASS_REAL) {
            s_RealSupItem item{};
            item.value.obj = r;
            item.kind = KXRS_REAL_SUPPORT;
            rc = kx_SetObjectRealSupUsingPattern(o, index - 1, &item);
        } else {
            // Nothing is set; the object is still brought up to date below.
            FailQuietly(ctx, QStringLiteral("SetFloat failed; '%1' is neither a number nor a Real object.")
                                 .arg(Shown(ctx.Word(3))));
        }
        if (rc != 0) {
            ctx.message = QStringLiteral("SetFloat failed; index out of range.");
            Refuse(ctx);
            return;
        }
    }
    kx_InvalidateObjectAndDependencies(o);
    if (update)
        RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
    else
        ctx.doc->SetModifiedFlag(true); // changed without an undo image, still a change
    ctx.doc->SetCurrentObject(o);
}

void SetInteger(CommandContext &ctx) { SetValue(ctx, false); }
void SetFloat(CommandContext &ctx) { SetValue(ctx, true); }

// A word as a message shows it: a long one cut, with "..." after it.
QString Shown(const std::string &word) {
    constexpr size_t kShown = 60;
    const QString w = QString::fromStdString(word.substr(0, kShown));
    return word.size() > kShown ? w + QStringLiteral("...") : w;
}

// The text of the line after its first word (the verb), blanks trimmed.
std::string AfterVerb(const CommandContext &ctx)
{
    const std::string line = ctx.line.toLatin1().toStdString();
    size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos)
        return {};
    p = line.find(' ', p);
    if (p == std::string::npos)
        return {};
    const size_t b = line.find_first_not_of(' ', p);
    if (b == std::string::npos)
        return {};
    const size_t e = line.find_last_not_of(' ');
    return line.substr(b, e - b + 1);
}

// Create (29): the creation of the Create menu for a type alone, else an
// object from its model-file text.
void Create(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 2)
        return;
    ctx.message = QString();
    // The kernel's code of the reason a line made no object (or one in
    // error): a command file's report gives its error number and text.
    int failure = 0;
    const int type = kx_GetTypeNo(ctx.Word(1).c_str());
    if (type == -1) {
        ctx.message = QStringLiteral("'%1'\nis not a recognized entity name.").arg(Shown(ctx.Word(1)));
        failure = KX_ERR_UNKNOWN_ENTITY;
    } else if (ctx.n == 2) {
        if (!ctx.quiet) {
            ctx.doc->Editor().CreateObject(type);
            return;
        }
        // Nobody is there to fill a dialog in: a quiet line makes nothing
        // and says why.
        ctx.message.Format("No Create dialog opens in a quiet run; give the object's record after the type "
                           "(Create %s name ... ;).",
                           ctx.Word(1).c_str());
        if (ctx.interp)
            ctx.interp->FailLine(ctx.message.Text());
        Report(ctx);
        return;
    } else if (CommandContext::NameBytes(ctx.Word(2)).size() > 16) {
        // However long the name, the message holds (a name of any length
        // is a failed line, never a failed program).
        ctx.message = QStringLiteral("Object name:\n'%1'\n is too long.").arg(Shown(ctx.Word(2)));
        failure = KX_ERR_NAME_TOO_LONG;
    } else if (ctx.ObjectNamed(ctx.Word(2))) {
        ctx.message = QStringLiteral("Object name:\n'%1'\n is already in use.").arg(Shown(ctx.Word(2)));
        failure = KX_ERR_NAME_IN_USE;
    } else if (const int nameCode = kx_ValidObjectName(nullptr, ctx.Word(2).c_str()); nameCode != 0) {
        // A name the model text cannot carry back (a forbidden character,
        // a number, a function of a formula) makes nothing.
        ctx.message = QStringLiteral("Invalid object name: %1\n error %2").arg(Shown(ctx.Word(2))).arg(nameCode);
        failure = nameCode;
    } else {
        // The words after the verb, whichever way the verb was written.
        std::string text = AfterVerb(ctx);
        if (text.empty() || text.back() != ';')
            text += " ;";
        Handles missing;
        ctx.doc->TakeRecordError();
        kx_OBJ o = kx_CreateObjectFromSyntax(ctx.model, text.c_str(), &missing.a);
        const int recordError = ctx.doc->TakeRecordError();
        // Placeholders made for names that do not exist go with a refused
        // object.
        auto dropPlaceholders = [&] {
            for (int i = 0; i < missing.Size(); ++i) {
                kx_OBJ p = missing.At(i);
                if (p && p != o && kx_NDependents(p) == 0)
                    kx_ObjectDestroy(p);
            }
        };
        if (!o) {
            // Placeholders the text made before it was refused go too.
            dropPlaceholders();
            ctx.message = QStringLiteral("'%1'\nis not a recognized entity name.").arg(Shown(ctx.Word(1)));
            failure = recordError ? recordError : KX_ERR_SYNTAX;
        } else if (missing.Size() > 0) {
            // Supports that do not exist: the object goes with the
            // placeholders made for them, whether or not it is in error
            // (an object kept on a placeholder would leave a typeless
            // object in the model and in its file).
            const int count = missing.Size();
            kx_ObjectDestroy(o);
            o = nullptr;
            dropPlaceholders();
            ctx.message.Format("Object referenced %d nonexistent support%s.\nCommand aborted", count,
                               count > 1 ? "s" : "");
            failure = KX_ERR_UNDEFINED_SUPPORT;
        } else if (kx_ForceValidTable(o), kx_GetObjectError(o) != 0) {
            // The object is evaluated first: most errors (an arc through
            // points in a line, a magnet off its surface) show only then.
            // A line reported failed leaves nothing behind: the object goes
            // with any placeholder it made, so that neither the model nor
            // its next save keeps a record of a refused line. Nothing is
            // redrawn, no undo image is taken and the current object stays.
            failure = kx_GetObjectError(o);
            kx_ObjectDestroy(o);
            o = nullptr;
            dropPlaceholders();
            ctx.message.Format("Object had error %d.\nNo object was created.", kx_GetErrorNumber(failure));
        } else {
            RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
            ctx.doc->SetCurrentObject(o);
        }
    }
    if (failure != 0 && ctx.interp)
        ctx.interp->FailLine(QStringLiteral("Error %1: %2\n")
                                 .arg(kx_GetErrorNumber(failure))
                                 .arg(GetKernelErrorText(failure)) +
                             ctx.message.Text());
    if (!ctx.message.Text().isEmpty())
        Report(ctx);
}

// Delete (30).
void Delete(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    BusyScope busy(ctx.doc->Host());
    std::vector<kx_OBJ> objects;
    std::vector<int> codes;
    double seconds = 0.0;
    if (ctx.doc->Editor().CheckSelectionForDelete(objects, codes) == 0) {
        // Repeated entries and system objects are not deleted, nor counted
        // in the question and the status line, as with Edit/Delete.
        objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
        QElapsedTimer timer;
        timer.start();
        // The question on a large deletion's time is for a user who may
        // rather not wait; a quiet run asked for the deletion and nobody
        // is there to answer, so the objects go.
        const bool unattended = ctx.quiet && objects.size() > 2000;
        const int total = static_cast<int>(objects.size());
        const int deleted = ctx.doc->Editor().DeleteObjects(objects, !unattended);
        // Stopped part way (the Stop of a long deletion): what went stays
        // gone, and the line says it did not finish.
        if (deleted > 0 && deleted < total && ctx.interp)
            ctx.interp->FailLine(
                QStringLiteral("Deletion stopped: %1 of %2 objects deleted.").arg(deleted).arg(total));
        if (unattended && ctx.interp)
            ctx.interp->NoteOutcome(
                QStringLiteral("%1 objects were deleted without the question on the time a large deletion "
                               "takes: nobody answers it in a quiet run.")
                    .arg(deleted));
        // Nothing deleted (nothing to delete, or the large-deletion
        // question answered No): no time of deletion to tell, no undo step
        // and no redraw.
        if (deleted > 0) {
            seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
            RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
        }
    } else {
        // A refused deletion is a failed line, and says which objects
        // kept it from going ahead.
        QString why;
        int refused = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (!codes[i] || !objects[i]) continue;
            if (++refused > 10) continue;
            why += QStringLiteral("\n'%1' %2")
                       .arg(QString::fromLatin1(kx_GetObjectName(objects[i])),
                            codes[i] & 1   ? QStringLiteral("is being edited.")
                            : codes[i] & 2 ? QStringLiteral("has 1 or more dependents.")
                                           : QStringLiteral("has dependents in a pending edit."));
        }
        if (refused > 10) why += QStringLiteral("\n(and %1 more)").arg(refused - 10);
        if (ctx.interp) ctx.interp->FailLine(QStringLiteral("NO objects were deleted:") + why);
    }
    AddF(ctx, "\n%d objects, %8.3f sec.", ctx.selectionAtEntry, seconds);
    Report(ctx);
}

// Show (31) and Hide (32): the document's commands of the Edit menu.
void ShowHide(CommandContext &ctx, bool show)
{
    if (!ctx.NeedModel())
        return;
    int id = 0;
    if (ctx.n < 2)
        id = show ? 32933 : 32932; // Edit/Show|Hide/Selection Set
    else if (EqualNoCase(ctx.Word(1), "ALL"))
        id = show ? 33017 : 33022; // Edit/Show|Hide/All
    else
        return FailQuietly(ctx, QStringLiteral("%1 takes ALL or no word: '%2' shows or hides nothing.")
                                    .arg(show ? QStringLiteral("Show") : QStringLiteral("Hide"))
                                    .arg(Shown(ctx.Word(1))));
    ctx.doc->Editor().RunShowHide(id);
}

void Show(CommandContext &ctx) { ShowHide(ctx, true); }
void Hide(CommandContext &ctx) { ShowHide(ctx, false); }

// LayerOn (33) and LayerOff (34).
void SetLayers(CommandContext &ctx, int state)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 2)
        return;
    BusyScope busy(ctx.doc->Host());
    bool all = false;
    std::string joined;
    for (int i = 1; i < ctx.n; ++i) {
        all = all || EqualNoCase(ctx.Word(i), "ALL");
        joined += ctx.Word(i) + ' ';
    }
    // Each piece between blanks and commas is a number or a range a-b of
    // numbers; any other piece ("1.5", "x") refuses the line whole rather
    // than reading as layer 0.
    if (!all)
        for (const QString &piece :
             QString::fromStdString(joined).split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts)) {
            const qsizetype dash = piece.indexOf(QLatin1Char('-'), 1);
            int v = 0;
            if (!ParseIntWord((dash < 0 ? piece : piece.left(dash)).toStdString(), v) ||
                (dash >= 0 && !ParseIntWord(piece.mid(dash + 1).toStdString(), v)))
                throw MalformedNumber{piece.toStdString()};
        }
    if (all) {
        kx_SetAllLayers(ctx.model, state);
    } else {
        Ints list;
        kx_ParseIntList(joined.c_str(), 255, 0, &list.a);
        for (int i = 0; i < list.Size(); ++i)
            if (list.At(i) != ctx.doc->CurrentLayer())
                kx_SetLayerState(ctx.model, list.At(i), state);
    }
    RefreshAndUndo(ctx, HINT_LAYERS);
}

void LayerOn(CommandContext &ctx) { SetLayers(ctx, 1); }
void LayerOff(CommandContext &ctx) { SetLayers(ctx, 0); }

QString NameOf(kx_OBJ o)
{
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}

// Replace (60).
void Replace(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    const std::vector<kx_OBJ> sel = Selected(ctx, false, true);
    if (ctx.selectionAtEntry != 2 || sel.size() != 2) {
        ctx.message = QStringLiteral(" 2 selected objects required to:\nReplace old with new");
        return Refuse(ctx);
    }
    kx_OBJ oldObj = sel[0], newObj = sel[1];
    const bool del = Int(ctx, 1, 0) == 1;
    // A refusal, or a move that leaves every dependent where it was (each
    // is the new object or one of its supports), changes nothing and says
    // why: on the line of a script, in a box otherwise.
    auto refuse = [&](const QString &why) {
        if (!ctx.quiet)
            ctx.doc->Host().Tell(why);
        else if (ctx.interp)
            ctx.interp->FailLine(why);
    };
    const QString oldName = NameOf(oldObj);
    const QString notQualified =
        QStringLiteral("'%1' does not qualify as a replacement for '%2'").arg(NameOf(newObj), oldName);
    // The question Edit/Replace asks first: an object never replaces itself
    // (the same object selected twice), nor a system object, and a
    // replacement the kernel refuses is never tried.
    int canDelete = 0;
    if (!IsReplacementPair(oldObj, newObj))
        return refuse(notQualified);
    const int rc = kx_ReplaceObject2(oldObj, newObj, &canDelete);
    // The old object goes only when nothing depends on it any more.
    const bool unused = kx_NDependents(oldObj) == 0;
    if (rc == 0 && canDelete && unused) {
        const QString none = QStringLiteral("'%1' has no dependents.").arg(oldName);
        if (!del)
            return refuse(none);
        if (!ctx.quiet)
            ctx.doc->Host().Tell(none);
        ctx.doc->Editor().DeleteObject(oldObj);
        ctx.doc->SaveUndoImage();
        ctx.doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    } else if (rc == 0) {
        refuse(notQualified);
    } else {
        if (del && canDelete && unused)
            ctx.doc->Editor().DeleteObject(oldObj);
        ctx.doc->SaveUndoImage();
        ctx.doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
        if (del && !(canDelete && unused)) {
            ctx.message = QStringLiteral("Cannot delete %1,\nit still has dependents.").arg(oldName);
            Refuse(ctx);
        }
    }
}

// TopoSort (74).
void TopoSort(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    kx_TopoSortModel(ctx.model);
    RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
}

// CurrentLayer (88).
void CurrentLayer(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n != 2)
        return;
    const int layer = IntWord(ctx.Word(1));
    if (!ctx.doc->SetCurrentLayer(layer)) {
        ctx.message.Format("%d is out of range for layer number (0-255)", layer);
        if (!ctx.quiet)
            Report(ctx);
        else if (ctx.interp)
            ctx.interp->FailLine(ctx.message.Text()); // a script's report says so
    }
}

// RenameObjects (94).
void RenameObjects(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.selectionAtEntry < 1)
        return FailQuietly(ctx, QStringLiteral("RenameObjects needs selected objects; nothing is selected."));
    // The root in the model's letters, as every name the model holds.
    const std::string root =
        (!Has(ctx, 1) || ctx.Word(1) == "*") ? std::string() : CommandContext::NameBytes(ctx.Word(1)).toStdString();
    // The number is read wide: a number past the integer range makes no
    // names (as the kernel refuses a last number past
    // it) instead of wrapping round to some other number.
    const long long base = Has(ctx, 2) ? WideIntWord(ctx.Word(2)) : 1;
    int status = 4;
    if (base > INT_MAX) {
        status = 2;
    } else if (base >= 0) {
        Handles list(Selected(ctx, false, true));
        Handles clashes;
        status = kx_RenameObjects(&list.a, root.c_str(), int(base), &clashes.a);
    }
    static const char *const kTexts[] = {
        nullptr, "Illegal characters in root.", "Name conflicts prevented renaming.",
        "One or more system objects are selected.", "'base' must be 0 or positive."};
    if (status != 0 && ctx.quiet && ctx.interp)
        ctx.interp->FailLine(QString::fromLatin1(status >= 1 && status <= 4 ? kTexts[status] : "") +
                             QStringLiteral("\nNo objects were renamed."));
    if (!ctx.quiet) {
        if (status == 0) {
            ctx.message.Format("%d selected objects were renamed.", ctx.selectionAtEntry);
        } else {
            ctx.message = QString::fromLatin1(status >= 1 && status <= 4 ? kTexts[status] : "");
            ctx.message += QStringLiteral("\nNo objects were renamed.");
        }
        const bool quiet = ctx.quiet;
        ctx.quiet = false;
        Report(ctx);
        ctx.quiet = quiet;
    }
    if (status == 0)
        RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
}

// A whole number of a scale word: the full word must be a number (a word
// like "2x" or "abc" is refused, not read as 2 or 0).
bool StrictReal(const std::string &w, double &out)
{
    return ParseRealWord(w, out);
}

// LoadComponent (126).
void LoadComponent(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 2)
        return;
    const std::vector<std::string> w = SecondSplit(ctx);
    if (w.size() < 2)
        return;
    BusyScope busy(ctx.doc->Host());
    const QString path = CommandPath(ctx, ModelSibling(ctx, QStringLiteral(".VC2")), w[1], QStringLiteral(".VC2"));
    const std::string prefix = (w.size() < 3 || w[2] == "*") ? std::string() : w[2];
    double scales[3] = {1.0, 1.0, 1.0};
    for (int i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(3 + i);
        if (k >= w.size())
            break;
        // Each scale is a real read whole.
        if (!StrictReal(w[k], scales[i])) {
            if (ctx.interp)
                ctx.interp->CheckParameter(false, static_cast<int>(k) + 1, ctx);
            return;
        }
    }
    // The document's load: the selection beyond the supports places the
    // component, the prefix is checked there, and the load is registered
    // (views, undo image, history line) as the menu's load is.
    ComponentLoadRequest request;
    request.fileName = path;
    request.quiet = 1;
    request.prefix = QString::fromLatin1(prefix.c_str());
    request.scales = {scales[0], scales[1], scales[2]};
    const int code = ctx.doc->LoadComponent(request);
    if (code == kComponentLoaded)
        return;
    static const char *const kTexts[] = {nullptr,
                                         "Wrong number of supports selected.",
                                         "One or more selected supports fail service.",
                                         "Name conflict.",
                                         "Component file contains undefined objects.",
                                         "Component file contains digraph cycles.",
                                         "Specified prefix is too long.",
                                         nullptr,
                                         "File does not contain component data.",
                                         "Illegal character(s) in prefix."};
    if (code == kComponentCannotOpen)
        ctx.message = QStringLiteral("Can't open file: ") + path;
    else if (code >= 1 && code <= 9)
        ctx.message = QString::fromLatin1(kTexts[code]);
    else
        ctx.message.Format("LoadComponent error %d", code);
    // Undefined objects or cycles leave objects made in error: the document
    // registered them as a change; the line still reports the error.
    Refuse(ctx);
}

// MoveLayer (131).
void MoveLayer(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    if (ctx.n < 3)
        return;
    const int source = Int(ctx, 1, 0), dest = Int(ctx, 2, 0);
    if (source > 255 || source < 0) {
        ctx.message = QStringLiteral("Source layer out of range.");
        return Refuse(ctx);
    }
    if (dest > 255 || dest < 0) {
        ctx.message = QStringLiteral("Destination layer out of range.");
        return Refuse(ctx);
    }
    int flags[2] = {1, 1};
    for (int k = 0; k < 2; ++k) {
        if (!Has(ctx, 3 + k))
            continue;
        const std::string &w = ctx.Word(3 + k);
        const bool ok = w == "0" || w == "1";
        if (ctx.interp && !ctx.interp->CheckParameter(ok, 4 + k, ctx))
            return;
        if (!ok)
            return;
        flags[k] = w == "1";
    }
    BusyScope busy(ctx.doc->Host());
    int moved = 0;
    kx_MoveLayer(ctx.model, static_cast<unsigned>(source), static_cast<unsigned>(dest), flags[0], flags[1], &moved);
    RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
    ctx.message.Format("%d object%s moved\n from layer %d to layer %d", moved, moved == 1 ? " was" : "s were", source,
                       dest);
    Report(ctx);
}

// CreateCopies (144).
void CreateCopies(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    char nameBase[kx_OBJNAME_SIZE + 8] = {0};
    kx_MakeUniqueNameSet(ctx.model, "", 2, ctx.selectionAtEntry, nullptr, nameBase);
    const int colorvis = Int(ctx, 1, 0) != 0;
    const int supNo = Int(ctx, 2, 0);
    Handles objects(Selected(ctx, true, false));
    Handles created;
    int made = 0;
    const int rc = kx_CreateCopies(&objects.a, supNo, nameBase, 2, colorvis, &made, &created.a);
    if (rc == KX_COPIES_DONE) {
        ctx.doc->ClearSelection();
        for (int i = 0; i < created.Size(); ++i)
            ctx.doc->AppendToSelection(created.At(i));
        RefreshAndUndo(ctx, HINT_MODEL_CHANGED);
        AddF(ctx, "\n%d objects created", created.Size());
    } else {
        static const char *const kTexts[] = {nullptr,
                                             "Fewer than 2 objects were selected.",
                                             "Pattern object is in error.",
                                             "No supports qualify for substitution.",
                                             "Create would result in names that are too long.",
                                             "Create would result in name conflict(s).",
                                             "sup_no too large; there aren't that many supports."};
        AddF(ctx, "\nError %d:\n", rc);
        if (rc >= 1 && rc <= 6)
            Add(ctx, QString::fromLatin1(kTexts[rc]));
        Add(ctx, QStringLiteral("\n\nNo objects were created."));
        return Refuse(ctx);
    }
    Report(ctx);
}

// QXLegal (78): the entity types of the model that the add-in cannot take,
// at most ten of them by name with their counts.
void QXLegal(CommandContext &ctx)
{
    if (!ctx.NeedModel())
        return;
    SDAI types{0, nullptr}, counts{0, nullptr};
    const int n = kx_ListUnsupportedTypes(ctx.model, &types, &counts);
    if (n == 0) {
        ctx.message = QStringLiteral("All legal for Trelvane");
    } else {
        ctx.message = QStringLiteral("Unsupported Trelvane entities:\n");
        for (int i = 0; i < n && i < 10; ++i) {
            const char *name = kx_GetTypeName(types.data[i]);
            AddF(ctx, "%s (%d)\n", name ? name : "", int(counts.data[i]));
        }
        if (n > 10)
            AddF(ctx, " -- %d more --", n - 10);
    }
    kx_RedimSDAI(&types, 0);
    kx_RedimSDAI(&counts, 0);
    ReportAnswer(ctx);
}

const VerbHandlerRow kRows[] = {
    {13, SetInteger}, {14, SetFloat},       {29, Create},          {30, Delete},         {31, Show},
    {32, Hide},       {33, LayerOn},        {34, LayerOff},        {60, Replace},        {74, TopoSort},
    {88, CurrentLayer}, {94, RenameObjects}, {126, LoadComponent}, {131, MoveLayer},     {144, CreateCopies},
    {78, QXLegal},
};

} // namespace

std::span<const VerbHandlerRow> ObjectLayerVerbs()
{
    return kRows;
}
