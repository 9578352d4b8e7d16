// The commands through which the object members change a model: each
// takes the kernel object first and values already checked by the member,
// and makes its change through one edit transaction.
#include "commands/object_commands.h"

#include "commands/command_errors.h"
#include "commands/command_table.h"
#include "document/edit_transaction.h"
#include "document/error_texts.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/replace.h>
#include <kxkernel/sda.h>
#include <kxkernel/undo.h>
#include <kxkernel/value_rules.h>

#include <algorithm>
#include <cstring>
#include <functional>

// clang-format off
QString ObjectErrorText(int number) {
    switch (number) {
    case 11014: return QStringLiteral("Cannot open file %s for writing. File not saved.");
    case 11500: return QStringLiteral("Object cannot be found.");
    case 11501: return QStringLiteral("Argument is not a string. Cannot add object.");
    case 11502: return QStringLiteral("Syntax error in object's text representation.");
    case 11503: return QStringLiteral("%d undefined object(s) in object being created. Object not created.");
    case 11505: return QStringLiteral("Cannot remove object which has dependents.");
    case 11007: return QStringLiteral("Bad Layer number. Must be between 0 and 255.");
    case 12000: return QStringLiteral("Invalid name for object.");
    case 12001: return QStringLiteral("Object does not have a table.");
    case 12002: return QStringLiteral("Error in getting object's table.");
    case 12003:
        return QStringLiteral(
            "Neither object is a point. At least one object must be a point to do clearance calculation.");
    case 12004:
        return QStringLiteral(
            "This object is not a point, curve, surface or plane. Cannot perform clearance calculation.");
    case 12005:
        return QStringLiteral(
            "Argument passed is not a point, curve, surface or plane. Cannot perform clearance calculation.");
    case 12006: return QStringLiteral("Error occurred while performing clearance calculation.");
    case 12007: return QStringLiteral("Invalid visibility.");
    case 12008: return QStringLiteral("%s cannot serve as a support for %s.");
    case 12009: return QStringLiteral("Too many supports.");
    case 12010: return QStringLiteral("Object has no floating point values in its data.");
    case 12011: return QStringLiteral("Object has no integer values in its data.");
    case 12012: return QStringLiteral("Index out of range of object's strings.");
    case 12013: return QStringLiteral("Invalid string for object.");
    case 12014: return QStringLiteral("Unknown class type.");
    case 12015: return QStringLiteral("Object's bounding box is not valid.");
    case 12016: return QStringLiteral("Object is not a surface.");
    case 12017: return QStringLiteral("Point argument must contain an array of three Doubles.");
    case 12018: return QStringLiteral("Surface is in error. Cannot find closest point.");
    case 12019: return QStringLiteral("Object is not a contour.");
    case 12020: return QStringLiteral("Contour object is in error. Cannot get contour lines.");
    case 12021: return QStringLiteral("Too many floats.");
    case 12022: return QStringLiteral("Object is not a plane or cannot serve as a plane.");
    case 12023: return QStringLiteral("Plane is in error.");
    case 12024: return QStringLiteral("Object is not a curve.");
    case 12025: return QStringLiteral("User data exceeded limit of 40 characters.");
    case 12026: return QStringLiteral("Double quotes cannot be used in an object's user data.");
    case 12027: return QStringLiteral("Object has no fixed strings.");
    case 12028: return QStringLiteral("Property must be set to a one dimensional array of strings.");
    case 12029: return QStringLiteral("Object has no fixed supports.");
    case 12030: return QStringLiteral("Property must be set to a one dimensional array of objects.");
    case 12031: return QStringLiteral("Object has no fixed floats.");
    case 12032: return QStringLiteral("Property must be set to a one dimensional array of doubles.");
    case 12033: return QStringLiteral("Object has no fixed integers.");
    case 12034: return QStringLiteral("Property must be set to a one dimensional array of integers.");
    case 12035: return QStringLiteral("Object has no variable length lists.");
    case 12036: return QStringLiteral("There is no variable length list corresponding to the given index.");
    case 12037: return QStringLiteral("Index of variable length list is invalid.");
    case 12038: return QStringLiteral("Object is of a type that does not have a relabel.");
    case 12039: return QStringLiteral("Object is not a Relabel.");
    case 12040: return QStringLiteral("Object is of a type that does not have orientation.");
    case 12500: return QStringLiteral("Error - %s does not exist.");
    default: return CommandErrorText(number);
    }
}

