// The entity type table, its lookups, support patterns and the pattern
// letter service.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/kx_internal.h"
#include "core/pattern_util.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/object.h"

using kxi::TF_DRAGGABLE;
using kxi::TF_SUPPORTED;
using kxi::TF_VISIBLE;
using kxi::TF_WEIGHT;

// A macro, so that the exported string and the objectLetters table are built from the same literal
// and cannot drift apart.
#define OBJECT_LETTERS "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ"
extern "C" const char kx_PATTERN_CHARS_OBJECT[] = OBJECT_LETTERS;

namespace {

#define ROW(num, id, name, cls, sub, flags, pattern, ops) {name, num, cls, sub, flags, pattern, ops},
// Not const: prepareTypeTable sorts the rows by name, and flags and patterns change at run time.
// The row with the null name ends the count of types and has to stay last, so it is left out of
// the sort.
kxi::TypeRec typeTable[] = {
#include "entity_type_table.inc"
    {nullptr, -1, 0, '0', 0, "", 0}};
#undef ROW

// The generated names must agree with the tables they come from: a row
// renumbered or renamed without regenerating kxkernel/entity_ids.h stops the
// compile here (build the target kx_vocabulary).
#define ROW(num, id, name, cls, sub, flags, pattern, ops)                                                  \
    static_assert(KX_TYPE_##id == (num), "entity_ids.h disagrees with the entity type table");          \
    static_assert((cls) >= 0 && (cls) < KX_NCLASSES, "entity type of no class");                        \
    static_assert((ops) >= 0 && (ops) < KX_NCLASSOPS, "entity type of no class-operations record");
#include "entity_type_table.inc"
#undef ROW
#define CLASS(num, id, meaning) static_assert(KX_CLASS_##id == (num), "entity_ids.h disagrees with the class table");
#include "class_table.inc"
#undef CLASS
#define OPS(num, id, meaning)                                                                              \
    static_assert(KX_OPS_##id == (num), "entity_ids.h disagrees with the class-operations table");
#include "class_ops_table.inc"
#undef OPS
// The one extra record is the terminating row.
static_assert(std::size(typeTable) == KX_NTYPES + 1, "entity_ids.h counts another number of types");

struct LetterRec {
    char letter;
    const char *description;
    const char *accepted;
    const char *strict;
};
#define LETTER(l, d, a, s) {l, d, a, s},
const LetterRec letterTable[] = {
#include "pattern_letters.inc"
};
#undef LETTER

const char subclassOrder[] = "permSlcnsoLyxaFqwkvhfIGNW0";

int nTypes = 0;
int typeIndex[195];
// The record of each type number, null for a number without a type: what
// typeRec gives, looked up in one step (types are asked about for every
// object made, read and evaluated).
const kxi::TypeRec *typeByNumber[195];
// Until this is set, typePosition gives -1 for every number, and typeRec finds only null pointers.
bool prepared = false;

// Gives the order that the table is sorted by and that kx_GetTypeNo searches by; the two must use
// the same comparison or the search misses names. A name that is the beginning of another sorts
// before it.
int lowerCompare(const char *a, const char *b) {
    for (;; ++a, ++b) {
        // ASCII case folding: type names are ASCII and the process locale
        // has no say.
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// The table's first record of each letter, by the letter's byte (every
// support of every record read asks for its letter's record).
const LetterRec *letterRec(char c) {
    static const std::array<int16_t, 256> index = [] {
        std::array<int16_t, 256> ix;
        ix.fill(-1);
        // Filled from the back, so that for a letter with several records the first one is written
        // last and stays.
        for (size_t i = std::size(letterTable); i-- > 0;)
            ix[static_cast<unsigned char>(letterTable[i].letter)] = int16_t(i);
        return ix;
    }();
    const int i = index[static_cast<unsigned char>(c)];
    return i < 0 ? nullptr : &letterTable[i];
}

// Counts of the letters of a pattern by category, before the first "(" or
// over the whole pattern.
struct LetterCounts {
    int objects = 0, reals = 0, ints = 0, strings = 0;
};

// Brackets fall in no category. For a pattern "pp(f)" the fixed part gives 2 objects and 0 reals,
// the whole pattern 2 objects and 1 real.
LetterCounts countLetters(const char *p, bool fixedOnly) {
    LetterCounts c;
    for (; *p; ++p) {
        if (*p == '(' && fixedOnly) break;
        if (kxi::isObjectLetter(*p)) ++c.objects;
        else if (kxi::isValueLetter(*p)) ++c.reals;
        else if (kxi::isIntegerLetter(*p)) ++c.ints;
        else if (kxi::isStringLetter(*p)) ++c.strings;
    }
    return c;
}

} // namespace

namespace kxi {

void prepareTypeTable() {
    if (!prepared) {
        nTypes = 0;
        while (typeTable[nTypes].name) ++nTypes;
        // The sort has to come before the two lookup tables are filled, since they hold positions
        // in the sorted table and pointers to its rows. It runs once; the rest is done on each
        // call, so calling again marks every type as supported.
        std::sort(typeTable, typeTable + nTypes,
                  [](const TypeRec &a, const TypeRec &b) { return lowerCompare(a.name, b.name) < 0; });
        prepared = true;
    }
    std::fill(std::begin(typeIndex), std::end(typeIndex), -1);
    std::fill(std::begin(typeByNumber), std::end(typeByNumber), nullptr);
    for (int i = 0; i < nTypes; ++i) {
        if (typeTable[i].number >= 0 && typeTable[i].number < 195) {
            typeIndex[typeTable[i].number] = i;
            typeByNumber[typeTable[i].number] = &typeTable[i];
        }
        typeTable[i].flags |= TF_SUPPORTED;
    }
}

void markAllTypesSupported(bool on) {
    for (int i = 0; i < nTypes; ++i) {
        if (on) typeTable[i].flags |= TF_SUPPORTED;
        else typeTable[i].flags &= uint8_t(~TF_SUPPORTED);
    }
}

void setTypeSupported(int typeNo, bool on) {
    // A number without a type, or a call before the table is prepared, changes nothing.
    const int pos = typePosition(typeNo);
    if (pos < 0) return;
    if (on) typeTable[pos].flags |= TF_SUPPORTED;
    else typeTable[pos].flags &= uint8_t(~TF_SUPPORTED);
}

int typePosition(int typeNo) {
    if (!prepared || typeNo < 0 || typeNo > 193) return -1;
    return typeIndex[typeNo];
}

const TypeRec *typeRec(int typeNo) {
    // Numbers past 193 have no record, as typePosition says.
    return static_cast<unsigned>(typeNo) <= 193u ? typeByNumber[typeNo] : nullptr;
}

int subclassIndex(char letter) {
    // The position of each letter in subclassOrder, -1 for the others.
    static const std::array<int8_t, 256> position = [] {
        std::array<int8_t, 256> ix;
        ix.fill(-1);
        // strlen leaves out the terminator, so a zero character gives -1 instead of a position.
        // 'p' gives 0 and 'S' gives 4.
        for (size_t i = std::strlen(subclassOrder); i-- > 0;)
            ix[static_cast<unsigned char>(subclassOrder[i])] = int8_t(i);
        return ix;
    }();
    return position[static_cast<unsigned char>(letter)];
}

} // namespace kxi

namespace {

// The letter categories as tables, read once a letter (the pattern letters
// are looked at for every value of every object made or read).
struct LetterSet {
    bool has[256] = {};
    // The loop stops before the terminator, so a zero character belongs to no set, unlike with
    // strchr, which would find it.
    constexpr explicit LetterSet(const char *letters) {
        for (; *letters; ++letters)
            has[static_cast<unsigned char>(*letters)] = true;
    }
    bool operator()(char c) const { return has[static_cast<unsigned char>(c)]; }
};
constexpr LetterSet valueLetters("dtfK");
constexpr LetterSet objectLetters(OBJECT_LETTERS);
constexpr LetterSet integerLetters("iTb");

} // namespace

namespace kxi {

bool isValueLetter(char c) { return valueLetters(c); }
bool isObjectLetter(char c) { return objectLetters(c); }
bool isIntegerLetter(char c) { return integerLetters(c); }
bool isStringLetter(char c) { return c == 'g'; }

} // namespace kxi

extern "C" {

int kx_NTypes(void) {
    if (!prepared) kxi::prepareTypeTable();
    return nTypes;
}

// A binary search, which relies on the table being sorted by lowerCompare; upper and lower case
// therefore match. Null and unknown names give -1.
int kx_GetTypeNo(const char *name) {
    if (!name) return -1;
    if (!prepared) kxi::prepareTypeTable();
    int lo = 0, hi = nTypes - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = lowerCompare(name, typeTable[mid].name);
        if (c == 0) return typeTable[mid].number;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

const char *kx_GetTypeName(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? r->name : nullptr;
}

int kx_GetTypeClass(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? r->cls : 0;
}

char kx_GetTypeSubClass(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? r->subclass : '0';
}

// A number without a record counts as supported, while the other flag queries here answer 0 for
// it.
int kx_IsSupportedType(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? ((r->flags & TF_SUPPORTED) ? 1 : 0) : 1;
}

int kx_IsVisibleType(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r && (r->flags & TF_VISIBLE) ? 1 : 0;
}

int kx_IsDraggableType(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r && (r->flags & TF_DRAGGABLE) ? 1 : 0;
}

int kx_IsWeightType(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r && (r->flags & TF_WEIGHT) ? 1 : 0;
}

int kx_GetTypePattern(int type, char *buf) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    const char *p = r ? r->pattern : "";
    const size_t n = std::strlen(p);
    if (buf) {
        // At most 26 characters and the terminator are written, so the buffer needs 27 bytes. The
        // result is the full length of the pattern, and a null buffer just asks for it.
        const size_t k = n < 26 ? n : 26;
        std::memcpy(buf, p, k);
        buf[k] = '\0';
    }
    return int(n);
}

int kx_SetTypePattern(int type, const char *pattern) {
    const int pos = kxi::typePosition(type);
    if (pos < 0 || !pattern || std::strlen(pattern) > 25) return 0;
    std::snprintf(typeTable[pos].pattern, sizeof typeTable[pos].pattern, "%s", pattern);
    // Patterns parsed earlier would still describe the old text, so they are dropped as soon as
    // the table changes.
    kxi::forgetParsedPatterns();
    return 1;
}

int kx_ListAllTypes(SDAI *list) {
    const int n = kx_NTypes();
    if (kx_RedimSDAI(list, n) != 0) return 0;
    // The numbers come out in the order of the type names, as the table is sorted, not in rising
    // order.
    for (int i = 0; i < n; ++i) list->data[i] = typeTable[i].number;
    return n;
}

int kx_ListTypesToFile(FILE *file) {
    const int n = kx_NTypes();
    if (!file) return n;
    // Rounds up to whole rows for four columns filled downwards: n = 10 gives 3 rows, and the
    // first row shows types 1, 4 and 7. Here t is a type number, not a position in the table.
    const int rows = (n - 1) / 4 + 1;
    for (int i = 1; i <= rows; ++i) {
        for (int k = 0; k < 4; ++k) {
            const int t = i + k * rows;
            if (t < n) std::fprintf(file, "%3d %-13s", t, kx_GetTypeName(t));
        }
        std::fprintf(file, "\n");
    }
    return n;
}

void kx_PatternCharService(char letter, int strict, char *accepted, char *description) {
    const LetterRec *r = letterRec(letter);
    const char *set = "";
    const char *desc = "";
    if (r) {
        desc = r->description;
        // A letter without a strict set falls back on its accepted set, even when strict is asked
        // for.
        set = (strict && r->strict[0]) ? r->strict : r->accepted;
    }
    // The copies are not bounded, so the caller's buffers must be large enough for the longest
    // entry of the letter table.
    if (accepted) std::strcpy(accepted, set);
    if (description) std::strcpy(description, desc);
}

char kx_SubClassNameToPatternToken(const char *description) {
    if (!description) return 0;
    if (std::strcmp(description, "real") == 0) return 'f';
    // When several letters share a description, the one that comes first in
    // kx_PATTERN_CHARS_OBJECT is returned.
    for (const char *p = kx_PATTERN_CHARS_OBJECT; *p; ++p) {
        const LetterRec *r = letterRec(*p);
        if (r && std::strcmp(r->description, description) == 0) return *p;
    }
    return 0;
}

int kx_CanServeAs(kx_OBJ obj, char letter, int strict) {
    if (!obj) return 0;
    // Each handle tested below is a system object: one test passes over them
    // for every other object.
    if (kx_IsSystemObject(obj)) {
        if (obj == kx_INVALIDOBJECT) return 1;
        // The letter is tested for zero first because strchr also matches the terminator and would
        // accept it.
        if (obj == kx_DEFAULTOBJECT) return (letter && std::strchr("pcjJvkhFB", letter)) ? 1 : 0;
        if (obj == kx_BEAD0OBJECT || obj == kx_BEAD1OBJECT) return (letter && std::strchr("erW", letter)) ? 1 : 0;
        if (kx_WhichSystemPlane(obj)) return (letter && std::strchr("ajJOA", letter)) ? 1 : 0;
        if (obj == kx_UNIFORM_OBJECT) return letter == 'k' ? 1 : 0;
        return 0;
    }
    if (obj->type == KX_TYPE_LSOBJECT) return 1; // an LSObject stands for whatever its list selects
    const LetterRec *r = letterRec(letter);
    // A letter without a record accepts nothing but the objects already let through above.
    const char *set = r ? ((strict && r->strict[0]) ? r->strict : r->accepted) : "";
    const kxi::TypeRec *t = kxi::typeRec(obj->type);
    const char sub = t ? t->subclass : '0';
    return (sub && std::strchr(set, sub)) ? 1 : 0;
}

// Counts up to the first "(", as the three functions after it do for their categories; letters
// behind a group are not counted.
int kx_NFixedSupports(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? countLetters(r->pattern, true).objects : 0;
}

int kx_NFixedReals(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? countLetters(r->pattern, true).reals : 0;
}

int kx_NFixedIntegers(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? countLetters(r->pattern, true).ints : 0;
}

int kx_NFixedStrings(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? countLetters(r->pattern, true).strings : 0;
}

// Reads the whole pattern, so a repeatable group counts once: "p(S)" gives 2 here and 1 from
// kx_NFixedSupports.
int kx_MinSupportsRequired(int type) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    return r ? countLetters(r->pattern, false).objects : 0;
}

int kx_HasVariableRealSups(int type, int *fixedSupports, int *fixedReals, char *group) {
    const kxi::TypeRec *r = kxi::typeRec(type);
    const char *p = r ? r->pattern : "";
    const char *open = std::strchr(p, '(');
    int sups = 0, reals = 0;
    if (!open) {
        const LetterCounts c = countLetters(p, false);
        sups = c.objects;
        reals = c.reals;
        if (group) group[0] = '\0';
    } else {
        const char *close = std::strchr(open, ')');
        // A group that is never closed is taken to run to the end of the pattern.
        if (!close) close = open + std::strlen(open);
        if (group) {
            const size_t n = std::min<size_t>(size_t(close - open - 1), 26);
            std::memcpy(group, open + 1, n);
            group[n] = '\0';
        }
        // Count the pattern without the first group and its parentheses.
        for (const char *q = p; *q; ++q) {
            // Letters behind the group do count here, unlike in kx_NFixedSupports: "p(Sf)d" gives
            // the group "Sf", 1 support and 1 real.
            if (q >= open && q <= close) continue;
            if (kxi::isObjectLetter(*q)) ++sups;
            else if (kxi::isValueLetter(*q)) ++reals;
        }
    }
    if (fixedSupports) *fixedSupports = sups;
    if (fixedReals) *fixedReals = reals;
    return open ? 1 : 0;
}

int kx_GetObjectSupportIndex(kx_OBJ obj, const char *letters) {
    if (!obj || !letters) return 0;
    const kxi::TypeRec *r = kxi::typeRec(obj->type);
    if (!r) return 0;
    int before = 0;
    for (const char *p = r->pattern; *p; ++p) {
        // The result is one more than the number of object letters before the first match, and 0
        // when nothing matches. In "dpS" a search for "S" gives 2, because 'd' is a value letter
        // and is not counted.
        if (std::strchr(letters, *p) && *p != '(' && *p != ')') return before + 1;
        if (kxi::isObjectLetter(*p)) ++before;
    }
    return 0;
}

} // extern "C"
