// Tools/Distance, Tools/Angle and Tools/Clearance, and the derivative test
// of a curve.
#include "document/measure_commands.h"

#include "document/atomic_file.h"
#include "document/doc_host.h"
#include "document/object_edit.h"
#include "document/selection_set.h"

#include <kxkernel/access.h>
#include <kxkernel/analysis.h>
#include <kxkernel/clearance.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A null object gives an empty name. System objects are named through their own kernel call, so
// they are sorted out before kx_GetObjectName is asked.
QString NameOf(kx_OBJ o) {
    if (!o) return QString();
    if (kx_IsSystemObject(o)) return QString::fromLatin1(kx_SystemObjectName(o));
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}

// Returns a copy, so a caller may reorder it, as ClearanceCase does, without touching the
// document's selection. No current set counts as an empty selection.
HandleList SelectionOf(CVzfDoc &doc) {
    const HandleList *set = doc.GetCurrentSelectionSet();
    return set ? *set : HandleList();
}

// A point, or the default object; never the invalid object.
bool IsPointLike(kx_OBJ o) {
    if (!o || o == kx_INVALIDOBJECT) return false;
    // The default object is accepted before the kernel is asked for a class.
    return o == kx_DEFAULTOBJECT || kx_GetObjectClass(o) == KX_CLASS_POINT;
}

// Decimals for the messages: two more than the model's own places, so 3 gives 5. Without a model,
// 4 is assumed, which gives 6.
int Places(CVzfDoc &doc) { return (doc.Model() ? kx_GetModelPlaces(doc.Model()) : 4) + 2; }

bool IsBeadOrRing(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return false;
    const char c = kx_GetObjectSubClass(o);
    return c == 'e' || c == 'r';
}

// Errors that still leave a fitted object's residuals worth showing.
bool ResidualsShowable(kx_OBJ o) {
    const int e = kx_GetObjectError(o);
    return e == KX_ERR_NONE || e == KX_ERR_BFITSURF_TOLERANCE_NOT_MET ||
           e == KX_ERR_BFITCURVE_TOLERANCE_NOT_MET || e == KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
}

// The first object picks the base (0 point, 100 wireframe, 200 list) and the second object's class
// is added to it. Null and invalid handles are turned away before any kernel call sees them. The
// order matters: ClearanceCase calls this both ways round.
int PairCase(kx_OBJ first, kx_OBJ second) {
    if (!first || !second || first == kx_INVALIDOBJECT || second == kx_INVALIDOBJECT) return 0;
    int base = -1;
    if (IsPointLike(first))
        base = 0;
    else if (kx_GetObjectType(first) == KX_TYPE_WIREFRAME)
        base = 100;
    else if (kx_GetObjectType(first) == KX_TYPE_OBJECTLIST)
        base = 200;
    if (base < 0) return 0;
    // The default object counts as a point. It is settled here, ahead of the system-object test,
    // so that test can't turn it away.
    if (second == kx_DEFAULTOBJECT) return base + 1;
    if (kx_IsSystemObject(second)) return 0;
    switch (kx_GetObjectClass(second)) {
    case KX_CLASS_POINT:
    case KX_CLASS_CURVE:
    case KX_CLASS_SURFACE:
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
    case KX_CLASS_TRIMESH:
        // A wireframe with a surface gives 100 + 3 = 103, a list with a triangle mesh 200 + 14 =
        // 214.
        return base + kx_GetObjectClass(second);
    default:
        return 0;
    }
}

// A logarithm exists only for a positive rms, so zero prints n/a. An rms of 0.001 prints as
// 1.00e-03 with log rms -3.00.
QString RmsLine(double rms, const char *gap) {
    return rms > 0.0 ? QString::asprintf("rms= %8.2e%slog rms= %1.2f", rms, gap, std::log10(rms))
                     : QString::asprintf("rms= %8.2e%slog rms= n/a", rms, gap);
}

