// The 2-D drawing views: C2DDView paints a 2DD drawing fitted into its
// window and exports it as 2DD or DXF; CShipLinesView shows the model's
// ship-lines drawing, which the document prepares and rebuilds whenever the
// model changes.
#pragma once

#include "document/doc_view.h"
#include "views/ship_lines.h"

#include <QWidget>

#include <array>
#include <vector>

// The pixels of a real line from (x0, y0) to (x1, y1) in device units, as
// axis-parallel spans (row or column, first pixel, last pixel) in the
// line's direction: one span a row when the segment is closer to
// horizontal (*horizontal set), else one a column; each span ends where the
// exact line crosses half-way to the next row (column), the next starts one
// pixel beyond it; a zero-length segment is one pixel; nothing when a
// coordinate lies outside -32767 to 32767.
std::vector<std::array<int, 3>> RealLineSpans(double x0, double y0, double x1, double y1, bool *horizontal);

class C2DDView : public QWidget {
    Q_OBJECT
public:
    explicit C2DDView(QWidget *parent = nullptr);

    virtual QString GetDrawingFileName() const { return m_fileName; }
    // The base name that the exports extend with ".2DD" or ".DXF".
    virtual QString GetDrawingTitle() const { return QStringLiteral("demo"); }
    virtual int UseRealLines() const { return 1; }
    void SetDrawingFileName(const QString &path) { m_fileName = path; }

    // Paints the drawing into a picture of the given size (what paintEvent
    // shows); false when the drawing cannot be opened.
    bool DrawInto(QImage &image) const;
    // The drawing copied to target ("&2DD..."), or converted to DXF
    // ("&DXF..."); the message in words, "File saved: " and the path on
    // success.
    bool Export2DDTo(const QString &target, QString *message) const;
    bool ExportDXFTo(const QString &target, kx_MODEL model, QString *message) const;
    // The commands with their file prompts.
    void OnExport2DD();
    void OnExportDXF();

protected:
    void paintEvent(QPaintEvent *) override;
    virtual kx_MODEL DrawingModel() const { return nullptr; }

private:
    QString m_fileName;
    mutable bool m_failureShown = false;
};

class CShipLinesView : public C2DDView, public CDocView {
    Q_OBJECT
public:
    explicit CShipLinesView(QWidget *parent = nullptr);
    ~CShipLinesView() override;

    // Prepares the drawing with the parameters dialog (ask) for doc; false
    // when the user cancelled (the view is then not to be shown).
    bool Create(CVzfDoc *doc, const ShipLinesAsk &ask);
    QString GetDrawingFileName() const override;
    QString GetDrawingTitle() const override;
    int UseRealLines() const override;
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    int Rebuilds() const { return m_rebuilds; }

protected:
    kx_MODEL DrawingModel() const override;

private:
    int m_rebuilds = 0;
};
