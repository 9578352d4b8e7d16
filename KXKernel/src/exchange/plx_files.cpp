// PLX files: surfaces as networks of nodes (offset by half a thickness, with
// the Gaussian curvature there), links (geodesic lengths and a direction
// factor), triangles, and the plane contours and magnets, rings and snakes
// on each surface; and the reader that brings such a file back as points,
// lines, triangular patches and triangle meshes. A section is built whole
// before it is appended, so a surface that fails leaves the file as it was.
// Numbers are written and read in the C locale; the reader checks every
// word it puts into an object record.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "core/name_sets.h"
#include "exchange/text_input.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/exchange.h"
#include "kxkernel/geodesics.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"

namespace {

// Text already as wide as w comes back whole rather than cut, so a large number widens its column
// and shifts the rest of the line. The reader splits lines into words, so what it needs is the
// blank between columns, not the widths.
std::string pad(std::string s, int w) {
    return int(s.size()) < w ? std::string(size_t(w - int(s.size())), ' ') + s : s;
}
// "%w.pf"
std::string fx(double v, int w, int p) { return pad(kxx::fixedText(std::isfinite(v) ? v : 0, p), w); }
// "%w.pe" (two exponent digits at least, as the C library writes them)
std::string ex(double v, int w, int p) {
    // An infinite or NaN value is written as zero, as in fx, because the reader's real() refuses
    // any word that is not finite.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0, std::chars_format::scientific, p);
    return pad(std::string(buf, r.ptr), w);
}
std::string dn(long long v, int w = 0) { return pad(std::to_string(v), w); }

// Closes the import's stream on every way out of kx_ImportPLX, including the return taken after
// std::bad_alloc is thrown inside readPLX.
struct Closer {
    FILE *f;
    ~Closer() {
        if (f) std::fclose(f);
    }
};

// Appends text to the file (made when missing); false when it cannot be
// opened or written. Only a regular file is appended to: a link there is
// not followed, and a FIFO or a device is refused without blocking.
bool append(const char *path, const std::string &text) {
    FILE *f = kxb::openRegularForAppend(path);
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition so that the stream is closed even after a short write.
    // Its result counts too, because buffered text may reach the disk only at that point.
    return (std::fclose(f) == 0) && ok;
}

// Several unit codes share one word, so the code cannot be recovered from the file: 1, 3 and 4 all
// give FT. An unknown code gives nullptr, which kx_WritePLXHeader replaces with NONE after an
// assertion.
const char *unitWord(int code) {
    switch (code) {
    case 0: return "NONE";
    case 1: case 3: case 4: return "FT";
    case 2: case 5: return "M";
    case 6: return "IN";
    case 7: return "MM";
    case 8: return "CM";
    default: return nullptr;
    }
}

// One line of the nodes table. x is the point already moved by half the thickness, and boundary is
// 0 on the rim and -1 inside. E, F and G are the first fundamental form, kept just for the link
// factors of a grid surface and never written.
struct Node {
    double u = 0, v = 0, x[3] = {0, 0, 0}, curvature = 0;
    int boundary = -1;
    double E = 0, F = 0, G = 0;
};
// a and b are node numbers counted from 1, as they appear in the file, so the node itself is
// nodes[a - 1].
struct Link {
    int a, b;
    double length = 0, factor = 1;
};

// Curvature of the surface offset by h from the forms.
double offsetCurvature(const double *first, const double *second, double h) {
    // The form arrays count from 1 and element 0 is unused, hence the indices 1 to 3 for the
    // coefficients.
    const double E = first[1], F = first[2], G = first[3], L = second[1], M = second[2], N = second[3];
    // D vanishes where the parametrisation degenerates, for instance on a collapsed edge.
    // Curvature is then given as 0 instead of dividing by zero.
    const double D = E * G - F * F;
    if (D == 0) return 0;
    // K and H are the Gaussian and mean curvature of the surface itself, and the offset one has K
    // / (1 - 2Hh + Kh²). With K = 0.25, H = 0.5 and h = 1 the divisor is 1 - 1 + 0.25 = 0.25, so
    // the result is 1: a sphere of radius 2 shrunk to radius 1.
    const double K = (L * N - M * M) / D, H = (E * N + G * L - 2 * F * M) / (2 * D);
    const double d = 1 - 2 * H * h + K * h * h;
    return d == 0 ? 0 : K / d;
}

// The geodesic between two parameter points: its code, and the length.
int geodesic(kx_OBJ sf, int NU, int NV, const s_Array *normals, double h, const double *a, const double *b,
             double *length) {
    // Both arrays release themselves, so the early return needs no clean-up. The control array
    // holds the two end points as rows of (u, v).
    kx::ScopedArray control(kx_ARRAY_REAL), st(kx_ARRAY_REAL);
    *length = 0;
    if (kx_Redim(control.get(), 2, 1, 2, 1, 2) != 0) return 1;
    kx::A2(control.get(), 1, 1) = a[0];
    kx::A2(control.get(), 1, 2) = a[1];
    kx::A2(control.get(), 2, 1) = b[0];
    kx::A2(control.get(), 2, 2) = b[1];
    const int rc = kx_SnapGeodesic(sf, NU, NV, normals, h, control.get(), 0.01, 0.0, kx_DEFAULTOBJECT, 0, 4,
                                   st.get(), length);
    // For these three codes the length is replaced by the straight distance between entries 0 and
    // 4 of st, so the link still gets a usable number. The checks on nDim and upper keep index 4
    // inside the array. The code is returned all the same, and the caller records it.
    if ((rc == 3 || rc == 4 || rc == 5) && st.get()->nDim == 3 && st.get()->upper[0] >= 4) {
        double d2 = 0;
        for (int c = 1; c <= 3; ++c) {
            const double d = kx::A3(st.get(), 4, 0, c) - kx::A3(st.get(), 0, 0, c);
            d2 += d * d;
        }
        *length = std::sqrt(d2);
    }
    return rc;
}

// The contours and snakes sections of a surface.
std::string guestSections(kx_OBJ sf, int precision) {
    // Rows are gathered before the heading because the count, known only after filtering, has to
    // come first in the file. The contours section precedes the snakes section, and the reader
    // expects that order.
    kx_MODEL model = kx_GetObjectModel(sf);
    std::string rows;
    int count = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o) || kx_GetObjectClass(o) != KX_CLASS_CONTOURS ||
            !kx_IsDependent(sf, o))
            continue;
        const int type = kx_GetObjectType(o);
        double point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
        if (type == KX_TYPE_XCONTOURS || type == KX_TYPE_YCONTOURS || type == KX_TYPE_ZCONTOURS) {
            // The subtraction picks component 0, 1 or 2 of the normal, so it relies on the X, Y
            // and Z contour types having consecutive values in that order.
            normal[type - KX_TYPE_XCONTOURS] = 1;
        } else if (type == KX_TYPE_CONTOURS) {
            kx_OBJ mirror = nullptr;
            ImplicitSurface imp;
            // General contours are written only when their supporting mirror can be turned into an
            // implicit surface with a kind of 0 or more. Anything else is passed over without
            // being counted.
            if (kx_GetObjectUnrealSup(o, 0, &mirror) != 0 || !mirror || kx_MakeImplicitSurface(mirror, &imp) != 0 ||
                imp.kind < 0)
                continue;
            std::copy(imp.origin, imp.origin + 3, point);
            std::copy(imp.normal, imp.normal + 3, normal);
        } else {
            continue;
        }
        double r0 = 0, r1 = 0;
        int32_t i0 = 0, i1 = 0;
        kx_GetObjectReal(o, 0, &r0);
        kx_GetObjectReal(o, 1, &r1);
        kx_GetObjectInt(o, 0, &i0);
        kx_GetObjectInt(o, 1, &i1);
        char name[40];
        // The name is padded to 16 characters and cut at 39 by the buffer.
        std::snprintf(name, sizeof name, "%-16s", kx_GetObjectName(o) ? kx_GetObjectName(o) : "");
        // A contours entry takes exactly two lines, this one and the point with its normal. The
        // reader skips 2 * n lines on the strength of that, so a change here needs the same change
        // in readPLX.
        rows += "contours " + std::string(name) + " " + dn(kx_GetObjectColor(o), 3) + " " + fx(r0, 8, precision) +
                " " + fx(r1, 8, precision) + " " + dn(i0) + " " + dn(i1) + " \n";
        rows += fx(point[0], 8, precision) + " " + fx(point[1], 8, precision) + " " + fx(point[2], 8, precision) +
                " " + fx(normal[0], 7, 6) + " " + fx(normal[1], 7, 6) + " " + fx(normal[2], 7, 6) + "\n";
        ++count;
    }
    std::string out = dn(count) + " contours\n" + rows;

    SDAH guests{0, nullptr};
    kx_GetAllGuests(sf, &guests);
    // The guests are copied and the kernel's array released at once, so the many continue
    // statements below have nothing to free.
    std::vector<kx_OBJ> list(guests.data, guests.data + guests.count);
    kx_RedimSDAH(&guests, 0);
    rows.clear();
    count = 0;
    for (kx_OBJ o : list) {
        if (kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o) || !kx_ForceValidTable(o)) continue;
        const char sub = kx_GetObjectSubClass(o);
        char name[40];
        std::snprintf(name, sizeof name, "%-16s", kx_GetObjectName(o) ? kx_GetObjectName(o) : "");
        if (sub == 'm' || sub == 'r') {
            kx_OBJ host = nullptr;
            double u = 0, v = 0;
            if (!kx_Magnet(o, &host, &u, &v)) continue;
            // A guest whose reported host is another surface is asserted on and left out, since
            // its u and v would be parameters of that other surface.
            if (host != sf) {
                kx_Assert("sf1 == sf", __FILE__, __LINE__);
                continue;
            }
            // The trailing 0 stands where a snake has its number of divisions. The reader expects
            // that number plus one point lines, so a magnet's single line of u and v fits the same
            // rule.
            rows += "magnet " + std::string(name) + " " + dn(kx_GetObjectColor(o), 3) + " 0\n" + fx(u, 9, 6) + " " +
                    fx(v, 9, 6) + "\n";
            ++count;
        } else if (sub == 'n') {
            int n = 0;
            kx::ScopedArray par(kx_ARRAY_REAL), uv(kx_ARRAY_REAL);
            kx_OBJ host = nullptr;
            if (!kx_CurvDivn(o, 1, &n) || n < 1 || kx_Redim(par.get(), 1, 0, n) != 0 ||
                kx_Redim(uv.get(), 3, 0, n, 0, 0, 1, 2) != 0)
                continue;
            // A snake with n divisions has n + 1 evenly spaced parameters from 0 to 1; n = 4 gives
            // 0, 0.25, 0.5, 0.75 and 1. The check for n < 1 above keeps this division valid.
            for (int i = 0; i <= n; ++i)
                kx::A1(par.get(), i) = double(i) / n;
            if (!kx_Snake(o, par.get(), 0, 0, &host, uv.get())) continue;
            if (host != sf) {
                kx_Assert("sf1 == sf", __FILE__, __LINE__);
                continue;
            }
            rows += "snake  " + std::string(name) + " " + dn(kx_GetObjectColor(o), 3) + " " + dn(n) + "\n";
            for (int i = 0; i <= n; ++i)
                rows += fx(kx::A3(uv.get(), i, 0, 1), 9, 6) + " " + fx(kx::A3(uv.get(), i, 0, 2), 9, 6) + "\n";
            ++count;
        }
    }
    return out + dn(count) + " snakes\n" + rows;
}

