// Developer tools: the linear-programming test driver, the text dump of a
// binary ruling file, the derivative test of a curve and the attribute dump. The files are
// named by the caller; every write is checked and numbers are written in
// the C locale.
#include "kxkernel/analysis.h"
#include "kxkernel/dxf.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/mesh.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/strutil.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/report_writer.h"
#include "base/regular_file.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

// The whole of a regular file; false when it cannot be read.
bool readWhole(const char *path, std::string &out) {
    uint64_t size = 0;
    FilePtr f(path ? kxb::openRegularFile(path, &size) : nullptr, &std::fclose);
    if (!f) return false;
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
    return !std::ferror(f.get());
}

// The six single-precision reals of a 24-byte ruling record.
void recordReals(const unsigned char *rec, float out[6]) {
    for (int k = 0; k < 6; ++k) {
        MBF m;
        std::memcpy(m.bytes, rec + 4 * k, 4);
        fmsbtoieee(&m, &out[k]);
    }
}

// A text record: its bytes up to the first NUL (24 at most).
std::string recordText(const unsigned char *rec, int from) {
    std::string s;
    for (int k = from; k < 24 && rec[k]; ++k) s += char(rec[k]);
    return s;
}

} // namespace

extern "C" {

int kx_TestLinProgSimplex(const char *inPath, const char *outPath) {
    std::string input;
    if (!readWhole(inPath, input)) return -1;
    std::istringstream in(input);
    in.imbue(std::locale::classic());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
    }
    int n = 0, m = 0, m1 = 0, m2 = 0, m3 = 0;
    if (!(in >> n >> m >> m1 >> m2 >> m3) || n < 1 || m < 0 || n > 10000 || m > 10000) return -1;
    kx::ScopedArray T(kx_ARRAY_REAL), nonbasic(kx_ARRAY_INT), basic(kx_ARRAY_INT), x(kx_ARRAY_REAL);
    if (kx_Redim(T.get(), 2, 1, m + 2, 1, n + 1) || kx_Redim(nonbasic.get(), 1, 1, n) ||
        kx_Redim(basic.get(), 1, 1, m > 0 ? m : 1))
        return -1;
    for (int i = 1; i <= m + 2; ++i)
        for (int k = 1; k <= n + 1; ++k) {
            double v = 0.0;
            if (i <= m + 1 && !(in >> v)) return -1;
            kx::A2(T.get(), i, k) = v;
        }

    FILE *f = outPath ? std::fopen(outPath, "w") : nullptr;
    if (!f) return -2;
    FilePtr out(f, &std::fclose);
    bool ok = std::fwrite(input.data(), 1, input.size(), f) == input.size();
    const std::string rule(41, '=');
    ok = ok && std::fprintf(f, "\n%s\n", rule.c_str()) >= 0 && std::fflush(f) == 0;
    int lpCase = 0;
    double zopt = 0.0;
    const int rc = kx_LinProgSimplex(T.get(), m1, m2, m3, &lpCase, nonbasic.get(), basic.get(), x.get(), &zopt, f);
    kxi::ReportWriter w(f);
    w.text(rule).endLine();
    w.text("icase = ").integer(lpCase).endLine();
    auto ints = [](const s_Array *a, int i) { return static_cast<const int32_t *>(a->data)[i - a->lower[0]]; };
    w.text("izrov:").endLine();
    for (int i = 1; i <= n; ++i) w.integer(i, 2).text(" ").integer(ints(nonbasic.get(), i)).endLine();
    w.text("iposv:").endLine();
    for (int i = 1; i <= m; ++i) w.integer(i, 2).text(" ").integer(ints(basic.get(), i)).endLine();
    w.endLine();
    for (int i = 1; i <= m + 2; ++i) {
        w.integer(i, 2).text("  ");
        for (int k = 1; k <= n + 1; ++k) w.fixed(kx::A2(T.get(), i, k), 4, 8).text(" ");
        w.endLine();
    }
    w.text("x: ").endLine();
    const bool solved = x.get()->nDim == 1;
    for (int i = 1; i <= n; ++i)
        w.integer(i, 2).text(" ").fixed(solved && i <= x.get()->upper[0] ? kx::A1(x.get(), i) : 0.0, 4, 8).endLine();
    w.text("zopt = ").fixed(zopt, 4, 8).endLine();
    ok = w.flush() && ok && w.ok();
    if (std::fclose(out.release()) != 0) ok = false;
    return ok ? rc : -2;
}

