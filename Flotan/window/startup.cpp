// Start-up and the link to the modelling program. The modelling program is
// reached only through automation by name; its application and model
// objects are held during start-up only.
#include "startup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "hull_view.h"
#include "main_form.h"
#include "message_boxes.h"
#include <platform/automation.h>

namespace flotan {

namespace auto_ = platform::automation;

namespace {

constexpr const char *kProgId = "Vesmar.Application";

// The small window shown while the modelling program writes the offsets.
class StartDialog : public QDialog {
public:
    StartDialog() {
        setObjectName("OLEStartDlg");
        setWindowTitle("Flotan");
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto *l = new QVBoxLayout(this);
        label = new QLabel("Starting Flotan as macro...");
        label->setObjectName("Label1");
        label->setAlignment(Qt::AlignCenter);
        l->addWidget(label);
        setFixedSize(260, 70);
    }
    QLabel *label;
};

// A message of the start-up. Where no box can be shown it goes to the
// standard error stream: the start-up then ends with a failure status
// instead of waiting for a click.
void StartMessage(const QString &text, int icon) {
    if (!CanShowMessageBoxes()) {
        std::fprintf(stderr, "flotan: %s\n", text.toLocal8Bit().constData());
        return;
    }
    ShowFlotanMessage(nullptr, text, icon);
}

void Warn(const QString &text) { StartMessage(text, QMessageBox::Warning); }

QString ErrorText(const auto_::Error &e) {
    return QStringLiteral("Error ") + QString::number(e.Number) + QStringLiteral(": ") + e.Description;
}

// The macro start's conversation with the modelling program.
class MacroStart {
public:
    explicit MacroStart(MainForm &form) : form_(form) {}

    StartResult Run() {
        auto_::Error e;
        app_ = auto_::AttachRunning(kProgId, e);
        if (e.IsSet()) return AttachFailed(e);
        start_.show();
        QCoreApplication::processEvents();
        if (!SetInteractive(false, e)) return AttachFailed(e);

        // [model]
        const QVariant m = app_.Get("ActiveModel", e);
        auto_::Error e2;
        const auto_::Object model = e.IsSet() ? auto_::Object() : app_.ObjectFrom(m, e2);
        if (e.IsSet() || e2.IsSet()) {
            Warn("No model is loaded.");
            return End(StartResult::Failed);
        }

        // [attach]: the active view must be the offsets view.
        const auto_::Object views = model.ObjectFrom(model.Get("Views", e), e2);
        if (e.IsSet() || e2.IsSet()) return AttachFailed(e.IsSet() ? e : e2);
        const auto_::Object view = views.ObjectFrom(views.Get("ActiveView", e), e2);
        if (e.IsSet() || e2.IsSet()) return AttachFailed(e.IsSet() ? e : e2);
        const QVariant type = view.Get("Type", e);
        if (e.IsSet()) return AttachFailed(e);
        if (type.toInt() != 2) {
            StartMessage("Offsets view must be open and active before using Flotan macro.",
                         QMessageBox::NoIcon);
            return End(StartResult::Failed);
        }

        // [quiet]: the save dialog for the offset file.
        const QString folder = model.Get("Path", e).toString();
        if (e.IsSet()) return End(StartResult::Cancelled);
        const QString name = model.Get("Name", e).toString();
        if (e.IsSet()) return End(StartResult::Cancelled);
        const int dot = name.lastIndexOf('.');
        const QString proposed = (dot >= 0 ? name.left(dot + 1) : QString()) + "ofe";

        QFileDialog dlg(nullptr, "Flotan");
        dlg.setObjectName("CommonDialog1");
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setNameFilter("Offset Files (*.ofe)");
        dlg.setDefaultSuffix("ofe");
        dlg.setDirectory(folder);
        dlg.selectFile(proposed);
        SetInteractive(true, e);
        start_.hide();
        const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
        SetInteractive(false, e);
        if (!ok) return End(StartResult::Cancelled);
        const QString path = dlg.selectedFiles().first();
        form_.hull.OffsetFilePath = path.toStdString();
        form_.hull.OffsetFileTitle = QFileInfo(path).fileName().toStdString();

        start_.label->setText("Saving offset file...");
        SetInteractive(true, e);
        start_.show();
        QCoreApplication::processEvents();
        SetInteractive(false, e);
        model.Call("ExportOffsetFile", {path}, e);
        if (e.IsSet()) {
            // A failed export is reported, never passed over in silence.
            Warn(ErrorText(e) + QStringLiteral("\n\nThe offset file could not be written."));
            return End(StartResult::Failed);
        }

        // [attach]: weight and centre of gravity of the last weight
        // schedule, units and comment.
        float cg[4];
        for (int i = 0; i < 4; ++i) {
            cg[i] = model.Get("CGData", {QVariant::fromValue<qint16>(qint16(i))}, e).toFloat();
            if (e.IsSet()) return AttachFailed(e);
        }
        Hull &h = form_.hull;
        if (std::fabs(cg[0]) > 1e-8f) {
            h.CG[0][0] = cg[1] / cg[0];
            h.CG[1][0] = cg[2] / cg[0];
            h.CG[2][0] = cg[3] / cg[0];
            h.ModelWeight = cg[0];
            h.ModelCGKnown = true;
        }
        h.ModelUnits = static_cast<int16_t>(model.Get("Units", e).toInt());
        if (e.IsSet()) return AttachFailed(e);
        QString comment = model.Get("Comment", e).toString();
        if (e.IsSet()) return AttachFailed(e);
        // The modelling program joins comment lines with line breaks; every
        // line is kept, joined with a blank, since the ID message is one
        // line (also in the settings file).
        comment.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
        h.ModelComment = comment.toStdString();

        SetInteractive(true, e);
        start_.hide();
        return StartResult::Running;
    }

private:
    bool SetInteractive(bool on, auto_::Error &e) { return app_.Put("Interactive", on, e); }

