// The commands of the model views that the frame carries for whichever
// view is active: printing a view (File/Print, Print Preview, Print Setup),
// View/Set View/Along and Normal To, and the orthographic and perspective
// projections with their radio marks.
#include "app/main_frame.h"
#include "app/whats_new.h"
#include "commands/command_table.h"
#include "views/curvature_view.h"
#include "views/model_view.h"
#include "views/wire_view.h"
#include "app/split_frame.h"
#include "document/vzf_doc.h"

#include <platform/message_box.h>
#include <platform/printer.h>

#include <kxkernel/model.h>

#include <QFontMetricsF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

CVZGLView *ActiveModelView(const CMainFrame *frame) {
    return qobject_cast<CVZGLView *>(ActiveFrameView(frame));
}

// The view's picture as it goes on paper: white where the view's
// background is; for a drawing of lines, the lines darkened where they are
// too light to see on white and widened by `widen` pixels either way (a
// shaded picture keeps its shades).
static QImage PaperPicture(const QImage &screen, int widen, bool lines) {
    if (screen.isNull()) return screen;
    QImage img = screen.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // The background: the colour most of the picture has (sampled).
    std::map<QRgb, int> counts;
    const int stride = std::max(1, std::min(w, h) / 64);
    for (int y = 0; y < h; y += stride) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; x += stride)
            ++counts[row[x] | 0xff000000u];
    }
    QRgb background = 0xff000000u;
    int most = -1;
    for (const auto &[c, n] : counts)
        if (n > most) {
            most = n;
            background = c;
        }
    // Lines in their hue, dark enough to see on white; the background white.
    const QRgb white = 0xffffffffu;
    std::vector<QRgb> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb c = row[x] | 0xff000000u;
            if (c == background) {
                c = white;
            } else if (lines) {
                QColor q(c);
                if (q.lightness() > 110) q.setHsl(q.hslHue(), q.hslSaturation(), 110);
                c = q.rgb();
            }
            out[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    }
    // Widened: each line pixel spreads over `widen` pixels either way where
    // the paper is still white, across and then down.
    if (lines && widen > 0) {
        std::vector<QRgb> across = out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = out[size_t(y) * size_t(w) + size_t(x)];
                if (c == white) continue;
                for (int d = -widen; d <= widen; ++d) {
                    const int xx = x + d;
                    if (xx < 0 || xx >= w) continue;
                    QRgb &t = across[size_t(y) * size_t(w) + size_t(xx)];
                    if (t == white) t = c;
                }
            }
        out = across;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = across[size_t(y) * size_t(w) + size_t(x)];
                if (c == white) continue;
                for (int d = -widen; d <= widen; ++d) {
                    const int yy = y + d;
                    if (yy < 0 || yy >= h) continue;
                    QRgb &t = out[size_t(yy) * size_t(w) + size_t(x)];
                    if (t == white) t = c;
                }
            }
    }
    QImage paper(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::copy_n(out.begin() + std::ptrdiff_t(y) * w, w, reinterpret_cast<QRgb *>(paper.scanLine(y)));
    return paper;
}

namespace {

// The length unit of a model's units code.
QString LengthUnitOf(int units) {
    static const char *names[9] = {"", "ft", "m", "ft", "ft", "m", "in", "mm", "cm"};
    return units >= 0 && units < 9 ? QLatin1String(names[units]) : QString();
}

// A round length near x: 1, 2 or 5 times a power of ten.
double RoundLength(double x) {
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= x) return m * p;
    return p;
}

} // namespace

bool PrintView(CDIBBufferedView *view, QPrinter &printer, QString *error) {
    platform::PrintJob job(printer);
    const QSize page = job.PagePixels();
    const QImage picture = view->RenderPrintPicture(page);
    const QRect target = CDIBBufferedView::PrintStretchRect(view->PictureSize(), page);
    // On white, with lines of about 0.6 point on paper: a picture pixel is
    // target / picture printer pixels wide.
    const double dpi = std::max(1, printer.resolution());
    const double devicePerPixel = picture.isNull() ? 1.0 : double(target.width()) / picture.width();
    const double linePixels = (dpi * 0.6 / 72.0) / devicePerPixel; // picture pixels for 0.6 pt
    const int widen = std::max(0, int(std::ceil((linePixels - 1.0) / 2.0)));
    const bool lines = qobject_cast<CKXWireView *>(view) != nullptr;
    job.PaintPicturePixels(PaperPicture(picture, widen, lines), target);
    // A frame, the title (model and view) and the scale, inside the frame.
    auto *model = qobject_cast<CVZGLView *>(view);
    const CVzfDoc *doc = model ? model->GetDocument() : nullptr;
    job.DrawInPixels([&](QPainter &painter) {
        const double pt = dpi / 72.0;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 0.75 * pt));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(target).adjusted(0.5 * pt, 0.5 * pt, -0.5 * pt, -0.5 * pt));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10);
        painter.setFont(font);
        const QFontMetricsF fm(font, painter.device());
        const double pad = 6 * pt;
        QString title = doc ? doc->GetTitle() : QString();
        QWidget *sub = view->parentWidget();
        while (sub && sub->windowTitle().isEmpty())
            sub = sub->parentWidget();
        if (sub && !sub->windowTitle().isEmpty() && sub->windowTitle() != title)
            title = title.isEmpty() ? sub->windowTitle() : title + QStringLiteral("  -  ") + sub->windowTitle();
        title += QStringLiteral("    ") + platform::PrintDateLine();
        title = fm.elidedText(title, Qt::ElideMiddle, target.width() - 2 * pad);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(target.left() + pad, target.top() + pad + fm.ascent()), title);
        // The scale of an orthographic view: a bar of a round length and
        // the length of an inch on paper. A perspective has none.
        QString scale;
        const double y = target.bottom() - pad - fm.descent();
        if (model && model->Cam().ortho && model->Cam().lens > 0 && !picture.isNull()) {
            const double visible = 2 * model->Cam().radius * 12 / model->Cam().lens; // picture height
            const double perDevice = visible / target.height();                       // model units
            const QString unit = doc && doc->Model() ? LengthUnitOf(kx_GetModelUnits(doc->Model())) : QString();
            const double bar = RoundLength(perDevice * target.width() / 5);
            const double barLength = bar / perDevice;
            const double x0 = target.left() + pad, yBar = y - fm.height() - 2 * pt;
            painter.setPen(QPen(Qt::black, 1.0 * pt));
            painter.drawLine(QPointF(x0, yBar), QPointF(x0 + barLength, yBar));
            painter.drawLine(QPointF(x0, yBar - 3 * pt), QPointF(x0, yBar + 3 * pt));
            painter.drawLine(QPointF(x0 + barLength, yBar - 3 * pt), QPointF(x0 + barLength, yBar + 3 * pt));
            scale = QStringLiteral("Scale: bar = %1 %2;  1 in on paper = %3 %2")
                        .arg(QString::number(bar, 'g', 6), unit, QString::number(perDevice * dpi, 'g', 4));
        } else {
            scale = QStringLiteral("Perspective: not to scale");
        }
        painter.drawText(QPointF(target.left() + pad, y), scale);
    });
    if (job.EndDoc()) return true;
    if (error) *error = job.ErrorText();
    return false;
}

