// The drawn forms of a wireframe view's objects: what each object draws
// (its line strips and groups of points, with their symmetry images, in
// model coordinates, so that they serve every camera; Bezier segments,
// whose steps follow the picture, serve one camera), kept between
// pictures and drawn again with a few vertex-array calls instead of one
// call per vertex. A form is recorded by running the object's ordinary
// drawing routines with a recorder installed (kx_gl_draw routes what it
// would send to GL into the form), so that a kept picture equals the one
// drawn vertex by vertex.
#pragma once

#include <cstdint>
#include <vector>

struct DrawnForm {
    enum Kind : uint8_t { kStrip, kPoints };
    struct Run {
        uint32_t first = 0, count = 0; // vertices of xyz
        int16_t colour = -1;           // colour index in force, -1: the colour the object found
        Kind kind = kStrip;
        bool dot = false; // drawn at point size 1 (a curve whose points coincide)
        uint8_t widen = 0; // added to the line width (a surface's break lines: one unit wider)
    };
    std::vector<float> xyz;
    std::vector<Run> runs;
    // The last colour index the object set (-1: none): the colour it leaves
    // for the next object.
    int endColour = -1;
    // What the form was recorded for: it is recorded again when one of
    // these differs.
    int type = 0, colour = 0, vis = 0;
    bool pointClass = false;
    bool recorded = false;
    // Drawn for the camera of the picture (Bezier segments).
    bool camera = false;
    // The object was evaluated again since (its form may be of an older
    // state).
    bool stale = false;
    // Model points the view's overlays took from the object in this state
    // (the orientation marks of a curve), kept with the form.
    std::vector<double> marks;

    void Clear();
    // Recording (called by the drawing routines while the form is
    // installed with kx_gl_SetRecorder).
    void SetColour(int index) { m_pending = index; }
    // The line width the runs begun from now on add to the width in force.
    void SetWiden(int units) { m_widen = uint8_t(units); }
    void Begin(Kind kind, bool dot = false);
    void Vertex(const double *p) {
        xyz.push_back(float(p[0]));
        xyz.push_back(float(p[1]));
        xyz.push_back(float(p[2]));
        ++runs.back().count;
    }
    void End();

private:
    int m_pending = -1;
    uint8_t m_widen = 0;
};

// Draws forms one after another as the vertex-by-vertex drawing would, with
// the current colour, point size and line width carried from object to
// object, batching consecutive runs of one kind and size into one call (the
// colour goes with each vertex). Needs a current compatibility context in render mode. Between
// Start and Finish nothing else may draw except through Immediate.
class DrawnFormPainter {
public:
    // table: the colour table that colour indexes select from.
    void Start(const uint8_t (*table)[3], int tableSize);
    // One object's form. highlighted: points at size 5, lines at width 2
    // (bold); entry: the colour the object finds, or null for the one left
    // by what came before; draw false: only the colour it leaves is taken.
    void Add(const DrawnForm &form, bool highlighted, const float *entry = nullptr, bool draw = true);
    // Something drawn vertex by vertex in between: the batch so far is
    // drawn and the GL state set to what the objects before left, fn runs,
    // and its state is taken up again.
    template <class F> void Immediate(F fn) {
        Sync();
        fn();
        Requery();
    }
    // The colour the next object finds (RGBA).
    void CurrentColour(float *rgba) const;
    void Finish();

private:
    struct Colour {
        float f[4] = {0, 0, 0, 1};
        int index = -1; // -1: set with glColor4fv
        bool operator==(const Colour &o) const {
            return f[0] == o.f[0] && f[1] == o.f[1] && f[2] == o.f[2] && f[3] == o.f[3];
        }
    };
    Colour IndexColour(int index) const;
    void Flush();
    void Sync();
    void Requery();
    const uint8_t (*m_table)[3] = nullptr;
    int m_tableSize = 0;
    // The state the drawing so far leaves, and the state set in GL.
    Colour m_colour, m_glColour;
    bool m_glColourKnown = true;
    float m_size = 1, m_width = 1, m_glSize = 1, m_glWidth = 1;
    // The batch being gathered.
    DrawnForm::Kind m_kind = DrawnForm::kStrip;
    float m_batchSize = 1;
    std::vector<float> m_xyz, m_rgba;
    std::vector<int> m_first, m_count;
    void (*m_multiDraw)(unsigned, const int *, const int *, int) = nullptr;
};
