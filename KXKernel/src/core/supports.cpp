// Supports and attached reals: the SDARS list, its mapping onto the support
// pattern, and the object-level readers and setters that keep dependent
// links and variable-length list sizes consistent.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/slab_pool.h"
#include "core/cycle_guard.h"
#include "core/kx_internal.h"
#include "core/pattern_util.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/object.h"

namespace kxi {

namespace {

// Cuts the type's pattern text into the part before the first bracket and one group per bracketed
// list, then works out the counts and positions that the argument lookups below use, so that they
// need not scan the text again. A bracket without its closing partner ends the splitting, and its
// text becomes no group.
Pattern parse(int type) {
    Pattern p;
    char buf[32];
    kx_GetTypePattern(type, buf);
    const char *s = buf;
    // Opening brackets are counted on their own, apart from the groups, because listSize checks a
    // list number against this count.
    for (const char *q = s; *q; ++q)
        if (*q == '(') ++p.opens;
    const char *open = std::strchr(s, '(');
    p.fixed.assign(s, open ? size_t(open - s) : std::strlen(s));
    while (open) {
        const char *close = std::strchr(open, ')');
        if (!close) break;
        p.groups.emplace_back(open + 1, size_t(close - open - 1));
        open = std::strchr(close, '(');
    }
    auto count = [](const std::string &text) {
        PartCounts c;
        for (char ch : text) {
            c.sdars += storeOf(ch) == 2;
            c.values += isValueLetter(ch);
            c.objects += isObjectLetter(ch);
        }
        return c;
    };
    p.fixedCounts = count(p.fixed);
    int at = 0;
    // The position advances on SDARS letters alone, so what is stored is an index into the
    // object's items and not into the pattern text. With three SDARS letters in the order value,
    // object, value, the value places are 0 and 2 and the object place is 1.
    for (char ch : p.fixed) {
        if (storeOf(ch) != 2) continue;
        if (isObjectLetter(ch)) {
            p.fixedObjectAt.push_back(at);
            p.fixedObjectLetters += ch;
        }
        if (isValueLetter(ch)) {
            p.fixedValueAt.push_back(at);
            p.fixedValueLetters += ch;
        }
        ++at;
    }
    p.relabel = std::strchr(s, 'v') != nullptr;
    // Writes one character for every pattern letter, with a dash for letters kept outside the
    // SDARS, so that the result lines up index for index with the text it was made from.
    auto kinds = [](const std::string &text) {
        std::string k;
        for (char ch : text)
            k += storeOf(ch) != 2 ? '-' : isObjectLetter(ch) ? 'o' : isValueLetter(ch) ? 'v' : '-';
        return k;
    };
    p.fixedKinds = kinds(p.fixed);
    for (const std::string &g : p.groups)
        p.groupKinds.push_back(kinds(g));
    for (const std::string &g : p.groups)
        p.counts.push_back(count(g));
    return p;
}

// The parsed pattern of each type number, made on first use.
struct ParsedPatterns {
    // One entry more than KX_NTYPES, because type numbers from 0 up to and including KX_NTYPES are
    // accepted as indexes.
    Pattern pattern[KX_NTYPES + 1];
    bool made[KX_NTYPES + 1] = {};
};
ParsedPatterns parsed;

} // namespace

namespace {

// The pattern parsed on its type's first use, or the empty pattern of a
// number beyond the types.
[[gnu::noinline]] const Pattern &parseFirst(int type) {
    // A number out of range gets a shared empty pattern without fixed letters or lists, so callers
    // can go on without a null test and simply find no arguments.
    if (type < 0 || type > KX_NTYPES) {
        static const Pattern none;
        return none;
    }
    parsed.pattern[type] = parse(type);
    // Set after the assignment, so an entry counts as made only once its pattern is complete.
    parsed.made[type] = true;
    return parsed.pattern[type];
}

} // namespace

// Returns a reference into the shared table, not a copy. It stays usable while the caller works on
// the object, but its contents are replaced if the table is forgotten and the same type is parsed
// again.
const Pattern &parsePattern(int type) {
    if (type >= 0 && type <= KX_NTYPES && parsed.made[type]) return parsed.pattern[type];
    return parseFirst(type);
}

// Gives the item indexes of count consecutive value arguments starting at n, when they all lie in
// the fixed part. With value places 0, 2 and 3, n = 1 and count = 2 give 2 and 3. False can come
// after some indexes were already written, so the output may be used only on true.
bool fixedRealItems(kx_OBJ o, int n, int count, int *items) {
    if (n < 0 || n + count > o->sups.reals + o->sups.realSupports) return false;
    const Pattern &p = parsePattern(o->type);
    if (n + count > int(p.fixedValueAt.size())) return false;
    const int held = o->sups.reals + o->sups.supports; // the items the object holds
    // An object may hold fewer items than its pattern names, so every place is also checked
    // against the items really there.
    for (int k = 0; k < count; ++k) {
        items[k] = p.fixedValueAt[size_t(n + k)];
        if (items[k] >= held) return false;
    }
    return true;
}

// A shortcut for a fixed value argument stored as a plain number. False is not necessarily an
// error: the argument may be a real support or lie in a list, which the general readers handle.
// The output is untouched in that case.
bool fixedRealLiteral(kx_OBJ o, int n, double *value) {
    if (n < 0 || n >= o->sups.reals + o->sups.realSupports) return false;
    const Pattern &p = parsePattern(o->type);
    if (n >= int(p.fixedValueAt.size())) return false;
    const int i = p.fixedValueAt[size_t(n)];
    if (i >= o->sups.reals + o->sups.supports || o->sups.items[i].kind != KXRS_LITERAL) return false;
    // Counts the same work as mapArgument does for a fixed argument, so the total does not depend
    // on which way a value was read.
    countWork(KXW_PATTERN_LETTERS, 1 + p.fixed.size());
    *value = o->sups.items[i].value.real;
    return true;
}

// Counts several fixed reads at once. Three reads on a type with four fixed letters add 3 * (1 +
// 4) = 15, the same as three separate lookups through mapArgument.
void countFixedArguments(kx_OBJ o, int reads) {
    if (reads > 0) countWork(KXW_PATTERN_LETTERS, uint64_t(reads) * (1 + parsePattern(o->type).fixed.size()));
}

// Clears the flags and leaves the old patterns in place. Each one is replaced when its type is
// next asked for.
void forgetParsedPatterns() {
    for (bool &m : parsed.made)
        m = false;
}

int countStore(const std::string &s, int store) {
    int n = 0;
    for (char c : s)
        if (storeOf(c) == store) ++n;
    return n;
}

bool hasStore(const std::string &s, int store) { return countStore(s, store) > 0; }

// Answers 0 for an object without stored sizes and for a list number the pattern does not have, so
// loops over a list's items simply do not run.
int listSize(kx_OBJ o, int j) {
    const int32_t *sizes = objListSizes(o);
    if (!sizes || j < 0 || j >= parsePattern(o->type).opens) return 0;
    return sizes[j];
}

int headIntegerCount(int type) {
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_CURVE:
        return 2;
    case KX_CLASS_SURFACE:
        return 5;
    case KX_CLASS_SOLID:
        return 7;
    case KX_CLASS_COMPOSITE:
    case KX_CLASS_TRIMESH:
        return 1;
    default:
        return 0;
    }
}