// Writes the three tables shared by grid and trimmed surfaces, each with its count first. The
// column order is fixed by the reader: it takes the coordinates from words 3 to 5 of a node line,
// the boundary mark from word 7, and node numbers from the words after the first in links and
// triangles.
std::string networkText(const std::vector<Node> &nodes, const std::vector<Link> &links,
                        const std::vector<std::array<int, 3>> &tris, int reference, int precision, bool trim) {
    std::string t = dn((long long)nodes.size()) + " nodes  1  " + dn(reference) + "\n";
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node &n = nodes[k];
        t += dn((long long)k + 1, 3) + " " + fx(n.u, 6, 6) + " " + fx(n.v, 6, 6) + " " + fx(n.x[0], 8, precision) +
             " " + fx(n.x[1], 8, precision) + " " + fx(n.x[2], 8, precision) + " " + ex(n.curvature, 12, 4) + " " +
             dn(n.boundary, 2) + "\n";
    }
    t += dn((long long)links.size()) + " links\n";
    for (size_t k = 0; k < links.size(); ++k)
        t += dn((long long)k + 1, 4) + " " + dn(links[k].a, 4) + " " + dn(links[k].b, 4) + " " +
             ex(links[k].length, 12, 4) + " " + (trim ? std::string("1.000") : fx(links[k].factor, 6, 6)) + "\n";
    t += dn((long long)tris.size()) + " triangles\n";
    for (size_t k = 0; k < tris.size(); ++k)
        t += dn((long long)k + 1, 4) + " " + dn(tris[k][0], 4) + " " + dn(tris[k][1], 4) + " " + dn(tris[k][2], 4) +
             "\n";
    return t;
}