int kx_DumpRUL(const char *rulPath, const char *outPath) {
    std::string data;
    if (!readWhole(rulPath, data)) return 1;
    FILE *f = outPath ? std::fopen(outPath, "w") : nullptr;
    if (!f) return 2;
    FilePtr out(f, &std::fclose);
    kxi::ReportWriter w(f);
    struct stat st {};
    char when[64] = "";
    if (::stat(rulPath, &st) == 0) {
        ctime_r(&st.st_mtime, when);
        when[std::strcspn(when, "\n")] = 0;
    }
    w.text("Text dump of Ruling file").endLine().text(rulPath).endLine();
    w.text("dated: ").text(when).endLine();
    const size_t count = data.size() / 24;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    static const char *const kinds[] = {"Contours", "XContours", "YContours", "ZContours",
                                        "CvContours", "snake", "magnet", "ring"};
    size_t r = 0;
    for (int surface = 1; r + 3 <= count; ++surface) {
        w.text("surface ").integer(surface, 2).text(" ====================================").endLine();
        w.text(recordText(bytes + 24 * r, 0)).text(" ").text(recordText(bytes + 24 * (r + 1), 0)).endLine();
        float head[6];
        recordReals(bytes + 24 * (r + 2), head);
        r += 3;
        const long rulings = std::lround(head[0]), items = std::lround(head[4]);
        w.text("orientation = ").integer(std::lround(head[5])).endLine();
        w.integer(rulings).text(" rulings -----------------------------------").endLine();
        w.text("    X1      Y1      Z1      X2      Y2      Z2").endLine();
        for (long k = 0; k < rulings && r < count; ++k, ++r) {
            float v[6];
            recordReals(bytes + 24 * r, v);
            for (float c : v) w.text(" ").fixed(c, 3, 7);
            w.endLine();
        }
        w.text("----------------------------------------------").endLine();
        for (long k = 0; k < items && r < count; ++k, ++r) {
            float v[6];
            recordReals(bytes + 24 * r, v);
            const long code = std::lround(v[0]);
            if (code >= 256 && code <= 263) {
                w.text(kinds[code - 256]).text(" ").text(recordText(bytes + 24 * r, 8)).endLine();
                w.text("pen    u       v       X       Y       Z").endLine();
            } else {
                w.integer(code, 3);
                for (int c = 1; c <= 2; ++c) w.text(" ").fixed(v[c], 5, 7);
                for (int c = 3; c <= 5; ++c) w.text(" ").fixed(v[c], 3, 7);
                w.endLine();
            }
        }
        if (rulings < 0 || items < 0) break;
    }
    bool ok = w.flush() && w.ok();
    if (std::fclose(out.release()) != 0) ok = false;
    return ok ? 0 : 2;
}

