// Copies of a template over candidate supports, and copies of a set of
// objects together with their ancestors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/cycle_guard.h"
#include "core/kx_internal.h"
#include "core/plane_bilinear.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/copies.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/predicates.h"
#include "kxkernel/replace.h"

namespace {

// The pattern letter that fills support slot `index` (list letters stand for
// every remaining slot); 0 when the pattern has no such slot.
char letterOfSlot(kx_OBJ o, int index) {
    char pat[32] = {0};
    kx_GetTypePattern(o->type, pat);
    int k = 0;
    bool inList = false;
    for (const char *p = pat; *p; ++p) {
        if (*p == '(') {
            inList = true;
            continue;
        }
        if (*p == ')') continue;
        if (!kxi::isObjectLetter(*p)) continue;
        if (inList) return index >= k ? *p : 0;
        if (k == index) return *p;
        ++k;
    }
    return 0;
}

// Moves a copy's support at `index` from the template's support to `to`.
// The index counts every support, Real objects among them.
void moveSupport(kx_OBJ copy, int index, kx_OBJ to) {
    kx_OBJ old = nullptr;
    if (kx_GetObjectSup(copy, index, &old) != 0) return;
    if (old && !kx_IsSystemObject(old)) kx_RemoveDependent(old, copy);
    kx_SetObjectSup(copy, index, to);
    if (to && !kx_IsSystemObject(to)) kx_AddDependent(to, copy);
}

// The same for the support that fills the index-th object letter of the
// pattern: a Real object standing for a value letter before it (a radius
// held by a Variable) is not counted and stays where it is.
void moveLetterSupport(kx_OBJ copy, int index, kx_OBJ to) {
    kx_OBJ old = nullptr;
    if (kx_GetObjectUnrealSup(copy, index, &old) != 0) return;
    if (old && !kx_IsSystemObject(old)) kx_RemoveDependent(old, copy);
    if (kx_SetObjectUnrealSup(copy, index, to) != 0) return;
    if (to && !kx_IsSystemObject(to)) kx_AddDependent(to, copy);
}

// Whether a surface is flat and spanned bilinearly by its four corners
// within tol, judged on its evaluated point table (margins included).
bool planeBilinear(kx_OBJ s, double tol) {
    double c00[3], cu[3], cv[3], cuv[3];
    return kx_ForceValidTable(s) && kxi::surfPlaneBilinear(s, tol, c00, cu, cv, cuv);
}

// A snake copied onto a curved host needs enough divisions to follow it:
// at least 8 by 4; the copy is evaluated again when they changed.
void raiseSnakeDivisions(kx_OBJ copy) {
    if (kx_GetObjectClass(copy) != KX_CLASS_CURVE || kx_GetObjectSubClass(copy) != 'n') return;
    kx_OBJ host = kx_GetObjectHost1(copy, 2);
    if (!host || kx_IsSystemObject(host) || planeBilinear(host, kx_GetObjectSize(host) * 1e-6)) return;
    int32_t div[2] = {0, 0};
    if (kx_GetObjectInt(copy, 0, &div[0]) != 0 || kx_GetObjectInt(copy, 1, &div[1]) != 0) return;
    if (div[0] >= 8 && div[1] >= 4) return;
    kx_SetObjectInt(copy, 0, std::max(div[0], 8));
    kx_SetObjectInt(copy, 1, std::max(div[1], 4));
    kx_InvalidateObject(copy);
    kx_ForceValidTable(copy);
}

int divisionPairs(kx_OBJ o) {
    switch (kx_GetObjectClass(o)) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 7:
        return 3;
    default:
        return 0;
    }
}

} // namespace

