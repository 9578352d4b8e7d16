// IGES reader internals shared by the files of the reader: the entities
// as read from the file, the Global parameters, transformation matrices
// and the reader that translates entities into model objects.
#ifndef KXKERNEL_EXCHANGE_IGES_READER_H
#define KXKERNEL_EXCHANGE_IGES_READER_H

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kxkernel/attributes.h"
#include "kxkernel/iges.h"
#include "kxkernel/object.h"

namespace kxi {

bool parseInt(const std::string &s, long *out);
bool parseReal(const std::string &s, double *out);
std::string formatReal(double v);
// The value that the model text reader reads the text of formatReal as;
// false where that text is no number to it (infinity, not a number).
bool readReal(double v, double *out);
// The same text appended to out.
void appendReal(std::string &out, double v);
std::string base36(unsigned long n);

// One parameter: a number's text or a string's characters.
struct Param {
    bool isString = false;
    std::string text;
};

struct Entity {
    int type = 0, paramData = 0, structure = 0, lineFont = 0, level = 0, view = 0, matrix = 0,
        labelDisplay = 0;
    int status = 0, lineWeight = 0, color = 0, paramLineCount = 0, form = 0, subscript = 0;
    int sequence = 0;
    std::string label; // columns 57-64 of the second line, read only when asked for
    std::string data;  // the entity's Parameter data, columns 1-64 joined
    std::vector<Param> params;
    bool complete = false;
    bool translated = false;
    bool hasParent = false;
    // Entities that point to this one (indices into the entity array), in
    // the order their pointers were met: the way up to a host surface.
    std::vector<int> parents;
    // The curve of a curve on a surface that its preference left unused.
    bool unused = false;
    int result = 0;
    // A transformation matrix's cycle test: 1 while its chain is followed,
    // 2 once its cycle has been reported.
    int matrixFlag = 0;
    std::vector<kx_OBJ> results;
    // A B-spline surface's parameter box in the file (first and last u
    // knot, first and last v knot), which maps onto the model's 0..1.
    double box[4] = {0, 1, 0, 1};
    int subordinate() const { return (status / 10000) % 100; }
    int useFlag() const { return (status / 100) % 100; }
    int blank() const { return status / 1000000; }
};

struct Global {
    char pdelim = ',', rdelim = ';';
    std::vector<Param> params; // from parameter 3 on
    int unitFlag = 0;
    std::string unitName;
    double minResolution = 0.1;
    double unitFactor = 1.0;
    std::string str(size_t i) const {
        return i < params.size() && params[i].isString ? params[i].text : std::string();
    }
    // The sending system, from the start of its identification (the fifth
    // parameter): 1 "AutoCAD" (cone angles in radians), 3 "Vesmar 5",
    // 2 "Vesmar" before version 5 (curves on surfaces without their use
    // flag), 0 any other or none.
    int senderKind() const {
        const std::string id = str(2);
        if (id.rfind("AutoCAD", 0) == 0) return 1;
        if (id.rfind("Vesmar 5", 0) == 0) return 3;
        if (id.rfind("Vesmar", 0) == 0) return 2;
        return 0;
    }
};
struct Matrix {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
    void apply(const double *in, double *out) const {
        for (int i = 0; i < 3; ++i)
            out[i] = r[i][0] * in[0] + r[i][1] * in[1] + r[i][2] * in[2] + t[i];
    }
    // Below 0 for a transformation that mirrors (turns the sense of
    // rotation over).
    double det() const {
        return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
               r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
               r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    }
    // The factor lengths are scaled by (a placement scales alike in every
    // direction); exactly 1 for a turn or mirror read to the last digit.
    double lengthScale() const {
        const double s = std::cbrt(std::fabs(det()));
        return std::fabs(s - 1) <= 1e-12 ? 1.0 : s;
    }
    Matrix after(const Matrix &inner) const { // this ∘ inner
        Matrix m;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m.r[i][j] = r[i][0] * inner.r[0][j] + r[i][1] * inner.r[1][j] + r[i][2] * inner.r[2][j];
            m.t[i] = r[i][0] * inner.t[0] + r[i][1] * inner.t[1] + r[i][2] * inner.t[2] + t[i];
        }
        return m;
    }
};

// Two unit directions u and w in the plane normal to the unit vector n.
void planeAxes(const double n[3], double u[3], double w[3]);
// The plane equation's normal coefficients c[0..2] within rounding of the
// largest set to 0; the index of the largest (z before y before x on a
// tie), or -1 when the normal is null.
int normalAxis(double c[3]);

