#include "automation/model_picture.h"

#include "document/atomic_file.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QBuffer>
#include <QImage>

bool WriteModelPicture(CVzfDoc *doc, const QString &path, int size, QString *why) {
    CWireView *view = nullptr;
    for (CDocView *v : doc->Views())
        if ((view = dynamic_cast<CWireView *>(v))) break;
    if (!view) {
        if (why) *why = QStringLiteral("The model has no wireframe view.");
        return false;
    }
    // Every object evaluated afresh, then the whole scene drawn at once.
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        kx_InvalidateObject(o);
        kx_ForceValidTable(o);
    }
    view->RestartDrawing();
    for (int steps = 0; view->DrawNextStep() && steps < 1000000; ++steps) {
    }
    QImage picture = view->grabFramebuffer();
    if (picture.isNull()) {
        if (why) *why = QStringLiteral("The wireframe view gave no picture.");
        return false;
    }
    if (size > 0) picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Through the program's one checked road for files it replaces: a FIFO,
    // a device or a folder at the name is refused, never written through
    // or renamed over.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        if (why) *why = QStringLiteral("Cannot write %1: the picture could not be encoded.").arg(path);
        return false;
    }
    AtomicFile file(path);
    if (!file.open() || !file.write(png.constData(), static_cast<std::size_t>(png.size())) || !file.commit()) {
        if (why) *why = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancel();
        return false;
    }
    return true;
}