// The section of a grid surface; its code (the first failure), and the text.
int gridSection(kx_OBJ sf, double E, double theta, double thick, int con, int style, int precision,
                std::string &text) {
    int32_t orient = 0;
    kx_GetObjectOrient(sf, &orient);
    // The tolerance for merging points follows the object's size: a surface of size 200 merges
    // edge points whose coordinates each differ by no more than 0.002.
    const double tol = kx_GetObjectSize(sf) * 1e-5;
    const double c = std::cos(theta * M_PI / 180), s = std::sin(theta * M_PI / 180);
    int nu = 0, su = 0, nv = 0, sv = 0, fifth = 0;
    if (!kx_SurfDivn(sf, 1, &nu, &su, &nv, &sv, &fifth) || nu < 1 || nv < 1 || su < 1 || sv < 1)
        return KX_PLX_NO_NORMALS;
    kx::ScopedArray points(kx_ARRAY_REAL), normals(kx_ARRAY_REAL);
    int NU = 0, NV = 0;
    if (!kx_TabulateNormals(sf, orient, &NU, &NV, points.get(), normals.get())) return KX_PLX_NO_NORMALS;
    int tnu = 0, tnv = 0;
    const s_Array *table = kx_GetSurfaceTable(sf, &tnu, &tnv);
    // The divisions times their subdivisions must fit in the table, because tp below indexes it
    // without any check of its own.
    if (!table || nu * su > tnu || nv * sv > tnv) return KX_PLX_NO_NORMALS;
    // Turns a position counted in divisions into a table position: with su = 2, division 3 reads
    // table index 6. The coordinate index k runs from 1 to 3.
    auto tp = [&](int i, int j, int k) { return kx::A3(table, i * su, j * sv, k); };
    // Collapsed edges: a grid position takes the identity of its neighbour.
    const int W = nu + 1;
    // Every grid position starts with its own identity, j * W + i + 1. With nu = 4, W is 5 and
    // position (2, 1) has identity 8; taking 1 off, the remainder and quotient by W give back i =
    // 2 and j = 1.
    std::vector<int> ident(size_t(W) * size_t(nv + 1));
    auto at = [&](int i, int j) -> int & { return ident[size_t(j) * size_t(W) + size_t(i)]; };
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            at(i, j) = j * W + i + 1;
    auto near = [&](int i, int j, int i2, int j2) {
        for (int k = 1; k <= 3; ++k)
            if (std::fabs(tp(i, j, k) - tp(i2, j2, k)) > tol) return false;
        return true;
    };
    // Walking i upwards lets an identity spread along a collapsed edge, so all its positions end
    // with that of the first. The second pass does the same for the two edges of constant i and
    // may overwrite a corner set here.
    for (int j : {0, nv})
        for (int i = 1; i <= nu; ++i)
            if (near(i, j, i - 1, j)) at(i, j) = at(i - 1, j);
    for (int i : {0, nu})
        for (int j = 1; j <= nv; ++j)
            if (near(i, j, i, j - 1)) at(i, j) = at(i, j - 1);
    // A position of the corner's own node (a collapsed edge, whose points
    // may differ from the corner by rounding alone) is never the reference.
    auto differs = [&](int i, int j) {
        if (at(i, j) == at(0, 0)) return false;
        for (int k = 1; k <= 3; ++k)
            if (std::fabs(tp(i, j, k) - tp(0, 0, k)) > 1e-12) return true;
        return false;
    };
    int code = 0;
    int ri = 0, rj = 0;
    {
        bool found = false;
        // The reference node should lie apart from the corner (0, 0). The other corners and the
        // middle are tried first, and the whole grid is searched only if they all fail. If nothing
        // differs the reference stays at (0, 0) and the code becomes KX_PLX_NO_SPREAD, but the
        // section is still built.
        const int probe[4][2] = {{nu, 0}, {0, nv}, {nu, nv}, {nu / 2, nv / 2}};
        for (const auto &p : probe)
            if (!found && differs(p[0], p[1])) {
                ri = p[0];
                rj = p[1];
                found = true;
            }
        for (int i = 0; i <= nu && !found; ++i)
            for (int j = 0; j <= nv && !found; ++j)
                if (differs(i, j)) {
                    ri = i;
                    rj = j;
                    found = true;
                }
        if (!found) code = KX_PLX_NO_SPREAD;
    }
    // Nodes.
    std::vector<int> nodeOfIdent(ident.size() + 1, 0);
    std::vector<int> node(ident.size(), 0);
    std::vector<Node> nodes;
    std::vector<std::array<int, 2>> gridOf;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const int id = at(i, j);
            // A position becomes a node only if it kept its own identity, so a collapsed edge
            // yields one node. Numbers start at 1, which leaves 0 in nodeOfIdent to mean that the
            // identity has no node. They run along j first, then i.
            if (id == j * W + i + 1) {
                Node n;
                n.u = double(i) / nu;
                n.v = double(j) / nv;
                n.boundary = (i == 0 || i == nu || j == 0 || j == nv) ? 0 : -1;
                nodes.push_back(n);
                nodeOfIdent[size_t(id)] = int(nodes.size());
            }
        }
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            // An identity taken from a neighbour points at an earlier
            // position whose own identity may have been taken in turn.
            int id = at(i, j);
            // An identity is only ever taken from a position with a smaller one, so each step goes
            // down and the loop ends. Position (0, 0) is never overwritten, which guarantees a
            // node at the bottom.
            while (nodeOfIdent[size_t(id)] == 0) {
                const int p = id - 1;
                id = at(p % W, p / W);
            }
            node[size_t(j) * size_t(W) + size_t(i)] = nodeOfIdent[size_t(id)];
        }
    auto N = [&](int i, int j) { return node[size_t(j) * size_t(W) + size_t(i)]; };
    // Links.
    std::vector<Link> links;
    // The grid positions of a link's ends are kept beside it, because a merged node stores the u
    // and v of one position while the link may start from another on the same collapsed edge.
    std::vector<std::array<int, 4>> ends;
    // Links whose ends merged into one node are dropped. Diagonals ask for the duplicate search:
    // beside an edge collapsed at j = 0, the diagonal from (0, 0) to (1, 1) joins the same two
    // nodes as the side from (1, 0) to (1, 1), already listed. The sides must therefore be added
    // before the diagonals.
    auto addLink = [&](int i0, int j0, int i1, int j1, bool unique) {
        const int a = N(i0, j0), b = N(i1, j1);
        if (a == b) return;
        if (unique)
            for (const Link &l : links)
                if ((l.a == a && l.b == b) || (l.a == b && l.b == a)) return;
        links.push_back({a, b});
        ends.push_back({i0, j0, i1, j1});
    };
    for (int i = 0; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j)
            addLink(i, j - 1, i, j, false);
    for (int j = 0; j <= nv; ++j)
        for (int i = 1; i <= nu; ++i)
            addLink(i - 1, j, i, j, false);
    // Style 0 runs every diagonal from (i-1, j-1) to (i, j), style 1 from (i, j-1) to (i-1, j),
    // and style 2 alternates between them like a chessboard.
    auto diag = [&](int i, int j) { return style == 0 ? 1 : style == 1 ? 0 : ((i + j) % 2 == 0 ? 1 : 0); };
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            const int d = diag(i, j);
            addLink(i - d, j - 1, i - 1 + d, j, true);
        }
    // Triangles.
    std::vector<std::array<int, 3>> tris;
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            const int a = N(i - 1, j - 1), b = N(i, j - 1), cc = N(i - 1, j), e = N(i, j);
            // The two triangles must share the diagonal chosen by diag for the links: a to e when
            // it is 1, b to cc when it is 0. Both choices list the corners in the same turning
            // sense, so neighbouring triangles agree in orientation.
            const std::array<int, 3> t2[2] = {diag(i, j) ? std::array<int, 3>{a, b, e} : std::array<int, 3>{cc, a, b},
                                              diag(i, j) ? std::array<int, 3>{e, cc, a} : std::array<int, 3>{b, e, cc}};
            // A cell on a collapsed edge has two corners in one node, so one of its triangles
            // degenerates and is left out.
            for (const auto &t : t2)
                if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) tris.push_back(t);
        }
    // Node geometry.
    const double h = thick / 2;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            // Several positions can lead to the same node here, and the last one visited supplies
            // its point, curvature and form coefficients. Its u and v remain those of the position
            // that created it.
            Node &n = nodes[size_t(N(i, j) - 1)];
            double nrm[4] = {0, 0, 0, 0}, first[4] = {0, 0, 0, 0}, second[4] = {0, 0, 0, 0};
            kx_FundForms(tnu, tnv, table, 2, orient, i * su, j * sv, nrm, first, second);
            n.E = first[1];
            n.F = first[2];
            n.G = first[3];
            n.curvature = offsetCurvature(first, second, h);
            const double uv[2] = {double(i) / nu, double(j) / nv};
            double p[3], un[3] = {0, 0, 0};
            kx_SurfaceNormal(sf, uv, p, un);
            for (int k = 0; k < 3; ++k)
                n.x[k] = tp(i, j, k + 1) + h * un[k];
        }
    // Link lengths and factors; the first failing geodesic gives the code.
    for (size_t k = 0; k < links.size(); ++k) {
        Link &l = links[k];
        const auto &g = ends[k];
        const double a[2] = {double(g[0]) / nu, double(g[1]) / nv}, b[2] = {double(g[2]) / nu, double(g[3]) / nv};
        const int rc = geodesic(sf, NU, NV, normals.get(), h, a, b, &l.length);
        if (rc != 0 && code == 0) code = rc;
        const Node &p = nodes[size_t(l.a - 1)], &q = nodes[size_t(l.b - 1)];
        const double du = b[0] - a[0], dv = b[1] - a[1];
        // The metric of the link is the mean of the metrics at its two ends.
        const double e = (p.E + q.E) / 2, f = (p.F + q.F) / 2, gg = (p.G + q.G) / 2;
        // P is the inner product, in that metric, of the link (du, dv) with the direction (c, s)
        // at angle theta; Q is the product of their squared lengths. P * P / Q is thus the squared
        // cosine of the angle between them.
        const double P = e * du * c + f * (du * s + dv * c) + gg * dv * s;
        const double Q = (e * du * du + 2 * f * du * dv + gg * dv * dv) * (e * c * c + 2 * f * c * s + gg * s * s);
        const double w = Q == 0 ? 1 : P * P / Q;
        // The factor is 1 along theta and E across it. With e = gg = 1, f = 0, theta = 0 and du =
        // dv = 0.1, P is 0.1 and Q is 0.02, so w = 0.5; E = 0.8 then gives 0.5 + 0.5 * 0.8 = 0.9.
        // A zero Q makes w, and so the factor, 1.
        l.factor = w + (1 - w) * E;
    }
    const int reference = N(ri, rj);
    text = " nu=" + dn(nu) + " nv=" + dn(nv) + " E=" + fx(E, 7, 3) + " CONSTRAINT= " + dn(con) +
           "  STYLE= " + dn(style) + " THETA= " + fx(theta, 6, 3) + " THICKNESS=" + fx(thick, 8, 4) +
           " ORIENTATION= " + dn(orient) + "\n" + networkText(nodes, links, tris, reference, precision, false);
    return code;
}

