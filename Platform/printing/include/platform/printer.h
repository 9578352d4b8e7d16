// The printer object: one current printer for the whole program, the print
// dialog that chooses it and its settings, and a print job that draws on its
// pages with a current position, text and ruled lines, in twips or inches.
//
// A job that meets an error is aborted, never left half open: the drawing
// calls of a failed job do nothing, EndDoc reports the failure, and the
// caller shows it once.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>

class QImage;
class QPrinter;
class QWidget;

namespace platform {

// Flags of the print dialog.
inline constexpr unsigned kNoSelection = 4; // no "selection" range
inline constexpr unsigned kNoPageNums = 8;  // no page range

// The program's current printer. Its settings (printer, copies, duplex,
// orientation, paper size, resolution) stay from one print command to the
// next.
QPrinter &CurrentPrinter();

// Shows the print dialog on the current printer. True when the user
// confirmed it: the printer the dialog returned is then current with the
// settings chosen. False on cancel, and also (after a message to the user)
// when no printer can be printed to; the current printer is then unchanged.
bool SelectPrinter(QWidget *owner, unsigned flags);

// Replaces the dialog (tests, batch runs): the function gets the owner and
// the current printer and returns whether it confirmed. An empty function
// restores the real dialog.
using PrintDialogFunction = std::function<bool(QWidget *owner, QPrinter &printer)>;
void SetPrintDialogFunction(PrintDialogFunction f);

// Print Setup: the page setup dialog on the current printer (paper,
// orientation, margins). True when the user confirmed it. The function set
// with SetPrintDialogFunction stands in for it as well.
bool SetupPrinter(QWidget *owner);

// Print Preview: the preview window of the current printer, whose pages are
// drawn by paint on the printer it is given. Replaceable like the print
// dialog (tests): the function gets the owner and the paint function.
using PrintPaintFunction = std::function<void(QPrinter &printer)>;
using PrintPreviewFunction = std::function<void(QWidget *owner, const PrintPaintFunction &paint)>;
void PreviewPrint(QWidget *owner, const PrintPaintFunction &paint);
void SetPrintPreviewFunction(PrintPreviewFunction f);

// A print job on a printer: pages drawn with the printer's drawing members.
class PrintJob {
public:
    enum ScaleMode { Twips = 1, Inches = 5 };
    // Error number of a failed printer operation.
    static constexpr int kPrinterError = 482;

    explicit PrintJob(QPrinter &printer);
    ~PrintJob(); // aborts a job that was neither ended nor aborted
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // 1 portrait, 2 landscape.
    int Orientation() const;

    void SetScaleMode(ScaleMode m);
    // The printable area in the scale unit.
    double ScaleWidth() const;
    double ScaleHeight() const;

    void SetFontName(const QString &family);
    void SetFontSize(double points);
    void SetBold(bool on);
    void SetUnderline(bool on);
    double FontSize() const { return font_.pointSizeF(); }

    // Width of the pen in printer pixels.
    void SetDrawWidth(int pixels);

    double TextWidth(const QString &text);
    double TextHeight(const QString &text);

    double CurrentX = 0.0;
    double CurrentY = 0.0;
    // Prints text with its top-left corner at the current position; the
    // position then moves to the start of the next line.
    void Print(const QString &text);
    // Text centred across the page with its top at y.
    void PrintCentred(const QString &text, double y);
    void Line(double x1, double y1, double x2, double y2);
    void Box(double x1, double y1, double x2, double y2);
    void PaintPicture(const QImage &picture, double x, double y, double w, double h);
    // Draws with the page's own painter into the box at (x, y), w by h in
    // the scale unit: draw gets the painter and the box in printer pixels,
    // so that lines and text are drawn at the printer's resolution (text
    // stays text; a font's point size is its size on paper). The painter's
    // state is restored afterwards.
    void DrawInBox(double x, double y, double w, double h,
                   const std::function<void(QPainter &painter, const QRectF &box)> &draw);
    // Draws with the page's own painter in printer pixels (state restored
    // afterwards).
    void DrawInPixels(const std::function<void(QPainter &painter)> &draw);
    // The printable area of the page in printer pixels, and a picture
    // placed on it in those pixels.
    QSize PagePixels() const;
    void PaintPicturePixels(const QImage &picture, const QRect &target);

    bool NewPage();
    // Ends the job; false when it failed (the job is then aborted). A PDF
    // file appears under its name only when the whole document was written.
    bool EndDoc();
    // Abandons the job: nothing more is drawn, the output is discarded.
    void Abort();

    bool Failed() const { return failed_; }
    const QString &ErrorText() const { return error_; }
    // Marks the job failed with a description (the first one is kept) and
    // aborts it.
    void Fail(const QString &description);

private:
    bool Ready();
    // A job that prints to a PDF file writes a temporary file beside it and
    // renames it over the chosen file once the document is whole.
    bool BeginFile();
    bool CommitFile();
    void DropFile();
    double UnitsPerPixelX() const;
    double UnitsPerPixelY() const;
    QPointF ToDevice(double x, double y) const;
    void ApplyFont();

    QPrinter &printer_;
    std::unique_ptr<QPainter> painter_;
    ScaleMode mode_ = Twips;
    QFont font_;
    int drawWidth_ = 1;
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
    QString error_;
    QString target_; // the PDF file chosen, while a temporary file stands in
    QString real_;   // the file the chosen name stands for (through symbolic links)
    QString temp_;
};

// The text of a print command's error message: "Error: " number "," a line
// break, the command's prefix and the description.
QString PrintErrorText(int number, const QString &prefix, const QString &description);

// Date line of the printed reports: the short date, two blanks, the time.
QString PrintDateLine();

} // namespace platform
