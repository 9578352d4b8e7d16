// A view or panel of a document that may hold a change the user made and
// the model has not yet taken (a typed box not yet applied). Before the
// document decides whether it has unsaved changes (a close, the program's
// end), it asks each such view to apply what it holds, so that the question
// about saving covers it and nothing the user typed goes without asking.
#pragma once

class CPendingEdits {
public:
    virtual ~CPendingEdits() = default;
    // Applies the held changes to the model (marking the document
    // modified when any was taken).
    virtual void ApplyPendingEdits() = 0;
};
