// The model document template: the list of open model documents, the match
// of a path against them, and the opening of a model file into a new
// document with its first view.
#pragma once

#include "document/doc_host.h"

#include <QString>
#include <functional>
#include <vector>

class CVzfDoc;

class CVzfDocTemplate {
public:
    enum Confidence { noAttempt = 0, yesAlreadyOpen = 1, yesNative = 2 };

    // The document string of the model template.
    static const char *DocString();

    Confidence MatchDocType(const QString &path, CVzfDoc **match) const;
    // A new document on the file (or a new model without a path); null when
    // nothing was opened.
    CVzfDoc *OpenDocumentFile(const QString &path, bool makeVisible = true);

    void AddDocument(CVzfDoc *doc);
    void RemoveDocument(CVzfDoc *doc);
    const std::vector<CVzfDoc *> &Documents() const { return m_docs; }
    DocEnvironment &Env() { return m_env; }
    DocHost &Host() const { return m_env.Host(); }

    // Creates the first view and its frame for a document; set by the main
    // frame. Without it documents open with no view (tests of the document).
    std::function<bool(CVzfDoc *)> createFrame;
    // Destroys the frames of a document whose open failed.
    std::function<void(CVzfDoc *)> destroyFrames;

private:
    std::vector<CVzfDoc *> m_docs;
    mutable DocEnvironment m_env;
};