// A text report written by the kernel into memory, then put in its file
// safely (a temporary file beside it renamed over it).
class MemoryReport {
public:
    // open_memstream keeps the addresses of m_buffer and m_size and updates them when the stream
    // is flushed or closed, so both members must stay where they are while it is open.
    MemoryReport() { m_file = open_memstream(&m_buffer, &m_size); }
    // The stream is closed first, because closing may still write to the buffer and set m_buffer.
    // The buffer comes from malloc and belongs to this object, hence free.
    ~MemoryReport() {
        if (m_file) std::fclose(m_file);
        std::free(m_buffer);
    }
    // A copy would close the same stream and free the same buffer a second time.
    MemoryReport(const MemoryReport &) = delete;
    MemoryReport &operator=(const MemoryReport &) = delete;
    FILE *File() const { return m_file; }
    // Closes the stream and writes its bytes to the path; false when any
    // step failed.
    bool SaveTo(const QString &path) {
        if (!m_file) return false;
        // The error flag has to be read before fclose, after which the stream may no longer be
        // touched. Closing also brings m_buffer and m_size up to date for the write below.
        const bool streamOk = !std::ferror(m_file);
        const bool closed = std::fclose(m_file) == 0;
        // Keeps the destructor from closing the stream again. It also means a report can be saved
        // only once: a second call returns false.
        m_file = nullptr;
        if (!streamOk || !closed) return false;
        AtomicFile out(path);
        if (!out.open()) return false;
        if (!out.write(m_buffer, m_size)) {
            out.cancel();
            return false;
        }
        return out.commit();
    }

private:
    FILE *m_file = nullptr;
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
};

QString CurveResiduals(kx_OBJ o) {
    const int type = kx_GetObjectType(o);
    const bool snake = type == KX_TYPE_BFITSNAKE || type == KX_TYPE_NUBFITSNAKE;
    // Snakes and curves keep their NURBS form behind different kernel calls. Without one the
    // result is empty, and the message is left with its heading alone.
    const NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(o) : kx_GetCurveNURBSRep(o);
    if (!rep) return QString();
    QString text = QString::asprintf("type= %d;  %d control points\n", rep->nurb.order - 1, rep->nurb.nv);
    if (rep->nurb.nv >= 1) {
        kx_OBJ base = nullptr;
        // The base curve is support 2 for the two NUB types and support 1 for the others.
        kx_GetObjectUnrealSup(o, type == KX_TYPE_NUBFITCURVE || type == KX_TYPE_NUBFITSNAKE ? 2 : 1, &base);
        text += QStringLiteral("base curve: %1\n").arg(NameOf(base));
    }
    // A largest deviation of practically zero is left out, together with its parameter value.
    if (rep->maxDev[0] > kx_TINY)
        text += QString::asprintf("max dev. = %8.2e ( t = %6.3f)\n", rep->maxDev[0], rep->maxDev[1]);
    return text + RmsLine(rep->rms, "   ");
}

QString SurfaceResiduals(kx_OBJ o) {
    const int type = kx_GetObjectType(o);
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
    if (!rep) return QString();
    QString text = QString::asprintf(" u-type= %d  v-type= %d\n%d x %d control points\n", rep->nurb.uOrder,
                                     rep->nurb.vOrder, rep->nurb.nvu, rep->nurb.nvv);
    if (rep->nurb.nvu > 0 && rep->nurb.nvv > 0) {
        kx_OBJ base = nullptr;
        // The base surface is support 2 for the NUB type and support 0 for the other, unlike the 1
        // used for curves.
        kx_GetObjectUnrealSup(o, type == KX_TYPE_NUBFITSURF ? 2 : 0, &base);
        text += QStringLiteral("base surface: %1\n").arg(NameOf(base));
    }
    // The normal deviation can be negative, so its size is tested while the line prints it with
    // its sign.
    if (std::fabs(rep->maxDev[0]) > kx_TINY)
        text += QString::asprintf(" maximum normal dev.= %8.2e\n\tat u=%6.3f, v=%6.3f\n", rep->maxDev[0],
                                  rep->maxDev[1], rep->maxDev[2]);
    // The two parts combine as the sides of a right angle: 3.00e-03 normal and 4.00e-03 tangential
    // give a total of 5.00e-03, shown with log rms -2.30.
    const double n = rep->rmsNormal, t = rep->rmsTangential, total = std::sqrt(n * n + t * t);
    text += QString::asprintf("rmsn= %8.2e   rmst= %8.2e\n", n, t);
    return text + RmsLine(total, "   ");
}

} // namespace

// ---------------------------------------------------------------- enabling

bool DistanceEnabled(CVzfDoc &doc) { return IsTwoPointSelection(SelectionOf(doc)) != 0; }

// One object must be a line; two or three must all be points or the default object. AngleMessage
// relies on this and picks its kind of angle from the count alone.
bool AngleEnabled(CVzfDoc &doc) {
    const HandleList sel = SelectionOf(doc);
    if (sel.size() == 1)
        return sel[0] && !kx_IsSystemObject(sel[0]) && kx_GetObjectType(sel[0]) == KX_TYPE_LINE;
    if (sel.size() != 2 && sel.size() != 3) return false;
    for (kx_OBJ o : sel)
        if (!IsPointLike(o)) return false;
    return true;
}

