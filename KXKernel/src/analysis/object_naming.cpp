// Object naming and point transmutation: free numbered names for new
// objects, repair of names the name rule forbids, objects listed by
// sub-class letter, a point-like object turned between its absolute and
// relative types in place, and the entity types the companion add-in
// cannot take.
#include "kxkernel/object_naming.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/replace.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// The limit does not count the terminating zero, so the buffer passed to kx_MakeNumberedName needs
// room for 17 bytes.
constexpr size_t kMaxName = 16;
// Characters a name may not hold, and the characters tried in their place.
constexpr char kIllegal[] = "\".,;:/*?(){}+-^";
// They are tried from left to right. None of them is in kIllegal, so a replaced name cannot be
// illegal for the same reason again.
constexpr char kReplacements[] = "_~!@#$%&=<>";

// The included list must be in ascending order of type number, because kx_ListUnsupportedTypes
// looks types up by binary search.
constexpr int kAddInTypes[] = {
#define ADDIN_TYPE(t) t,
#include "analysis/addin_types.inc"
#undef ADDIN_TYPE
};

// kx_ValidObjectName returns 0 for a name that can be used, hence the comparison.
bool Accepts(kx_MODEL model, const std::string &name) {
    return name.size() <= kMaxName && kx_ValidObjectName(model, name.c_str()) == 0;
}

// A real in the shortest text that reads back to the same double, written
// without regard to the process locale.
std::string Real(double v) {
    // The shortest form of a double takes at most 24 characters, so the buffer suffices.
    // std::to_chars writes no terminating zero, which is why the string is built from the end
    // pointer.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Each value is preceded by a blank, so the text can follow a name directly: 1 and 2.5 after the
// name A give "A 1 2.5".
std::string Reals(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        s.push_back(' ');
        s.append(Real(v));
    }
    return s;
}

std::string NameOf(kx_OBJ o) {
    const char *n = kx_GetObjectName(o);
    return n ? n : "";
}

// The pairs are symmetric and stay within one kind: points turn only into points, beads into
// beads, rings into rings and magnets into magnets. No type has more than two targets, which is
// the size callers give the array; other types leave n at 0.
void Targets(int type, int out[2], int &n) {
    n = 0;
    switch (type) {
    case KX_TYPE_ABSPOINT:
        out[n++] = KX_TYPE_RELPOINT;
        out[n++] = KX_TYPE_POLARRELPT;
        break;
    case KX_TYPE_RELPOINT:
        out[n++] = KX_TYPE_ABSPOINT;
        out[n++] = KX_TYPE_POLARRELPT;
        break;
    case KX_TYPE_POLARRELPT:
        out[n++] = KX_TYPE_ABSPOINT;
        out[n++] = KX_TYPE_RELPOINT;
        break;
    case KX_TYPE_ABSBEAD:
        out[n++] = KX_TYPE_RELBEAD;
        break;
    case KX_TYPE_RELBEAD:
        out[n++] = KX_TYPE_ABSBEAD;
        break;
    case KX_TYPE_ABSRING:
        out[n++] = KX_TYPE_RELRING;
        break;
    case KX_TYPE_RELRING:
        out[n++] = KX_TYPE_ABSRING;
        break;
    case KX_TYPE_ABSMAGNET:
        out[n++] = KX_TYPE_RELMAGNET;
        break;
    case KX_TYPE_RELMAGNET:
        out[n++] = KX_TYPE_ABSMAGNET;
        break;
    default:
        break;
    }
}

// Where the object stands, read by its sub-class: a bead or ring as host
// and t, a magnet as host and (u, v), a point as x, y, z.
struct Place {
    kx_OBJ host = nullptr;
    double t = 0;
    double uv[2] = {0, 0};
    double p[3] = {0, 0, 0};
};

bool Evaluate(kx_OBJ o, char subClass, Place &at) {
    switch (subClass) {
    case 'e':
    case 'r':
        return kx_EvalBead(o, &at.host, &at.t) != 0;
    case 'm':
        return kx_EvalMagnet(o, &at.host, at.uv) != 0;
    case 'p':
        return kx_EvalPoint(o, at.p) != 0;
    default:
        kx_Assert("0", "KXKUTIL", 1103);
        return false;
    }
}