int kx_TestCurveDerivs(kx_OBJ curve, int n, int order, int reversed, double t0, double t1, FILE *file) {
    const int cls = curve ? kx_GetObjectClass(curve) : 0;
    if (cls != KX_CLASS_CURVE) return cls;
    if (order != 2) order = 1;
    if (order == 2) {
        t0 = 0.0;
        t1 = 1.0;
    }
    if (n <= 0 && !kx_CurvDivn(curve, 0, &n)) return 0;
    if (n <= 0) return 0;
    const double h = (t1 - t0) / n;
    // A full range runs one step beyond each end.
    const bool full = t0 == 0.0 && t1 == 1.0;
    const int lo = full ? -1 : 0, hi = full ? n + 1 : n;
    kx::ScopedArray ts(kx_ARRAY_REAL), table(kx_ARRAY_REAL);
    kx_Redim(ts.get(), 1, lo, hi);
    for (int i = lo; i <= hi; ++i) kx::A1(ts.get(), i) = t0 + i * h;
    if (kx_Redim(table.get(), 3, lo, hi, 0, order, 1, 3) || !kx_Curve(curve, ts.get(), reversed, order, table.get()))
        return 0;
    const double tol = 2.0 * kx_GetObjectSize(curve) / (double(n) * n);
    const char mark = order == 1 ? '\'' : '"';
    kxi::ReportWriter w(file);
    w.text("Testing ").text(order == 1 ? "1st" : "2nd").text(" derivative of ");
    w.text(kx_GetTypeName(kx_GetObjectType(curve))).text(" ").text(kx_GetObjectName(curve)).text(" ");
    w.text(reversed ? "(reversed)" : "(forward)").endLine().text(" ");
    const std::string q(1, mark);
    w.text(" i   t     X       Y       Z        X" + q + "    (num)      Y" + q + "    (num)      Z" + q + "    (num)")
        .endLine();
    for (int i = lo; i <= hi; ++i) {
        w.integer(i, 2).text(" ").fixed(kx::A1(ts.get(), i), 3, 6);
        for (int c = 1; c <= 3; ++c) w.text(" ").fixed(kx::A3(table.get(), i, 0, c), 3, 7);
        for (int c = 1; c <= 3; ++c) {
            double num = 0.0;
            if (i > lo && i < hi) {
                const double a = kx::A3(table.get(), i - 1, 0, c), b = kx::A3(table.get(), i + 1, 0, c);
                num = order == 1 ? (b - a) / (2 * h) : (a + b - 2 * kx::A3(table.get(), i, 0, c)) / (h * h);
            }
            const double exact = kx::A3(table.get(), i, order, c);
            w.fixed(exact, 2, 7).text(" ").fixed(num, 2, 7).text(" ");
            w.text(i > lo && i < hi && std::fabs(exact - num) > tol ? "*" : " ");
        }
        w.endLine();
    }
    w.flush();
    return cls;
}

int kx_DumpAttributes(kx_MODEL model, const char *path) {
    if (!model || !path) return 0;
    FILE *f = std::fopen(path, "w");
    if (!f) return 0;
    FilePtr out(f, &std::fclose);
    char date[64], title[1024] = "";
    kx_DateTime(22, date);
    kx_GetModelTitle(model, title);
    kxi::ReportWriter w(f);
    w.text("Dump Attributes -- ").text(date).endLine();
    w.text("Model: ").text(title).endLine().endLine();
    w.text("Attribute definitions:").endLine();
    bool ok = w.flush();
    KXStreamWriter writer{f, kx_FileWriteCallback};
    ok = kx_WriteModelAttributes(&writer, model) && ok;
    w.endLine();
    for (kx_OBJ o = kx_GetModelFirstObj(model); o && ok; o = kx_GetObjectNextObj(o)) {
        char name[80];
        const int column = kx_GetObjectFullName(o, name);
        // The length first; objects without attributes are passed over.
        KXRecordLine count{nullptr, 0, 0, column, -1, 10, 0.0, 72, 4};
        if (kx_WriteObjectAttributes(o, &count) != 0) {
            ok = false;
            break;
        }
        if (count.length == 0) continue;
        std::string text(size_t(count.length) + 1, '\0');
        KXRecordLine line{text.data(), text.size(), 0, column, -1, 10, 0.0, 72, 4};
        if (kx_WriteObjectAttributes(o, &line) != 0) {
            ok = false;
            break;
        }
        text.resize(size_t(line.length));
        w.text(name).text(text).endLine();
    }
    ok = w.flush() && w.ok() && ok;
    if (std::fclose(out.release()) != 0) ok = false;
    return ok ? 1 : 0;
}

