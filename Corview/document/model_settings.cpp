// Settings/Model and Settings/Layers applied to the model, and the model
// options of a new model.
#include "document/model_settings.h"

#include "document/edit_transaction.h"
#include "document/error_texts.h"
#include "document/offsets.h"
#include "document/selection_set.h"
#include "document/vzf_doc.h"

#include <kxkernel/analysis.h>
#include <kxkernel/attributes.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/hydrostatics.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/shaping.h>
#include <kxkernel/units.h>

#include <QRegularExpression>
#include <cmath>

namespace {
ModelOptionsPrompt &PromptSlot() {
    static ModelOptionsPrompt prompt;
    return prompt;
}
} // namespace

void SetModelOptionsPrompt(ModelOptionsPrompt prompt) { PromptSlot() = std::move(prompt); }
const ModelOptionsPrompt &GetModelOptionsPrompt() { return PromptSlot(); }

ModelOptions ReadModelOptions(kx_MODEL model) {
    ModelOptions o;
    if (!model) return o;
    const int32_t *sym = kx_GetModelSymmetry(model);
    o.rotation = sym[4] == 0 ? 3 : sym[4] - 1;
    o.copies = sym[5] + 1;
    o.mirrorX = sym[1];
    o.mirrorY = sym[2];
    o.mirrorZ = sym[3];
    for (int i = 0, n = kx_NModelComments(model); i < n; ++i)
        o.comment += QString::fromLatin1(kx_GetModelComment(model, i)) + QStringLiteral("\r\n");
    o.units = kx_GetModelUnits(model);
    o.places = kx_GetModelPlaces(model);
    o.divMult = kx_GetModelDivMult(model);
    kx_GetModelHomeView(model, &o.latitude, &o.longitude, &o.ortho);
    return o;
}

std::vector<QString> CommentLines(const QString &text) {
    std::vector<QString> lines;
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
        lines.push_back(piece.left(73));
    return lines;
}

LayerSettings ReadLayerSettings(kx_MODEL model, int current) {
    LayerSettings s;
    s.current = current;
    for (int i = 0; i < 256; ++i) {
        char buf[64] = {0};
        if (model) kx_GetLayerName(model, i, buf);
        s.names[i] = QString::fromLatin1(buf);
        s.on[i] = model && kx_GetLayerState(model, i) != 0;
    }
    return s;
}

std::array<int, 256> CountLayerObjects(kx_MODEL model) {
    std::array<int, 256> counts{};
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) == KX_TYPE_COMMENT) continue;
        const int layer = kx_GetObjectLayer(o);
        if (layer >= 0 && layer < 256) ++counts[layer];
    }
    return counts;
}

// ---------------------------------------------------------------- new model

bool CVzfDoc::AskNewModelOptions() {
    const ModelOptions was = ReadModelOptions(m_model);
    ModelOptions now = was;
    const ModelOptionsPrompt &prompt = GetModelOptionsPrompt();
    if (prompt && !prompt(now)) return false;
    kx_SetUseEvalTable(m_model, 63);
    if (now.units != was.units) kx_SetModelUnits(m_model, now.units);
    if (now.rotation != was.rotation || now.copies != was.copies || now.mirrorX != was.mirrorX ||
        now.mirrorY != was.mirrorY || now.mirrorZ != was.mirrorZ) {
        const int axis = now.rotation == 3 ? 0 : now.rotation + 1;
        const int copies = axis == 0 ? 0 : now.copies - 1;
        const int any = (now.mirrorX > 0 || now.mirrorY > 0 || now.mirrorZ > 0 || axis > 0) ? 1 : 0;
        kx_SetModelSymmetry(m_model, any, now.mirrorX, now.mirrorY, now.mirrorZ, axis, copies);
    }
    if (now.latitude != was.latitude || now.longitude != was.longitude || now.ortho != was.ortho)
        kx_SetModelHomeView(m_model, now.latitude, now.longitude, now.ortho);
    if (now.places != was.places) kx_SetModelPlaces(m_model, now.places);
    if (now.divMult != was.divMult) kx_SetModelDivMult(m_model, now.divMult);
    m_specificWeight = kx_SpecificWeight(kx_GetModelUnits(m_model), 1.025);
    kx_AddModelComment(m_model, nullptr);
    for (const QString &line : CommentLines(now.comment))
        kx_AddModelComment(m_model, line.toLatin1().constData());
    return true;
}


