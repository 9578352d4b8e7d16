// The object dump: every object of a model with its identity, state, error
// number, integers, supports and reals, and dependents, to a file the user
// names.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/model.h"
#include "kxkernel/strutil.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/replacing_file.h"
#include "analysis/report_writer.h"
#include "core/kx_internal.h"

namespace {

// The address has the form the C library gives %p, which differs between platforms, so it serves
// to match entries within one dump rather than to compare dumps.
std::string pointer(const void *p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// "%12.6e" in the C locale.
std::string exponent(double v) {
    kxi::ReportWriter w;
    w.scientific(v, 6, 12);
    std::string s = w.str();
    for (char &c : s)
        if (c == 'E') c = 'e';
    return s;
}

// The default object is answered before its type is asked for, and a type without a name gives an
// empty string, so the result can go straight to the writer.
std::string typeName(kx_OBJ o) {
    if (o == kx_DEFAULTOBJECT) return "";
    const char *t = kx_GetTypeName(kx_GetObjectType(o));
    return t ? t : "";
}

} // namespace

extern "C" {

int kx_DumpObjects(kx_MODEL model, const char *path) {
    if (!model || !path) return 0;
    kxb::ReplacingFile out(path);
    FILE *f = out.open();
    if (!f) return 0;
    kxi::ReportWriter w(f);
    // The name buffer starts empty, so the header line still has valid text if no file name is
    // written into it.
    char date[64], file[1024] = "";
    kx_DateTime(22, date);
    kx_GetModelFilename(model, file);
    w.text(date).endLine().text("Object Dump of model: ").text(file).endLine();
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (o == kx_DEFAULTOBJECT || o == kx_INVALIDOBJECT) continue;
        w.text("============================================================").endLine();
        w.text(typeName(o)).text(" ").text(kx_GetObjectName(o)).text("    ID: ").integer(kx_GetObjectId(o));
        w.text(" address: ").text(pointer(o)).text("  next: ").text(pointer(kx_GetObjectNextObj(o))).endLine();
        w.text("type: ").integer(kx_GetObjectType(o)).text("   color: ").integer(kx_GetObjectColor(o));
        w.text("   vis: ").integer(kx_GetObjectVis(o)).text("  layer: ").integer(kx_GetObjectLayer(o));
        w.text("   state: ").integer(int32_t(o->flags)).endLine();
        w.text("error: ").integer(kx_GetErrorNumber(kx_GetObjectError(o))).endLine();
        w.text("itg:");
        for (int i = 0; i < kx_NIntegers(o); ++i) {
            int32_t v = 0;
            kx_GetObjectInt(o, i, &v);
            w.text(" ").integer(v);
        }
        w.endLine().text("fltsup:").endLine();
        // Supports and reals share one index range: with 2 supports and 3 reals the loop runs from
        // 0 to 4, and the kind of each item tells whether it is a number or an object.
        const int items = kx_NSupports(o) + kx_NReals(o);
        for (int i = 0; i < items; ++i) {
            s_RealSupItem it{};
            // A failed read ends only this list; the dependents of the object are still written.
            if (kx_GetObjectRealSup(o, i, &it) != 0) break;
            w.integer(i, 3);
            if (it.kind == KXRS_LITERAL) {
                const double v = it.value.real;
                // The two limits are tested before the magnitude, since both exceed 1e6 and would
                // otherwise print as exponents. 2500000 prints as 2.500000e+06, while exactly 1e6
                // stays in fixed form.
                if (v == -DBL_MAX) w.text("      -DBL_MAX");
                else if (v == DBL_MAX) w.text("      +DBL_MAX");
                else if (std::fabs(v) > 1e6) w.text("  ").text(exponent(v));
                else w.text("  ").fixed(v, 6, 12);
            } else {
                // An empty support still gets its line, with the null address and blank type and
                // name.
                kx_OBJ s = it.value.obj;
                w.text("  ").text(pointer(s)).text("  ").text(s ? typeName(s) : "").text(" ");
                w.text(s ? kx_GetObjectName(s) : "");
            }
            w.endLine();
        }
        w.text("dep:").endLine();
        for (int i = 0; i < kx_NDependents(o); ++i) {
            kx_OBJ d = nullptr;
            kx_GetObjectDep(o, i, &d);
            w.text("    ").integer(i, 3).text("  ").text(pointer(d)).text("  ").text(d ? typeName(d) : "");
            w.text(" ").text(d ? kx_GetObjectName(d) : "").endLine();
        }
    }
    // The commit runs only after a successful flush, and 1 is returned only when both succeed.
    return w.flush() && out.commit() ? 1 : 0;
}

} // extern "C"
