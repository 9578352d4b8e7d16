// Reading support patterns: the fixed part and the variable-length groups,
// and the expansion of an object's pattern into its stores.
#ifndef KXKERNEL_PATTERN_UTIL_H
#define KXKERNEL_PATTERN_UTIL_H

#include <string>
#include <vector>

#include "core/kx_internal.h"

namespace kxi {

// Letters of a part of a pattern by kind: SDARS letters (values and
// objects), value letters, object letters.
struct PartCounts {
    int sdars = 0, values = 0, objects = 0;
};

struct Pattern {
    std::string fixed;
    std::vector<std::string> groups;
    int opens = 0;                 // the "(" of the pattern, closed or not
    PartCounts fixedCounts;        // of the fixed part
    std::vector<PartCounts> counts; // of one item of each group
    // SDARS positions of the fixed part's object and value letters, in
    // order, with the letters: an argument of the fixed part is found by
    // its number.
    std::vector<int> fixedObjectAt, fixedValueAt;
    std::string fixedObjectLetters, fixedValueLetters;
    bool relabel = false; // the pattern holds a relabel letter
    // Each letter of the fixed part and of one item of each group as 'o'
    // (an object letter), 'v' (a value letter) or '-' (no SDARS letter).
    std::string fixedKinds;
    std::vector<std::string> groupKinds;
};

// The type's pattern cut into its fixed part and its groups, parsed once
// per type (and again after kx_SetTypePattern changes it).
const Pattern &parsePattern(int type);
// Forgets the parsed patterns (the type table's patterns changed).
void forgetParsedPatterns();

// The items of reals n .. n + count - 1 when all of them are arguments of the
// type's fixed part held by the object, as kx_GetObjectUnitedReal finds them
// one by one: false otherwise (the caller reads them one by one). Counts no
// work: the caller counts the reals it read with countFixedArguments.
bool fixedRealItems(kx_OBJ o, int n, int count, int *items);
// Real n when it is an argument of the fixed part written as a number: its
// value, counted as kx_GetObjectUnitedReal counts it; false (nothing
// counted) otherwise.
bool fixedRealLiteral(kx_OBJ o, int n, double *value);
// Counts the pattern letters of `reads` arguments of the fixed part, the
// work each lookup by kx_GetObjectUnitedReal counts.
void countFixedArguments(kx_OBJ o, int reads);

// Store of a pattern letter: 2 SDARS (value and object letters), 0 integers,
// 1 strings, -1 none.
inline int storeOf(char c) {
    if (isValueLetter(c) || isObjectLetter(c)) return 2;
    if (isIntegerLetter(c)) return 0;
    if (isStringLetter(c)) return 1;
    return -1;
}

// Number of letters of a text that go to a store.
int countStore(const std::string &s, int store);
bool hasStore(const std::string &s, int store);

// The object's size of list j (0 when it keeps none).
int listSize(kx_OBJ o, int j);

// One expanded SDARS letter: the letter and the list it belongs to (-1 for
// the fixed part).
struct ExpandedLetter {
    char letter;
    int list;
};

// The expanded SDARS letters of the object; extra[j] adds items to list j.
std::vector<ExpandedLetter> expandSdarsLetters(kx_OBJ o, const Pattern &p, int extraList = -1, int extra = 0);

// Recounts the three counts of an SDARS from its items' kinds.
void recountSdars(SDARS *list, int nItems);

// The integers a record of the type writes in its head, before its pattern's
// own integers (divisions, orientation): the reader and the setter check them
// by rules of their own.
int headIntegerCount(int type);

} // namespace kxi

#endif
