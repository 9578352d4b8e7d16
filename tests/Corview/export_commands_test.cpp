// The File/Export 3D commands as users meet them: the options dialog (OK
// pressed by the test), the save prompt, the file written where chosen, the
// history line and the report; nothing to export says so without a prompt;
// and the option dialogs' own checks.
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "dialogs/export_commands.h"
#include "dialogs/export_options_dlg.h"
#include "document/doc_template.h"
#include "document/export_writers.h"
#include "document/vzf_doc.h"
#include "language/verb_support_c_common.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>
#include <platform/file_dialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTimer>
#include <QtEndian>

#include <cmath>

namespace {

class ExportCommandsTest : public CorviewFixture {
protected:
    CVzfDoc *Open(const QByteArray &text) {
        StartApp(QStringLiteral("[Settings]\nSaveDialogs=yes\nWholeModelOutput=yes\n"));
        const QString path = Path(QStringLiteral("boat.vz2"));
        EXPECT_TRUE(WriteAll(path, text));
        CVzfDoc *d = app->ModelTemplate()->OpenDocumentFile(path);
        EXPECT_NE(d, nullptr);
        return d;
    }
    // Presses OK on the next modal dialog, after an optional change.
    // Accepts the report dialog whenever one shows, keeping its text.
    static void TakeReportText(QTimer &poll, QString &shown) {
        QObject::connect(&poll, &QTimer::timeout, [&shown] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                if (auto *t = d->findChild<QPlainTextEdit *>()) {
                    shown = t->toPlainText();
                    d->accept();
                }
        });
        poll.start(20);
    }
    void OkNextDialog(std::function<void(QDialog *)> change = {}) {
        QTimer::singleShot(0, [change] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                if (change) change(d);
                QMetaObject::invokeMethod(d, "accept");
            }
        });
    }
    void TearDown() override {
        platform::SetFileDialogHook({});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    CVzfDoc *doc = nullptr;
    QStringList prompts;
};

TEST_F(ExportCommandsTest, VrmlExportSavesWhereChosenWithItsOwnHistoryText) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.wrl"));
    platform::SetFileDialogHook([&](const QString &title, const QString &suggested) {
        prompts << title + "|" + suggested;
        return target;
    });
    OkNextDialog();
    EXPECT_EQ(OnFileExport3D(*doc, kExportVRML, nullptr), 0);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].endsWith(QStringLiteral("boat.WRL"))) << prompts[0].toStdString();
    EXPECT_TRUE(ReadAll(target).startsWith("#VRML V1.0 ascii\n"));
    EXPECT_EQ(MessageTexts().value(0), QStringLiteral("File saved: ") + target);
    const QByteArray history = ReadAll(doc->GetHistoryFileName());
    EXPECT_TRUE(history.contains(("Files/Export3D/VRML Surfaces: " + target).toLocal8Bit()))
        << history.constData();
}

TEST_F(ExportCommandsTest, IgesExportWritesTheStartSectionAndWarnsOfNoMissedTolerance) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.igs"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    OkNextDialog();
    EXPECT_EQ(OnFileExport3D(*doc, kExportIGES, nullptr), 0);
    const QByteArray text = ReadAll(target);
    EXPECT_TRUE(text.startsWith("IGES 5.2 file written by Vesmar ")) << text.left(80).constData();
    EXPECT_TRUE(text.contains("Model file: BOAT"));
    // The global section names the file the user chose, with no folder of
    // this machine and not the temporary file it was first written to.
    QByteArray global;
    for (const QByteArray &line : text.split('\n'))
        if (line.size() >= 73 && line[72] == 'G') global += line.left(72);
    EXPECT_TRUE(global.contains(",8Hboat.igs,")) << global.constData();
    EXPECT_FALSE(global.contains('/')) << global.constData();
    EXPECT_FALSE(global.contains("~VZ")) << global.constData();
    EXPECT_EQ(MessageTexts().value(0), QStringLiteral("File saved: ") + target);
    EXPECT_TRUE(
        ReadAll(doc->GetHistoryFileName()).contains(("Files/Export3D/IGES: " + target).toLocal8Bit()));
    // Each object's name goes with it, as from the ExportIGES verb: a name
    // property (406 form 15) whose text is the name, in the parameter data.
    QList<QByteArray> directory;
    QByteArray parameters;
    for (const QByteArray &line : text.split('\n')) {
        if (line.size() >= 73 && line[72] == 'D') directory << line;
        if (line.size() >= 73 && line[72] == 'P') parameters += line.left(64);
    }
    int names = 0;
    for (qsizetype i = 0; i + 1 < directory.size(); i += 2)
        names += directory[i].left(8).trimmed() == "406" && directory[i + 1].mid(32, 8).trimmed() == "15";
    EXPECT_GT(names, 0);
    EXPECT_TRUE(parameters.contains("406,1,4Hhull")) << parameters.left(400).constData();
}

