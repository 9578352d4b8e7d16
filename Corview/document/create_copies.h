// Create/Copies: copies of a pattern object, each with one of its supports
// replaced by another selected object.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <vector>

class CVzfDoc;

inline constexpr int kCmdCreateCopies = 33169;

// Enabled when the current selection set holds more than one object.
bool CanCreateCopies(CVzfDoc &doc);
// The pattern letter of the pattern object's support number e (counted
// from 0 among its supports), or 0.
char CopiedSupportLetter(kx_OBJ pattern, int e);

struct CreateCopiesOutcome {
    QString refusal; // a message and the dialog stays open; empty on success
    std::vector<kx_OBJ> copies;
    QString report;  // the message after success
};

// Makes the copies: base name "*" chooses free names; the names are checked
// first. On success the copies are selected and the change registered.
CreateCopiesOutcome CreateCopies(CVzfDoc &doc, kx_OBJ pattern, int supportIndex,
                                 const std::vector<kx_OBJ> &newSupports, const QString &baseName,
                                 int startIndex, bool takeDisplay);