// The lengths the program keeps in a model beside the kernel's: the nudge
// step and the body plan division of the ship lines (word 4 of the
// "ShipLines" post line), scaled with the model.
static void ScaleDocumentLengths(kx_MODEL model, double length) {
    if (length == 1.0) return;
    s_AttributeDef *def = nullptr;
    double step = 0.0;
    if (kx_FindAttribute(model, "__Nudge", &def) == 0 && def && kx_GetDoubleAttribute(nullptr, def, &step) == 0)
        kx_SetDoubleAttribute(nullptr, def, step * length);
    const char *post = kx_GetPostLine(model, "ShipLines");
    if (!post) return;
    QStringList words = QString::fromLatin1(post).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const double xbody = words.value(3).toDouble(&ok);
    if (words.value(0) != QLatin1String("ShipLines") || !ok) return;
    words[3] = QString::number(xbody * length, 'g', 15);
    kx_SetPostLine(model, "ShipLines", words.join(QLatin1Char(' ')).toLatin1().constData());
}

// ---------------------------------------------------------------- Settings/Model

void CVzfDoc::ApplyModelSettings(const ModelOptions &was, const ModelOptions &now) {
    if (!m_model) return;
    EditTransaction tx(*this, QStringLiteral("Settings/Model"));
    bool refit = false;
    // Units: a relabelling, or on the user's word a conversion of every
    // distance and weight.
    if (now.units != was.units && now.units >= 0) {
        double oldFeet = 0, oldPounds = 0, newFeet = 0, newPounds = 0;
        bool change = true, convert = false;
        if (kx_UnitEquivalents(was.units, &oldFeet, &oldPounds) && kx_UnitEquivalents(now.units, &newFeet, &newPounds)) {
            const int answer =
                Host().Ask(QStringLiteral("Is this change of Units setting actually a Units Conversion?\n\n"
                                          "If you respond YES, all distances and weights in your model\n"
                                          "will be scaled by the appropriate conversion factors.\n\n"
                                          "If you respond NO, only the units setting will change.\n"),
                           QString(), kAskYesNoCancel | kAskQuestion);
            if (answer == kAnswerCancel) {
                change = false;
            } else if (answer == kAnswerYes) {
                const double length = oldFeet / newFeet, weight = oldPounds / newPounds;
                const bool sameLength = std::fabs(length - 1.0) <= 1e-6;
                const bool sameWeight = std::fabs(weight - 1.0) <= 1e-6;
                QString text = sameLength
                                   ? QStringLiteral("(Length unit is unchanged.)\n")
                                   : QString::asprintf("Distance values in model will be multiplied by %8.4g\n", length);
                // A weight is spread over what its object measures: a point's
                // is a weight, a curve's per length, a surface's per area, a
                // solid's per volume; each goes by its own factor.
                if (sameLength)
                    text += sameWeight ? QStringLiteral("(Weight unit is unchanged.)\n")
                                       : QString::asprintf("Weight values in model will be multiplied by %8.4g", weight);
                else
                    text += (sameWeight ? QStringLiteral("(Weight unit is unchanged.)\nWeights of points are unchanged,")
                                        : QString::asprintf("Weights of points will be multiplied by %.4g,", weight)) +
                            QString::asprintf("\nweights per unit length by %.4g, per unit area by %.4g\n"
                                              "and per unit volume by %.4g",
                                              weight / length, weight / (length * length),
                                              weight / (length * length * length));
                if (Host().Ask(text, QString(), kAskOkCancel) == kAnswerOk)
                    convert = true;
                else
                    change = false;
            }
        }
        if (change) {
            // The conversion scales every length by the length factor and
            // the unit weights by both factors, and sets the code.
            if (convert) {
                const int rc = kx_ConvertModelUnits(m_model, now.units);
                if (rc != 0) {
                    // A Formula literal whose dimension cannot be told
                    // (nothing was changed).
                    Host().Tell(QStringLiteral("The model was not converted: error %1.\n%2")
                                    .arg(kx_GetErrorNumber(rc))
                                    .arg(GetKernelErrorText(rc)),
                                kAskWarning);
                    change = false;
                } else {
                    ScaleDocumentLengths(m_model, oldFeet / newFeet);
                    // The gap the offsets export leaves is a length too.
                    OffsetsState &offsets = OffsetsStateOf(this);
                    offsets.gap = float(offsets.gap * (oldFeet / newFeet));
                    refit = true;
                }
            } else {
                kx_SetModelUnits(m_model, now.units);
            }
        }
        if (change) {
            m_specificWeight = kx_SpecificWeight(now.units, 1.025);
            tx.TouchAll();
        }
    }
    // Symmetry.
    const int32_t *sym = kx_GetModelSymmetry(m_model);
    int rec[6] = {sym[0], sym[1], sym[2], sym[3], sym[4], sym[5]};
    bool touched = false;
    if (now.rotation != was.rotation) {
        rec[4] = now.rotation == 3 ? 0 : now.rotation + 1;
        touched = true;
    }
    if (now.copies != was.copies) {
        rec[5] = now.copies - 1;
        touched = true;
    }
    if (rec[4] == 0) {
        rec[5] = 0;
        touched = true;
    }
    const int mirrors[3] = {now.mirrorX, now.mirrorY, now.mirrorZ};
    const int oldMirrors[3] = {was.mirrorX, was.mirrorY, was.mirrorZ};
    for (int i = 0; i < 3; ++i)
        if (mirrors[i] != oldMirrors[i]) {
            rec[1 + i] = mirrors[i];
            touched = true;
        }
    const int any = (rec[1] > 0 || rec[2] > 0 || rec[3] > 0 || rec[4] > 0) ? 1 : 0;
    if (any != rec[0] || touched) kx_SetModelSymmetry(m_model, any, rec[1], rec[2], rec[3], rec[4], rec[5]);
    if (now.places != was.places) kx_SetModelPlaces(m_model, now.places);
    if (now.divMult != was.divMult) {
        kx_SetModelDivMult(m_model, now.divMult);
        tx.TouchAll();
        WriteHistory(QStringLiteral("Divs. Multiplier -> %1").arg(kx_GetModelDivMult(m_model)));
    }
    if (now.latitude != was.latitude || now.longitude != was.longitude || now.ortho != was.ortho)
        kx_SetModelHomeView(m_model, now.latitude, now.longitude, now.ortho);
    // The comment is rewritten only when its text was edited: the cut of a
    // line to 73 characters is for text typed in the dialog, and a setting
    // changed elsewhere in it never shortens a longer line the model file
    // brought in.
    if (now.comment != was.comment) {
        kx_AddModelComment(m_model, nullptr);
        for (const QString &line : CommentLines(now.comment))
            kx_AddModelComment(m_model, line.toLatin1().constData());
    }
    tx.Commit();
    // The model has a new size: every view is fitted to it again, as F9
    // would (the old camera would look at a thousandth of the model, or at
    // nothing).
    if (refit) RefreshAllViews(nullptr, HINT_UNITS_CONVERTED, nullptr);
}

