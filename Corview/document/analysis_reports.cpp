// The computed reports of a model document.
#include "document/analysis_reports.h"
#include "document/atomic_file.h"

#include "document/doc_host.h"
#include "document/offsets.h"
#include "document/regular_file.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

AnalysisState &AnalysisStateOf(CVzfDoc *doc) {
    auto *holder = doc->findChild<CAnalysisStateHolder *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new CAnalysisStateHolder(doc);
        // The weight schedule's objects follow the kernel's events: a deleted
        // one is not counted but keeps its name, so that an undo of the
        // delete brings it back; the objects of a model that an undo or a
        // model file edit replaces are found again in the new model by the
        // names they had; a closed model takes them all.
        std::vector<AnalysisState::WeightObject> *list = &holder->state.weightObjects;
        QObject::connect(doc, &CVzfDoc::objectDestroyed, holder, [list](void *gone) {
            for (AnalysisState::WeightObject &w : *list)
                if (w.object == gone) {
                    w.name = QByteArray(kx_GetObjectName(w.object));
                    w.object = nullptr;
                }
        });
        QObject::connect(doc, &CVzfDoc::objectReplaced, holder, [list](void *oldObject, void *newObject) {
            for (AnalysisState::WeightObject &w : *list)
                if (w.object == oldObject) {
                    w.object = static_cast<kx_OBJ>(newObject);
                    w.name = QByteArray(kx_GetObjectName(w.object));
                }
        });
        QObject::connect(doc, &CVzfDoc::aboutToReplaceModel, holder, [list] {
            for (AnalysisState::WeightObject &w : *list)
                if (w.object) w.name = QByteArray(kx_GetObjectName(w.object));
        });
        QObject::connect(doc, &CVzfDoc::modelReplaced, holder, [list, doc] {
            for (AnalysisState::WeightObject &w : *list) {
                kx_OBJ o = doc->Model() ? kx_GetObjectFromName(doc->Model(), w.name.constData()) : nullptr;
                w.object = o && !kx_HasSyntaxError(o) ? o : nullptr;
            }
        });
        QObject::connect(doc, &CVzfDoc::contentsDeleted, holder, [list] { list->clear(); });
    }
    return holder->state;
}

s_HydrostaticsInput &HydrostaticsInputOf(CVzfDoc *doc) {
    AnalysisState &st = AnalysisStateOf(doc);
    if (!st.hydroInputSeeded) {
        st.hydroInputSeeded = true;
        st.hydroInput = {};
        if (doc->Model())
            st.hydroInput.specificWeight = float(kx_SpecificWeight(kx_GetModelUnits(doc->Model()), 1.025));
    }
    return st.hydroInput;
}

WeightScheduleScope::~WeightScheduleScope() {
    kx_RedimSDAH(&objects, 0);
    kx_RedimSDAI(&layers, 0);
}

void GetWeightScheduleScope(CVzfDoc *doc, WeightScheduleScope &scope) {
    const AnalysisState &st = AnalysisStateOf(doc);
    kx_RedimSDAH(&scope.objects, 0);
    kx_RedimSDAI(&scope.layers, 0);
    scope.moments = st.weightOptions.moments;
    switch (st.weightOptions.scope) {
    case 0:
        scope.kind = 1;
        for (kx_OBJ o : WeightScheduleObjects(doc))
            kx_AppendToSDAH(&scope.objects, o);
        break;
    case 1:
        scope.kind = 2;
        kx_AppendToSDAI(&scope.layers, doc->CurrentLayer());
        break;
    case 2: {
        scope.kind = 2;
        int counts[256] = {};
        if (doc->Model()) kx_LayerCensus(doc->Model(), counts);
        for (int layer = 0; layer < 256; ++layer)
            if (counts[layer] > 0 && doc->Model() && kx_GetLayerState(doc->Model(), layer))
                kx_AppendToSDAI(&scope.layers, layer);
        break;
    }
    case 3: {
        scope.kind = 2;
        const QByteArray text = st.weightOptions.layers.toLatin1();
        if (kx_ParseIntList(text.constData(), 255, 0, &scope.layers) < 0) kx_RedimSDAI(&scope.layers, 0);
        break;
    }
    default:
        scope.kind = 0;
        break;
    }
}