class Reader {
public:
    Reader(kx_MODEL model, const tagKX_IGES_IMPORT *opt) : model_(model), opt_(opt) {}
    // A NURB curve as read: degree, knots, weights and x, y, z per point.
    struct Piece {
        int p = 1;
        std::vector<double> knots, w, pts; // pts: x, y, z per control point
    };
    // Reads the file's text, given over: it goes once its lines are read.
    int load(std::string &&bytes);

private:
    int readLines(const std::string &bytes);
    int keepStartAndGlobal();
    int registerLabelAttributes();
    int readGlobal(const std::string &g);
    int readDirectoryPair(const std::string &l1, const std::string &l2, int sequence);
    int process();
    int applyGlobalUnits();
    void scanAllParameters();
    int checkCommonPointers();
    void markChild(Entity &parent, size_t i);
    void markUsedEntities();
    bool wanted(Entity &e, uint32_t mask);
    void translateAll();
    void checkServingEntity(Entity &e);
    int translate(Entity &e);
    int translateEntity(Entity &e);
    int entityAt(long pointer, Entity **out);
    int matrixOf(const Entity &e, Matrix *m, int depth);
    int makePoint(const double *p, const Matrix &m, bool support, kx_OBJ *out);
    int create(const std::string &text, kx_OBJ *out);
    // A record of plain names and numbers made straight through the
    // kernel's construction call: the object, reports and model that
    // reading its text gives. Supports and reals in the order of the type's
    // pattern after its display integers; the items from `listFrom` on
    // fill its one list. A curve has one pair of divisions.
    struct Direct {
        int type = 0, layer = 0, divs[2] = {0, 0};
        int n = 0, listFrom = -1;
        // Integers of the pattern (a kind) after the display integers.
        int nInts = 0;
        int32_t ints[2] = {0, 0};
        char letter[6] = {};
        kx_OBJ obj[6] = {};
        double real[6] = {};
        void support(char l, kx_OBJ o) {
            letter[n] = l;
            obj[n++] = o;
        }
        void value(double v) {
            letter[n] = 0;
            real[n++] = v;
        }
        void kind(int32_t k) { ints[nInts++] = k; }
    };
    // The object of the record named `name` (made by name()) as create()
    // makes it from the record's text; -1, with nothing done, where the
    // text would not be read the plain way (a name that is taken or not
    // plain, a support that cannot serve, a value out of range): the caller
    // then writes the text.
    int createDirect(const Direct &d, const std::string &name, kx_OBJ *out);
    bool plainSupport(kx_OBJ o, char letter);
    struct ServeAs {
        int type = -2;
        char letter = 0;
        bool can = false;
    };
    std::array<ServeAs, 16> serveAs_{};
    size_t serveAsNext_ = 0;
    // The value a number written with six decimals reads back as, and
    // whether it reads: worked out once for each of the last few numbers
    // (an offset curve's distance and vector are mostly the same few).
    bool sixDecimals(double x, double *v);
    struct SixDecimals {
        uint64_t bits = 0;
        double value = 0;
        bool reads = false, known = false;
    };
    std::array<SixDecimals, 8> sixDecimals_{};
    size_t sixDecimalsNext_ = 0;
    // What create() does with the object the text made.
    int settleNew(kx_OBJ made, kx_OBJ *out);
    void tune(kx_OBJ o);
    void settle(kx_OBJ o);
    void tuneIntRing(kx_OBJ ring);
    void tuneTrimSurf(kx_OBJ surf);
    void splitPolylineSnakes(kx_OBJ surf);
    std::string name(const char *prefix);
    int colorOf(int c);
    void applyAttributes(Entity &e);
    // The directory attributes an entity shows: its own, overridden by those
    // of each parent whose hierarchy passes them down.
    struct Shown {
        int lineFont, level, view, blank, lineWeight, color;
    };
    Shown shownAttributes(size_t index);
    std::vector<Shown> shown_;
    std::vector<char> shownState_; // 0 not yet, 1 being found, 2 found
    void applyName(Entity &e);
    int point(Entity &e, const Matrix &m);
    int line(Entity &e, const Matrix &m);
    int arc(Entity &e, const Matrix &m);
    int composite(Entity &e);
    int bspline(Entity &e, const Matrix &m);
    int nurbSurface(Entity &e, const Matrix &m);
    int addNurbSurface(Entity &e, const Matrix &m, int pu, int pv, const std::vector<double> &ku,
                       const std::vector<double> &kv, const std::vector<double> &pts,
                       const std::vector<double> &w);
    int nurbSurfaceRecord(const char *prefix, int pu, int pv, const std::vector<double> &ku,
                          const std::vector<double> &kv, const std::vector<double> &q,
                          const std::vector<double> &w, kx_OBJ *out);
    int knotList(const std::vector<double> &knots, int p, std::string *out);
    int splineSurface(Entity &e, const Matrix &m);
    int boundedSurface(Entity &e);
    int boundedPlane(Entity &e, long ptr);
    int buildLoop(const std::vector<kx_OBJ> &in, std::vector<kx_OBJ> &out);
    int plane(Entity &e, const Matrix &m);
    int ruledSurface(Entity &e);
    int revolution(Entity &e);
    int tabulatedCylinder(Entity &e, const Matrix &m);
    int offsetSurface(Entity &e);
    int trimmedSurface(Entity &e);
    // Conic arcs, copious data, parametric splines and offset curves.
    int conic(Entity &e, const Matrix &m);
    int copious(Entity &e, const Matrix &m);
    int splineCurve(Entity &e, const Matrix &m);
    int offsetCurve(Entity &e);
    int nurbRecord(int p, const std::vector<double> &knots, const std::vector<double> &pts,
                   const std::vector<double> &w, const Matrix &m, kx_OBJ *out);
    int splinePiece(Entity &e, Piece &pc, double *fixedZ);
    // Curves given in a surface's parameter space.
    int hostSurface(Entity &e, Entity **surf);
    int uvMap(Entity &surf, double *uv, int depth = 0);
    int magnet(kx_OBJ surface, const double *uv, kx_OBJ *out);
    int curveOnSurface(Entity &e);
    int boundary(Entity &e);
    int projectOnto(kx_OBJ curve, kx_OBJ surface, kx_OBJ *out);
    int paramSnakes(Entity &c, Entity &surf, std::vector<kx_OBJ> &out);
    int surfaceObject(Entity &surf, kx_OBJ *out);
    // Snakes that bound a surface: the useful ones, in joining order, joined.
    int usefulTrimSnake(kx_OBJ snake, bool *keep);
    int filterTrimSnakes(std::vector<kx_OBJ> &snakes);
    int fixLoopOrder(std::vector<kx_OBJ> &snakes, double tol);
    int chainSnakes(bool closed, const std::vector<kx_OBJ> &in, std::vector<kx_OBJ> &out);
    int edgeSnakes(kx_OBJ surface, std::vector<kx_OBJ> &out);
    // Subfigures and their instances.
    int subfigure(Entity &e);
    int instantiate(Entity &def, const Matrix &place, Entity &e);
    int singularInstance(Entity &e);
    int rectangularArray(Entity &e);
    int circularArray(Entity &e);
    int pointSymbol(Entity &e, const Matrix &m, long ptr);
    void deleteUnreferenced();
    void instanceShape(Entity &e, double *copies, long *base);
    int checkInstanceCost();
    bool checkOf(Entity &e, uint32_t mask, int depth = 0);
    bool checkRefs(Entity &e, uint32_t mask, int depth);

private:
    int nurbPieces(Entity &c, bool space, std::vector<Piece> &out, int depth);
    int pieceSnake(const Piece &pc, kx_OBJ host, const std::function<void(const double *, double *)> &map,
                   std::vector<kx_OBJ> &out, bool record = false);
    int pieceForm(const Piece &pc, kx_OBJ host, const std::function<void(const double *, double *)> &map,
                  std::vector<kx_OBJ> &out);
    int planeTrims(Entity &plane, const std::vector<Entity *> &curves, kx_OBJ *patch,
                   std::vector<kx_OBJ> &snakes);
    int curveOf(Entity &parent, size_t i, kx_OBJ *out);
    int arcPiece(Entity &c, Piece &pc);
    int knotBoxSnakes(const Entity &surface, kx_OBJ base, const std::vector<Piece> &pieces,
                      std::vector<kx_OBJ> &snakes);
    int planePatch(const double *normal, const std::vector<Piece> &pieces, kx_OBJ *patch,
                   std::vector<kx_OBJ> &snakes);
    int planeSides(const double *p00, const double *p10, const double *p01, kx_OBJ *patch);
    int planeOverRange(const double *o, const double *u, const double *w, double lo[2], double hi[2],
                       kx_OBJ *patch);
    int boundedPlaneOfCurves(const std::vector<kx_OBJ> &curves, const double *p, const double *normal,
                             kx_OBJ *patch);
    int projectionPlane(const double *normal, kx_OBJ *out);
    int makeTrimSurf(kx_OBJ base, const std::vector<kx_OBJ> &snakes, const char *prefix, kx_OBJ *out);
    // Boundary representations: solids, shells, faces, loops and edges.
    int brepSolid(Entity &e);
    int shellFaces(Entity &shell, std::vector<kx_OBJ> &faces);
    int face(Entity &e);
    int revolvedFace(Entity &s, const std::vector<std::vector<Piece>> &loops, kx_OBJ *base,
                     std::vector<kx_OBJ> &snakes);
    int locationOf(long pointer, const Matrix &outer, double *out);
    int projectedSnakes(kx_OBJ base, const std::vector<Piece> &space, std::vector<kx_OBJ> &snakes);
    int pieceCurve(const Piece &pc, kx_OBJ *out);
    int loopPieces(Entity &loop, std::vector<Piece> &space, std::vector<Piece> &uv, bool *allUv);
    int edgePieces(Entity &list, long index, std::vector<Piece> &out);
    int vertexOf(long pointer, long index, double *p);
    int directionOf(long pointer, const Matrix &outer, double *d);
    bool real(const Entity &e, size_t i, double *v) const {
        return i < e.params.size() && !e.params[i].isString && parseReal(e.params[i].text, v);
    }
    bool integer(const Entity &e, size_t i, long *v) const {
        if (i >= e.params.size() || e.params[i].isString) return false;
        if (e.params[i].text.find_first_not_of(' ') == std::string::npos) {
            *v = 0;
            return true;
        }
        return parseInt(e.params[i].text, v);
    }
    void report(int kind, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0, intptr_t e = 0,
                intptr_t f = 0, intptr_t g = 0) {
        if (!opt_ || !opt_->report || !opt_->report->callback) return;
        tagKX_IGES_MESSAGE m;
        std::memset(&m, 0, sizeof m);
        m.kind = kind;
        m.words[0] = a;
        m.words[1] = b;
        m.words[2] = c;
        m.words[3] = d;
        m.words[4] = e;
        m.words[5] = f;
        m.words[6] = g;
        m.user = opt_->report->user;
        opt_->report->callback(&m);
    }
    int progress(int kind, int number) {
        if (!opt_ || !opt_->progress || !opt_->progress->callback) return 0;
        return opt_->progress->callback(kind, number, opt_->progress->user);
    }
    uint32_t flags() const { return opt_ ? opt_->flags : 0; }

