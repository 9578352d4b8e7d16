// Edit/Transform and the document's transform step, the extents and the
// evaluation mode.
#include "document/transform_commands.h"

#include "document/edit_transaction.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/transforms.h>
#include <kxkernel/vecmath.h>

namespace {

const char *const kNoTransformChange =
    "There was no change in the model\nas a result of this transformation.";

} // namespace

// Transforms the model or the selection, then refreshes what depends on the geometry and commits
// the change as one edit. Returns 1 only when the kernel call returned exactly 1. With no model,
// or when the lock check returns nonzero, changed stays 0 and the call ends in the "no change"
// branch, so the lines after that branch can rely on m_model.
int CVzfDoc::ApplyTransform(int commandId, const s_XForm &xform, bool wholeModel, const QString &history) {
    int changed = 0;
    if (m_model && CheckLockedObjects(commandId, wholeModel ? 1 : 0) == 0) {
        // The busy scope ends with this block, before the message below is shown.
        BusyScope busy(Host());
        if (wholeModel) {
            changed = kx_TransformModel(&xform, m_model);
        } else {
            // The selection without objects in syntax error, duplicates kept.
            HandleList objects;
            GetSelectionArray(objects, 1, 1);
            const SDAH list{int32_t(objects.size()), objects.data()};
            changed = kx_TransformObjects(&xform, &list);
        }
    }
    if (changed != 1) {
        // The command is recorded whatever its outcome; nothing changed, so
        // no undo image is saved.
        Host().Tell(QString::fromLatin1(kNoTransformChange), kAskWarning);
        WriteHistory(history);
        return 0;
    }
    // Only a real change gets here. The extents are recomputed before the transaction is made and
    // committed, and without a report, since show is false.
    kx_InvalidateAllObjects(m_model);
    UpdateExtents(false);
    EditTransaction t(*this, history, HINT_MODEL_CHANGED);
    t.TouchAll();
    t.Commit();
    return 1;
}

// Recomputes the model's extents and, when show is set, reports the box and the objects that cause
// it. The busy state is restored before each message.
void CVzfDoc::UpdateExtents(bool show) {
    if (!m_model) return;
    BusyScope busy(Host());
    kx_UpdateExtents(m_model);
    if (!show) return;
    BBox box{};
    if (!kx_GetModelBBox(m_model, 1, &box)) {
        busy.restore();
        Host().Tell(QStringLiteral(" This model has no extents."));
        return;
    }
    QString text = QString::asprintf(" Updated extents:\nX %9.3lf %9.3lf\nY %9.3lf %9.3lf\nZ %9.3lf %9.3lf\n",
                                     box.min[0], box.max[0], box.min[1], box.max[1], box.min[2], box.max[2]);
    text += QStringLiteral("\nExtreme objects:\n");
    const kx_OBJ *extremes = kx_GetModelBBoxObjects(m_model);
    // The six extreme objects come as low X, Y, Z and then high X, Y, Z, so i = 4 is labelled
    // "High Y". An entry is named only after it is found to be in the model; otherwise the line
    // says NULL.
    for (int i = 0; i < 6; ++i) {
        const kx_OBJ o = extremes ? extremes[i] : nullptr;
        const QString who = o && IsObjectInModel(o, m_model) ? ObjectTypeAndName(o) : QStringLiteral("NULL");
        text += QString::asprintf("%s %c:  ", i < 3 ? "Low" : "High", "XYZ"[i % 3]) + who + QLatin1Char('\n');
    }
    busy.restore();
    Host().Tell(text);
}

void CVzfDoc::UseTableEvaluation() {
    // Mode 63 already set means no work and no refresh of the views.
    if (!m_model || kx_GetUseEvalTable(m_model, 0) == 63) return;
    kx_SetUseEvalTable(m_model, 63);
    RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
}

bool CVzfDoc::AccurateEvaluation() const { return m_model && kx_GetUseEvalTable(m_model, 0) == 1; }

// Mode 1 goes back to 63, and every other mode goes to 1. The question is put only on the way to
// mode 1, and any answer but OK leaves mode and views as they were.
void CVzfDoc::ToggleAccurateEvaluation(bool ask) {
    if (!m_model) return;
    int mode = 63;
    if (kx_GetUseEvalTable(m_model, 0) != 1) {
        if (ask &&
            Host().Ask(QStringLiteral("Accurate evaluation can be a slow process.\nNo way is provided to "
                                      "gracefully interrupt.\n Proceed with accurate evaluation?"),
                       QString(), kAskOkCancel) != kAnswerOk)
            return;
        mode = 1;
    }
    kx_SetUseEvalTable(m_model, mode);
    RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
}