// Uses the surface's own triangulation for nodes and triangles, while geodesics and curvature come
// from the base surface's table. The three codes returned before any text is built make
// kx_WritePLX append nothing.
int trimSection(kx_OBJ sf, double thick, int con, int precision, std::string &text) {
    TrimBoundary *b = kx_GetTrimSurfBoundary(sf);
    if (!b) return KX_PLX_NO_BOUNDARY;
    if (kx_GetTrimBoundaryTables(b, nullptr, nullptr, nullptr, nullptr) != 0) return KX_PLX_INNER_LOOPS;
    const TrimSurfTriangulation *tri = kx_GetTrimSurfTriangulation(sf);
    if (!tri) return KX_PLX_NO_BOUNDARY;
    int32_t orient = 0;
    kx_GetObjectOrient(sf, &orient);
    kx_OBJ base = kx_GetTrimSurfBaseSurf(sf);
    kx::ScopedArray points(kx_ARRAY_REAL), normals(kx_ARRAY_REAL);
    int NU = 0, NV = 0, tnu = 0, tnv = 0;
    const s_Array *table = base ? kx_GetSurfaceTable(base, &tnu, &tnv) : nullptr;
    if (!table || !kx_TabulateNormals(base, orient, &NU, &NV, points.get(), normals.get())) return KX_PLX_NO_TABLE;
    const double h = thick / 2;
    // Each vertex takes eight numbers: u, v, the point in 2 to 4 and the normal in 5 to 7.
    const int nn = tri->vertices.count / 8;
    std::vector<Node> nodes(static_cast<size_t>(nn));
    std::vector<char> onBoundary(size_t(nn) + 1, 0);
    for (int k = 0; k < tri->boundary.count; ++k) {
        // Boundary entries can be negative, so the vertex number is the absolute value. Numbers
        // outside 1 to nn are ignored because they would index past onBoundary.
        const int v = std::abs(tri->boundary.data[k]);
        if (v >= 1 && v <= nn) onBoundary[size_t(v)] = 1;
    }
    for (int k = 0; k < nn; ++k) {
        const double *r = tri->vertices.data + size_t(k) * 8;
        Node &n = nodes[size_t(k)];
        n.u = r[0];
        n.v = r[1];
        for (int c = 0; c < 3; ++c)
            n.x[c] = r[2 + c] + h * r[5 + c];
        // The kernel calls below take arrays counted from 1, so u, v and the normal are copied
        // behind an unused element 0. If the derivatives cannot be had, the curvature keeps its
        // initial 0.
        const double uv[3] = {0, r[0], r[1]};
        double p[4], ru[4], rv[4], ruu[4], ruv[4], rvv[4], first[4] = {0, 0, 0, 0}, second[4] = {0, 0, 0, 0};
        const double nrm[4] = {0, r[5], r[6], r[7]};
        if (kx_SurfacePtLevel2FromTable(base, table, uv, p, ru, rv, ruu, ruv, rvv)) {
            kx_FundamentalFormsFromDerivs(ru, rv, nrm, ruu, ruv, rvv, first, second);
            n.curvature = offsetCurvature(first, second, h);
        }
        n.boundary = onBoundary[size_t(k) + 1] ? 0 : -1;
    }
    // triangles merely borrows the triangulation's data and must not be released here; pairs is
    // filled by the call and is freed after the loop.
    SDAI triangles{tri->triangles.count, tri->triangles.data}, pairs{0, nullptr};
    kx_TrianglesToLinks(&triangles, &pairs);
    std::vector<Link> links;
    int code = 0;
    for (int k = 0; k + 1 < pairs.count; k += 2) {
        Link l{pairs.data[k], pairs.data[k + 1]};
        if (l.a < 1 || l.a > nn || l.b < 1 || l.b > nn) continue;
        const double a[2] = {nodes[size_t(l.a - 1)].u, nodes[size_t(l.a - 1)].v};
        const double bb[2] = {nodes[size_t(l.b - 1)].u, nodes[size_t(l.b - 1)].v};
        const int rc = geodesic(base, NU, NV, normals.get(), h, a, bb, &l.length);
        // Code 3 raises no assertion, but like any other nonzero code it is remembered if it is
        // the first, and the link is written in either case.
        if (rc != 0 && rc != 3) kx_Assert("err == 0", __FILE__, __LINE__);
        if (rc != 0 && code == 0) code = rc;
        links.push_back(l);
    }
    kx_RedimSDAI(&pairs, 0);
    std::vector<std::array<int, 3>> tris;
    for (int k = 0; k + 2 < tri->triangles.count; k += 3)
        tris.push_back({tri->triangles.data[k], tri->triangles.data[k + 1], tri->triangles.data[k + 2]});
    // A trimmed surface has no grid and no direction factor, so the heading carries fixed values:
    // nu and nv 0, E 1, style 0 and theta 0. The reference is always node 2.
    text = " nu=0 nv=0 E=" + fx(1.0, 7, 3) + " CONSTRAINT= " + dn(con) + "  STYLE= 0 THETA= " + fx(0.0, 6, 3) +
           " THICKNESS=" + fx(thick, 8, 4) + " ORIENTATION= " + dn(orient) + "\n" +
           networkText(nodes, links, tris, 2, precision, true);
    return code;
}

