// Draping: the nodes of an LtTriMesh fall under gravity step by step, the
// moved positions written back into the mesh object after every step. The
// system of each step is the lumped mass matrix, solved by a modified
// preconditioned conjugate gradient with per-node constraint filters; only
// its diagonal is stored, since nothing else of it is ever non-zero.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/units.h"
#include "kxkernel/vecmath.h"
#include "mesh/mesh_internal.h"

using namespace kxmesh;

namespace {

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

double number(const std::string &s) {
    double v = 0;
    const char *b = s.c_str(), *e = b + s.size();
    if (b != e && *b == '+') ++b;
    std::from_chars(b, e, v);
    return v;
}

// Lines of at most 127 characters (a longer line is read as several); line
// ends become blanks and trailing blanks are cut.
std::vector<std::string> readLines(FILE *f) {
    constexpr size_t kMaxLine = 127;
    std::vector<std::string> lines;
    auto finish = [&lines](std::string s) {
        for (char &c : s)
            if (c == '\r' || c == '\t') c = ' ';
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        lines.push_back(std::move(s));
    };
    std::string s;
    bool open = false;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            finish(std::move(s));
            s.clear();
            open = false;
            continue;
        }
        if (s.size() == kMaxLine) { // the rest of an over-long line is the next line
            finish(std::move(s));
            s.clear();
        }
        s.push_back(static_cast<char>(c));
        open = true;
    }
    if (open) finish(std::move(s));
    return lines;
}

// Per-node 3x3 filter applied to a vector of 3n components.
void filter(const std::vector<double> &S, const std::vector<double> &in, std::vector<double> &out) {
    const size_t n = in.size() / 3;
    for (size_t i = 0; i < n; ++i)
        for (int r = 0; r < 3; ++r) {
            double s = 0;
            for (int c = 0; c < 3; ++c)
                s += S[9 * i + 3 * r + c] * in[3 * i + c];
            out[3 * i + r] = s;
        }
}

double dot(const std::vector<double> &a, const std::vector<double> &b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

// Modified preconditioned conjugate gradient for a diagonal system A = diag.
int mpcg(const std::vector<double> &diag, const std::vector<double> &b, const std::vector<double> &S,
         double eps, std::vector<double> &x) {
    const size_t n = b.size();
    std::vector<double> Sb(n), r(n), c(n), q(n), s(n), tmp(n);
    filter(S, b, Sb);
    // The stopping measure of the filtered right-hand side in the same norm
    // as the residual's (r . r / d): weighted by the diagonal instead, it
    // would scale with the square of the masses, and a mesh whose node
    // masses exceed 1 / eps (a heavy cloth, or one modelled in millimetres)
    // would end the solve before its first round and never move.
    double delta0 = 0;
    for (size_t i = 0; i < n; ++i)
        delta0 += Sb[i] * Sb[i] / diag[i];
    for (size_t i = 0; i < n; ++i)
        tmp[i] = b[i] - diag[i] * x[i];
    filter(S, tmp, r);
    for (size_t i = 0; i < n; ++i)
        tmp[i] = r[i] / diag[i];
    filter(S, tmp, c);
    double delta = dot(r, c);
    int rounds = 0;
    while (eps * eps * delta0 < delta && rounds < 10 * (int)n + 10) {
        for (size_t i = 0; i < n; ++i)
            tmp[i] = diag[i] * c[i];
        filter(S, tmp, q);
        const double cq = dot(c, q);
        if (cq == 0) break;
        const double alpha = delta / cq;
        for (size_t i = 0; i < n; ++i) {
            x[i] += alpha * c[i];
            r[i] -= alpha * q[i];
            s[i] = r[i] / diag[i];
        }
        const double old = delta;
        delta = dot(r, s);
        for (size_t i = 0; i < n; ++i)
            tmp[i] = s[i] + (delta / old) * c[i];
        filter(S, tmp, c);
        ++rounds;
    }
    return rounds;
}

// A two-dimensional array of doubles with rows of three columns or more.
bool isRealTable(const s_Array *a) {
    return a->data && a->nDim == 2 && (a->kind == kx_ARRAY_REAL || a->kind == kx_ARRAY_DOUBLE) &&
           a->upper[1] - a->lower[1] >= 2;
}

bool listSizeIs(kx_OBJ o, int n) {
    int32_t size = 0;
    kx_GetObjectVLListSize(o, 0, &size);
    return size == n;
}

} // namespace

KXAPI int kx_TriMeshNodesToWorld(kx_OBJ obj, s_Array *out) {
    TriMeshData *m = kx_GetTriMeshData(obj);
    // Rows of three reals at least: a one-dimensional array, one of fewer
    // columns or one of integers has no room for a node's x, y and z.
    if (!m || !out || !isRealTable(out) || out->lower[0] != 1 || out->upper[0] != m->nnodes) return 0;
    for (int i = 1; i <= m->nnodes; ++i)
        for (int k = 0; k < 3; ++k)
            kx::A2(out, i, out->lower[1] + k) = node(m, i)[k];
    return 1;
}

