/*
 * Examines the objects of a model for geometry that loaded but looks doubtful, and reports it as
 * numbered plain text. ReportOpenWarnings drives the work: WriteOpenWarnings walks the model's
 * object list and asks DescribeOpenWarning for a sentence on each object it looks at, and an empty
 * answer takes no number. The count decides what follows: zero removes the report file, while
 * anything higher writes it and asks the user whether to see it. Showing it goes through one
 * shared viewer, which must have been set with SetOpenWarningsViewer before a yes has any effect.
 */
#include "document/open_warnings.h"

#include "document/atomic_file.h"
#include "document/error_texts.h"
#include "document/vzf_doc.h"

#include <kxkernel/analysis.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/surfaces.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {
// Made on the first call, so the viewer can be set at any time, even during static initialisation.
// It stays an empty function until then.
ReportFileViewer &ViewerSlot() {
    static ReportFileViewer viewer;
    return viewer;
}
} // namespace

void SetOpenWarningsViewer(ReportFileViewer viewer) { ViewerSlot() = std::move(viewer); }
const ReportFileViewer &GetOpenWarningsViewer() { return ViewerSlot(); }

// An object gets one sentence at most: its type picks a group of tests, and the first finding is
// returned. The tables are forced valid first, so the geometric tests run only on an object that
// evaluated.
QString DescribeOpenWarning(kx_OBJ object) {
    if (!object) return {};
    if (!kx_ForceValidTable(object)) {
        // An object whose tables the machine has no room for is named, with
        // the cause.
        if (kx_GetObjectError(object) == KX_ERR_OUT_OF_MEMORY)
            return CVzfDoc::ObjectTypeAndName(object) + QStringLiteral(" is in error: ") +
                   GetKernelErrorText(KX_ERR_OUT_OF_MEMORY);
        // Any other cause of failure gives no sentence here.
        return {};
    }
    const QString who = CVzfDoc::ObjectTypeAndName(object);
    const int type = kx_GetObjectType(object);
    if (type == KX_TYPE_POLYCURVE || type == KX_TYPE_POLYCURVE2 || type == KX_TYPE_POLYSNAKE ||
        type == KX_TYPE_POLYSNAKE2) {
        // The widest gap between the ends of consecutive components.
        double largest = 0.0;
        // The number of the component before the gap: 3 reads "between components 3 and 4".
        int after = 1;
        // The tolerance follows the object's size: a curve of size 50 is reported only when its
        // gap exceeds 0.05.
        if (kx_PolyCurveGaps(object, nullptr, &largest, &after) && largest > 0.001 * kx_GetObjectSize(object))
            return who + QString::asprintf(" has a gap of %.3f between components %d and %d.", largest, after,
                                           after + 1);
        return {};
    }
    if (kx_GetObjectClass(object) == KX_CLASS_SURFACE) {
        // Held back because an object gets one sentence: the gap is returned only when neither
        // direction has a degree-1 breakline.
        QString gap;
        if (type == KX_TYPE_BLENDSURF || type == KX_TYPE_BLENDSURF2 || type == KX_TYPE_BLENDCTR ||
            type == KX_TYPE_SUBSURF) {
            // The widest gap at a corner of the four bounding curves.
            double largest = 0.0;
            int corner = 1;
            // Ten times tighter than for polycurves. The four curves form a ring, so corner 4 lies
            // between components 4 and 1 (4 % 4 + 1).
            if (kx_BlendSurfGaps(object, nullptr, &largest, &corner) && largest > 0.0001 * kx_GetObjectSize(object))
                gap = who + QString::asprintf(" has a gap of %.3f between components %d and %d.", largest, corner,
                                              corner % 4 + 1);
        }
        const int nu = kx_NumSurfBreaks(object, 1, 1), nv = kx_NumSurfBreaks(object, 2, 1);
        if (nu <= 0 && nv <= 0) return gap;
        // With nu = 2 and nv = 1 the sentence ends "has 2 degree-1 u=constant breaklines, and 1
        // degree-1 v=constant breakline."
        auto part = [](int n, const char *dir) {
            return QStringLiteral("%1 degree-1 %2=constant breakline%3").arg(n).arg(QLatin1String(dir)).arg(n > 1 ? "s" : "");
        };
        QString text = who + QStringLiteral(" has ");
        if (nu > 0) text += part(nu, "u");
        if (nu > 0 && nv > 0) text += QStringLiteral(", and ");
        if (nv > 0) text += part(nv, "v");
        return text + QLatin1Char('.');
    }
    if (type == KX_TYPE_INTSNAKE || type == KX_TYPE_INTSNAKE2) {
        // The (u,v) ends of the snake against its magnet support.
        double e0[2] = {0, 0}, e1[2] = {0, 0}, m[2] = {0, 0};
        kx_OBJ host = nullptr, magnet = nullptr;
        // If an end or the magnet cannot be evaluated there is nothing to compare, and no warning
        // is given.
        if (kx_SnakePt(object, 0.0, &host, e0) && kx_SnakePt(object, 1.0, &host, e1) &&
            kx_GetObjectUnrealSup(object, 1, &magnet) == 0 && magnet && kx_EvalMagnet(magnet, &host, m)) {
            const double e = std::hypot(e1[0] - e0[0], e1[1] - e0[1]);
            const double a = std::hypot(e0[0] - m[0], e0[1] - m[1]);
            const double b = std::hypot(e1[0] - m[0], e1[1] - m[1]);
            // The end at 1 must lie farther from the magnet than the end at 0 by at least a fifth
            // of the distance between the ends. With e = 1.0 and a = 0.5, b = 0.6 warns (0.2 >
            // 0.1) and b = 0.8 does not.
            if (0.2 * e > b - a)
                return who + QString::asprintf(" has unstable orientation; u,v-distances of its 2 ends from Magnet "
                                               "are %.3f, %.3f.",
                                               a, b);
        }
        return {};
    }
    if (type == KX_TYPE_RELABEL) {
        int monotone = 1;
        double failing = 0.0;
        if (kx_IsRelabelMonotone(object, &monotone, &failing)) {
            if (!monotone) return QString::asprintf(" is not monotonic increasing (at t = %5.3f).", failing).prepend(who);
        } else if (kx_GetObjectError(object) == KX_ERR_RELABEL_DECREASING) {
            return who + QStringLiteral(" is not monotonic increasing.");
        }
    }
    return {};
}

