/* Minimisers of an objective of n real variables (Powell's direction set
 * and the downhill simplex) and the two-phase tableau simplex for linear
 * programs.
 *
 * Return conventions: every minimiser returns one of the status codes
 * declared with it (0 for success); the optimum comes back through the
 * arrays passed in, which hold the starting point on entry. */
#ifndef KXKERNEL_MINIMISE_H
#define KXKERNEL_MINIMISE_H

#include "array.h"
#include "kxbase.h"
#include "sda.h"

KX_BEGIN_DECLS

/* Objective over the variables (1-D kernel array, indices 1..n): returns
 * nonzero after writing the value, 0 when the point cannot be evaluated. */
typedef int (*kx_ObjectiveFn)(s_Array *x, double *value);

struct s_SolveControl;
/* Progress: previous and current values, the caller's data, whether a
 * cancellation is honoured now, and the record itself. A nonzero answer
 * asks for cancellation. */
typedef int (*kx_ProgressFn)(double previous, double current, void *user, int mayCancel,
                             struct s_SolveControl *record);

/* Progress record of long computations: callback, the caller's stop flag
 * (neither read nor written by the minimisers) and the caller's data. */
typedef struct s_SolveControl {
    kx_ProgressFn progress;
    int32_t stop;
    void *user;
} s_SolveControl;

/* Results of kx_DirectionSet. */
enum { kx_DIRSET_CONVERGED = 0, kx_DIRSET_ITERATIONS = 6, kx_DIRSET_CANCELLED = 8 };
/* Results of kx_Simplex. */
enum { kx_SIMPLEX_CONVERGED = 0, kx_SIMPLEX_NO_POINT = 1, kx_SIMPLEX_EVALUATIONS = 2, kx_SIMPLEX_CANCELLED = 3 };

/* Powell's method from x along the columns of the n x n direction matrix
 * (updated); converged when a pass lowers the value by at most ftol.
 * Not re-entrant: an objective must not start another direction set. */
KXAPI int kx_DirectionSet(kx_ObjectiveFn f, s_Array *x, s_Array *directions, double ftol, int *evaluations,
                          double *value, void *unused, s_SolveControl *control);
/* Nelder-Mead from x with initial steps scales (null: 1); points that
 * cannot be evaluated take failValue; at most 100 (n + 1) evaluations. */
KXAPI int kx_Simplex(kx_ObjectiveFn f, const s_Array *scales, double ftol, double failValue, s_Array *x,
                     int *evaluations, double *value, s_SolveControl *control);

/* Cases of a linear program. */
enum { kx_LP_INFEASIBLE = -1, kx_LP_OPTIMUM = 0, kx_LP_UNBOUNDED = 1 };

/* Maximises row 1 of the tableau (rows 1..m+2, columns 1..n+1: column 1
 * the constants, then minus the coefficients in the constraint rows: m1
 * less-or-equal, m2 greater-or-equal and m3 equality rows). nonbasic
 * (1..n) and basic (1..m) are 32-bit integer arrays. Returns 0 (see the
 * case), 1 when m1 + m2 + m3 differs from m, 2 for a negative right-hand
 * side; with 1 and 2 the case is set to -1 and nothing else is written.
 * With a trace file each exchange is written to it. */
KXAPI int kx_LinProgSimplex(s_Array *tableau, int m1, int m2, int m3, int *lpCase, s_Array *nonbasic,
                            s_Array *basic, s_Array *solution, double *objective, FILE *trace);

/* SolveSet solver: a damped Newton iteration that varies the reals of free
 * objects until pairs of slave objects agree. The solve list holds the free
 * objects, then k pairs (odd slave, even slave), k being the total degrees of
 * freedom of the free objects. */
enum {
    kx_SOLVE_OK = 0,
    kx_SOLVE_FEW_SLAVES = 1,      /* "Insufficient slave objects." */
    kx_SOLVE_BAD_FREE_TYPE = 2,   /* "Invalid type for free object." */
    kx_SOLVE_BAD_ODD_SLAVE = 3,   /* "Odd slave must be real or point." */
    kx_SOLVE_BAD_EVEN_CLASS = 4,  /* "Even slave object is in wrong class." */
    kx_SOLVE_UNITS_DIFFER = 5,    /* "Real slave units don't match." */
    kx_SOLVE_DUPLICATE_FREE = 6,  /* "Duplicate free objects." */
    kx_SOLVE_SINGULAR = 7,        /* "singular equations" */
    kx_SOLVE_NO_CONVERGENCE = 8,  /* "failed to converge" */
    kx_SOLVE_EVAL_FAILED = 9,     /* "object evaluation failed" */
    kx_SOLVE_CLEARANCE_FAILED = 10 /* "clearance calculation failed" */
};
/* Size of the message buffer of kx_Solve. */
enum { kx_SOLVE_MESSAGE_SIZE = 40 };

/* Solves the list's equations in the model. 0, or a code above; for a
 * nonzero code the message is written into message (at least 40
 * characters) unless it is null. Codes 1 to 6 change nothing; after 7 to 10
 * the free objects are back at their starting values. While the host has a
 * progress record installed (kx_SetEvaluationProgress) the pairs measured
 * are reported to it; a stop answers 611 (KX_ERR_EVALUATION_STOPPED, "stopped
 * before it finished") with the free objects back at their starting values. */
KXAPI int kx_Solve(kx_MODEL model, const SDAH *list, char *message);
/* A SolveSet's declared number of free objects (its second integer); 0 for
 * any other object. */
KXAPI int kx_NFreeObjects(kx_OBJ solveSet);
/* The first SolveSet among the object's dependents that lists it among its
 * free objects, or null. */
KXAPI kx_OBJ kx_FindFreeObjectSolveSet(kx_OBJ obj);
/* Solves the SolveSet that varies the object, unless a solve of it is under
 * way; a failure sets error 253 on the SolveSet (611 when it was stopped). Returns the kx_Solve code
 * (0 when there was nothing to solve). */
KXAPI int kx_SolveFreeObjectSolveSet(kx_OBJ obj);

/* Seeds: the host solid and (u, v, w) of a seed; 1, or 0 with the seed's
 * error set. */
KXAPI int kx_EvalSeed(kx_OBJ seed, kx_OBJ *host, double *uvw);
/* Solves a SolveSet's own list; the kx_Solve code. */
KXAPI int kx_SolveSolveSet(kx_OBJ solveSet);

KX_END_DECLS

#endif