// The arguments of the new object's record after its header ("" when the
// support cannot be used: *rc is then 2).
std::string Arguments(int newType, kx_OBJ support, const Place &at, int *rc) {
    *rc = 0;
    // Each case reads only the fields of the place that belong to its kind. Evaluate has filled
    // those, because Targets never pairs types of different kinds.
    switch (newType) {
    case KX_TYPE_ABSPOINT:
        // No name comes first here, so the leading blank is cut off: the point (1, 2.5, 0) gives
        // "1 2.5 0 ;".
        return Reals({at.p[0], at.p[1], at.p[2]}).substr(1) + " ;";
    case KX_TYPE_RELPOINT:
    case KX_TYPE_POLARRELPT: {
        // The base stays at the origin for the default object, which is not evaluated, so the
        // offset then equals the absolute coordinates.
        double q[3] = {0, 0, 0};
        if (!support || (support != kx_DEFAULTOBJECT && kx_GetObjectClass(support) != KX_CLASS_POINT)) {
            kx_Assert("C_POINTS == kx_GetObjectClass( hSup4Rel )", "KXKUTIL", 1196);
            *rc = 2;
            return {};
        }
        if (support != kx_DEFAULTOBJECT && !kx_EvalPoint(support, q)) {
            *rc = 2;
            return {};
        }
        // The offset is object minus support, which keeps the object where it stands: a point at
        // (3, 4, 0) on a support at (1, 1, 0) gets (2, 3, 0). The polar type stores the same
        // offset after conversion.
        const double d[3] = {at.p[0] - q[0], at.p[1] - q[1], at.p[2] - q[2]};
        if (newType == KX_TYPE_RELPOINT) return NameOf(support) + Reals({d[0], d[1], d[2]}) + " ;";
        double lat = 0, lon = 0, len = 0;
        kx_Cartesian2Polar(d, &lat, &lon, &len);
        return NameOf(support) + Reals({lat, lon, len}) + " ;";
    }
    case KX_TYPE_ABSBEAD:
    case KX_TYPE_ABSRING:
        // An absolute type is written on the host found by evaluation; the support passed by the
        // caller is not used.
        return NameOf(at.host) + Reals({at.t}) + " ;";
    case KX_TYPE_RELBEAD:
    case KX_TYPE_RELRING: {
        // A missing support gives the letter 0, which fails the test below like a support of the
        // wrong kind.
        const char sub = support ? kx_GetObjectSubClass(support) : 0;
        if (sub != 'e' && sub != 'r') {
            kx_Assert("SC_BEAD == subClassOfSup || SC_RING == subClassOfSup", "KXKUTIL", 1142);
            *rc = 2;
            return {};
        }
        kx_OBJ host1 = nullptr;
        double t1 = 0;
        if (!kx_EvalBead(support, &host1, &t1)) {
            *rc = 2;
            return {};
        }
        // Parameters can be subtracted only on the same host. With the object at 0.75 and the
        // support at 0.25, the record gets 0.5.
        if (host1 != at.host) {
            kx_Assert("host1 == host", "KXKUTIL", 1149);
            *rc = 2;
            return {};
        }
        return NameOf(support) + Reals({at.t - t1}) + " ;";
    }
    case KX_TYPE_ABSMAGNET:
        return NameOf(at.host) + Reals({at.uv[0], at.uv[1]}) + " ;";
    case KX_TYPE_RELMAGNET: {
        // A ring is accepted as well as a magnet, since kx_EvalMagnet is also used to get a ring's
        // host and its (u, v) there.
        const char sub = support ? kx_GetObjectSubClass(support) : 0;
        if (sub != 'm' && sub != 'r') {
            kx_Assert("SC_MAGNET == subClassOfSup || SC_RING == subClassOfSup", "KXKUTIL", 1165);
            *rc = 2;
            return {};
        }
        kx_OBJ host1 = nullptr;
        double uv1[2] = {0, 0};
        if (!kx_EvalMagnet(support, &host1, uv1)) {
            *rc = 2;
            return {};
        }
        if (host1 != at.host) {
            kx_Assert("host1 == host", "KXKUTIL", 1173);
            *rc = 2;
            return {};
        }
        return NameOf(support) + Reals({at.uv[0] - uv1[0], at.uv[1] - uv1[1]}) + " ;";
    }
    default:
        *rc = 1;
        // kx_TransmutePoint checks the pair of types first, and each target that Targets can give
        // has a case above.
        return {};
    }
}

} // namespace