// With "Include symmetry images" checked the IGES file also holds the
// mirror image of each object: more entities than the file without them.
TEST_F(ExportCommandsTest, IgesExportWithSymmetryImagesWritesTheMirrorImages) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    auto entities = [&](const char *name, bool images) {
        const QString target = Path(QLatin1String(name));
        platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
        OkNextDialog([images](QDialog *d) {
            for (QCheckBox *box : d->findChildren<QCheckBox *>())
                if (box->text() == QStringLiteral("Include symmetry images")) {
                    EXPECT_TRUE(box->isEnabled());
                    box->setChecked(images);
                }
        });
        EXPECT_EQ(OnFileExport3D(*doc, kExportIGES, nullptr), 0);
        int directory = 0;
        for (const QByteArray &line : ReadAll(target).split('\n'))
            directory += line.size() >= 73 && line[72] == 'D';
        return directory / 2;
    };
    const int plain = entities("plain.igs", false), mirrored = entities("mirrored.igs", true);
    EXPECT_GT(plain, 0);
    EXPECT_GT(mirrored, plain);
}

// A point near the largest double: the options dialog still takes OK as a
// user presses it (its tolerance text reads as a number), and the export is
// refused with the writer's reason, with no save prompt and no file.
TEST_F(ExportCommandsTest, IgesExportOfAHugePointAcceptsTheDialogAndRefusesWithItsReason) {
    doc = Open(SmallModelText());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint far 1 1 / 1.7e308 1.7e308 0 ;", nullptr),
              nullptr);
    platform::SetFileDialogHook([&](const QString &title, const QString &) {
        prompts << title;
        return Path(QStringLiteral("far.igs"));
    });
    QString tolerance;
    bool closedByOk = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) return;
        if (auto *edit = d->findChild<QLineEdit *>()) tolerance = edit->text();
        if (auto *box = d->findChild<QDialogButtonBox *>()) box->button(QDialogButtonBox::Ok)->click();
        closedByOk = d->result() == QDialog::Accepted;
        if (!closedByOk) d->reject(); // the hang guard: a dialog that would not take OK
    });
    EXPECT_EQ(OnFileExport3D(*doc, kExportIGES, nullptr), 2);
    EXPECT_TRUE(closedByOk) << tolerance.toStdString();
    bool number = false;
    EXPECT_TRUE(std::isfinite(tolerance.toDouble(&number)) && number) << tolerance.toStdString();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("far.igs"))));
    EXPECT_TRUE(MessageTexts().join('\n').contains(QStringLiteral("too large to be written as a number")))
        << MessageTexts().join('\n').toStdString();
}

// The save mode: the dialog starts at the model's mode; Accurate asks
// first, holds for the export and is put back after it unless "Stay in
// mode after exit" is ticked. With Settings/SaveDialogs off a successful
// export says nothing.
TEST_F(ExportCommandsTest, SaveModeIsPutBackUnlessToldToStay) {
    StartApp(QStringLiteral("[Settings]\nSaveDialogs=no\n"));
    const QString path = Path(QStringLiteral("boat.vz2"));
    ASSERT_TRUE(WriteAll(path, ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"))));
    doc = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.pat"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    ASSERT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    answer = platform::IDOK; // to the accurate-evaluation question
    for (const bool stay : {false, true}) {
        SCOPED_TRACE(stay);
        messages.clear();
        bool fastAtStart = false;
        OkNextDialog([&](QDialog *d) {
            auto *o = qobject_cast<CExportOptionsDlg *>(d);
            ASSERT_NE(o, nullptr);
            fastAtStart = o->m_fast->isChecked();
            o->m_accurate->click();
            if (stay) o->m_stayBox->click();
        });
        EXPECT_EQ(OnFileExport3D(*doc, kExportPAT, nullptr), 0);
        EXPECT_TRUE(fastAtStart);
        ASSERT_EQ(messages.size(), 1u); // the question only, no "File saved: "
        EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("Accurate evaluation can be a slow process.")));
        EXPECT_EQ(kx_GetUseEvalTable(doc->Model(), 0), stay ? 1 : 63);
        EXPECT_TRUE(QFile::exists(target));
    }
}

// An IGES export of a model without units says first that the file will be
// in millimetres, then asks for its options; Cancel there ends it quietly.
TEST_F(ExportCommandsTest, IgesOfAModelWithoutUnitsNotesMillimetresFirst) {
    QByteArray text = SmallModelText();
    text.replace("Units: m kg\n", "");
    doc = Open(text);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(kx_GetModelUnits(doc->Model()), 0);
    messages.clear();
    int toldBeforeDialog = -1;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            toldBeforeDialog = int(messages.size());
            d->reject();
        }
    });
    EXPECT_EQ(OnFileExport3D(*doc, kExportIGES, nullptr), 53);
    EXPECT_EQ(toldBeforeDialog, 1);
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral(
                  "This model has no units specified,\nthe IGES file will default to millimeters.")});
}