extern "C" {

int kx_CreateCopiesMakeCopies(const SDAH *list, char letter, int supportIndex, const char *baseName,
                              int firstNumber, int takeDisplay, SDAH *copies) {
    if (!list || list->count < 2 || !baseName) return 0;
    kx_OBJ tmpl = list->data[0];
    kx_OBJ replaced = nullptr;
    kx_GetObjectUnrealSup(tmpl, supportIndex, &replaced);
    int made = 0;
    // Counted wide: the number after a copy named with the last int is never
    // used, but must not overflow.
    long long number = firstNumber;
    for (int i = 1; i < list->count; ++i) {
        kx_OBJ cand = list->data[i];
        if (!kx_CanServeAs(cand, letter, 0)) continue;
        char name[64];
        std::snprintf(name, sizeof name, "%s%lld", baseName, number++);
        kx_OBJ copy = kx_CopyObject(tmpl, name);
        if (!copy) continue;
        moveLetterSupport(copy, supportIndex, cand);
        if (takeDisplay) {
            kx_SetObjectColor(copy, kx_GetObjectColor(cand));
            kx_SetObjectVis(copy, kx_GetObjectVis(cand));
            int32_t candOrient = 0, tmplOrient = 0, supOrient = 0;
            if (kx_GetObjectOrient(cand, &candOrient) && kx_GetObjectOrient(copy, &tmplOrient)) {
                const bool flip =
                    replaced && kx_GetObjectOrient(replaced, &supOrient) && supOrient != tmplOrient;
                kx_SetObjectOrient(copy, flip ? 1 - candOrient : candOrient);
            }
        }
        if (divisionPairs(copy) && divisionPairs(copy) == divisionPairs(cand)) {
            int32_t div[8] = {0};
            int n = 0;
            if (kx_GetObjectDivisions(cand, div, &n)) kx_SetObjectDivisions(copy, div, n);
        }
        raiseSnakeDivisions(copy);
        if (copies) kx_AppendToSDAH(copies, copy);
        ++made;
    }
    return made;
}

int kx_CreateCopies(const SDAH *list, int supportNumber, const char *baseName, int firstNumber,
                    int takeDisplay, int *made, SDAH *copies) {
    if (made) *made = 0;
    if (copies) kx_RedimSDAH(copies, 0);
    if (!list || list->count < 2) return KX_COPIES_TOO_FEW;
    kx_OBJ tmpl = list->data[0];
    if (!tmpl || !kx_ForceValidTable(tmpl)) return KX_COPIES_NO_TEMPLATE;
    kx_MODEL m = kx_GetObjectModel(tmpl);
    int index = supportNumber - 1;
    if (supportNumber <= 0) index = letterOfSlot(tmpl, 0) == 'v' ? 1 : 0;
    // The index counts the supports of the pattern's object letters.
    kx_OBJ held = nullptr;
    if (index < 0 || kx_GetObjectUnrealSup(tmpl, index, &held) != 0) return KX_COPIES_NO_SUPPORT;
    const char letter = letterOfSlot(tmpl, index);
    if (!letter) return KX_COPIES_NO_SUPPORT;
    int g = 0;
    for (int i = 1; i < list->count; ++i)
        if (kx_CanServeAs(list->data[i], letter, 0)) ++g;
    if (g == 0) return KX_COPIES_NO_CANDIDATE;
    std::string base;
    if (baseName && std::strcmp(baseName, "*") == 0) {
        char gen[kx_OBJNAME_SIZE] = {0};
        if (!kx_MakeUniqueNameSet(m, "", 1, g, nullptr, gen)) return KX_COPIES_NAME_LONG;
        base = gen;
        firstNumber = 1;
    } else {
        if (!baseName || kx_ValidForObjectName(baseName) != 0) return KX_COPIES_BAD_BASE;
        base = baseName;
    }
    // A number below 0 would put a '-' in the names, one past the largest
    // integer would wrap to such a name: neither makes a valid object name.
    if (firstNumber < 0) return KX_COPIES_BAD_BASE;
    const int64_t last64 = int64_t(firstNumber) + g - 1;
    if (last64 > INT32_MAX) return KX_COPIES_NAME_LONG;
    const int last = int(last64);
    const int digits = int(std::floor(std::log10(double(std::max(last, 1))) + 1.00001));
    if (int(base.size()) + digits > kx_OBJNAME_LEN) return KX_COPIES_NAME_LONG;
    // Names that read back as numbers ("5" and 1 give "51") are no names a
    // copy may take.
    for (const int k : {firstNumber, last})
        if (kxi::newObjectNameRule((base + std::to_string(k)).c_str()) != 0) return KX_COPIES_BAD_BASE;
    if (!kx_IsNameSetUnique(m, base.c_str(), firstNumber, last, nullptr, 2)) return KX_COPIES_NAME_USED;
    const int n =
        kx_CreateCopiesMakeCopies(list, letter, index, base.c_str(), firstNumber, takeDisplay, copies);
    if (made) *made = n;
    return KX_COPIES_DONE;
}

int kx_CopyObjectsAndAncestors(const SDAH *objects, SDAH *set, SDAH *copies) {
    if (!objects || !set || !copies) return 2;
    kx_RedimSDAH(set, 0);
    for (int i = 0; i < objects->count; ++i)
        if (!kx_IsInSDAH(set, objects->data[i])) kx_AppendToSDAH(set, objects->data[i]);
    // One walk over the supports of all the objects: an ancestor shared by
    // many of them is gone through once.
    std::unordered_set<kx_OBJ> listed(set->data, set->data + set->count);
    for (int i = 0; i < objects->count; ++i) {
        std::vector<kx_OBJ> stack{objects->data[i]};
        while (!stack.empty()) {
            kx_OBJ x = stack.back();
            stack.pop_back();
            for (kx_OBJ s : kxi::supportsOf(x))
                if (listed.insert(s).second) {
                    kx_AppendToSDAH(set, s);
                    stack.push_back(s);
                }
        }
    }
    kx_RedimSDAH(copies, set->count);
    std::unordered_map<kx_OBJ, kx_OBJ> copyOf;
    for (int i = 0; i < set->count; ++i) {
        kx_OBJ o = set->data[i];
        copies->data[i] = nullptr;
        std::string base = kx_GetObjectName(o);
        char name[kx_OBJNAME_SIZE] = {0};
        // A name kept from an older file may hold what a new name may not:
        // the root is shortened until its copy's name is one a rename takes.
        while (!base.empty() && (!kx_MakeUniqueName(kx_GetObjectModel(o), base.c_str(), name) ||
                                 kxi::newObjectNameRule(name) != 0)) {
            base.pop_back();
            name[0] = '\0';
        }
        kx_OBJ c = name[0] ? kx_CopyObject(o, name) : nullptr;
        if (!c) return 2;
        copyOf.emplace(o, c);
        copies->data[i] = c;
    }
    const kxi::MirroredSupportMoves mirrored; // the copies stand on each other as their originals do
    for (int i = 0; i < set->count; ++i) {
        kx_OBJ c = copies->data[i];
        for (int k = 0; k < kx_NSupports(c); ++k) {
            kx_OBJ s = nullptr;
            kx_GetObjectSup(c, k, &s);
            auto it = s ? copyOf.find(s) : copyOf.end();
            if (it != copyOf.end()) moveSupport(c, k, it->second);
        }
    }
    return 0;
}

} // extern "C"