// clang-format on

namespace {

kx_OBJ ObjectWord(const CommandCall &call, int i = 0) {
    return static_cast<kx_OBJ>(call.words[i].value<void *>());
}

QString Filled(int number, const QString &fill) {
    QString text = ObjectErrorText(number);
    const int at = std::max(text.indexOf(QLatin1String("%s")), text.indexOf(QLatin1String("%d")));
    if (at >= 0) text.replace(at, 2, fill);
    return text;
}

void Refuse(CommandCall &call, int number) { call.Fail(number, ObjectErrorText(number)); }

// "%s cannot serve as a support for %s." with both objects' type names and
// names.
void RefuseSupport(CommandCall &call, kx_OBJ support, kx_OBJ object) {
    QString text = ObjectErrorText(12008);
    text.replace(text.indexOf(QLatin1String("%s")), 2, CVzfDoc::ObjectTypeAndName(support));
    text.replace(text.indexOf(QLatin1String("%s")), 2, CVzfDoc::ObjectTypeAndName(object));
    call.Fail(12008, text);
}

// A value the kernel's setter refused: the kernel's error number for
// users and its reason.
void RefuseKernel(CommandCall &call, int code) {
    call.Fail(kx_GetErrorNumber(code), SetterRefusalText(code));
}

// A display change: no undo image; hint 0 redraws, kNoRefresh leaves the
// views alone. set answers the kernel setter's code; a refusal changes
// nothing and is answered with the member's error when it has one for
// the kernel's rule (partCode), else with the kernel's.
void DisplayChange(CommandCall &call, int hint, const std::function<int(kx_OBJ)> &set,
                   const std::function<int(int)> &partCode = {}) {
    EditTransaction change(*call.doc, QString(), hint);
    change.SetUndoable(false);
    if (const int rc = set(ObjectWord(call))) {
        const int number = partCode ? partCode(rc) : 0;
        return number ? Refuse(call, number) : RefuseKernel(call, rc);
    }
    change.Commit();
}

// Sets a change of defining data on the target; self is the object the
// change is for (the target is self or a trial copy of it).
using DataSetter = std::function<void(kx_OBJ target, kx_OBJ self, CommandCall &)>;

// Tries the change on a copy of the object first, unseen by the document
// and the undo journal: a value the kernel refuses part way, or a change
// that would leave a record the model reader refuses (an object left
// without the reals it needs, lists out of step with their sizes), is
// refused before the object itself changes. refusal: the member's error
// for such a record.
// The model text holds no empty list ("{ }" reads back as error 13): a
// change that empties a list of the object could not be saved and opened.
bool EmptiesAList(kx_OBJ before, kx_OBJ after) {
    const int lists = kx_NVLLists(kx_GetObjectType(after));
    for (int j = 0; j < lists; ++j) {
        int32_t was = 0, now = 0;
        kx_GetObjectVLListSize(before, j, &was);
        kx_GetObjectVLListSize(after, j, &now);
        if (was > 0 && now <= 0) return true;
    }
    return false;
}

bool TrialAccepts(CommandCall &call, kx_OBJ o, const DataSetter &set, int refusal) {
    const int callbacks = kx_SetCallbacksEnabled(0);
    const int suspended = kx_UndoSuspend(1);
    kx_OBJ copy = kx_CopyObject(o, kx_MakeTempName(kx_GetObjectModel(o)));
    bool accepted = true;
    if (copy) {
        CommandCall trial = call;
        set(copy, o, trial);
        if (trial.Failed()) {
            call.Fail(trial.error, trial.errorText);
            accepted = false;
        } else if (kx_NRealsAndRealSups(o) > 0 && kx_NRealsAndRealSups(copy) <= 0) {
            Refuse(call, 12010);
            accepted = false;
        } else if ((kx_VLListSanityCheck(o) && !kx_VLListSanityCheck(copy)) || EmptiesAList(o, copy)) {
            Refuse(call, refusal);
            accepted = false;
        }
        kx_ObjectDestroy(copy);
    }
    kx_UndoSuspend(suspended);
    kx_SetCallbacksEnabled(callbacks);
    return accepted;
}

// A change of defining data: tried first (a refusal changes nothing), then
// the object and its dependents are invalidated, the views redrawn, an
// undo image saved when changes are registered, and the object becomes
// the one Edit/Last opens.
void DataChange(CommandCall &call, int refusal, const DataSetter &set) {
    kx_OBJ o = ObjectWord(call);
    if (!TrialAccepts(call, o, set, refusal)) return;
    EditTransaction change(*call.doc, QString(), HINT_MODEL_CHANGED);
    change.Touch(o);
    set(o, o, call);
    change.SetUndoable(call.registerChanges && !call.Failed());
    change.Commit();
    if (!call.Failed()) call.doc->SetLastEdited(o);
}

// A support that would make the object depend on itself: the kernel's own
// test (the object itself, or an object that stands on it), asked here of
// the object the change is for, as a trial copy has no dependents.
bool MakesCycle(kx_OBJ object, kx_OBJ support) { return SupportMakesCycle(object, support); }

void SetSupports(CommandCall &call) {
    DataChange(call, 12009, [](kx_OBJ o, kx_OBJ self, CommandCall &call) {
        const QVariantList list = call.words[1].toList();
        const int n = static_cast<int>(list.size());
        const int old = kx_NUnrealSupports(o);
        if (n != old) kx_ClearObjectSDARS(o);
        for (int i = 0; i < n; ++i) {
            kx_OBJ s = static_cast<kx_OBJ>(list[i].value<void *>());
            if (MakesCycle(self, s)) return RefuseSupport(call, s, self);
            const int r = kx_SetObjectUnreal(o, i, s);
            if (r == KX_ERR_CANNOT_SERVE || r == KX_ERR_CYCLIC_DEPENDENCY)
                return RefuseSupport(call, s, self);
            // No place for it (3), or a place the kernel cannot grow.
            if (r != 0) return Refuse(call, 12009);
        }
        const int type = kx_GetObjectType(o);
        if (n != old && kx_HasAttachedReals(type)) {
            s_Array reals;
            kx_InitializeArray(&reals, kx_ARRAY_DOUBLE);
            if (kx_DefaultAttachedReals(type, n, &reals) && reals.nDim == 1)
                for (int i = 0; i < n && kx_LBound(&reals, 1) + i <= kx_UBound(&reals, 1); ++i)
                    kx_SetObjectRealConstant(o, i, static_cast<const double *>(reals.data)[i]);
            kx_Redim(&reals, 0);
        }
    });
}

void SetFloats(CommandCall &call) {
    DataChange(call, 12010, [](kx_OBJ o, kx_OBJ, CommandCall &call) {
        const QVariantList list = call.words[1].toList();
        const int n = static_cast<int>(list.size());
        const int type = kx_GetObjectType(o);
        char group[64] = {0};
        int fs = 0, fr = 0;
        // An object without reals is refused before anything changes. One
        // whose variable list holds single reals gets fewer values by
        // cutting the list back to its fixed reals: setting the values then
        // lengthens it again to exactly the values given (a list that holds
        // all the reals, as a knot list's, must not be left empty).
        if (kx_NRealsAndRealSups(o) <= 0) return Refuse(call, 12010);
        if (n < kx_NRealsAndRealSups(o) && kx_HasVariableRealSups(type, &fs, &fr, group) &&
            std::strlen(group) == 1 && std::strchr("dtfK", group[0]))
            kx_TrimSDARSToFixed(o);
        for (int i = 0; i < n; ++i)
            if (kx_SetObjectRealConstant(o, i, list[i].toDouble()) != 0) return Refuse(call, 12021);
    });
}

void SetIntegers(CommandCall &call) {
    DataChange(call, 12011, [](kx_OBJ o, kx_OBJ, CommandCall &call) {
        const QVariantList list = call.words[1].toList();
        if (kx_NIntegers(o) <= 0) return Refuse(call, 12011);
        // Integers past the object's own are not stored.
        const int n = std::min(static_cast<int>(list.size()), kx_NIntegers(o));
        // A value the kernel refuses (a division product over the limit, a
        // kind the type lacks, too many contour levels) refuses the whole
        // change. The divisions go in together, so that no step passes
        // through a product the kernel refuses.
        int count = 0, first = 0;
        kx_GetObjectDivisions(o, nullptr, &count);
        if (count > 0 && count <= 6 && n >= count) {
            int32_t d[6] = {0, 0, 0, 0, 0, 0};
            for (int i = 0; i < count; ++i) d[i] = list[i].toInt();
            if (kx_SetObjectDivisions(o, d, count) != count) return Refuse(call, 12011);
            first = count;
        }
        for (int i = first; i < n; ++i)
            if (kx_SetObjectInt(o, i, list[i].toInt()) != 0) return Refuse(call, 12011);
    });
}

void SetFixedStrings(CommandCall &call) {
    DataChange(call, 12028, [](kx_OBJ o, kx_OBJ, CommandCall &call) {
        const QVariantList list = call.words[1].toList();
        const int n = std::min(static_cast<int>(list.size()), kx_NFixedStrings(kx_GetObjectType(o)));
        // A text the kernel refuses (a double quote, a line break) is an
        // invalid string for the object.
        for (int i = 0; i < n; ++i)
            if (kx_SetObjectStr(o, i, list[i].toString().toLatin1().constData()) != 0) return Refuse(call, 12013);
    });
}

void SetFixedSupports(CommandCall &call) {
    kx_OBJ o = ObjectWord(call);
    const QVariantList list = call.words[1].toList();
    const int m = std::min(static_cast<int>(list.size()), kx_NFixedSupports(kx_GetObjectType(o)));
    std::vector<kx_OBJ> saved(static_cast<std::size_t>(m), nullptr);
    for (int i = 0; i < m; ++i)
        kx_GetObjectUnrealSup(o, i, &saved[static_cast<std::size_t>(i)]);
    for (int j = 0; j < m; ++j) {
        kx_OBJ s = static_cast<kx_OBJ>(list[j].value<void *>());
        const int r = MakesCycle(o, s) ? KX_ERR_CYCLIC_DEPENDENCY : kx_SetObjectUnreal(o, j, s);
        if (r != 0) {
            // What was replaced is put back; nothing is redrawn. A refusal
            // other than "cannot serve" leaves no place for the support.
            for (int i = 0; i < j; ++i)
                kx_SetObjectUnreal(o, i, saved[static_cast<std::size_t>(i)]);
            return r == KX_ERR_CANNOT_SERVE || r == KX_ERR_CYCLIC_DEPENDENCY ? RefuseSupport(call, s, o)
                                                                             : Refuse(call, 12009);
        }
    }
    EditTransaction change(*call.doc, QString(), HINT_MODEL_CHANGED);
    change.SetUndoable(call.registerChanges);
    change.Touch(o);
    change.Commit();
    call.doc->SetLastEdited(o);
}

void SetFixedFloats(CommandCall &call) {
    DataChange(call, 12032, [](kx_OBJ o, kx_OBJ, CommandCall &call) {
        const QVariantList list = call.words[1].toList();
        const int n = std::min(static_cast<int>(list.size()), kx_NFixedReals(kx_GetObjectType(o)));
        for (int i = 0; i < n; ++i)
            if (kx_SetObjectRealConstant(o, i, list[i].toDouble()) != 0) return Refuse(call, 12032);
    });
}

void SetFixedIntegers(CommandCall &call) {
    DataChange(call, 12034, [](kx_OBJ o, kx_OBJ, CommandCall &call) {
        const QVariantList list = call.words[1].toList();
        const int skip = call.words[2].toInt();
        const int m = std::min(static_cast<int>(list.size()), kx_NFixedIntegers(kx_GetObjectType(o)) - skip);
        for (int i = 0; i < m; ++i)
            if (const int rc = kx_SetObjectInt(o, skip + i, list[i].toInt())) return RefuseKernel(call, rc);
    });
}

// Words: object, list (from 0), items, each a list of (kind, value)
// members: -1 leaves the member as it was, 0 integer, 1 string, 2 literal
// real, 3 object. Items past the new count are removed (the last given one
// included, as it is stored again), then items 1..n are stored in order.
void SetVariableListItems(CommandCall &call) {
    DataChange(call, 12037, [](kx_OBJ o, kx_OBJ self, CommandCall &call) {
        const int list = call.words[1].toInt();
        const QVariantList items = call.words[2].toList();
        const int n = static_cast<int>(items.size());
        int32_t count = 0;
        kx_GetObjectVLListSize(o, list, &count);
        if (count > n)
            for (int j = count - 1; j >= std::max(n - 1, 0); --j)
                kx_RemoveObjectVLListItem(o, list, j);
        kx_GetObjectVLListSize(o, list, &count);
        const int size = std::max(kx_GetObjectVLListItemSize(o, list), 0);
        std::vector<VLListItemMember> members(static_cast<std::size_t>(size));
        std::vector<VLListItemMember *> pointers;
        for (auto &m : members)
            pointers.push_back(&m);
        std::vector<QByteArray> strings(static_cast<std::size_t>(size));
        char letters[256] = {0};
        kx_GetObjectVLListItemStr(o, list, letters);
        static const char kSupportLetters[] = "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";
        for (int j = 0; j < n && !call.Failed(); ++j) {
            SDAVLListItemMembers item{size, pointers.data()};
            // Start from the item as it is (or a new item's defaults).
            for (auto &m : members)
                m = VLListItemMember{};
            if (j >= count || kx_GetObjectVLListItem(o, list, j, &item) != 0) {
                for (int k = 0; k < size; ++k) {
                    const char c = letters[k];
                    VLListItemMember &m = members[static_cast<std::size_t>(k)];
                    if (c == 'g') {
                        m.kind = 1;
                        m.value.s = const_cast<char *>("");
                    } else if (c == 'i' || c == 'T' || c == 'b') {
                        m.kind = 0;
                    } else {
                        m.kind = 2;
                        m.value.item.kind = KXRS_LITERAL;
                        m.value.item.value.real = 0.0;
                    }
                }
            }
            // String members point into the object's own store, which the
            // store below replaces: hold copies.
            for (int k = 0; k < size; ++k) {
                VLListItemMember &m = members[static_cast<std::size_t>(k)];
                if (m.kind != 1) continue;
                strings[static_cast<std::size_t>(k)] = QByteArray(m.value.s ? m.value.s : "");
                m.value.s = strings[static_cast<std::size_t>(k)].data();
            }
            const QVariantList given = items[j].toList();
            for (int k = 0; k < size && k < given.size(); ++k) {
                const QVariantList mv = given[k].toList();
                VLListItemMember &m = members[static_cast<std::size_t>(k)];
                switch (mv.value(0).toInt()) {
                case 0:
                    m.kind = 0;
                    m.value.i = mv.value(1).toInt();
                    break;
                case 1:
                    strings[static_cast<std::size_t>(k)] = mv.value(1).toString().toLatin1();
                    m.kind = 1;
                    m.value.s = strings[static_cast<std::size_t>(k)].data();
                    break;
                case 2:
                    m.kind = 2;
                    m.value.item.kind = KXRS_LITERAL;
                    m.value.item.value.real = mv.value(1).toDouble();
                    break;
                case 3: {
                    kx_OBJ s = static_cast<kx_OBJ>(mv.value(1).value<void *>());
                    if (MakesCycle(self, s)) return RefuseSupport(call, s, self);
                    m.kind = 2;
                    // A support at a support letter, a Real object at a real's.
                    m.value.item.kind = std::strchr(kSupportLetters, letters[k]) ? KXRS_SUPPORT : KXRS_REAL_SUPPORT;
                    m.value.item.value.obj = s;
                    break;
                }
                default:
                    break;
                }
            }
            if (kx_SetObjectVLListItem(o, list, j, &item) != 0) return Refuse(call, 12037);
        }
    });
}

void SetRelabel(CommandCall &call) {
    kx_OBJ o = ObjectWord(call);
    kx_OBJ r = ObjectWord(call, 1);
    if (MakesCycle(o, r)) return RefuseSupport(call, r, o);
    EditTransaction change(*call.doc, QString(), HINT_MODEL_CHANGED);
    if (!kx_SetObjectRelabel(o, r)) return Refuse(call, 12038);
    change.SetUndoable(call.registerChanges);
    change.Touch(o);
    change.Commit();
    call.doc->SetLastEdited(o);
}

void SetOrientation(CommandCall &call) {
    kx_OBJ o = ObjectWord(call);
    EditTransaction change(*call.doc, QString(), HINT_MODEL_CHANGED);
    if (!kx_SetObjectOrient(o, call.words[1].toInt())) return Refuse(call, 12040);
    change.SetUndoable(call.registerChanges);
    change.Touch(o);
    change.Commit();
    call.doc->SetLastEdited(o);
}

void AddObject(CommandCall &call) {
    kx_MODEL model = call.doc->Model();
    SDAH undefined{0, nullptr};
    kx_OBJ o = kx_CreateObjectFromSyntax(model, call.Text(0).toLatin1().constData(), &undefined);
    const int missing = undefined.count;
    // Placeholders made for names that do not exist go with the refused
    // object.
    auto dropPlaceholders = [&] {
        for (int i = 0; i < undefined.count; ++i)
            if (undefined.data[i] && undefined.data[i] != o && kx_NDependents(undefined.data[i]) == 0)
                kx_ObjectDestroy(undefined.data[i]);
    };
    // A name the model text would read back as something else (a number,
    // a function of a formula) is refused as the reader refuses a bad one.
    if (!o || kx_GetObjectError(o) != 0 || kx_ValidObjectName(nullptr, kx_GetObjectName(o)) != 0) {
        if (o) kx_ObjectDestroy(o);
        dropPlaceholders();
        kx_RedimSDAH(&undefined, 0);
        return Refuse(call, 11502);
    }
    if (missing > 0) {
        kx_ObjectDestroy(o);
        dropPlaceholders();
        kx_RedimSDAH(&undefined, 0);
        return call.Fail(11503, Filled(11503, QString::number(missing)));
    }
    kx_RedimSDAH(&undefined, 0);
    EditTransaction change(*call.doc, QString(), HINT_MODEL_CHANGED);
    change.SetUndoable(call.registerChanges);
    change.Touch(o);
    change.Commit();
    // Edit/Last opens the object just made, as after the user's own create.
    call.doc->SetLastEdited(o);
    call.result = QVariant::fromValue<void *>(o);
}

void RemoveObject(CommandCall &call) {
    kx_OBJ o = ObjectWord(call);
    if (kx_NDependents(o) > 0 || kx_IsSystemObject(o)) return Refuse(call, 11505);
    EditTransaction change(*call.doc, QStringLiteral("deleting %1").arg(CVzfDoc::ObjectTypeAndName(o)),
                           HINT_MODEL_CHANGED);
    change.SetUndoable(call.registerChanges);
    kx_ObjectDestroy(o);
    change.Commit();
}

} // namespace

