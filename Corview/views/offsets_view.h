// The offsets view: the hull's stations as the hydrostatics program will
// see them. The kernel cuts the stations from the model's transverse
// contours into the view's temporary station file (3DA); the view shows
// that file's polylines, red where a station is suspect, and reports the
// quality checks of the station set in one warning after drawing.
#pragma once

#include "document/offsets.h"
#include "views/wire_view.h"

#include <QPointer>
#include <QString>
#include <vector>

class CVzfDoc;
struct TableChain;

class COffsetsView : public CKXWireView {
    Q_OBJECT
public:
    explicit COffsetsView(QWidget *parent = nullptr);
    ~COffsetsView() override;

    void OnInitialUpdate();
    // Makes the stations anew; false when the view closed itself.
    // Cuts the stations again. Within the document's telling of a change
    // (telling), a failure is said once the telling is over.
    bool Rebuild(bool telling = false);
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;

    // The warning shown after the next complete drawing (empty: none).
    const QString &PendingWarning() const { return m_warning; }
    const QString &Title() const { return m_title; }
    const QString &FileName() const { return m_fileName; }
    // Polylines shown and how many of them are drawn in the suspect colour.
    int PolylineCount() const;
    int SuspectPolylineCount() const;
    bool Closed() const { return m_closed; }
    // The station lists the kernel gave with this view's station file.
    const std::vector<int> &StationEnds() const { return m_stationEnds; }
    const std::vector<int> &Knuckles() const { return m_knuckles; }
    const std::vector<int> &BadStations() const { return m_badStations; }
    const std::vector<float> &BadX() const { return m_badX; }

    // The text of the warning for the kernel's problem bits: the station
    // count and the suspect stations with their X positions.
    static QString WarningText(int bits, int stations, const std::vector<int> &bad,
                               const std::vector<float> &badX);
    // The closing message for a failure of the station maker.
    static QString FailureText(int code, bool hydrostaticsDepends, const QString &fileName);

protected:
    void PreScene() override;
    int DrawOneElement() override;
    void DrawSceneAtOnce() override;

private:
    void DrawStations();
    void FreeStations();
    bool LoadStations();
    void CloseSelf(const QString &message = QString());
    void ShowWarningLater();
    // Makes this view's station file and lists the document's.
    void Publish();
    // The view leaves the document: another offsets view of it, when one
    // is open, lends the document its station file and lists.
    static void HandOver(CVzfDoc *doc, const COffsetsView *leaving);

    QPointer<CVzfDoc> m_doc;
    QString m_title = QStringLiteral("Offsets");
    QString m_warning;
    QString m_fileName;
    // One chain node a polyline of the station file, with its pen colour.
    TableChain *m_stations = nullptr;
    std::vector<int> m_lineColours;
    std::vector<int> m_stationEnds, m_knuckles, m_badStations;
    std::vector<float> m_badX;
    bool m_closed = false;
};

// File/Save Offsets of the offsets view in one layout (1 OFE, 2 OF4, 3
// ASCPIAS), with its questions and messages.
void OnFileSaveOffsets(COffsetsView *view, int layout);
