// Edit/Move Point and Edit/Transmute on the model side: when they are
// enabled, what the prompts are given, and the change each makes through
// one edit transaction (undo image and history line).
#pragma once

#include <kxkernel/entity_ids.h>
#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CVzfDoc;

inline constexpr int kCmdEditMovePoint = 33015;
inline constexpr int kCmdEditTransmute = 33016;

// The transmute targets in the order the transmute dialog lists them.
inline constexpr std::array<int, 9> kTransmuteTargets = {
    KX_TYPE_ABSPOINT, KX_TYPE_RELPOINT, KX_TYPE_POLARRELPT, KX_TYPE_ABSMAGNET, KX_TYPE_RELMAGNET,
    KX_TYPE_ABSBEAD,  KX_TYPE_RELBEAD,  KX_TYPE_ABSRING,    KX_TYPE_RELRING};
// The position of a type among the targets, -1 when it is none of them.
int TransmuteTargetIndex(int type);

// Edit/Move Point: one object selected, not a system object, not locked,
// of a draggable type.
bool CanMovePoint(CVzfDoc &doc);

// What the reals prompt of Edit/Move Point shows.
struct MovePointPrompt {
    kx_OBJ object = nullptr;
    QString title;      // the object's type and name
    QStringList labels; // the dragged reals' labels
    std::vector<double> values;
    int places = 3;
    QString refusal; // set when the object cannot be moved (told)
};
MovePointPrompt PrepareMovePoint(CVzfDoc &doc);
// Writes the typed values; false (nothing registered) when none changed.
bool ApplyMovePoint(CVzfDoc &doc, const MovePointPrompt &prompt, const std::vector<double> &values);

// Edit/Transmute: one or two objects selected, the first of a type with
// targets and not locked; with two, the first absolute and the second a
// point, bead, magnet or ring. (The window side adds: no Stop dialog open.)
bool CanTransmute(CVzfDoc &doc);
// The refusal of an object in error (empty when it may be transmuted).
QString TransmuteRefusal(kx_OBJ object);
// The support the transmutation uses for the chosen type and the dialog's
// based-on text.
kx_OBJ TransmuteSupport(CVzfDoc &doc, kx_OBJ object, int newType, const QString &basedOn);

struct TransmuteOutcome {
    int result = 0; // the kernel's result: 0 done, 1 or 2 refused
    kx_OBJ made = nullptr;
    QString message; // the report after success, or the error text
};
// Transmutes the first selected object; on success registers the change,
// selects the new object in the general set and reports it.
TransmuteOutcome TransmuteSelected(CVzfDoc &doc, int newType, const QString &basedOn);
