/*
 * Keeps what a wireframe object draws as flat vertex runs and replays those runs through vertex
 * arrays. Recording goes Begin, Vertex, End, and each run takes the colour index and widening
 * pending when it begins. The painter carries two sets of state, the colour and sizes the objects
 * leave behind and those last sent to GL, so changes are sent only when a batch or direct drawing
 * needs them. Start must come first, Add gathers runs into a batch, a change of kind or size
 * flushes it, and Finish draws the remainder and brings GL into line.
 */
#include "views/drawn_forms.h"

#include <GL/gl.h>
#include <QOpenGLContext>

// Only the recording is emptied; the fields saying what the form was recorded for, its flags and
// its marks stay as they are, so the caller resets those.
void DrawnForm::Clear() {
    xyz.clear();
    runs.clear();
    endColour = -1;
    m_pending = -1;
    m_widen = 0;
}

// The run's start is counted in vertices, not floats: with 12 floats already stored, first becomes
// 4.
void DrawnForm::Begin(Kind kind, bool dot) {
    Run r;
    r.first = uint32_t(xyz.size() / 3);
    r.colour = int16_t(m_pending);
    r.kind = kind;
    r.dot = dot;
    r.widen = m_widen;
    runs.push_back(r);
}

void DrawnForm::End() {
    endColour = m_pending;
    // A run without vertices is dropped, but the colour it would have used still counts as the one
    // left for the next object.
    if (!runs.empty() && runs.back().count == 0) runs.pop_back();
}

DrawnFormPainter::Colour DrawnFormPainter::IndexColour(int index) const {
    Colour c;
    // Without a table, or with an index outside it, the colour in force is kept instead of reading
    // past the table.
    if (!m_table || index < 0 || index >= m_tableSize) return m_colour;
    for (int k = 0; k < 3; ++k)
        c.f[k] = m_table[index][k] / 255.0f;
    c.f[3] = 1.0f;
    c.index = index;
    return c;
}

void DrawnFormPainter::Start(const uint8_t (*table)[3], int tableSize) {
    m_table = table;
    m_tableSize = tableSize;
    Requery();
    m_xyz.clear();
    m_rgba.clear();
    m_first.clear();
    m_count.clear();
    if (!m_multiDraw)
        if (QOpenGLContext *c = QOpenGLContext::currentContext())
            m_multiDraw = reinterpret_cast<void (*)(unsigned, const int *, const int *, int)>(
                c->getProcAddress("glMultiDrawArrays"));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

void DrawnFormPainter::Requery() {
    glGetFloatv(GL_CURRENT_COLOR, m_colour.f);
    m_colour.index = -1;
    m_glColour = m_colour;
    m_glColourKnown = true;
    glGetFloatv(GL_POINT_SIZE, &m_size);
    glGetFloatv(GL_LINE_WIDTH, &m_width);
    m_glSize = m_size;
    m_glWidth = m_width;
}

void DrawnFormPainter::CurrentColour(float *rgba) const {
    for (int k = 0; k < 4; ++k)
        rgba[k] = m_colour.f[k];
}

void DrawnFormPainter::Add(const DrawnForm &form, bool highlighted, const float *entry, bool draw) {
    if (entry) {
        for (int k = 0; k < 4; ++k)
            m_colour.f[k] = entry[k];
        m_colour.index = -1;
    }
    // Runs without a colour index use the colour the object found, so it is held here, after any
    // entry colour has replaced it.
    const Colour found = m_colour;
    // The highlight of the vertex-by-vertex drawing: a point object at size
    // 5 (then 3), the lines of other objects at width 2 (then 1).
    const bool bigPoints = highlighted && form.pointClass, wide = highlighted && !form.pointClass;
    const float size = bigPoints ? 5.0f : m_size, width = wide ? 2.0f : m_width;
    if (draw)
        for (const DrawnForm::Run &r : form.runs) {
            const Colour c = r.colour >= 0 ? IndexColour(r.colour) : found;
            // A dot ignores the highlight and stays at size 1, while widening adds to the
            // highlighted width: a run with widen 1 in a bold object is drawn at 2 + 1 = 3.
            const float s = r.kind == DrawnForm::kPoints ? (r.dot ? 1.0f : size) : width + r.widen;
            // The colour goes with each vertex: runs of other colours join
            // the batch.
            if (!m_xyz.empty() && (r.kind != m_kind || s != m_batchSize)) Flush();
            if (m_xyz.empty()) {
                m_kind = r.kind;
                m_batchSize = s;
            }
            for (uint32_t v = 0; v < r.count; ++v)
                m_rgba.insert(m_rgba.end(), c.f, c.f + 4);
            // Strips need their own start and length so that neighbours in the batch are not
            // joined: strips of 4 and 3 vertices give starts 0, 4 and counts 4, 3. Points need no
            // such list.
            if (r.kind == DrawnForm::kStrip) {
                m_first.push_back(int(m_xyz.size() / 3));
                m_count.push_back(int(r.count));
            }
            const float *p = form.xyz.data() + size_t(r.first) * 3;
            m_xyz.insert(m_xyz.end(), p, p + size_t(r.count) * 3);
        }
    // This runs even when draw is false, so a skipped object still hands on its colour.
    m_colour = form.endColour >= 0 ? IndexColour(form.endColour) : found;
    if (bigPoints) m_size = 3.0f;
    if (wide) m_width = 1.0f;
}

// The arrays are handed to GL by pointer, so they must stay unchanged until the draw calls have
// returned and are cleared only afterwards.
void DrawnFormPainter::Flush() {
    if (m_xyz.empty()) return;
    glVertexPointer(3, GL_FLOAT, 0, m_xyz.data());
    glColorPointer(4, GL_FLOAT, 0, m_rgba.data());
    // The current colour is not defined after drawing with a colour array.
    m_glColourKnown = false;
    if (m_kind == DrawnForm::kPoints) {
        if (m_glSize != m_batchSize) glPointSize(m_glSize = m_batchSize);
        glDrawArrays(GL_POINTS, 0, GLsizei(m_xyz.size() / 3));
    } else {
        if (m_glWidth != m_batchSize) glLineWidth(m_glWidth = m_batchSize);
        if (m_multiDraw) {
            m_multiDraw(GL_LINE_STRIP, m_first.data(), m_count.data(), int(m_first.size()));
        } else {
            for (size_t i = 0; i < m_first.size(); ++i)
                glDrawArrays(GL_LINE_STRIP, m_first[i], m_count[i]);
        }
    }
    m_xyz.clear();
    m_rgba.clear();
    m_first.clear();
    m_count.clear();
}

void DrawnFormPainter::Sync() {
    Flush();
    // The index is compared as well as the components, because an indexed colour is sent as bytes
    // and another as floats.
    if (!m_glColourKnown || !(m_glColour == m_colour) || m_glColour.index != m_colour.index) {
        if (m_colour.index >= 0) {
            const uint8_t *rgb = m_table[m_colour.index];
            glColor3ub(rgb[0], rgb[1], rgb[2]);
        } else {
            glColor4fv(m_colour.f);
        }
        m_glColour = m_colour;
        m_glColourKnown = true;
    }
    if (m_glSize != m_size) glPointSize(m_glSize = m_size);
    if (m_glWidth != m_width) glLineWidth(m_glWidth = m_width);
}

void DrawnFormPainter::Finish() {
    Sync();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
