// The overlays of the wireframe view's last pass: name tags, the curvature
// porcupine along the profile object, the 2-D mask and the nudge
// cross-hair; and the Nametags command.
#include "dialogs/name_tags_dlg.h"
#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/curve_samples.h"
#include "views/kx_gl_draw.h"
#include "views/profile_bar.h"
#include "views/view_host.h"
#include "views/wire_view.h"
#include <platform/profile.h>

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/contours.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The class bit of the name tags, -1 for classes that never get tags.
int TagBit(int cls) {
    // The seven bits are distinct powers of two, so a mask of up to 127 selects classes freely. A
    // caller must test for -1 before masking: -1 has every bit set and would match any non-zero
    // mask.
    switch (cls) {
    case KX_CLASS_POINT:
        return 1;
    case KX_CLASS_CURVE:
        return 2;
    case KX_CLASS_SURFACE:
        return 4;
    case KX_CLASS_SOLID:
        return 8;
    case KX_CLASS_CONTOURS:
        return 16;
    case KX_CLASS_FRAME:
        return 32;
    case KX_CLASS_PLANE:
        return 64;
    default:
        return -1;
    }
}

// A projected point in window coordinates, y counted upwards from the bottom as OpenGL does. The
// flag tells whether it lies strictly inside the viewport; an outside point may still carry its
// position.
struct Win {
    double x, y;
    bool in;
};

// Cuts the segment a-b to the box [x0, x1] x [y0, y1]; false when nothing
// of it lies in the box or an end is not a finite number.
bool ClipToBox(double *a, double *b, double x0, double y0, double x1, double y1) {
    // The segment is a + t(b - a), and each side of the box narrows the range [t0, t1]. From (-10,
    // 5) to (10, 5) in the box [0, 8] x [0, 8], dx is 20: the left side gives t0 = 10/20 = 0.5,
    // the right side t1 = 18/20 = 0.9, and the ends become x = 0 and x = 8.
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    // Testing the differences also covers b: with a finite, an infinite or NaN b makes dx or dy
    // non-finite, and so does a difference that overflows.
    if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a[0] - x0, x1 - a[0], a[1] - y0, y1 - a[1]};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this side there is no crossing to divide for: the segment is either wholly
        // beyond it (q negative) or not limited by it.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double r = q[k] / p[k];
        // A negative p means the segment enters through this side and can only raise t0; a
        // positive p means it leaves and can only lower t1.
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // Both cuts are measured from the original start, so it is saved before a is overwritten. An
    // end that needs no cut keeps its exact value.
    const double ax = a[0], ay = a[1];
    if (t0 > 0) {
        a[0] = ax + t0 * dx;
        a[1] = ay + t0 * dy;
    }
    if (t1 < 1) {
        b[0] = ax + t1 * dx;
        b[1] = ay + t1 * dy;
    }
    return true;
}

} // namespace

QStringList CKXWireView::TagTexts() const {
    QStringList texts;
    for (const NameTag &t : m_tags)
        texts << t.text;
    return texts;
}

