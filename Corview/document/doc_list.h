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
    // Documents still listed (closed ones waiting for their deferred
    // delete) are cut loose and fall back to the default environment.
    ~DocList();
    void AddDocument(CVzfDoc *doc);
    void RemoveDocument(CVzfDoc *doc);
    const std::vector<CVzfDoc *> &Documents() const { return m_docs; }
    DocEnvironment &Env() { return m_env; }
    DocHost &Host() const { return m_env.Host(); }

private:
    std::vector<CVzfDoc *> m_docs;
    mutable DocEnvironment m_env;
};
