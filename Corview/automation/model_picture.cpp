#include "automation/model_picture.h"

#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QImage>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        if (why) *why = QStringLiteral("Cannot write %1.").arg(path);
        return false;
    }
    return true;
}
