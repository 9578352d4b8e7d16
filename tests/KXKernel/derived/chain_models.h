// Model files of chains of derived surfaces, each level built on the one
// before: offsets of offsets, copies of copies, mirror images of mirror
// images, relative surfaces of relative surfaces and sub-surfaces of
// sub-surfaces, over a curved biquadratic patch. Shared by the chain tests
// and the chain benchmark.
#ifndef KXKERNEL_TESTS_DERIVED_CHAIN_MODELS_H
#define KXKERNEL_TESTS_DERIVED_CHAIN_MODELS_H

#include <string>
#include <vector>

namespace chains {

enum Kind { Offset, Copy, Mirror, Relative, Sub };

inline const char *kindName(Kind k) {
    switch (k) {
    case Offset: return "offset";
    case Copy: return "copy";
    case Mirror: return "mirror";
    case Relative: return "relative";
    default: return "sub";
    }
}

inline std::vector<Kind> allKinds() { return {Offset, Copy, Mirror, Relative, Sub}; }

// The name of level k (0 is the patch).
inline std::string levelName(int k) { return k == 0 ? std::string("B0") : "L" + std::to_string(k); }

// The model file of a chain of the given depth; the last level is
// levelName(depth).
inline std::string chainModel(Kind kind, int depth) {
    std::string t = "Vesmar 1.34 \n"
                    "Units: none\n"
                    "Symmetry: \n"
                    "Places: 3\n"
                    "DivMult: 1\n"
                    "Attribute: KXKListCount INTEGER  SYSTEM\n"
                    "Attribute: KXKListSize0 INTEGER  SYSTEM\n"
                    "BeginModel;\n";
    // A patch over [0, 4] x [0, 3], bent both ways.
    const double z[3][3] = {{0, 0.4, 0.1}, {0.5, 1.1, 0.6}, {0.2, 0.7, 0.3}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            t += "AbsPoint P" + std::to_string(j * 3 + i) + " 1 1 / " + std::to_string(2 * i) + " " +
                 std::to_string(1.5 * j) + " " + std::to_string(z[j][i]) + " ;\n";
    t += "BSurf B0 1 1 8x1 8x1 0\n    A:KXKListCount(1)\n    A:KXKListSize0(9) / 2 2 3\n"
         "    { P0 P1 P2 P3 P4 P5 P6 P7 P8 } ;\n";
    t += "AbsPoint Q0 1 1 / 0 -1 0 ;\nAbsPoint Q1 1 1 / 0 -1 1 ;\nLine Axis 1 1 8x1 / * Q0 Q1 ;\n"
         "AbsPoint Q2 1 1 / 0.1 0.05 0.02 ;\n";
    for (int k = 1; k <= depth; ++k) {
        const std::string me = levelName(k), prev = levelName(k - 1), n = std::to_string(k);
        switch (kind) {
        case Offset:
            t += "OffsetSurf " + me + " 1 1 8x1 8x1 0\n    A:KXKListCount(1)\n    A:KXKListSize0(1) / " + prev +
                 "\n    { 0.01 } ;\n";
            break;
        case Copy:
            t += "CopySurf " + me + " 1 1 8x1 8x1 0 / " + prev + " * * 1.01 1 1 ;\n";
            break;
        case Mirror:
            t += "MirrSurf " + me + " 1 1 8x1 8x1 0 / " + prev + " Axis ;\n";
            break;
        case Relative:
            t += "RelSurf " + me + " 1 1 8x1 8x1 0\n    A:KXKListCount(1)\n    A:KXKListSize0(1) / " + prev +
                 "\n    { Q2 } ;\n";
            break;
        case Sub:
            t += "AbsMagnet Ma" + n + " 1 1 / " + prev + " 0 0.05 ;\n";
            t += "AbsMagnet Mb" + n + " 1 1 / " + prev + " 1 0.06 ;\n";
            t += "LineSnake Sa" + n + " 1 1 16x1 / * Ma" + n + " Mb" + n + " ;\n";
            t += "AbsMagnet Mc" + n + " 1 1 / " + prev + " 0 0.95 ;\n";
            t += "AbsMagnet Md" + n + " 1 1 / " + prev + " 1 0.94 ;\n";
            t += "LineSnake Sb" + n + " 1 1 16x1 / * Mc" + n + " Md" + n + " ;\n";
            t += "SubSurf " + me + " 1 1 8x1 8x1 0\n    A:KXKListCount(1)\n    A:KXKListSize0(2) /\n    { Sa" + n +
                 " Sb" + n + " } ;\n";
            break;
        }
    }
    t += "EndModel;\n";
    return t;
}

} // namespace chains

#endif