// The index of an entry in the result is the index of the item in the SDARS, and its list is -1
// for the fixed part. Two fixed letters and a list of three one-letter items give five entries,
// the last three marked with that list. The list named by extraList is expanded by extra items
// beyond its stored size.
std::vector<ExpandedLetter> expandSdarsLetters(kx_OBJ o, const Pattern &p, int extraList, int extra) {
    std::vector<ExpandedLetter> out;
    for (char c : p.fixed)
        if (storeOf(c) == 2) out.push_back({c, -1});
    for (int j = 0; j < int(p.groups.size()); ++j) {
        const int n = listSize(o, j) + (j == extraList ? extra : 0);
        for (int k = 0; k < n; ++k)
            for (char c : p.groups[size_t(j)])
                if (storeOf(c) == 2) out.push_back({c, j});
    }
    countWork(KXW_PATTERN_LETTERS, out.size());
    return out;
}

// Rebuilds the three counts from the item kinds. The number of items must come from the caller,
// because itemCount adds up the very fields that are cleared here. Real supports are counted twice
// over, once among the supports and once on their own.
void recountSdars(SDARS *list, int nItems) {
    list->reals = list->supports = list->realSupports = 0;
    for (int i = 0; i < nItems; ++i) {
        const uint8_t k = list->items[i].kind;
        if (k == KXRS_LITERAL)
            list->reals++;
        else if (k & 1) {
            list->supports++;
            if (k == KXRS_REAL_SUPPORT) list->realSupports++;
        }
    }
}

// Decides whether an item may stand at a place with the given letter; letter 0 means a place the
// pattern does not name. Returns 0 when it may. The setters ask this before they write to the undo
// journal, so a refused item leaves the object and the journal as they were.
int supportItemRefusal(kx_OBJ o, char letter, const s_RealSupItem &it) {
    bool fits = false;
    const Pattern &p = parsePattern(o->type);
    if (!letter && p.fixedCounts.sdars == 0 && p.groups.empty())
        // A type whose pattern names no arguments (a Formula) keeps its
        // operands, written in its expression, outside the pattern.
        fits = it.kind == KXRS_LITERAL || it.kind == KXRS_SUPPORT || it.kind == KXRS_REAL_SUPPORT;
    else if (it.kind == KXRS_LITERAL)
        fits = !isObjectLetter(letter);
    else if (it.kind == KXRS_REAL_SUPPORT && isValueLetter(letter))
        fits = it.value.obj && !kx_IsSystemObject(it.value.obj) &&
               kx_GetObjectClass(it.value.obj) == KX_CLASS_REAL;
    else if ((it.kind == KXRS_SUPPORT || it.kind == KXRS_REAL_SUPPORT) && isObjectLetter(letter))
        fits = kx_CanServeAs(it.value.obj, letter, 0) != 0;
    if (!fits) return KX_ERR_CANNOT_SERVE;
    // The cycle test comes last and is skipped for literals, which refer to no object and so
    // cannot close a loop of supports.
    return (it.kind & 1) ? supportCycleRefusal(o, it.value.obj) : 0;
}

} // namespace kxi