KXAPI int kx_WorldToLtTriMeshNodes(const s_Array *in, kx_OBJ obj) {
    if (!obj || kx_GetObjectType(obj) != KX_TYPE_LTTRIMESH || !in || !isRealTable(in) || in->lower[0] != 1)
        return 0;
    const int n = in->upper[0];
    // The reals hold the coarse nodes: a mesh shown subdivided has other
    // nodes in its record, which cannot be written back one for one.
    if (!listSizeIs(obj, n)) return 0;
    kx_OBJ frame = nullptr;
    kx_GetObjectUnrealSup(obj, 0, &frame);
    double origin[3], axes[9], s[3] = {1, 1, 1};
    if (!kx_EvalFrame(frame, origin, axes)) return 0;
    for (int k = 0; k < 3; ++k)
        kx_GetObjectReal(obj, k, &s[k]);
    for (int i = 1; i <= n; ++i) {
        const double w[3] = {kx::A2(in, i, in->lower[1]), kx::A2(in, i, in->lower[1] + 1),
                             kx::A2(in, i, in->lower[1] + 2)};
        double local[3];
        kx_WorldToFrame(w, axes, origin, local);
        for (int k = 0; k < 3; ++k)
            kx_SetObjectReal(obj, 3 * i + k, s[k] != 0 ? local[k] / s[k] : 0.0);
    }
    kx_InvalidateObjectAndDependencies(obj);
    return kx_ForceValidTable(obj);
}

KXAPI int kx_DrapeTriMesh(kx_MODEL model, FILE *file, double dt, int *steps,
                          const kx_DrapeProgress *progress) {
    if (!model || !file) return KX_DRAPE_NO_OBJECTS;
    const std::vector<std::string> lines = readLines(file);
    std::vector<std::string> blocks[3];
    int block = 0;
    for (const std::string &l : lines) {
        if (l.empty()) {
            if (++block >= 3) break;
            continue;
        }
        blocks[block].push_back(l);
    }
    if (blocks[1].empty()) return KX_DRAPE_NO_OBJECTS;
    kx_OBJ mesh = nullptr;
    double rho = 0;
    for (size_t i = 0; i < blocks[1].size(); ++i) {
        const auto w = words(blocks[1][i]);
        kx_OBJ o = w.empty() ? nullptr : kx_GetObjectFromName(model, w[0].c_str());
        if (!o) return KX_DRAPE_UNKNOWN_OBJECT;
        if (i == 0) {
            if (kx_GetObjectType(o) != KX_TYPE_LTTRIMESH) return KX_DRAPE_NOT_LTTRIMESH;
            mesh = o;
            rho = w.size() > 2 ? number(w[2]) : 0.0;
        }
    }
    // The default is the earth's 9.8 m/s^2 in the model's length unit (a
    // model in millimetres falls 9800 of its units a second squared); a
    // value given in the file is in the model's units, as every number is.
    double toModel = 1.0;
    if (!kx_UnitConversionFactors(KXU_M_KG, kx_GetModelUnits(model), &toModel, nullptr)) toModel = 1.0;
    double g = 9.8 * toModel;
    for (const std::string &l : blocks[2]) {
        const auto w = words(l);
        if (w.size() >= 2 && w[0] == "g") g = number(w[1]);
    }
    if (!kx_ForceValidTable(mesh)) return KX_DRAPE_MESH_NOT_EVALUABLE;
    // Zero or negative masses leave the system without a diagonal to
    // precondition with: refused before anything moves.
    if (!(rho > 0) || !std::isfinite(rho)) return KX_DRAPE_BAD_MASS;
    TriMeshData *m = kx_GetTriMeshData(mesh);
    const int n = m ? m->nnodes : 0;
    if (n < 1 || !listSizeIs(mesh, n)) return KX_DRAPE_MESH_NOT_EVALUABLE;
    kx::ScopedArray pos(kx_ARRAY_REAL);
    if (kx_Redim(pos.get(), 2, 1, n, 0, 2) || !kx_TriMeshNodesToWorld(mesh, pos.get()))
        return KX_DRAPE_MESH_NOT_EVALUABLE;
    std::vector<double> mass(n, 0.0);
    for (int f = 1; f <= m->ntris; ++f) {
        double area = 0;
        kx_TMDTriAreaCentroidNormal(m, f, &area, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            mass[corner(m, f, k) - 1] += area * rho / 3;
    }
    for (double mi : mass)
        if (!(mi > 0)) return KX_DRAPE_BAD_MASS;
    std::vector<double> vel(3 * n, 0.0), diag(3 * n), rhs(3 * n), S(9 * (size_t)n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            diag[3 * i + k] = mass[i];
            S[9 * i + 4 * k] = 1.0;
        }
        rhs[3 * i + 2] = -dt * mass[i] * g;
    }
    double elapsed = 0;
    for (int k = 1; k <= 99; ++k) {
        if (steps) *steps = k;
        std::vector<double> dv(3 * n, 0.0);
        mpcg(diag, rhs, S, 0.01, dv);
        elapsed += dt;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                vel[3 * i + c] += dv[3 * i + c];
                kx::A2(pos.get(), i + 1, c) += dt * vel[3 * i + c];
            }
        if (!kx_WorldToLtTriMeshNodes(pos.get(), mesh)) return KX_DRAPE_MESH_NOT_EVALUABLE;
        if (progress && progress->callback && progress->callback(elapsed, progress->data, 1)) break;
    }
    return 0;
}
