#include "document/doc_list.h"

#include <algorithm>

DocList::~DocList() {
    const std::vector<CVzfDoc *> docs = std::move(m_docs);
    for (CVzfDoc *doc : docs)
        DetachFromList(doc);
}

void DocList::AddDocument(CVzfDoc *doc) { m_docs.push_back(doc); }

void DocList::RemoveDocument(CVzfDoc *doc) {
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
}
