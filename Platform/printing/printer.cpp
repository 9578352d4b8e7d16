// The printer object over QPrinter and QPainter.
#include <platform/printer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

PrintDialogFunction &DialogFunction() {
    static PrintDialogFunction f;
    return f;
}

PrintPreviewFunction &PreviewFunction() {
    static PrintPreviewFunction f;
    return f;
}

// Whether the printer can take a job: a PDF file named, or a printer the
// print system knows.
bool Printable(const QPrinter &p) {
    if (p.outputFormat() == QPrinter::PdfFormat) return !p.outputFileName().isEmpty();
    return p.isValid() && !p.printerName().isEmpty();
}

// What a name is when it is neither a regular file nor a folder: "a
// FIFO", "a device", "a socket"; empty for a file, a folder or no file.
QString SpecialFileKind(const QString &name) {
    struct stat st {};
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &st) != 0 || S_ISREG(st.st_mode) ||
        S_ISDIR(st.st_mode))
        return QString();
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

// The print dialog, which checks the file it is to print to by opening it
// for writing: a FIFO there would hold the program until something reads
// it. A name that is not a regular file is refused first, and the dialog
// stays open.
class PrintDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;
    void accept() override {
        auto *edit = findChild<QLineEdit *>(QStringLiteral("filename"));
        const QString kind = edit && edit->isEnabled() ? SpecialFileKind(edit->text()) : QString();
        if (!kind.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                            QStringLiteral("The file %1 cannot be written: it is %2, not a regular file.")
                                .arg(QDir::toNativeSeparators(edit->text()), kind),
                            QMessageBox::Ok, this);
            box.setObjectName("SpecialFileMessage");
            box.exec();
            return;
        }
        QPrintDialog::accept();
    }
};

} // namespace

QPrinter &CurrentPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void SetPrintDialogFunction(PrintDialogFunction f) { DialogFunction() = std::move(f); }

bool SelectPrinter(QWidget *owner, unsigned flags) {
    QPrinter &printer = CurrentPrinter();
    bool confirmed = false;
    if (DialogFunction()) {
        confirmed = DialogFunction()(owner, printer);
    } else {
        PrintDialog dialog(&printer, owner);
        QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
        if (flags & kNoSelection) options &= ~QAbstractPrintDialog::PrintSelection;
        if (flags & kNoPageNums) options &= ~QAbstractPrintDialog::PrintPageRange;
        dialog.setOptions(options);
        // The dialog works on the current printer itself: what it returns is
        // the printer that is then current, with the settings chosen.
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    if (!confirmed) return false;
    if (!Printable(printer)) {
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                        QCoreApplication::translate("platform", "No printer is available to print to."),
                        QMessageBox::Ok, owner);
        box.setObjectName("NoPrinterMessage");
        box.exec();
        return false;
    }
    return true;
}

bool SetupPrinter(QWidget *owner) {
    QPrinter &printer = CurrentPrinter();
    if (DialogFunction()) return DialogFunction()(owner, printer);
    QPageSetupDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

void SetPrintPreviewFunction(PrintPreviewFunction f) { PreviewFunction() = std::move(f); }

void PreviewPrint(QWidget *owner, const PrintPaintFunction &paint) {
    if (PreviewFunction()) {
        PreviewFunction()(owner, paint);
        return;
    }
    QPrintPreviewDialog dialog(&CurrentPrinter(), owner);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter *printer) { paint(*printer); });
    dialog.exec();
}

// ---- Print job --------------------------------------------------------------

PrintJob::PrintJob(QPrinter &printer) : printer_(printer) { font_.setPointSizeF(10.0); }

PrintJob::~PrintJob() {
    if (started_ && !ended_) Abort();
}

int PrintJob::Orientation() const {
    return printer_.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

void PrintJob::SetScaleMode(ScaleMode m) { mode_ = m; }

double PrintJob::UnitsPerPixelX() const {
    const double dpi = printer_.logicalDpiX();
    return (mode_ == Twips ? 1440.0 : 1.0) / (dpi > 0 ? dpi : 72.0);
}

double PrintJob::UnitsPerPixelY() const {
    const double dpi = printer_.logicalDpiY();
    return (mode_ == Twips ? 1440.0 : 1.0) / (dpi > 0 ? dpi : 72.0);
}

double PrintJob::ScaleWidth() const { return printer_.width() * UnitsPerPixelX(); }
double PrintJob::ScaleHeight() const { return printer_.height() * UnitsPerPixelY(); }

QPointF PrintJob::ToDevice(double x, double y) const { return {x / UnitsPerPixelX(), y / UnitsPerPixelY()}; }

void PrintJob::SetFontName(const QString &family) {
    font_.setFamily(family);
    ApplyFont();
}

void PrintJob::SetFontSize(double points) {
    font_.setPointSizeF(points);
    ApplyFont();
}

void PrintJob::SetBold(bool on) {
    font_.setBold(on);
    ApplyFont();
}

void PrintJob::SetUnderline(bool on) {
    font_.setUnderline(on);
    ApplyFont();
}

void PrintJob::ApplyFont() {
    if (painter_ && painter_->isActive()) painter_->setFont(font_);
}

void PrintJob::SetDrawWidth(int pixels) {
    drawWidth_ = pixels < 1 ? 1 : pixels;
    if (painter_ && painter_->isActive()) painter_->setPen(QPen(Qt::black, drawWidth_));
}

double PrintJob::TextWidth(const QString &text) {
    QFontMetricsF fm(font_, &printer_);
    return fm.horizontalAdvance(text) * UnitsPerPixelX();
}

double PrintJob::TextHeight(const QString &text) {
    (void)text;
    QFontMetricsF fm(font_, &printer_);
    return fm.height() * UnitsPerPixelY();
}

bool PrintJob::Ready() {
    if (failed_ || ended_) return false;
    if (!started_) {
        started_ = true;
        if (!BeginFile()) return false;
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&printer_)) {
            Fail(QStringLiteral("The printer could not start the document."));
            return false;
        }
        painter_->setFont(font_);
        painter_->setPen(QPen(Qt::black, drawWidth_));
        painter_->setBrush(Qt::NoBrush);
    }
    return true;
}