void BindAutomationObjectCommands(CommandTable &table) {
    table.Bind(QStringLiteral("KXObject.Name"), [](CommandCall &call) {
        // The name is the kernel's to accept; a refused name keeps the old
        // one and is reported.
        if (kx_SetObjectName(ObjectWord(call), call.Text(1).toLatin1().constData()) != 0) Refuse(call, 12000);
    });
    table.Bind(QStringLiteral("KXObject.Color"), [](CommandCall &call) {
        DisplayChange(call, HINT_REDRAW_ALL,
                      [&](kx_OBJ o) { return kx_SetObjectColor(o, call.words[1].toInt()); });
    });
    table.Bind(QStringLiteral("KXObject.Visibility"), [](CommandCall &call) {
        DisplayChange(
            call, HINT_REDRAW_ALL, [&](kx_OBJ o) { return kx_SetObjectVis(o, call.words[1].toInt()); },
            [](int rc) { return rc == KX_ERR_BAD_VISIBILITY ? 12007 : 0; });
    });
    table.Bind(QStringLiteral("KXObject.Layer"), [](CommandCall &call) {
        DisplayChange(
            call, kNoRefresh, [&](kx_OBJ o) { return kx_SetObjectLayer(o, call.words[1].toInt()); },
            [](int rc) { return rc == KX_ERR_BAD_LAYER ? 11007 : 0; });
    });
    table.Bind(QStringLiteral("KXObject.Weight"), [](CommandCall &call) {
        DisplayChange(call, kNoRefresh,
                      [&](kx_OBJ o) { return kx_SetObjectUnitWt(o, call.words[1].toDouble()); });
    });
    table.Bind(QStringLiteral("KXObject.UserData"), [](CommandCall &call) {
        const QByteArray text = call.Text(1).toLatin1();
        DisplayChange(call, kNoRefresh, [&](kx_OBJ o) { return kx_SetObjectRemark(o, text.constData()); });
    });
    table.Bind(QStringLiteral("KXObject.String"), [](CommandCall &call) {
        // A text the kernel refuses (a double quote, a line break) is
        // stored nowhere and answered as an invalid string.
        if (kx_SetObjectStr(ObjectWord(call), call.words[1].toInt() - 1, call.Text(2).toLatin1().constData()) != 0)
            Refuse(call, 12013);
    });
    table.Bind(QStringLiteral("KXObject.Supports"), SetSupports);
    table.Bind(QStringLiteral("KXObject.Floats"), SetFloats);
    table.Bind(QStringLiteral("KXObject.Integers"), SetIntegers);
    table.Bind(QStringLiteral("KXObject.FixedStrings"), SetFixedStrings);
    table.Bind(QStringLiteral("KXObject.FixedSupports"), SetFixedSupports);
    table.Bind(QStringLiteral("KXObject.FixedFloats"), SetFixedFloats);
    table.Bind(QStringLiteral("KXObject.FixedIntegers"), SetFixedIntegers);
    table.Bind(QStringLiteral("KXObject.VariableListItems"), SetVariableListItems);
    table.Bind(QStringLiteral("KXObject.Relabel"), SetRelabel);
    table.Bind(QStringLiteral("KXObject.Orientation"), SetOrientation);
    table.Bind(QStringLiteral("KXObjects.Add"), AddObject);
    table.Bind(QStringLiteral("KXObjects.Remove"), RemoveObject);
}