void BindViewCommands(CMainFrame *frame, std::map<int, std::function<bool()>> &enablers,
                      std::map<int, std::function<int()>> &checks) {
    CommandTable &t = CommandTable::Program();
    auto report = [frame](const QString &error) {
        platform::MessageBox(platform::PrintErrorText(platform::PrintJob::kPrinterError, QString(), error),
                             QString(), platform::MB_ICONWARNING, frame);
    };
    t.Bind(QStringLiteral("File/Print"), [frame, report](CommandCall &call) {
        CVZGLView *view = ActiveModelView(frame);
        if (!view) return call.Fail(kCommandNeedsModel);
        if (!platform::SelectPrinter(frame, platform::kNoSelection | platform::kNoPageNums)) return;
        QString error;
        if (!PrintView(view, platform::CurrentPrinter(), &error)) {
            call.Fail(platform::PrintJob::kPrinterError, error);
            if (!call.quiet) report(error);
        }
    });
    t.Bind(QStringLiteral("File/Print Preview"), [frame](CommandCall &call) {
        CVZGLView *view = ActiveModelView(frame);
        if (!view) return call.Fail(kCommandNeedsModel);
        QPointer<CVZGLView> guard(view);
        platform::PreviewPrint(frame, [guard](QPrinter &printer) {
            if (guard) PrintView(guard, printer, nullptr);
        });
    });
    t.Bind(QStringLiteral("File/Print Setup"), [frame](CommandCall &) { platform::SetupPrinter(frame); });
    auto hasView = [frame] { return ActiveModelView(frame) != nullptr; };
    enablers[57607] = hasView;
    enablers[57609] = hasView;

    for (const bool normal : {false, true}) {
        t.Bind(normal ? QStringLiteral("View/Set View/Normal To") : QStringLiteral("View/Set View/Along"),
               [frame, normal](CommandCall &) {
                   if (CVZGLView *v = ActiveModelView(frame)) v->OnViewAlong(normal);
               });
        enablers[normal ? 33229 : 33228] = [frame, normal] {
            CVZGLView *v = ActiveModelView(frame);
            return v && v->ViewAlongKind(normal) != CVZGLView::AlongKind::None;
        };
    }
    t.Bind(QStringLiteral("View/Orthographic"), [frame](CommandCall &) {
        if (CVZGLView *v = ActiveModelView(frame)) v->SetOrtho(1);
    });
    t.Bind(QStringLiteral("View/Perspective"), [frame](CommandCall &) {
        if (CVZGLView *v = ActiveModelView(frame)) v->SetOrtho(0);
    });
    t.Bind(QStringLiteral("View/Switch Projection"), [frame](CommandCall &) {
        if (CVZGLView *v = ActiveModelView(frame)) v->SetOrtho(!v->Cam().ortho);
    });
    for (int id : {32915, 32916, 32917})
        enablers[id] = hasView;
    for (const int version : {4, 5})
        t.Bind(version == 4 ? QStringLiteral("Help/What's New 4.X Help Topics")
                            : QStringLiteral("Help/What's New 5.0 Help Topics"),
               [version, frame](CommandCall &call) {
                   QString error;
                   if (!ShowWhatsNewHelp(version, frame, call.quiet, &error)) call.Fail(1, error);
               });
    checks[32915] = [frame] {
        CVZGLView *v = ActiveModelView(frame);
        return v && v->Cam().ortho ? 1 : 0;
    };
    checks[32916] = [frame] {
        CVZGLView *v = ActiveModelView(frame);
        return v && !v->Cam().ortho ? 1 : 0;
    };
}
