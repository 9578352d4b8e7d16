// The desktop's thumbnailer for model files: draws a model's first
// wireframe view into a PNG file.
//   vezrawin-thumbnailer [-s size] model.vz2 picture.png
// The model is read from a private copy, so that nothing (history, undo
// images) is written beside the user's file, and no window is shown.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "automation/model_picture.h"
#include "document/error_texts.h"
#include "document/vzf_doc.h"

#include <kxkernel/dependency.h>
#include <kxkernel/error_codes.h>
#include <platform/message_box.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QStringList args = QApplication::arguments();
    args.removeFirst();
    int size = 256;
    if (args.size() >= 2 && args[0] == QLatin1String("-s")) {
        bool ok = false;
        size = args[1].toInt(&ok);
        if (!ok || size < 1 || size > 4096) size = 256;
        args = args.mid(2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vezrawin-thumbnailer [-s size] model picture.png\n");
        return 2;
    }
    QTemporaryDir work;
    const QFileInfo input(args[0]);
    const QString copy = work.filePath(QStringLiteral("model.") + input.suffix());
    if (!work.isValid() || !input.isFile() || !QFile::copy(input.absoluteFilePath(), copy)) {
        std::fprintf(stderr, "vezrawin-thumbnailer: cannot read %s\n", qPrintable(args[0]));
        return 1;
    }
    // A box waits for nobody: its text goes to the error stream.
    platform::SetMessageBoxHook([](const platform::MessageRecord &m) {
        std::fprintf(stderr, "vezrawin-thumbnailer: %s\n", qPrintable(m.text));
        return int(platform::IDOK);
    });
    const QString ini = work.filePath(QStringLiteral("vezrawin.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly) || f.write("[Settings]\nDisableUndo=yes\n") < 0) return 1;
    }
    int rc = 1;
    {
        CCorviewApp app(ini);
        if (!app.InitCore()) return 1;
        CMainFrame *frame = app.CreateMainFrame();
        frame->setAttribute(Qt::WA_DontShowOnScreen, true);
        frame->resize(1000, 800);
        frame->show();
        CVzfDoc *doc = app.OpenDocumentFile(copy);
        QString why;
        if (!doc) {
            std::fprintf(stderr, "vezrawin-thumbnailer: cannot read %s\n", qPrintable(args[0]));
        } else if (!WriteModelPicture(doc, QFileInfo(args[1]).absoluteFilePath(), size, &why)) {
            std::fprintf(stderr, "vezrawin-thumbnailer: %s\n", qPrintable(why));
        } else {
            rc = 0;
        }
        // Objects whose tables the machine has no room for are left out of
        // the picture: say how many, and why.
        if (doc) {
            const int inError = kx_CountObjectErrors(doc->Model(), KX_ERR_OUT_OF_MEMORY);
            if (inError > 0)
                std::fprintf(stderr, "vezrawin-thumbnailer: %d object%s in error: %s\n", inError,
                             inError == 1 ? " is" : "s are", qPrintable(GetKernelErrorText(KX_ERR_OUT_OF_MEMORY)));
        }
        if (doc) doc->SetModifiedFlag(false);
        app.ExitInstance();
    }
    return rc;
}