namespace {

std::vector<kx_OBJ> SelectedWeightObjects(CVzfDoc *doc) {
    std::vector<kx_OBJ> out;
    if (const HandleList *set = doc->GetCurrentSelectionSet())
        for (kx_OBJ o : *set)
            if (o && kx_IsWeightType(kx_GetObjectType(o))) out.push_back(o);
    return out;
}

// A new empty temporary file for a report ("~VZF" names in the program's
// private temporary folder); its name, or empty when it cannot be made.
QString NewReportFile() { return MakeTempFileName("~VZF"); }

// A report is written whole into a temporary file beside its name and only
// then put in its place: a report written again into the file of its view
// on a full disk leaves the report shown before as it was, never half of it.
// The stream to write to, null when the name is empty or no file can be made.
FILE *OpenForWriting(AtomicStream &out, const QString &name) { return name.isEmpty() ? nullptr : out.open(); }

void TellFailure(CVzfDoc *doc, const QString &what) {
    doc->Host().Tell(QStringLiteral("Could not write the %1 report.").arg(what), kAskError);
}

} // namespace

void SetWeightScheduleObjects(CVzfDoc *doc) {
    std::vector<AnalysisState::WeightObject> &list = AnalysisStateOf(doc).weightObjects;
    list.clear();
    for (kx_OBJ o : SelectedWeightObjects(doc))
        list.push_back({o, QByteArray(kx_GetObjectName(o))});
}

std::vector<kx_OBJ> WeightScheduleObjects(CVzfDoc *doc) {
    std::vector<kx_OBJ> out;
    if (!doc->Model()) return out;
    for (const AnalysisState::WeightObject &w : AnalysisStateOf(doc).weightObjects)
        if (w.object) out.push_back(w.object);
    return out;
}

int CountWeightObjectsInSelection(CVzfDoc *doc) { return int(SelectedWeightObjects(doc).size()); }

namespace {

// The mass properties of the model written into the file: true when written.
bool MassPropertiesInto(CVzfDoc *doc, const QString &name) {
    AtomicStream out(name);
    FILE *report = OpenForWriting(out, name);
    FILE *scratch = std::tmpfile();
    bool ok = report && scratch;
    if (ok) {
        BusyScope busy(doc->Host());
        const QByteArray title = doc->GetTitle().toLocal8Bit();
        ok = kx_TabulateMassProps(doc->Model(), title.constData(), report, scratch, 1) > 0;
    }
    if (scratch) std::fclose(scratch);
    return ok && out.commit();
}

// The weight schedule of the document's scope written into the file; the
// totals it finds become the document's centre-of-gravity data. 0 when
// written, else the kernel's code.
int WeightScheduleInto(CVzfDoc *doc, const QString &name) {
    AnalysisState &st = AnalysisStateOf(doc);
    WeightScheduleScope scope;
    GetWeightScheduleScope(doc, scope);
    AtomicStream out(name);
    FILE *report = OpenForWriting(out, name);
    FILE *scratch = std::tmpfile();
    int rc = report && scratch ? 0 : KX_ERR_DISK_WRITE;
    float total = 0, moments[3] = {0, 0, 0};
    if (rc == 0) {
        BusyScope busy(doc->Host());
        const QByteArray title = doc->GetTitle().toLocal8Bit();
        rc = kx_WeightSchedule(doc->Model(), title.constData(), scope.kind, scope.List(), report, scratch,
                               scope.moments ? 1 : 0, &total, moments);
    }
    if (scratch) std::fclose(scratch);
    if (rc == 0 && !out.commit()) rc = KX_ERR_DISK_WRITE;
    if (rc == 0) {
        st.cg[0] = total;
        for (int i = 0; i < 3; ++i)
            st.cg[i + 1] = moments[i];
    }
    return rc;
}

} // namespace

bool WriteMassPropertiesReport(CVzfDoc *doc, QString &reportName) {
    const QString name = NewReportFile();
    if (!MassPropertiesInto(doc, name)) {
        if (!name.isEmpty()) QFile::remove(name);
        TellFailure(doc, QStringLiteral("Mass Properties"));
        return false;
    }
    AnalysisStateOf(doc).massReport = name;
    reportName = name;
    return true;
}

bool RewriteMassPropertiesReport(CVzfDoc *doc, const QString &file) { return MassPropertiesInto(doc, file); }

int WriteWeightScheduleReport(CVzfDoc *doc, QString &reportName, const WeightSchedulePrompt &prompt) {
    AnalysisState &st = AnalysisStateOf(doc);
    WeightScheduleOptions options = st.weightOptions;
    if (!prompt || !prompt(options)) return 1;
    st.weightOptions = options;
    const QString name = NewReportFile();
    if (WeightScheduleInto(doc, name) != 0) {
        if (!name.isEmpty()) QFile::remove(name);
        TellFailure(doc, QStringLiteral("Weight Schedule"));
        return 2;
    }
    st.weightReport = name;
    reportName = name;
    return 0;
}

