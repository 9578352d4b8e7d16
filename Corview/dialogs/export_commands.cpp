/*
 * Takes the export commands from menu to saved file, and opens the Ship Lines view. A 3-D export
 * asks for options, switches the evaluation mode, writes into a temporary folder, and only then
 * lets the user save the result under a chosen name. The POV and 2-D exports work from a view
 * instead of a document and ask for the file name before they write. The last choices live in
 * file-level variables, so one export sets the starting options of the next. The functions share
 * their result codes: 0 for done, 2 for failure and 53 for cancelled.
 */
#include "dialogs/export_commands.h"
#include "document/regular_file.h"

#include "commands/command_table.h"
#include "dialogs/export_options_dlg.h"
#include "dialogs/import_dxf_dlg.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/doc_host.h"
#include "document/export_stream.h"
#include "document/iges_export.h"
#include "document/program_settings.h"
#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "document/dxf_options.h"
#include "views/drawn_exports.h"
#include "views/feedback_2d.h"
#include "views/two_dd_view.h"
#include "views/view_host.h"

#include "views/wire_view.h"
#include <platform/profile.h>

#include <kxkernel/evaluation.h>
#include <kxkernel/iges.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>
#include <kxkernel/vecmath.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The tolerance offered by the NBS, IGES and PNL options: with twice the
// model's decimal places, and never fewer than show its first two
// significant digits, so that a model of few places (millimetres at 0
// places) is offered its size's tolerance and not 0.
QString ToleranceText(double value, int places) {
    // With 3 places, 0.05 needs 3 decimals for two digits but gets the minimum of 6: "0.050000".
    // With 0 places, 0.0005 gets 1 + 4 = 5 decimals: "0.00050". The inner max keeps the upper
    // limit from falling below the lower one when the places are many, which clamp does not allow.
    int decimals = 2 * std::max(places, 0);
    // The logarithm needs a positive finite value; zero is printed with the plain number of
    // decimals.
    if (value > 0 && std::isfinite(value))
        decimals = std::clamp(1 - int(std::floor(std::log10(value))), decimals, std::max(decimals, 17));
    return QString::asprintf("%.*f", decimals, value);
}

// One row serves both the binding of the menu path and the run of the export, which finds it by
// id. A new format needs a row here and a case in the switch of OnFileExport3D. The extension
// keeps its dot because it is appended to a file name as it stands.
struct ExportRow {
    int id;
    const char *name; // menu path of the command table
    const char *ext;
    const char *filter;
    const char *label; // history label; empty: no history line
};

// The VRML export writes its own history text (not the DXF one).
const ExportRow kRows[] = {
    {kExport3DA, "File/Export 3D/3DA Wireframe", ".3DA", "Norvane 3D (*.3DA)", "3DA Wireframe: "},
    {kExportDXF3D, "File/Export 3D/DXF", ".DXF", "AutoCAD DXF (*.DXF)", "DXF Wireframe: "},
    {kExportNBS, "File/Export 3D/NBS Objects", ".NBS", "Norvane NURBS (*.NBS)", "NBS: "},
    {kExportPAT, "File/Export 3D/PAT Meshes", ".PAT", "Norvane patch (*.PAT)", "PAT: "},
    {kExportRUL, "File/Export 3D/RUL Surfaces", ".RUL", "Norvane ruling (*.RUL)", "RUL: "},
    {kExportVRML, "File/Export 3D/VRML Surfaces", ".WRL", "VRML Surfaces (*.WRL)", "VRML Surfaces: "},
    {kExportSTL, "File/Export 3D/STL Surfaces", ".STL", "STL Surfaces (*.STL)", ""},
    {kExportPNL, "File/Export 3D/PNL Surfaces", ".PNL", "PNL Triangles (*.PNL)", ""},
    {kExportIGES, "File/Export 3D/IGES Objects", ".IGS", "IGES NURBS (*.IGS)", "IGES: "},
};

// Choices kept for as long as the program runs.
int g_scope = -1;
// Changes only when the dialog offered symmetry images, so exporting an asymmetric model does not
// lose the choice.
bool g_symmetry = false;
// 1 is binary, 0 is text and -1 means not chosen yet. It decides the starting type only when there
// are no program settings to ask.
int g_binarySTL = -1;

// Null without a current view host. The exports then act as if whole-model output and the save
// messages were both on.
const ProgramSettings *Settings() {
    ViewHost *host = ViewHost::Current();
    return host ? &host->Settings() : nullptr;
}

