// The handlers of the commands the window side carries out: files and
// windows, the views' camera and display commands, the program options and
// the about box. Each is bound to its row of the command table while the
// main frame lives.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "app/program_help.h"
#include "commands/command_errors.h"
#include "commands/command_table.h"
#include "dialogs/import_iges_dlg.h"
#include "document/offsets.h"
#include "document/regular_file.h"
#include "document/vzf_doc.h"
#include "views/offsets_view.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>

#include <platform/message_box.h>
#include <platform/profile.h>

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// File/Open with a file name: the file is probed first, and a caller that
// cannot read a message gets the reason as the error (the operating
// system's number; the text tells a missing file from a missing folder).
bool ProbeFile(CommandCall &call, const QString &path) {
    const int fd = OpenRegularFileForRead(path);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const int err = errno;
    const QFileInfo info(path);
    if (err == ENOENT && !QFileInfo(info.absolutePath()).isDir())
        call.Fail(3, CommandErrorText(10503));
    else if (err == ENOENT)
        call.Fail(2, CommandErrorText(10502));
    else if (err == ENOTDIR || err == ENAMETOOLONG)
        call.Fail(static_cast<qint16>(err), CommandErrorText(10503));
    else
        call.Fail(static_cast<qint16>(err), CommandErrorText(10501));
    return false;
}

QVariant DocResult(CVzfDoc *doc) { return doc ? QVariant::fromValue(static_cast<void *>(doc)) : QVariant(); }

// Saves a model before its windows close: under the given name, or, when
// it has changes the caller did not give up, under its own name (a model
// without one is refused rather than closed with its changes lost).
bool SaveBeforeClose(CommandCall &call, const QVariant &name) {
    CVzfDoc *doc = call.doc;
    QString path;
    // An empty name is no name: CloseX(False, "") closes without a save.
    if (name.metaType().id() == QMetaType::QString && !name.toString().isEmpty())
        path = name.toString();
    else if (doc->IsModified())
        path = doc->GetPathName();
    else
        return true;
    if (path.isEmpty()) {
        call.Fail(11000, CommandErrorText(11000));
        return false;
    }
    if (!doc->DoSave(path, true)) {
        call.Fail(11001, CommandErrorText(11001, path));
        return false;
    }
    return true;
}

} // namespace