extern "C" {

// The comparison is exact, including upper and lower case, and walks the whole model, so the cost
// of a call grows with the number of objects. Without a model or name the answer is 0.
int kx_IsObjectNameUsed(kx_MODEL model, const char *name) {
    if (!model || !name) return 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const char *n = kx_GetObjectName(o);
        if (n && std::strcmp(n, name) == 0) return 1;
    }
    return 0;
}

// Three series are tried in turn: the stem of the previous name counted on from its number, then
// base and letter, then the letter alone. The first accepted name is copied to out and its length
// returned; 0 with an empty out means none was found. Counting starts at the previous number
// itself, and leading zeros are lost: "Pt07" first tries "Pt7".
int kx_MakeNumberedName(kx_MODEL model, const char *previous, const char *base, char letter, char *out) {
    if (out) out[0] = 0;
    if (!model) return 0;
    const std::string B = base ? base : "";
    std::string work;
    if (!previous) {
        work = B;
        work.push_back(letter);
    } else {
        const std::string P = previous;
        // A previous name that is longer than the base and begins with it is kept whole; otherwise
        // the base is put in front. With base "A", "A12" stays "A12" and "B3" becomes "AB3".
        work = (B.size() < P.size() && P.compare(0, B.size(), B) == 0) ? P : B + P;
        while (!work.empty() && std::isspace(static_cast<unsigned char>(work.back())))
            work.pop_back();
    }
    size_t digits = work.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(work[digits - 1])))
        --digits;
    const std::string stem = work.substr(0, digits);
    // A run of digits too long for a number starts from 0, as one without.
    long long start = 0;
    if (digits < work.size()) {
        const char *first = work.c_str() + digits;
        if (std::from_chars(first, work.c_str() + work.size(), start).ec != std::errc()) start = 0;
    }
    const int n = kx_NObjects(model);
    std::string result;
    // The range holds n + 1 numbers, one more than the model has objects, so names in use cannot
    // exhaust it. Only the length limit or the name rule can.
    for (long long i = start; i <= start + n && result.empty(); ++i) {
        const std::string c = stem + std::to_string(i);
        if (c.size() <= kMaxName && Accepts(model, c)) result = c;
    }
    for (int j = 0; j <= n + 1 && result.empty(); ++j) {
        std::string c = B;
        c.push_back(letter);
        c.append(std::to_string(j));
        // Later numbers are never shorter, so the first name over the limit ends the series.
        if (c.size() > kMaxName) break;
        if (Accepts(model, c)) result = c;
    }
    for (int k = 0; k <= n + 1 && result.empty(); ++k) {
        std::string c(1, letter);
        c.append(std::to_string(k));
        if (c.size() > kMaxName) break;
        if (Accepts(model, c)) result = c;
    }
    if (result.size() > kMaxName) result.clear();
    if (out) std::memcpy(out, result.c_str(), result.size() + 1);
    return int(result.size());
}

// Returns how many objects still have a forbidden name; the number repaired goes to renamed, which
// may be null.
int kx_RenameIllegalObjectNames(kx_MODEL model, int *renamed) {
    int done = 0, left = 0;
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        const char *name = kx_GetObjectName(o);
        if (kx_GetObjectType(o) <= 0 || !name || !std::strpbrk(name, kIllegal)) continue;
        // Forbidden characters are first made blanks, and then all blanks are replaced together,
        // including those the name already had: "a.b c" is tried as "a_b_c", then as "a~b~c".
        std::string blanked = name;
        for (char &c : blanked)
            if (std::strchr(kIllegal, c)) c = ' ';
        bool ok = false;
        for (const char *r = kReplacements; *r && !ok; ++r) {
            std::string candidate = blanked;
            std::replace(candidate.begin(), candidate.end(), ' ', *r);
            // The name is set only if no object has it; a name in use or refused moves on to the
            // next replacement character.
            ok =
                !kx_IsObjectNameUsed(model, candidate.c_str()) && kx_SetObjectName(o, candidate.c_str()) == 0;
        }
        ok ? ++done : ++left;
    }
    if (renamed) *renamed = done;
    return left;
}

// Filter 1 keeps visible objects, -1 keeps the others, and other values keep both. Visible means
// shown and on an enabled layer.
int kx_ListObjectsBySubClass(kx_MODEL model, const char *letters, int filter, SDAH *out) {
    if (!out) return 0;
    kx_RedimSDAH(out, 0);
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) <= 0) continue;
        const bool visible = kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o);
        if ((filter == 1 && !visible) || (filter == -1 && visible)) continue;
        const char letter = kx_GetObjectSubClass(o);
        // The letter is tested for zero first, because strchr would find the terminating zero of
        // the list and report a match.
        if (letter && letters && std::strchr(letters, letter)) kx_AppendToSDAH(out, o);
    }
    return out->count;
}