bool IsSymmetric(kx_MODEL model) {
    const int32_t *sym = kx_GetModelSymmetry(model);
    return sym && sym[0] != 0;
}

// Switches the model's evaluation for the export and back.
class ModeSwitch {
public:
    // Mode 0 is table evaluation and 1 is accurate evaluation. A negative choice, or the mode
    // already in force, changes nothing, and then the destructor has nothing to undo.
    ModeSwitch(CVzfDoc &doc, int chosen, bool stay) : m_doc(doc), m_stay(stay) {
        kx_MODEL m = doc.Model();
        const int current = kx_GetUseEvalTable(m, 4) ? 0 : 1;
        if (chosen < 0 || chosen == current) return;
        // The whole mask is saved before the document changes it, since the destructor restores
        // the mask and not just the mode.
        m_mask = kx_GetUseEvalTable(m, 0);
        // The document's own switches, accurate evaluation with the
        // confirmation its menu item asks for.
        if (chosen == 1) {
            doc.ToggleAccurateEvaluation(true);
            // When accurate evaluation did not come on, m_switched stays false and the export goes
            // on in the mode it had.
            if (!doc.AccurateEvaluation()) return;
        } else {
            doc.UseTableEvaluation();
        }
        m_switched = true;
    }
    // The end of the object's life restores the mode, so early returns are covered too. With stay
    // set, the new mode is left in force.
    ~ModeSwitch() {
        if (m_switched && !m_stay) Set(m_mask);
    }

private:
    void Set(int mask) {
        kx_SetUseEvalTable(m_doc.Model(), mask);
        // The mask is set first. Objects evaluated in the export's mode are then invalidated, and
        // the views are refreshed last so that they draw from the restored mode.
        kx_InvalidateAllObjects(m_doc.Model());
        m_doc.RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    // Held by reference, so the document must outlive this object.
    CVzfDoc &m_doc;
    bool m_stay;
    bool m_switched = false;
    int m_mask = 0;
};

} // namespace

// The STL report begins with what it means for the file, in words: the
// writer's lines that follow list each free boundary point.
void PrefaceStlReport(const QString &report, const QString &stlFile) {
    QFile f(report);
    // A report that cannot be opened is left as it is, without the introduction.
    if (!OpenRegularRead(f)) return;
    const QByteArray lines = f.readAll();
    // Closed before the same path is written again below.
    f.close();
    const QRegularExpression count(QStringLiteral("WRITESTL: (\\d+) free vertices"));
    // Latin-1 gives every byte a character, so the search works whatever bytes the report holds.
    const QRegularExpressionMatch m = count.match(QString::fromLatin1(lines));
    QString text;
    if (m.hasMatch()) {
        // The line "WRITESTL: 12 free vertices" puts 12 into the text. Without such a line the
        // report is taken to list no free points.
        text = QStringLiteral(
                   "The STL file %1 was written, but %2 points on the edges of its surfaces meet no "
                   "neighbouring surface. There the triangles do not join: the hull in the file is open "
                   "(not watertight), and programs that need a closed solid (volume, 3-D printing) will "
                   "find holes along those edges. Open edges at the deck or sheer and at the centre plane "
                   "of a half hull are expected; elsewhere make the neighbouring surfaces share their "
                   "edges and divisions, or repair the file. The points are listed below.\n\n")
                   .arg(QFileInfo(stlFile).fileName(), m.captured(1));
    } else {
        text = QStringLiteral("The STL file %1 was written; every point on the edges of its surfaces "
                              "meets a point of a neighbouring surface (the points are compared, not "
                              "the facets between them).\n\n")
                   .arg(QFileInfo(stlFile).fileName());
    }
    // The writer's lines follow byte for byte; only the introduction is encoded here.
    const QByteArray all = text.toUtf8() + lines;
    QString why;
    WriteFileAtomically(report, all.constData(), size_t(all.size()), &why);
}

