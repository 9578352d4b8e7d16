// Edit/Replace: the dependents of one object (the old support) handed to
// another (the new support), optionally deleting the old one and giving
// its name to the new one.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>

class CVzfDoc;

inline constexpr int kCmdEditReplace = 33136;

// Enabled with exactly two different, non-system objects selected, one of
// which can take the other's place.
bool CanEditReplace(CVzfDoc &doc);
// Whether the new support may take the old one's place: two different,
// non-system objects that the kernel accepts as a replacement. Every road
// (Edit/Replace, the Replace verb) asks this one question.
bool IsReplacementPair(kx_OBJ oldSupport, kx_OBJ newSupport);
// The text that names a support: its type name, a blank and its name.
QString DescribeSupport(kx_OBJ object);
// Hands the old support's dependents to the new one and registers the
// change; false (nothing changed) when the old support has no dependent to
// hand over.
bool ReplaceSupport(CVzfDoc &doc, kx_OBJ oldSupport, kx_OBJ newSupport, bool deleteOld, bool transferName);
