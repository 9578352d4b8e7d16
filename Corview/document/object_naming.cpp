/*
 * Finds free names for new objects, repairs names that hold forbidden characters, lists objects by
 * sub-class letter or by unsupported type, and rebuilds point-like objects as a related type. No
 * state is kept between calls; the listing and repair routines walk the model's object chain
 * afresh. Transmutation evaluates the old object, writes the new one as a line of syntax text,
 * creates it from that text and then swaps it in. The table of transmutable types is its gate: a
 * pair that is not listed is refused before anything is evaluated.
 */
#include "document/object_naming.h"

#include <kxkernel/access.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/replace.h>
#include <kxkernel/strutil.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/vecmath.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxName = 16;
const char kIllegal[] = "\".,;:/*?(){}+-^";
// Tried from left to right, so the underscore is preferred. None of these may also stand in
// kIllegal, or a repaired name would need repair again.
const char kReplacements[] = "_~!@#$%&=<>";

// The types the add-in takes.
const int kSupported[] = {0,   1,   3,   7,   16,  17,  18,  19,  21,  23,  24,  25,  26,  29,  30,
                          35,  36,  39,  41,  45,  46,  47,  48,  49,  51,  55,  56,  57,  66,  67,
                          70,  72,  73,  74,  78,  80,  81,  83,  84,  85,  91,  95,  98,  99,  103,
                          104, 105, 108, 109, 110, 112, 118, 119, 120, 121, 122, 123, 124, 127, 128,
                          129, 130, 134, 137, 138, 140, 143, 144, 145, 146, 147, 148, 149, 160, 161,
                          162, 163, 164, 166, 167, 168, 169, 170, 172, 175};

bool Accepts(kx_MODEL model, const std::string &name) {
    return name.size() <= kMaxName && kx_ValidObjectName(model, name.c_str()) == 0;
}

// A real written in full precision (the shortest text that reads back to
// the same double).
std::string Real(double v) {
    char buf[40];
    // 17 significant digits identify a double exactly, so the last pass needs no fallback: 0.1
    // stops at 15 digits, while 0.1 + 0.2 needs all 17 (0.30000000000000004).
    for (int p = 15; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// Each number gets a leading space, so the result can follow an object name directly.
std::string Reals(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        s.push_back(' ');
        s.append(Real(v));
    }
    return s;
}

} // namespace

int kx_IsObjectNameUsed(kx_MODEL model, const char *name) {
    if (!name) return 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const char *n = kx_GetObjectName(o);
        if (n && std::strcmp(n, name) == 0) return 1;
    }
    return 0;
}

int kx_MakeNumberedName(kx_MODEL model, const char *previous, const char *base, char letter, char *out) {
    if (out) out[0] = 0;
    const std::string B = base ? base : "";
    std::string work;
    if (!previous) {
        work = B;
        work.push_back(letter);
    } else {
        const std::string P = previous;
        // A previous name that already starts with the base is continued as it is; otherwise the
        // base goes in front.
        work = (B.size() < P.size() && P.compare(0, B.size(), B) == 0) ? P : B + P;
        while (!work.empty() && std::isspace(static_cast<unsigned char>(work.back())))
            work.pop_back();
    }
    // Splits off the trailing digits: "rib07" gives the stem "rib" and start 7, and the leading
    // zero is lost. Without digits the count starts at 0.
    size_t digits = work.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(work[digits - 1])))
        --digits;
    const std::string stem = work.substr(0, digits);
    const long start = digits < work.size() ? std::strtol(work.c_str() + digits, nullptr, 10) : 0;
    const int n = kx_NObjects(model);
    std::string result;
    // The start number itself is tried first, so "P9" yields "P9" if that is free, else "P10".
    // With n objects at most n of these n + 1 candidates can be taken, so failure means that the
    // names are too long or break the name rule.
    for (long i = start; i <= start + n && result.empty(); ++i) {
        const std::string c = stem + std::to_string(i);
        if (c.size() <= kMaxName && Accepts(model, c)) result = c;
    }
    // Falls back to base, letter and number, dropping the previous name.
    for (int j = 0; j <= n + 1 && result.empty(); ++j) {
        std::string c = B;
        c.push_back(letter);
        c.append(std::to_string(j));
        // Higher numbers never give a shorter name, so the search can stop here.
        if (c.size() > kMaxName) break;
        if (Accepts(model, c)) result = c;
    }
    // Last resort, without the base, for a base that is too long or not accepted.
    for (int k = 0; k <= n + 1 && result.empty(); ++k) {
        std::string c(1, letter);
        c.append(std::to_string(k));
        if (c.size() > kMaxName) break;
        if (Accepts(model, c)) result = c;
    }
    if (result.size() > kMaxName) result.clear();
    // Copies the terminator too, at most 17 bytes; when no name was found, out becomes an empty
    // string.
    if (out) std::memcpy(out, result.c_str(), result.size() + 1);
    return int(result.size());
}

