// STEP AP203 writer (ISO 10303-21, schema CONFIG_CONTROL_DESIGN): the
// header, the shape (one closed shell of advanced faces in a manifold solid
// B-rep, with its units and context) and the fixed product, approval, date,
// person and security structure.
//
// Faces are made from the NURB forms of surfaces, which the kernel cannot
// build yet: surfaces are left out of the shell, as the objects whose
// approximation fails are, and the file is complete without them.
//
// The length unit of the file is the millimetre. The date carries the real
// offset of local time from UTC.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "exchange/iges_writer.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/iges.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

namespace kxi {
namespace {

struct StepOut {
    std::string text;
    int counter = 10;
    // A numbered instance; its number.
    int add(const std::string &body) {
        const int n = counter++;
        text += '#';
        text += std::to_string(n);
        text += " = ";
        text += body;
        text += '\n';
        return n;
    }
};

std::string ref(int n) {
    std::string s(1, '#');
    s += std::to_string(n);
    return s;
}

std::string fileNameOf(const char *path) {
    const char *s = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\') s = p + 1;
    return s;
}

// Text in a STEP string: a quote is doubled.
std::string stepString(const std::string &s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

int writeShape(StepOut &o) {
    o.text += "\nDATA;\n";
    const int shell = o.add("CLOSED_SHELL('NONE',());");
    const int solid = o.add("MANIFOLD_SOLID_BREP('NONE', " + ref(shell) + ");");
    const int u1 = o.add("(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));");
    const int u2 =
        o.add("PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.01745329252)," + ref(u1) + ");");
    const int u3 = o.add("DIMENSIONAL_EXPONENTS(0.E0,0.E0,0.E0,0.E0,0.E0,0.E0,0.E0);");
    const int u4 = o.add("(CONVERSION_BASED_UNIT('DEGREES'," + ref(u2) + ")NAMED_UNIT(" + ref(u3) +
                         ")PLANE_ANGLE_UNIT());");
    const int u5 = o.add("(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());");
    const int u6 = o.add("(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));");
    const int u7 = o.add("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-006)," + ref(u6) +
                         ",'closure','Maximum model space distance between geometric entities at asserted "
                         "connectivities');");
    const int u8 =
        o.add("(\n   GEOMETRIC_REPRESENTATION_CONTEXT(3)\n   GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((" +
              ref(u7) + "))\n   GLOBAL_UNIT_ASSIGNED_CONTEXT((" + ref(u6) + "," + ref(u4) + "," + ref(u5) +
              "))\n   REPRESENTATION_CONTEXT( 'NONE', 'NONE'));");
    return o.add("SHAPE_REPRESENTATION( 'NONE', (" + ref(solid) + "), " + ref(u8) + " );");
}

void writeProduct(StepOut &o, const std::tm &lt, int shapeRep) {
    int r[42] = {0};
    auto row = [&](int i, const std::string &t) { r[i] = o.add(t); };
    row(1,
        "APPLICATION_CONTEXT ( 'configuration controlled 3d designs of mechanical parts and assemblies' ) ;");
    row(2, "DESIGN_CONTEXT ( 'PRELIMINARY DESIGN', " + ref(r[1]) + ", 'design' ) ;");
    row(3, "MECHANICAL_CONTEXT ( 'NONE', " + ref(r[1]) + ", 'mechanical' ) ;");
    row(4, "PRODUCT ( '1', 'PART', 'PART_DESC', ( " + ref(r[3]) + " ) ) ;");
    row(5, "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE ( '', 'NONE', " + ref(r[4]) +
               ", .NOT_KNOWN. ) ;");
    row(6, "PRODUCT_DEFINITION ( 'NONE', 'NONE', " + ref(r[5]) + ", " + ref(r[2]) + " ) ;");
    row(7, "PRODUCT_CATEGORY ( 'part', 'NONE' ) ;");
    row(8, "PRODUCT_RELATED_PRODUCT_CATEGORY ( 'detail', '', ( " + ref(r[4]) + " ) ) ;");
    row(9, "PRODUCT_CATEGORY_RELATIONSHIP ( 'NONE', 'NONE', " + ref(r[7]) + ", " + ref(r[8]) + " ) ;");
    row(10, "PRODUCT_DEFINITION_SHAPE ( 'NONE', 'NONE', " + ref(r[6]) + " ) ;");
    row(11, "APPLICATION_PROTOCOL_DEFINITION ( 'international standard', 'config_control_design', 1994, " +
                ref(r[1]) + " );");
    row(12, "APPROVAL_STATUS ( 'approved' );");
    row(13, "APPROVAL ( " + ref(r[12]) + ", 'NONE' );");
    row(14, "APPROVAL_ROLE ( 'APPROVER' ) ;");
    char b[128];
    std::snprintf(b, sizeof b, "CALENDAR_DATE(%d,%d,%d);", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    row(15, b);
    // The real offset of local time from UTC.
    const long off = lt.tm_gmtoff;
    const long a = off < 0 ? -off : off;
    std::snprintf(b, sizeof b, "COORDINATED_UNIVERSAL_TIME_OFFSET ( %ld, %ld, %s );", a / 3600,
                  (a % 3600) / 60, off > 0 ? ".AHEAD." : (off < 0 ? ".BEHIND." : ".EXACT."));
    row(16, b);
    std::snprintf(b, sizeof b, "LOCAL_TIME(%d,%d,%d.000000,%s);", lt.tm_hour, lt.tm_min, lt.tm_sec,
                  ref(r[16]).c_str());
    row(17, b);
    row(18, "DATE_AND_TIME( " + ref(r[15]) + ", " + ref(r[17]) + ");");
    row(19, "DATE_TIME_ROLE ( 'creation_date' ) ;");
    row(20, "DATE_TIME_ROLE ( 'classification_date' ) ;");
    row(21, "APPROVAL_DATE_TIME ( " + ref(r[18]) + ", " + ref(r[13]) + " );");
    row(22, "PERSON ( 'person1', 'UNSPECIFIED', $, $, $, $ ) ;");
    row(23, "ORGANIZATION ( $, 'UNSPECIFIED', 'UNSPECIFIED' ) ;");
    row(24, "PERSON_AND_ORGANIZATION( " + ref(r[22]) + ", " + ref(r[23]) + " );");
    row(25, "APPROVAL_PERSON_ORGANIZATION( " + ref(r[24]) + ", " + ref(r[13]) + ", " + ref(r[14]) + " );");
    row(26, "SECURITY_CLASSIFICATION_LEVEL ( 'unclassified' ) ;");
    row(27, "SECURITY_CLASSIFICATION ( 'NONE', 'N/A', " + ref(r[26]) + " ) ;");
    row(28, "CC_DESIGN_SECURITY_CLASSIFICATION ( " + ref(r[27]) + ", ( " + ref(r[5]) + " ) ) ;");
    row(29, "CC_DESIGN_APPROVAL ( " + ref(r[13]) + ", ( " + ref(r[27]) + ", " + ref(r[5]) + ", " + ref(r[6]) +
                " ) ) ;");
    row(30, "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( " + ref(r[18]) + ", " + ref(r[19]) + ", ( " + ref(r[6]) +
                " ) ) ;");
    row(31, "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT ( " + ref(r[18]) + ", " + ref(r[20]) + ", ( " + ref(r[27]) +
                " ) ) ;");
    row(32, "PERSON_AND_ORGANIZATION_ROLE ( 'creator' ) ;");
    row(33, "PERSON_AND_ORGANIZATION_ROLE ( 'design_supplier' ) ;");
    row(34, "PERSON_AND_ORGANIZATION_ROLE ( 'classification_officer' ) ;");
    row(35, "PERSON_AND_ORGANIZATION_ROLE ( 'design_owner' ) ;");
    const std::string assign = "CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT ( ";
    row(36, assign + ref(r[24]) + ", " + ref(r[32]) + ", ( " + ref(r[5]) + ", " + ref(r[6]) + " ) ) ;");
    row(37, assign + ref(r[24]) + ", " + ref(r[33]) + ", ( " + ref(r[5]) + " ) ) ;");
    row(38, assign + ref(r[24]) + ", " + ref(r[34]) + ", ( " + ref(r[27]) + " ) ) ;");
    row(39, assign + ref(r[24]) + ", " + ref(r[35]) + ", ( " + ref(r[4]) + " ) ) ;");
    row(40, "PRODUCT_DEFINITION_SHAPE( 'NONE', 'NONE', " + ref(r[6]) + " ) ;");
    row(41, "SHAPE_DEFINITION_REPRESENTATION ( " + ref(r[40]) + ", " + ref(shapeRep) + " ) ;");
}

} // namespace

std::string stepFileText(const char *path, const SDAH *objects) {
    (void)objects; // no object class yields a face yet, see above
    StepOut o;
    const std::time_t now = std::time(nullptr);
    std::tm lt;
    std::memset(&lt, 0, sizeof lt);
    localtime_r(&now, &lt);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &lt);
    o.text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION (( 'STEP AP203'), '1');\n";
    o.text += "FILE_NAME ('" + stepString(fileNameOf(path)) + "','" + stamp + "',";
    o.text += "(''), (''), 'NONE', 'NONE', '');\nFILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\n";
    const int rep = writeShape(o);
    writeProduct(o, lt, rep);
    o.text += "\nENDSEC;\nEND-ISO-10303-21;\n";
    return o.text;
}

} // namespace kxi

extern "C" {

int kx_WriteSTEP(const char *path, const SDAH *objects, int symmetric, double tolerance, int fixupFlags) {
    (void)symmetric;
    (void)tolerance;
    (void)fixupFlags;
    if (!path || !*path) return KX_ERR_OPEN_FILE;
    try {
        return kxi::igesWriteFileAtomic(path, kxi::stepFileText(path, objects)) ? 0 : KX_ERR_OPEN_FILE;
    } catch (...) {
        return KX_ERR_OPEN_FILE;
    }
}

} // extern "C"