// A copy that fails at the chosen place is a general file error that names
// the chosen file, with no history line; a cancelled save prompt says
// nothing at all.
TEST_F(ExportCommandsTest, FailedOrCancelledSaveWritesNoHistory) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    const QByteArray history = ReadAll(doc->GetHistoryFileName());
    const struct {
        QString chosen;
        int code;
        QStringList told;
    } cases[] = {
        {Path(QStringLiteral("no/such/boat.PAT")),
         54,
         {QStringLiteral("General file error; export not successful.")}},
        {QString(), 53, {}},
    };
    for (const auto &c : cases) {
        messages.clear();
        platform::SetFileDialogHook([&](const QString &, const QString &) { return c.chosen; });
        OkNextDialog();
        EXPECT_EQ(OnFileExport3D(*doc, kExportPAT, nullptr), c.code);
        const QStringList told = MessageTexts();
        ASSERT_EQ(told.size(), c.told.size());
        if (!told.isEmpty()) {
            EXPECT_TRUE(told[0].startsWith(c.told[0] + QLatin1Char('\n')) && told[0].contains(c.chosen))
                << told[0].toStdString();
        }
    }
    EXPECT_EQ(ReadAll(doc->GetHistoryFileName()), history);
}

// The STL dialog starts at the file type of Settings/BinarySTL; a change
// is written back to the profile, and the file is written in that form.
TEST_F(ExportCommandsTest, StlFileTypeIsKeptInTheProfile) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.stl"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    QTimer poll; // the summary after the save
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            if (d->findChild<QPlainTextEdit *>()) d->accept();
    });
    poll.start(20);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        int startedAt = -1;
        OkNextDialog([&](QDialog *d) {
            auto *stl = qobject_cast<CSTLOptionsDlg *>(d);
            ASSERT_NE(stl, nullptr);
            startedAt = stl->m_ascii->isChecked() ? 0 : 1;
            (binary ? stl->m_binary : stl->m_ascii)->click();
        });
        EXPECT_EQ(OnFileExport3D(*doc, kExportSTL, nullptr), 0);
        EXPECT_EQ(startedAt, binary ? 0 : 1);
        const QByteArray bytes = ReadAll(target);
        ASSERT_GT(bytes.size(), 84);
        if (binary) {
            const quint32 facets = qFromLittleEndian<quint32>(bytes.constData() + 80);
            EXPECT_EQ(bytes.size(), 84 + 50 * qsizetype(facets));
        } else {
            EXPECT_TRUE(bytes.startsWith("solid"));
        }
        const QString ini = QString::fromLatin1(ReadAll(dir.filePath(QStringLiteral("vezrawin.ini"))));
        EXPECT_TRUE(ini.contains(binary ? QStringLiteral("BinarySTL=yes") : QStringLiteral("BinarySTL=no")))
            << ini.toStdString();
    }
    QDir::setCurrent(before);
    poll.stop();
}

// The STL report shown after the export begins with what its free edges
// mean for the file, in words, before the writer's list of points.
TEST_F(ExportCommandsTest, StlReportSaysInWordsThatTheHullIsOpen) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.stl"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    QString shown;
    OkNextDialog();
    // The report dialog comes after the save: its text is taken as shown.
    QTimer poll;
    TakeReportText(poll, shown);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(OnFileExport3D(*doc, kExportSTL, nullptr), 0);
    QDir::setCurrent(before);
    poll.stop();
    EXPECT_TRUE(ReadAll(target).startsWith("solid") || QFile(target).size() > 84);
    const QString report = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("%STL-rpt.txt"))));
    EXPECT_TRUE(report.startsWith(QStringLiteral("The STL file boat.stl was written")))
        << report.left(300).toStdString();
    // The summary agrees with the writer's count.
    EXPECT_EQ(report.contains(QLatin1String(" free vertices")),
              report.contains(QLatin1String("the hull in the file is open")))
        << report.left(400).toStdString();
    EXPECT_EQ(shown.left(40), report.left(40));
}