// Runs one 3-D export from options to report. Besides 0, 2 and 53 it passes on the codes of the
// content check and of the writers. It also returns 0 when DXF or IGES finds nothing to export,
// after telling the user, so 0 alone does not prove that a file exists.
int OnFileExport3D(CVzfDoc &doc, int commandId, QWidget *parent) {
    const ExportRow *row = nullptr;
    for (const ExportRow &r : kRows)
        if (r.id == commandId) row = &r;
    kx_MODEL model = doc.Model();
    if (!row || !model) return 2;
    const ProgramSettings *settings = Settings();
    // The program's setting decides the scope for the first export of a run; after that the last
    // choice stands. Scope 0 is the visible model and 1 the selection set.
    if (g_scope < 0) g_scope = !settings || settings->wholeModelOutput ? 0 : 1;
    const bool saveDialogs = !settings || settings->saveDialogs;
    // Despite the name, 1 means that accurate evaluation is on. These are the values ModeSwitch
    // takes.
    const int fastNow = kx_GetUseEvalTable(model, 4) ? 0 : 1;

    if (commandId == kExportIGES && kx_GetModelUnits(model) == 0)
        doc.Host().Tell(
            QStringLiteral("This model has no units specified,\nthe IGES file will default to millimeters."));
    // The options.
    int saveMode = fastNow, scope = g_scope;
    // These starting values stand for whatever the format's own dialog does not ask.
    bool stay = false, symmetry = g_symmetry;
    double tolerance = 0;
    bool allTriangles = false, textForm = true;
    int kinds = 0, layerMode = 1, surfaceFormat = 0;
    // Puts the shared options into a dialog. The remembered symmetry choice is ticked only where
    // images are allowed, so otherwise the export runs without them.
    auto fill = [&](CExportOptionsDlg &d, bool symmetryAllowed) {
        d.m_saveMode = fastNow;
        d.m_objectsToExport = g_scope;
        d.m_symmetryImages = symmetryAllowed && g_symmetry;
        d.m_symmetryAllowed = symmetryAllowed;
    };
    // Runs only after OK, so a cancelled dialog leaves the remembered scope and symmetry alone.
    auto take = [&](CExportOptionsDlg &d) {
        saveMode = d.m_saveMode;
        scope = g_scope = d.m_objectsToExport;
        stay = d.m_stayInMode;
        symmetry = d.m_symmetryImages;
        if (d.m_symmetryAllowed) g_symmetry = d.m_symmetryImages;
    };
    // These three share a dialog because each needs a tolerance; the caption and the triangle
    // option tell them apart.
    if (commandId == kExportNBS || commandId == kExportPNL || commandId == kExportIGES) {
        CExportNBSDlg d(parent);
        fill(d, IsSymmetric(model));
        if (commandId == kExportIGES) d.m_caption = QStringLiteral("IGES Export Options");
        if (commandId == kExportPNL) {
            d.m_caption = QStringLiteral("PNL Export Options");
            d.m_allTrianglesAllowed = true;
        }
        const int p = kx_GetModelPlaces(model);
        // A model whose extent overflows offers no tolerance of its size:
        // the field shows 0 so that OK is taken and the writer gives its own
        // reason for refusing values that large.
        const double suggested = kx_GetModelSize(model) * 5e-6;
        // A model of size 1000 with 2 places is offered 1000 * 5e-6 = 0.005, shown as "0.0050".
        d.m_tolerance = ToleranceText(std::isfinite(suggested) ? suggested : 0.0, p);
        if (d.exec() != QDialog::Accepted) return 53;
        take(d);
        tolerance = d.m_toleranceValue;
        allTriangles = d.m_allTriangles;
    } else if (commandId == kExportDXF3D) {
        CExport3dDXFDlg d(model, parent);
        fill(d, IsSymmetric(model));
        if (d.exec() != QDialog::Accepted) return 53;
        take(d);
        // May be 0 when no kind of object was chosen; the DXF case below then refuses to write.
        kinds = d.Kinds();
        layerMode = d.m_layerMode;
        surfaceFormat = d.m_surfaceFormat;
    } else if (commandId == kExportSTL) {
        CSTLOptionsDlg d(parent);
        fill(d, IsSymmetric(model));
        // The file type starts from the program's setting; a change is
        // kept there and in the profile for the next run.
        const int current = settings ? (settings->binarySTL ? 1 : 0) : std::max(g_binarySTL, 0);
        d.m_fileType = current;
        if (d.exec() != QDialog::Accepted) return 53;
        take(d);
        g_binarySTL = d.m_fileType;
        if (d.m_fileType != current)
            if (ViewHost *host = ViewHost::Current()) {
                // The live settings and the profile are changed together, so this run and the next
                // agree. An unchanged type writes nothing.
                host->ChangeableSettings().binarySTL = d.m_fileType == 1;
                host->SettingsProfile().writeYesNo(QStringLiteral("Settings"), QStringLiteral("BinarySTL"),
                                                   d.m_fileType == 1);
                host->SettingsProfile().sync();
            }
        textForm = d.m_fileType == 0;
    } else {
        CExportOptionsDlg d(parent);
        // Ruling files are not offered symmetry images, even for a symmetric model.
        fill(d, commandId != kExportRUL && IsSymmetric(model));
        if (d.exec() != QDialog::Accepted) return 53;
        take(d);
    }

    // The folder and its contents are removed when the function returns, so a failed or cancelled
    // export leaves nothing behind. What must last has to be copied out before then.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vezrawin-XXXXXX"));
    if (!temp.isValid()) return 2;
    // For a 3DA export the name is "~VZ.3DA".
    const QString file = temp.filePath(QStringLiteral("~VZ") + QLatin1String(row->ext));
    BusyScope busy(doc.Host());
    int code = 0;
    // Stays empty except for IGES, the one format here whose file is written again once the user
    // has chosen its name.
    std::function<QString(const QString &)> writeAgain;
    // The evaluation mode holds until the file is saved (a format written
    // again under the chosen name is written in the same mode).
    std::optional<ModeSwitch> mode;
    {
        // PNL passes -1, so the mode picked in its dialog is not applied and the model keeps its
        // present evaluation.
        mode.emplace(doc, commandId == kExportPNL ? -1 : saveMode, stay);
        switch (commandId) {
        case kExport3DA:
            // A code other than 0 skips the writer and goes on to the report at the end, which
            // gives the reason.
            code = DocExport::CheckExportContent(doc, scope, 3);
            if (code == 0) code = DocExport::Export3DA(doc, file, scope, symmetry);
            break;
        case kExportDXF3D: {
            std::vector<kx_OBJ> objects = DocExport::ScopeObjects(doc, scope);
            bool any = false;
            for (kx_OBJ o : objects) {
                const int c = kx_GetObjectClass(o);
                any = any || c == 1 || c == 2 || c == 3 || c == 4 || c == 7;
            }
            // An empty choice of kinds gets the same message as a scope with no suitable object.
            if (!any || kinds == 0) {
                doc.Host().Tell(scope == 0
                                    ? QStringLiteral("The visible model contains no \nobjects that qualify "
                                                     "for DXF export.")
                                    : QStringLiteral("The selection set contains no \nobjects that "
                                                     "qualify for DXF export."));
                // Leaving here destroys the optional, which puts the evaluation mode back, and
                // removes the temporary folder.
                return 0;
            }
            // The release and the spline form the document keeps (set by
            // DXFversion): R12 with polylines until changed.
            const DxfOptions &dxf = DxfOptionsOf(&doc);
            // The last argument is inverted: 0 when the document asks for splines and 1 when it
            // does not.
            code = DocExport::ExportDXFList(file, objects, kinds, layerMode, surfaceFormat == 1, symmetry,
                                            dxf.kind, dxf.splines ? 0 : 1);
            break;
        }
        case kExportNBS:
            code = DocExport::CheckExportContent(doc, scope, 2);
            // The program's fix-up level, as the Model object's export
            // writes it (~SetNURBFixup changes it).
            if (code == 0)
                code = DocExport::ExportNBS(doc, file, scope, symmetry, tolerance, 0, doc.Env().settings.nurbsFixup);
            break;
        case kExportPAT:
            code = DocExport::ExportPAT(doc, file, scope, symmetry, 0);
            break;
        case kExportRUL:
            code = DocExport::ExportRUL(doc, file, scope, symmetry);
            break;
        case kExportVRML:
            code = DocExport::ExportVRML(doc, file, scope, symmetry);
            break;
        case kExportSTL:
            // The writer also leaves its report in the temporary folder; it is picked up after the
            // file has been saved.
            code = DocExport::ExportSTL(doc, file, temp.filePath(QStringLiteral("~VZF.rpt")), scope, symmetry,
                                        textForm);
            break;
        case kExportPNL:
            code = DocExport::ExportPNL(doc, file, scope, symmetry, allTriangles, tolerance);
            break;
        case kExportIGES: {
            std::vector<kx_OBJ> objects = DocExport::ScopeObjects(doc, scope);
            bool any = false;
            for (kx_OBJ o : objects) {
                const int c = kx_GetObjectClass(o);
                // One object of class 1, 2 or 3 is enough to go on, and the whole list is then
                // handed to the writer.
                any = any || c == 1 || c == 2 || c == 3;
            }
            if (!any) {
                doc.Host().Tell(
                    scope == 0
                        ? QStringLiteral("No points, curves, or surfaces are visible in the model.")
                        : QStringLiteral("There are no points, curves, or surfaces in the selection set."));
                return 0;
            }
            // The global section names the file: written again under the
            // name the user chooses (its last component, no folders).
            writeAgain = [=, &temp](const QString &chosenName) {
                // A choice of "/models/hull.IGS" is written as "hull.IGS" inside the temporary
                // folder, not at the chosen place. The folder is captured by reference, so the
                // function must not be called after temp is gone; the other values are copies.
                const QString target = temp.filePath(QFileInfo(chosenName).fileName());
                IgesExportRequest request;
                request.objects = objects;
                request.path = target;
                request.tolerance = tolerance;
                request.symmetric = symmetry != 0;
                // Cleared first, so that a reason left by an earlier failure is not reported for
                // this one.
                DocExport::SetLastError(QString());
                QString why;
                WriteModelIges(model, request, &why);
                // The writer puts the file in place only when every write
                // succeeded; an object that failed is left out of a written
                // file. A file not written keeps the writer's reason.
                if (!QFile::exists(target)) {
                    DocExport::SetLastError(why);
                    return QString();
                }
                return target;
            };
            // The first pass writes under the temporary name and shows whether the export works
            // before the user is asked for a file.
            code = writeAgain(file).isEmpty() ? 2 : 0;
            // The tolerance report belongs to a file that was written; a
            // refused one is reported with its reason instead.
            if (code == 0) {
                CIGESExportError warning(parent);
                warning.ReportTolerances(objects, tolerance);
            }
            break;
        }
        }
    }
    // Only a file that was written is offered for saving.
    QString chosen;
    // The existence test catches a writer that returned 0 but left no file.
    const bool offer = code == 0 && QFile::exists(file);
    if (offer)
        code = DocExport::SaveExportAs(doc, file, QString::fromLatin1(row->filter),
                                       QString::fromLatin1(row->ext), &chosen, writeAgain);
    // The mode must hold through SaveExportAs, which is given writeAgain, and is put back before
    // the messages and the STL report appear.
    mode.reset();
    // A cancelled save ends quietly, with no report and no history line.
    if (code == 53) return code;
    // A writer that could not write names the file it was writing.
    DocExport::ReportExportResult(doc, QString::fromLatin1(row->label),
                                  chosen.isEmpty() && code == 2 ? file : chosen, code, saveDialogs);
    if (code == 0 && commandId == kExportSTL) {
        // The report goes to the current directory because the temporary folder does not outlive
        // this function.
        const QString copy = QDir::current().filePath(QStringLiteral("%STL-rpt.txt"));
        QString why;
        const QString raw = temp.filePath(QStringLiteral("~VZF.rpt"));
        // The introduction is added before the copy is made, so the kept report has it too.
        PrefaceStlReport(raw, chosen);
        if (CopyFileAtomically(raw, copy, &why)) {
            CSTLReportDlg report(parent);
            report.m_reportFile = copy;
            report.exec();
        }
    }
    return code;
}

