// Start-up and the link to the modelling program. The modelling program is
// reached only through automation by name; its application and model
// objects are held during start-up only.
#include "startup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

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

void Warn(const QString &text) { ShowFlotanMessage(nullptr, text, QMessageBox::Warning); }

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
            ShowFlotanMessage(nullptr, "Offsets view must be open and active before using Flotan macro.",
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

bool IsMacroCommandLine(const QStringList &args) {
    return args.join(' ').toUpper() == QLatin1String("MACRO");
}

StartResult StartUp(const QStringList &args, std::unique_ptr<MainForm> &form) {
    // The hull views need an OpenGL context. Without one the program says
    // so and ends before it shows a window or asks anything of the
    // modelling program.
    if (!OpenGLUsable()) {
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
