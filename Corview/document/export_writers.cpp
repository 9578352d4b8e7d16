/*
 * Writes the objects of a scope to the exchange formats. An export typically gathers its objects,
 * lets a kernel writer fill an ExportStream in memory, and commits that stream to the path at the
 * end; returning earlier drops the stream and leaves the path alone. The PLX export instead joins
 * files that the kernel writes in a temporary folder. Results travel as codes, while the reason
 * for a failure waits in one shared string that ReportExportResult adds to its message.
 */
#include "document/export_writers.h"

#include "document/export_stream.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/analysis.h>
#include <kxkernel/dxf.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/exchange.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/mesh.h>
#include <kxkernel/model.h>
#include <kxkernel/nbs.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>
#include <kxkernel/surfaces.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace DocExport {

namespace {

// The export functions clear this when they start, so a reason must be read or reported before the
// next export runs. CheckExportContent and SaveExportAs do not clear it.
QString g_lastError;

// Both conditions must hold: an object switched on but lying on a disabled layer is not visible
// here.
bool Visible(kx_OBJ o) { return kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o); }

// Puts what the stream holds in place; false (and the reason kept) on failure.
bool Commit(ExportStream &out, const QString &path) {
    if (out.commit(path)) return true;
    g_lastError = out.errorString();
    return false;
}

// A list header over a vector's own memory, in the form the kernel's writers take. It copies
// nothing, so the vector must outlive it and must not grow while it is in use.
struct Handles {
    SDAH sdah{};
    explicit Handles(std::vector<kx_OBJ> &v) {
        sdah.count = int32_t(v.size());
        sdah.data = v.data();
    }
};

} // namespace

QString LastError() { return g_lastError; }

// Lets a caller that fails outside these functions leave its own reason where ReportExportResult
// looks for it.
void SetLastError(const QString &text) { g_lastError = text; }

// Scope 0 is the visible objects in model order and scope 1 the selection. Any other scope gives
// an empty list, which callers then treat as nothing to write.
std::vector<kx_OBJ> ScopeObjects(CVzfDoc &doc, int scope) {
    std::vector<kx_OBJ> out;
    if (scope == 0) {
        for (kx_OBJ o = kx_GetModelFirstObj(doc.Model()); o; o = kx_GetObjectNextObj(o))
            if (Visible(o)) out.push_back(o);
    } else if (scope == 1) {
        doc.GetSelectionArray(out, 1, 1);
        // A system object is no object of the model: the placeholder a
        // support pick keeps when every candidate was taken away.
        out.erase(std::remove_if(out.begin(), out.end(), [](kx_OBJ o) { return !o || kx_IsSystemObject(o); }),
                  out.end());
    }
    return out;
}