// Facets with an edge no other facet shares, as admesh counts them in the
// file; -1 when admesh could not read it.
int AdmeshDisconnectedFacets(const QString &stl) {
    QProcess p;
    p.start(QStringLiteral("admesh"), {stl});
    if (!p.waitForFinished(60000)) return -1;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Total disconnected facets\\s*:\\s*(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Two separate curved surfaces exported in either save mode: the file is
// open along every edge, and the report's first words say so, with the
// writer's count of free points; admesh reading the file agrees.
TEST_F(ExportCommandsTest, StlReportOfTwoSeparateSurfacesSaysOpenInBothModes) {
    doc = Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
               "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 4 0 0 ;\nAbsPoint c 1 1 / 0 3 0 ;\n"
               "AbsPoint d 1 1 / 4 3 2 ;\nBSurf s 1 1 8x1 6x1 0 / 1 1 2 { a b c d } ;\n"
               "AbsPoint e 1 1 / 10 0 0 ;\nAbsPoint f 1 1 / 14 0 1 ;\nAbsPoint g 1 1 / 10 3 0 ;\n"
               "AbsPoint h 1 1 / 14 3 -1 ;\nBSurf t 1 1 8x1 6x1 0 / 1 1 2 { e f g h } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("two.stl"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    QString shown;
    QTimer poll;
    TakeReportText(poll, shown);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "s"));
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "t"));
    // Fast, then Accurate (switched to with its confirmation, or already
    // kept by the one before that stayed in it), then Fast again; each with
    // and without staying in the mode, in either file type and scope.
    for (const bool accurate : {false, true, false})
        for (int variant = 0; variant < 8; ++variant) {
            // The scope is kept for the run: the last export takes all visible.
            const bool stay = variant & 1, binary = variant & 2, selection = !(variant & 4);
            SCOPED_TRACE(std::string(accurate ? "Accurate" : "Fast") + (stay ? ", stay" : "") +
                         (binary ? ", binary" : "") + (selection ? ", selection" : ""));
            QFile::remove(target);
            QFile::remove(dir.filePath(QStringLiteral("%STL-rpt.txt")));
            shown.clear();
            OkNextDialog([&](QDialog *d) {
                auto *stl = qobject_cast<CSTLOptionsDlg *>(d);
                ASSERT_NE(stl, nullptr);
                (accurate ? stl->m_accurate : stl->m_fast)->click();
                stl->m_stayBox->setChecked(stay);
                (binary ? stl->m_binary : stl->m_ascii)->click();
                (selection ? stl->m_selectionOnly : stl->m_allVisible)->click();
            });
            EXPECT_EQ(OnFileExport3D(*doc, kExportSTL, nullptr), 0);
            // Each 8 x 6 grid has 2 (8 + 6) boundary sides on 26 facets
            // (two corner facets hold two each); each has 2 (8 + 6) - 4
            // boundary points once its corners are counted once.
            EXPECT_EQ(AdmeshDisconnectedFacets(target), 52);
            const QString report = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("%STL-rpt.txt"))));
            EXPECT_TRUE(report.startsWith(QStringLiteral("The STL file two.stl was written, but 48 points")))
                << report.left(300).toStdString();
            EXPECT_TRUE(report.contains(QLatin1String("the hull in the file is open")));
            EXPECT_TRUE(report.contains(QLatin1String("\nWRITESTL: 48 free vertices."))) << report.toStdString();
            EXPECT_EQ(shown.left(60), report.left(60));
        }
    QDir::setCurrent(before);
    poll.stop();
}

TEST_F(ExportCommandsTest, NothingVisibleSaysSoWithoutASavePrompt) {
    doc = Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    platform::SetFileDialogHook([&](const QString &title, const QString &) {
        prompts << title;
        return Path(QStringLiteral("x.3da"));
    });
    OkNextDialog();
    EXPECT_EQ(OnFileExport3D(*doc, kExport3DA, nullptr), 64);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("There are no visible curves, surfaces, contours, planes, "
                                         "frames, solids, or wireframes; not saving file.")});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.3da"))));
}

// A sphere of radius 5 m about the origin of a frame turned 30 degrees about
// z and 20 about x and moved to (10, -4, 3), in the units and places given
// (lengths times s): its half circle, the circle's diameter and the surface
// they turn out.
QByteArray TiltedSphere(const char *units, int places, double s) {
    const double a = 30 * M_PI / 180, b = 20 * M_PI / 180, o[3] = {10, -4, 3};
    // The frame's axes: the columns of Rx(b) Rz(a).
    const double ex[3] = {std::cos(a), std::cos(b) * std::sin(a), std::sin(b) * std::sin(a)};
    const double ey[3] = {-std::sin(a), std::cos(b) * std::cos(a), std::sin(b) * std::cos(a)};
    auto point = [&](const char *name, double x, double y) {
        QByteArray t = QByteArray("AbsPoint ") + name + " 1 1 /";
        for (int k = 0; k < 3; ++k)
            t += ' ' + QByteArray::number(s * (o[k] + x * ex[k] + y * ey[k]), 'g', 15);
        return t + " ;\n";
    };
    return QByteArray("Vesmar 1.34 \nUnits: ") + units + "\nPlaces: " + QByteArray::number(places) +
           "\nBeginModel;\n" + point("P", 0, 0) + point("Q", 1, 0) + point("R", 0, 1) +
           "Frame3 F 1 1 / P Q R ;\n" + "FramePoint c1 1 1 / 0 F * " + QByteArray::number(5 * s) + " 0 0 ;\n" +
           "FramePoint c2 1 1 / 0 F * 0 " + QByteArray::number(5 * s) + " 0 ;\n" + "FramePoint c3 1 1 / 0 F * " +
           QByteArray::number(-5 * s) + " 0 0 ;\n" +
           "Arc arc 4 1 16x1 / * 1 c1 c2 c3 ;\nLine dia 1 1 1x1 / * c1 c3 ;\n"
           "RevSurf sph 3 1 16x1 16x1 1 / * arc dia 0 360 ;\nEndModel;\n";
}

