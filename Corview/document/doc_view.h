// What a document needs of the views on it: a view is told of every change
// through OnUpdate with a hint number and optionally an object.
#pragma once

#include <kxkernel/kxbase.h>

class CVzfDoc;

class CDocView {
public:
    virtual ~CDocView() = default;
    virtual void OnUpdate(CDocView *sender, int hint, kx_OBJ object) = 0;
    CVzfDoc *GetDocument() const { return m_doc; }
    void SetDocument(CVzfDoc *doc) { m_doc = doc; }

private:
    CVzfDoc *m_doc = nullptr;
};
