// The commands of the model views that the frame carries for whichever
// view is active: printing a view (File/Print, Print Preview, Print Setup),
// View/Set View/Along and Normal To, and the orthographic and perspective
// projections with their radio marks.
#include "app/main_frame.h"
#include "app/whats_new.h"
#include "commands/command_table.h"
#include "views/curvature_view.h"
#include "views/model_view.h"
#include "app/split_frame.h"

#include <platform/message_box.h>
#include <platform/printer.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrinter>

CVZGLView *ActiveModelView(const CMainFrame *frame) {
    return qobject_cast<CVZGLView *>(ActiveFrameView(frame));
}

bool PrintView(CDIBBufferedView *view, QPrinter &printer, QString *error) {
    platform::PrintJob job(printer);
    const QSize page = job.PagePixels();
    const QImage picture = view->RenderPrintPicture(page);
    job.PaintPicturePixels(picture, CDIBBufferedView::PrintStretchRect(view->PictureSize(), page));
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
               [version](CommandCall &call) {
                   if (!ShowWhatsNewHelp(version)) call.Fail(1);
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