int kx_GetTransmuteTypes(int type, SDAI *out) {
    int targets[2], n = 0;
    Targets(type, targets, n);
    if (out) {
        kx_RedimSDAI(out, 0);
        for (int i = 0; i < n; ++i)
            kx_AppendToSDAI(out, targets[i]);
    }
    return n > 0 ? 1 : 0;
}

int kx_IsTransmutablePair(int type, int newType) {
    int targets[2], n = 0;
    Targets(type, targets, n);
    return std::find(targets, targets + n, newType) != targets + n ? 1 : 0;
}

// Returns 0 on success, 2 when the support cannot be used and 1 for other failures. The new object
// is built completely beside the old one and takes its place only at the end, so these failures
// come before the old object is replaced.
int kx_TransmutePoint(kx_OBJ object, kx_OBJ support, int newType, kx_OBJ *newObject) {
    if (newObject) *newObject = nullptr;
    if (!object || !kx_IsTransmutablePair(kx_GetObjectType(object), newType)) {
        kx_Assert("kx_IsTransmutablePair( kx_GetObjectType( hToTransmute ), newType )", "KXKUTIL", 1094);
        return 1;
    }
    Place at;
    if (!Evaluate(object, kx_GetObjectSubClass(object), at)) return 1;
    // A support that is the object itself or depends on it would make the
    // new object its own support once it takes the object's place.
    if (support && (support == object || kx_IsDescendant(object, support))) return 2;

    int rc = 0;
    const std::string arguments = Arguments(newType, support, at, &rc);
    if (rc != 0) return rc;
    kx_MODEL model = kx_GetObjectModel(object);
    const char *typeName = kx_GetTypeName(newType);
    const char *temp = kx_MakeTempName(model);
    if (!typeName || !temp) return 1;
    // The record uses a temporary name because the old object still holds its own until the
    // replacement below.
    const std::string text = std::string(typeName) + " " + temp + " 1 1 / " + arguments;
    SDAH placeholders{0, nullptr};
    kx_OBJ made = kx_CreateObjectFromSyntax(model, text.c_str(), &placeholders);
    // Every name of the record is an existing object: a placeholder means
    // the record did not read as written, and nothing is kept of it.
    const bool clean = placeholders.count == 0;
    if (!clean || !made) {
        if (made) kx_ObjectDestroy(made);
        // The placeholders are destroyed before the list is emptied, since the list holds the only
        // references to them here.
        for (int i = 0; i < placeholders.count; ++i)
            kx_ObjectDestroy(placeholders.data[i]);
        kx_RedimSDAH(&placeholders, 0);
        return 1;
    }
    kx_RedimSDAH(&placeholders, 0);
    // The attributes are copied before the replacement, after which the old object is not read
    // again.
    kx_SetObjectColor(made, kx_GetObjectColor(object));
    kx_SetObjectLayer(made, kx_GetObjectLayer(object));
    kx_SetObjectVis(made, kx_GetObjectVis(object));
    kx_SetObjectRemark(made, kx_GetObjectRemark(object));
    kx_SetObjectUnitWt(made, kx_GetObjectUnitWt(object));
    kx_ReplaceObject(object, made, KX_REPLACE_TAKE_NAME | KX_REPLACE_SWAP_PLACE);
    kx_InvalidateObject(made);
    if (newObject) *newObject = made;
    return 0;
}

// The two lists run in parallel: counts at k is the number of objects of the type at k, in the
// order the types are first met in the model. The number of distinct types is returned.
int kx_ListUnsupportedTypes(kx_MODEL model, SDAI *types, SDAI *counts) {
    if (!types || !counts) return 0;
    kx_RedimSDAI(types, 0);
    kx_RedimSDAI(counts, 0);
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        const int type = kx_GetObjectType(o);
        if (std::binary_search(std::begin(kAddInTypes), std::end(kAddInTypes), type)) continue;
        int k = 0;
        while (k < types->count && types->data[k] != type)
            ++k;
        if (k == types->count) {
            kx_AppendToSDAI(types, type);
            kx_AppendToSDAI(counts, 1);
        } else {
            ++counts->data[k];
        }
    }
    return types->count;
}

} // extern "C"