// The handlers hold the host by reference, so it must live as long as the table can call them.
void BindExport3DCommands(DocHost &host) {
    CommandTable &t = CommandTable::Program();
    t.Bind(QStringLiteral("View/Ship Lines"), [&host](CommandCall &call) {
        // Automation names its model; the menu works on the active one.
        if (CVzfDoc *d = call.quiet && call.doc ? call.doc : host.ActiveDocument())
            OpenShipLinesView(host, d, call.quiet);
        else
            call.Fail(kCommandNeedsModel);
    });
    // Bound apart from the rows below because it needs a wireframe view, whose camera goes into
    // the file.
    t.Bind(QStringLiteral("File/Export 3D/POV Triangles"), [&host](CommandCall &call) {
        if (CWireView *v = host.ActiveWireView())
            OnExportPOV(v, host.DialogParent());
        else
            call.Fail(kCommandNeedsModel);
    });
    const std::pair<const char *, int> twoD[4] = {{"File/Export 2D/2DD", 32972},
                                                  {"File/Export 2D/DXF", 32973},
                                                  {"File/Export 2D/2DA", 33069},
                                                  {"File/Export 2D/DXF (PolyArcs)", 33225}};
    // Each handler takes its own copy of id: the array is gone by the time a command runs, and
    // C++17 does not let a structured binding be captured by its plain name.
    for (const auto &[name, id] : twoD)
        t.Bind(QLatin1String(name), [&host, id = id](CommandCall &call) {
            // A 2-D drawing view exports its own drawing.
            QMdiSubWindow *active = host.ChildWindows() ? host.ChildWindows()->currentSubWindow() : nullptr;
            // A drawing view handles 2DD and DXF itself. For the other two commands the search
            // goes on to the active wireframe view.
            if (auto *drawing = active ? qobject_cast<C2DDView *>(active->widget()) : nullptr;
                drawing && (id == 32972 || id == 32973)) {
                id == 32972 ? drawing->OnExport2DD() : drawing->OnExportDXF();
                return;
            }
            if (CWireView *v = host.ActiveWireView())
                OnExport2D(v, id, host.DialogParent());
            else if (CVzfDoc *d = host.ActiveDocument())
                // The drawing is what a wireframe view shows: say so rather
                // than do nothing.
                d->Host().Tell(QStringLiteral("Export 2D writes the drawing of a wireframe view.\nMake the "
                                              "model's wireframe view active (Window menu) and choose the "
                                              "command again."));
            else
                call.Fail(kCommandNeedsModel);
        });
    for (const ExportRow &r : kRows) {
        // A plain copy of the id is enough, since OnFileExport3D looks the row up again.
        const int id = r.id;
        t.Bind(QLatin1String(r.name), [&host, id](CommandCall &call) {
            if (CVzfDoc *d = host.ActiveDocument())
                OnFileExport3D(*d, id, host.DialogParent());
            else
                call.Fail(kCommandNeedsModel);
        });
    }
    // File/Import/DXF lives beside the exports of the same file kinds.
    BindImportDxfCommand(host);
}

