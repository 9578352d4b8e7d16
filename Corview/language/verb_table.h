// The verb table of the command language: 220 numbered verbs, each with its
// stored name (a leading "~" marks an undocumented verb, typed without it)
// and its usage text. Numbers 6, 16 and 21 are unassigned. Help, the
// interpreter and the history read this one table.
#pragma once

#include <QString>
#include <string>

struct VerbRow {
    int number;        // 1..220
    const char *name;  // as stored, with "~" for an undocumented verb
    const char *usage; // argument syntax and explanation lines
};

inline constexpr int kVerbCount = 220;
inline constexpr int kVerbComment = 1;
inline constexpr int kVerbHelp = 64;

// The row of a verb number, or null for an unassigned or out-of-range one.
const VerbRow *VerbByNumber(int number);

// The verb number for a word (by name without regard to case, or "#" and
// a number), 0 when none fits; the empty word answers the number of
// entries. name receives the stored name without "~" and documented 1 for
// a verb whose stored name has no "~" (both left alone for 0 and for the
// empty word).
int LookupCommand(const char *word, std::string *name, int *documented);

// "COMMAND USAGE\n", the verb's name and its usage text; the word as given
// and ": Unknown command" for no verb.
QString GetCommandHelp(const QString &word);