// ---- Reader ----

class PlxLines {
public:
    explicit PlxLines(FILE *f) : in_(f, 4096) {}
    // The words are views into line_, so they hold only until the next line is read. Callers must
    // copy or convert what they need before calling next or count again.
    bool next(std::vector<std::string_view> &w) {
        if (!in_.next(line_)) return false;
        w = kxx::splitWords(line_);
        return true;
    }
    // The count at the start of the next line; false when there is none.
    bool count(long long *n, std::string_view *second = nullptr) {
        // Words after the count are allowed, so a heading such as "12 nodes  1  5" gives 12. An
        // empty line, a negative number or trailing characters in the first word make it fail.
        std::vector<std::string_view> w;
        if (!next(w) || w.empty() || !whole(w[0], n) || *n < 0) return false;
        if (second) *second = w.size() > 1 ? w[1] : std::string_view();
        return true;
    }
    static bool whole(std::string_view w, long long *v) {
        auto r = std::from_chars(w.data(), w.data() + w.size(), *v);
        // The whole word has to be used up, so "12x" is refused rather than read as 12.
        return r.ec == std::errc() && r.ptr == w.data() + w.size();
    }
    static bool real(std::string_view w, double *v) {
        bool ok = false;
        size_t used = 0;
        *v = kxx::leadingReal(w, &ok, &used);
        return ok && used == w.size() && std::isfinite(*v);
    }

private:
    kxx::LineReader in_;
    std::string line_;
};