namespace {
// Kept apart from the scope of the 3-D exports, so a choice made for one command does not change
// the others. As there, -1 means not chosen yet.
int g_povScope = -1;
bool g_povSymmetry = false;
int g_2dScope = -1, g_polyArcScope = -1;
} // namespace

// Unlike the other 3-D exports, this one asks for the path first and gives it straight to the
// writer, without a temporary folder of its own.
int OnExportPOV(CVZGLView *view, QWidget *parent) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->Model()) return 2;
    kx_MODEL model = doc->Model();
    const ProgramSettings *settings = Settings();
    if (g_povScope < 0) g_povScope = !settings || settings->wholeModelOutput ? 0 : 1;
    CExportOptionsDlg d(parent);
    d.m_saveMode = kx_GetUseEvalTable(model, 4) ? 0 : 1;
    d.m_objectsToExport = g_povScope;
    d.m_symmetryAllowed = IsSymmetric(model);
    d.m_symmetryImages = d.m_symmetryAllowed && g_povSymmetry;
    if (d.exec() != QDialog::Accepted) return 53;
    // The scope is remembered even if the content check then refuses it; the symmetry choice is
    // stored only after the check has passed.
    g_povScope = d.m_objectsToExport;
    const int check = DocExport::CheckExportContent(*doc, g_povScope, 1);
    if (check != 0) {
        DocExport::ReportExportResult(*doc, QString(), QString(), check, false);
        return check;
    }
    if (d.m_symmetryAllowed) g_povSymmetry = d.m_symmetryImages;
    QString base = doc->GetPathName();
    if (!base.isEmpty()) {
        const int dot = base.lastIndexOf(QLatin1Char('.'));
        // A dot counts as the start of an extension only after the last slash: "/m/hull.x" becomes
        // "/m/hull", while "/a.b/hull" stays whole.
        if (dot > base.lastIndexOf(QLatin1Char('/'))) base = base.left(dot);
    } else {
        // An unsaved model is named from its title, at most 8 characters and cut at the first
        // character that does not suit a file name: "Hull #2" gives "Hull".
        base = doc->GetTitle().left(8);
        const int cut = base.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
        if (cut >= 0) base = base.left(cut);
    }
    FileChoice choice;
    choice.title = QStringLiteral("Save As");
    choice.suggested = base + QStringLiteral(".POV");
    choice.filters.push_back({QStringLiteral("POV-Ray Files"), QStringLiteral("*.POV")});
    choice.defaultExt = QStringLiteral("POV");
    const QString path = doc->Host().ChooseFile(choice);
    if (path.isEmpty()) return 53;
    BusyScope busy(doc->Host());
    // Made after the last point where the user can cancel, so a cancelled export does not cause a
    // change of evaluation.
    ModeSwitch mode(*doc, d.m_saveMode, d.m_stayInMode);
    const Camera &cam = view->Cam();
    double offset[3];
    // The polar form gives the eye relative to its target. With target (10, 0, 0) and offset (0,
    // -50, 0) the location is (10, -50, 0).
    kx_Polar2Cartesian(cam.lat, cam.lon, cam.radius, offset);
    const double location[3] = {cam.target[0] + offset[0], cam.target[1] + offset[1],
                                cam.target[2] + offset[2]};
    if (DocExport::WritePOVFile(*doc, path, QStringLiteral("TESTING"), d.m_symmetryImages, g_povScope,
                                location, cam.target) != 0) {
        // The writer opens a file of its own and puts it in place at the
        // end: a full disk or a folder that takes no file fails there, so
        // the reason follows the line that names the file.
        const QString why = DocExport::LastError();
        // The reason is fetched before the message is built and added only if there is one.
        doc->Host().Tell(QStringLiteral("Failed to open ") + path + QStringLiteral("\nAborting save.") +
                         (why.isEmpty() ? QString() : QStringLiteral("\nThe file could not be written: ") + why));
        return 2;
    }
    doc->WriteHistory(QStringLiteral("Files/Export3D/POV ") + path);
    if (!settings || settings->saveDialogs) doc->Host().Tell(QStringLiteral("File saved: ") + path);
    return 0;
}