void PrintJob::Print(const QString &text) {
    if (!Ready()) return;
    QFontMetricsF fm(font_, &printer_);
    const QPointF p = ToDevice(CurrentX, CurrentY);
    painter_->drawText(QPointF(p.x(), p.y() + fm.ascent()), text);
    CurrentX = 0.0;
    CurrentY += fm.height() * UnitsPerPixelY();
}

void PrintJob::PrintCentred(const QString &text, double y) {
    CurrentX = (ScaleWidth() - TextWidth(text)) / 2.0;
    CurrentY = y;
    Print(text);
}

void PrintJob::Line(double x1, double y1, double x2, double y2) {
    if (!Ready()) return;
    painter_->drawLine(ToDevice(x1, y1), ToDevice(x2, y2));
}

void PrintJob::Box(double x1, double y1, double x2, double y2) {
    if (!Ready()) return;
    painter_->drawRect(QRectF(ToDevice(x1, y1), ToDevice(x2, y2)).normalized());
}

void PrintJob::PaintPicture(const QImage &picture, double x, double y, double w, double h) {
    if (!Ready()) return;
    if (picture.isNull()) {
        Fail(QStringLiteral("The picture to print is empty."));
        return;
    }
    painter_->drawImage(QRectF(ToDevice(x, y), ToDevice(x + w, y + h)), picture);
}

void PrintJob::DrawInBox(double x, double y, double w, double h,
                         const std::function<void(QPainter &, const QRectF &)> &draw) {
    if (!Ready() || !draw) return;
    painter_->save();
    draw(*painter_, QRectF(ToDevice(x, y), ToDevice(x + w, y + h)));
    painter_->restore();
    ApplyFont();
}

void PrintJob::DrawInPixels(const std::function<void(QPainter &)> &draw) {
    if (!Ready() || !draw) return;
    painter_->save();
    draw(*painter_);
    painter_->restore();
    ApplyFont();
}

QSize PrintJob::PagePixels() const { return {printer_.width(), printer_.height()}; }

void PrintJob::PaintPicturePixels(const QImage &picture, const QRect &target) {
    if (!Ready()) return;
    if (picture.isNull() || target.isEmpty()) {
        Fail(QStringLiteral("The picture to print is empty."));
        return;
    }
    painter_->drawImage(target, picture);
}

bool PrintJob::NewPage() {
    if (!Ready()) return false;
    if (!printer_.newPage()) {
        Fail(QStringLiteral("The printer could not start a new page."));
        return false;
    }
    return true;
}

bool PrintJob::EndDoc() {
    if (!Ready()) return false;
    ended_ = true;
    if (!painter_->end()) {
        failed_ = true;
        if (error_.isEmpty()) error_ = QStringLiteral("The printer could not end the document.");
        DropFile();
        return false;
    }
    return CommitFile();
}

void PrintJob::Abort() {
    const bool wasActive = painter_ && painter_->isActive();
    ended_ = true;
    if (wasActive) {
        printer_.abort();
        painter_->end();
    }
    // A PDF file that this job began is not left behind half written.
    DropFile();
}

// ---- The PDF file of a job ----------------------------------------------------
//
// The PDF engine does not report a failed write: a full disk or a file size
// limit leaves a truncated file and QPainter::end() still succeeds. A job
// that prints to a PDF file therefore writes a temporary file beside it,
// checks that the document was written to its end, and only then renames it
// over the file the user chose. A document that cannot be written whole is
// an error of the job, and no part of it is left under the chosen name.

namespace {

// True when the file holds a whole PDF document: it ends with "%%EOF"
// after a "startxref" whose offset points at the cross-reference table
// (or stream) inside the file.
bool WholePdf(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    if (size < 32) return false;
    const qint64 tailSize = std::min<qint64>(size, 1024);
    if (!f.seek(size - tailSize)) return false;
    const QByteArray tail = f.read(tailSize);
    if (tail.size() != tailSize || !tail.trimmed().endsWith("%%EOF")) return false;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0) return false;
    bool ok = false;
    const qint64 xref = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= size) return false;
    if (!f.seek(xref)) return false;
    const QByteArray head = f.read(32);
    // A classic table starts with "xref"; a cross-reference stream with its
    // object header "n 0 obj".
    return head.startsWith("xref") ||
           QRegularExpression(QStringLiteral("^\\d+ \\d+ obj")).match(QString::fromLatin1(head)).hasMatch();
}