// Works out where the tags go with the view's current matrices and appends them to m_tags. It does
// not empty the list, so a caller that runs it again must clear m_tags first, as DrawDragStep does
// before PostScene.
void CWireView::DrawNameTags() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return;
    const ProgramSettings *s = ViewHost::Current() ? &ViewHost::Current()->Settings() : nullptr;
    m_opaqueTags = s && !s->transparentNametags;
    const double *mv = m_modelView.data(), *pj = m_projection.data();
    const int *vp = m_viewport.data();
    const double vx = vp[0], vy = vp[1], w = vp[2], h = vp[3];
    // The depth is thrown away, so geometry in front of a point does not suppress its tag. A
    // failed projection counts as outside.
    auto project = [&](const double *p) {
        Win r{0, 0, false};
        double z = 0;
        if (gluProject(p[0], p[1], p[2], mv, pj, vp, &r.x, &r.y, &z) != GL_TRUE) return r;
        r.in = r.x > vx && r.x < vx + w && r.y > vy && r.y < vy + h;
        return r;
    };
    auto tag = [&](kx_OBJ o, const Win &at) {
        // GDI position (x, h - y): kept here as window x, y.
        m_tags.push_back(
            {int(at.x), int(at.y), kx_GetObjectColor(o) % 16, QString::fromLatin1(kx_GetObjectName(o))});
    };
    // The run rule: one tag at the middle of each run of inside points.
    auto runs = [&](kx_OBJ o, const std::vector<Win> &pts) {
        // With inside flags 0 1 1 1 0 1, the first run starts at 1 and is closed by the outside
        // point 4, giving point (1 + 4) / 2 = 2; the last point is a run of its own and gives 5.
        // Rounding down keeps the choice inside the run even though the closing index is outside
        // it. One object can thus get several tags.
        int start = -1;
        for (int i = 0; i < int(pts.size()); ++i) {
            if (pts[size_t(i)].in) {
                if (start < 0) start = i;
                if (i == int(pts.size()) - 1) tag(o, pts[size_t((start + i) / 2)]);
            } else if (start >= 0) {
                tag(o, pts[size_t((start + i) / 2)]);
                start = -1;
            }
        }
    };
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectVis(o) < 0 || !kx_GetObjectFormatted(o) || !kx_IsOnEnabledLayer(o)) continue;
        const int cls = kx_GetTypeClass(kx_GetObjectType(o));
        const int bit = TagBit(cls);
        // The negative test has to come before the mask, and the table is asked for last, so it is
        // not requested for objects whose class is switched off.
        if (bit < 0 || !(m_nameTags & bit) || !kx_ForceValidTable(o)) continue;
        switch (cls) {
        case KX_CLASS_POINT: {
            double p[3];
            if (!kx_EvalPoint(o, p)) break;
            const Win at = project(p);
            if (at.in) tag(o, at);
            break;
        }
        case KX_CLASS_FRAME: {
            const TableChain *c = kx_GetObjectTableChain(o);
            if (!c || !c->points || c->rows < 1 || c->columns < 1) break;
            const Win at = project(c->points);
            if (at.in) tag(o, at);
            break;
        }
        case KX_CLASS_CURVE: {
            // Below 33 divisions the curve is sampled at 33 even parameter values from 0 to 1, so
            // the run rule has enough points to work on; from 33 up, the curve's own table serves.
            // Since n starts at 0, a count left unset leads to the sampling.
            int n = 0;
            kx_CurvDivn(o, 1, &n);
            std::vector<Win> pts;
            if (n < 33) {
                kx::ScopedArray t, out;
                kx_Redim(&t, 1, 0, 32);
                kx_FillParamList(0, 0.0, 1.0, &t);
                if (!kxview::CurveSamples(o, &t, 0, &out)) break;
                for (int i = 0; i <= 32; ++i) {
                    const double p[3] = {kx::A3(&out, i, 0, 1), kx::A3(&out, i, 0, 2), kx::A3(&out, i, 0, 3)};
                    pts.push_back(project(p));
                }
            } else {
                int m = 0;
                const s_Array *t = kx_GetCurveTable(o, &m);
                if (!t || t->nDim != 3) break;
                // The smaller of the two counts ends the loop, should the divisions and the table
                // disagree.
                for (int i = 0; i <= std::min(n, m); ++i) {
                    const double p[3] = {kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2), kx::A3(t, i, 0, 3)};
                    pts.push_back(project(p));
                }
            }
            runs(o, pts);
            break;
        }
        case KX_CLASS_CONTOURS:
        case KX_CLASS_PLANE: {
            // The rows of the whole chain go into one list, so a run may continue from the end of
            // one node into the start of the next. The row length is the stride, and nodes without
            // points are passed over.
            std::vector<Win> pts;
            for (const TableChain *c = kx_GetObjectTableChain(o); c; c = c->next)
                for (int i = 0; c->points && i < c->rows; ++i)
                    pts.push_back(project(c->points + long(i) * c->columns));
            // A plane is expected to give five points. Extra ones are dropped after the report;
            // with fewer, the run rule works on those there are.
            if (cls == KX_CLASS_PLANE && pts.size() != 5) {
                kx_Assert("j - 1 == nt", "Wireview", __LINE__);
                if (pts.size() > 5) pts.resize(5);
            }
            runs(o, pts);
            break;
        }
        case KX_CLASS_SURFACE: {
            int nu = 0, nv = 0;
            const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
            int du = 0, su = 0, dv = 0, sv = 0, fifth = 0;
            if (!t || t->nDim != 3 || !kx_SurfDivn(o, 1, &du, &su, &dv, &sv, &fifth)) break;
            // With du = 4 and su = 5 the table must have nu = 20, and lines are taken at i = 0, 5,
            // 10, 15 and 20. Steps below 1 must be refused here, as the loops below would never
            // advance.
            if (nu != du * su || nv != dv * sv || su < 1 || sv < 1) {
                // A table of another shape than its divisions: reported, and
                // the object gets no tag.
                kx_Assert("(nuo == nduo * nsuo) && (nvo == ndvo * nsvo)", "Wireview", __LINE__);
                break;
            }
            // Bit 1 asks for the lines of constant i and bit 2 for those of constant j; with
            // neither set, both families are used.
            const int v = kx_GetObjectVis(o);
            const bool uLines = (v & 1) || !(v & 3), vLines = (v & 2) || !(v & 3);
            std::vector<Win> cand;
            auto at = [&](int i, int j) {
                const double p[3] = {kx::A3(t, i, j, 1), kx::A3(t, i, j, 2), kx::A3(t, i, j, 3)};
                return project(p);
            };
            // With both families on, a point where two lines cross is entered twice and weighs
            // double in the mean below.
            if (uLines)
                for (int i = 0; i <= nu; i += su)
                    for (int j = 0; j <= nv; ++j)
                        cand.push_back(at(i, j));
            if (vLines)
                for (int j = 0; j <= nv; j += sv)
                    for (int i = 0; i <= nu; ++i)
                        cand.push_back(at(i, j));
            double cx = 0, cy = 0;
            int count = 0;
            for (const Win &p : cand)
                if (p.in) {
                    cx += p.x;
                    cy += p.y;
                    ++count;
                }
            if (count == 0) break;
            cx /= count;
            cy /= count;
            // The mean may fall where the surface has no point, so the tag goes to the candidate
            // nearest to it, by the sum of the x and y distances. On a tie the first stays, and a
            // candidate 10000 pixels or more away is not taken.
            double best = 10000;
            const Win *chosen = nullptr;
            for (const Win &p : cand)
                if (p.in && std::fabs(p.x - cx) + std::fabs(p.y - cy) < best) {
                    best = std::fabs(p.x - cx) + std::fabs(p.y - cy);
                    chosen = &p;
                }
            if (chosen) tag(o, *chosen);
            break;
        }
        case KX_CLASS_SOLID: {
            int I = 0, J = 0, K = 0;
            const s_Array *t = kx_GetSolidTable(o, &I, &J, &K);
            // The steps are preset to 1, so divisions left unset make the loops visit each grid
            // point; the limits of 1 below keep the loops advancing.
            int d[7] = {0, 1, 0, 1, 0, 1, 0};
            if (!t || t->nDim != 4) break;
            kx_SolidDivn(o, 0, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]);
            const int s1 = std::max(1, d[1]), s2 = std::max(1, d[3]), s3 = std::max(1, d[5]);
            std::vector<Win> in;
            double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
            for (int i = 0; i <= I; i += s1)
                for (int j = 0; j <= J; j += s2)
                    for (int k = 0; k <= K; k += s3) {
                        const double p[3] = {kx::A4(t, i, j, k, 1), kx::A4(t, i, j, k, 2),
                                             kx::A4(t, i, j, k, 3)};
                        const Win q = project(p);
                        if (!q.in) continue;
                        in.push_back(q);
                        x0 = std::min(x0, q.x);
                        x1 = std::max(x1, q.x);
                        y0 = std::min(y0, q.y);
                        y1 = std::max(y1, q.y);
                    }
            if (in.empty()) break;
            // Unlike the surface's mean, this is the middle of the box round the inside points, so
            // crowded points do not pull it. For x = 10, 20 and 90 alone the middle is 50 and the
            // point at 20 is chosen.
            const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            const Win *chosen = &in[0];
            for (const Win &q : in)
                if (std::hypot(q.x - cx, q.y - cy) < std::hypot(chosen->x - cx, chosen->y - cy)) chosen = &q;
            tag(o, *chosen);
            break;
        }
        default:
            break;
        }
    }
}