bool TransformWholeModel(CVzfDoc &doc, int objectsChoice) {
    return objectsChoice == 0 || doc.GetCurrentSelectionSetSize() == 0;
}

int TransformScale(CVzfDoc &doc, const double factors[3], bool wholeModel) {
    s_XForm x;
    kx_ScalingXForm(factors, &x);
    return doc.ApplyTransform(
        kCmdTransformScale, x, wholeModel,
        QString::asprintf("Edit/ Scale; Factors: %8.5f %8.5f %8.5f", factors[0], factors[1], factors[2]));
}

int TransformShift(CVzfDoc &doc, const double offsets[3], bool wholeModel) {
    s_XForm x;
    kx_TranslationXForm(offsets, &x);
    // The history line shows the offsets with the model's own number of decimals, or 3 without a
    // model: at 3 places an offset of 1.5 is written as 1.500.
    const int places = doc.Model() ? kx_GetModelPlaces(doc.Model()) : 3;
    return doc.ApplyTransform(kCmdTransformShift, x, wholeModel,
                              QString::asprintf("Edit/ Shift; Displacements: %8.*f %8.*f %8.*f", places,
                                                offsets[0], places, offsets[1], places, offsets[2]));
}

int TransformRotateAxis(CVzfDoc &doc, int axis, double degrees, bool wholeModel) {
    // The check guards three uses of axis below: the index into direction, the letter taken from
    // "XYZ", and the command identifier. The last needs the X, Y and Z identifiers to stay
    // consecutive, as 32981 + 2 is kCmdRotateZ.
    if (axis < 0 || axis > 2) return 0;
    const double centre[3] = {0, 0, 0};
    double direction[3] = {0, 0, 0};
    direction[axis] = 1.0;
    s_XForm x;
    kx_RotationXForm(centre, direction, degrees * kx_DEG2RAD, &x);
    return doc.ApplyTransform(kCmdRotateX + axis, x, wholeModel,
                              QString::asprintf("Edit/ Rotate/ %c; Angle: %8.2f", "XYZ"[axis], degrees));
}

kx_OBJ RotationLine(CVzfDoc &doc) {
    const int n = doc.GetCurrentSelectionSetSize();
    if (n == 0) return nullptr;
    kx_OBJ last = doc.GetSelectedObject(n - 1);
    return last && !kx_IsSystemObject(last) && kx_GetObjectType(last) == KX_TYPE_LINE ? last : nullptr;
}

// Returns 0 without a usable line, -1 when the line gives no axis, and otherwise the result of
// ApplyTransform.
int TransformRotateLine(CVzfDoc &doc, double degrees, bool wholeModel) {
    kx_OBJ line = RotationLine(doc);
    if (!line) return 0;
    // The line is evaluated at its two ends, so p[0..2] is the start point and p[3..5] the end
    // point. The start serves as the centre of rotation and end minus start as its direction; from
    // (1, 0, 0) to (1, 0, 5) the axis is (0, 0, 5).
    const double t[2] = {0.0, 1.0};
    double p[6];
    s_XForm x;
    bool ok = kx_EvalCurve(line, t, 2, 0, 0, p) != 0;
    if (ok) {
        const double axis[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
        ok = kx_RotationXForm(p, axis, degrees * kx_DEG2RAD, &x) != 0 &&
             (axis[0] != 0.0 || axis[1] != 0.0 || axis[2] != 0.0);
    }
    if (!ok) {
        doc.Host().Beep(kAskWarning);
        doc.Host().Tell(
            QStringLiteral("**Error: Line is in error, or has zero length.\n (No change was made.)"),
            kAskWarning);
        return -1;
    }
    const QString name = QString::fromLatin1(kx_GetObjectName(line));
    return doc.ApplyTransform(
        kCmdRotateLine, x, wholeModel,
        QString::asprintf("Edit/ Rotate/ Line %s  Angle: %8.2f", name.toLatin1().constData(), degrees));
}

// The remainder maps 0, 1 and 2 to X, Y and Z and wraps larger values, so 4 gives Y.
QString RotateAxisText(int axis) { return QString::asprintf("axis:   %c-axis", "XYZ"[axis % 3]); }

QString RotateLineText(kx_OBJ line) {
    return QStringLiteral("axis: Line ") + QString::fromLatin1(line ? kx_GetObjectName(line) : "");
}
