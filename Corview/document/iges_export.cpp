/*
 * Fills the kernel's IGES parameter block from a request, with the time stamp and model title as
 * start lines, updates the model's extents and runs the kernel's writer, handing back its result
 * and failure text.
 */
#include "document/iges_export.h"

#include <kxkernel/kxkernel.h>
#include <kxkernel/iges.h>

#include <QByteArray>
#include <QFile>

int WriteModelIges(kx_MODEL model, const IgesExportRequest &request, QString *why) {
    char stamp[32] = "";
    kx_DateTime(int(sizeof stamp), stamp);
    char title[512] = "";
    kx_GetModelTitle(model, title);
    const QByteArray start1 = QByteArray("IGES 5.2 file written by Vesmar ") + stamp;
    const QByteArray start2 = QByteArray("Model file: ") + title;
    const char *startLines[2] = {start1.constData(), start2.constData()};
    const QByteArray path = QFile::encodeName(request.path);
    std::vector<kx_OBJ> list = request.objects;

    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = model;
    p.objects.count = int32_t(list.size());
    p.objects.data = list.data();
    // The block only points into path, list and startLines, so these locals must live until
    // kx_WriteIGES returns.
    p.fileName = path.constData();
    p.productText = "Vesmar 5.0.3";
    p.tolerance = request.tolerance;
    p.startCount = 2;
    p.startLines = startLines;
    p.symmetric = request.symmetric ? 1 : 0;
    // Each named object carries its name into the file (406 form 15), so a
    // reader can give the objects back their names.
    p.nameProperties = 1;
    kx_UpdateExtents(model);
    const int written = kx_WriteIGES(&p);
    if (why) {
        // After a successful write the text stays empty, so why is cleared of whatever it held
        // before.
        char text[512] = "";
        if (!written) kx_GetIGESWriteFailure(text, sizeof text);
        *why = QString::fromLocal8Bit(text);
    }
    return written;
}