int kx_PrintBreakpoints(kx_OBJ obj, const char *path) {
    const int cls = obj ? kx_GetObjectClass(obj) : 0;
    if (cls != KX_CLASS_CURVE && cls != KX_CLASS_GRAPH) return cls;
    if (!kx_ForceValidTable(obj)) return cls;
    FILE *f = path ? std::fopen(path, "w") : nullptr;
    if (!f) return -1;
    FilePtr out(f, &std::fclose);
    char name[128], date[64];
    kx_GetObjectFullName(obj, name);
    kx_DateTime(22, date);
    kxi::ReportWriter w(f);
    w.text("Breakpoints of ").text(name).text("   ").text(date).endLine().endLine();
    auto lead = [&](int i, const s_Break *b) {
        w.text("  ").integer(i, 2).text("  ").fixed(b->t, 4, 7).text(" ").integer(b->order).text("   ");
    };
    if (cls == KX_CLASS_GRAPH) {
        w.text("index   t   degree     h          h'-        h'+").endLine().endLine();
        const int n = kx_NumGraphBreaks(obj, -1);
        for (int i = 1; i <= n; ++i)
            if (const s_Break *b = kx_GetGraphBreak(obj, -1, i)) {
                lead(i, b);
                for (double v : {b->value[0], b->left[0], b->right[0]}) w.text(" ").fixed(v, 6, 10);
                w.endLine();
            }
    } else {
        w.text("index   t   degree   X       Y       Z       X'-     Y'-     Z'-     X'+     Y'+     Z'+")
            .endLine()
            .endLine();
        const int n = kx_NumCurveBreaks(obj, -1);
        for (int i = 1; i <= n; ++i)
            if (const s_Break *b = kx_GetCurveBreak(obj, -1, i)) {
                lead(i, b);
                for (const double *v : {b->value, b->left, b->right})
                    for (int c = 0; c < 3; ++c) w.text(" ").fixed(v[c], 3, 7);
                w.endLine();
            }
        if (kx_GetObjectSubClass(obj) == 'n') {
            w.endLine().text("index   t   degree   u       v       u'-     v'-     u'+     v'+").endLine().endLine();
            const int m = kx_NumSnakeBreaks(obj, -1);
            for (int i = 1; i <= m; ++i)
                if (const s_Break *b = kx_GetSnakeBreak(obj, -1, i)) {
                    lead(i, b);
                    for (const double *v : {b->value, b->left, b->right})
                        for (int c = 0; c < 2; ++c) w.text(" ").fixed(v[c], 4, 7);
                    w.endLine();
                }
        }
    }
    bool ok = w.flush() && w.ok();
    if (std::fclose(out.release()) != 0) ok = false;
    return ok ? 0 : -1;
}

