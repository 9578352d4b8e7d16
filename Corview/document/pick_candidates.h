// What a pick makes of the objects under the cursor: the object lists that
// hold them, the rank of each kind, and the drag set of a selection.
#pragma once

#include "document/vzf_doc.h"

// Rank of a pick candidate: 0 points and tiny curves, 1 curves, frames,
// planes, wireframes and contours, 2 surfaces, 3 solids, 4 others; -1 for an
// object list, which has no rank.
int PickRank(kx_OBJ object);
// Appends each object list of the model that holds a candidate, once.
void AddContainingLists(kx_MODEL model, HandleList &candidates);
// 1 after reducing the list to the single best candidate; otherwise the
// count, with the list sorted by rank and full name (object lists first).
int RankPickCandidates(HandleList &candidates);

// The objects a drag of the picked objects moves, and their dependents.
void CollectDragSet(const HandleList &picked, HandleList &dragSet, HandleList &dependents);
void AddDraggable(kx_OBJ object, HandleList &dragSet, HandleList &dependents);
void ExpandDragSupports(kx_OBJ object, HandleList &work, HandleList &dragSet, HandleList &dependents);