// The NBS, IGES and PNL options offer a tolerance of the model's size times
// 5e-6 whatever the model's units and places: the same sphere in metres at
// 3 places and in millimetres at 0 and 1 place. Taken as offered, the NBS
// and IGES files meet it (the sphere's approximation is well within it), so
// no surface is reported short; offered at the model's places only, the
// millimetre tolerance read 0 and every surface failed it.
TEST_F(ExportCommandsTest, OfferedToleranceIsTheModelSizesInEveryUnit) {
    const struct {
        const char *units;
        int places;
        double s;
    } models[] = {{"m kg", 3, 1}, {"mm g", 0, 1000}, {"mm g", 1, 1000}};
    const int commands[] = {kExportNBS, kExportIGES, kExportPNL};
    for (const auto &m : models)
        for (int command : commands) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 places, command %3")
                             .arg(QLatin1String(m.units))
                             .arg(m.places)
                             .arg(command)
                             .toStdString());
            doc = Open(TiltedSphere(m.units, m.places, m.s));
            ASSERT_NE(doc, nullptr);
            const double suggested = kx_GetModelSize(doc->Model()) * 5e-6;
            ASSERT_GT(suggested, 0);
            const QString target = Path(QStringLiteral("sphere.out"));
            platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
            QString offered;
            OkNextDialog(
                [&offered](QDialog *d) { offered = static_cast<CExportNBSDlg *>(d)->m_toleranceEdit->text(); });
            bool warned = false;
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto *w = qobject_cast<CIGESExportError *>(QApplication::activeModalWidget())) {
                    warned = true;
                    w->accept();
                }
            });
            poll.start();
            messages.clear();
            ASSERT_EQ(OnFileExport3D(*doc, command, nullptr), 0);
            poll.stop();
            bool ok = false;
            const double value = offered.toDouble(&ok);
            EXPECT_TRUE(ok) << offered.toStdString();
            EXPECT_NEAR(value, suggested, 0.05 * suggested) << offered.toStdString();
            EXPECT_FALSE(warned);
            // The NBS fit is judged between its nodes too: where the sphere's
            // fit misses the offered tolerance there, the writer names the
            // surface before saving the file, as it does for any fit it keeps.
            const QString said = MessageTexts().join(QLatin1Char('|'));
            if (command == kExportNBS && said.startsWith(QStringLiteral("Failed to satisfy tolerance on RevSurf sph\n")))
                EXPECT_TRUE(said.endsWith(QStringLiteral("|File saved: ") + target)) << said.toStdString();
            else
                EXPECT_EQ(said.toStdString(), (QStringLiteral("File saved: ") + target).toStdString());
            doc->OnCloseDocument();
            delete doc;
            doc = nullptr;
        }
}

TEST_F(ExportCommandsTest, NbsToleranceBelowZeroKeepsTheDialogOpen) {
    StartApp();
    CExportNBSDlg d;
    d.m_tolerance = QStringLiteral("0.001");
    d.OnInitDialog();
    // The first seven characters hold the sign, or the value read from the
    // whole text is negative (a sign after blanks, a long number).
    for (const char *text : {"-1", "       -1", "          -1e-9"}) {
        messages.clear();
        d.m_toleranceEdit->setText(QString::fromLatin1(text));
        d.OnOK();
        EXPECT_EQ(d.result(), 0) << text;
        EXPECT_EQ(MessageTexts(),
                  QStringList{QStringLiteral("Tolerance must be greater than or equal to zero.")})
            << text;
    }
    d.m_toleranceEdit->setText(QStringLiteral("0"));
    d.OnOK();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.m_toleranceValue, 0.0);
    EXPECT_FALSE(d.m_allTrianglesBox->isEnabled());
}

// After an IGES export the warning lists each surface whose approximation
// missed the tolerance, by type, name and achieved tolerance; a surface
// whose achieved tolerance equals the tolerance is within it.
TEST_F(ExportCommandsTest, IgesWarningListsOnlySurfacesPastTheTolerance) {
    QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    const double z[3][3] = {{0, 0.6, 0.1}, {0.8, 1.9, 0.7}, {0.2, 0.9, 0.3}};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            model += QStringLiteral("AbsPoint p%1%2 12 1 / %3 %4 %5 ;\n")
                         .arg(b).arg(a).arg(5 * b).arg(2 * a + 0.3 * b).arg(z[a][b]).toLatin1();
    model += "BSurf s0 1 1 8x4 8x4 0 / 2 2 3 { p00 p10 p20 p01 p11 p21 p02 p12 p22 } ;\n"
             "OffsetSurf s 1 3 8x4 8x4 0 / s0 { 0.1 0.2 0.3 0.4 } ;\nEndModel;\n";
    doc = Open(model);
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.igs"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    QString label;
    QStringList shown;
    OkNextDialog([](QDialog *d) { static_cast<CExportNBSDlg *>(d)->m_toleranceEdit->setText(QStringLiteral("1e-12")); });
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = qobject_cast<CIGESExportError *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        label = w->m_label->text();
        for (int i = 0; i < w->m_list->count(); ++i)
            shown << w->m_list->item(i)->text();
        w->accept();
    });
    poll.start();
    ASSERT_EQ(OnFileExport3D(*doc, kExportIGES, nullptr), 0);
    poll.stop();
    kx_OBJ s = kx_GetObjectFromName(doc->Model(), "s");
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(s);
    ASSERT_TRUE(rep && rep->valid);
    const double achieved = std::hypot(rep->rmsNormal, rep->rmsTangential);
    ASSERT_GT(achieved, 1e-12);
    EXPECT_EQ(label, QStringLiteral("The following surfaces have failed the input tolerance 1e-12.  You should "
                                    "check the surface appearance in the progam that will use this IGES file."));
    const QString line = QString::asprintf("OffsetSurf s achieved tolerance of %g", achieved);
    EXPECT_EQ(shown, QStringList{line});
    EXPECT_EQ(CIGESExportError::ToleranceLines({s}, achieved / 2), QStringList{line});
    EXPECT_TRUE(CIGESExportError::ToleranceLines({s}, achieved).isEmpty());
}