void kx_DumpTriMeshData(const char *title, const char *name, const TriMeshData *m, FILE *file) {
    if (!m || !file) return;
    // Elements of the record's arrays, 0 outside what the array holds.
    auto rows = [](const s_Array *a) { return a->nDim >= 1 && a->data ? a->upper[0] : 0; };
    auto I1 = [&](const s_Array *a, int i) {
        return i >= a->lower[0] && i <= rows(a) ? static_cast<const int32_t *>(a->data)[i - a->lower[0]] : 0;
    };
    auto I2 = [&](const s_Array *a, int i, int j) {
        if (a->nDim != 2 || !a->data || i < a->lower[0] || i > a->upper[0] || j < a->lower[1] || j > a->upper[1])
            return 0;
        const long e1 = a->upper[1] - a->lower[1] + 1;
        return static_cast<const int32_t *>(a->data)[(i - a->lower[0]) * e1 + (j - a->lower[1])];
    };
    auto D2 = [&](const s_Array *a, int i, int j) {
        if (a->nDim != 2 || !a->data || i < a->lower[0] || i > a->upper[0] || j < a->lower[1] || j > a->upper[1])
            return 0.0;
        return kx::A2(a, i, j);
    };
    char date[64];
    kx_DateTime(22, date);
    kxi::ReportWriter w(file);
    w.text(title ? title : "").endLine();
    w.text("s_TriMeshData of ").text(name ? name : "").text(" -- ").text(date).endLine().endLine();
    w.text("nnodes: ").integer(m->nnodes).text("  nlinks: ").integer(m->nlinks).text("  nbdry: ").integer(m->nbdry);
    w.text("  ntris: ").integer(m->ntris).text("  nloops: ").integer(m->nloops).endLine();
    w.text("size: ").fixed(m->size, 3).endLine();
    w.text("--------------------------------------------------------------------").endLine();
    const int nn = rows(&m->xyz) < m->nnodes ? rows(&m->xyz) : m->nnodes;
    w.text("xyz(1 to ").integer(nn).text(", 0 to 2)").endLine().text("inode     x        y        z").endLine();
    for (int i = 1; i <= nn; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").fixed(D2(&m->xyz, i, c), 3, 8);
        w.endLine();
    }
    const int nt = m->ntris;
    w.text("tri(1 to ").integer(nt).text(", 0 to 2), tri_sides(1 to ").integer(nt).text(", 0 to 2), orient(1 to ");
    w.integer(nt).text(")").endLine().text("jtri   node0 node1 node2   side0 side1 side2  orient").endLine();
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->tri, i, c), 5);
        w.text("  ");
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->tri_sides, i, c), 5);
        w.text("   ").integer(I1(&m->orient, i), 5).endLine();
    }
    w.text("nabors(1 to ").integer(nt).text(", 0 to 2)").endLine().text("jtri   side0 side1 side2").endLine();
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->nabors, i, c), 5);
        w.endLine();
    }
    w.text("assy(1 to ").integer(nt).text(", 0 to 2)").endLine().text("   i    jtri nabor code").endLine();
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int c = 0; c <= 2; ++c) w.text(" ").integer(I2(&m->assy, i, c), 5);
        w.endLine();
    }
    w.text("links(1 to ").integer(m->nlinks).text(", 0 to 1)").endLine().text("ilink  node0 node1  length").endLine();
    for (int i = 1; i <= m->nlinks; ++i) {
        const double len = i <= rows(&m->link_lengths) ? kx::A1(&m->link_lengths, i) : 0.0;
        w.integer(i, 4).text(" ").integer(I2(&m->links, i, 0), 5).text(" ").integer(I2(&m->links, i, 1), 5);
        w.text(" ").fixed(len, 3, 8).endLine();
    }
    w.text("boundary(1 to ").integer(m->nbdry).text(")").endLine().text("  i   node").endLine();
    for (int i = 1; i <= m->nbdry; ++i) w.integer(i, 4).text(" ").integer(I1(&m->boundary, i), 4).endLine();
    w.text("normals(1 to ").integer(nt).text(", 0 to 2, 0 to 2)").endLine();
    const s_Array *N = &m->normals;
    const bool normals = N->nDim == 3 && N->data;
    for (int i = 1; i <= nt; ++i) {
        w.integer(i, 4);
        for (int k = 0; k <= 2; ++k) {
            w.text(" (");
            for (int c = 0; c <= 2; ++c) {
                const bool in = normals && i >= N->lower[0] && i <= N->upper[0];
                w.fixed(in ? kx::A3(N, i, k, c) : 0.0, 3, 6).text(c < 2 ? " " : ")");
            }
        }
        w.endLine();
    }
    auto lists = [&](const SDAP &l, const char *head, const char *columns, bool pairs) {
        w.text(head).text("(1 to ").integer(l.count).text(", 1 to ...)").endLine();
        if (columns) w.text(columns).endLine();
        for (int i = 0; i < l.count; ++i) {
            const SDAI *e = static_cast<const SDAI *>(l.data[i]);
            w.integer(i + 1, 4).text(":");
            for (int k = 0; e && k < e->count; k += pairs ? 2 : 1) {
                w.text(" ").integer(e->data[k], 4);
                if (pairs) w.text(",").integer(k + 1 < e->count ? e->data[k + 1] : 0);
            }
            w.endLine();
        }
    };
    lists(m->node_tris, "node_tris", "node  (triangle, side)", true);
    lists(m->node_links, "node_links", "node  (link)", false);
    lists(m->breaks, "breaks", nullptr, false);
    w.flush();
}

} // extern "C"