int ClearanceCase(HandleList &sel) {
    if (sel.size() == 1) {
        kx_OBJ o = sel[0];
        if (!o || kx_IsSystemObject(o)) return 0;
        switch (kx_GetObjectType(o)) {
        case KX_TYPE_BFITCURVE:
        case KX_TYPE_NUBFITCURVE:
        case KX_TYPE_BFITSNAKE:
        case KX_TYPE_NUBFITSNAKE:
            return 22;
        case KX_TYPE_BFITSURF:
        case KX_TYPE_NUBFITSURF:
            return 23;
        default:
            return 0;
        }
    }
    if (sel.size() != 2) return 0;
    // The selected order is tried first, so two points stay as they were picked. A curve followed
    // by a point gives 0 here; the swapped try then gives 2 and leaves the point first in the
    // list.
    if (const int c = PairCase(sel[0], sel[1])) return c;
    if (const int c = PairCase(sel[1], sel[0])) {
        std::swap(sel[0], sel[1]);
        return c;
    }
    return 0;
}

bool ClearanceEnabled(CVzfDoc &doc) {
    // Works on a copy, as ClearanceCase may swap the two entries.
    HandleList sel = SelectionOf(doc);
    const int c = ClearanceCase(sel);
    if (c == 22 || c == 23) return ResidualsShowable(sel[0]);
    return c != 0;
}

// ---------------------------------------------------------------- messages

QString DistanceMessage(CVzfDoc &doc) {
    if (!DistanceEnabled(doc)) return QString();
    const HandleList sel = SelectionOf(doc);
    kx_OBJ p = sel[0], q = sel[1];
    const int places = Places(doc);
    double v[3] = {0.0, 0.0, 0.0}, distance = 0.0;
    // Gives the three components and the straight distance in one call. They start at zero, and
    // the result is not tested.
    kx_Diff2Points(p, q, v, &distance);
    const QByteArray a = NameOf(p).toLatin1(), b = NameOf(q).toLatin1();
    QString text = QString::asprintf(
        "Distance    %s - %s\n dX= %10.*f\n dY= %10.*f\n dZ= %10.*f\n Euc: %10.*f", a.constData(),
        b.constData(), places, v[0], places, v[1], places, v[2], places, distance);
    double arc = 0.0;
    // The arc line is added only when the kernel reports that it found an arc distance for the two
    // points.
    if (kx_ArcDist(p, q, &arc)) text += QString::asprintf("\n Arc: %10.*f", places, arc);
    return text;
}

QString AngleMessage(CVzfDoc &doc) {
    if (!AngleEnabled(doc)) return QString();
    const HandleList sel = SelectionOf(doc);
    double lat = 0.0, lon = 0.0, length = 0.0;
    if (sel.size() == 1) {
        const QByteArray n = NameOf(sel[0]).toLatin1();
        QString text = QString::asprintf(" Angle, Line %s", n.constData());
        // A nonzero rc doesn't suppress the figures: the Lat and Lon line is written in any case
        // and the error text follows it.
        const int rc = kx_LineAngle(sel[0], &lat, &lon, &length);
        text += QString::asprintf("\nLat %9.2f  Lon %9.2f", lat, lon);
        if (rc == 1)
            text += QStringLiteral("\n**Error: Point support failed;\n can't evaluate angles.");
        else if (rc == 2)
            text += QStringLiteral("\n**Error: Line has zero length;\n can't evaluate angles.");
        return text;
    }
    if (sel.size() == 2) {
        const QByteArray a = NameOf(sel[0]).toLatin1(), b = NameOf(sel[1]).toLatin1();
        QString text = QString::asprintf("Angle, %s - %s", a.constData(), b.constData());
        const int rc = kx_2PtAngle(sel[0], sel[1], &lat, &lon, &length);
        text += QString::asprintf("\nLat %9.2f  Lon %9.2f", lat, lon);
        if (rc == 1)
            text += QStringLiteral("\n**Error: Point evaluation failed;\n can't evaluate angles.");
        else if (rc == 2)
            text += QStringLiteral("\n**Error: Points are coincident;\n can't evaluate angles.");
        // Two beads or rings: the twist between their curves.
        kx_OBJ c1 = nullptr, c2 = nullptr;
        double t1 = 0.0, t2 = 0.0, twist = 0.0;
        // The chain stops at the first failure, so kx_TwistAngle runs only once both evaluations
        // have supplied a curve and a parameter. Otherwise the twist line is left out without an
        // error.
        if (IsBeadOrRing(sel[0]) && IsBeadOrRing(sel[1]) && kx_EvalBead(sel[0], &c1, &t1) &&
            kx_EvalBead(sel[1], &c2, &t2) && kx_TwistAngle(c1, t1, c2, t2, &twist))
            text += QString::asprintf("\nTwist %9.2f", twist);
        return text;
    }
    const QByteArray a = NameOf(sel[0]).toLatin1(), b = NameOf(sel[1]).toLatin1(),
                     c = NameOf(sel[2]).toLatin1();
    QString text = QString::asprintf(" Angle, %s - %s - %s", a.constData(), b.constData(), c.constData());
    double degrees = 0.0;
    kx_OBJ failed = nullptr;
    const int rc = kx_3PtAngle(sel[0], sel[1], sel[2], &degrees, &failed);
    text += QString::asprintf("\nAngle = %9.2f deg.", degrees);
    if (rc == 1)
        text += QStringLiteral("\n**Error: Point evaluation failed;\n can't evaluate angle.");
    else if (rc == 2)
        text += QStringLiteral("\n**Error: Coincident points;\n can't evaluate angle.");
    return text;
}

