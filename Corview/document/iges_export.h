// The IGES file of a model's objects, one writer for every road that
// exports IGES (File/Export 3D/IGES, the ExportIGES verb): the same start
// section, product text, options and name properties, whichever asked.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <vector>

struct IgesExportRequest {
    std::vector<kx_OBJ> objects; // written in this order
    QString path;                // the file; its name is also the global section's
    double tolerance = 0.0;
    bool symmetric = false;
};

// The writer's answer: 1 when the file was written and every object
// converted, 0 otherwise; why says the writer's reason for a 0.
int WriteModelIges(kx_MODEL model, const IgesExportRequest &request, QString *why = nullptr);
