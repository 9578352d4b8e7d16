// The command language: what one command line works with, and the shape of
// a verb's handler.
//
// The interpreter (command_interpreter.*) splits a line, looks its verb up
// in the verb table (verb_table.*: numbers, stored names and usage texts)
// and runs the handler that one of the verb groups below registers for that
// number. Each group lives in its own source file and answers a list of
// {verb number, handler} rows; the interpreter joins the lists once.
#pragma once

#include "document/token_string.h"

#include <kxkernel/kxkernel.h>

#include <QString>

#include <span>
#include <string>
#include <vector>

class CVzfDoc;
class CWireView;
class CVZGLView;
class QWidget;
class CommandInterpreter;

// What one call of the interpreter works with; built at the start of the
// call and discarded at its end.
struct CommandContext {
    CommandInterpreter *interp = nullptr; // command path, symmetry, messages
    QString line;                         // the line as given
    bool quiet = false;                   // no message boxes (files, automation, queue)
    bool fromAutomation = false;          // the line came from automation (developer verbs refused)
    std::vector<std::string> words;       // blank split; words[0] is the verb
    int n = 0;                            // word count, the verb included
    int verb = 0;                         // verb number 1..220
    QString verbName;                     // stored name without "~"
    CVzfDoc *doc = nullptr;               // active model document, or none
    kx_MODEL model = nullptr;             // its model
    int selectionAtEntry = 0;             // size of the current selection set at entry
    CWireView *wireView = nullptr;        // active view when it is a wireframe view
    CVZGLView *modelView = nullptr;       // active view when it is a model view
    QWidget *curvatureView = nullptr;     // active view when it is a curvature view
    std::vector<kx_OBJ> handles;          // objects collected by the verb
    CTokenString message;                 // starts as the history text
    int result = 0;                       // 0, 1 unknown verb, 2 no open model
    // The verb itself says whether it failed (File.Open knows whether the
    // model opened): the boxes it raised on a quiet run are notes of the
    // line, never its failure.
    bool outcomeKnown = false;
    // Asked between the steps of a long verb (a fit): true when the user
    // pressed Stop. None while no Stop dialog is shown.
    bool (*stopRequested)() = nullptr;

    // Word i as text, or "" past the end.
    const std::string &Word(int i) const;
    // A word as an object name: the words are the line's text in UTF-8,
    // while a model holds its names in the one-byte letters of its file,
    // as every other road (the dialogs, the views, automation) hands them
    // over. A letter beyond those bytes becomes "?", which no name holds.
    static QByteArray NameBytes(const std::string &word);
    // The object of the model whose name is the word, or null.
    kx_OBJ ObjectNamed(const std::string &word) const;
    // Sets result 2 and answers false when no document is open.
    bool NeedModel();
    // Answers present; otherwise fails the line with the reason: the verb
    // needs an active view of the kind ("wireframe", "model"), or this
    // display offers no OpenGL, so that no such view can be opened.
    bool NeedView(bool present, const char *kind);
};

// The language's one reader of numbers. A word is a number only as a
// whole, in the C notation whatever the locale: "12", "-3", "1.5",
// "2.5e-3". A word that is not one ("1,5", "1.5x", "", "abc") is never read
// as some other number: the readers below throw MalformedNumber, and the
// interpreter refuses the line whole, naming it. "*" reads as 0 where a
// verb reads a number in its place (the language's "default" word).
struct MalformedNumber {
    std::string word;
};
// Strict reads that answer false for a word that is not a number (a verb
// that tells numbers from names); an integer must be whole and within the
// range of int, a real finite.
bool ParseIntWord(const std::string &word, int &out);
bool ParseWideIntWord(const std::string &word, long long &out);
bool ParseRealWord(const std::string &word, double &out);
// Reads that throw MalformedNumber for a word that is not a number.
int IntWord(const std::string &word);
long long WideIntWord(const std::string &word);
double RealWord(const std::string &word);

using VerbHandler = void (*)(CommandContext &);

struct VerbHandlerRow {
    int verb;            // verb number of the verb table
    VerbHandler handler; // runs the verb
};

// The verb groups, one source file each. A group answers the handlers it
// has; a verb of the table without a handler answers that it is not
// available in this version.
std::span<const VerbHandlerRow> PathFileSettingsVerbs();   // verbs_path.cpp
std::span<const VerbHandlerRow> ViewDisplayVerbs();        // verbs_view.cpp
std::span<const VerbHandlerRow> SelectionVerbs();          // verbs_select.cpp
std::span<const VerbHandlerRow> ObjectLayerVerbs();        // verbs_object.cpp
std::span<const VerbHandlerRow> ModelQueryVerbs();         // verbs_query.cpp
std::span<const VerbHandlerRow> ExportVerbs();             // verbs_export.cpp
std::span<const VerbHandlerRow> ImportVerbs();             // verbs_import.cpp
std::span<const VerbHandlerRow> ReportVerbs();             // verbs_report.cpp (hydrostatics, weights, bevels, clearance)
std::span<const VerbHandlerRow> FittingVerbs();            // verbs_fit.cpp
std::span<const VerbHandlerRow> OffsetsIgesDxfVerbs();     // verbs_export_more.cpp
std::span<const VerbHandlerRow> Drawing2DVerbs();          // verbs_2d.cpp
std::span<const VerbHandlerRow> MeasurementVerbs();        // verbs_measure.cpp
std::span<const VerbHandlerRow> CheckCountVerbs();         // verbs_check.cpp
std::span<const VerbHandlerRow> FreezeKnotVerbs();         // verbs_freeze.cpp
std::span<const VerbHandlerRow> ModellingToolVerbs();      // verbs_tools.cpp
std::span<const VerbHandlerRow> TriMeshVerbs();            // verbs_trimesh.cpp
std::span<const VerbHandlerRow> ConformingVerbs();         // verbs_conform.cpp
std::span<const VerbHandlerRow> DiagnosticVerbs();         // verbs_diag.cpp
