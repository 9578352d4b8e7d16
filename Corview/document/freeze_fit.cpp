// Tools/Special/Freeze Fit. The records of the new objects come from the
// kernel's freeze tools; the document checks the root name the user gives,
// creates the records, selects the new objects and registers the change.
#include "document/freeze_fit.h"

#include "document/edit_transaction.h"
#include "document/vzf_doc.h"

#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/naming.h>
#include <kxkernel/nurbs.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>
#include <kxkernel/shaping.h>

#include <cmath>

namespace {

FreezeFitUi *g_ui = nullptr;

bool IsFittedType(int type) {
    switch (type) {
    case KX_TYPE_BFITCURVE:
    case KX_TYPE_NUBFITCURVE:
    case KX_TYPE_BFITSNAKE:
    case KX_TYPE_NUBFITSNAKE:
    case KX_TYPE_BFITSURF:
    case KX_TYPE_NUBFITSURF:
        return true;
    default:
        return false;
    }
}

QString Described(kx_OBJ o) { return o ? CVzfDoc::ObjectTypeAndName(o) : QStringLiteral("NULL"); }

kx_OBJ Basis(kx_OBJ o, int index) {
    kx_OBJ b = nullptr;
    kx_GetObjectUnrealSup(o, index, &b);
    return b;
}

QString RmsText(double rms) {
    return rms > 0 ? QString::asprintf("rms= %8.2e   log rms= %1.2f", rms, std::log10(rms))
                   : QString::asprintf("rms= %8.2e   log rms= n/a", rms);
}

struct Sdas {
    SDAS a{0, nullptr};
    ~Sdas() { kx_RedimSDAS(&a, 0); }
};

int CreateFrozen(CVzfDoc &doc, kx_OBJ object, SDAS &records, const QString &root) {
    return CreateFrozenObjects(doc, object, records.count, records.data, root).empty() ? 0 : 1;
}

// What a refusal of the kernel's freeze tool means to the user, and what
// the user can do about it.
QString FreezeRefusal(kx_OBJ object, int code) {
    QString why;
    switch (code) {
    case 2:
        why = QStringLiteral(
            "the fit cannot be evaluated or has no B-spline form.\nMend the fit's errors, then "
            "freeze it again.");
        break;
    case 3:
        why =
            QStringLiteral("the names it would make (the root name and the numbered names after it) are not "
                           "all free.\nRun Freeze Fit again with another root name.");
        break;
    case 4:
    case 5:
        why =
            QStringLiteral("the surface's %1 knots are not uniform, so it cannot be lofted along %2.\nChoose "
                           "the NURBSurf result, or loft the other way.")
                .arg(code == 4 ? QStringLiteral("v") : QStringLiteral("u"),
                     code == 4 ? QStringLiteral("u") : QStringLiteral("v"));
        break;
    default:
        why = QStringLiteral("the freeze tool gave code %1.").arg(code);
        break;
    }
    return QStringLiteral("Freeze Fit of %1 failed: ").arg(CVzfDoc::ObjectTypeAndName(object)) + why +
           QStringLiteral("\nNothing was changed.");
}

// The checks of a root name; empty when it is accepted.
QString RootRefusal(kx_MODEL model, const QString &root, int length, bool unique) {
    if (root.isEmpty()) return {};
    const QByteArray name = root.toLatin1();
    if (kx_ValidObjectName(model, name.constData()) != 0)
        return QStringLiteral("The proposed name '%1' contains invalid characters.").arg(root);
    if (length > 16) return QStringLiteral("The proposed name '%1' is too long.").arg(root);
    if (!unique) return QStringLiteral("The nameset based on '%1' conflicts\nwith one or more existing names.").arg(root);
    return {};
}

int FreezeCurveOf(CVzfDoc &doc, kx_OBJ o) {
    kx_MODEL model = doc.Model();
    const bool snake = kx_GetObjectSubClass(o) == 'n';
    const NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(o) : kx_GetCurveNURBSRep(o);
    const int c = rep ? rep->nurb.nv : 0;
    FreezeCurveFields f;
    f.object = o;
    f.explanation = DescribeCurveFit(o);
    f.indexBase = doc.FreezeIndexBase();
    f.useExisting = doc.FreezeUseExisting();
    f.rootName = ProposedFreezeRoot(model, o, f.indexBase);
    for (;;) {
        if (g_ui && !g_ui->FreezeCurve(doc, f)) return 0;
        const QByteArray root = f.rootName.toLatin1();
        const int length = int(root.size()) + NameDigits(c);
        const bool unique =
            kx_IsNameSetUnique(model, root.constData(), f.indexBase, f.indexBase + c - 1, nullptr, 3) != 0;
        const QString refusal = RootRefusal(model, f.rootName, length, unique);
        if (refusal.isEmpty()) break;
        doc.Host().Tell(refusal);
        if (!g_ui) return 0;
    }
    Sdas records;
    int code = 0;
    {
        BusyScope busy(doc.Host());
        code = kx_FreezeBFitCurve(o, f.rootName.toLatin1().constData(), f.indexBase, f.useExisting,
                                  snake ? 12 : 14, snake ? 13 : 11, doc.CurrentLayer(),
                                  1e-4 * kx_GetObjectSize(o), &records.a);
    }
    if (code != 0) {
        doc.Host().Tell(FreezeRefusal(o, code));
        return 0;
    }
    doc.SetFreezeChoices(f.indexBase, f.useExisting, doc.FreezeKind());
    return CreateFrozen(doc, o, records.a, f.rootName);
}

int FreezeSurfaceOf(CVzfDoc &doc, kx_OBJ o) {
    kx_MODEL model = doc.Model();
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
    const int cu = rep ? rep->nurb.nvu : 0, cv = rep ? rep->nurb.nvv : 0;
    const bool uUniform = rep && kx_AreKnotsUniform(rep->nurb.uOrder, cu, 1, 1e-6, &rep->nurb.uKnots);
    const bool vUniform = rep && kx_AreKnotsUniform(rep->nurb.vOrder, cv, 1, 1e-6, &rep->nurb.vKnots);
    FreezeSurfaceFields f;
    f.object = o;
    f.explanation = DescribeSurfaceFit(o);
    f.indexBase = doc.FreezeIndexBase();
    f.useExisting = doc.FreezeUseExisting();
    f.result = doc.FreezeKind();
    if ((f.result == 2 && !uUniform) || (f.result == 1 && !vUniform)) f.result = 0;
    f.rootName = ProposedFreezeRoot(model, o, f.indexBase);
    for (;;) {
        if (g_ui && !g_ui->FreezeSurface(doc, f)) return 0;
        const QByteArray root = f.rootName.toLatin1();
        const int length = int(root.size()) + NameDigits(cu) + NameDigits(cv) + 1;
        const bool unique = kx_Is2DNameSetUnique(model, root.constData(), f.indexBase, f.indexBase + cu - 1,
                                                 f.indexBase + cv - 1, nullptr, 7) != 0;
        const QString refusal = RootRefusal(model, f.rootName, length, unique);
        if (refusal.isEmpty()) break;
        doc.Host().Tell(refusal);
        if (!g_ui) return 0;
    }
    Sdas records;
    int code = 0;
    {
        BusyScope busy(doc.Host());
        code = kx_FreezeBFitSurf(o, f.result, f.rootName.toLatin1().constData(), f.indexBase, f.useExisting,
                                 14, 11, 2, doc.CurrentLayer(), 1e-4 * kx_GetObjectSize(o), &records.a);
    }
    if (code != 0) {
        doc.Host().Tell(FreezeRefusal(o, code));
        return 0;
    }
    doc.SetFreezeChoices(f.indexBase, f.useExisting, f.result);
    return CreateFrozen(doc, o, records.a, f.rootName);
}

} // namespace

