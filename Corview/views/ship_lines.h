// The ship-lines preparation: the drawing parameters (kept program-wide),
// the model's contour sections written as a 3DA file and turned into the
// three-view 2DD drawing that the ShipLines view shows. Each document keeps
// its own private folder for the two files, removed with the document.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CVzfDoc;

struct ShipLinesParams {
    double xbody = 0;  // body plan division
    double bfac = 1.0; // body plan factor
    int style = 1;     // arrangement 1 to 6
    bool monochrome = false;
    int colour = 7;
};

// The parameters of the last preparation, shared by all models.
ShipLinesParams &ProgramShipLinesParams();

// The options the model's next preparation starts from (what its dialog
// shows first, what a preparation without the dialog uses).
ShipLinesParams ShipLinesOptions(CVzfDoc &doc);
// Sets them, as the dialog would (automation's ship-lines settings): the
// model's next preparation uses them.
void SetShipLinesOptions(CVzfDoc &doc, const ShipLinesParams &params);

// The dialog step: shows the parameters, false on Cancel.
using ShipLinesAsk = std::function<bool(ShipLinesParams &)>;

// Prepares the drawing. With ask set the dialog runs first (Cancel returns
// false and changes nothing); messages go to the document's host. True
// otherwise, also when the drawing came out empty (the view then shows an
// empty sheet).
bool MakeShipLines(CVzfDoc &doc, const ShipLinesAsk &ask);

// The document's current drawing file (empty before the first preparation).
QString ShipLinesDrawingPath(const CVzfDoc &doc);
// The section list of the last preparation.
std::vector<kx_OBJ> ShipLinesSections(const CVzfDoc &doc);
// Forgets the document's drawing and removes its files.
void RemoveShipLines(const CVzfDoc &doc);

// The parameters a model's "ShipLines" post line gives over defaults, and the
// sections it names in place of the first entries of the list; warnings in
// words for what it could not take.
void ApplyShipLinesPostLine(kx_MODEL model, const QString &line, ShipLinesParams &params,
                            std::vector<kx_OBJ> &sections, QStringList *warnings);
// The first post line of the model that begins with word, or empty.
QString FindModelPostLine(kx_MODEL model, const QString &word);