// Seventeen significant digits are enough for a double to survive the trip through the record text
// unchanged.
std::string real17(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

// Objects are created as their lines are read, and an error return does not take back those
// already made. The codes tell a file that ends early or has a bad count (KX_PLX_SHORT) from an
// unusable coordinate or node number (KX_PLX_BAD_WORD).
int readPLX(kx_MODEL model, FILE *f, uint64_t size, kx_OBJ frame, int flags, int layer) {
    PlxLines in(f);
    std::vector<std::string_view> w;
    long long surfaces = 0;
    std::string_view second;
    // Reads three lines and leaves the third in w: it is either the UNITS line, with the count on
    // the next one, or the count itself.
    if (!in.next(w) || !in.next(w) || !in.next(w)) return KX_PLX_SHORT;
    // The writer's header has a UNITS line before the count.
    if (!w.empty() && w[0] == "UNITS:") {
        if (!in.count(&surfaces)) return KX_PLX_SHORT;
    } else if (w.empty() || !PlxLines::whole(w[0], &surfaces)) {
        return KX_PLX_SHORT;
    }
    if (surfaces <= 0) return 0;
    const std::string tag = layer > 0 ? "L:" + std::to_string(layer) + " " : "";
    const std::string frameName = frame && kx_GetObjectName(frame) ? kx_GetObjectName(frame) : "*";
    bool pendingHead = false; // the first line of the next surface was read already
    // The name sets of all sections come from one run of letter codes, so
    // each section's names cost about one probe instead of one a section
    // before it.
    kxi::NameSetRun names(model), meshNames(model, "tm_");
    for (long long sfc = 0; sfc < surfaces; ++sfc) {
        long long N = 0;
        if (!pendingHead && !in.next(w)) return KX_PLX_SHORT;
        pendingHead = false;
        if (!in.next(w) || !in.count(&N)) return KX_PLX_SHORT;
        // Every counted item takes at least one line, so a count larger than the file's size in
        // bytes cannot be true. This stops it before names are reserved for it; the other counts
        // are held to the same limit.
        if ((uint64_t)N > size) return KX_PLX_SHORT;
        char P[40] = "";
        if (!names.next(1, int(std::max<long long>(N, 1)), nullptr, P)) return KX_PLX_SHORT;
        std::vector<double> xyz;
        std::vector<int32_t> triangles;
        for (long long k = 1; k <= N; ++k) {
            double x[3];
            if (!in.next(w) || w.size() < 8) return KX_PLX_SHORT;
            for (int c = 0; c < 3; ++c)
                if (!PlxLines::real(w[size_t(3 + c)], &x[c])) return KX_PLX_BAD_WORD;
            // Boundary nodes, marked 0 in the file, get colour 14 and interior ones 11.
            const int colour = w[7] == "0" ? 14 : 11;
            const std::string name = P + std::to_string(k);
            const std::string rec = "FramePoint " + name + " " + std::to_string(colour) + " 1 " + tag + "/ 0 " +
                                    frameName + " * " + real17(x[0]) + " " + real17(x[1]) + " " + real17(x[2]) + " ;";
            kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr);
            xyz.insert(xyz.end(), x, x + 3);
        }
        // Builds the name given to node n above. Numbers outside 1 to N are refused, so no record
        // refers to a point that this section did not create.
        auto nodeName = [&](std::string_view word, std::string *out) {
            long long n = 0;
            if (!PlxLines::whole(word, &n) || n < 1 || n > N) return false;
            *out = P + std::to_string(n);
            return true;
        };
        long long links = 0;
        if (!in.count(&links) || (uint64_t)links > size) return KX_PLX_SHORT;
        char Q[40] = "";
        if ((flags & 1) && !names.next(1, int(std::max<long long>(links, 1)), nullptr, Q))
            return KX_PLX_SHORT;
        for (long long e = 1; e <= links; ++e) {
            if (!in.next(w) || w.size() < 3) return KX_PLX_SHORT;
            // Without flag 1 the link lines are still read, to keep the place in the file, but
            // their node numbers are not checked.
            if (!(flags & 1)) continue;
            std::string a, b;
            if (!nodeName(w[1], &a) || !nodeName(w[2], &b)) return KX_PLX_BAD_WORD;
            const std::string rec =
                "Line " + std::string(Q) + std::to_string(e) + " 7 1 1x1 " + tag + "/ * " + a + " " + b + " ;";
            kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr);
        }
        long long tris = 0;
        if (!in.count(&tris) || (uint64_t)tris > size) return KX_PLX_SHORT;
        char R[40] = "";
        if ((flags & 2) && !names.next(1, int(std::max<long long>(tris, 1)), nullptr, R)) return KX_PLX_SHORT;
        for (long long k = 1; k <= tris; ++k) {
            if (!in.next(w) || w.size() < 4) return KX_PLX_SHORT;
            std::string a, b, c;
            if (!nodeName(w[1], &a) || !nodeName(w[2], &b) || !nodeName(w[3], &c)) return KX_PLX_BAD_WORD;
            if (flags & 2) {
                // A patch needs four corner points, so the triangle's third node is given twice.
                const std::string rec = "BSurf " + std::string(R) + std::to_string(k) + " 2 8 1x1 1x1 0 " + tag +
                                        "/ 1 1 2 { " + a + " " + b + " " + c + " " + c + " } ;";
                kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr);
            }
            // The three words already passed nodeName, so these conversions cannot fail and their
            // results are not tested. Here f is a node number and hides the stream parameter.
            long long f = 0, g = 0, h = 0;
            PlxLines::whole(w[1], &f);
            PlxLines::whole(w[2], &g);
            PlxLines::whole(w[3], &h);
            triangles.insert(triangles.end(), {int32_t(f), int32_t(g), int32_t(h)});
        }
        // The surface's own nodes and triangles as one light triangle mesh,
        // built from the numbers read (the kernel's TriMesh record takes
        // its nodes' objects and lists of its own layout).
        if (flags & 4) {
            char meshName[40] = "";
            if (meshNames.next(1, 0, nullptr, meshName))
                kxx::makeNamedLtTriMesh(model, meshName, 3, 1, std::max(layer, 0), frame, 0, 0, xyz,
                                        triangles);
        }
        // The writer follows the triangles with the contours and snakes
        // sections; a file without them goes on with the next surface.
        if (sfc + 1 == surfaces) break;
        if (!in.next(w)) return KX_PLX_SHORT;
        long long n = 0;
        if (w.size() >= 2 && w[1] == "contours" && PlxLines::whole(w[0], &n) && n >= 0) {
            if ((uint64_t)n > size) return KX_PLX_SHORT;
            for (long long k = 0; k < 2 * n; ++k)
                if (!in.next(w)) return KX_PLX_SHORT;
            if (!in.count(&n, &second) || second != "snakes" || (uint64_t)n > size) return KX_PLX_SHORT;
            for (long long k = 0; k < n; ++k) {
                long long m = 0;
                // Word 3 is the number of divisions m, and m + 1 point lines follow; a magnet has
                // 0 there and so one line.
                if (!in.next(w) || w.size() < 4 || !PlxLines::whole(w[3], &m) || m < 0 || (uint64_t)m > size)
                    return KX_PLX_SHORT;
                for (long long j = 0; j <= m; ++j)
                    if (!in.next(w)) return KX_PLX_SHORT;
            }
        } else {
            // The line just read is already the next surface's heading, so the next pass must not
            // read another in its place.
            pendingHead = true;
        }
    }
    return 0;
}

} // namespace