// Writes what a wireframe view shows. A 2DD file goes straight to the chosen path; the other three
// formats are converted from a 2DD drawing made in a temporary folder. Failures and entity
// problems are gathered while writing and told at the end.
int OnExport2D(CKXWireView *view, int commandId, QWidget *parent) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->Model()) return 2;
    kx_MODEL model = doc->Model();
    const ProgramSettings *settings = Settings();
    const bool polyArcs = commandId == 33225;
    // A reference, so the choice written back after OK reaches the variable of the right command.
    int &remembered = polyArcs ? g_polyArcScope : g_2dScope;
    if (remembered < 0) remembered = !settings || settings->wholeModelOutput ? 0 : 1;
    C2DDOptionsDlg d(parent);
    d.m_saveMode = kx_GetUseEvalTable(model, 4) ? 0 : 1;
    d.m_objectsToExport = remembered;
    d.m_pointSize = ViewExportPointSize(view);
    d.m_toleranceMode = polyArcs;
    // In the drawing's own units, which follow the window in a perspective
    // view.
    d.m_tolerance = polyArcs ? PolyArcDefaultTolerance(view) : kx_GetModelSize(model) * 0.0001;
    if (d.exec() != QDialog::Accepted) return 53;
    remembered = d.m_objectsToExport;
    // The point size is kept with the view, so another view has its own.
    SetViewExportPointSize(view, d.m_pointSize);
    const char *ext = commandId == 32972 ? ".2DD" : commandId == 33069 ? ".2DA" : ".DXF";
    const char *filter = commandId == 32972   ? "Norvane 2D"
                         : commandId == 33069 ? "Norvane 2D ASCII"
                                              : "AutoCAD DXF";
    FileChoice choice;
    choice.title = QStringLiteral("Save As");
    choice.suggested = doc->MakeModelSiblingPath(QLatin1String(ext));
    choice.filters.push_back({QLatin1String(filter), QStringLiteral("*") + QLatin1String(ext)});
    // Skips the dot, as the default extension is given without one.
    choice.defaultExt = QLatin1String(ext + 1);
    const QString path = doc->Host().ChooseFile(choice);
    if (path.isEmpty()) return 53;
    BusyScope busy(doc->Host());
    ModeSwitch mode(*doc, d.m_saveMode, d.m_stayInMode);
    QStringList problems;
    QString failure;
    if (commandId == 32972) {
        // The result has three cases: exported, nothing drawn, where the problem list says why,
        // and anything else, which is told as a file that could not be opened.
        const int rc = Export2DD(view, path, d.m_message, remembered, d.m_pointSize, &problems);
        if (rc == k2DNothingDrawn)
            failure = QStringLiteral("%1 was not saved.\n").arg(path) + problems.join(QLatin1Char('\n'));
        else if (rc != k2DExported)
            failure =
                QStringLiteral("%1\nThis file could not be opened.\nIt may already be in use.\nSelect a new "
                               "name or close the file\nin use by another application.")
                    .arg(path);
    } else {
        // Lives to the end of this branch, long enough for the conversion to read the drawing.
        QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vezrawin-XXXXXX"));
        const QString drawing = temp.filePath(QStringLiteral("~VZF.2DD"));
        // Without a usable folder the writer is not called and the result counts as a file that
        // cannot be created. The last argument is true for the two DXF formats and false for 2DA.
        const int drawn = temp.isValid() ? Export2DD(view, drawing, d.m_message, remembered, d.m_pointSize,
                                                     &problems, commandId != 33069)
                                         : k2DCannotCreate;
        if (drawn == k2DNothingDrawn) {
            failure = QStringLiteral("%1 was not saved.\n").arg(path) + problems.join(QLatin1Char('\n'));
        } else if (drawn != k2DExported) {
            failure =
                QStringLiteral("Internal error exporting 2D DXF  - please restart program and try again "
                               "(make sure that there is free space in your TEMP directory).") +
                // The line above names no file: say which file was not
                // saved, and where the drawing it is made from failed.
                QStringLiteral("\n%1 was not saved: the drawing it is made from could not be written to %2.")
                    .arg(path, drawing);
        } else {
            const Drawing2DFormat format = commandId == 32973   ? Drawing2DFormat::DXF
                                           : commandId == 33069 ? Drawing2DFormat::TwoDA
                                                                : Drawing2DFormat::PolyArcDXF;
            QString why;
            // encodeName turns the path into the bytes the file system uses, since the converter
            // takes the drawing's name as a plain C string.
            const int rc = Convert2DDrawing(QFile::encodeName(drawing).constData(), path, format, model,
                                            kx_GetModelPlaces(model), d.m_tolerance, view->Cam().ortho, &why);
            if (rc != 0)
                failure = QStringLiteral(
                              "Error opening file %1. Please make sure that there is room on the disk, "
                              "that the disk is not write protected, and that the file, if it exists, is "
                              "not write protected.")
                              .arg(path);
        }
    }
    // These lines are told even when the file was written, because single entities can fail while
    // the rest is exported.
    for (const QString &p : problems)
        if (p.startsWith(QLatin1String("Unable to export entity"))) doc->Host().Tell(p);
    if (!failure.isEmpty()) {
        doc->Host().Tell(failure, kAskWarning);
        return 2;
    }
    // A 2DA export adds no kind of its own, so its history line has the path right after
    // "File/Export 2D/".
    const QString kind = commandId == 32972   ? QStringLiteral("2DD: ")
                         : commandId == 33069 ? QString()
                                              : QStringLiteral("DXF: ");
    doc->WriteHistory(QStringLiteral("File/Export 2D/") + kind + path);
    if (!settings || settings->saveDialogs) doc->Host().Tell(QStringLiteral("File saved: ") + path);
    return 0;
}