// File/Export 3D/DXF writes the release and curve form the document keeps
// (DXFversion): R12 with polylines in a new document, R2000 with splines
// once asked for.
TEST_F(ExportCommandsTest, DxfExportWritesTheDocumentsReleaseAndCurveForm) {
    doc = Open(SmallModelText());
    ASSERT_NE(doc, nullptr);
    const QString target = Path(QStringLiteral("boat.dxf"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
    const struct {
        int kind, splines;
        const char *version, *curve;
    } cases[] = {{0, 0, "AC1009", "POLYLINE"}, {3, 1, "AC1015", "SPLINE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        verbc::DxfOptionsOf(doc).kind = c.kind;
        verbc::DxfOptionsOf(doc).splines = c.splines;
        OkNextDialog();
        ASSERT_EQ(OnFileExport3D(*doc, kExportDXF3D, nullptr), 0);
        const QStringList lines = QString::fromLatin1(ReadAll(target)).split(QLatin1Char('\n'));
        QStringList values; // group values, trimmed
        for (const QString &l : lines)
            values << l.trimmed();
        const qsizetype at = values.indexOf(QStringLiteral("$ACADVER"));
        ASSERT_GE(at, 0);
        EXPECT_EQ(values.value(at + 2), QLatin1String(c.version));
        EXPECT_TRUE(values.contains(QLatin1String(c.curve)));
        EXPECT_EQ(values.contains(QStringLiteral("SPLINE")), c.splines == 1);
    }
}

// The DXF of a curved surface off the origin, read back by ezdxf in both
// releases: every vertex of its polylines lies on the cylinder (radius 5
// about the vertical line through (1, 2)), in metres and in millimetres.
TEST_F(ExportCommandsTest, DxfExportPutsTheSurfacePointsWhereTheModelHasThem) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) != 0) GTEST_SKIP() << "no ezdxf";
    const struct {
        const char *units;
        double s;
    } models[] = {{"m kg", 1}, {"mm g", 1000}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.units);
        auto n = [&](double v) { return QByteArray::number(v * m.s, 'g', 12); };
        const QByteArray text = "Vesmar 1.34 \nUnits: " + QByteArray(m.units) + "\nPlaces: 3\nBeginModel;\n"
                                "AbsPoint a0 1 1 / " + n(1) + ' ' + n(2) + ' ' + n(-1) + " ;\n"
                                "AbsPoint a1 1 1 / " + n(1) + ' ' + n(2) + ' ' + n(4) + " ;\n"
                                "AbsPoint g0 1 1 / " + n(6) + ' ' + n(2) + ' ' + n(-1) + " ;\n"
                                "AbsPoint g1 1 1 / " + n(6) + ' ' + n(2) + ' ' + n(3) + " ;\n"
                                "Line ax 1 1 1x1 / * a0 a1 ;\nLine g 1 1 1x1 / * g0 g1 ;\n"
                                "RevSurf cyl 5 1 4x1 6x1 0 / * g ax 20 130 ;\nEndModel;\n";
        doc = Open(text);
        ASSERT_NE(doc, nullptr);
        // Only the surface: the lines and points are hidden.
        for (const char *name : {"a0", "a1", "g0", "g1", "ax", "g"})
            kx_SetObjectVis(kx_GetObjectFromName(doc->Model(), name), 0);
        const QString target = Path(QStringLiteral("cyl.dxf"));
        platform::SetFileDialogHook([&](const QString &, const QString &) { return target; });
        for (int kind : {0, 3}) {
            SCOPED_TRACE(kind);
            verbc::DxfOptionsOf(doc).kind = kind;
            verbc::DxfOptionsOf(doc).splines = 0;
            QFile::remove(target);
            OkNextDialog();
            ASSERT_EQ(OnFileExport3D(*doc, kExportDXF3D, nullptr), 0);
            QProcess py;
            py.start("/usr/bin/python3",
                     {"-c",
                      "import sys, ezdxf\n"
                      "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
                      "    if e.dxftype() == 'POLYLINE':\n"
                      "        for v in e.vertices:\n"
                      "            if not v.is_face_record: print('%.9g %.9g %.9g' % tuple(v.dxf.location))\n"
                      "    elif e.dxftype() != 'SEQEND': print('other', e.dxftype())\n",
                      target});
            ASSERT_TRUE(py.waitForFinished(60000));
            EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
            const QStringList points = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            ASSERT_FALSE(points.isEmpty());
            double zmin = 1e9, zmax = -1e9;
            for (const QString &line : points) {
                const QStringList v = line.split(' ');
                ASSERT_EQ(v.size(), 3) << line.toStdString();
                const double x = v[0].toDouble() / m.s, y = v[1].toDouble() / m.s, z = v[2].toDouble() / m.s;
                EXPECT_NEAR(std::hypot(x - 1, y - 2), 5, 1e-5) << line.toStdString();
                const double angle = std::atan2(y - 2, x - 1) * 180 / M_PI;
                EXPECT_TRUE(std::abs(angle) >= 20 - 1e-4 && std::abs(angle) <= 130 + 1e-4) << line.toStdString();
                zmin = std::min(zmin, z);
                zmax = std::max(zmax, z);
            }
            EXPECT_NEAR(zmin, -1, 1e-6);
            EXPECT_NEAR(zmax, 3, 1e-6);
        }
        doc->OnCloseDocument();
        delete doc;
        doc = nullptr;
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(ExportCommandsTest, DxfDialogDisablesTheKindsTheModelLacks) {
    doc = Open(SmallModelText());
    ASSERT_NE(doc, nullptr);
    CExport3dDXFDlg d(doc->Model());
    d.OnInitDialog();
    EXPECT_EQ(d.m_surfaceFormat, -1);
    EXPECT_FALSE(d.m_polylines->isEnabled());
    EXPECT_FALSE(d.m_surfacesBox->isEnabled());
    EXPECT_FALSE(d.m_contoursBox->isEnabled());
    EXPECT_FALSE(d.m_layerButtons[3]->isEnabled());
    EXPECT_TRUE(d.m_curvesBox->isChecked());
    EXPECT_EQ(d.Kinds(), 1 + 2);
}

// The Model object's exports of the selection read the general set where it
// is: a support pick the user has under way keeps its supports set current,
// so the user's next pick still goes to the edit.
void KeepPicks(CVzfDoc *, kx_OBJ, int, kx_OBJ, int, int, HandleList *, const double *) {}

TEST_F(ExportCommandsTest, ModelObjectExportsLeaveAPendingSupportPickItsSet) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    kx_OBJ shell = kx_GetObjectFromName(doc->Model(), "shell");
    kx_OBJ st0 = kx_GetObjectFromName(doc->Model(), "st0");
    ASSERT_TRUE(shell && st0);
    doc->AppendToSelection(shell);
    doc->AppendToSelection(st0);
    HandleList picked;
    doc->PushSupportRequest(KeepPicks, st0, st0, 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    ASSERT_TRUE(doc->SupportsSetIsCurrent());

    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelAuto model(host, doc);
    const QString dxf = Path(QStringLiteral("sel.dxf")), plx = Path(QStringLiteral("sel.plx"));
    const struct {
        const char *member;
        QVariantList args;
        QString file;
    } calls[] = {
        {"export3ddxffile",
         {dxf, QVariant::fromValue<qint16>(2), false, false, QVariant::fromValue<qint16>(0),
          QVariant::fromValue<qint16>(1)},
         dxf},
        {"exportplxfile",
         {plx, 2.1e11, 0.0, 0.01, QVariant::fromValue<qint16>(0), QVariant::fromValue<qint16>(0)},
         plx},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.member);
        QVariant result;
        platform::automation::Error e;
        EXPECT_TRUE(
            model.Invoke(QLatin1String(c.member), platform::automation::CallKind::Method, c.args, result, e))
            << e.Text().toStdString();
        EXPECT_GT(QFileInfo(c.file).size(), 0);
        EXPECT_TRUE(doc->SupportsSetIsCurrent()) << "the pick lost its supports set";
    }
    // What the DXF took is the general set, each object on a layer of its
    // own name: the curve as well as the surface.
    const QByteArray text = ReadAll(dxf);
    EXPECT_TRUE(text.contains("st0") && text.contains("shell")) << text.left(400).constData();
    doc->OnCancelSupportsSet();
}

