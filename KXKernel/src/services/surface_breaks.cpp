// Break lists of surfaces: the parameters where a surface's supports lose
// continuity, gathered by the surface's type when its tables are rebuilt
// and stored on the surface, u and v apart.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

// A direction's working list: (parameter, level) pairs.
using Breaks = std::vector<std::pair<double, int>>;

// Interior knots of a knot array [1..n+k] whose level k - r (r the
// multiplicity) is at most L.
void addKnotBreaks(const s_Array *knots, int k, int L, Breaks &out) {
    const int n = knots->upper[0] - k;
    int run = 1;
    for (int i = k + 1; i <= n; ++i) {
        if (i < n + k && kx::A1(knots, i) == kx::A1(knots, i + 1)) {
            ++run;
            continue;
        }
        if (k - run <= L) out.emplace_back(kx::A1(knots, i), k - run);
        run = 1;
    }
}

// The surface support's own breaks in one direction, after making it valid.
void addSupportSurfBreaks(kx_OBJ support, int dir, int L, Breaks &out) {
    if (!support || kx_IsSystemObject(support) || kx_GetObjectClass(support) != KX_CLASS_SURFACE) return;
    if (!kx_ForceValidTable(support)) return;
    const int n = kx_NumSurfBreaks(support, dir, L);
    for (int i = 0; i < n; ++i)
        if (const s_BreakLine *b = kx_GetSurfBreak(support, dir, L, i)) out.emplace_back(b->t, b->order);
}

void gather(kx_OBJ s, int dir, int L, Breaks &out) {
    switch (s->type) {
    case KX_TYPE_BSURF:
    case KX_TYPE_NURBSURF:
    case KX_TYPE_LTNURBSURF:
    case KX_TYPE_BFITSURF:
    case KX_TYPE_NUBFITSURF:
    case KX_TYPE_EXPDSURF: {
        const NURBSRepSurface *rep = kx_GetSurfNURBSRep(s);
        if (!rep || !rep->valid) return;
        if (dir == 1)
            addKnotBreaks(&rep->nurb.uKnots, rep->nurb.uOrder, L, out);
        else
            addKnotBreaks(&rep->nurb.vKnots, rep->nurb.vOrder, L, out);
        return;
    }
    case KX_TYPE_TABSURF: {
        const int n = intOf(s, dir == 1 ? 0 : 2);
        if (1 <= L)
            for (int i = 1; i < n; ++i)
                out.emplace_back(double(i) / n, 1);
        return;
    }
    case KX_TYPE_RELSURF:
    case KX_TYPE_PROJSURF:
    case KX_TYPE_MIRRSURF:
    case KX_TYPE_ROTATSURF:
    case KX_TYPE_COPYSURF:
    case KX_TYPE_EMBEDSURF:
    case KX_TYPE_TRIMSURF:
        addSupportSurfBreaks(supportOf(s, 0), dir, L, out);
        return;
    default:
        // Types whose rules read their curve and snake supports gather them
        // with their own evaluators.
        return;
    }
}

} // namespace

extern "C" {

int kx_CollectSurfBreaks(kx_OBJ s, int L) {
    if (!s) return 0;
    if (kx_IsSystemObject(s) || kx_GetObjectClass(s) != KX_CLASS_SURFACE) return 1;
    for (int dir = 1; dir <= 2; ++dir) {
        Breaks b;
        gather(s, dir, L, b);
        std::stable_sort(b.begin(), b.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        for (const auto &[t, level] : b) {
            const s_BreakLine line{t, level};
            kx_AddSurfBreak(s, dir, &line);
        }
    }
    return 1;
}

} // extern "C"
