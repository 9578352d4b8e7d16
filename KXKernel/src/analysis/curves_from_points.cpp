// Records for rows of coordinates: one AbsPoint a row and, on request, a
// BCurve or CCurve through them; and the creation of objects from a list of
// records, one at a time so that later records may name earlier objects.
#include <charconv>
#include <cstring>
#include <string>

#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"

namespace {

// A real in the C locale with the given decimal places.
std::string real(double v, int places) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

bool empty(const char *s) { return !s || !*s; }

} // namespace

KX_EXTERN_C KXAPI int kx_MakeCurveFromPointArray(kx_MODEL model, const s_Array *points, int type, int degree,
                                                 const char *curveName, const char *pointPrefix,
                                                 const char * /*hostName*/, const char *firstName,
                                                 const char *lastName, int reverse, int pointColor,
                                                 int curveColor, int curveVis, const char *divisions,
                                                 int layer, SDAS *records, char *usedName) {
    if (type != KX_TYPE_ABSPOINT && type != KX_TYPE_BCURVE && type != KX_TYPE_CCURVE) return 1;
    if (!model || !records) return 1;
    const bool rowsOk = points && points->nDim == 2 && kx::IsReal(points) &&
                        points->upper[1] - points->lower[1] >= 2;
    const int n = rowsOk ? points->upper[0] - points->lower[0] + 1 : 0;

    char name[64] = {0};
    if (!empty(curveName) && std::strlen(curveName) < sizeof name &&
        kx_IsNameSetUnique(model, curveName, 1, n, nullptr, 3))
        std::strcpy(name, curveName);
    else
        kx_MakeUniqueNameSet(model, "", 1, n, nullptr, name);
    if (usedName) {
        std::strncpy(usedName, name, 16);
        usedName[16] = '\0';
    }

    std::string root = std::string(name).substr(0, 10) + (pointPrefix ? pointPrefix : "");
    // A long curve name cut to its first ten characters can give a point
    // the curve's own name (the curve "fairedKeel12" and its point 12 of
    // the root "fairedKeel"): the model does not hold the curve yet, so
    // only the name itself tells.
    bool takesCurveName = false;
    for (int i = 1; i <= n && !takesCurveName; ++i)
        takesCurveName = root + std::to_string(i) == name;
    if (takesCurveName || !kx_IsNameSetUnique(model, root.c_str(), 1, n, nullptr, 3)) {
        char gen[64] = {0};
        kx_MakeUniqueNameSet(model, "", 1, n, nullptr, gen);
        root = gen;
    }

    const int places = kx_GetModelPlaces(model);
    std::string list;
    for (int i = 1; i <= n; ++i) {
        const int r = reverse ? n + 1 - i : i;
        std::string pname;
        if (r == 1 && !empty(firstName))
            pname = firstName;
        else if (r == n && !empty(lastName))
            pname = lastName;
        else {
            pname = root + std::to_string(i);
            const int row = points->lower[0] + r - 1, c = points->lower[1];
            const std::string rec = "AbsPoint " + pname + " " + std::to_string(pointColor) +
                                    " 1 L:" + std::to_string(layer) + " / " +
                                    real(kx::A2(points, row, c), places) + " " +
                                    real(kx::A2(points, row, c + 1), places) + " " +
                                    real(kx::A2(points, row, c + 2), places) + " ;";
            kx_AppendToSDAS(records, rec.c_str());
        }
        list += pname + " ";
    }
    if (type != KX_TYPE_ABSPOINT) {
        const std::string rec = std::string(kx_GetTypeName(type)) + " " + name + " " +
                                std::to_string(curveColor) + " " + std::to_string(curveVis) + " " +
                                (divisions ? divisions : "") + " L:" + std::to_string(layer) + " / * " +
                                std::to_string(degree) + " { " + list + "} ;";
        kx_AppendToSDAS(records, rec.c_str());
    }
    return 0;
}

KX_EXTERN_C KXAPI int kx_AddObjectsToModel(kx_MODEL model, SDAS *records, SDAH *created) {
    if (!model || !records) return 0;
    SDAH unresolved{0, nullptr};
    int failed = 0;
    for (int i = 0; i < records->count; ++i) {
        const char *text = kx_GetAtSDASPtr(records, i);
        kx_OBJ o = text ? kx_CreateObjectFromSyntax(model, text, &unresolved) : nullptr;
        if (created) kx_AppendToSDAH(created, o);
        if (!o || kx_GetObjectError(o) != 0) ++failed;
    }
    const bool anyUnresolved = unresolved.count > 0;
    kx_RedimSDAH(&unresolved, 0);
    return (failed > 0 ? 1 : 0) + (anyUnresolved ? 2 : 0);
}
