// Helpers of the IGES tests: a model of every exportable curve type, an
// export to a file, and IGES files built line by line.
#ifndef KXKERNEL_TESTS_IGES_SUPPORT_H
#define KXKERNEL_TESTS_IGES_SUPPORT_H

#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace kxtest {

// Points, a line, an arc, a full circle, a B-spline curve, a rational NURB
// curve and a cubic C-spline.
inline const std::vector<const char *> &igesCurveModel() {
    static const std::vector<const char *> records = {
        "AbsPoint p 1 1 / 1 2 3 ;",
        "AbsPoint a 1 1 / 0 0 0 ;",
        "AbsPoint b 1 1 / 10 2.5 1 ;",
        "Line ln 1 1 1x1 / * a b ;",
        "AbsPoint c0 1 1 / 0 0 0 ;",
        "AbsPoint c1 1 1 / 4 0 0 ;",
        "AbsPoint c2 1 1 / 2.8284271247461903 2.8284271247461903 1 ;",
        "AbsPoint c3 1 1 / 0 4 2 ;",
        "Arc arc 1 1 8x4 / * 1 c1 c2 c3 ;",
        "AbsPoint f0 1 1 / 5 5 0 ;",
        "AbsPoint f1 1 1 / 7 5 0 ;",
        "AbsPoint f2 1 1 / 5 7 0 ;",
        "Arc circle 1 1 8x4 / * 3 f1 f0 f2 ;",
        "AbsPoint q0 1 1 / 0 0 0 ;",
        "AbsPoint q1 1 1 / 1 2 0 ;",
        "AbsPoint q2 1 1 / 3 3 1 ;",
        "AbsPoint q3 1 1 / 5 1 2 ;",
        "AbsPoint q4 1 1 / 7 0 0 ;",
        "BCurve bc 1 1 8x4 / * 3 { q0 q1 q2 q3 q4 } ;",
        "KnotList kl / { 0. 0.3 1. } ;",
        "NURBCurve nc 1 1 8x4 / * 2 kl { q0 1. q1 2. q2 0.5 q3 1. } ;",
        "CCurve cc 1 1 8x4 / * 3 { q0 q2 q4 q3 } ;",
    };
    return records;
}

inline const std::vector<const char *> &igesCurveNames() {
    static const std::vector<const char *> names = {"ln", "arc", "circle", "bc", "nc", "cc"};
    return names;
}

// Writes the named objects; the result of kx_WriteIGES.
inline int writeIges(kx_MODEL model, const std::vector<const char *> &names, const std::string &path,
                     int nameProps = 1, int symmetric = 0) {
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = model;
    SDAH list{0, nullptr};
    for (const char *n : names)
        kx_AppendToSDAH(&list, kx_GetObjectFromName(model, n));
    p.objects = list;
    p.fileName = path.c_str();
    p.productText = "Vesmar 5.0.3";
    const char *start[2] = {"IGES 5.2 file written by Vesmar", "Model file: TEST"};
    p.startCount = 2;
    p.startLines = start;
    p.nameProperties = nameProps;
    p.symmetric = symmetric;
    p.tolerance = 0.0005;
    const int r = kx_WriteIGES(&p);
    kx_RedimSDAH(&list, 0);
    return r;
}

} // namespace kxtest

#endif
