/*
 * Carries out two edits on the selected objects, each split into an enabling test, a preparation
 * step and a step that changes the model. For a move, PrepareMovePoint copies the object's reals
 * into a prompt, and ApplyMovePoint compares the typed values with that copy before writing. For a
 * transmutation, TransmuteSupport turns the chosen type and the based-on text into a support,
 * which TransmuteSelected passes to the kernel. Both changes run inside an EditTransaction that is
 * committed only after the last write. The selection is read again at each step, so it must not
 * change between them.
 */
#include "document/point_commands.h"

#include "document/drag_solver.h"
#include "document/edit_transaction.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/object_naming.h>

#include <algorithm>
#include <cstring>

namespace {

// A type without a name gives an empty string, so the result can go straight into a message.
QString TypeName(int type) {
    const char *t = kx_GetTypeName(type);
    return QString::fromLatin1(t ? t : "");
}

bool IsAbsoluteType(int type) {
    return type == KX_TYPE_ABSPOINT || type == KX_TYPE_ABSBEAD || type == KX_TYPE_ABSRING ||
           type == KX_TYPE_ABSMAGNET;
}

bool HasTransmuteTargets(int type) { return kx_GetTransmuteTypes(type, nullptr) != 0; }

// The object a based-on label names: its second word, or its first when
// that begins with "*" (the default object's label).
kx_OBJ LabelObject(kx_MODEL model, const QString &label) {
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return nullptr;
    // value(1) gives an empty string when there is no second word, so a lone word without the star
    // ends as null: "Point P7" looks up P7, "P7" alone finds nothing.
    const QString name = words[0].startsWith(QLatin1Char('*')) ? words[0] : words.value(1);
    // The default object is answered by its constant, before any lookup by name in the model.
    if (name == QLatin1String(kx_DEFAULTOBJECT_NAME)) return kx_DEFAULTOBJECT;
    return name.isEmpty() ? nullptr : kx_GetObjectFromName(model, name.toLatin1().constData());
}

} // namespace

int TransmuteTargetIndex(int type) {
    const auto *it = std::find(kTransmuteTargets.begin(), kTransmuteTargets.end(), type);
    return it == kTransmuteTargets.end() ? -1 : int(it - kTransmuteTargets.begin());
}

// ---------------------------------------------------------------- Move Point

bool CanMovePoint(CVzfDoc &doc) {
    if (!doc.Model() || doc.GetCurrentSelectionSetSize() != 1) return false;
    kx_OBJ o = doc.GetSelectedObject(0);
    // The null test must stay first, as the kernel queries after it take the handle.
    return o && !kx_IsSystemObject(o) && !kx_GetObjectLocked(o) && kx_IsDraggableType(kx_GetObjectType(o));
}

// Has three ways to end early: a null object with no refusal when nothing is selected or the
// selection is unsuitable, and a refusal with the object still set when it is locked. A caller has
// to look at both fields before showing values.
MovePointPrompt PrepareMovePoint(CVzfDoc &doc) {
    MovePointPrompt p;
    p.object = doc.GetCurrentSelectionSetSize() > 0 ? doc.GetSelectedObject(0) : nullptr;
    if (!p.object) return p;
    p.title = CVzfDoc::ObjectTypeAndName(p.object);
    // Tested before the count and the type, so a locked first object gets its refusal even when
    // several objects are selected.
    if (kx_GetObjectLocked(p.object)) {
        p.refusal = QStringLiteral("The object: %1 is locked. Its location cannot be changed.").arg(p.title);
        return p;
    }
    const int type = kx_GetObjectType(p.object);
    if (doc.GetCurrentSelectionSetSize() != 1 || !kx_IsDraggableType(type)) {
        kx_Assert("1 == GetCurrentSelectionSetSize() && kx_IsDraggableType( type )", "vzfdoc", __LINE__);
        p.object = nullptr;
        return p;
    }
    int reals = 0, ints = 0, dims = 0;
    kx_GetDragDimensions(type, &reals, &ints, &dims);
    // The clamp keeps a negative count from turning into a huge size_t.
    p.values.assign(size_t(std::max(0, reals)), 0.0);
    for (int i = 0; i < reals; ++i)
        kx_GetObjectReal(p.object, i, &p.values[size_t(i)]);
    p.labels = DragLabels(p.object);
    // Pads with empty labels so that there is at least one for each value.
    while (p.labels.size() < reals)
        p.labels << QString();
    p.places = DragShowsSixPlaces(type) ? 6 : kx_GetModelPlaces(doc.Model());
    return p;
}

bool ApplyMovePoint(CVzfDoc &doc, const MovePointPrompt &prompt, const std::vector<double> &values) {
    // The size test guards the indexed writes below. The comparison is exact, so a value that
    // differs only in its last bit counts as a move, and an object with no reals never does.
    if (!prompt.object || values.size() != prompt.values.size() || values == prompt.values) return false;
    EditTransaction t(doc, CVzfDoc::FormatParameterChange(prompt.title, QStringLiteral("moved"), {}, {},
                                                          prompt.labels, values, prompt.places));
    for (size_t i = 0; i < values.size(); ++i)
        kx_SetObjectReal(prompt.object, int(i), values[i]);
    t.Touch(prompt.object);
    t.Commit();
    return true;
}

