// Tools/Special/Freeze Fit: a fitted curve, snake or surface replaced by
// plain points (or magnets) and a B-spline or NURB object built on them;
// the fields its dialogs exchange and the fit descriptions they show.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>

#include <vector>

class CVzfDoc;

// The curve Freeze dialog: index base 0 or 1, root name, reuse of existing
// points, and the description of the fit.
struct FreezeCurveFields {
    kx_OBJ object = nullptr;
    int indexBase = 0;
    QString rootName;
    int useExisting = 0;
    QString explanation;
};

// The surface Freeze dialog; result 0 NURBSurf on new points, 1 BLoftSurf
// with master curves in u, 2 in v.
struct FreezeSurfaceFields {
    kx_OBJ object = nullptr;
    int indexBase = 0;
    QString explanation;
    QString rootName;
    int useExisting = 0;
    int result = 0;
};

class FreezeFitUi {
public:
    virtual ~FreezeFitUi() = default;
    // True on OK with the fields as the user left them.
    virtual bool FreezeCurve(CVzfDoc &doc, FreezeCurveFields &fields) = 0;
    virtual bool FreezeSurface(CVzfDoc &doc, FreezeSurfaceFields &fields) = 0;
};

void SetFreezeFitUi(FreezeFitUi *ui);

inline constexpr int kCmdFreezeFit = 33239;

// Whether Freeze Fit applies: one object selected, of a fitted type, with a
// valid table.
bool CanFreezeFit(CVzfDoc &doc);
// Runs Freeze Fit on the selected object; 1 when objects were made.
int FreezeFit(CVzfDoc &doc);
// The objects of a freeze of fit, from the records the kernel's freeze
// tools wrote, made in order; they become the selection, and the change is
// registered once (redraw, undo image, the history line "Freeze Fit <fit>,
// root name '<root>'"). Freeze Fit and the freeze verbs share it. The
// objects made, in order: none when no record made an object (then nothing
// is registered).
std::vector<kx_OBJ> CreateFrozenObjects(CVzfDoc &doc, kx_OBJ fit, int count, char *const *records,
                                        const QString &root);
// The root name proposed for a freeze of fit: the first free set of names
// over its control points, numbered from indexBase.
QString ProposedFreezeRoot(kx_MODEL model, kx_OBJ fit, int indexBase);
QString DescribeCurveFit(kx_OBJ object);
QString DescribeSurfaceFit(kx_OBJ object);
// The number of decimal digits of a count as the name checks count them.
int NameDigits(int count);