void CMainFrame::BindCommands() {
    CommandTable &t = CommandTable::Program();
    auto bind = [&t](const char *name, CommandHandler h) { t.Bind(QLatin1String(name), std::move(h)); };
    CCorviewApp *app = m_app;
    // A quiet caller (automation) needs no view of the model.
    bind("File/New", [app](CommandCall &call) { call.result = DocResult(app->OnFileNew(call.quiet)); });
    bind("File/Open", [app](CommandCall &call) {
        if (call.words.isEmpty()) {
            app->OnFileOpen();
            return;
        }
        const QString path = call.Text(0);
        if (!ProbeFile(call, path)) return;
        call.result = DocResult(app->OpenDocumentFile(QFileInfo(path).absoluteFilePath(), call.quiet));
    });
    bind("File/Close", [this](CommandCall &) {
        if (QMdiSubWindow *w = m_mdi->currentSubWindow()) w->close();
    });
    const std::pair<const char *, int> offsets[3] = {
        {"File/Save Offsets/OFE", 1}, {"File/Save Offsets/OF4", 2}, {"File/Save Offsets/ASCPIAS", 3}};
    for (const auto &[name, layout] : offsets)
        bind(name, [this, layout = layout](CommandCall &call) {
            if (COffsetsView *v = ActiveOffsetsView())
                OnFileSaveOffsets(v, layout);
            else
                call.Fail(kCommandNeedsModel);
        });
    bind("File/Import/IGES", [this](CommandCall &call) {
        if (CVzfDoc *d = ActiveDocument()) OnFileImportIges(*d, this, m_app->Profile());
        else call.Fail(kCommandNeedsModel);
    });
    bind("File/Exit", [this](CommandCall &) { close(); });
    bind("Model.CloseX", [this](CommandCall &call) {
        const QVariant save = call.words.size() > 0 ? call.words[0] : QVariant();
        const QVariant name = call.words.size() > 1 ? call.words[1] : QVariant();
        // The boolean FALSE gives the changes up.
        if (save.metaType().id() == QMetaType::Bool && !save.toBool()) call.doc->SetModifiedFlag(false);
        if (SaveBeforeClose(call, name)) CloseDocument(call.doc);
    });
    bind("Views.Open", [this](CommandCall &call) {
        const int type = call.words[0].toInt();
        if (type < 0 || type > 11) return call.Fail(13001, CommandErrorText(13001));
        CVzfDoc *doc = call.doc;
        // The wireframe and offsets views are drawn with OpenGL: a quiet
        // caller is told when the display has none (the model stays open).
        if (QString why; (type == 0 || type == 2) && call.quiet && !CanOpenGLView(&why))
            return call.Fail(kCommandLineFailed, why);
        switch (type) {
        case 0:
            // A new wireframe frame of this model, whichever is active: the
            // caller asked this model's views.
            CreateModelFrame(doc);
            return;
        case 2: {
            // Opened for this model without the options dialog; a quiet
            // caller gets the view's result code and problem bits in
            // place of its message boxes.
            OffsetsState &st = OffsetsStateOf(doc);
            st.automation = call.quiet;
            st.result = 0;
            st.problems = 0;
            ActivateDocument(doc);
            const COffsetsView *view = OpenOffsetsView(this, doc);
            st.automation = false;
            call.result = QVariantList{view != nullptr, st.result, st.problems};
            return;
        }
        case 6:
            if (doc->Selection().size() != 1) return call.Fail(13002, CommandErrorText(13002));
            [[fallthrough]];
        case 5:
        case 7:
        case 9:
        case 10:
        case 11: {
            // The menu command of the view, on this model (the commands act
            // on the active child window's model).
            static const char *const kCommands[12] = {nullptr,           nullptr,
                                                      nullptr,           nullptr,
                                                      nullptr,           "View/Selection Set",
                                                      "View/Dependency", "Tools/Mass Properties",
                                                      nullptr,           "Tools/Weight Schedule",
                                                      "View/History",    "View/Errors"};
            ActivateDocument(doc);
            CommandCall run;
            run.doc = doc;
            run.quiet = call.quiet;
            if (!CommandTable::Program().Run(QLatin1String(kCommands[type]), run))
                call.Fail(run.error, run.errorText);
            return;
        }
        default:
            // The render, curvature, ship-lines and hydrostatics views are
            // opened by their own commands, which ask for their settings.
            call.Fail(10821, CommandErrorText(10821));
        }
    });
    bind("View/Wireframe", [this](CommandCall &) { OnViewWireframe(); });
    bind("View/Offsets", [this](CommandCall &) {
        // An open offsets view of the document is brought up as it is.
        if (CVzfDoc *d = ActiveDocument(); d && !ActivateViewOfClass(d, COffsetsView::staticMetaObject))
            OpenOffsetsView(this, d);
    });
    auto onWire = [this](void (CWireView::*f)()) {
        return [this, f](CommandCall &) {
            if (CWireView *v = ActiveWireView()) (v->*f)();
        };
    };
    bind("View/Axes", onWire(&CWireView::ToggleAxes));
    bind("View/Set View/Parameters", onWire(&CWireView::OnSetView));
    bind("View/Grid", onWire(&CWireView::ToggleGrid));
    bind("View/Zoom All", onWire(&CWireView::ZoomAll));
    bind("View/Force Redraw", onWire(&CWireView::RestartDrawing));
    bind("View/Status Bar", [this](CommandCall &) {
        const bool show = !statusBar()->isVisible();
        platform::Profile &p = m_app->Profile();
        if (p.getYes(QStringLiteral("StatusBar"), QStringLiteral("Visible"), QStringLiteral("yes")) != show)
            p.writeYesNo(QStringLiteral("StatusBar"), QStringLiteral("Visible"), show);
        statusBar()->setVisible(show);
    });
    bind("Tools/Spin/Go", [this](CommandCall &) {
        if (CWireView *v = ActiveWireView()) v->StartSpin(m_app->m_settings.spinPeriod);
    });
    bind("Tools/Spin/Stop", [this](CommandCall &) {
        if (CWireView *v = ActiveWireView()) v->SetSpin(false);
    });
    bind("Tools/Nametags", onWire(&CWireView::OnNametags));
    bind("Settings/Preferences/Program", [app](CommandCall &) { app->OnProgramSettings(); });
    bind("Window/Cascade", [this](CommandCall &) { m_mdi->cascadeSubWindows(); });
    bind("Window/Tile Horizontal", [this](CommandCall &) { m_mdi->tileSubWindows(); });
    // The open windows one above the other, each as wide as the area.
    bind("Window/Tile Vertical", [this](CommandCall &) {
        std::vector<QMdiSubWindow *> shown;
        for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::StackingOrder))
            if (w->isVisible() && !w->isMinimized()) shown.push_back(w);
        if (shown.empty()) return;
        const QRect area = m_mdi->viewport()->rect();
        const int n = int(shown.size());
        for (int i = 0; i < n; ++i) {
            if (shown[size_t(i)]->isMaximized()) shown[size_t(i)]->showNormal();
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            shown[size_t(i)]->setGeometry(0, top, area.width(), bottom - top);
        }
    });
    bind("Help/Help Topics", [this](CommandCall &call) {
        QString error;
        if (!ShowProgramHelp({}, this, call.quiet, &error)) call.Fail(1, error);
    });
    bind("Help/About", [](CommandCall &) {
        platform::MessageBox(QStringLiteral("Program Version 5.0.3\nKernel Version ") +
                                 QString::fromLatin1(kx_KernelVersion()) + QStringLiteral("\nBuild #172 "),
                             QStringLiteral("About Vesmar"));
    });
}

void CMainFrame::UnbindCommands() {
    CommandTable &t = CommandTable::Program();
    for (const CommandRow &row : t.Rows())
        if (row.flags & kWindowSide) t.Bind(QLatin1String(row.name), {});
}
