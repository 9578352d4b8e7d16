// The Model object: one model document as outside programs see it.
#include "automation/auto_objects.h"
#include "automation/kx_objects.h"
#include "automation/model_picture.h"

#include "dialogs/offsets_options_dlg.h"
#include "views/drawn_exports.h"
#include "document/analysis_reports.h"
#include "document/vzf_doc.h"
#include "views/offsets_view.h"
#include "views/wire_view.h"

#include <kxkernel/kxkernel.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>

namespace corview::automation {

namespace {

enum ModelMember {
    MD_EXPORTSYMMETRIC = 1,
    MD_REGISTERCHANGES,
    MD_APPLICATION,
    MD_VISIBLE,
    MD_EXPORTGAP,
    MD_ISSYMMETRIC,
    MD_EXPORTTOLERANCE,
    MD_KXOBJECTS,
    MD_SELECTIONSET,
    MD_FULLNAME,
    MD_NAME,
    MD_PATH,
    MD_CURRENTLAYER,
    MD_COMMENT,
    MD_UNITS,
    MD_VIEWS,
    MD_DIVMULT,
    MD_SYMMETRY,
    MD_ISUPDATING,
    MD_EXPORTOFFSETFILE,
    MD_EXPORTPATFILE,
    MD_EXPORT3DAFILE,
    MD_ACTIVATE,
    MD_SAVEAS,
    MD_SAVE,
    MD_EXPORTNBSFILE,
    MD_CLOSEX,
    MD_EXPORTRULFILE,
    MD_EXPORTPLXFILE,
    MD_HYDROSTATICS,
    MD_REGISTERMODELCHANGE,
    MD_CGDATA,
    MD_LAYERNAME,
    MD_LAYERSTATE,
    MD_EXPORT3DDXFFILE,
    MD_PICTURE
};

qint16 LayerArg(const QVariantList &args) {
    ArgCount(args, 1);
    const qint32 layer = ToI4(args[0]);
    if (layer < 0 || layer > 255) Raise(11007);
    return static_cast<qint16>(layer);
}

QVariant I2(const QVariant &v) { return QVariant::fromValue<qint16>(static_cast<qint16>(v.toInt())); }

// The writers whose codes the export members turn into automation errors.
enum class ExportMember { PAT, ThreeDA, NBS, DXF };

// The automation error that says what a writer's code means. A code the
// member's table does not list says in words what the export commands of
// the menus say for it (the writer found nothing to write, say), so that
// no failure passes for a file that was written.
void RaiseExportCode(int rc, const QString &name, ExportMember member) {
    switch (rc) {
    case DocExport::kExportOk:
        return;
    case DocExport::kExportCannotOpen:
        Raise(11014, QStringLiteral("Cannot open file %1 for writing. File not saved.").arg(name));
    case DocExport::kExportNothingSelected:
        if (member == ExportMember::PAT)
            Raise(11016, QStringLiteral("No surfaces in selection set. Cannot write PAT file."));
        break;
    case DocExport::kExportNoVisibleSurfaces:
        if (member == ExportMember::PAT)
            Raise(11015, QStringLiteral("No visible surfaces. Cannot write PAT file."));
        break;
    case DocExport::kExportNothingVisible:
        Raise(11026,
              QStringLiteral("There are no visible curves, surfaces, contours, planes, frames, solids, or "
                             "wireframes; not saving file."));
    case DocExport::kExportNothingSelectedToExport:
        Raise(11027, QStringLiteral("There are no curves, surfaces, contours, planes, frames, solids, or "
                                    "wireframes selected; not saving file."));
    default:
        break;
    }
    Raise(11028, QStringLiteral("General file error; export not successful."));
}

// The file name of an export member. Only a string names a file: a number
// or any other value is refused before anything is written (it would make
// a file named by its digits). A relative name is taken beside the model,
// where its own files are, not in the program's working folder, which the
// caller does not know.
QString ExportFileName(const QVariant &v, CVzfDoc *doc) {
    if (!IsString(v)) Raise(11000);
    const QString name = v.toString();
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
    return QDir(QFileInfo(doc->MakeModelSiblingPath(QStringLiteral(".vz2"))).absolutePath()).filePath(name);
}

} // namespace

CModelAuto::CModelAuto(AutomationHost &host, CVzfDoc *doc)
    : AutoObject(host, {{"ExportSymmetric", kGet | kPut},
                        {"RegisterChanges", kGet | kPut},
                        {"Application", kGet},
                        {"Visible", kGet | kPut},
                        {"ExportGap", kGet | kPut},
                        {"IsSymmetric", kGet},
                        {"ExportTolerance", kGet | kPut},
                        {"KXObjects", kGet},
                        {"SelectionSet", kGet},
                        {"FullName", kGet},
                        {"Name", kGet},
                        {"Path", kGet},
                        {"CurrentLayer", kGet | kPut},
                        {"Comment", kGet | kPut},
                        {"Units", kGet | kPut},
                        {"Views", kGet},
                        {"DivMult", kGet | kPut},
                        {"Symmetry", kGet | kPut},
                        {"IsUpdating", kGet},
                        {"ExportOffsetFile", kMethod},
                        {"ExportPATFile", kMethod},
                        {"Export3DAFile", kMethod},
                        {"Activate", kMethod},
                        {"SaveAs", kMethod},
                        {"Save", kMethod},
                        {"ExportNBSFile", kMethod},
                        {"CloseX", kMethod},
                        {"ExportRULFile", kMethod},
                        {"ExportPLXFile", kMethod},
                        {"Hydrostatics", kMethod},
                        {"RegisterModelChange", kMethod},
                        {"CGData", kGet},
                        {"LayerName", kGet | kPut},
                        {"LayerState", kGet | kPut},
                        {"Export3DDXFFile", kMethod},
                        {"Picture", kMethod}}),
      m_doc(doc), m_views(new CModelViewsAuto(host, *this)) {
    // The collection outlives the document (the host keeps its path
    // answering), so it is told when the document goes.
    QObject::connect(doc, &QObject::destroyed, &host, [views = m_views] { views->EndSuppression(); });
}

// The views collection belongs to the host, which keeps its path answering.
CModelAuto::~CModelAuto() = default;

bool CModelAuto::Open() const {
    if (!m_doc) return false;
    const std::vector<CVzfDoc *> docs = Host().App().Documents();
    return std::find(docs.begin(), docs.end(), m_doc.data()) != docs.end();
}

CVzfDoc *CModelAuto::Doc() {
    if (!Open()) Raise(10500);
    return m_doc.data();
}

void CModelAuto::CheckAlive() { Doc(); }

CKXObjectsAuto &CModelAuto::Objects() {
    if (!m_objects) {
        // The host keeps the collection and its path for the program's life.
        auto objects = std::make_unique<CKXObjectsAuto>(Host(), *this);
        m_objects = objects.get();
        Host().Keep(std::move(objects), Path() + QStringLiteral("/KXObjects"));
    }
    return *m_objects;
}

QVariant CModelAuto::RunModelCommand(const char *name, const QVariantList &words) {
    return RunCommand(QLatin1String(name), Doc(), words, m_registerChanges);
}

QVariant CModelAuto::Call(int number, bool put, const QVariantList &args) {
    CVzfDoc *doc = Doc();
    const QVariant value = put ? args.last() : QVariant();
    switch (number) {
    case MD_EXPORTSYMMETRIC:
        if (!put) return m_exportSymmetric;
        m_exportSymmetric = ToBool(value);
        return {};
    case MD_REGISTERCHANGES:
        if (!put) return m_registerChanges;
        m_registerChanges = ToBool(value);
        return {};
    case MD_APPLICATION:
        return Host().NewApplication();
    case MD_VISIBLE:
        if (!put) return MainWindowVisible(Host());
        SetMainWindowVisible(Host(), ToBool(value));
        return {};
    case MD_EXPORTGAP:
        if (!put) return RunModelCommand("Model.ExportGap");
        RunModelCommand("Model.ExportGap", {ToR4(value)});
        return {};
    case MD_ISSYMMETRIC:
        return RunModelCommand("Model.IsSymmetric");
    case MD_EXPORTTOLERANCE:
        if (!put) return RunModelCommand("Model.ExportTolerance");
        {
            // A tolerance is a finite distance, zero or more.
            const double tolerance = ToR8(value);
            if (!std::isfinite(tolerance) || tolerance < 0) Raise(kErrTypeMismatch);
            m_exportTolerance = tolerance;
            return {};
        }
    case MD_KXOBJECTS:
        return ObjectPath(Objects().Path());
    case MD_SELECTIONSET:
        return Host().Adopt(std::make_unique<CSelectionSetAuto>(Host(), *this), "SelectionSet");
    case MD_FULLNAME:
        return RunModelCommand("Model.FullName");
    case MD_NAME:
        return RunModelCommand("Model.Name");
    case MD_PATH:
        return RunModelCommand("Model.Path");
    case MD_CURRENTLAYER:
        if (!put) return I2(RunModelCommand("Model.CurrentLayer"));
        RunModelCommand("Model.CurrentLayer", {ToI4(value)});
        return {};
    case MD_COMMENT: {
        if (!put) return RunModelCommand("Model.Comment");
        if (!IsString(value)) Raise(kErrTypeMismatch);
        RunModelCommand("Model.Comment", {value});
        return {};
    }
    case MD_UNITS: {
        if (!put) return I2(RunModelCommand("Model.Units"));
        RunModelCommand("Model.Units", {int(ToI2(value))});
        return {};
    }
    case MD_VIEWS:
        return ObjectPath(m_views->Path());
    case MD_DIVMULT: {
        if (!put) return I2(RunModelCommand("Model.DivMult"));
        RunModelCommand("Model.DivMult", {int(ToI2(value))});
        return {};
    }
    case MD_SYMMETRY: {
        if (!put) {
            QVariantList values;
            for (const QVariant &v : RunModelCommand("Model.Symmetry").toList())
                values.push_back(I2(v));
            return MakeArray("I2", 0, values);
        }
        int lower = 0;
        QVariantList values;
        if (!ReadArray(value, lower, values) || lower > 0 || values.size() < 6 - lower) Raise(11006);
        int s[6];
        try {
            for (int i = 0; i < 6; ++i)
                s[i] = ToI2(values[i - lower]);
        } catch (const AutoError &) {
            Raise(11006);
        }
        RunModelCommand("Model.Symmetry", {QVariant(QVariantList{s[0], s[1], s[2], s[3], s[4], s[5]})});
        return {};
    }
    case MD_ISUPDATING:
        // The document refreshes its views within one call, so no caller
        // ever finds it half way.
        return false;
    case MD_EXPORTOFFSETFILE: {
        // The OFE layout, every station; the file is replaced through a
        // temporary file beside it, and any failure is the caller's error.
        ArgCount(args, 1);
        RunModelCommand("Model.ExportOffsetFile", {ExportFileName(args[0], Doc())});
        return {};
    }
    case MD_EXPORTPATFILE:
    case MD_EXPORT3DAFILE:
    case MD_EXPORTNBSFILE: {
        // The selection when it holds an object, else the visible objects;
        // every file goes through a temporary file renamed into place.
        ArgCount(args, 1);
        CVzfDoc *doc = Doc();
        const QString name = ExportFileName(args[0], doc);
        const int scope = doc->GetCurrentSelectionSetSize() > 0 ? 1 : 0;
        int rc = 0;
        if (number == MD_EXPORTPATFILE) {
            rc = DocExport::ExportPAT(*doc, name, scope, m_exportSymmetric, 0);
        } else if (number == MD_EXPORT3DAFILE) {
            rc = DocExport::Export3DA(*doc, name, scope, m_exportSymmetric);
        } else {
            const double tolerance =
                m_exportTolerance >= 0 ? m_exportTolerance : 0.0005 * kx_GetModelSize(doc->Model());
            rc = DocExport::ExportNBS(*doc, name, scope, m_exportSymmetric, tolerance, 0, Host().App().NurbsFixup());
        }
        RaiseExportCode(rc, name,
                        number == MD_EXPORTPATFILE   ? ExportMember::PAT
                        : number == MD_EXPORT3DAFILE ? ExportMember::ThreeDA
                                                     : ExportMember::NBS);
        return {};
    }
    case MD_EXPORTRULFILE: {
        // The selection when it holds an object, else the visible surfaces;
        // the file goes through a temporary file renamed into place.
        ArgCount(args, 1);
        CVzfDoc *doc = Doc();
        const QString name = ExportFileName(args[0], doc);
        const int scope = doc->GetCurrentSelectionSetSize() > 0 ? 1 : 0;
        switch (DocExport::ExportRUL(*doc, name, scope, m_exportSymmetric)) {
        case DocExport::kExportOk:
            return {};
        case DocExport::kExportNoRuledSurfaces:
            Raise(11017, QStringLiteral("No visible ruled surfaces. Cannot write ruling file."));
        case DocExport::kExportNothingSelected:
            Raise(11018, QStringLiteral("No ruled surfaces in selection set. Cannot write ruling file."));
        default:
            Raise(11014, QStringLiteral("Cannot open file %1 for writing. File not saved.").arg(name));
        }
    }
    case MD_EXPORTPLXFILE: {
        // The selected surfaces of the general set; the file is put in place
        // only when every surface was written (a failure leaves no file).
        // The set is read where it is: a support pick the user has under way
        // keeps its supports set current.
        ArgCount(args, 6);
        CVzfDoc *doc = Doc();
        const QString name = ExportFileName(args[0], doc);
        const double E = ToR8(args[1]), theta = ToR8(args[2]), thick = ToR8(args[3]);
        const int con = ToI2(args[4]), style = ToI2(args[5]);
        std::vector<kx_OBJ> surfaces;
        for (kx_OBJ o : doc->Selection()) {
            if (!o || kx_IsSystemObject(o)) continue;
            if (kx_HasSyntaxError(o) && kx_GetObjectError(o) != KX_ERR_NAME_IN_USE) continue;
            if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) surfaces.push_back(o);
        }
        if (surfaces.empty()) Raise(11011, QStringLiteral("No surfaces selected."));
        if (DocExport::WritePLXFile(*doc, name, doc->GetTitle(), surfaces, E, theta, thick, con, style, true, {},
                                    nullptr) != 0)
            Raise(11012, QStringLiteral("Error occurred while saving plex file %1. File not saved.").arg(name));
        return {};
    }
    case MD_EXPORT3DDXFFILE: {
        ArgCount(args, 6);
        CVzfDoc *doc = Doc();
        const QString name = ExportFileName(args[0], doc);
        const int layerOption = ToI2(args[1]);
        const bool meshes = ToBool(args[2]), splines = ToBool(args[3]);
        const int version = ToI2(args[4]), which = ToI2(args[5]);
        std::vector<kx_OBJ> objects;
        if (which == 0) {
            for (kx_OBJ o : DocExport::ScopeObjects(*doc, 0))
                if (kx_GetObjectFormatted(o)) objects.push_back(o);
            if (objects.empty())
                Raise(11021, QStringLiteral("No visible surfaces, curves, contours, points, solids and//or "
                                            "wireframes. Cannot export DXF file."));
        } else if (which == 1) {
            // The general set, read without making it current (a support
            // pick under way keeps its own set).
            objects = doc->Selection();
            if (objects.empty())
                Raise(11020, QStringLiteral("No surfaces, curves, contours, points, solids and//or wireframes in "
                                            "the selection set. Cannot export DXF file."));
        } else {
            Raise(11022, QStringLiteral("Invalid setting for ObjectsToExport parameter."));
        }
        if (layerOption < 0 || layerOption > 3)
            Raise(11023, QStringLiteral("Invalid setting for the LayerOption parameter."));
        if (version != 0 && version != 3)
            Raise(11025, QStringLiteral("Invalid version specified. Cannot export DXF file."));
        if (version == 0 && splines)
            Raise(11024, QStringLiteral("Option to save curves, isoparms, contours, arcs and lines as AutoCAD "
                                        "SPLINES, ARCS and LINES is not compatible with R12/LT2 dxf files. Cannot "
                                        "export DXF file."));
        RaiseExportCode(DocExport::ExportDXFList(name, objects, 79, layerOption, meshes, m_exportSymmetric,
                                                 version, !splines),
                        name, ExportMember::DXF);
        return {};
    }
    case MD_HYDROSTATICS: {
        // Hydrostatics(parameters, count, table, results) runs on the active
        // offsets view (of whatever model): elements 1 to 5 of the parameters
        // (an array from 0) are the specific weight, z c.g., sink, trim and
        // heel; the last three arguments are the caller's by-reference slots,
        // whose values are not read. The answer is Nothing, then what the
        // slots receive: the station count, the station table
        // [1..count, 1..6] and the results [1..30].
        QMdiArea *children = Host().App().ChildWindows();
        QMdiSubWindow *w = children ? children->currentSubWindow() : nullptr;
        auto *view = w ? qobject_cast<COffsetsView *>(w->widget()) : nullptr;
        if (!view) Raise(11010);
        ArgCount(args, 1);
        int lower = 0;
        QVariantList params;
        if (!ReadArray(args[0], lower, params)) {
            // A plain list of numbers (from index 0) may arrive spread over
            // the arguments.
            if (args.size() < 6) Raise(kErrTypeMismatch);
            params = args;
            lower = 0;
        }
        if (lower > 1 || params.size() < 6 - lower) Raise(pa::kErrWrongArguments);
        float values[5];
        for (int i = 0; i < 5; ++i)
            values[i] = ToR4(params[i + 1 - lower]);
        CVzfDoc *viewDoc = view->GetDocument() ? view->GetDocument() : doc;
        int count = 0;
        std::vector<std::vector<double>> table;
        std::vector<double> results;
        const int rc = OffsetsHydrostatics(viewDoc, values, count, table, results);
        if (rc != 0) Raise(rc, QStringLiteral("The hydrostatics of the offsets failed (kernel error %1).").arg(rc));
        QVariantList cells(qsizetype(count) * 6);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < 6; ++j)
                cells[i + qsizetype(j) * count] = table[size_t(i)][size_t(j)];
        QVariantList resultSlots;
        for (int i = 0; i < 30; ++i)
            resultSlots << results[size_t(i)];
        return QVariantList{Nothing(), QVariant::fromValue<qint16>(qint16(count)),
                            count > 0 ? MakeAutoArray("R8", {1, 1}, {count, 6}, cells) : Nothing(),
                            MakeArray("R8", 1, resultSlots)};
    }
    case MD_ACTIVATE: {
        SetMainWindowVisible(Host(), true);
        if (QMainWindow *frame = Host().App().MainWindow()) {
            Host().App().ActivateDocument(doc);
            frame->raise();
        }
        return {};
    }
    case MD_SAVEAS: {
        ArgCount(args, 1);
        RunModelCommand("File/Save As", {args[0]});
        return {};
    }
    case MD_SAVE:
        // A model without a file name would ask for one in a dialog that
        // the caller cannot answer.
        RunModelCommand("File/Save", {});
        return {};
    case MD_CLOSEX:
        RunModelCommand("Model.CloseX", args.mid(0, 2));
        return {};
    case MD_REGISTERMODELCHANGE:
        RunModelCommand("Model.RegisterModelChange", {});
        return {};
    case MD_CGDATA: {
        ArgCount(args, 1);
        const qint16 i = ToI2(args[0]);
        if (i < 0 || i > 3) Raise(11009);
        // Total weight and moments left by the document's last weight
        // schedule; all 0 before any.
        return static_cast<double>(AnalysisStateOf(Doc()).cg[i]);
    }
    case MD_LAYERNAME: {
        if (put) ArgCount(args, 2);
        const qint16 layer = LayerArg(args);
        if (!put) return RunModelCommand("Model.LayerName", {int(layer)});
        ArgCount(args, 2);
        if (!IsString(value)) Raise(kErrTypeMismatch);
        RunModelCommand("Model.LayerName", {int(layer), value});
        return {};
    }
    case MD_LAYERSTATE: {
        if (put) ArgCount(args, 2);
        const qint16 layer = LayerArg(args);
        if (!put) return RunModelCommand("Model.LayerState", {int(layer)});
        ArgCount(args, 2);
        RunModelCommand("Model.LayerState", {int(layer), ToBool(value)});
        return {};
    }
    case MD_PICTURE: {
        // A picture of the model for other programs: the first wireframe
        // view as a PNG file, optionally scaled to a longest side.
        ArgCount(args, 1);
        if (!IsString(args[0]) || args[0].toString().isEmpty()) Raise(11000);
        const int size = args.size() > 1 ? ToI4(args[1]) : 0;
        if (size < 0 || size > 8192) Raise(pa::kErrWrongArguments);
        if (doc->Views().empty()) Raise(13000);
        QString why;
        if (!WriteModelPicture(doc, args[0].toString(), size, &why)) {
            bool hasWire = false;
            for (CDocView *v : doc->Views())
                hasWire = hasWire || dynamic_cast<CWireView *>(v);
            if (!hasWire) Raise(13000);
            RaiseObject(11014, args[0].toString());
        }
        return {};
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

} // namespace corview::automation
