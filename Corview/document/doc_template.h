// The model document template: the list of open model documents, the match
// of a path against them, and the opening of a model file into a new
// document with its first view.
#pragma once

#include "document/doc_list.h"

#include <QString>
#include <functional>
#include <vector>

class CVzfDoc;

class CVzfDocTemplate : public DocList {
public:
    enum Confidence { noAttempt = 0, yesAlreadyOpen = 1, yesNative = 2 };

    // The document string of the model template.
    static const char *DocString();

    Confidence MatchDocType(const QString &path, CVzfDoc **match) const;
    // A new document on the file (or a new model without a path); null when
    // nothing was opened.
    CVzfDoc *OpenDocumentFile(const QString &path, bool makeVisible = true);

    // Creates the first view and its frame for a document; set by the main
    // frame. Without it documents open with no view (tests of the document).
    std::function<bool(CVzfDoc *)> createFrame;
    // Destroys the frames of a document whose open failed.
    std::function<void(CVzfDoc *)> destroyFrames;
};
