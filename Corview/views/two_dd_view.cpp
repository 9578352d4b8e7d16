/*
 * Reads a 2DD file afresh for each paint, fits it into the window and draws it, and copies or
 * converts the same file for the exports. C2DDView asks virtual methods for the file name, title,
 * model and line style, so CShipLinesView only has to answer these from its document. A ship-lines
 * view becomes usable through Create, which prepares the drawing and then joins the document.
 * After that OnUpdate prepares the file again for the hints it does not ignore and asks for a
 * repaint.
 */
#include "views/two_dd_view.h"

#include "document/program_settings.h"
#include "document/export_stream.h"
#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/view_host.h"

#include <platform/file_dialog.h>
#include <platform/message_box.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <cctype>
#include <cmath>

namespace {

// The remainder of a negative number is negative in C++, hence the added 16 and the second
// remainder: -1 gives 15, and 17 gives 1.
QColor PaletteColour(int n) {
    // A colour outside the palette is taken modulo 16.
    n = ((n % 16) + 16) % 16;
    float r = 0, g = 0, b = 0;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

// Black when there is no host. The channels are clamped first, so a setting of 1.2 still gives
// 255.
QColor Background() {
    float c[3] = {0, 0, 0};
    if (ViewHost *host = ViewHost::Current()) {
        const ProgramSettings &s = host->Settings();
        c[0] = s.backgroundRed;
        c[1] = s.backgroundGreen;
        c[2] = s.backgroundBlue;
    }
    auto v = [](float x) { return int(std::lround(std::clamp(x, 0.f, 1.f) * 255)); };
    return QColor(v(c[0]), v(c[1]), v(c[2]));
}

// Decides only whether an export reports its success; a failure is shown in either case. Without a
// host it counts as on.
bool SaveDialogsOn() {
    ViewHost *host = ViewHost::Current();
    return !host || host->Settings().saveDialogs;
}

// Halves go upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where lround would give
// -3. The pixel grid is thus treated alike left and right of the origin.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

} // namespace

// A line from (0, 0) to (5, 2) is closer to horizontal and covers rows 0 to 2. It crosses 0.5 at x
// = 1.25 and 1.5 at x = 3.75, so the spans are (0, 0, 1), (1, 2, 4) and (2, 5, 5).
std::vector<std::array<int, 3>> RealLineSpans(double x0, double y0, double x1, double y1, bool *horizontal) {
    std::vector<std::array<int, 3>> spans;
    const double limit = 32767;
    if (horizontal) *horizontal = true;
    // Written as a negated range test so that a NaN, which fails both comparisons, is turned away
    // too. The caller then gets an empty list.
    for (double v : {x0, y0, x1, y1})
        if (!(v >= -limit && v <= limit)) return spans;
    const bool across = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    if (horizontal) *horizontal = across;
    // a runs along the spans, b across them (rows for a line closer to
    // horizontal).
    const double a0 = across ? x0 : y0, a1 = across ? x1 : y1;
    const double b0 = across ? y0 : x0, b1 = across ? y1 : x1;
    const int first = RoundHalfUp(b0), last = RoundHalfUp(b1);
    const int step = last >= first ? 1 : -1;
    const int along = a1 >= a0 ? 1 : -1;
    int start = RoundHalfUp(a0);
    for (int row = first;; row += step) {
        int end = RoundHalfUp(a1);
        if (row != last) {
            // Where the exact line crosses half-way to the next row.
            const double boundary = row + 0.5 * step;
            // The division is sound because row differs from last only when b0 and b1 round to
            // different rows, so b1 - b0 is not zero here.
            end = RoundHalfUp(a0 + (boundary - b0) * (a1 - a0) / (b1 - b0));
        }
        // Rounding can put the start beyond the end of its row; the row then keeps one pixel
        // instead of a span running backwards.
        if ((end - start) * along < 0) end = start;
        spans.push_back({row, start, end});
        if (row == last) break;
        start = end + along;
    }
    return spans;
}

C2DDView::C2DDView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// Works in the real pixels of the image and reads the file on each call. The image is left
// untouched when the file cannot be read.
bool C2DDView::DrawInto(QImage &image) const {
    std::vector<Record2DD> records;
    if (Read2DD(QFile::encodeName(GetDrawingFileName()).constData(), nullptr, &records) != 0) return false;
    const int W = image.width(), H = image.height();
    // Bounds of the letter records, always including the origin.
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    for (const Record2DD &r : records)
        if (std::isalpha(r.code)) {
            xmin = std::min(xmin, double(r.x));
            xmax = std::max(xmax, double(r.x));
            ymin = std::min(ymin, double(r.y));
            ymax = std::max(ymax, double(r.y));
        }
    // Units per pixel needed in each direction, with 2 percent to spare. The larger one is used
    // for both axes so that the shape is kept, and the other direction is centred. A drawing of
    // 100 by 50 in 102 by 102 pixels gives cx = 1 and cy = 0.5, so s = 1, mx = 1 and my = 25.5.
    const double cx = (xmax - xmin) * 1.02 / W, cy = (ymax - ymin) * 1.02 / H;
    double s, mx, my;
    if (cx > cy) {
        s = cx;
        mx = (xmax - xmin) * 0.01;
        my = H * (cx - cy) * 0.5;
    } else {
        s = cy;
        my = (ymax - ymin) * 0.01;
        mx = W * (cy - cx) * 0.5;
    }
    // The scale is zero when all letter records lie at the origin or there are none; 1 avoids
    // dividing by zero below.
    if (s == 0) s = 1;
    const int x0 = int((mx - xmin) / s), y0 = int((my + ymax) / s);
    const bool real = UseRealLines() != 0;
    QPainter p(&image);
    p.fillRect(image.rect(), Background());
    p.translate(x0, y0);
    p.setPen(QPen(QColor(127, 127, 127), 1));
    QPointF current(0, 0);
    // The code tells what a record does: '1' takes the pen colour from x, a capital letter moves
    // the current point, a small letter draws to the new one. y is negated because it grows upward
    // in the drawing and downward in the painter. Without real lines the points are cut to whole
    // pixels.
    for (const Record2DD &r : records) {
        if (r.code == '1') {
            p.setPen(QPen(PaletteColour(int(std::lround(r.x))), 1));
        } else if (std::isupper(r.code)) {
            current = real ? QPointF(r.x / s, -r.y / s) : QPointF(std::trunc(r.x / s), std::trunc(-r.y / s));
        } else if (std::islower(r.code)) {
            const QPointF next =
                real ? QPointF(r.x / s, -r.y / s) : QPointF(std::trunc(r.x / s), std::trunc(-r.y / s));
            if (real) {
                bool across = true;
                const QColor colour = p.pen().color();
                for (const auto &span :
                     RealLineSpans(current.x(), current.y(), next.x(), next.y(), &across)) {
                    // Spans run in the direction of the line, so the first pixel may be the
                    // larger; the rectangle needs them in order.
                    const int lo = std::min(span[1], span[2]), hi = std::max(span[1], span[2]);
                    p.fillRect(across ? QRect(lo, span[0], hi - lo + 1, 1)
                                      : QRect(span[0], lo, 1, hi - lo + 1),
                               colour);
                }
            } else if (std::fabs(next.x()) <= 32767 && std::fabs(next.y()) <= 32767) {
                p.drawLine(current, next);
            }
            // The point advances even when the segment was left out as too far away, so that the
            // next one starts at its proper place.
            current = next;
        }
    }
    return true;
}

void C2DDView::paintEvent(QPaintEvent *) {
    QImage image(size() * devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    if (image.isNull()) return;
    QImage physical(image.size(), QImage::Format_RGB32);
    const bool ok = DrawInto(physical);
    QPainter painter(this);
    if (ok) {
        // The ratio is set only after the drawing is done: DrawInto computes in real pixels, and a
        // painter on an image with the ratio set would scale them once more.
        physical.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(0, 0, physical);
        return;
    }
    painter.fillRect(rect(), Background());
    if (!m_failureShown && !GetDrawingFileName().isEmpty()) {
        // The drawing went away: say so once and close the view's own frame
        // (the child window that holds it, never the main window with the
        // other views).
        m_failureShown = true;
        const QString text = QStringLiteral("Failed to open %1.").arg(GetDrawingFileName());
        CloseViewFrameLater(this, text, platform::MB_ICONERROR);
    }
}

bool C2DDView::Export2DDTo(const QString &target, QString *message) const {
    QString why;
    if (!CopyFileAtomically(GetDrawingFileName(), target, &why)) {
        if (message)
            *message =
                QStringLiteral("Error saving file %1. Please ensure that there is enough free space on the "
                               "drive and that the file is not open in another application.")
                    .arg(target);
        return false;
    }
    if (message) *message = QStringLiteral("File saved: ") + target;
    return true;
}

bool C2DDView::ExportDXFTo(const QString &target, kx_MODEL model, QString *message) const {
    QString why;
    const int rc = Convert2DDrawing(QFile::encodeName(GetDrawingFileName()).constData(), target,
                                    Drawing2DFormat::DXF, model, 0, 0, 1, &why);
    QString text;
    switch (rc) {
    case 0:
        text = QStringLiteral("File saved: ") + target;
        break;
    case 1:
        text = QStringLiteral("Could not open temp file for DXF conversion.\nSave cancelled.");
        break;
    case 2:
        text = QStringLiteral("Could not open output file for DXF conversion.\nSave cancelled.");
        break;
    default:
        text = QStringLiteral("Error converting to DXF file.\nSave cancelled.");
        break;
    }
    if (message) *message = text;
    return rc == 0;
}

void C2DDView::OnExport2DD() {
    const QString target = platform::GetSaveFileName(
        this, QStringLiteral("Save As"), GetDrawingTitle() + QStringLiteral(".2DD"),
        {{QStringLiteral("Norvane 2D"), QStringLiteral("*.2DD")}}, QStringLiteral("2DD"));
    if (target.isEmpty()) return;
    QString message;
    platform::WaitCursor wait;
    const bool ok = Export2DDTo(target, &message);
    // The normal cursor comes back before a message box can open.
    wait.restore();
    if (!ok)
        platform::MessageBox(message, QString(), platform::MB_ICONERROR, this);
    else if (SaveDialogsOn())
        platform::MessageBox(message, QString(), platform::MB_OK, this);
}

void C2DDView::OnExportDXF() {
    const QString target = platform::GetSaveFileName(
        this, QStringLiteral("Save As"), GetDrawingTitle() + QStringLiteral(".DXF"),
        {{QStringLiteral("AutoCAD DXF"), QStringLiteral("*.DXF")}}, QStringLiteral("DXF"));
    if (target.isEmpty()) return;
    QString message;
    platform::WaitCursor wait;
    const bool ok = ExportDXFTo(target, DrawingModel(), &message);
    wait.restore();
    if (!ok)
        platform::MessageBox(message, QString(), platform::MB_ICONERROR, this);
    else if (SaveDialogsOn())
        platform::MessageBox(message, QString(), platform::MB_OK, this);
}

CShipLinesView::CShipLinesView(QWidget *parent) : C2DDView(parent) {}

// The files belong to the document, not to the view, so closing the view also discards the
// document's current drawing.
CShipLinesView::~CShipLinesView() {
    if (CVzfDoc *doc = GetDocument()) {
        RemoveShipLines(*doc);
        doc->RemoveView(this);
    }
}

// The drawing is prepared before the view joins the document, so a cancelled dialog leaves no view
// registered there.
bool CShipLinesView::Create(CVzfDoc *doc, const ShipLinesAsk &ask) {
    if (!doc || !MakeShipLines(*doc, ask)) return false;
    doc->AddView(this);
    return true;
}

QString CShipLinesView::GetDrawingFileName() const {
    return GetDocument() ? ShipLinesDrawingPath(*GetDocument()) : QString();
}

QString CShipLinesView::GetDrawingTitle() const {
    return GetDocument() ? GetDocument()->MakeModelSiblingPath(QString()) : QString();
}

int CShipLinesView::UseRealLines() const {
    ViewHost *host = ViewHost::Current();
    // The condition covers both operands of the or: no host gives 1, otherwise the setting
    // decides.
    return !host || host->Settings().shipLinesRealLine ? 1 : 0;
}

kx_MODEL CShipLinesView::DrawingModel() const { return GetDocument() ? GetDocument()->Model() : nullptr; }

void CShipLinesView::OnUpdate(CDocView *, int hint, kx_OBJ) {
    // Selection, highlighting and other changes that leave the geometry as
    // it was keep the drawing.
    static const int kIgnored[] = {1, 2, 6, 7, 8, 9, 10, 13, 14, 17, 18, 19, 20};
    for (int h : kIgnored)
        if (h == hint) return;
    // One of many objects going at once: drawn again with the refresh that
    // follows the edit.
    if (hint == HINT_OBJECT_DESTROYED && GetDocument() && GetDocument()->ObjectBatchOpen()) return;
    // Without an ask function no dialog comes up and the model's stored options are used. Each
    // paint reads the file again, so update() is enough to show the result.
    if (GetDocument()) {
        MakeShipLines(*GetDocument(), nullptr);
        ++m_rebuilds;
    }
    update();
}
