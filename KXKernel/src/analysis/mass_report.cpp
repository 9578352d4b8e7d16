// The Mass Properties and Weight Schedule reports. Each object's integral
// properties (with every symmetry image for the weight schedule) are
// gathered into records first; the report's tables are then written from
// the records through the C-locale report writer, the moments in a
// ten-character exponent field.
#include <cmath>
#include <string>
#include <vector>

#include "analysis/report_writer.h"
#include "core/kx_internal.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Report order of the classes and their titles.
struct ClassRow {
    int cls;
    const char *title;   // mass properties
    const char *measure; // mass properties measure column
    // The measure's own power plus two for the squared distance: 0 + 2 for points, 1 + 2 for
    // curves, 2 + 2 for surfaces and 3 + 2 for solids.
    int momentPower;     // length power of its moments
    const char *line;    // weight schedule class line
    // Also the index into the decimals from kx_UnitWtDecPlaces, so it must stay within 0 to 3.
    int weightPower;     // what the unit weight is spread over (negated)
};
// The reports walk this table with a fixed count of 5 and keep their rows in arrays of 5; a new
// class means changing those as well.
const ClassRow kClasses[] = {
    {KX_CLASS_POINT, "Points", "      ", 2, "Points  ", 0},
    {KX_CLASS_CURVE, "Curves", "Length", 3, "Curves  ", 1},
    {KX_CLASS_CONTOURS, "Contours", "Length", 3, "Contours", 1},
    {KX_CLASS_SURFACE, "Surfaces", " Area ", 4, "Surfaces", 2},
    {KX_CLASS_SOLID, "Solids", "Volume", 5, "Solids", 3},
};

// The report class of an object: CompSurfs list with the surfaces and
// BRepSolids with the solids.
int reportClass(kx_OBJ o) {
    // The type is tested before the class because both types belong to the composite class, which
    // has no row in kClasses. Other composites return that class and so appear in neither report.
    const int t = kx_GetObjectType(o);
    if (t == KX_TYPE_COMPSURF) return KX_CLASS_SURFACE;
    if (t == KX_TYPE_BREPSOLID) return KX_CLASS_SOLID;
    return kx_GetObjectClass(o);
}

std::string unitLabel(kx_MODEL model, int wpow, int lpow) {
    char buf[32];
    kx_FormatUnitLabel(model, 0, wpow, lpow, buf);
    return buf;
}

std::string stamp() {
    char buf[32];
    kx_DateTime(22, buf);
    return buf;
}

// Decimals of a measure: about four significant digits, 0 to 6.
int measurePlaces(double m) {
    if (m == 0) return 2;
    // 123.4 has log 2.09, rounded to 2, and gets 1 decimal; 50000 rounds to 5 and its -2 becomes
    // 0; 0.00012 rounds to -4 and its 7 is cut to 6. Zero has no finite logarithm and returned
    // above.
    const int k = int(std::floor(std::log10(std::fabs(m)) + 0.5));
    const int p = 3 - k;
    return p < 0 ? 0 : p > 6 ? 6 : p;
}

void writeMoments(kxi::ReportWriter &w, const double m[6]) {
    // The order is that of slots 4 to 9 of the integral properties, xx, yy, zz, yz, zx, xy, and
    // the column headings depend on it.
    for (int i = 0; i < 6; ++i)
        w.moment(m[i]);
}

// Weighted totals of one object over all symmetry images.
// The lead of an object's row: its entity type (first table only) and its
// name. An object in error ends its row with its error number after lead.
void writeRowLead(kxi::ReportWriter &w, kx_OBJ obj, bool withType) {
    // The line stays open, so the caller must finish it with figures or with writeRowError.
    if (withType)
        w.text("  ").text(kx_GetTypeName(kx_GetObjectType(obj)), -11).text(" ");
    else
        w.text("  ");
    w.text(kx_GetObjectName(obj), -17).text("  ");
}

void writeRowError(kxi::ReportWriter &w, kx_OBJ obj, const char *lead) {
    w.text(lead).text("(error ").integer(kx_GetErrorNumber(kx_GetObjectError(obj))).text(")").endLine();
}

// Sums over all symmetry images, with the unit weight already applied and moments taken about the
// origin. first holds weight times position, so the centre of gravity is first / weight. The
// figures mean nothing when ok is false.
struct WeightRecord {
    kx_OBJ obj;
    bool ok;
    double weight = 0, first[3] = {0, 0, 0}, moments[6] = {0, 0, 0, 0, 0, 0};
};

