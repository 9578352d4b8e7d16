// Edit/Model File: the whole model as model text in an editor; the edited
// text replaces the model when the kernel's reader accepts it.
#pragma once

#include <QString>
#include <functional>

// The view hints around an edit: the model is about to be replaced, and
// the edit has ended (whether it replaced the model or not).
inline constexpr int HINT_EDITOR_STARTS = 19;
inline constexpr int HINT_EDITOR_ENDS = 20;

// What the editor shows and hands back.
struct ModelTextEdit {
    QString text;        // the model text
    QString search;      // last search text
    QString replacement; // last replacement text
    QString title;       // the model's title, for the caption
    bool readOnly = false;
    // The reader's report on the text the user gave last (empty at first).
    QString refusal;
};

// Shows the editor; true on OK with the edited text in `text`.
using ModelTextPrompt = std::function<bool(ModelTextEdit &)>;

// The result of one Edit/Model File.
enum class ModelEditResult { Accepted, Cancelled, Failed };