void SetFreezeFitUi(FreezeFitUi *ui) { g_ui = ui; }

QString ProposedFreezeRoot(kx_MODEL model, kx_OBJ fit, int indexBase) {
    char name[64] = {0};
    if (kx_GetObjectClass(fit) == KX_CLASS_SURFACE) {
        const NURBSRepSurface *rep = kx_GetSurfNURBSRep(fit);
        const int cu = rep ? rep->nurb.nvu : 0, cv = rep ? rep->nurb.nvv : 0;
        kx_MakeUnique2DNameSet(model, "", indexBase, indexBase + cu - 1, indexBase + cv - 1, nullptr, name);
    } else {
        const bool snake = kx_GetObjectSubClass(fit) == 'n';
        const NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(fit) : kx_GetCurveNURBSRep(fit);
        const int c = rep ? rep->nurb.nv : 0;
        kx_MakeUniqueNameSet(model, "", indexBase, indexBase + c - 1, nullptr, name);
    }
    return QString::fromLatin1(name);
}

std::vector<kx_OBJ> CreateFrozenObjects(CVzfDoc &doc, kx_OBJ fit, int count, char *const *records,
                                        const QString &root) {
    HandleList made;
    for (int i = 0; i < count; ++i)
        if (kx_OBJ o = kx_CreateObjectFromSyntax(doc.Model(), records[i], nullptr)) made.push_back(o);
    if (made.empty()) return made;
    doc.SetCurrentSelectionSet(0);
    doc.ClearSelection();
    for (kx_OBJ o : made) doc.AppendToSelection(o);
    EditTransaction t(doc, QStringLiteral("Freeze Fit ") + CVzfDoc::ObjectTypeAndName(fit) +
                               QStringLiteral(", root name '") + root + QLatin1Char('\''));
    t.Commit();
    return made;
}