// Keeps to one Ship Lines view for a document: an open one is activated and returned, and its
// options are not asked again. Null means that there was no window area or document, or that the
// view or its frame was not made.
CShipLinesView *OpenShipLinesView(DocHost &host, CVzfDoc *doc, bool quiet) {
    QMdiArea *children = host.ChildWindows();
    if (!children || !doc) return nullptr;
    for (QMdiSubWindow *w : children->subWindowList()) {
        auto *view = qobject_cast<CShipLinesView *>(w->widget());
        if (view && view->GetDocument() == doc) {
            // Brought back from an icon too.
            if (w->isMinimized()) w->showNormal();
            children->setActiveSubWindow(w);
            return view;
        }
    }
    // Carries the parameters into the dialog and back. They are changed only after OK, so a cancel
    // leaves them as they came; the body factor and division pass through float on the way.
    auto ask = [&host](ShipLinesParams &p) {
        CShipLinesDlg dlg(host.DialogParent());
        dlg.m_fields.bodyFactor = float(p.bfac);
        dlg.m_fields.bodyDivision = float(p.xbody);
        dlg.m_fields.color = p.colour;
        dlg.m_fields.colorChoice = p.monochrome ? 1 : 0;
        dlg.m_fields.style = p.style;
        if (dlg.exec() != QDialog::Accepted) return false;
        p.bfac = dlg.m_fields.bodyFactor;
        p.xbody = dlg.m_fields.bodyDivision;
        p.colour = dlg.m_fields.color;
        p.monochrome = dlg.m_fields.colorChoice == 1;
        p.style = dlg.m_fields.style;
        return true;
    };
    auto *view = new CShipLinesView;
    // A quiet caller (automation) is asked nothing: the options stand as
    // the model and the last run left them.
    if (!view->Create(doc, quiet ? ShipLinesAsk() : ShipLinesAsk(ask))) {
        // Until a frame has been made the view belongs to this function, so both ways out on
        // failure delete it.
        delete view;
        return nullptr;
    }
    // Without a view host there is no one to make the frame, which is handled like a frame that
    // could not be made.
    ViewHost *frames = ViewHost::Current();
    QMdiSubWindow *child =
        frames ? frames->NewChildFrame(doc, view, QStringLiteral("Ship Lines: ")) : nullptr;
    if (!child) {
        delete view;
        return nullptr;
    }
    children->addSubWindow(child);
    child->show();
    children->setActiveSubWindow(child);
    // The host is told last, when the window is in the area, shown and active.
    host.ChildWindowAdded(doc);
    return view;
}
