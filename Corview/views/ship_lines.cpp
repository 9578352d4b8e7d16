/*
 * Prepares a ship lines drawing for a document and remembers where it is. MakeShipLines collects
 * the sections, settles the options, writes the visible objects to an intermediate 3DA file and
 * converts that into a 2DD drawing, whose path ShipLinesDrawingPath then gives out. The state is
 * kept per document in a map beside the documents, while the options are one set shared by the
 * whole program. Failures are told to the user through the document's host, not through the return
 * value.
 */
#include "views/ship_lines.h"
#include "document/atomic_file.h"

#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "views/drawn_exports.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace {

// An empty drawing means there is none to show, whether it was not yet made, failed or was
// removed.
struct DocShipLines {
    bool prepared = false;
    bool chosen = false; // a client set the options before the first preparation
    // Created by the first preparation. QTemporaryDir deletes its directory when destroyed, so
    // erasing the state takes the files along.
    std::unique_ptr<QTemporaryDir> dir;
    QString drawing;
    // Raised for each drawing attempted, so a rebuild writes under a new name: VZF1.2DD, then
    // VZF2.2DD.
    int serial = 0;
    std::vector<kx_OBJ> sections;
};

// A std::map leaves references to its other entries valid when one is added or erased, so
// MakeShipLines can hold on to its state while the user is asked for options.
std::map<const CVzfDoc *, DocShipLines> &States() {
    static std::map<const CVzfDoc *, DocShipLines> states;
    return states;
}

// The connection is made together with the entry, hence once per document. When destroyed is
// emitted the CVzfDoc part is already gone, so the handler uses the pointer merely as a key.
DocShipLines &StateOf(CVzfDoc &doc) {
    auto &states = States();
    auto it = states.find(&doc);
    if (it == states.end()) {
        it = states.emplace(&doc, DocShipLines()).first;
        // The files go with the document.
        QObject::connect(&doc, &QObject::destroyed,
                         [key = static_cast<const CVzfDoc *>(&doc)] { States().erase(key); });
    }
    return it->second;
}

ShipLinesParams StartingParams(CVzfDoc &doc, const DocShipLines &state, std::vector<kx_OBJ> &sections,
                               QStringList *warnings);

} // namespace

// Returned by reference, so callers write through it. A document already prepared starts from
// whatever was stored here last, for whichever document that was.
ShipLinesParams &ProgramShipLinesParams() {
    static ShipLinesParams params;
    return params;
}

namespace {

// The options a preparation starts from: those of the last preparation
// (or those a client set), else the model's own: the body division at the
// middle of the model, then what its post line gives, which may also name
// the sections.
ShipLinesParams StartingParams(CVzfDoc &doc, const DocShipLines &state, std::vector<kx_OBJ> &sections,
                               QStringList *warnings) {
    kx_MODEL model = doc.Model();
    ShipLinesParams params;
    // The post line is read before the first preparation even when a client chose the options,
    // because it can also name sections; its option values are then replaced below.
    if (!state.prepared && model) {
        BBox box{};
        // A model reaching from x = -20 to x = 100 is divided at 40.
        if (kx_GetModelBBox(model, 0, &box)) params.xbody = (box.min[0] + box.max[0]) / 2;
        const QString post = FindModelPostLine(model, QStringLiteral("ShipLines"));
        if (!post.isEmpty()) ApplyShipLinesPostLine(model, post, params, sections, warnings);
    }
    if (state.prepared || state.chosen) params = ProgramShipLinesParams();
    return params;
}

} // namespace

// Answers what a preparation would start from without making one; the sections are dropped and the
// post line's warnings are not reported.
ShipLinesParams ShipLinesOptions(CVzfDoc &doc) {
    std::vector<kx_OBJ> sections;
    return StartingParams(doc, StateOf(doc), sections, nullptr);
}

void SetShipLinesOptions(CVzfDoc &doc, const ShipLinesParams &params) {
    ProgramShipLinesParams() = params;
    // Lets these options win over the model's own even before the first preparation.
    StateOf(doc).chosen = true;
}

// The first word has to match exactly, case included, and the first such line wins. The kernel's
// null line ends the search, and an empty string is returned.
QString FindModelPostLine(kx_MODEL model, const QString &word) {
    for (int i = 0;; ++i) {
        const char *line = kx_GetModelPostLine(model, i);
        if (!line) return {};
        const QString text = QString::fromLatin1(line);
        if (text.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0) == word) return text;
    }
}