QString ClearanceMessage(CVzfDoc &doc, QString *reportSaved) {
    // Cleared before the first return, so a path found here afterwards belongs to this run.
    if (reportSaved) reportSaved->clear();
    HandleList sel = SelectionOf(doc);
    const int c = ClearanceCase(sel);
    if (c == 0) return QString();
    if (c == 22 || c == 23) {
        kx_OBJ o = sel[0];
        // Comes before the error test, so that the test and the figures both reflect the state
        // this call leaves behind.
        kx_ForceValidTable(o);
        if (!ResidualsShowable(o)) return QString();
        QString text = QStringLiteral("Residuals for %1\n").arg(CVzfDoc::ObjectTypeAndName(o));
        return text + (c == 22 ? CurveResiduals(o) : SurfaceResiduals(o));
    }
    // Taken after ClearanceCase, which may have swapped them: first is now the point, wireframe or
    // list, and the heading names the two in that order.
    kx_OBJ first = sel[0], second = sel[1];
    const QByteArray a = NameOf(first).toLatin1(), b = NameOf(second).toLatin1();
    const QString heading = QString::asprintf("Clearance    %s - %s\n", a.constData(), b.constData());
    const int places = Places(doc);
    if (c >= 100) {
        // Every node of the wireframe, or every point of the list, to the
        // object: the kernel's lines go to the report file.
        BusyScope busy(doc.Host());
        MemoryReport report;
        // The report is built in order: the heading, the kernel's own lines during the
        // computation, then the rms line. fputs writes the heading as it is, with no percent sign
        // read as a format.
        if (report.File()) std::fputs(heading.toLatin1().constData(), report.File());
        const double rms = c >= 200 ? kx_PointListClearance(doc.Model(), first, second, report.File())
                                    : kx_WireFrameClearance(doc.Model(), first, second, report.File());
        // Stopped from the Stop dialog: no figure, and no report to open.
        if (rms < 0)
            return heading + QStringLiteral("\nThe clearance computation was stopped before it finished.\n");
        const QString rmsLine =
            rms > 0.0 ? QString::asprintf("\nrms= %8.2e  log rms= %1.2f\n", rms, std::log10(rms))
                      : QString::asprintf("\nrms= %8.2e  log rms= n/a\n", rms);
        if (report.File()) std::fputs(rmsLine.toLatin1().constData(), report.File());
        const QString path = QDir::current().filePath(QStringLiteral("%wfclear.txt"));
        // A failed save only leaves reportSaved empty; the message with the rms is returned all
        // the same. A stopped run never gets here, so an earlier report file stays as it was.
        if (report.SaveTo(path) && reportSaved) *reportSaved = path;
        return heading + rmsLine;
    }
    QString line;
    double q[3] = {0.0, 0.0, 0.0}, d = 0.0;
    switch (c) {
    case 1:
        kx_EucDistance(first, second, &d);
        line = QString::asprintf("\nDistance %9.*f", places, d);
        break;
    case 2: {
        double t = 0.0;
        // The projection runs only after kx_EvalPoint has succeeded and so has coordinates in q to
        // start from. The other point cases follow the same order.
        if (kx_EvalPoint(first, q) && kx_ClearancePointCurve(first, q, second, &d, &t))
            line = QString::asprintf("\nDistance %9.*f  t= %8.3f", places, d, t);
        else
            line = QStringLiteral("\n **error");
        break;
    }
    case 3: {
        double uv[2] = {0.0, 0.0};
        // A point that can't be evaluated is given the code 1, which is reported below as a
        // support in error. Only 2 is reported as a projection that didn't converge.
        const int rc =
            kx_EvalPoint(first, q) ? kx_ClearancePointSurface(first, q, second, &d, uv, nullptr) : 1;
        if (rc == 0)
            line = QString::asprintf("\nDistance %9.*f  u= %8.3f  v= %8.3f", places, d, uv[0], uv[1]);
        else
            line = QString::asprintf("\n **error %d", rc == 2 ? int(KX_ERR_PROJECTION_NO_CONVERGENCE)
                                                              : int(KX_ERR_SUPPORT_IN_ERROR));
        break;
    }
    case 5:
    case 6:
        // Planes and frames share this case; the kernel call takes just the coordinates, not the
        // point object.
        if (kx_EvalPoint(first, q) && kx_ClearancePointPlane(q, second, &d))
            line = QString::asprintf("\nDistance %9.*f", places, d);
        else
            line = QStringLiteral("\n **error");
        break;
    case 14: {
        TMLocn where{};
        if (kx_EvalPoint(first, q) && kx_ClearancePointTriMesh(first, q, second, &d, &where, nullptr) != 1)
            line = QString::asprintf("\nDistance %.*f  tri=%d  u,v,w= %.3f %.3f %.3f", places, d,
                                     int(where.facet), where.weights[0], where.weights[1], where.weights[2]);
        else
            line = QString::asprintf("\n **error %d", int(KX_ERR_SUPPORT_IN_ERROR));
        break;
    }
    default:
        return QString();
    }
    return heading + line;
}