int NameDigits(int count) { return int(std::floor(std::log10(count + 0.001))) + 1; }

bool CanFreezeFit(CVzfDoc &doc) {
    if (doc.GetCurrentSelectionSetSize() != 1) return false;
    kx_OBJ o = doc.GetSelectedObject(0);
    return o && IsFittedType(kx_GetObjectType(o)) && kx_ForceValidTable(o);
}

int FreezeFit(CVzfDoc &doc) {
    if (!doc.Model() || !CanFreezeFit(doc)) return 0;
    kx_OBJ o = doc.GetSelectedObject(0);
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_CURVE:
        return FreezeCurveOf(doc, o);
    case KX_CLASS_SURFACE:
        return FreezeSurfaceOf(doc, o);
    default:
        return 0;
    }
}

QString DescribeCurveFit(kx_OBJ o) {
    const int type = kx_GetObjectType(o);
    const bool snake = type == KX_TYPE_BFITSNAKE || type == KX_TYPE_NUBFITSNAKE;
    const bool nub = type == KX_TYPE_NUBFITCURVE || type == KX_TYPE_NUBFITSNAKE;
    QString text = QStringLiteral("basis %1: %2\n").arg(QLatin1String(snake ? "snake" : "curve"), Described(Basis(o, nub ? 2 : 1)));
    const NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(o) : kx_GetCurveNURBSRep(o);
    const int order = rep ? rep->nurb.order : 0, n = rep ? rep->nurb.nv : 0;
    text += QString::asprintf("type= %d;  %d control points\n", order - 1, n);
    if (n > 0) {
        if (rep->maxDev[0] > kx_TINY) text += QString::asprintf("max dev. = %8.2e ( t = %6.3f)\n", rep->maxDev[0], rep->maxDev[1]);
        text += RmsText(rep->rms);
    }
    return text;
}

QString DescribeSurfaceFit(kx_OBJ o) {
    const bool nub = kx_GetObjectType(o) == KX_TYPE_NUBFITSURF;
    QString text = QStringLiteral("basis surface: %1\n").arg(Described(Basis(o, nub ? 2 : 0)));
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
    const int cu = rep ? rep->nurb.nvu : 0, cv = rep ? rep->nurb.nvv : 0;
    text += QString::asprintf("u-type= %d  v-type= %d  %d x %d control points\n", rep ? rep->nurb.uOrder - 1 : -1,
                              rep ? rep->nurb.vOrder - 1 : -1, cu, cv);
    if (cu > 0 && cv > 0) {
        if (std::fabs(rep->maxDev[0]) > kx_TINY)
            text += QString::asprintf("maximum normal dev.= %8.2e\n\tat u=%6.3f, v=%6.3f\n", rep->maxDev[0],
                                      rep->maxDev[1], rep->maxDev[2]);
        const double rms = std::sqrt(rep->rmsNormal * rep->rmsNormal + rep->rmsTangential * rep->rmsTangential);
        text += QString::asprintf("rmsn= %8.2e   rmst= %8.2e\n", rep->rmsNormal, rep->rmsTangential);
        text += rms > 0 ? QString::asprintf(" rms= %8.2e   log rms= %1.2f", rms, std::log10(rms))
                        : QString::asprintf(" rms= %8.2e   log rms= n/a", rms);
    }
    return text;
}