void CWireView::DrawPorcupine() {
    // Only a scale of exactly zero switches the quills off; a negative one turns them to the other
    // side of the curve.
    if (m_porcupineScale == 0 || m_quillCount <= 0 || !m_frame || !m_frame->BarShown()) return;
    CCurvProfile *bar = m_frame->Bar();
    kx_OBJ o = bar->m_objects[0];
    if (!o || kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o)) return;
    // A quill stands at each of count + 1 even steps of the parameter, and
    // a one-line command can ask for any count: the samples are held to the
    // steps a Bezier span is drawn with at most, as many as the picture has
    // pixels along the longest plane cubic it can show. More stand closer
    // than a pixel apart along such a span, and cost memory and time
    // before any is seen.
    const QSize picture = PictureSize();
    const int n = std::min(m_quillCount, kx_gl_BezierStepLimit(picture.width(), picture.height()));
    kx::ScopedArray table, breaks, codes;
    // Rows run from -1 to n + 1, one beyond each end, so that the differences of neighbours below
    // also exist at samples 0 and n.
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    kx_OBJ objects[2] = {bar->m_objects[0], bar->m_objects[1]};
    if (!ComputeProfile(objects, bar->m_kind, n, &table, &mn, &mx, &breaks, &codes)) return;
    // The largest absolute value sets the scale, with a floor that keeps a nearly flat profile
    // from being divided by almost nothing. The negated test also catches NaN.
    double m = std::max(std::fabs(mx), std::fabs(mn));
    if (!(m > 0.001)) m = 0.001;
    for (int i = 0; i <= n; ++i) {
        const double x = kx::A2(&table, i, 0), y = kx::A2(&table, i, 1);
        const double dx = kx::A2(&table, i + 1, 0) - kx::A2(&table, i - 1, 0);
        const double dy = kx::A2(&table, i + 1, 1) - kx::A2(&table, i - 1, 1);
        const double d = std::hypot(dx, dy);
        // Where the neighbours coincide, the curve has no direction to stand a quill across.
        if (!(d > 0)) continue;
        // The largest value gets a quill of 100 pixels times the scale. With extremes -2 and 0.5
        // at scale 1, m is 2 and the lengths are -100 and 25; the sign decides the side, as the
        // direction is the tangent turned by a right angle.
        const double L = kx::A2(&table, i, 3) * m_porcupineScale * 100 / m;
        // What the picture shows of the quill, and only that: with the eye
        // inside the model a sample lies at any distance off the picture,
        // and a command sets any scale; such ends have no pixel, nor a
        // value an int can hold.
        double a[2] = {x, y}, b[2] = {x + dy * L / d, y - dx * L / d};
        if (!ClipToBox(a, b, -1, -1, picture.width() + 1, picture.height() + 1)) continue;
        AddPostLine(int(a[0] + 0.5), int(a[1] + 0.5), int(b[0] + 0.5), int(b[1] + 0.5), 7, 0);
    }
}