// Must come before the surfaces are written, since it replaces the file whereas kx_WritePLX adds
// to its end. The count is taken as given, and the reader expects that many sections.
KXAPI int kx_WritePLXHeader(const char *path, const char *modelName, int count, kx_MODEL model) {
    if (!path) return 1;
    char stamp[22] = "";
    kx_DateTime(22, stamp);
    const char *units = unitWord(model ? kx_GetModelUnits(model) : 0);
    if (!units) {
        kx_Assert("FALSE", "KXExport", __LINE__);
        units = "NONE";
    }
    const std::string text = std::string("Vesmar PLX file  ") + stamp +
                             "\nmodel: " + (modelName ? modelName : "") + "\nUNITS: " + units + "\n" +
                             std::to_string(count) + "  surface(s)\n";
    // A new file replaces any older one through a temporary file beside it.
    return kxb::writeFileReplacing(path, text) ? 0 : 1;
}

// A nonzero result does not always mean that nothing was written. The codes tested below return
// before the append, but a failed geodesic or KX_PLX_NO_SPREAD is reported after the section has
// been added. E, theta and style have no effect on a trimmed surface, though a style outside 0 to
// 2 is refused for it too.
KXAPI int kx_WritePLX(const char *path, kx_OBJ surface, double E, double theta, double thickness, int constraint,
                      int style, int precision) {
    if (!path || !surface) return KX_PLX_NO_NORMALS;
    if (style < 0 || style > 2) return KX_PLX_BAD_STYLE;
    precision = std::clamp(precision, 0, 17);
    try {
        std::string body;
        int code = 0;
        if (kx_GetObjectType(surface) == KX_TYPE_TRIMSURF) {
            code = trimSection(surface, thickness, constraint, precision, body);
            if (code == KX_PLX_NO_BOUNDARY || code == KX_PLX_INNER_LOOPS || code == KX_PLX_NO_TABLE) return code;
        } else {
            code = gridSection(surface, E, theta, thickness, constraint, style, precision, body);
            if (code == KX_PLX_NO_NORMALS) return code;
        }
        const std::string text = "surface: " + std::string(kx_GetObjectName(surface) ? kx_GetObjectName(surface) : "") +
                                 "\n" + body + guestSections(surface, precision);
        if (!append(path, text)) return KX_PLX_CANNOT_APPEND;
        return code;
    } catch (const std::bad_alloc &) {
        // All text is put together before append is called, so running out of memory while
        // building it leaves the file as it was.
        return KX_PLX_NO_NORMALS;
    }
}

// Points are created in every case; flags adds lines for the links (1), a patch for each triangle
// (2) and one mesh for each surface (4), in any combination. The file size found on opening
// becomes the reader's upper limit for counts.
KXAPI int kx_ImportPLX(kx_MODEL model, const char *path, kx_OBJ frame, int flags, int layer) {
    uint64_t size = 0;
    FILE *f = model && path ? kxb::openRegularFile(path, &size) : nullptr;
    if (!f) return KX_PLX_CANNOT_OPEN;
    Closer closer{f};
    try {
        return readPLX(model, f, size, frame, flags, layer);
    } catch (const std::bad_alloc &) {
        return KX_PLX_SHORT;
    }
}