    kx_MODEL model_;
    const tagKX_IGES_IMPORT *opt_;
    std::vector<std::string> start_;
    std::string globalText_;
    Global g_;
    std::vector<Entity> ents_;
    bool sawT_ = false, sawP_ = false;
    unsigned long counter_ = 0;
    bool checkNames_ = false;
    // Set while an object is made only to be tried: one in error is destroyed
    // again and leaves its supports where they are.
    bool trying_ = false;
    bool stop_ = false;
    // Set while the entities a parent only builds on are translated (the
    // axis and generatrix of a surface of revolution): their objects go to
    // the support layer instead of their level's.
    bool supportLayer_ = false;
    // The placement of the instance being made, applied after every
    // entity's own transformation; identity outside instancing.
    Matrix outer_;
    // The entities being translated with their composed transformations:
    // an entity's own transformation is current while it runs, so that the
    // children it translates are placed through it after their own.
    std::vector<std::pair<const Entity *, Matrix>> placing_;
    // The surface that parameter-space curves lie on while the curve of a
    // curve on a surface is made (other systems do not mark such curves).
    Entity *hostOverride_ = nullptr;
    int instanceDepth_ = 0;
    // Entities being translated, one inside the other.
    static constexpr int kMaxTranslateDepth = 200;
    // Offset surfaces one on the other that are made. Each evaluates the
    // one below it at its table's edges on a grid of twice the nodes in
    // each direction (the forward differences of its normals), so that the
    // work grows about four times with each level: a deeper chain is
    // refused with a word.
    static constexpr int kMaxOffsetSurfaceChain = 6;
    int translateDepth_ = 0;
    size_t instanceWork_ = 0;
    std::vector<signed char> checked_;
    // The object attributes of entity labels and subscripts, when asked for.
    s_AttributeDef *labelDef_ = nullptr, *subscriptDef_ = nullptr;
};

// Turns a piece to run the other way, over the same knot range.
void reversePiece(Reader::Piece &pc);
// The point of a piece at t (within its knots).
void piecePoint(const Reader::Piece &pc, double t, double *out);
// Cuts the chain of pieces of an edge's curve to run from the vertex a to
// the vertex b (points within tol of each other or of a piece's end are
// taken as the same); a closed chain may be run across its start.
void trimChain(std::vector<Reader::Piece> &chain, const double *a, const double *b, double tol);

} // namespace kxi

#endif