void CWireView::Draw2DMask() {
    if (!m_maskShown || m_2DMask.x.empty()) return;
    if (m_2DMask.nDim != 2) {
        kx_Assert("m_2DMask.nDim == 2", "Wireview", __LINE__);
        return;
    }
    const auto [xmin, xmax] = std::minmax_element(m_2DMask.x.begin(), m_2DMask.x.end());
    const auto [ymin, ymax] = std::minmax_element(m_2DMask.y.begin(), m_2DMask.y.end());
    const QSize size = PictureSize();
    const int left = 0, top = 0, right = size.width() - 1, bottom = size.height() - 1;
    // The smaller ratio fits the whole mask without distortion. A 10 by 10 mask in an 800 by 600
    // picture gives 80 and 60, so it is drawn 600 pixels square about (400, 300).
    const double sx = (right - left + 1) / (*xmax - *xmin), sy = (bottom - top + 1) / (*ymax - *ymin);
    const double scale = std::min(sx, sy);
    // One zero extent gives an infinite ratio that the other side's ratio replaces; if both are
    // zero, there is no scale and nothing is drawn.
    if (!std::isfinite(scale)) return;
    const int cx = int((right + left + 1) * 0.5), cy = int((bottom + top + 1) * 0.5);
    const double mx = (*xmin + *xmax) / 2, my = (*ymin + *ymax) / 2;
    int px = cx, py = cy;
    const size_t n = std::min({m_2DMask.x.size(), m_2DMask.y.size(), m_2DMask.pen.size()});
    for (size_t k = 0; k < n; ++k) {
        const int X = int(scale * (m_2DMask.x[k] - mx) + cx + 0.5);
        const int Y = int((m_2DMask.y[k] - my) * scale + cy + 0.5);
        // A positive pen draws from the previous point and is passed on with the line; zero or
        // less only moves. The position advances either way, starting from the picture's centre.
        if (m_2DMask.pen[k] > 0) AddPostLine(px, py, X, Y, m_2DMask.pen[k], 0);
        px = X;
        py = Y;
    }
}