namespace {

using kxi::Pattern;

// Real supports are already part of the supports count, so adding realSupports here would count
// them twice.
int itemCount(const SDARS *l) { return l->reals + l->supports; }

bool inCategory(char c, bool objectLetters) {
    return objectLetters ? kxi::isObjectLetter(c) : kxi::isValueLetter(c);
}

// Index of the last list whose item letters hold an SDARS letter (of the
// given category, or of either when category < 0); -1 when none.
int lastSdarsList(const Pattern &p, int category) {
    // Searched from the end because new items are appended after all existing ones. Only the last
    // list with SDARS letters can take them without moving the items of another list; later lists
    // without such letters do not matter.
    for (int j = int(p.groups.size()) - 1; j >= 0; --j)
        for (char c : p.groups[size_t(j)]) {
            if (category < 0 && kxi::storeOf(c) == 2) return j;
            if (category >= 0 && inCategory(c, category == 1)) return j;
        }
    return -1;
}

// The null and system-object tests must come before the type is read.
bool isRealClass(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetTypeClass(o->type) == KX_CLASS_REAL; }

// Grows the block geometrically (its real size comes from the allocator, so
// lists resized exactly elsewhere stay valid) and counts only the new item:
// a long list is built in linear time.
constexpr size_t kFirstItems = 3;

// Adds the item and updates the counts, but knows nothing of patterns, list sizes, dependents or
// undo. The result is the start of the block, not the new item, or null when nothing was added.
// The block may move, so item pointers taken earlier must not be used afterwards.
s_RealSupItem *appendItem(SDARS *l, const s_RealSupItem &it) {
    const int n = itemCount(l);
    if (n == INT32_MAX) return nullptr;
    s_RealSupItem *p = l->items;
    if (!p || kxb::blockCapacity(p) < sizeof(s_RealSupItem) * size_t(n + 1)) {
        // A record's list starts with room for three items (a point's
        // coordinates): most lists are short and are built one item at a
        // time, and a larger first block would cost every point of a
        // large model its memory.
        const size_t want = std::max<size_t>({size_t(n) + 1, size_t(n) + size_t(n) / 2, kFirstItems});
        // From an empty list this asks for 3 items, from 4 held items for max(5, 6, 3) = 6, and
        // from 6 for 9. The first term guarantees room for the new item where half of a small
        // count rounds down to nothing.
        p = static_cast<s_RealSupItem *>(kxb::blockRealloc(l->items, sizeof(s_RealSupItem) * want));
        if (!p) return nullptr;
        l->items = p;
    }
    p[n] = it;
    if (it.kind == KXRS_LITERAL)
        l->reals++;
    else if (it.kind & 1) {
        l->supports++;
        if (it.kind == KXRS_REAL_SUPPORT) l->realSupports++;
    }
    return p;
}

s_RealSupItem literal(double v) {
    s_RealSupItem it{};
    it.value.real = v;
    it.kind = KXRS_LITERAL;
    return it;
}

// The kind is taken from the object's class at this moment: an object of the real class becomes a
// real support, while null, system objects and other classes become plain supports. The kind
// decides later whether the item is counted and read as a value.
s_RealSupItem supportItem(kx_OBJ o) {
    s_RealSupItem it{};
    it.value.obj = o;
    it.kind = isRealClass(o) ? KXRS_REAL_SUPPORT : KXRS_SUPPORT;
    return it;
}

// The growth rule: append a real or support past the end of the list.
// 0 appended; 4 refused (the list found has items of several members);
// 2 no memory.
int growAppend(kx_OBJ o, const s_RealSupItem &it) {
    // Does not journal the change or link dependents. Callers write the undo record before the
    // call and link a new support after it, and only when the result is 0.
    const Pattern &p = kxi::parsePattern(o->type);
    const int j = lastSdarsList(p, -1);
    const int before = j >= 0 ? kxi::listSize(o, j) : 0;
    if (j >= 0) {
        // A list size counts whole items. One appended entry would be only a part of an item with
        // several letters, and the size could no longer describe the stored entries.
        if (p.groups[size_t(j)].size() > 1) return KX_ERR_LIST_SHAPE;
        // The size is stored even when its attribute is refused: the list
        // goes back to its old size, so that it still counts its items.
        const int rc = kxi::setListSize(o, j, before + 1);
        if (rc) {
            kxi::setListSize(o, j, before);
            return rc;
        }
    }
    if (appendItem(&o->sups, it)) return 0;
    // The size was raised before the item was stored, so it is put back when there is no memory. A
    // list of 4 that went to 5 returns to 4 and still agrees with its items.
    if (j >= 0) kxi::setListSize(o, j, before);
    return KX_ERR_OUT_OF_MEMORY;
}

// The pattern letter of list index i of the object's SDARS: within the
// expanded pattern its letter; past it, the letters of the last list that
// holds SDARS letters, repeated (where the setters grow the list); 0 past a
// pattern without such a list.
char letterAtIndex(kx_OBJ o, int i) {
    if (i < 0) return 0;
    const Pattern &p = kxi::parsePattern(o->type);
    auto sdarsLetters = [](const std::string &text) {
        std::string out;
        for (char c : text)
            if (kxi::storeOf(c) == 2) out += c;
        return out;
    };
    int64_t pos = 0;
    const std::string fixed = sdarsLetters(p.fixed);
    if (i < int64_t(fixed.size())) return fixed[size_t(i)];
    pos = int64_t(fixed.size());
    for (int g = 0; g < int(p.groups.size()); ++g) {
        const std::string item = sdarsLetters(p.groups[size_t(g)]);
        // The number of entries this list takes up. With two fixed letters and three items of two
        // letters the list covers indexes 2 to 7, and index 5 gives (5 - 2) % 2 = 1, the second
        // letter. A list without SDARS letters has span 0, so the division by its item size is not
        // reached.
        const int64_t span = int64_t(kxi::listSize(o, g)) * int64_t(item.size());
        if (i < pos + span) return item[size_t((i - pos) % int64_t(item.size()))];
        pos += span;
    }
    const int j = lastSdarsList(p, -1);
    if (j < 0) return 0;
    const std::string item = sdarsLetters(p.groups[size_t(j)]);
    // Here pos is the end of the whole expanded pattern, so the letters go on as if the last list
    // had more items. In a pattern that ends at index 8 with two letters an item, index 8 gives
    // the first letter and index 9 the second.
    return item[size_t((i - pos) % int64_t(item.size()))];
}

// The list index of the n-th support (kinds 1 and 3); -1 when none.
int supportIndex(kx_OBJ o, int n) {
    // Counts supports of both kinds in stored order. The counter moves only on supports, because
    // the kind test comes first in the condition.
    int seen = 0;
    for (int i = 0; i < itemCount(&o->sups); ++i)
        if ((o->sups.items[i].kind & 1) && seen++ == n) return i;
    return -1;
}

// Appending a support by the growth rule: the refusal of the rule itself
// (4, a list of several members an item) or of the support at the place it
// would take.
int appendRefusal(kx_OBJ o, const s_RealSupItem &it) {
    // Repeats the shape test of growAppend so that a support can be refused before anything is
    // journalled. growAppend keeps its own test because the functions that append reals call it
    // directly.
    const Pattern &p = kxi::parsePattern(o->type);
    const int j = lastSdarsList(p, -1);
    if (j >= 0 && p.groups[size_t(j)].size() > 1) return KX_ERR_LIST_SHAPE;
    return kxi::supportItemRefusal(o, letterAtIndex(o, itemCount(&o->sups)), it);
}

// A literal real must be a finite number: model text has no form for NaN or
// infinity (written, they read back as an undefined support name and the
// model could not be opened again).
bool badLiteral(const s_RealSupItem &it) { return it.kind == KXRS_LITERAL && !std::isfinite(it.value.real); }

// Position of the n-th SDARS argument of a category, past the end continuing
// into the last list that holds letters of that category. The position is
// counted from the letters of the fixed part and of one item of each list
// (an item's letters repeat), without expanding the record. Asked only for
// arguments past the fixed part (mapArgument answers those from the places
// kept with the pattern).
[[gnu::noinline]] bool mapArgumentWalk(kx_OBJ o, bool objectLetters, int n, int *index, char *letter) {
    if (n < 0) return false;
    const Pattern &p = kxi::parsePattern(o->type);
    uint64_t looked = 0;
    // Walks the letters of `text`, `reps` times, from SDARS position pos
    // with `seen` letters of the category before: true when the n-th is
    // among them.
    auto walk = [&](const std::string &text, const kxi::PartCounts &counts, int64_t reps, int64_t &pos,
                    int64_t &seen) {
        // Wide integers are used because list size times letters per item, added over several
        // lists, can exceed the range of int.
        const int64_t perItem = objectLetters ? counts.objects : counts.values, sdars = counts.sdars;
        ++looked;
        // When the wanted argument lies beyond this text, both running totals are moved on by
        // multiplication, without looking at the letters. A long list therefore costs no more to
        // pass than a short one.
        if (perItem == 0 || n >= seen + reps * perItem) {
            seen += reps * perItem;
            pos += reps * sdars;
            return false;
        }
        // Jumps straight to the item that holds the argument. With 2 arguments and 3 SDARS entries
        // passed, a list with 1 matching letter out of 2 per item and n = 7, the item is (7 - 2) /
        // 1 = 5 and its first entry is at 3 + 5 * 2 = 13.
        const int64_t item = (n - seen) / perItem;
        int64_t within = (n - seen) % perItem;
        pos += item * sdars;
        looked += text.size();
        for (char c : text) {
            if (kxi::storeOf(c) != 2) continue;
            // The countdown runs only on letters of the wanted category, while pos also moves past
            // the other SDARS letters of the item.
            if (inCategory(c, objectLetters) && within-- == 0) {
                if (index) *index = int(pos);
                if (letter) *letter = c;
                return true;
            }
            ++pos;
        }
        return false;
    };
    auto find = [&](int extraList, int extra) {
        int64_t pos = 0, seen = 0;
        if (walk(p.fixed, p.fixedCounts, 1, pos, seen)) return true;
        for (int j = 0; j < int(p.groups.size()); ++j)
            if (walk(p.groups[size_t(j)], p.counts[size_t(j)],
                     kxi::listSize(o, j) + (j == extraList ? extra : 0), pos, seen))
                return true;
        return false;
    };
    // The record is first searched at its stored sizes. Only an argument past its end leads to a
    // second search, in which the last suitable list is treated as longer. The object itself is
    // not changed.
    bool found = find(-1, 0);
    if (!found) {
        const int j = lastSdarsList(p, objectLetters ? 1 : 0);
        if (j >= 0) {
            int perItem = 0;
            for (char ch : p.groups[size_t(j)])
                if (inCategory(ch, objectLetters)) ++perItem;
            // This many additional items are enough even if nothing before the list matched: for n
            // = 5 and two matching letters an item, 5 / 2 + 1 = 3 items hold arguments 0 to 5.
            // perItem cannot be 0, because the list was chosen for having such a letter.
            found = find(j, n / perItem + 1);
        }
    }
    kxi::countWork(KXW_PATTERN_LETTERS, looked);
    return found;
}

// The fixed part's arguments, the most asked for, from the places kept
// with the pattern, without the walk's frame.
inline bool mapArgument(kx_OBJ o, bool objectLetters, int n, int *index, char *letter) {
    // True means that the pattern has a place for the argument, not that the object holds an item
    // there. Readers must compare the index with itemCount, while kx_SetObjectItem may grow the
    // list up to it. A negative n falls through to the walk, which refuses it.
    if (n >= 0) {
        const Pattern &p = kxi::parsePattern(o->type);
        const std::vector<int> &fixedAt = objectLetters ? p.fixedObjectAt : p.fixedValueAt;
        if (n < int(fixedAt.size())) {
            if (index) *index = fixedAt[size_t(n)];
            if (letter) *letter = (objectLetters ? p.fixedObjectLetters : p.fixedValueLetters)[size_t(n)];
            kxi::countWork(KXW_PATTERN_LETTERS, 1 + p.fixed.size());
            return true;
        }
    }
    return mapArgumentWalk(o, objectLetters, n, index, letter);
}

// Called once for each item stored, and undone by one unlinkDependent when that item goes. Places
// filled by default hold a null support and are passed over.
void linkDependent(kx_OBJ o, const s_RealSupItem &it) {
    if ((it.kind & 1) && it.value.obj) kx_AddDependent(it.value.obj, o);
}

void unlinkDependent(kx_OBJ o, const s_RealSupItem &it) {
    if ((it.kind & 1) && it.value.obj) kx_RemoveDependent(it.value.obj, o);
}

} // namespace