namespace kxi {

int surfPlaneBilinear(kx_OBJ s, double tol, double c00[3], double cu[3], double cv[3], double cuv[3]) {
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T || nu < 1 || nv < 1) return 0;
    for (int c = 0; c < 3; ++c) {
        c00[c] = kx::A3(T, 0, 0, c + 1);
        cu[c] = kx::A3(T, nu, 0, c + 1);
        cv[c] = kx::A3(T, 0, nv, c + 1);
        cuv[c] = kx::A3(T, nu, nv, c + 1);
    }
    double centre[3], normal[3], offset = 0.0;
    if (!kx_Are4PtsPlanar(c00, cu, cv, cuv, centre, normal, &offset) || std::fabs(offset) > tol) return 0;
    for (int i = -1; i <= nu + 1; ++i) {
        const double a = double(i) / nu;
        for (int j = -1; j <= nv + 1; ++j) {
            const double b = double(j) / nv;
            for (int c = 0; c < 3; ++c) {
                const double want =
                    (1 - a) * (1 - b) * c00[c] + a * (1 - b) * cu[c] + (1 - a) * b * cv[c] + a * b * cuv[c];
                if (std::fabs(kx::A3(T, i, j, c + 1) - want) > tol) return 0;
            }
        }
    }
    return 1;
}

} // namespace kxi