// ---------------------------------------------------------------- Settings/Layers

void CVzfDoc::ApplyLayerSettings(const LayerSettings &s) {
    if (!m_model) return;
    BusyScope wait(Host());
    bool changed = s.changed;
    // The staged moves and inserts first, in the order the user made them,
    // with the history lines the dialog wrote for them.
    for (const LayerMove &m : s.moves) {
        int moved = 0;
        kx_MoveLayer(m_model, unsigned(m.from), unsigned(m.to), m.moveName, m.moveState, &moved);
    }
    for (const QString &line : s.histories)
        WriteHistory(line);
    for (int i = 0; i < 256; ++i) {
        const int on = s.on[std::size_t(i)] ? 1 : 0;
        if (kx_GetLayerState(m_model, i) != on) {
            kx_SetLayerState(m_model, i, on);
            changed = true;
        }
        char buf[64] = {0};
        kx_GetLayerName(m_model, i, buf);
        const QString old = QString::fromLatin1(buf);
        const QString &name = s.names[std::size_t(i)];
        // A name another layer has is refused by the kernel, silently.
        if (old != name && kx_SetLayerName(m_model, i, name.toLatin1().constData())) {
            WriteHistory(QStringLiteral("Layer %1 was renamed %2").arg(old.isEmpty() ? QString::number(i) : old, name));
            changed = true;
        }
    }
    const int current = (s.current >= 0 && s.current <= 255) ? s.current : m_currentLayer;
    SetCurrentLayer(current);
    if (!kx_GetLayerState(m_model, current)) {
        kx_SetLayerState(m_model, current, 1);
        wait.restore();
        Host().Ask(QStringLiteral("Layer %1 cannot be turned off, because it is the current layer. It has been "
                                  "re-enabled.")
                       .arg(current));
    }
    RefreshAllViews(nullptr, HINT_LAYERS, nullptr);
    if (changed) {
        SaveUndoImage();
        WriteHistory(QStringLiteral("Settings/Layers"));
    }
}

int CVzfDoc::PendingSupportLetter() const { return m_callbackChain ? m_callbackChain->letter : 0; }