    StartResult AttachFailed(const auto_::Error &e) {
        if (e.Number == auto_::kErrCannotCreateObject) {
            start_.hide();
            Warn("Vesmar must be running to use Flotan as a macro.");
            return StartResult::Failed;
        }
        start_.hide();
        Warn(ErrorText(e));
        return End(StartResult::Failed);
    }

    StartResult End(StartResult r) {
        auto_::Error ignored;
        SetInteractive(true, ignored);
        start_.hide();
        return r;
    }

    MainForm &form_;
    StartDialog start_;
    auto_::Object app_;
};

} // namespace

QString UsageText() {
    return QStringLiteral(
        "Usage: flotan\n"
        "       flotan MACRO\n"
        "  (no argument)  show the main window; the modelling program (vezrawin) must be running\n"
        "  MACRO          started by the modelling program: it writes the offsets of its active\n"
        "                 model (the offsets view must be active) and Flotan opens them\n"
        "  --help, -h     show this text\n"
        "Flotan needs a display with OpenGL (an X server; xvfb-run gives one). Where no window\n"
        "can be shown, the reason is written to the standard error and Flotan ends with\n"
        "status 1.\n");
}

int AnswerBeforeApplication(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("/?") ||
            a == QLatin1String("-?")) {
            std::fputs(UsageText().toLocal8Bit().constData(), stdout);
            std::fflush(stdout);
            return 0;
        }
    }
    // The X platform without a display would end the process with an
    // abort; say what is missing instead.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x = platform.isEmpty() || platform.startsWith("xcb");
    if (x && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("flotan: no display (DISPLAY is not set): Flotan shows its windows on an X server with "
                   "OpenGL; start it on one (xvfb-run gives one).\n",
                   stderr);
        return 1;
    }
    return -1;
}

bool CanShowMessageBoxes() {
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool IsMacroCommandLine(const QStringList &args) {
    return args.join(' ').toUpper() == QLatin1String("MACRO");
}

StartResult StartUp(const QStringList &args, std::unique_ptr<MainForm> &form) {
    // The hull views need an OpenGL context. Without one the program says
    // so and ends before it shows a window or asks anything of the
    // modelling program.
    if (!OpenGLUsable()) {
        if (!CanShowMessageBoxes()) {
            StartMessage(QStringLiteral("No OpenGL context could be made on this display (platform \"%1\"), "
                                        "so the hull views cannot be drawn. Start Flotan on a display with "
                                        "OpenGL (GLX) support.")
                             .arg(QGuiApplication::platformName()),
                         QMessageBox::NoIcon);
            form.reset();
            return StartResult::Failed;
        }
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Flotan"),
                        QStringLiteral("ChoosePixelFormat failed"), QMessageBox::Ok);
        box.setObjectName("NoOpenGLMessage");
        box.setInformativeText(QStringLiteral("No OpenGL context could be made on this display, so the hull "
                                              "views cannot be drawn. Start Flotan "
                                              "on a display with OpenGL (GLX) support."));
        box.exec();
        form.reset();
        return StartResult::Failed;
    }
    form = std::make_unique<MainForm>();
    Hull &h = form->hull;
    // Before any file was opened the Open dialog offers the folder the
    // program was started in, not the folder the program was built into.
    form->DefaultPath = prefs::LoadDefaultPath(QDir::currentPath());
    form->FirstResize = true;
    h.ModelCGKnown = false;
    h.ModelUnits = 0;
    h.ModelComment.clear();
    // Numbers are shown and read with "." whatever the user's locale, as
    // in the files the program writes.
    form->DecimalSeparator = std::string(1, '.');

    const bool macro = IsMacroCommandLine(args);
    if (macro) {
        MacroStart start(*form);
        const StartResult r = start.Run();
        if (r != StartResult::Running) {
            form.reset();
            return r;
        }
    } else {
        auto_::Error e;
        auto_::AttachRunning(kProgId, e);
        if (e.IsSet()) {
            Warn(e.Number == auto_::kErrCannotCreateObject
                     ? QStringLiteral("Vesmar must be running before you can start Flotan.")
                     : ErrorText(e));
            form.reset();
            return StartResult::Failed;
        }
    }

    prefs::LoadColors(form->prefs);
    prefs::LoadLineWidths(form->prefs);
    form->ShowRecentFiles();
    form->SetStartState();
    form->show();
    if (macro) form->OpenInputFile(QString::fromStdString(h.OffsetFilePath), 0);
    return StartResult::Running;
}

} // namespace flotan
