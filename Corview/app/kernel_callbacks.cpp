// Kernel events reach the document of the model through the model's host
// reference; the assertion slot shows the assertion box.
#include "app/kernel_callbacks.h"

#include "app/corview_app.h"
#include "dialogs/message_box.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/kxkernel_core.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <cstring>

namespace {

CVzfDoc *DocOfModel(kx_MODEL model) {
    return model ? static_cast<CVzfDoc *>(kx_GetModelUpRef(model)) : nullptr;
}

CVzfDoc *DocOfObject(kx_OBJ object) { return object ? DocOfModel(kx_GetObjectModel(object)) : nullptr; }

void KernelReadReportCallback(void *arg) {
    const auto *r = static_cast<const KXReadReport *>(arg);
    CVzfDoc *doc = DocOfModel(r->model);
    if (!doc) return;
    if (r->kind != 0)
        doc->AddHeaderError(r->error, r->line);
    else
        doc->AddReadErrorLine(r->error, r->text2, r->text1);
}

void KernelTempFileNameCallback(void *arg) {
    auto *req = static_cast<KXFileNameRequest *>(arg);
    CVzfDoc *doc = DocOfModel(req->model);
    if (!doc) return;
    const QByteArray path = QFile::encodeName(doc->MakeModelSiblingPath(QStringLiteral(".TMP")));
    // A path that does not fit is refused (an empty name), never cut: a cut
    // path would make the kernel write somewhere else.
    if (path.size() >= static_cast<int>(sizeof req->fileName)) {
        req->fileName[0] = '\0';
        return;
    }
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
    if (!model) return;
    CCorviewApp *app = CCorviewApp::Instance();
    if (!app) return;
    for (CVzfDoc *doc : app->Documents()) {
        if (doc->Model() == model) {
            doc->OnObjectDestroyed(object);
            return;
        }
    }
}

void KernelObjectReplacedCallback(void *arg) {
    const auto *note = static_cast<const KXReplacedNote *>(arg);
    if (CVzfDoc *doc = DocOfObject(note->oldObject)) doc->OnObjectReplaced(note->oldObject, note->newObject);
}

void KernelAssertionCallback(void *arg) {
    const auto *note = static_cast<const KXAssertNote *>(arg);
    const int answer =
        plat::MessageBox(AssertionText(note->file, note->line), QStringLiteral("Assertion failed"),
                         plat::MB_YESNO | plat::MB_ICONERROR);
    if (answer == plat::IDNO) std::_Exit(3);
}

} // namespace

QString AssertionText(const char *file, int line) {
    QString first =
        QStringLiteral("File: %1 Line %2\n\n").arg(QString::fromLatin1(file ? file : "")).arg(line);
    first = first.left(200);
    return first +
           QStringLiteral(
               "Vesmar has trapped an internal error. Choose No to terminate the program and lose "
               "changes. If you choose Yes, the program may be in an unstable state - save\n"
               "your work in a new file and exit as soon as possible. If upon restarting Vesmar there "
               "is unusual program behavior, then switch to any other open applications (press "
               "Alt+Tab),\n"
               "save your work, exit, then restart Windows.\n"
               "See the section \"Assertions, long filenames and things that go bump in the night.\" "
               "of the manual; if the error persists, contact Norvane support.\n");
}

void InstallKernelCallbacks() {
    kx_SetCallback(KXCB_READ_REPORT, &KernelReadReportCallback);
    kx_SetCallback(KXCB_OBJECT_ERROR, &KernelObjectErrorCallback);
    kx_SetCallback(KXCB_TEMP_FILE_NAME, &KernelTempFileNameCallback);
    kx_SetCallback(KXCB_OBJECT_CREATED, &KernelObjectCreatedCallback);
    kx_SetCallback(KXCB_OBJECT_DESTROYED, &KernelObjectDestroyedCallback);
    kx_SetCallback(KXCB_OBJECT_REPLACED, &KernelObjectReplacedCallback);
    kx_SetCallback(KXCB_ASSERTION, &KernelAssertionCallback);
}