int ExportPAT(CVzfDoc &doc, const QString &path, int scope, int symmetric, int withNormals) {
    g_lastError.clear();
    const int none = scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    int n = 0;
    for (kx_OBJ o : ScopeObjects(doc, scope)) {
        // A TrimSurf may be of the surface class too, so its type is tested separately to keep it
        // out.
        if (kx_GetObjectClass(o) != KX_CLASS_SURFACE || kx_GetObjectType(o) == KX_TYPE_TRIMSURF) continue;
        // The number passed is the place the surface will have in the file. It advances only when
        // lines were written, so the numbering has no gaps: if the second of three surfaces writes
        // no lines, the third gets number 2.
        const int lines = kx_WritePATForObject(doc.Model(), o, symmetric, n + 1, withNormals, file);
        if (lines < 0) {
            // One refused surface ends the whole export, including the surfaces already in the
            // stream, so a partial file never replaces an earlier one.
            out.cancel();
            g_lastError = QStringLiteral("%1 has values too large to write as numbers; nothing was written")
                              .arg(QString::fromLatin1(kx_GetObjectName(o)));
            return kExportCannotOpen;
        }
        if (lines > 0) ++n;
    }
    if (n == 0) {
        // Nothing qualifying: an empty file, as the command never offers it.
        out.cancel();
        return none;
    }
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

int ExportUTP(CVzfDoc &doc, const QString &path, int scope) {
    g_lastError.clear();
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    int n = 0;
    // There is no class test here: the kernel writer's result decides what counts, and objects it
    // does not answer with 0 are passed over.
    for (kx_OBJ o : ScopeObjects(doc, scope))
        if (kx_WriteUTPForObject(o, file) == 0) ++n;
    if (n == 0) return scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

int ExportGRA(CVzfDoc &doc, const QString &path, int scope, int a, int b) {
    g_lastError.clear();
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    char stamp[32];
    kx_DateTime(22, stamp);
    std::fprintf(file, "3-D grid made from %s  %s\n\n", doc.GetTitle().toLocal8Bit().constData(), stamp);
    int n = 0;
    for (kx_OBJ o : ScopeObjects(doc, scope)) {
        if (kx_GetObjectClass(o) != KX_CLASS_SOLID) continue;
        kx_WriteGRForObject(doc.Model(), o, a, b, file);
        ++n;
    }
    // Without a solid the stream holds only its heading line, and returning here keeps that from
    // replacing a file at the path.
    if (n == 0) return scope == 0 ? kExportNoVisibleSolids : kExportNoSelectedSolids;
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

// The PNL and NTL exports share this body, and ntl chooses the writer. Surfaces, triangle meshes
// and CompSurfs go in as one list rather than one by one, so that the writer sees them together
// with the fuse tolerance. Unlike the other exports, it has one answer for an empty list in both
// scopes.
static int ExportPanels(CVzfDoc &doc, const QString &path, int scope, int symmetric, int allTriangles,
                        double fuseTolerance, bool ntl) {
    g_lastError.clear();
    if (scope != 0 && scope != 1) return kExportNothingSelected;
    std::vector<void *> objects;
    for (kx_OBJ o : ScopeObjects(doc, scope)) {
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_SURFACE || cls == KX_CLASS_TRIMESH || kx_GetObjectType(o) == KX_TYPE_COMPSURF)
            objects.push_back(o);
    }
    if (objects.empty()) return kExportNothingSelected;
    char title[260] = "";
    kx_GetModelTitle(doc.Model(), title);
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    SDAP list{int32_t(objects.size()), objects.data()};
    const int rc = ntl ? kx_WriteNTL(&list, symmetric, allTriangles, fuseTolerance, nullptr, file)
                       : kx_WritePNL(&list, symmetric, allTriangles, fuseTolerance, title, file);
    // The writers answer the number of elements written, -1 on a refused write.
    if (rc < 0) {
        g_lastError = QStringLiteral("the panels could not be written");
        return kExportCannotOpen;
    }
    // Objects qualified but gave no elements; this is answered like an empty list, and the path
    // stays untouched.
    if (rc == 0) return kExportNothingSelected;
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

int ExportPNL(CVzfDoc &doc, const QString &path, int scope, int symmetric, int allTriangles,
              double fuseTolerance) {
    return ExportPanels(doc, path, scope, symmetric, allTriangles, fuseTolerance, false);
}

int ExportNTL(CVzfDoc &doc, const QString &path, int scope, int symmetric, int allTriangles,
              double fuseTolerance) {
    return ExportPanels(doc, path, scope, symmetric, allTriangles, fuseTolerance, true);
}

// The heading is written line by line in a fixed order: stamp, title, comment, resolution,
// extents. The objects follow. A surface that misses the tolerance or is in error is reported to
// the user and the export goes on, while a stream that cannot take the records ends it.
int ExportNBS(CVzfDoc &doc, const QString &path, int scope, int symmetric, double tolerance, int surfacesOnly,
              int nurbsFixup) {
    g_lastError.clear();
    kx_MODEL model = doc.Model();
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y%m%d.%H%M%S", &tm);
    std::fprintf(file, "%s\n", stamp);
    char title[260] = "";
    kx_GetModelTitle(model, title);
    // A model without a title takes the document's, so the title line is not left blank for want
    // of a model title.
    std::fprintf(file, "%s\n", title[0] ? title : doc.GetTitle().toLocal8Bit().constData());
    const char *comment = kx_NModelComments(model) > 0 ? kx_GetModelComment(model, 0) : nullptr;
    // A model without comments still gets a line holding one space, so the lines after it keep
    // their position.
    std::fprintf(file, "%s\n", comment ? comment : " ");
    const int p = kx_GetModelPlaces(model);
    // One unit in the last decimal place of the model: 3 places divide 1 by 10 three times and
    // print 0.001. The same p sets the decimals of the extents below.
    double resolution = 1;
    for (int i = 0; i < p; ++i)
        resolution /= 10;
    std::fprintf(file, "Resolution  %8.*f\n", p, resolution);
    // The extents of the whole model: its box widened by its symmetry.
    BBox box{};
    kx_GetModelBBox(model, 1, &box);
    std::fprintf(file, "Extents  %8.*f %8.*f %8.*f  %8.*f %8.*f %8.*f\n\n", p, box.min[0], p, box.min[1], p,
                 box.min[2], p, box.max[0], p, box.max[1], p, box.max[2]);
    // Keeps the TrimSurf message to one showing per export, however many of them the scope holds.
    bool trimShown = false;
    for (kx_OBJ o : ScopeObjects(doc, scope)) {
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
            if (!trimShown)
                doc.Host().Tell("Sorry, Vesmar does not currently write\n TrimSurfs to NBS files.");
            trimShown = true;
            continue;
        }
        if (surfacesOnly && kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
        double achieved = 0;
        const int rc = kx_WriteNBSForObject(file, o, symmetric, tolerance, nurbsFixup, &achieved);
        const QString who = CVzfDoc::ObjectTypeAndName(o);
        // The writer puts the deviation it reached in achieved, which the message sets against the
        // tolerance asked for.
        if (rc == 246) {
            doc.Host().Tell(
                QString::asprintf("Failed to satisfy tolerance on %s\n\nrms(%8.6f) > tolerance(%8.6f)",
                                  who.toLocal8Bit().constData(), achieved, tolerance));
        } else if (rc == 84) {
            // The stream could not take the records: the file is not written.
            g_lastError = QStringLiteral("the records could not be written");
            return kExportCannotOpen;
        } else if (rc != 0) {
            doc.Host().Tell(
                QString::asprintf("Unable to export %s.\nIt is in error", who.toLocal8Bit().constData()));
        }
    }
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

// The facets and the report are written in one kernel call to two streams, so both must be open
// before it. The report stream is filled even when no report path was given, and is then simply
// dropped.
int ExportSTL(CVzfDoc &doc, const QString &path, const QString &reportPath, int scope, int symmetric,
              int textForm) {
    g_lastError.clear();
    ExportStream out, report;
    FILE *file = out.open();
    FILE *rep = report.open();
    if (!file || !rep) return kExportCannotOpen;
    std::vector<kx_OBJ> surfaces;
    // Objects of scope 0 have already passed the layer test in Visible; those of the selection are
    // tested for it here.
    if (scope == 1) {
        for (kx_OBJ o : ScopeObjects(doc, 1))
            if (kx_GetObjectClass(o) == KX_CLASS_SURFACE && kx_IsOnEnabledLayer(o)) surfaces.push_back(o);
    } else if (scope == 0) {
        for (kx_OBJ o : ScopeObjects(doc, 0))
            if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) surfaces.push_back(o);
    }
    if (surfaces.empty()) return scope == 1 ? kExportNothingSelected : kExportNoVisibleSurfaces;
    Handles list(surfaces);
    // The result is a count of facets when it is not negative; the negative values tell a stopped
    // export and a coordinate out of range from other failures.
    if (const int facets = kx_WriteSTL(&list.sdah, file, rep, textForm, symmetric); facets < 0) {
        // Stopped or failed: the file the user named is left as it was.
        g_lastError =
            facets == KX_STL_STOPPED ? QStringLiteral("the export was stopped before it finished")
            : facets == KX_STL_OUT_OF_RANGE
                ? QStringLiteral("a coordinate lies beyond the range of STL numbers; nothing was written")
                : QStringLiteral("the facets could not be written");
        return kExportCannotOpen;
    }
    // The report goes in place first: if that fails, the facet file at path is left as it was.
    if (!reportPath.isEmpty() && !Commit(report, reportPath)) return kExportCannotOpen;
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

namespace {

// The developability check of the ruling export: only a warning. A DevSurf,
// and a surface without a table, pass at once.
void WarnWhenNotDevelopable(CVzfDoc &doc, kx_OBJ surface) {
    if (kx_GetObjectType(surface) == KX_TYPE_DEVSURF) return;
    int nu = 0, nv = 0;
    const s_Array *table = kx_GetSurfaceTable(surface, &nu, &nv);
    if (!table || nu < 1 || nv < 1) return;
    // The cut-off follows the size of the model: a size of 10 gives s = 0.00001 and a threshold of
    // 1e-10. Points whose determinant g is not above it are treated as degenerate.
    const double s = kx_GetModelSize(doc.Model()) * 1e-6;
    const double threshold = s * s;
    int32_t orient = 0;
    kx_GetObjectOrient(surface, &orient);
    double area = 0, minimum = 0;
    // The inner step is nv itself, so only the two edges j = 0 and j = nv are sampled along the
    // whole of i. The test for nv below 1 above is also what lets this loop end, since a step of 0
    // would not advance.
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; j += nv) {
            double normal[4] = {0, 0, 0, 0}, first[4] = {0, 0, 0, 0}, second[4] = {0, 0, 0, 0};
            kx_FundForms(nu, nv, table, 2, orient ? 1 : 0, i, j, normal, first, second);
            // The determinant of the first fundamental form; its square root is the area per unit
            // of the parameters. The curvature below divides by it, so points with a vanishing g
            // must be skipped first.
            const double g = first[1] * first[3] - first[2] * first[2];
            if (g <= threshold) continue;
            area += std::sqrt(g) / nu;
            // Gaussian curvature is the ratio of the two determinants. The minimum starts at 0, so
            // only negative curvature is ever kept.
            minimum = std::min(minimum, (second[1] * second[3] - second[2] * second[2]) / g);
        }
    // Curvature times area has no unit of length, so the limit holds for models of any scale. A
    // minimum of -0.001 with an area of 0.1 gives -0.0001 and warns; with an area of 0.02 it gives
    // -0.00002 and passes.
    if (minimum * area <= -0.00005)
        doc.Host().Tell(QString::asprintf("%s\nMax. Gaussian curvature %.2G \n WARNING: Surface is not developable.",
                                          CVzfDoc::ObjectTypeAndName(surface).toLocal8Bit().constData(), minimum),
                        kAskWarning);
}

} // namespace

int ExportRUL(CVzfDoc &doc, const QString &path, int scope, int) {
    g_lastError.clear();
    if (scope == 1 && doc.GetCurrentSelectionSetSize() == 0) return kExportNothingSelected;
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    int written = 0;
    for (kx_OBJ o : ScopeObjects(doc, scope)) {
        if (kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
        // The ruling test reads the table: bring it up to date first.
        kx_ForceValidTable(o);
        // The positive result says in which way the surface is ruled and is handed on to the
        // writer below; 0 or less means not ruled within the tolerance.
        const int kind = kx_IsRuledSurface(o, 0.001);
        if (kind <= 0) {
            doc.Host().Tell(CVzfDoc::ObjectTypeAndName(o) + QStringLiteral(" does not qualify as a ruled surface."),
                            kAskWarning);
            continue;
        }
        WarnWhenNotDevelopable(doc, o);
        const int rc = kx_WriteRULForObject(file, o, kind);
        if (rc == KX_RUL_WRITE_FAILED) {
            g_lastError = QStringLiteral("the rulings could not be written");
            return kExportCannotOpen;
        }
        // A surface the writer turns down for another reason is not counted and the loop goes on;
        // the file is written if at least one surface succeeded.
        if (rc == 0) ++written;
    }
    if (written == 0) return scope == 0 ? kExportNoRuledSurfaces : kExportNothingSelected;
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

// Dimension 2 meshes surfaces and dimension 3 solids; objects of the other class are skipped
// without a message. Besides the export codes, the caller can receive the kernel's own result
// codes.
int ExportNEU(CVzfDoc &doc, const QString &path, int scope, int symmetric, int dimension, double *tolerance) {
    g_lastError.clear();
    if (dimension != 2 && dimension != 3) return kExportBadGambitDimension;
    const int wanted = dimension == 2 ? KX_CLASS_SURFACE : KX_CLASS_SOLID;
    std::vector<void *> objects;
    std::vector<kx_OBJ> scoped = ScopeObjects(doc, scope);
    for (size_t k = 0; k < scoped.size(); ++k) {
        kx_OBJ o = scoped[k];
        if (kx_GetObjectClass(o) != wanted) continue;
        // The selection may hold an object twice: each is meshed once.
        if (std::find(objects.begin(), objects.end(), static_cast<void *>(o)) != objects.end()) continue;
        objects.push_back(o);
    }
    if (objects.empty()) {
        g_lastError = dimension == 2 ? QStringLiteral("there are no surfaces to write")
                                     : QStringLiteral("there are no solids to write");
        if (scope == 0) g_lastError += QStringLiteral(" among the visible objects");
        return kExportNothingForGambit;
    }
    char title[260] = "";
    kx_GetModelTitle(doc.Model(), title);
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    SDAP list{int32_t(objects.size()), objects.data()};
    // The tolerance goes both ways: the caller's value, or 0 without a pointer, is passed in, and
    // what the kernel leaves there is handed back even when the export then fails.
    double tol = tolerance ? *tolerance : 0.0;
    const int rc = kx_WriteNEU(&list, symmetric, title, "Vesmar", "5.0.3", file, &tol);
    if (tolerance) *tolerance = tol;
    if (rc == KX_NEU_WRITE_FAILED) {
        g_lastError = QStringLiteral("the mesh could not be written");
        return kExportCannotOpen;
    }
    if (rc == KX_NEU_SURFACES) g_lastError = QStringLiteral("a volume mesh cannot be made of surfaces");
    else if (rc == KX_NEU_IN_ERROR) g_lastError = QStringLiteral("an object is in error");
    // Any other kernel result is returned as it is, with a reason set for the two cases above, and
    // nothing is put in place.
    if (rc != 0) return rc;
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

// Surfaces are appended to a body file one by one, then the header is made, and the two are joined
// in memory and written to path in one step. The callback, when given, hears of each surface that
// returns an error other than a failed append. With stopAtFailure the first such error ends the
// export with the kernel's code and path stays untouched. The count in written stays 0 unless the
// file was put in place.
int WritePLXFile(CVzfDoc &doc, const QString &path, const QString &headerName, const std::vector<kx_OBJ> &surfaces,
                 double E, double theta, double thick, int con, int style, bool stopAtFailure,
                 const std::function<void(kx_OBJ, int)> &failed, int *written) {
    g_lastError.clear();
    if (written) *written = 0;
    // The kernel's writers create and append to named files: the sections
    // go to a private folder first, so that the header can count the
    // sections that are really there (a reader trusts the count), and the
    // whole file is then put in place.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vezrawin-XXXXXX"));
    // The folder and the files in it are removed when temp goes out of scope, on every way out of
    // the function.
    if (!temp.isValid()) {
        g_lastError = QStringLiteral("no temporary folder could be made");
        return kPlxCannotCreate;
    }
    const QString headPath = temp.filePath(QStringLiteral("~VZ.PLX")), bodyPath = temp.filePath(QStringLiteral("~VZB.PLX"));
    const QByteArray head = QFile::encodeName(headPath), body = QFile::encodeName(bodyPath);
    const int places = kx_GetModelPlaces(doc.Model());
    int sections = 0;
    for (kx_OBJ s : surfaces) {
        const int rc = kx_WritePLX(body.constData(), s, E, theta, thick, con, style, places);
        if (rc == KX_PLX_CANNOT_APPEND) {
            g_lastError = QStringLiteral("a surface could not be appended");
            return kPlxCannotCreate;
        }
        // A failed geodesic still leaves the surface's section written.
        const bool sectionIn = rc == 0 || (rc != KX_PLX_NO_NORMALS && rc != KX_PLX_NO_BOUNDARY &&
                                           rc != KX_PLX_INNER_LOOPS && rc != KX_PLX_NO_TABLE &&
                                           rc != KX_PLX_BAD_STYLE);
        // A nonzero result can still count: of five surfaces where one has no table and another
        // fails in its geodesic, four sections are in the body, and the header must say 4.
        if (sectionIn) ++sections;
        if (rc != 0) {
            if (failed) failed(s, rc);
            if (stopAtFailure) return rc;
        }
    }
    // A file of the header alone holds nothing a reader can use: an older
    // file of the name stays as it was.
    if (sections == 0) {
        g_lastError = QStringLiteral("no surface section was written");
        return kPlxNothingWritten;
    }
    const QByteArray name = headerName.toLocal8Bit();
    if (kx_WritePLXHeader(head.constData(), name.constData(), sections, doc.Model()) != 0) {
        g_lastError = QStringLiteral("the header could not be written");
        return kPlxCannotCreate;
    }
    // The files are read only now that the kernel has finished both; the header's bytes must come
    // first, though it was written last.
    QFile h(headPath), b(bodyPath);
    if (!h.open(QIODevice::ReadOnly)) {
        g_lastError = h.errorString();
        return kPlxCannotCreate;
    }
    QByteArray bytes = h.readAll();
    if (sections > 0) {
        if (!b.open(QIODevice::ReadOnly)) {
            g_lastError = b.errorString();
            return kPlxCannotCreate;
        }
        bytes += b.readAll();
    }
    QString why;
    if (!WriteFileAtomically(path, bytes.constData(), size_t(bytes.size()), &why)) {
        g_lastError = why;
        return kPlxCannotCreate;
    }
    if (written) *written = sections;
    return 0;
}

int ExportDXFList(const QString &path, const std::vector<kx_OBJ> &objects, int kinds, int layerOption,
                  int meshes, int symmetric, int version, int polylines) {
    g_lastError.clear();
    ExportStream out;
    FILE *file = out.open();
    if (!file) return kExportCannotOpen;
    // The list handed to the kernel points at changeable handles, which the caller's const vector
    // cannot supply, so it is built over a copy.
    std::vector<kx_OBJ> copy = objects;
    Handles list(copy);
    const int rc =
        kx_WriteDXFofList(file, &list.sdah, kinds, layerOption, meshes, symmetric, version, polylines);
    if (rc != 0) {
        g_lastError = QStringLiteral("the DXF writer failed");
        return kExportCannotOpen;
    }
    return Commit(out, path) ? kExportOk : kExportCannotOpen;
}

// Checks, without writing anything, whether a scope holds something an export could use, so the
// user can be told early. Kind 1 asks for surfaces, kind 2 for curves or surfaces, and kind 3 also
// accepts the classes counted as others. The code returned names both the kind and the scope,
// because ReportExportResult has a message for each case.
int CheckExportContent(CVzfDoc &doc, int scope, int kind) {
    if (scope == 1 && doc.GetCurrentSelectionSetSize() == 0)
        return kind == 1   ? kExportNothingSelected
               : kind == 2 ? kExportNoSelectedCurvesOrSurfaces
                           : kExportNothingSelectedToExport;
    int curves = 0, surfaces = 0, others = 0;
    std::vector<kx_OBJ> objects;
    if (scope == 1) {
        objects = *doc.GetCurrentSelectionSet();
    } else {
        objects = ScopeObjects(doc, 0);
    }
    for (kx_OBJ o : objects) {
        // One curve and one solid count as curves 1, surfaces 0 and others 1: kind 1 refuses them,
        // kinds 2 and 3 accept.
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_CURVE)
            ++curves;
        else if (cls == KX_CLASS_SURFACE)
            ++surfaces;
        else if ((cls >= KX_CLASS_CONTOURS && cls <= KX_CLASS_SOLID) || cls == KX_CLASS_TRIMESH ||
                 kx_GetObjectType(o) == KX_TYPE_WIREFRAME)
            ++others;
    }
    if (kind == 1 && surfaces == 0) return scope == 0 ? kExportNoVisibleSurfaces : kExportNothingSelected;
    if (kind == 2 && curves + surfaces == 0)
        return scope == 0 ? kExportNoVisibleCurvesOrSurfaces : kExportNoSelectedCurvesOrSurfaces;
    if (kind == 3 && curves + surfaces + others == 0)
        return scope == 0 ? kExportNothingVisible : kExportNothingSelectedToExport;
    return kExportOk;
}

} // namespace DocExport

namespace DocExport {

// Asks for a file name and copies the finished export there. With rewrite set, the export is made
// again for the chosen name and the file it returns is copied instead of tempFile. Returns 0 when
// saved, 53 when no name was chosen, 2 when rewrite gave no file and 54 when the copy failed.
int SaveExportAs(CVzfDoc &doc, const QString &tempFile, const QString &filter, const QString &ext,
                 QString *chosen, const std::function<QString(const QString &)> &rewrite) {
    FileChoice choice;
    choice.save = true;
    choice.title = QStringLiteral("Save As");
    choice.suggested = doc.MakeModelSiblingPath(ext);
    // The filter is split at its bracket: "Panels (*.pnl)" becomes the label "Panels" and the
    // pattern "*.pnl". The last character is dropped as the closing bracket, so the filter must
    // end with it.
    const int open = filter.indexOf(QLatin1Char('('));
    choice.filters.push_back({filter.left(open).trimmed(), filter.mid(open + 1).chopped(1)});
    // Takes off the leading dot, so ext must be given with one: ".pnl" becomes "pnl".
    choice.defaultExt = ext.mid(1);
    const QString name = doc.Host().ChooseFile(choice);
    if (name.isEmpty()) return 53;
    // Set before the copy, so that a caller can name the file even when the copy fails.
    if (chosen) *chosen = name;
    QString source = tempFile;
    if (rewrite) {
        source = rewrite(name);
        if (source.isEmpty()) return 2;
    }
    QString why;
    if (!CopyFileAtomically(source, name, &why)) {
        g_lastError = why;
        return 54;
    }
    return 0;
}

// Turns a result code into what the user sees. Success writes a history line, unless label is
// empty, and shows a message only with saveDialogs; a failure always shows one message and writes
// no history.
void ReportExportResult(CVzfDoc &doc, const QString &label, const QString &fileName, int code,
                        bool saveDialogs) {
    QString text;
    switch (code) {
    case 0:
        // Label and file name are joined as they are, so any space between them must be part of
        // label.
        if (!label.isEmpty()) doc.WriteHistory(QStringLiteral("Files/Export3D/") + label + fileName);
        if (saveDialogs) doc.Host().Tell(QStringLiteral("File saved: ") + fileName);
        return;
    case 2:
        text = QStringLiteral("Could not open file %1").arg(fileName);
        // The writer's own reason, when it gave one.
        if (!g_lastError.isEmpty()) text += QStringLiteral("\n") + g_lastError;
        break;
    case 51:
        text = QStringLiteral("No visible ruled surfaces; not saving file.");
        break;
    case 52:
        text = QStringLiteral("No qualified surfaces selected; not saving file.");
        break;
    case 55:
        text = QStringLiteral("No visible surfaces selected; not saving file.");
        break;
    case 57:
        text = QStringLiteral("Error reading a point.");
        break;
    case 58:
        text = QStringLiteral("Separator point should be 0 0 0.");
        break;
    case 61:
        text = QStringLiteral("There are no visible curves or surfaces; not saving file.");
        break;
    case 63:
        text = QStringLiteral("There are no curves or surfaces selected; not saving file.");
        break;
    case 64:
        text = QStringLiteral("There are no visible curves, surfaces, contours, planes, frames, solids, or "
                              "wireframes; not saving file.");
        break;
    case 65:
        text =
            QStringLiteral("There are no curves, surfaces, contours, planes, frames, solids, or wireframes "
                           "selected; not saving file.");
        break;
    case 54:
        // The file was written; putting it in the user's place failed: say
        // where, and why.
        text = QStringLiteral("General file error; export not successful.");
        if (!fileName.isEmpty())
            text += QStringLiteral("\nThe file %1 could not be written").arg(fileName) +
                    (g_lastError.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + g_lastError);
        break;
    case kExportNotAvailable:
        text = QStringLiteral("This export is not available in this version of the program.");
        break;
    // Codes without a case of their own end here, and g_lastError is not shown for them.
    default:
        text = QStringLiteral("General file error; export not successful.");
        break;
    }
    doc.Host().Tell(text);
}

} // namespace DocExport