extern "C" {

// Works on a bare list: the value is not checked for being finite, and no list size, dependent or
// undo record is touched. Code that changes an object's own list should go through the object
// setters below.
s_RealSupItem *kx_AppendRealToSDARS(SDARS *list, double value) { return appendItem(list, literal(value)); }

s_RealSupItem *kx_AppendSuppToSDARS(SDARS *list, kx_OBJ obj) { return appendItem(list, supportItem(obj)); }

// Removes the first match seen from the chosen end and returns 1, or 0 when the object is not in
// the list. Other occurrences stay. No dependent is unlinked here.
int kx_RemoveSuppFromSDARS(SDARS *list, kx_OBJ obj, int fromEnd) {
    const int n = itemCount(list);
    int at = -1;
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (list->items[i].kind != KXRS_LITERAL && list->items[i].value.obj == obj) {
            at = i;
            break;
        }
    }
    if (at < 0) return 0;
    std::memmove(list->items + at, list->items + at + 1, sizeof(s_RealSupItem) * size_t(n - at - 1));
    if (n == 1) {
        kxb::blockFree(list->items);
        list->items = nullptr;
    } else if (auto *p = static_cast<s_RealSupItem *>(
                   kxb::blockRealloc(list->items, sizeof(s_RealSupItem) * size_t(n - 1)))) {
        // If the smaller block cannot be had, the old one is kept. It is merely larger than
        // needed, and the counts below decide how many items are in use.
        list->items = p;
    }
    kxi::recountSdars(list, n - 1);
    return 1;
}