void CWireView::DrawNudgeCrossHair() {
    double p[3], w[3];
    if (!m_nudgeObject || !kx_EvalPoint(m_nudgeObject, p) || !Project(p, w)) return;
    const int y = int(w[1] + 0.5), x = int(w[0] + 0.5);
    const QSize size = PictureSize();
    // Each line is tested by itself, so one stays when the point leaves the picture in the other
    // direction only.
    if (y > 0 && y < size.height()) AddPostLine(0, y, size.width(), y, 17, 0);
    if (x > 0 && x < size.width()) AddPostLine(x, 0, x, size.height(), 17, 0);
}

void CWireView::OnNametags() {
    CNameTagsDlg dlg(this);
    dlg.SetBits(m_nameTags);
    // This changes the stored defaults and not this view's tags, so defaults once made stand even
    // if the dialog is then cancelled.
    dlg.m_onMakeDefault = [](int bits) {
        // The defaults of new views, stored and written at once.
        ViewHost *host = ViewHost::Current();
        if (!host) return;
        host->ChangeableSettings().nameTags = unsigned(bits) & 0x7f;
        platform::Profile &profile = host->SettingsProfile();
        // Key i takes bit i, so the order of the keys must follow the bits of TagBit: a mask of 5
        // writes yes for keys 0 and 2, points and surfaces.
        for (int i = 0; i < 7; ++i)
            profile.writeYesNo(QStringLiteral("NameTags"), QString::fromLatin1(kNameTagKeys[i]),
                               (bits >> i) & 1);
        profile.sync();
    };
    if (dlg.exec() != QDialog::Accepted) return;
    SetNameTags(dlg.Bits());
}
