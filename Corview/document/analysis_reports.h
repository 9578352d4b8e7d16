// The model document's computed reports (Mass Properties, Weight Schedule,
// Hydrostatics): the inputs the document keeps for them, the centre of
// gravity the last weight schedule left, and the writers that put each
// report into a temporary file for the report text view. The dialogs that
// gather the inputs belong to the window side and are handed in.
#pragma once

#include <kxkernel/kxkernel.h>

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class CVzfDoc;

// Scope of a weight schedule: 0 the stored object list, 1 the current
// layer, 2 every layer that is on and holds objects, 3 the typed layer
// list, 4 the whole model.
struct WeightScheduleOptions {
    int scope = 4;
    QString layers;
    bool moments = false;
};

struct AnalysisState {
    WeightScheduleOptions weightOptions;
    // The objects "Selected objects" means, in selection order. Each is
    // followed by its handle while the model lives (a renamed object stays,
    // a replaced one is followed) and by the name it had when the model was
    // last reloaded: a deleted object drops out (null handle), and one
    // brought back by Edit/Undo (a new handle) is found again by its name.
    struct WeightObject {
        kx_OBJ object = nullptr;
        QByteArray name;
    };
    std::vector<WeightObject> weightObjects;
    // Total weight, then the total moments about the origin in x, y, z.
    float cg[4] = {0, 0, 0, 0};
    // Not read, specific weight, z c.g., sink, trim, heel; the specific
    // weight starts as that of sea water in the model's units.
    s_HydrostaticsInput hydroInput{};
    bool hydroInputSeeded = false;
    QString massReport, weightReport, hydroReport;
};

AnalysisState &AnalysisStateOf(CVzfDoc *doc);

class CAnalysisStateHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    AnalysisState state;
};

// The hydrostatics inputs of the document (seeded with sea water on first
// use).
s_HydrostaticsInput &HydrostaticsInputOf(CVzfDoc *doc);

// The scope of a weight schedule as the kernel takes it: kind 0 the whole
// model, 1 the handle list, 2 the layer list; the moments switch. The lists
// are the caller's (free with kx_RedimSDAH/kx_RedimSDAI(.., 0)).
struct WeightScheduleScope {
    int kind = 0;
    SDAH objects{0, nullptr};
    SDAI layers{0, nullptr};
    bool moments = false;
    WeightScheduleScope() = default;
    WeightScheduleScope(const WeightScheduleScope &) = delete;
    WeightScheduleScope &operator=(const WeightScheduleScope &) = delete;
    ~WeightScheduleScope();
    void *List() { return kind == 1 ? static_cast<void *>(&objects) : kind == 2 ? static_cast<void *>(&layers) : nullptr; }
};
void GetWeightScheduleScope(CVzfDoc *doc, WeightScheduleScope &scope);

// Replaces the stored weight-schedule objects by the selected objects whose
// types carry a unit weight, in selection order.
void SetWeightScheduleObjects(CVzfDoc *doc);
// The stored objects that are in the model now, in their stored order.
std::vector<kx_OBJ> WeightScheduleObjects(CVzfDoc *doc);
// How many selected objects carry a unit weight.
int CountWeightObjectsInSelection(CVzfDoc *doc);

// The dialogs: true on OK with the values changed in place.
using WeightSchedulePrompt = std::function<bool(WeightScheduleOptions &)>;
using HydrostaticsPrompt = std::function<bool(s_HydrostaticsInput &)>;

// Each writes its report into a new private temporary file ("~VZF" names)
// and hands the name back. Mass properties: true when written.
bool WriteMassPropertiesReport(CVzfDoc *doc, QString &reportName);
// 0 written, 1 cancelled, 2 failed (said to the user).
int WriteWeightScheduleReport(CVzfDoc *doc, QString &reportName, const WeightSchedulePrompt &prompt);
// 0 written, 1 cancelled, 2 failed (said to the user). Needs the stations
// of the document's offsets view.
int WriteHydrostaticsReport(CVzfDoc *doc, QString &reportName, const HydrostaticsPrompt &prompt);
// True while an offsets view is open with its stations (Tools/Hydrostatics
// runs).
bool HydrostaticsAvailable(CVzfDoc *doc);

// Each writes its report again into the file of the view that shows it,
// from the model and the inputs the document keeps, asking and saying
// nothing: true when written (the hydrostatics only while they are
// available).
bool RewriteMassPropertiesReport(CVzfDoc *doc, const QString &file);
bool RewriteWeightScheduleReport(CVzfDoc *doc, const QString &file);
bool RewriteHydrostaticsReport(CVzfDoc *doc, const QString &file);

// The station-wireframe hydrostatics of the offsets view's stations with the
// five values (specific weight, z c.g., sink, trim, heel): 0 with the
// station count, the per-station table rows (X, area, y and z centres,
// girth, width) and the 30 result slots; otherwise the kernel's code, or
// KX_ERR_OPEN_FILE when the station file cannot be read.
int OffsetsHydrostatics(CVzfDoc *doc, const float values[5], int &stationCount,
                        std::vector<std::vector<double>> &table, std::vector<double> &results);
