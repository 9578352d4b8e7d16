// Kernel events reach the document of the model through the model's host
// reference.
#include "document/kernel_events.h"

#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/kxkernel_core.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

// The cast is unchecked: the reference must have been stored as a CVzfDoc pointer. A null model or
// an unset reference gives null, on which the handlers below do nothing.
CVzfDoc *DocOfModel(kx_MODEL model) {
    return model ? static_cast<CVzfDoc *>(kx_GetModelUpRef(model)) : nullptr;
}

CVzfDoc *DocOfObject(kx_OBJ object) { return object ? DocOfModel(kx_GetObjectModel(object)) : nullptr; }

void KernelReadReportCallback(void *arg) {
    const auto *r = static_cast<const KXReadReport *>(arg);
    CVzfDoc *doc = DocOfModel(r->model);
    if (!doc) return;
    // A nonzero kind is a header error and passes on only its code and line number; kind 0 passes
    // on the code with both texts, text2 ahead of text1.
    if (r->kind != 0)
        doc->AddHeaderError(r->error, r->line);
    else
        doc->AddReadErrorLine(r->error, r->text2, r->text1);
}

void KernelTempFileNameCallback(void *arg) {
    auto *req = static_cast<KXFileNameRequest *>(arg);
    CVzfDoc *doc = DocOfModel(req->model);
    if (!doc) return;
    // The path is encoded before it is measured, since the kernel's buffer counts bytes and one
    // character can take several.
    const QByteArray path = QFile::encodeName(doc->MakePrivateSiblingPath(QStringLiteral(".TMP")));
    // A path that does not fit is refused (an empty name), never cut: a cut
    // path would make the kernel write somewhere else.
    if (path.size() >= static_cast<int>(sizeof req->fileName)) {
        req->fileName[0] = '\0';
        return;
    }
    // The extra byte is the terminating zero that QByteArray keeps after its data. The size test
    // above leaves room for it: a buffer of n bytes takes a path of at most n - 1.
    std::memcpy(req->fileName, path.constData(), static_cast<size_t>(path.size()) + 1);
}

void KernelObjectErrorCallback(void *arg) {
    auto object = static_cast<kx_OBJ>(arg);
    if (CVzfDoc *doc = DocOfObject(object)) doc->OnObjectError(object);
}

void KernelObjectCreatedCallback(void *arg) {
    auto object = static_cast<kx_OBJ>(arg);
    if (CVzfDoc *doc = DocOfObject(object))
        if (kx_GetObjectType(object) != 0) doc->OnObjectCreated(object);
}

void KernelObjectDestroyedCallback(void *arg) {
    auto object = static_cast<kx_OBJ>(arg);
    kx_MODEL model = kx_GetObjectModel(object);
    // Objects of a model the document has already let go of (the model an
    // undo image replaced) concern nobody.
    CVzfDoc *doc = DocOfModel(model);
    if (doc && doc->Model() == model) doc->OnObjectDestroyed(object);
}

void KernelObjectReplacedCallback(void *arg) {
    const auto *note = static_cast<const KXReplacedNote *>(arg);
    // The document is looked up through the old object, so that one must still lead to its model
    // while the callback runs.
    if (CVzfDoc *doc = DocOfObject(note->oldObject)) doc->OnObjectReplaced(note->oldObject, note->newObject);
}

void KernelAssertionToErrorStream(void *arg) {
    const auto *note = static_cast<const KXAssertNote *>(arg);
    std::fprintf(stderr, "Assertion failed: %s line %d\n", note->file ? note->file : "", note->line);
}

} // namespace

// The handlers keep no state of their own and find the document anew from each event's model or
// object, so one installation serves several open documents.
void InstallKernelCallbacks(kx_CallbackFn assertion) {
    kx_SetCallback(KXCB_READ_REPORT, &KernelReadReportCallback);
    kx_SetCallback(KXCB_OBJECT_ERROR, &KernelObjectErrorCallback);
    kx_SetCallback(KXCB_TEMP_FILE_NAME, &KernelTempFileNameCallback);
    kx_SetCallback(KXCB_OBJECT_CREATED, &KernelObjectCreatedCallback);
    kx_SetCallback(KXCB_OBJECT_DESTROYED, &KernelObjectDestroyedCallback);
    kx_SetCallback(KXCB_OBJECT_REPLACED, &KernelObjectReplacedCallback);
    kx_SetCallback(KXCB_ASSERTION, assertion ? assertion : &KernelAssertionToErrorStream);
}