int WriteOpenWarnings(QByteArray &out, kx_MODEL model, const QString &modelName, const QString &dateTime,
                      bool all) {
    // Replaces whatever the buffer held. A null model still gets this heading, with a count of 0.
    out = (dateTime + QStringLiteral(" Warning conditions opening model file\n") + modelName +
           QStringLiteral("\n\n"))
              .toLatin1();
    int count = 0;
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        if (!all) {
            if (!kx_GetLayerState(model, kx_GetObjectLayer(o))) continue;
            if (kx_IsVisibleType(kx_GetObjectType(o)) && kx_GetObjectVis(o) < 1) continue;
        }
        const QString text = DescribeOpenWarning(o);
        if (text.isEmpty()) continue;
        // The text is filled in last, so a "%1" inside an object's name is not taken for a place
        // marker.
        out += QStringLiteral("%1. %2\n").arg(++count).arg(text).toLatin1();
    }
    return count;
}

// After an open: the report beside the model, kept only when it holds a
// warning, and offered to the user.
void CVzfDoc::ReportOpenWarnings() {
    if (!m_model) return;
    // The name is the same for every model, so models in one folder share a single report file.
    const QString report = QFileInfo(m_pathName).absolutePath() + QStringLiteral("/%vzfwarn.txt");
    QByteArray text;
    const int n = WriteOpenWarnings(text, m_model, m_pathName, KernelDateTime(), false);
    if (n == 0) {
        // Takes away the report of an earlier open, which would otherwise seem to belong to this
        // one.
        QFile::remove(report);
        return;
    }
    AtomicFile file(report);
    // A report that cannot be written is dropped without a message. The commit comes before the
    // question because the viewer is given the path, not the text.
    if (!file.open() || !file.write(text.constData(), std::size_t(text.size())) || !file.commit()) {
        file.cancel();
        return;
    }
    // The second marker carries both the plural and the verb: "1 warning condition was", "3
    // warning conditions were".
    const QString question = QStringLiteral("%1 warning condition%2 detected during File/Open.\n(Reported in file: "
                                            "%3)\nWould you like to view the report?")
                                 .arg(n)
                                 .arg(n > 1 ? QStringLiteral("s were") : QStringLiteral(" was"))
                                 .arg(report);
    if (Host().Ask(question, QString(), kAskYesNo) != kAnswerYes) return;
    if (const ReportFileViewer &viewer = GetOpenWarningsViewer()) viewer(this, QStringLiteral("Warnings"), report);
}