// Fields go by position: colour, style, body division, bfac, then the names in braces. Fields
// missing at the end leave p as it was. "ShipLines 4 2 50 1 { A B }" gives monochrome in colour 4,
// style 2, xbody 50, bfac 1 and sections A and B.
void ApplyShipLinesPostLine(kx_MODEL model, const QString &line, ShipLinesParams &p,
                            std::vector<kx_OBJ> &sections, QStringList *warnings) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Text that is no number reads as 0, so a colour of that kind turns monochrome off and sets
    // colour 7.
    auto number = [&](int i) { return w.value(i).toLatin1().toDouble(); };
    if (w.size() > 1) {
        const int colour = int(number(1));
        p.monochrome = colour > 0;
        p.colour = colour > 0 ? colour : 7;
    }
    if (w.size() > 2) {
        const int style = int(number(2));
        if (style >= 1 && style <= 6) {
            p.style = style;
        } else {
            // A style outside the six arrangements would draw nothing
            // sensible: the first one is taken instead.
            p.style = 1;
            if (warnings)
                *warnings << QStringLiteral("ShipLines post line: style %1 is not 1 to 6; style 1 is used.")
                                 .arg(w.value(2));
        }
    }
    if (w.size() > 3) p.xbody = number(3);
    if (w.size() > 4) p.bfac = number(4);
    if (w.size() > 5 && w.value(5) != QLatin1String("{") && warnings)
        *warnings << QStringLiteral("ShipLines post line: \"{\" expected before the section names.");
    // Named sections replace the collected ones from the front and the rest stay: A, B, C with X
    // and Y named becomes X, Y, C. A name that is unknown or not of the contours class is skipped
    // without using up a place.
    size_t next = 0;
    for (int i = 6; i < w.size() && w[i] != QLatin1String("}"); ++i) {
        kx_OBJ o = kx_GetObjectFromName(model, w[i].toLatin1().constData());
        if (!o || kx_GetObjectClass(o) != KX_CLASS_CONTOURS) continue;
        if (next < sections.size())
            sections[next] = o;
        else
            sections.push_back(o);
        ++next;
    }
}

// Returns false when there is no model or the user declines. True means the preparation went
// ahead, not that it succeeded: an empty ShipLinesDrawingPath shows that no drawing was made.
bool MakeShipLines(CVzfDoc &doc, const ShipLinesAsk &ask) {
    kx_MODEL model = doc.Model();
    if (!model) return false;
    DocShipLines &state = StateOf(doc);
    std::vector<kx_OBJ> sections;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) > 0 && kx_GetObjectSubClass(o) == 'x' && kx_GetObjectVis(o) > 0 &&
            kx_IsOnEnabledLayer(o))
            sections.push_back(o);
    QStringList warnings;
    ShipLinesParams params = StartingParams(doc, state, sections, &warnings);
    for (const QString &w : warnings)
        doc.Host().Tell(w, kAskWarning);
    // Declining leaves the previous drawing and the stored options untouched, because nothing has
    // been changed yet.
    if (ask && !ask(params)) return false;
    // The ask callback may have changed the style, so it is checked again before being stored.
    if (params.style < 1 || params.style > 6) params.style = 1;

    BusyScope busy(doc.Host());
    ProgramShipLinesParams() = params;
    // Set before any file is written, so a failed attempt still keeps its options for the next
    // one.
    state.prepared = true;
    state.sections = sections;
    if (!state.drawing.isEmpty()) QFile::remove(state.drawing);
    state.drawing.clear();
    if (!state.dir)
        state.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vezrawin-XXXXXX"));
    if (!state.dir->isValid()) {
        doc.Host().Tell(QStringLiteral("Could not create file SHIPLINS.3DA."));
        return true;
    }
    // The document names the drawing only once it is written: a rebuild
    // that fails leaves no name of a file that is not there.
    const QString target = state.dir->filePath(QStringLiteral("VZF%1.2DD").arg(++state.serial));
    const QString lines = state.dir->filePath(QStringLiteral("shiplins.3da"));
    const QByteArray lines8 = QFile::encodeName(lines);
    const int rc = kx_gl_Write3DAOfVisibleObjects(model, params.monochrome, params.colour, params.style,
                                                  sections, lines8.constData());
    if (rc == 1 || rc == 3) {
        doc.Host().Tell(QStringLiteral("Could not create file SHIPLINS.3DA."));
        return true;
    }
    if (rc == 2) {
        doc.Host().Tell(QStringLiteral("SHIPLINS.3DA file is empty; ShipLines view will be too.\nLikely "
                                       "cause: No visible surfaces or contours."));
        return true;
    }
    AtomicStream drawing(target);
    FILE *out = drawing.open();
    if (!out) {
        doc.Host().Tell(QStringLiteral("Could not open .2DD temp file for ShipLines."));
        return true;
    }
    const int made = kx_Make2DDDrawing(lines8.constData(), params.bfac, params.xbody, params.monochrome,
                                       params.colour, params.style, out);
    // The stream is committed only if the conversion returned 0; after another code, drawing stays
    // empty.
    const bool closed = made == 0 && drawing.commit();
    QFile::remove(lines);
    if (closed) state.drawing = target;
    if (made == 1 || made == 3)
        doc.Host().Tell(QStringLiteral("Could not read file SHIPLINS.3DA."));
    else if (made == 2)
        doc.Host().Tell(
            QStringLiteral("ShipLines view is empty. Likely cause:\n No visible surfaces or contours."));
    else if (made != 0 || !closed)
        doc.Host().Tell(QStringLiteral("Could not open .2DD temp file for ShipLines."));
    return true;
}

QString ShipLinesDrawingPath(const CVzfDoc &doc) {
    auto it = States().find(&doc);
    return it == States().end() ? QString() : it->second.drawing;
}

// Hands out a copy of the sections recorded by the last preparation that went ahead, even if its
// drawing failed.
std::vector<kx_OBJ> ShipLinesSections(const CVzfDoc &doc) {
    auto it = States().find(&doc);
    return it == States().end() ? std::vector<kx_OBJ>() : it->second.sections;
}

// Options, sections and the temporary directory stay, so a later preparation carries on from them.
void RemoveShipLines(const CVzfDoc &doc) {
    auto it = States().find(&doc);
    if (it == States().end()) return;
    if (!it->second.drawing.isEmpty()) QFile::remove(it->second.drawing);
    it->second.drawing.clear();
}
