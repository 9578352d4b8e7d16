// Installs the basic evaluators: each component of this family offers one
// install function that fills its types' entries of the evaluator table
// (evaluatorsOf); the families above add installers of their own.
#include "core/evaluators.h"
#include "eval/blend_common.h"
#include "eval/curve_evaluators.h"
#include "eval/magnet_evaluators.h"
#include "eval/point_evaluators.h"
#include "eval/seed_evaluators.h"
#include "eval/snake_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

namespace kxi {

// TabCurve, TabSnake and TabSurf (tabulated_objects.cpp).
void installTabulatedEvaluators();

namespace {

// The evaluations and services that the families below this one reach
// through the core's table.
void installEvalServices() {
    EvalServices &s = evalServices();
    s.evalPoint = kx_EvalPoint;
    s.evalPlane = kx_EvalPlane;
    s.evalFrame = kx_EvalFrame;
    s.evalBead = kx_EvalBead;
    s.resolveListStep = kx_ResolveLSObjectStep;
    s.isRelabelIdentity = kx_IsRelabelIdentity;
    s.relabelToPPSpline = kx_RelabelToPPSpline;
    s.inverseRelabel = kx_InverseRelabel;
    s.curve = kx_Curve;
    s.curveFromHermiteTable = kx_CurveFromHermiteTable;
    s.xyzFromUVList = kx_XYZFromUVList;
    s.isCurveNURBExact = kx_IsCurveNURBExact;
    s.isSnakeNURBExact = kx_IsSnakeNURBExact;
    s.evalSnake = kx_EvalSnake;
    s.surfPointLevel1 = kx_SurfPointLevel1;
    s.cvSnBezierPoints = kx_GetCvSnBezierPoints;
    s.bezierToPowerCoeffs = kx_BezierToPowerCoeffs;
    s.hermiteArcLengths = kx_HermiteArcLengths;
    s.curveChain = kx_MakeCurveTableChain;
    s.surfaceNetChain = kx_MakeSurfaceNetTableChain;
}

void installBasicEvaluators() {
    installEvalServices();
    installPointEvaluators();
    installCurveEvaluators();
    installSeedEvaluators();
    installSurfaceEvaluators();
    installMagnetEvaluators();
    installSnakeEvaluators();
    // Surfaces filled between curves, and box solids.
    installBlendSurfaceEvaluators();
    installSolidPointEvaluators();
    // Curves, snakes and surfaces read from point files.
    installTabulatedEvaluators();
}

const EvaluatorInstaller basic(kInstallBasic, installBasicEvaluators);

} // namespace

} // namespace kxi