void *kx_FreeSDARS(SDARS *list) {
    kxb::blockFree(list->items);
    *list = SDARS{0, 0, 0, nullptr};
    return nullptr;
}

int kx_GetSizeSDARS(const SDARS *list) { return itemCount(list); }

// The destination must already be a valid list, since its block is reused or freed. Support
// pointers are copied without registering a dependent. When memory runs out the destination keeps
// its old contents, and the caller is not told.
void kx_CopySDARS(SDARS *dst, const SDARS *src) {
    const int n = itemCount(src);
    if (n == 0) {
        kx_FreeSDARS(dst);
        return;
    }
    auto *p = static_cast<s_RealSupItem *>(kxb::blockRealloc(dst->items, sizeof(s_RealSupItem) * size_t(n)));
    if (!p) return;
    std::memcpy(p, src->items, sizeof(s_RealSupItem) * size_t(n));
    dst->items = p;
    dst->reals = src->reals;
    dst->supports = src->supports;
    dst->realSupports = src->realSupports;
}

int kx_GetRealSuppAtSDARS(const SDARS *list, int index, s_RealSupItem *out) {
    if (index < 0 || index >= itemCount(list)) {
        if (out) std::memset(out, 0, sizeof *out);
        return KX_ERR_OUT_OF_RANGE;
    }
    if (out) *out = list->items[index];
    return 0;
}

// The result is a position among the supports, not an item index. In the list literal, A, literal,
// B, the answer for B is 1 although it is item 3. This is the numbering that kx_GetObjectSup
// takes.
int kx_LookUpObjInSDARS(kx_OBJ obj, const SDARS *list) {
    int pos = 0;
    for (int i = 0; i < itemCount(list); ++i) {
        if (list->items[i].kind == KXRS_LITERAL) continue;
        if (list->items[i].value.obj == obj) return pos;
        ++pos;
    }
    return -1;
}

int kx_AreRealSupsEqual(const s_RealSupItem *a, const s_RealSupItem *b) {
    if (a->kind != b->kind) return 0;
    if (a->kind == KXRS_SUPPORT || a->kind == KXRS_REAL_SUPPORT) return a->value.obj == b->value.obj;
    // An exact comparison without tolerance, so values that differ by rounding are unequal.
    if (a->kind == KXRS_LITERAL) return a->value.real == b->value.real;
    return 1;
}

int kx_NRealSups(kx_OBJ o) { return itemCount(&o->sups); }
int kx_NReals(kx_OBJ o) { return o->sups.reals; }
int kx_NSupports(kx_OBJ o) { return o->sups.supports; }
int kx_NRealsAndRealSups(kx_OBJ o) { return o->sups.reals + o->sups.realSupports; }
int kx_NUnrealSupports(kx_OBJ o) {
    int n = 0;
    for (int i = 0; i < itemCount(&o->sups); ++i)
        if (!(o->sups.items[i].kind & 2)) ++n;
    return n;
}

int kx_PatternArgToItemIndex(kx_OBJ obj, int objectLetters, int n, int *index, char *letter) {
    return mapArgument(obj, objectLetters != 0, n, index, letter) ? 1 : 0;
}

int kx_GetObjectRealSup(kx_OBJ o, int index, s_RealSupItem *out) {
    return kx_GetRealSuppAtSDARS(&o->sups, index, out);
}

int kx_GetObjectRealSupUsingPattern(kx_OBJ o, int n, s_RealSupItem *out) {
    int index = 0;
    if (!mapArgument(o, false, n, &index, nullptr) || index >= itemCount(&o->sups)) {
        if (out) std::memset(out, 0, sizeof *out);
        return KX_ERR_OUT_OF_RANGE;
    }
    if (out) *out = o->sups.items[index];
    return 0;
}

// Here n counts the supports of both kinds as they are stored, whereas kx_GetObjectUnrealSup
// counts the object letters of the pattern. The output is left alone on failure.
int kx_GetObjectSup(kx_OBJ o, int n, kx_OBJ *out) {
    if (n < 0 || n >= o->sups.supports) return KX_ERR_OUT_OF_RANGE;
    int seen = 0;
    for (int i = 0; i < itemCount(&o->sups); ++i) {
        if (!(o->sups.items[i].kind & 1)) continue;
        if (seen++ == n) {
            if (out) *out = o->sups.items[i].value.obj;
            return 0;
        }
    }
    return KX_ERR_OUT_OF_RANGE;
}

int kx_GetObjectUnrealSup(kx_OBJ o, int n, kx_OBJ *out) {
    int index = 0;
    if (!mapArgument(o, true, n, &index, nullptr) || index >= itemCount(&o->sups)) {
        if (out) *out = nullptr;
        return KX_ERR_OUT_OF_RANGE;
    }
    // A place that holds no support gives null together with a return code of 0, so callers must
    // test the pointer as well as the code.
    if (out) *out = (o->sups.items[index].kind & 1) ? o->sups.items[index].value.obj : nullptr;
    return 0;
}

