// 2-D output of a wireframe view: each object is drawn once more through the
// view's own object step with OpenGL in feedback mode, and the feedback
// stream, cut into polylines and point groups by the pass-through codes,
// becomes 2DD records. Colours come back from the vertex colours through
// the sixteen-colour palette.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

class CKXWireView;

// The export state of one run.
struct Export2DState {
    float pointSize = 1.0f;   // radius factor of the octagons of points
    float origin[2] = {0, 0}; // window position of the model origin
    float scale = 1.0f / 64;  // drawing units per window pixel
    float sign[2] = {1, 1};   // turns window x and y into the model's own directions
    FILE *out = nullptr;
    int counter = 0;
    int drawn = 0;        // records of what the feedback drew (colours, points, lines)
    bool failed = false;  // a record could not be written
    int skipped = 0;      // objects whose feedback never fitted
    QStringList messages; // what went wrong, in words
};

// Results of Export2DD.
enum Export2DResult {
    k2DExported = 1,
    k2DCannotCreate = 0, // the file cannot be created or written
    k2DNoScale = -1,     // the view gives no scale (zero unprojection distance)
    k2DNoContext = -2,   // the view has no drawing context
    k2DNothingDrawn = -3 // no object chosen draws anything in the view (the reason in messages)
};

// Writes what the view shows (scope 0 every visible object, 1 the
// document's selection) as a 2DD drawing at path, through a temporary file
// renamed into place. messages (may be null) receives the failures in words.
// A drawing for another CAD program (forExchange) leaves out the view's axes,
// which are a screen aid, and, in a view along a coordinate axis, keeps the
// model's own coordinates: a profile's x is the model's x even where the
// view shows the bow on the right.
int Export2DD(CKXWireView *view, const QString &path, const QString &title, int scope, float pointSize,
              QStringList *messages = nullptr, bool forExchange = false);

// The default tolerance of the view's poly-arc drawings: a ten-thousandth of
// the model's size, in the units of the drawing Export2DD writes. An
// orthographic drawing is in model units; a perspective one is in window
// pixels over 64, where the model's size is taken in pixels at the centre of
// its box, so that one picture gets one tolerance whatever the model's units.
double PolyArcDefaultTolerance(CKXWireView *view);
// A length of the model (a tolerance typed by the user) in the drawing's
// units of the view: itself in an orthographic view; in a perspective one,
// the window's pixels across it at the model's centre, over 64.
double PolyArcToleranceInDrawing(CKXWireView *view, double inModelUnits);

// The point size a view's 2-D exports offer: 1 until an export of the view
// is given another.
float ViewExportPointSize(const CKXWireView *view);
void SetViewExportPointSize(CKXWireView *view, float size);

// Appends one object's records (the view's context current, its matrices
// loaded).
void Write2DDObject(CKXWireView *view, kx_OBJ object, Export2DState &state);

// The feedback walk on its own: the values of a GL_3D_COLOR feedback buffer
// (RGBA) turned into records of one object on layer. Exposed for tests.
void Walk2DDFeedback(const float *values, int count, int layer, Export2DState &state);

// The palette index nearest an RGB colour (components 0 to 1).
int NearestPaletteIndex(float r, float g, float b);
