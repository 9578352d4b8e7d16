// Services over lists of objects and an object's reals: renaming a list to
// numbered names, removing repeats, qualifying a list against a support
// pattern, reals read with a check of their unit dimensions, and the
// subclass of a projection target.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/bbox.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/naming.h"
#include "kxkernel/solvers.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Dim { Length, InverseLength, None };

int typedReal(kx_OBJ o, int n, Dim want, double *value) {
    double v = 0.0;
    int32_t code = 0;
    int literal = 0;
    const int rc = kx_GetObjectUnitedReal(o, n, &v, &code, &literal);
    if (rc != 0) return rc;
    if (!literal) {
        s_UnitDimensions d;
        for (int i = 0; i < 4; ++i)
            d.power[i] = int8_t(uint8_t((uint32_t(code) >> (8 * i)) & 0xFFu));
        const bool ok = want == Dim::None ? kx_IsDimensionless(d) != 0
                                          : kx_IsLengthPower(d, want == Dim::Length ? 1 : -1) != 0;
        if (!ok) return KX_ERR_SUPPORT_UNITS_WRONG;
    }
    *value = v;
    return 0;
}

int typedReals(kx_OBJ o, int n, Dim want, double *values) {
    for (int i = 0; i < n; ++i) {
        const int rc = typedReal(o, i, want, &values[i]);
        if (rc != 0) return rc;
    }
    return 0;
}

std::string numbered(const char *base, int k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%-d", base, k);
    return buf;
}

} // namespace

extern "C" {

int kx_GetObjectLengthReal(kx_OBJ o, int n, double *value) { return typedReal(o, n, Dim::Length, value); }
int kx_GetObjectInverseLengthReal(kx_OBJ o, int n, double *value) {
    return typedReal(o, n, Dim::InverseLength, value);
}
int kx_GetObjectDimensionlessReal(kx_OBJ o, int n, double *value) {
    return typedReal(o, n, Dim::None, value);
}
int kx_GetObjectLengthReals(kx_OBJ o, int n, double *values) { return typedReals(o, n, Dim::Length, values); }
int kx_GetObjectDimensionlessReals(kx_OBJ o, int n, double *values) {
    return typedReals(o, n, Dim::None, values);
}

int kx_RenameObjects(SDAH *list, const char *base, int first, SDAH *clashes) {
    kx_RedimSDAH(clashes, 0);
    if (!base) base = "";
    if (std::strpbrk(base, ".,;:/*?(){}+-^\"")) return 1;
    // A blank or a control character makes no name either; refusing it here
    // keeps the objects from being left under their temporary names.
    for (const char *c = base; *c; ++c)
        if (std::isspace(static_cast<unsigned char>(*c)) || std::iscntrl(static_cast<unsigned char>(*c)))
            return 1;
    const int count = list ? list->count : 0;
    if (count == 0) return 0;
    for (int i = 0; i < count; ++i)
        if (!list->data[i] || kx_IsSystemObject(list->data[i])) return 3;
    kx_MODEL model = kx_GetObjectModel(list->data[0]);
    // A negative number would put its minus sign into the names; numbers
    // past the integer range make no names at all. Both are refused before
    // any object takes a temporary name.
    if (first < 0) return 1;
    if (count - 1 > INT_MAX - first) return 2;
    const int last = first + (count - 1);
    char chosen[64] = "";
    if (*base) {
        // Names over the object-name limit are refused like names in use.
        if (!kx_IsNameSetUnique(model, base, first, last, list, 2)) {
            for (int i = 0; i < count; ++i) {
                kx_OBJ holder = kx_GetObjectFromName(model, numbered(base, first + i).c_str());
                if (holder && !kx_IsInSDAH(list, holder)) kx_AppendToSDAH(clashes, holder);
            }
            return 2;
        }
        std::snprintf(chosen, sizeof chosen, "%s", base);
    } else if (!kx_MakeUniqueNameSet(model, "", first, last, list, chosen)) {
        return 2;
    }
    // The temporary names are a letter code and a number, free in the
    // model; they must not be final names either, or an object would be
    // renamed to the name it already has. A letter code and a number meet a
    // final name only when the code is the chosen base without its trailing
    // digits; a longer code from that one cannot.
    char temp[64] = "";
    if (!kx_MakeUniqueNameSet(model, "", 1, count, nullptr, temp)) return 2;
    size_t stem = std::strlen(chosen);
    while (stem > 0 && std::isdigit(static_cast<unsigned char>(chosen[stem - 1]))) --stem;
    if (std::strlen(temp) == stem && std::strncmp(temp, chosen, stem) == 0) {
        char longer[64] = "";
        if (!kx_MakeUniqueNameSet(model, temp, 1, count, nullptr, longer)) return 2;
        std::memcpy(temp, longer, sizeof temp);
    }
    std::vector<std::string> before;
    for (int k = 0; k < count; ++k)
        before.emplace_back(kx_GetObjectName(list->data[k]));
    bool renamed = true;
    for (int k = 0; k < count && renamed; ++k)
        renamed = kx_SetObjectName(list->data[k], numbered(temp, k + 1).c_str()) == 0;
    for (int k = 0; k < count && renamed; ++k)
        renamed = kx_SetObjectName(list->data[k], numbered(chosen, first + k).c_str()) == 0;
    if (renamed) return 0;
    // A name the checks above let through was refused: every object gets
    // its own name back, none is left under a temporary one.
    for (int k = 0; k < count; ++k)
        kx_SetObjectName(list->data[k], numbered(temp, k + 1).c_str());
    for (int k = 0; k < count; ++k)
        kx_SetObjectName(list->data[k], before[size_t(k)].c_str());
    return 2;
}

int kx_RemoveDuplicateEntities(SDAH *list) {
    if (!list) return 0;
    std::vector<kx_OBJ> kept;
    for (int i = 0; i < list->count; ++i) {
        bool seen = false;
        for (kx_OBJ o : kept)
            seen = seen || o == list->data[i];
        if (!seen) kept.push_back(list->data[i]);
    }
    if (int(kept.size()) < list->count) {
        kx_RedimSDAH(list, int(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i)
            list->data[i] = kept[i];
    }
    return list->count;
}

int kx_QualifyObjectsWRTPattern(const SDAH *list, const char *pattern, int flag) {
    if (!pattern || !*pattern) return list && list->count > 0 ? 0 : 1;
    size_t cur = 0, group = std::string::npos;
    const size_t len = std::strlen(pattern);
    if (pattern[0] == '(') {
        group = 0;
        cur = 1;
    }
    const int n = list ? list->count : 0;
    for (int i = 0; i < n; ++i) {
        if (cur >= len) return 0;
        if (!kx_CanServeAs(list->data[i], pattern[cur], flag)) return 0;
        size_t next = cur + 1;
        if (next < len && pattern[next] == '(') {
            group = next;
            next = next + 1;
        } else if (next < len && pattern[next] == ')') {
            next = group == std::string::npos ? 1 : group + 1;
        }
        cur = next;
    }
    return 1;
}

char kx_GetTargetSubClass(kx_OBJ o) {
    if (o == kx_DEFAULTOBJECT) return 'p';
    if (o == kx_PLANEX0OBJECT || o == kx_PLANEY0OBJECT || o == kx_PLANEZ0OBJECT) return 'a';
    const char s = kx_GetObjectSubClass(o);
    if (s == 'F') return 'a';
    if (s == 'S' || s == 'e' || s == 'm' || s == 'r') return 'p';
    return s;
}

} // extern "C"