bool RewriteWeightScheduleReport(CVzfDoc *doc, const QString &file) {
    return WeightScheduleInto(doc, file) == 0;
}

bool HydrostaticsAvailable(CVzfDoc *doc) {
    // The stations are those of an open offsets view: its station file goes
    // with it, and there are no offsets to integrate until they are made again.
    const OffsetsState &off = OffsetsStateOf(doc);
    return off.chosen && off.viewOpen && !off.fileName.isEmpty() && !off.stationEnds.empty() &&
           QFileInfo(off.fileName).isFile();
}

namespace {

// The station ends of the offsets view as the kernel's list.
struct StationEnds {
    SDAI list{0, nullptr};
    explicit StationEnds(const std::vector<int> &ends) {
        for (int e : ends)
            kx_AppendToSDAI(&list, e);
    }
    ~StationEnds() { kx_RedimSDAI(&list, 0); }
};

// The station file is named by the user: it is read only when it is a
// regular file, and the open never waits on a FIFO.
FILE *OpenStations(CVzfDoc *doc) { return OpenRegularStream(OffsetsStateOf(doc).fileName); }

} // namespace

namespace {

// The hydrostatics of the offsets view's stations at the document's inputs
// written into the file: 0 when written, else the kernel's code.
int HydrostaticsInto(CVzfDoc *doc, const QString &name) {
    s_HydrostaticsInput input = HydrostaticsInputOf(doc);
    AtomicStream out(name);
    FILE *report = OpenForWriting(out, name);
    FILE *stations = OpenStations(doc);
    int rc = report && stations ? 0 : KX_ERR_OPEN_FILE;
    if (rc == 0) {
        StationEnds ends(OffsetsStateOf(doc).stationEnds);
        BusyScope busy(doc->Host());
        const QByteArray title = doc->GetTitle().toLocal8Bit();
        rc = kx_Hydrostatics(title.constData(), report, stations, &ends.list, &input, doc->Model());
    }
    if (stations) std::fclose(stations);
    if (rc == 0 && !out.commit()) rc = KX_ERR_DISK_WRITE;
    return rc;
}

} // namespace

int WriteHydrostaticsReport(CVzfDoc *doc, QString &reportName, const HydrostaticsPrompt &prompt) {
    AnalysisState &st = AnalysisStateOf(doc);
    s_HydrostaticsInput input = HydrostaticsInputOf(doc);
    if (!prompt || !prompt(input)) return 1;
    // The first field belongs to the command language and passes unchanged.
    input.unused = st.hydroInput.unused;
    st.hydroInput = input;

    const QString name = NewReportFile();
    if (HydrostaticsInto(doc, name) != 0) {
        if (!name.isEmpty()) QFile::remove(name);
        TellFailure(doc, QStringLiteral("Hydrostatics"));
        return 2;
    }
    // The offsets view closing now also closes the report.
    OffsetsStateOf(doc).hydrostaticsDepends = true;
    st.hydroReport = name;
    reportName = name;
    return 0;
}

bool RewriteHydrostaticsReport(CVzfDoc *doc, const QString &file) {
    return HydrostaticsAvailable(doc) && HydrostaticsInto(doc, file) == 0;
}

int OffsetsHydrostatics(CVzfDoc *doc, const float values[5], int &stationCount,
                        std::vector<std::vector<double>> &table, std::vector<double> &results) {
    stationCount = 0;
    table.clear();
    results.assign(30, 0.0);
    FILE *stations = OpenStations(doc);
    if (!stations) return KX_ERR_OPEN_FILE;
    s_HydrostaticsInput in{};
    in.specificWeight = values[0];
    in.zcg = values[1];
    in.sink = values[2];
    in.trim = values[3];
    in.heel = values[4];
    StationEnds ends(OffsetsStateOf(doc).stationEnds);
    s_Array perStation;
    kx_InitializeArray(&perStation, kx_ARRAY_DOUBLE);
    s_HydrostaticsResult r{};
    int points = 0;
    const int rc = kx_FlotanCalc(kx_GetModelSize(doc->Model()), stations, &ends.list, &in, &stationCount, &points,
                                 &perStation, &r);
    std::fclose(stations);
    if (rc == 0) {
        for (int i = 1; i <= stationCount; ++i) {
            std::vector<double> row(6);
            for (int j = 1; j <= 6; ++j)
                kx_GetArray(&perStation, i, j, &row[j - 1]);
            table.push_back(row);
        }
        results.assign(r.slot, r.slot + 30);
    }
    kx_Redim(&perStation, 0);
    return rc;
}