int kx_RenameIllegalObjectNames(kx_MODEL model, int *renamed) {
    int done = 0, left = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const char *name = kx_GetObjectName(o);
        if (kx_GetObjectType(o) <= 0 || !name || !std::strpbrk(name, kIllegal)) continue;
        std::string blanked = name;
        // Illegal characters become spaces first, so that one replace per attempt handles them
        // all. Spaces already in the name are replaced along with them: "A.B C" becomes "A_B_C",
        // or "A~B~C" if that is taken.
        for (char &c : blanked)
            if (std::strchr(kIllegal, c)) c = ' ';
        bool ok = false;
        for (const char *r = kReplacements; *r && !ok; ++r) {
            std::string candidate = blanked;
            std::replace(candidate.begin(), candidate.end(), ' ', *r);
            // A name in use and a name the kernel refuses both lead to the next replacement
            // character. The object counts as left only when all of them fail.
            if (!kx_IsObjectNameUsed(model, candidate.c_str()) && kx_SetObjectName(o, candidate.c_str()) == 0)
                ok = true;
        }
        ok ? ++done : ++left;
    }
    if (renamed) *renamed = done;
    return left;
}

int kx_ListObjectsBySubClass(kx_MODEL model, const char *letters, int filter, std::vector<kx_OBJ> &out) {
    out.clear();
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) <= 0) continue;
        // Visible takes both: the object's own visibility and a layer that is on.
        const bool visible = kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o);
        if ((filter == 1 && !visible) || (filter == -1 && visible)) continue;
        const char letter = kx_GetObjectSubClass(o);
        // The test for a zero letter is needed because strchr also finds the terminator, which
        // would list objects that have no sub-class letter.
        if (letter && letters && std::strchr(letters, letter)) out.push_back(o);
    }
    return int(out.size());
}

int kx_GetTransmuteTypes(int type, std::vector<int> &out) {
    out.clear();
    switch (type) {
    case KX_TYPE_ABSPOINT:
        out = {KX_TYPE_RELPOINT, KX_TYPE_POLARRELPT};
        break;
    case KX_TYPE_RELPOINT:
        out = {KX_TYPE_ABSPOINT, KX_TYPE_POLARRELPT};
        break;
    case KX_TYPE_POLARRELPT:
        out = {KX_TYPE_ABSPOINT, KX_TYPE_RELPOINT};
        break;
    case KX_TYPE_ABSBEAD:
        out = {KX_TYPE_RELBEAD};
        break;
    case KX_TYPE_RELBEAD:
        out = {KX_TYPE_ABSBEAD};
        break;
    case KX_TYPE_ABSRING:
        out = {KX_TYPE_RELRING};
        break;
    case KX_TYPE_RELRING:
        out = {KX_TYPE_ABSRING};
        break;
    case KX_TYPE_ABSMAGNET:
        out = {KX_TYPE_RELMAGNET};
        break;
    case KX_TYPE_RELMAGNET:
        out = {KX_TYPE_ABSMAGNET};
        break;
    default:
        return 0;
    }
    return 1;
}

// No type lists itself as a target, so a pair of equal types gives 0.
int kx_IsTransmutablePair(int type, int newType) {
    std::vector<int> targets;
    kx_GetTransmuteTypes(type, targets);
    return std::find(targets.begin(), targets.end(), newType) != targets.end() ? 1 : 0;
}