// An empty text means that the selection doesn't qualify, and then no box is shown.
void RunDistance(CVzfDoc &doc) {
    const QString text = DistanceMessage(doc);
    if (!text.isEmpty()) doc.Host().Ask(text, QString(), kAskOk);
}

void RunAngle(CVzfDoc &doc) {
    const QString text = AngleMessage(doc);
    if (!text.isEmpty()) doc.Host().Ask(text, QString(), kAskOk);
}

void RunClearance(CVzfDoc &doc) {
    QString saved;
    const QString text = ClearanceMessage(doc, &saved);
    if (text.isEmpty()) return;
    // The notice needs both a saved report and the user's setting for save dialogs, and it comes
    // before the result box.
    if (!saved.isEmpty() && doc.Env().settings.saveDialogs)
        doc.Host().Tell(QStringLiteral("File saved: %1").arg(QStringLiteral("%wfclear.txt")));
    doc.Host().Ask(text, QString(), kAskOk);
}

int TestCurveDerivatives(kx_OBJ object, int nt, int level, int reverse, double t0, double t1,
                         const QString &path) {
    if (!object || kx_IsSystemObject(object) || kx_GetObjectClass(object) != KX_CLASS_CURVE) return 0;
    MemoryReport report;
    if (!report.File()) return -1;
    // The test writes into memory, so a failure here returns before the file at path has been
    // touched. Only a complete report reaches SaveTo.
    if (kx_TestCurveDerivs(object, nt, level, reverse, t0, t1, report.File()) != 0) return -1;
    return report.SaveTo(path) ? 1 : -1;
}

void AddObjectCommandEnablers(std::function<CVzfDoc *()> active,
                              std::map<int, std::function<bool()>> &enablers) {
    // Wraps a test so that the active document is looked up at each call and not when the map is
    // filled; no document, or one without a model, disables the command. The captures are copies
    // because the stored functions outlive this call.
    auto on = [active](bool (*test)(CVzfDoc &)) {
        return [active, test] {
            CVzfDoc *doc = active();
            return doc && doc->Model() && test(*doc);
        };
    };
    enablers[kToolsDistance] = on(DistanceEnabled);
    enablers[kToolsAngle] = on(AngleEnabled);
    enablers[kToolsClearance] = on(ClearanceEnabled);
    // The id is captured by value, so each stored function keeps its own command and not the
    // loop's last one.
    for (int id : ObjectEditor::ShowHideCommands())
        enablers[id] = [active, id] {
            CVzfDoc *doc = active();
            return doc && doc->Model() && doc->Editor().ShowHideEnabled(id);
        };
}