WeightRecord weighObject(kx_OBJ o, const int32_t *sym) {
    WeightRecord r{o, true};
    s_IntegralProps P;
    // On failure the properties come back as zeros, so the loops below still run on defined
    // values.
    if (!kx_ObjectIntegralProps(o, &P)) r.ok = false;
    const double u = kx_GetObjectUnitWt(o);
    // Entries 1 to 3 are mirror flags, taken as 0 or 1, entry 4 is the rotation axis and entry 5
    // the number of rotated copies besides the original. Without an axis entry 5 is ignored, and a
    // null sym leaves just the object itself.
    const int mx = sym ? sym[1] : 0, my = sym ? sym[2] : 0, mz = sym ? sym[3] : 0;
    const int axis = sym ? sym[4] : 0, copies = axis ? (sym[5] > 0 ? sym[5] : 0) : 0;
    // Runs through all combinations, with ix = iy = iz = k = 0 as the object itself. One mirror
    // and three copies give 2·4 = 8 images, the number kx_CountSymmetryImages returns.
    for (int ix = 0; ix <= mx; ++ix)
        for (int iy = 0; iy <= my; ++iy)
            for (int iz = 0; iz <= mz; ++iz)
                for (int k = 0; k <= copies; ++k) {
                    const double sx = ix ? -1 : 1, sy = iy ? -1 : 1, sz = iz ? -1 : 1;
                    double q[3] = {sx * P.v[1], sy * P.v[2], sz * P.v[3]};
                    // The products are stored negated off the diagonal, as an inertia tensor needs
                    // for the rotation below. A mirror changes a product's sign only if exactly
                    // one of its two axes is reversed: mirroring Y flips xy and yz but not zx, and
                    // squares stay as they are.
                    double T[3][3] = {{P.v[4], -sx * sy * P.v[9], -sz * sx * P.v[8]},
                                      {-sx * sy * P.v[9], P.v[5], -sy * sz * P.v[7]},
                                      {-sz * sx * P.v[8], -sy * sz * P.v[7], P.v[6]}};
                    if (k > 0) {
                        // The original and its copies divide the full turn evenly; three copies
                        // stand at 90, 180 and 270 degrees.
                        const double th = k * kTwoPi / (copies + 1), c = std::cos(th), s = std::sin(th);
                        // a and b are the two coordinates that turn: axis 1 gives y and z, axis 2
                        // gives z and x, axis 3 gives x and y.
                        const int a = axis % 3, b = (a + 1) % 3;
                        // Both old values are saved because q[a] is overwritten before q[b] is
                        // computed from it.
                        const double qa = q[a], qb = q[b];
                        q[a] = c * qa + s * qb;
                        q[b] = c * qb - s * qa;
                        // R must describe the same turn as the two lines for q, or the first and
                        // second moments would belong to different images.
                        double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                        R[a][a] = c;
                        R[a][b] = s;
                        R[b][a] = -s;
                        R[b][b] = c;
                        double RT[3][3] = {}, out[3][3] = {};
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j)
                                for (int l = 0; l < 3; ++l)
                                    RT[i][j] += R[i][l] * T[l][j];
                        // R[j][l] is read with its indices exchanged, which multiplies by the
                        // transpose and completes R·T·Rᵀ.
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j)
                                for (int l = 0; l < 3; ++l)
                                    out[i][j] += RT[i][l] * R[j][l];
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j)
                                T[i][j] = out[i][j];
                    }
                    // Mirroring and turning do not change a measure, so the images weigh the same
                    // and only their moments differ.
                    r.weight += u * P.v[0];
                    for (int i = 0; i < 3; ++i)
                        r.first[i] += u * q[i];
                    // Changes the off-diagonal signs back, so the record holds plain products in
                    // the order yz, zx, xy.
                    const double add[6] = {T[0][0], T[1][1], T[2][2], -T[1][2], -T[2][0], -T[0][1]};
                    for (int i = 0; i < 6; ++i)
                        r.moments[i] += add[i];
                }
    // The moments were summed without the unit weight and get it here, once; weight and first
    // received it inside the loop.
    for (double &m : r.moments)
        m *= u;
    return r;
}