// ---------------------------------------------------------------- Transmute

bool CanTransmute(CVzfDoc &doc) {
    // Without a model the count becomes 0, which the range test below turns into a refusal.
    const int n = doc.Model() ? doc.GetCurrentSelectionSetSize() : 0;
    if (n < 1 || n > 2) return false;
    kx_OBJ first = doc.GetSelectedObject(0);
    if (!first || kx_IsSystemObject(first) || kx_GetObjectLocked(first)) return false;
    const int type = kx_GetObjectType(first);
    if (!HasTransmuteTargets(type)) return false;
    if (n == 1) return true;
    kx_OBJ second = doc.GetSelectedObject(1);
    const char sub = second ? kx_GetObjectSubClass(second) : 0;
    // sub has to be tested before strchr, which also finds the terminating zero of its string: a
    // subclass of 0 would otherwise pass as a match.
    return IsAbsoluteType(type) && sub && std::strchr("pemr", sub);
}

QString TransmuteRefusal(kx_OBJ object) {
    if (!object || kx_GetObjectError(object) == 0) return {};
    return CVzfDoc::ObjectTypeAndName(object) + QStringLiteral(" is in error.\n") +
           QStringLiteral(" Please clear the error before transmuting.");
}

// Picks the support by the pair of old and new type, and the first rule that fits wins. An
// absolute point needs none, so that test comes before the based-on text is looked at.
kx_OBJ TransmuteSupport(CVzfDoc &doc, kx_OBJ object, int newType, const QString &basedOn) {
    const int type = kx_GetObjectType(object);
    if (newType == KX_TYPE_ABSPOINT) return nullptr;
    // An absolute object, or a switch between the two relative point types, takes its support from
    // the based-on text.
    if (IsAbsoluteType(type) || (type == KX_TYPE_RELPOINT && newType == KX_TYPE_POLARRELPT) ||
        (type == KX_TYPE_POLARRELPT && newType == KX_TYPE_RELPOINT)) {
        kx_OBJ s = LabelObject(doc.Model(), basedOn);
        if (!s) kx_Assert("hSup4Rel != NULL", "vzfdoc", __LINE__);
        return s;
    }
    // Going from relative to absolute keeps the object on a host it already has: index 1 for beads
    // and rings, index 2 for magnets.
    if ((type == KX_TYPE_RELBEAD && newType == KX_TYPE_ABSBEAD) ||
        (type == KX_TYPE_RELRING && newType == KX_TYPE_ABSRING))
        return kx_GetObjectHost(object, 1);
    if (type == KX_TYPE_RELMAGNET && newType == KX_TYPE_ABSMAGNET) return kx_GetObjectHost(object, 2);
    // Any other pair relies on a second selected object, and gives null without one.
    return doc.GetCurrentSelectionSetSize() == 2 ? doc.GetSelectedObject(1) : nullptr;
}

TransmuteOutcome TransmuteSelected(CVzfDoc &doc, int newType, const QString &basedOn) {
    TransmuteOutcome out;
    kx_OBJ object = doc.GetCurrentSelectionSetSize() > 0 ? doc.GetSelectedObject(0) : nullptr;
    if (!object) {
        out.result = 1;
        out.message = QStringLiteral("Transmute error %1").arg(out.result);
        return out;
    }
    const int oldType = kx_GetObjectType(object);
    // Name and type are copied before the kernel call, because the report is built after it and
    // must still describe the old object.
    const QByteArray name = kx_GetObjectName(object);
    // Must run while the old selection stands, since it may read the second selected object.
    kx_OBJ support = TransmuteSupport(doc, object, newType, basedOn);
    // The change is registered only when the kernel made it: a refusal
    // leaves the model as it was and writes nothing.
    EditTransaction t(doc, QString::asprintf("Point %s transmuted from %s to %s", name.constData(),
                                             TypeName(oldType).toLatin1().constData(),
                                             TypeName(newType).toLatin1().constData()));
    out.result = kx_TransmutePoint(object, support, newType, &out.made);
    if (out.result != 0) {
        out.made = nullptr;
        out.message = QStringLiteral("Transmute error %1").arg(out.result);
        return out;
    }
    HandleList *set = doc.GetCurrentSelectionSet();
    // The new object takes the old one's place in the current set, which may not be set 0, before
    // the switch below.
    if (!set->empty()) set->front() = out.made;
    t.Touch(out.made);
    t.Commit();
    // The switch comes first, so that the clearing and the append act on set 0.
    doc.SetCurrentSelectionSet(0);
    doc.ClearSelection();
    doc.AppendToSelection(out.made);
    out.message =
        QString::asprintf("Point %s was transmuted from\n %s to %s", name.constData(),
                          TypeName(oldType).toLatin1().constData(), TypeName(newType).toLatin1().constData());
    return out;
}