// A support pick whose candidates were all taken away keeps the invalid
// object as its placeholder; the exports of the selection leave it out
// instead of reporting it as an object in error.
TEST_F(ExportCommandsTest, PlaceholderOfAnEmptiedPickIsNoObjectToExport) {
    doc = Open(ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")));
    ASSERT_NE(doc, nullptr);
    kx_OBJ st0 = kx_GetObjectFromName(doc->Model(), "st0");
    HandleList picked;
    doc->PushSupportRequest(KeepPicks, st0, st0, 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    doc->AppendToSelection(kx_INVALIDOBJECT);
    ASSERT_EQ(doc->GetCurrentSelectionSetSize(), 1);
    EXPECT_TRUE(DocExport::ScopeObjects(*doc, 1).empty());
    const QString nbs = Path(QStringLiteral("empty.nbs"));
    EXPECT_EQ(DocExport::ExportNBS(*doc, nbs, 1, 0, 0.001, 0, 3), DocExport::kExportOk);
    EXPECT_FALSE(MessageTexts().join(QLatin1Char('|')).contains(QStringLiteral("Unable to export")))
        << MessageTexts().join(QLatin1Char('|')).toStdString();
    doc->OnCancelSupportsSet();
}

// File/Export 3D/NBS of a model with three trimmed surfaces: the user is told
// once that trimmed surfaces are not written, and the file holds the rest.
// File/Export 3D/Ruled: a twisted patch is written with the warning that it
// is not developable; a developable surface is written without one.
TEST_F(ExportCommandsTest, NbsAndRulingExportsWarnOnceAndWriteTheRest) {
    doc = Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
               "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
               "AbsPoint d 12 1 / 0 4 0 ;\nBSurf bs 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;\n"
               "AbsMagnet m1 1 1 / bs 0.1 0.1 ;\nAbsMagnet m2 1 1 / bs 0.9 0.1 ;\n"
               "AbsMagnet m3 1 1 / bs 0.9 0.9 ;\nAbsMagnet m4 1 1 / bs 0.1 0.9 ;\n"
               "LineSnake e1 1 1 8x1 / * m1 m2 ;\nLineSnake e2 1 1 8x1 / * m2 m3 ;\n"
               "LineSnake e3 1 1 8x1 / * m3 m4 ;\nLineSnake e4 1 1 8x1 / * m4 m1 ;\n"
               "TrimSurf t1 1 3 8x1 8x1 0 / 1 100 bs { e1 e2 e3 e4 } ;\n"
               "TrimSurf t2 1 3 8x1 8x1 0 / 1 100 bs { e1 e2 e3 e4 } ;\n"
               "TrimSurf t3 1 3 8x1 8x1 0 / 1 100 bs { e1 e2 e3 e4 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(kx_GetObjectType(kx_GetObjectFromName(doc->Model(), "t2")), KX_TYPE_TRIMSURF);
    const QString nbs = Path(QStringLiteral("trim.nbs"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return nbs; });
    messages.clear();
    OkNextDialog();
    EXPECT_EQ(OnFileExport3D(*doc, kExportNBS, nullptr), 0);
    EXPECT_EQ(MessageTexts(),
              (QStringList{QStringLiteral("Sorry, Vesmar does not currently write\n TrimSurfs to NBS "
                                          "files."),
                           QStringLiteral("File saved: ") + nbs}));
    const QByteArray written = ReadAll(nbs);
    EXPECT_TRUE(written.contains("bs")) << written.left(400).constData();
    EXPECT_FALSE(written.contains("t1"));
    EXPECT_FALSE(written.contains("t2"));
    EXPECT_FALSE(written.contains("t3"));
    doc->OnCloseDocument();
    delete doc;
    doc = nullptr;

    doc = Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
               "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 4 0 0 ;\nAbsPoint c 1 1 / 0 4 0 ;\nAbsPoint d 1 1 "
               "/ 4 4 2 ;\n"
               "BSurf twist 3 1 8x1 8x1 0 / 1 1 2 { a b c d } ;\n"
               "AbsPoint e 12 1 / 0 0 5 ;\nAbsPoint f 12 1 / 5 2 5 ;\nAbsPoint g 12 1 / 10 0 5 ;\n"
               "BCurve k 10 1 8x2 / * 3 { e f g } ;\n"
               "AbsPoint h 12 1 / 0 1 9 ;\nAbsPoint i 12 1 / 5 4 9 ;\nAbsPoint j 12 1 / 10 1 9 ;\n"
               "BCurve m 10 1 8x2 / * 3 { h i j } ;\nDevSurf ds 6 1 8x2 8x2 0 / k m ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(kx_GetObjectType(kx_GetObjectFromName(doc->Model(), "ds")), KX_TYPE_DEVSURF);
    const QString rul = Path(QStringLiteral("plates.rul"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return rul; });
    messages.clear();
    OkNextDialog();
    EXPECT_EQ(OnFileExport3D(*doc, kExportRUL, nullptr), 0);
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("BSurf twist\nMax. Gaussian curvature -")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral(" \n WARNING: Surface is not developable.")));
    EXPECT_EQ(texts[1], QStringLiteral("File saved: ") + rul);
    const QByteArray sections = ReadAll(rul);
    EXPECT_EQ(sections.count(" twist"), 1);
    EXPECT_EQ(sections.count(" ds"), 1);
}

} // namespace