// Moments moved from the origin to G for a body of weight W and first
// moments Wf.
void momentsAbout(const double G[3], double W, const double Wf[3], const double in[6], double out[6]) {
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        // Expands the sum of w·((y - Gy)² + (z - Gz)²), so G may be any point and need not be the
        // body's own centroid. A weight of 2 at (3, 0, 0) has IYY = 18 and Wf = (6, 0, 0); about G
        // = (1, 0, 0) this gives 18 + 2·1 - 2·6 = 8, which is 2·2².
        out[i] = in[i] + W * (G[j] * G[j] + G[k] * G[k]) - 2 * (G[j] * Wf[j] + G[k] * Wf[k]);
        out[3 + i] = in[3 + i] + W * G[j] * G[k] - (G[j] * Wf[k] + G[k] * Wf[j]);
    }
}

bool listedForMassProps(kx_OBJ o, int cls) {
    // This filter serves the mass properties only. The weight schedule goes by selection and unit
    // weight, so a hidden object or one on a disabled layer still counts there.
    return reportClass(o) == cls && kx_GetObjectVis(o) > 0 && kx_IsOnEnabledLayer(o) &&
           !kx_GetObjectUIOwned(o);
}

} // namespace

void kx_UnitWtDecPlaces(kx_MODEL model, int places[4]) {
    if (!places) return;
    const int code = model ? kx_GetModelUnits(model) : 0;
    static const int rows[3][4] = {{2, 2, 2, 2}, {5, 5, 5, 5}, {2, 3, 4, 5}};
    // Unit codes 3 to 5 take the second row and 6 to 8 the third; any other code, or no model,
    // takes the first. The four places are for weight per point, length, area and volume.
    const int *row = code >= 3 && code <= 5 ? rows[1] : code >= 6 && code <= 8 ? rows[2] : rows[0];
    for (int i = 0; i < 4; ++i)
        places[i] = row[i];
}

int kx_CountSymmetryImages(kx_MODEL model) {
    const int32_t *s = model ? kx_GetModelSymmetry(model) : nullptr;
    if (!s) return 1;
    int n = 1;
    for (int i = 1; i <= 3; ++i)
        if (s[i]) n *= 2;
    // The rotated copies come on top of the original, hence the + 1; a negative count is taken as
    // none, as in weighObject.
    if (s[4]) n *= (s[5] > 0 ? s[5] : 0) + 1;
    return n;
}

int kx_TabulateMassProps(kx_MODEL model, const char *modelPath, FILE *report, FILE *, int withMoments) {
    if (!model || !report) return 0;
    // Reduced to 0 or 1 because it serves as the bound of the pass loop and in the return value.
    withMoments = withMoments ? 1 : 0;
    const int places = kx_GetModelPlaces(model);
    struct Row {
        kx_OBJ obj;
        bool ok;
        s_IntegralProps p;
    };
    std::vector<Row> rows[5];
    // The model is walked once per class, which groups the rows by class and keeps the model's
    // order within a group. Both tables use these records, so an object is evaluated once.
    for (int c = 0; c < 5; ++c)
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (listedForMassProps(o, kClasses[c].cls)) {
                Row r{o, false, {}};
                r.ok = kx_ObjectIntegralProps(o, &r.p) != 0;
                rows[c].push_back(r);
            }
    kxi::ReportWriter w(report);
    w.text("Mass Properties     ").text(stamp()).endLine();
    w.text("Model file: ").text(modelPath ? modelPath : "").endLine().endLine();
    for (int pass = 0; pass <= withMoments; ++pass) {
        if (pass == 1) w.endLine().text("Moments of inertia (about origin)").endLine();
        for (int c = 0; c < 5; ++c) {
            if (rows[c].empty()) continue;
            const ClassRow &k = kClasses[c];
            if (pass == 0) {
                w.text(k.title).endLine();
                w.text("  Entity   ")
                    .text("  Object Name          ")
                    .text(k.measure)
                    .text("     X       Y       Z")
                    .endLine();
            } else {
                w.text(k.title).text("   (").text(unitLabel(model, 0, k.momentPower)).text(")").endLine();
                w.text("  Object Name          ")
                    .text("IXX       IYY       IZZ       IYZ       IZX       IXY")
                    .endLine();
            }
            for (const Row &r : rows[c]) {
                writeRowLead(w, r.obj, pass == 0);
                if (!r.ok) {
                    writeRowError(w, r.obj, "   ");
                } else if (pass == 0) {
                    w.fixed(r.p.v[0], measurePlaces(r.p.v[0]), 7).text("  ");
                    w.fixed(r.p.v[10], places, 7).text(" ").fixed(r.p.v[11], places, 7).text(" ");
                    w.fixed(r.p.v[12], places, 7).text(" ").endLine();
                } else {
                    // Slots 4 to 9 are the six moments about the origin.
                    writeMoments(w, r.p.v + 4);
                    w.endLine();
                }
            }
        }
    }
    // Returns the number of tables written, 1 or 2, or 0 if the output failed.
    return w.flush() ? withMoments + 1 : 0;
}

