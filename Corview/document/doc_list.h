// The open model documents of the program and the settings and host they
// share: the list a document joins when it is made and leaves when it goes.
// The model template (doc_template.h) is such a list.
#pragma once

#include "document/doc_host.h"

#include <vector>

class CVzfDoc;

// Cuts a document loose from its list (the list is going away first).
void DetachFromList(CVzfDoc *doc);

class DocList {
public:
    DocList() = default;
    DocList(const DocList &) = delete;
    DocList &operator=(const DocList &) = delete;
    // Documents made on the list and not yet destroyed (closed ones waiting
    // for their deferred delete among them) are cut loose and fall back to
    // the default environment.
    ~DocList();
    // A document joins when it is made and leaves when it is destroyed;
    // between the two it is listed while it is open.
    void AddDocument(CVzfDoc *doc);
    // The document is closed: no longer listed, still served by the list's
    // settings and host until it is destroyed.
    void RemoveDocument(CVzfDoc *doc);
    void Leave(CVzfDoc *doc);
    const std::vector<CVzfDoc *> &Documents() const { return m_docs; }
    DocEnvironment &Env() { return m_env; }
    DocHost &Host() const { return m_env.Host(); }

private:
    std::vector<CVzfDoc *> m_docs;
    std::vector<CVzfDoc *> m_members;
    mutable DocEnvironment m_env;
};
