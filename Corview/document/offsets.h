// The offsets of a model document: the options the document keeps for its
// offsets view and exports, the check and station file that precede the
// offsets view, and the offsets files written from the model (the export)
// or from the stations an offsets view already made (File/Save Offsets).
#pragma once

#include <QObject>
#include <QString>
#include <vector>

class CVzfDoc;

// What the document keeps for the offsets: the options the user chose, the
// temporary station file of the offsets view with the station lists the
// kernel filled while making it, and the automation mode in which the
// offsets view answers with codes instead of messages.
struct OffsetsState {
    bool addBottom = false;
    bool addDeck = false;
    float gap = 0.0f;
    bool displayPoints = false;
    bool chosen = false;
    // The temporary station file (3DA) of the offsets view.
    QString fileName;
    // Station ends (line counts), knuckle lines, and the suspect stations
    // with their X positions, as the kernel gave them.
    std::vector<int> stationEnds;
    std::vector<int> knuckles;
    std::vector<int> badStations;
    std::vector<float> badX;
    bool viewOpen = false;
    // A hydrostatics report that depends on the offsets (none yet).
    bool hydrostaticsDepends = false;
    // Automation mode: no dialog, no message; the offsets view writes its
    // result code and problem bits here.
    bool automation = false;
    int result = 0;
    int problems = 0;
};

// The view hint sent when an offsets view closes.
inline constexpr int HINT_OFFSETS_CLOSED = 9;

// The document's offsets state, made on first use and gone with the
// document.
OffsetsState &OffsetsStateOf(CVzfDoc *doc);

// The holder of a document's offsets state (a child of the document).
class COffsetsStateHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    OffsetsState state;
};

// The message that ends a refusal of the offsets view.
inline constexpr const char *kOffsetsNotOpened = "\nThe Offsets view will not be opened.";

// The gap offered to the user: 0.001 times the model size with twice the
// model's decimal places.
QString OfferedOffsetsGap(double modelSize, int places);

// The check before the offsets view opens and its station file: 0 with the
// new file's name when the view may open, 1 when not. In automation mode
// the refusal is the document's result code (1 no transverse contours, 2
// none cuts a surface) and nothing is said to the user.
int PrepareOffsetsStations(CVzfDoc *doc, QString &stationFile);

// The code of an offsets file that would hold no station (every station was
// bad and the bad stations were left out): nothing is written.
inline constexpr int kOffsetsNoStations = 2;

// The offsets file of a model computed afresh and written through a
// temporary file beside the target: layout 1 OFE, 2 OF4, 3 ASCPIAS. A gap
// not above 0 is 0.001 times the model size. 0 on success; otherwise the
// kernel's code or kOffsetsNoStations (nothing written to the file name).
// The warning, when
// given, receives the 4:1 interval warning of the PIAS layout.
int SaveOffsetsFile(CVzfDoc *doc, const QString &fileName, double gap, int layout, bool leaveOutBad,
                    QString *warning);

// The stations an offsets view made: its station file and the kernel's
// lists for it.
struct OffsetsStations {
    QString fileName;
    std::vector<int> stationEnds;
    std::vector<int> knuckles;
    std::vector<int> badStations;
    // X of each bad station, in the order of badStations (may be shorter).
    std::vector<float> badX;
};

// Cuts the stations of the model into an offsets view's station file (3DA),
// written beside its name and renamed over it (never through a FIFO or a
// link planted there), with the kernel's lists and problem bits. 0 when
// written; otherwise the kernel's code, KX_ERR_OPEN_FILE or
// KX_ERR_DISK_WRITE, and the file is as it was.
int WriteOffsetsStationFile(CVzfDoc *doc, const QString &fileName, OffsetsStations &made, int &problems);

// The question File/Save Offsets asks when the kernel flagged bad stations:
// whether to leave them out, which they are, and what leaving them out does
// to the hull (an end station left out makes the exported hull shorter).
// Leaving them out is never the default answer.
QString BadStationsQuestion(const std::vector<int> &bad, const std::vector<float> &badX, int stationCount);

// File/Save Offsets in one layout (1 OFE, 2 OF4, 3 ASCPIAS) from the
// stations of an offsets view, with its questions and messages through the
// document's host and its history line. 0 when written; nonzero when
// cancelled or failed (already told).
int SaveOffsetsFromStations(CVzfDoc *doc, const OffsetsStations &stations, int layout);

// The message that reports offsets beyond the limits of the older
// hydrostatics programs; empty when all are within them.
QString OffsetsLimitsText(int stations, int maxPoints, int total);
// The 4:1 interval warning of the PIAS layout at an X position.
QString OffsetsRatioWarning(double x);