int kx_WeightSchedule(kx_MODEL model, const char *modelPath, int kind, void *list, FILE *report, FILE *,
                      int withMoments, float *totalWeight, float totalMoments[3]) {
    // The results are zeroed before the arguments are checked, so they are defined on an early
    // return too.
    if (totalWeight) *totalWeight = 0;
    if (totalMoments) totalMoments[0] = totalMoments[1] = totalMoments[2] = 0;
    if (!model || !report) return KX_ERR_OUT_OF_RANGE;
    withMoments = withMoments ? 1 : 0;
    // The candidates in their order.
    std::vector<kx_OBJ> objects;
    // kind decides how list is read: 1 as object handles, 2 as layer numbers; for other values it
    // is ignored. A null list selects nothing with kind 1 but the whole model with kind 2.
    const SDAH *handles = kind == 1 ? static_cast<const SDAH *>(list) : nullptr;
    const SDAI *layers = kind == 2 ? static_cast<const SDAI *>(list) : nullptr;
    if (kind == 1) {
        // Null handles are left out. A handle that occurs twice is weighed twice, since duplicates
        // are not removed.
        for (int i = 0; handles && i < handles->count; ++i)
            if (handles->data[i]) objects.push_back(handles->data[i]);
    } else {
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (!layers || kx_LookUpSDAI(layers, kx_GetObjectLayer(o)) >= 0) objects.push_back(o);
    }
    const int32_t *sym = kx_GetModelSymmetry(model);
    std::vector<WeightRecord> rows[5];
    // T holds the total weight followed by the three first moments, so T + 1 can be passed on as a
    // vector; TI holds the second moments about the origin.
    double T[4] = {0, 0, 0, 0}, TI[6] = {0, 0, 0, 0, 0, 0};
    int errors = 0, taken = 0;
    for (int c = 0; c < 5; ++c)
        for (kx_OBJ o : objects)
            if (reportClass(o) == kClasses[c].cls && kx_GetObjectUnitWt(o) != 0) {
                WeightRecord r = weighObject(o, sym);
                ++taken;
                // An object in error keeps its row, so that it shows in the tables, but adds
                // nothing to the totals. It also counts in taken, which holds back the message
                // about an empty schedule.
                if (!r.ok) {
                    ++errors;
                } else {
                    T[0] += r.weight;
                    for (int i = 0; i < 3; ++i)
                        T[1 + i] += r.first[i];
                    for (int i = 0; i < 6; ++i)
                        TI[i] += r.moments[i];
                }
                rows[c].push_back(r);
            }
    // Weights can cancel, for example 5 and -5; the centre is then put at the origin instead of
    // dividing by zero.
    const double G[3] = {T[0] != 0 ? T[1] / T[0] : 0.0, T[0] != 0 ? T[2] / T[0] : 0.0,
                         T[0] != 0 ? T[3] / T[0] : 0.0};

    int dec[4];
    kx_UnitWtDecPlaces(model, dec);
    const std::string W = unitLabel(model, 1, 0), M = unitLabel(model, 1, 2);
    kxi::ReportWriter w(report);
    w.text("Weight Schedule     ").text(stamp()).endLine();
    w.text("Model file: ").text(modelPath ? modelPath : "").endLine().endLine();
    if (kind == 1) {
        const int n = handles ? handles->count : 0;
        w.integer(n).text(" selected object").text(n == 1 ? "" : "s").endLine().endLine();
    } else if (kind == 2 && layers) {
        w.integer(layers->count)
            .text(" selected layer")
            .text(layers->count == 1 ? "" : "s")
            .text(":")
            .endLine();
        for (int i = 0; i < layers->count; ++i) {
            char name[kx_LAYERNAME_SIZE + 1] = {0};
            kx_GetLayerName(model, layers->data[i], name);
            w.integer(layers->data[i], 3).text(" ").text(name[0] ? name : "(no layer name)").endLine();
        }
        w.endLine();
    }
    // Without moments only pass 0 runs; with them passes 1 and 2 add the tables about the origin
    // and about the centre of gravity.
    for (int pass = 0; pass <= 2 * withMoments; ++pass) {
        if (pass == 1) w.endLine().text("Moments of inertia about origin  (").text(M).text(")").endLine();
        if (pass == 2) w.endLine().text("Moments of inertia about C.G.  (").text(M).text(")").endLine();
        for (int c = 0; c < 5; ++c) {
            if (rows[c].empty()) continue;
            const ClassRow &k = kClasses[c];
            w.text(k.line).endLine();
            if (pass == 0) {
                w.text("  Entity   ").text("  Object Name          ");
                w.text(unitLabel(model, 1, -k.weightPower), -8).text(" Wt.(").text(W, -2).text(")");
                w.text("     X       Y       Z").endLine();
            } else {
                w.text("  Object Name          ");
                w.text(pass == 1 ? "IXX       IYY       IZZ       IYZ       IZX       IXY"
                                 : "IX'X'     IY'Y'     IZ'Z'     IY'Z'     IZ'X'     IX'Y'")
                    .endLine();
            }
            for (const WeightRecord &r : rows[c]) {
                writeRowLead(w, r.obj, pass == 0);
                if (!r.ok) {
                    writeRowError(w, r.obj, "");
                    continue;
                }
                if (pass == 0) {
                    // A non-zero unit weight does not rule out a zero weight, as for a curve
                    // without length, so the division is guarded per row too.
                    const double cg[3] = {r.weight != 0 ? r.first[0] / r.weight : 0.0,
                                          r.weight != 0 ? r.first[1] / r.weight : 0.0,
                                          r.weight != 0 ? r.first[2] / r.weight : 0.0};
                    w.fixed(kx_GetObjectUnitWt(r.obj), dec[k.weightPower], 7)
                        .text("  ")
                        .fixed(r.weight, 2, 7);
                    w.text("  ").fixed(cg[0], 3, 7).text(" ").fixed(cg[1], 3, 7).text(" ").fixed(cg[2], 3, 7);
                    w.text(" ").endLine();
                } else if (pass == 1) {
                    writeMoments(w, r.moments);
                    w.endLine();
                } else {
                    double m[6];
                    // G is the centre of the whole schedule, not of this object. That way the rows
                    // add up to the totals line, because the shift is linear in weight, first and
                    // second moments.
                    momentsAbout(G, r.weight, r.first, r.moments, m);
                    writeMoments(w, m);
                    w.endLine();
                }
            }
        }
        w.endLine();
        if (pass == 0) {
            // The eleven blanks cover the unit weight column, which has no total: two before it,
            // seven for the figure and two after, so the total falls under the weights.
            w.text("  ").text(" ", -11).text(" ").text("Totals", -17).text("           ").fixed(T[0], 2, 7);
            w.text("  ")
                .fixed(G[0], 3, 7)
                .text(" ")
                .fixed(G[1], 3, 7)
                .text(" ")
                .fixed(G[2], 3, 7)
                .text(" ")
                .endLine();
        } else {
            w.text("  ").text("Totals", -17).text("  ");
            if (pass == 1)
                writeMoments(w, TI);
            else {
                double m[6];
                // The totals are shifted from their own sums instead of adding up printed rows, so
                // rounding in the table does not enter.
                momentsAbout(G, T[0], T + 1, TI, m);
                writeMoments(w, m);
            }
            w.endLine();
        }
        // Repeated under each table, since each has totals that lack these objects.
        if (errors > 0) {
            w.text("        WARNING: ")
                .integer(errors)
                .text(" otherwise eligible objects are in error. Their")
                .endLine();
            w.text("        weights could not be evaluated and are missing from the totals.").endLine();
        }
    }
    if (taken == 0) {
        w.endLine().text(" ");
        w.text(" Probable cause of empty weight schedule:").endLine();
        w.text(" No objects in selection with non-zero unit weights.").endLine();
    }
    // The flush comes before the results are handed over, so after a failed write the caller still
    // has the zeros set at the start.
    if (!w.flush()) return KX_ERR_DISK_WRITE;
    if (totalWeight) *totalWeight = float(T[0]);
    if (totalMoments)
        for (int i = 0; i < 3; ++i)
            totalMoments[i] = float(T[1 + i]);
    return KX_ERR_NONE;
}