int kx_TransmutePoint(kx_OBJ object, kx_OBJ support, int newType, kx_OBJ *newObject) {
    if (newObject) *newObject = nullptr;
    if (!kx_IsTransmutablePair(kx_GetObjectType(object), newType)) {
        kx_Assert("kx_IsTransmutablePair( kx_GetObjectType( hToTransmute ), newType )", "KXKUTIL", 1094);
        return 1;
    }
    kx_MODEL model = kx_GetObjectModel(object);
    const char sub = kx_GetObjectSubClass(object);
    kx_OBJ host = nullptr;
    double t = 0, uv[2] = {0, 0}, p[3] = {0, 0, 0};
    bool ok = false;
    // The new type alone selects the evaluation, since the pair check keeps both types within one
    // family: points, beads and rings, or magnets.
    const bool bead = newType == KX_TYPE_ABSBEAD || newType == KX_TYPE_RELBEAD ||
                      newType == KX_TYPE_ABSRING || newType == KX_TYPE_RELRING;
    const bool magnet = newType == KX_TYPE_ABSMAGNET || newType == KX_TYPE_RELMAGNET;
    if (bead)
        ok = kx_EvalBead(object, &host, &t) != 0;
    else if (magnet)
        ok = kx_EvalMagnet(object, &host, uv) != 0;
    else
        ok = kx_EvalPoint(object, p) != 0;
    (void)sub;
    if (!ok) return 1;
    // A support that depends on the object would end up depending on itself after the replacement.
    // This is tested for absolute types too, although they make no other use of the support.
    if (support && kx_IsDescendant(object, support)) return 2;

    const char *typeName = kx_GetTypeName(newType);
    const char *temp = kx_MakeTempName(model);
    // A temporary name is used because the old object still holds its own while the new one is
    // created.
    std::string text = std::string(typeName ? typeName : "") + " " + (temp ? temp : "t") + " 1 1 / ";
    switch (newType) {
    case KX_TYPE_ABSPOINT:
        // The text so far ends in a space, so the leading one from Reals is cut off.
        text += Reals({p[0], p[1], p[2]}).substr(1) + " ;";
        break;
    case KX_TYPE_RELPOINT:
    case KX_TYPE_POLARRELPT: {
        double q[3] = {0, 0, 0};
        if (!support || !kx_EvalPoint(support, q)) return 2;
        // Offset from support to object: an object at (3, 4, 0) with its support at (1, 1, 0)
        // gives (2, 3, 0). The polar type turns the same offset into two angles and a length.
        const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        std::string numbers;
        if (newType == KX_TYPE_RELPOINT) {
            numbers = Reals({d[0], d[1], d[2]});
        } else {
            double lat = 0, lon = 0, len = 0;
            kx_Cartesian2Polar(d, &lat, &lon, &len);
            numbers = Reals({lat, lon, len});
        }
        text += std::string(kx_GetObjectName(support)) + numbers + " ;";
        break;
    }
    case KX_TYPE_ABSBEAD:
    case KX_TYPE_ABSRING:
        text += std::string(kx_GetObjectName(host)) + Reals({t}) + " ;";
        break;
    case KX_TYPE_RELBEAD:
    case KX_TYPE_RELRING: {
        kx_OBJ host1 = nullptr;
        double t1 = 0;
        // Parameters can be subtracted only on the same host. With the object at 0.75 and the
        // support at 0.5, the relative bead gets 0.25.
        if (!support || !kx_EvalBead(support, &host1, &t1) || host1 != host) return 2;
        text += std::string(kx_GetObjectName(support)) + Reals({t - t1}) + " ;";
        break;
    }
    case KX_TYPE_ABSMAGNET:
        text += std::string(kx_GetObjectName(host)) + Reals({uv[0], uv[1]}) + " ;";
        break;
    case KX_TYPE_RELMAGNET: {
        kx_OBJ host1 = nullptr;
        double uv1[2] = {0, 0};
        // As for beads, both magnets must lie on the same host for the u and v differences to keep
        // the position.
        if (!support || !kx_EvalMagnet(support, &host1, uv1) || host1 != host) return 2;
        text += std::string(kx_GetObjectName(support)) + Reals({uv[0] - uv1[0], uv[1] - uv1[1]}) + " ;";
        break;
    }
    default:
        return 1;
    }
    kx_OBJ made = kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
    if (!made) return 1;
    // These properties are not part of the syntax text, so they are carried over by hand, before
    // the old object is replaced.
    kx_SetObjectColor(made, kx_GetObjectColor(object));
    kx_SetObjectLayer(made, kx_GetObjectLayer(object));
    kx_SetObjectVis(made, kx_GetObjectVis(object));
    kx_SetObjectRemark(made, kx_GetObjectRemark(object));
    kx_SetObjectUnitWt(made, kx_GetObjectUnitWt(object));
    kx_ReplaceObject(object, made, 3);
    kx_InvalidateObject(made);
    if (newObject) *newObject = made;
    return 0;
}

int kx_ListUnsupportedTypes(kx_MODEL model, std::vector<int> &types, std::vector<int> &counts) {
    types.clear();
    counts.clear();
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const int type = kx_GetObjectType(o);
        // The binary search requires kSupported to stay in ascending order; a new type must be
        // inserted at its place, not appended.
        if (std::binary_search(std::begin(kSupported), std::end(kSupported), type)) continue;
        auto it = std::find(types.begin(), types.end(), type);
        if (it == types.end()) {
            types.push_back(type);
            counts.push_back(1);
        } else {
            // Both vectors grow together, so counts[i] always belongs to types[i].
            ++counts[size_t(it - types.begin())];
        }
    }
    return int(types.size());
}