// The pointer leads into the object's own list and is valid only until that list is changed or
// moved.
const s_RealSupItem *kx_GetObjectSupportItem(kx_OBJ o, int index) {
    if (index < 0 || index >= itemCount(&o->sups)) return nullptr;
    return (o->sups.items[index].kind & 1) ? &o->sups.items[index] : nullptr;
}

// Reads a literal directly and evaluates a real support. A plain support at this index is not a
// value and is reported as out of range.
int kx_GetObjectUnitedRealItem(kx_OBJ o, int index, double *value, int32_t *dims, int *lit) {
    if (index < 0 || index >= itemCount(&o->sups)) return KX_ERR_OUT_OF_RANGE;
    const s_RealSupItem &it = o->sups.items[index];
    if (it.kind == KXRS_LITERAL) {
        if (value) *value = it.value.real;
        if (dims) *dims = 0;
        if (lit) *lit = 1;
        return 0;
    }
    if (it.kind != KXRS_REAL_SUPPORT) return KX_ERR_OUT_OF_RANGE;
    // Written before the evaluation, so the caller learns that the item is a support even when the
    // evaluation fails. The value and its dimensions are written only on success.
    if (lit) *lit = 0;
    double v = 0;
    int32_t d = 0;
    if (kxi::evalReal(it.value.obj, &v, &d) != 0) return KX_ERR_SUPPORT_IN_ERROR;
    if (value) *value = v;
    if (dims) *dims = d;
    return 0;
}

int kx_GetObjectUnitedReal(kx_OBJ o, int n, double *value, int32_t *dims, int *lit) {
    // The lookup below can answer for places past the end of the list, so n is first held against
    // the number of values the object really has.
    if (n < 0 || n >= o->sups.reals + o->sups.realSupports) return KX_ERR_OUT_OF_RANGE;
    int index = 0;
    if (!mapArgument(o, false, n, &index, nullptr) || index >= itemCount(&o->sups))
        return KX_ERR_OUT_OF_RANGE;
    return kx_GetObjectUnitedRealItem(o, index, value, dims, lit);
}

int kx_GetObjectReal(kx_OBJ o, int n, double *value) {
    double v = 0;
    const int rc = kx_GetObjectUnitedReal(o, n, &v, nullptr, nullptr);
    // The output keeps its old value on failure. The solver's currentValue depends on this: it
    // presets the variable to the starting value and ignores the return code.
    if (value && rc == 0) *value = v;
    return rc;
}

int kx_GetObjectRealOrRealSupport(kx_OBJ o, int n, kx_OBJ *support, double *value) {
    int index = 0;
    if (n < 0 || n >= o->sups.reals + o->sups.realSupports || !mapArgument(o, false, n, &index, nullptr) ||
        index >= itemCount(&o->sups))
        return KX_ERR_OUT_OF_RANGE;
    if (support)
        *support = o->sups.items[index].kind == KXRS_REAL_SUPPORT ? o->sups.items[index].value.obj : nullptr;
    return kx_GetObjectUnitedRealItem(o, index, value, nullptr, nullptr);
}

// The central setter: it replaces item i, or grows the list until i exists. All refusals come
// first, then the undo record, then the new block and list size, and last the links and the swap
// of blocks. Keeping this order means that a failure on the way leaves the stored items and links
// as they were.
int kx_SetObjectItem(kx_OBJ o, int i, const s_RealSupItem *item) {
    if (i < 0 || !item) return KX_ERR_OUT_OF_RANGE;
    if (badLiteral(*item)) return KX_ERR_BAD_REAL_NUMBER;
    const int c = itemCount(&o->sups);
    const Pattern &p = kxi::parsePattern(o->type);
    const int j = lastSdarsList(p, -1);
    if (i >= c && j >= 0 &&
        kxi::countStore(p.groups[size_t(j)], 2) + kxi::countStore(p.groups[size_t(j)], 0) +
                kxi::countStore(p.groups[size_t(j)], 1) >=
            2)
        return KX_ERR_LIST_SHAPE;
    if (const int rc = kxi::supportItemRefusal(o, letterAtIndex(o, i), *item)) return rc;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    s_RealSupItem *items = o->sups.items;
    bool grown = false;
    if (i >= c) {
        // The longer list is built beside the old one, which stays in the object until nothing can
        // fail any more.
        items = static_cast<s_RealSupItem *>(kxb::blockAlloc((size_t(i) + 1) * sizeof(s_RealSupItem)));
        if (!items) return KX_ERR_OUT_OF_MEMORY;
        if (c) std::memcpy(items, o->sups.items, sizeof(s_RealSupItem) * size_t(c));
        // Walk the expanded pattern to give each new position its default.
        auto fill = [&](int pos, char letter) {
            // Places below c already hold copied items and are left alone. New ones get 0.0 for a
            // value letter and a null support otherwise, so each has a kind that the recount
            // recognises.
            if (pos >= c && pos <= i) {
                if (kxi::isValueLetter(letter))
                    items[pos] = literal(0.0);
                else {
                    items[pos] = s_RealSupItem{};
                    items[pos].kind = KXRS_SUPPORT;
                }
            }
        };
        int pos = 0;
        for (char ch : p.fixed)
            if (kxi::storeOf(ch) == 2) fill(pos++, ch);
        int walkedInJ = 0;
        for (int g = 0; g < int(p.groups.size()); ++g) {
            if (g == j) {
                int k = 0;
                // Goes on past the stored size until index i is covered. With two fixed entries, a
                // one-letter list of size 1 and i = 5, the walk ends after 4 items, which becomes
                // the new list size. It must end, because list j has at least one SDARS letter to
                // move pos on.
                while (k < kxi::listSize(o, g) || pos <= i) {
                    for (char ch : p.groups[size_t(g)])
                        if (kxi::storeOf(ch) == 2) fill(pos++, ch);
                    ++k;
                }
                walkedInJ = k;
            } else {
                for (int k = 0; k < kxi::listSize(o, g); ++k)
                    for (char ch : p.groups[size_t(g)])
                        if (kxi::storeOf(ch) == 2) fill(pos++, ch);
            }
        }
        // Positions beyond the pattern (a type without such a list) are
        // kept as literal reals.
        for (; pos <= i; ++pos)
            items[pos] = literal(0.0);
        if (j >= 0) {
            const int before = kxi::listSize(o, j);
            const int rc = kxi::setListSize(o, j, walkedInJ);
            if (rc) {
                // The list keeps the size of the items it keeps.
                kxi::setListSize(o, j, before);
                kxb::blockFree(items);
                return rc;
            }
        }
        grown = true;
    }
    // The old support is unlinked before it is overwritten, since afterwards it could not be
    // found. In a grown list this place holds a default, for which there is nothing to unlink.
    unlinkDependent(o, items[i]);
    items[i] = *item;
    linkDependent(o, items[i]);
    if (grown) {
        kxb::blockFree(o->sups.items);
        o->sups.items = items;
    }
    // The stored counts still describe the old list, so the new length is given explicitly: i + 1
    // after growth, otherwise the unchanged c.
    kxi::recountSdars(&o->sups, grown ? i + 1 : c);
    return 0;
}

