// The model-wide settings as the Model Options dialog shows them, read from
// a kernel model; the prompt through which a new model asks for them; and
// the staged result of the Layer Settings dialog that the document applies
// on OK.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <array>
#include <functional>
#include <vector>

struct ModelOptions {
    int mirrorX = 0, mirrorY = 0, mirrorZ = 0;
    int rotation = -1; // 0 x-axis, 1 y-axis, 2 z-axis, 3 none
    int copies = 0;    // number of copies (the model keeps copies less one)
    int units = -1;    // 0 to 8
    int places = 0;    // 0 to 15
    double latitude = 0.0, longitude = 0.0;
    int ortho = 0;
    int divMult = 1; // 1 to 10
    QString comment; // lines ended by "\r\n"
    int updateExtents = 0;
};

ModelOptions ReadModelOptions(kx_MODEL model);

// The window side shows the Model Options dialog for a new model through
// this prompt (false: cancelled). Without one a new model keeps the
// kernel's defaults.
using ModelOptionsPrompt = std::function<bool(ModelOptions &)>;
void SetModelOptionsPrompt(ModelOptionsPrompt prompt);
const ModelOptionsPrompt &GetModelOptionsPrompt();

// The comment lines of a dialog text: split at CR and LF, empty pieces
// left out, each cut to at most 73 characters.
std::vector<QString> CommentLines(const QString &text);

// What the Layer Settings dialog hands back: the moves and inserts it
// staged, in order, then the final names, states and current layer.
struct LayerMove {
    int from = 0, to = 0;
    bool moveName = true, moveState = true;
};
struct LayerSettings {
    std::vector<LayerMove> moves;
    std::vector<QString> histories; // history line of each staged step, in order
    std::array<bool, 256> on{};
    std::array<QString, 256> names;
    int current = 0;
    bool changed = false; // a move or an insert was staged
};

// The layer settings as the model holds them (no staged step).
LayerSettings ReadLayerSettings(kx_MODEL model, int current);
// Objects on each layer (comments left out).
std::array<int, 256> CountLayerObjects(kx_MODEL model);
