/*
 * Keeps open documents apart from those not yet destroyed, so closing one does not end its tie to
 * the list.
 */
#include "document/doc_list.h"

#include <algorithm>

DocList::~DocList() {
    // Moved out first, so a Leave during the loop does not edit the vector being walked.
    const std::vector<CVzfDoc *> members = std::move(m_members);
    m_docs.clear();
    for (CVzfDoc *doc : members)
        DetachFromList(doc);
}

void DocList::AddDocument(CVzfDoc *doc) {
    if (std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) m_docs.push_back(doc);
    if (std::find(m_members.begin(), m_members.end(), doc) == m_members.end()) m_members.push_back(doc);
}

void DocList::RemoveDocument(CVzfDoc *doc) {
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
}

void DocList::Leave(CVzfDoc *doc) {
    RemoveDocument(doc);
    m_members.erase(std::remove(m_members.begin(), m_members.end(), doc), m_members.end());
}