int kx_SetObjectRealSupUsingPattern(kx_OBJ o, int n, const s_RealSupItem *item) {
    int index = 0;
    char letter = 0;
    // The item's kind decides what n counts: a plain support is placed among the object letters, a
    // literal or real support among the value letters.
    if (!item || !mapArgument(o, !(item->kind & 2), n, &index, &letter)) return KX_ERR_OUT_OF_RANGE;
    if (badLiteral(*item)) return KX_ERR_BAD_REAL_NUMBER;
    if (const int rc = kxi::supportItemRefusal(o, letter, *item)) return rc;
    return kx_SetObjectItem(o, index, item);
}

int kx_SetObjectRealConstant(kx_OBJ o, int n, double value) {
    int index = 0;
    if (!mapArgument(o, false, n, &index, nullptr)) return KX_ERR_OUT_OF_RANGE;
    if (!std::isfinite(value)) return KX_ERR_BAD_REAL_NUMBER;
    const s_RealSupItem it = literal(value);
    // A real support at this place is replaced by the number and unlinked, unlike in
    // kx_SetObjectReal, which refuses such a place.
    return kx_SetObjectItem(o, index, &it);
}

int kx_SetObjectUnreal(kx_OBJ o, int n, kx_OBJ support) {
    int index = 0;
    char letter = 0;
    if (!mapArgument(o, true, n, &index, &letter)) return KX_ERR_OUT_OF_RANGE;
    s_RealSupItem it{};
    it.value.obj = support;
    // The kind is a plain support even for an object of the real class, so the item does not count
    // as a value. Going through kx_SetObjectItem lets n lie past the end of the list and keeps the
    // dependents in step.
    it.kind = KXRS_SUPPORT;
    if (const int rc = kxi::supportItemRefusal(o, letter, it)) return rc;
    return kx_SetObjectItem(o, index, &it);
}

int kx_SetObjectUnrealSup(kx_OBJ o, int n, kx_OBJ support) {
    int index = 0;
    char letter = 0;
    // Unlike kx_SetObjectUnreal, this does not grow the list: the place must already hold an item.
    // The item is overwritten without changing the dependents of the old or new support, and the
    // store is reported through noteSupportStoredUnlinked.
    if (!mapArgument(o, true, n, &index, &letter) || index >= itemCount(&o->sups)) return KX_ERR_OUT_OF_RANGE;
    const s_RealSupItem it = supportItem(support);
    if (const int rc = kxi::supportItemRefusal(o, letter, it)) return rc;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    o->sups.items[index] = it;
    kxi::recountSdars(&o->sups, itemCount(&o->sups));
    kxi::noteSupportStoredUnlinked(o, support);
    return 0;
}

int kx_SetObjectSup(kx_OBJ o, int n, kx_OBJ support) {
    const s_RealSupItem it = supportItem(support);
    // A number within the supports replaces that one in place. Any other n, negative ones
    // included, appends, and its value is then not used: with three supports, n = 7 adds the
    // fourth.
    if (n >= 0 && n < o->sups.supports) {
        const int i = supportIndex(o, n);
        if (const int rc = kxi::supportItemRefusal(o, letterAtIndex(o, i), it)) return rc;
        kxi::undoLogObjectChange(o, kxi::kUndoSupports);
        o->sups.items[i] = it;
        kxi::recountSdars(&o->sups, itemCount(&o->sups));
        kxi::noteSupportStoredUnlinked(o, support);
        return 0;
    }
    // Appending: the support gains this object as a dependent, so supports
    // and dependents stay consistent; a refused append reports its code.
    if (const int rc = appendRefusal(o, it)) return rc;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    const int rc = growAppend(o, it);
    if (rc == 0) linkDependent(o, it);
    return rc;
}

int kx_AddSupport(kx_OBJ o, kx_OBJ support) {
    // Tested before the object's type and list are read. The assertion reports the misuse, and the
    // return code still stops the call.
    if (kx_IsSystemObject(o)) {
        kx_Assert("!kx_IsSystemObject( hObj )", "kxobject", __LINE__);
        return KX_ERR_OUT_OF_RANGE;
    }
    const s_RealSupItem it = supportItem(support);
    if (const int rc = appendRefusal(o, it)) return rc;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    const int rc = growAppend(o, it);
    if (rc == 0) linkDependent(o, it);
    return rc;
}