// Gives a printer that prints to a PDF file a new engine: a change of the
// PDF version replaces the engine, with the settings made on the printer
// (file name, paper, orientation, margins, copies) given to the new one.
void ResetPdfEngine(QPrinter &printer) {
    const QPrinter::PdfVersion version = printer.pdfVersion();
    printer.setPdfVersion(version == QPrinter::PdfVersion_1_4 ? QPrinter::PdfVersion_1_6
                                                              : QPrinter::PdfVersion_1_4);
    printer.setPdfVersion(version);
}

} // namespace

bool PrintJob::BeginFile() {
    if (printer_.outputFormat() != QPrinter::PdfFormat || printer_.outputFileName().isEmpty()) return true;
    // A print preview draws on its own engine and writes no file.
    if (!printer_.paintEngine() || printer_.paintEngine()->type() != QPaintEngine::Pdf) return true;
    // The PDF engine writes through a stream that keeps the first failed
    // write for good: after one job met a full disk, every later job of
    // the printer would write nothing. Each job to a file therefore starts
    // on a fresh engine; the printer's settings are carried over to it.
    ResetPdfEngine(printer_);
    target_ = printer_.outputFileName();
    // A chosen name that is a symbolic link stands for the file it points
    // at: that file is replaced and the link stays a link (a bounded number
    // of hops, as the system itself allows).
    real_ = target_;
    for (int hop = 0; hop < 40 && QFileInfo(real_).isSymLink(); ++hop) {
        const QString next = QFileInfo(real_).symLinkTarget();
        if (next.isEmpty()) break;
        real_ = next;
    }
    // A FIFO, a device or a socket under the chosen name is refused by
    // name: the rename below would put a file in its place (a device node
    // of the machine among them), and opening it could wait for a reader.
    if (const QString kind = SpecialFileKind(real_); !kind.isEmpty()) {
        const QString chosen = target_;
        target_.clear();
        real_.clear();
        Fail(QStringLiteral("The file %1 cannot be written: it is %2, not a regular file.")
                 .arg(QDir::toNativeSeparators(chosen), kind));
        return false;
    }
    const QFileInfo info(real_);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() +
                        QStringLiteral("-XXXXXX.pdf"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        const QString reason = temp.errorString();
        const QString chosen = target_;
        target_.clear();
        real_.clear();
        Fail(QStringLiteral("The file %1 cannot be written: %2.")
                 .arg(QDir::toNativeSeparators(chosen), reason));
        return false;
    }
    temp_ = temp.fileName();
    temp.close();
    printer_.setOutputFileName(temp_);
    return true;
}

bool PrintJob::CommitFile() {
    if (temp_.isEmpty()) return true;
    const QString temp = temp_;
    const QString target = target_;
    const QString real = real_.isEmpty() ? target_ : real_;
    printer_.setOutputFileName(target);
    temp_.clear();
    target_.clear();
    real_.clear();
    // Written to the disk, not only handed to it: a file system that finds
    // no room only at the flush says so here.
    bool synced = false;
    const int fd = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        synced = ::fsync(fd) == 0;
        ::close(fd);
    }
    if (!synced || !WholePdf(temp)) {
        QFile::remove(temp);
        failed_ = true;
        error_ = QStringLiteral("The file %1 could not be written whole; the disk may be full.")
                     .arg(QDir::toNativeSeparators(target));
        return false;
    }
    // The report gets the permissions a file written in place would have:
    // those of the file it replaces, else the default ones of new files
    // (the temporary file was made readable by its owner only).
    const QByteArray targetName = QFile::encodeName(real);
    struct stat old {};
    mode_t mode;
    if (::stat(targetName.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(QFile::encodeName(temp).constData(), mode);
    if (std::rename(QFile::encodeName(temp).constData(), targetName.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        failed_ = true;
        error_ = QStringLiteral("The file %1 cannot be written: %2.")
                     .arg(QDir::toNativeSeparators(target), reason);
        return false;
    }
    return true;
}

void PrintJob::DropFile() {
    if (temp_.isEmpty()) return;
    printer_.setOutputFileName(target_);
    QFile::remove(temp_);
    temp_.clear();
    target_.clear();
    real_.clear();
}

void PrintJob::Fail(const QString &description) {
    if (!failed_) {
        failed_ = true;
        error_ = description;
    }
    if (!ended_) Abort();
}

QString PrintErrorText(int number, const QString &prefix, const QString &description) {
    return QStringLiteral("Error: ") + QString::number(number) + QStringLiteral(",\n") + prefix + description;
}

QString PrintDateLine() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale c = QLocale::c();
    return c.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
           c.toString(now.time(), QLocale::LongFormat);
}

} // namespace platform
