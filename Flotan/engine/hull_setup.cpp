// Arrays derived from the offsets when a hull is opened: scaling of the
// offsets and the deck-edge point of every station.
#include "flotan/offsets.h"

namespace flotan::Module1 {

void ScaleOffsets(Hull& hull, float& factor)
{
    for (int s = 1; s <= hull.StationCount; ++s) {
        hull.StationX[s] *= factor;
        for (int p = 1; p <= hull.StationPointCount[s]; ++p) {
            hull.HalfBreadth(s, p) *= factor;
            hull.Height(s, p) *= factor;
        }
    }
}

void FindDeckEdgePoints(Hull& hull)
{
    hull.DeckEdgePoint.assign(static_cast<size_t>(hull.StationCount) + 1, 0);
    for (int s = 1; s <= hull.StationCount; ++s) {
        const int n = hull.StationPointCount[s];
        if (n < 1) {
            hull.DeckEdgePoint[s] = s > 1 ? hull.DeckEdgePoint[s - 1] : 0;
            continue;
        }
        int best = 1;
        float bestSum = hull.Height(s, 1) + hull.HalfBreadth(s, 1);
        for (int p = 2; p <= n; ++p) {
            const float sum = hull.Height(s, p) + hull.HalfBreadth(s, p);
            if (sum > bestSum) {
                bestSum = sum;
                best = p;
            }
        }
        hull.DeckEdgePoint[s] = static_cast<int16_t>(best);
    }
}

} // namespace flotan::Module1