void kx_RemoveSupport(kx_OBJ o, kx_OBJ support, int fromEnd) {
    const int n = itemCount(&o->sups);
    int at = -1;
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (o->sups.items[i].kind != KXRS_LITERAL && o->sups.items[i].value.obj == support) {
            at = i;
            break;
        }
    }
    if (at < 0) return;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    const Pattern &p = kxi::parsePattern(o->type);
    // The letters must be expanded while the list sizes still match the stored items, as they tell
    // which list the item belongs to. An item of the fixed part, or one beyond the pattern, has no
    // list size to reduce.
    const auto letters = kxi::expandSdarsLetters(o, p);
    if (at < int(letters.size()) && letters[size_t(at)].list >= 0) {
        const int j = letters[size_t(at)].list;
        if (p.groups[size_t(j)].size() > 1) return; // multi-member items stay whole
        kxi::setListSize(o, j, kxi::listSize(o, j) - 1);
    }
    // Kept as a copy because the move overwrites the item, and its support is still needed for the
    // unlinking at the end, once the object's own list is consistent again.
    const s_RealSupItem removed = o->sups.items[at];
    std::memmove(o->sups.items + at, o->sups.items + at + 1, sizeof(s_RealSupItem) * size_t(n - at - 1));
    if (n == 1) {
        kxb::blockFree(o->sups.items);
        o->sups.items = nullptr;
    }
    kxi::recountSdars(&o->sups, n - 1);
    // The support no longer lists this object once for this item.
    unlinkDependent(o, removed);
}

// Here n counts the literals and real supports in stored order, without the pattern. It stores the
// number and nothing else: dependents are not invalidated, so the solver calls
// kx_InvalidateObjects itself after setting its trial values.
int kx_SetObjectReal(kx_OBJ o, int n, double value) {
    if (!std::isfinite(value)) return KX_ERR_BAD_REAL_NUMBER;
    kxi::undoLogObjectChange(o, kxi::kUndoContent);
    const int c = itemCount(&o->sups);
    // The limit is the number of all items, not of the reals. With two literals and one plain
    // support, n = 2 finds no real and is out of range, while n = 3 appends a new literal.
    if (n < c) {
        int seen = 0;
        for (int i = 0; i < c; ++i) {
            const uint8_t k = o->sups.items[i].kind;
            if (k != KXRS_LITERAL && k != KXRS_REAL_SUPPORT) continue;
            if (seen++ == n) {
                // A real support takes its value from another object, so it is not replaced by a
                // number here.
                if (k == KXRS_REAL_SUPPORT) return KX_ERR_OUT_OF_RANGE;
                o->sups.items[i].value.real = value;
                return 0;
            }
        }
        return KX_ERR_OUT_OF_RANGE;
    }
    return growAppend(o, literal(value));
}

int kx_AddReal(kx_OBJ o, double value) {
    if (!std::isfinite(value)) return KX_ERR_BAD_REAL_NUMBER;
    kxi::undoLogObjectChange(o, kxi::kUndoContent);
    return growAppend(o, literal(value));
}

// Drops the items of the lists, keeps the fixed part and returns how many items remain. If a list
// mixes SDARS letters with letters of stores 0 or 1, nothing is changed and the full count comes
// back, since emptying one store would leave the others without their partners.
int kx_TrimSDARSToFixed(kx_OBJ o) {
    const Pattern &p = kxi::parsePattern(o->type);
    const int c = itemCount(&o->sups);
    for (const std::string &g : p.groups)
        if (kxi::hasStore(g, 2) && (kxi::hasStore(g, 0) || kxi::hasStore(g, 1))) return c;
    for (int j = 0; j < int(p.groups.size()); ++j)
        if (kxi::hasStore(p.groups[size_t(j)], 2)) kxi::setListSize(o, j, 0);
    const int fixed = kxi::countStore(p.fixed, 2);
    if (fixed >= c) return c;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    // The links must go while the items can still be read, before the block is freed or cut down.
    for (int i = fixed; i < c; ++i)
        unlinkDependent(o, o->sups.items[i]);
    if (fixed == 0) {
        kxb::blockFree(o->sups.items);
        o->sups.items = nullptr;
    } else if (auto *q = static_cast<s_RealSupItem *>(
                   kxb::blockRealloc(o->sups.items, sizeof(s_RealSupItem) * size_t(fixed)))) {
        o->sups.items = q;
    }
    kxi::recountSdars(&o->sups, fixed);
    return fixed;
}

// Empties the whole list, fixed part included. Returns 1 without changing anything when a list
// also keeps data in stores 0 or 1, and 0 when the items are gone.
int kx_ClearObjectSDARS(kx_OBJ o) {
    const Pattern &p = kxi::parsePattern(o->type);
    for (const std::string &g : p.groups)
        if (kxi::hasStore(g, 2) && (kxi::hasStore(g, 0) || kxi::hasStore(g, 1))) return 1;
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    for (int j = 0; j < int(p.groups.size()); ++j)
        if (kxi::hasStore(p.groups[size_t(j)], 2)) kxi::setListSize(o, j, 0);
    for (int i = 0; i < itemCount(&o->sups); ++i)
        unlinkDependent(o, o->sups.items[i]);
    kx_FreeSDARS(&o->sups);
    return 0;
}

// Keeps the supports in their order and drops the literals, so 1.5, A, 2.0, B becomes A, B. No
// link changes, because no support is lost. List sizes are not adjusted and no undo record is
// written here, so a caller that needs either must see to it.
void kx_ClearObjectFloats(kx_OBJ o) {
    if (o->sups.reals == 0) return;
    const int c = itemCount(&o->sups);
    int m = 0;
    // Packing in place works because m is at most i, so an item is not overwritten before it has
    // been read.
    for (int i = 0; i < c; ++i)
        if (o->sups.items[i].kind != KXRS_LITERAL) o->sups.items[m++] = o->sups.items[i];
    if (m == 0) {
        kxb::blockFree(o->sups.items);
        o->sups.items = nullptr;
    } else if (auto *q = static_cast<s_RealSupItem *>(
                   kxb::blockRealloc(o->sups.items, sizeof(s_RealSupItem) * size_t(m)))) {
        o->sups.items = q;
    }
    kxi::recountSdars(&o->sups, m);
}

} // extern "C"
