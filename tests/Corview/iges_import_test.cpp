// File/Import/IGES as users meet it: the options dialog's type boxes and
// buttons, the log's name, and a file of 2,000 patches read under the
// progress dialog. Stop ends the read at the reader's next report and
// leaves the model, its undo ring and its history as they were; a full
// read is one change with one history line; a failed read changes nothing.
#include "dialogs/import_iges_dlg.h"
#include "document/doc_template.h"
#include "document/error_texts.h"
#include "document/vzf_doc.h"

#include "no_desktop.h"
#include "support/fixture.h"

#include <kxkernel/analysis.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/iges.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <platform/file_dialog.h>
#include <platform/file_viewer_dlg.h>
#include <platform/profile.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <set>

namespace {

int CountObjects(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

class IgesImport : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        const QString model = Path(QStringLiteral("hull.vz2"));
        ASSERT_TRUE(WriteAll(model, SmallModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(model);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    // An IGES file of rows x cols bilinear patches written by the kernel.
    QString PatchFile(int rows, int cols) {
        const QString path = Path(QStringLiteral("patches.igs"));
        kx_MODEL m = kx_CreateModel("Patches", nullptr);
        SDAH list{0, nullptr};
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= cols; ++j) {
                const QByteArray r = QStringLiteral("AbsPoint p%1_%2 1 1 / %1 %2 %3 ;")
                                         .arg(i)
                                         .arg(j)
                                         .arg((i * j) % 3)
                                         .toLatin1();
                kx_CreateObjectFromSyntax(m, r.constData(), nullptr);
            }
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                const QByteArray r =
                    QStringLiteral("BSurf s%1_%2 2 1 1x1 1x1 0 / 1 1 2 { p%1_%2 p%3_%2 p%1_%4 p%3_%4 } ;")
                        .arg(i)
                        .arg(j)
                        .arg(i + 1)
                        .arg(j + 1)
                        .toLatin1();
                kx_AppendToSDAH(&list, kx_CreateObjectFromSyntax(m, r.constData(), nullptr));
            }
        IGESOutputParameters out;
        kx_InitIGESOutputParameters(&out);
        out.model = m;
        out.objects = list;
        const QByteArray name = path.toLocal8Bit();
        out.fileName = name.constData();
        out.tolerance = 1e-4;
        EXPECT_EQ(kx_WriteIGES(&out), 1);
        kx_RedimSDAH(&list, 0);
        kx_DestroyModel(m);
        return path;
    }
    QByteArray History() const { return ReadAll(doc->GetHistoryFileName()); }
    CVzfDoc *doc = nullptr;
};

TEST_F(IgesImport, OptionsDialogBoxesAndButtons) {
    CIGESOptDlg dlg(app->Profile());
    auto checked = [&dlg] {
        QStringList on;
        for (const IgesTypeRow &row : kIgesTypeRows)
            if (dlg.TypeBox(row.bit)->isChecked()) on << QString::fromLatin1(row.label);
        return on;
    };
    EXPECT_EQ(checked(), (QStringList{"126 - Rational B-Spline Curve", "128 - Rational B-Spline Surface"}));
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("Clear All")), Qt::LeftButton);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("Select Curves")), Qt::LeftButton);
    const QStringList curves = checked();
    EXPECT_EQ(curves.size(), 11);
    for (const char *t : {"116 - Point", "141 - Boundary", "142 - Curve On Parametric Surface"})
        EXPECT_TRUE(curves.contains(QString::fromLatin1(t))) << t;
    // Select Surfaces adds the nine surface types to what is ticked.
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("Select Surfaces")), Qt::LeftButton);
    QStringList surfaces = checked();
    for (const QString &c : curves)
        surfaces.removeOne(c);
    EXPECT_EQ(surfaces, (QStringList{"108 - Plane", "114 - Parametric Spline Surface", "118 - Ruled Surface",
                                     "120 - Surface Of Revolution", "122 - Tabulated Cylinder",
                                     "128 - Rational B-Spline Surface", "140 - Offset Surface",
                                     "143 - Bounded Surface", "144 - Trimmed Surface"}));
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("Clear All")), Qt::LeftButton);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("Select Curves")), Qt::LeftButton);
    // A click on a box changes its bit; OK keeps the mask in the profile.
    QTest::mouseClick(dlg.TypeBox(13), Qt::LeftButton);
    EXPECT_EQ(dlg.m_typesMask, int(kIgesCurveTypes) | (1 << 13));
    dlg.accept();
    EXPECT_EQ(app->Profile().getInt(QStringLiteral("Display"), QStringLiteral("IgesTypesToKeep"), 0),
              int(kIgesCurveTypes) | (1 << 13));
}

TEST_F(IgesImport, LogTakesTheFileNamesOwnSuffix) {
    const std::pair<const char *, const char *> cases[] = {
        {"/data/hull.igs", "/data/hull.rpt"},
        {"/data/v1.2/hull", "/data/v1.2/hull.rpt"},
        {"hull", "hull.rpt"},
        {"/data/hull.v2.IGS", "/data/hull.v2.rpt"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(IgesLogPath(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST_F(IgesImport, StopLeavesTheModelAsItWas) {
    const QString file = PatchFile(40, 50);
    const int objects = CountObjects(doc->Model());
    const int changes = doc->ChangeCounter();
    const QByteArray history = History();

    QWidget owner;
    owner.show();
    CProgressDlg progress(QStringLiteral("Import IGES File"));
    int asked = 0;
    progress.m_confirmStop = [&asked] {
        ++asked;
        return true;
    };
    // Each report takes a millisecond of the dialog's clock: the dialog is
    // shown every 200th report.
    qint64 now = 0;
    progress.m_clock = [&now] { return ++now; };
    ASSERT_TRUE(progress.CreateModeless(&owner));
    EXPECT_FALSE(owner.isEnabled());
    // Stop is pressed once the reader is making its elements.
    int stepsAtStop = -1;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (stepsAtStop < 0 && progress.LineText().startsWith(QStringLiteral("Creating element number "))) {
            stepsAtStop = progress.Steps();
            QTest::mouseClick(progress.StopButton(), Qt::LeftButton);
        }
    });
    timer.start();
    const IgesImportResult r = RunIgesImport(*doc, file, int(kIgesSurfaceTypes), 0, &progress, true);
    timer.stop();
    progress.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());

    ASSERT_GE(stepsAtStop, 0) << "the read ended before Stop";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(r.stopped);
    // The reader stops at its next report: at most one step after the click.
    EXPECT_LE(progress.Steps() - stepsAtStop, 1);
    EXPECT_EQ(r.made, 0);
    EXPECT_FALSE(r.kept);
    EXPECT_EQ(CountObjects(doc->Model()), objects);
    EXPECT_EQ(doc->ChangeCounter(), changes);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(History(), history);
    EXPECT_TRUE(kx_GetLayerState(doc->Model(), 254));
    EXPECT_TRUE(ReadAll(r.logPath).contains("stopped by the user"));
}

// Stop asks first; answered No, the read goes on to its end and is kept.
TEST_F(IgesImport, StopAnsweredNoLetsTheReadGoOn) {
    const QString file = PatchFile(40, 50);
    const int objects = CountObjects(doc->Model());
    CProgressDlg progress(QStringLiteral("Import IGES File"));
    qint64 now = 0;
    progress.m_clock = [&now] { return ++now; };
    ASSERT_TRUE(progress.CreateModeless(nullptr));
    answer = platform::IDNO;
    bool clicked = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!clicked && progress.LineText().startsWith(QStringLiteral("Creating element number "))) {
            clicked = true;
            QTest::mouseClick(progress.StopButton(), Qt::LeftButton);
        }
    });
    timer.start();
    const IgesImportResult r = RunIgesImport(*doc, file, int(kIgesSurfaceTypes), 0, &progress, true);
    timer.stop();
    progress.DestroyWindow();
    ASSERT_TRUE(clicked) << "the read ended before Stop";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Are you sure you want to stop ?"));
    EXPECT_EQ(progress.m_stopRequest, 0);
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.kept);
    EXPECT_EQ(r.code, 0);
    EXPECT_GE(r.made, 40 * 50);
    EXPECT_EQ(CountObjects(doc->Model()), objects + r.made);
    EXPECT_TRUE(History().contains("IGES Import of file: " + file.toLocal8Bit()));
}

TEST_F(IgesImport, FullReadIsOneChange) {
    const QString file = PatchFile(4, 5);
    const int objects = CountObjects(doc->Model());
    const int changes = doc->ChangeCounter();
    CProgressDlg progress;
    ASSERT_TRUE(progress.CreateModeless(nullptr));
    const IgesImportResult r = RunIgesImport(*doc, file, int(kIgesSurfaceTypes), 0, &progress, true);
    progress.DestroyWindow();
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.kept);
    EXPECT_GE(r.made, 20);
    EXPECT_EQ(CountObjects(doc->Model()), objects + r.made);
    // What the read evaluated stays evaluated: the views draw the import
    // without evaluating it again.
    int invalid = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        invalid += kx_GetObjectValid(o) ? 0 : 1;
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(doc->ChangeCounter(), changes + 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(History().contains("IGES Import of file: " + file.toLocal8Bit()));
    const QByteArray log = ReadAll(r.logPath);
    EXPECT_TRUE(log.startsWith("Vesmar IGES 5.2 translator.\n\n* Translation started at "))
        << log.constData();
    EXPECT_TRUE(log.contains("* Translation ended at "));
}

// An IGES file of one point, its lines cut into the format's columns, with
// the given Global section.
QByteArray PointFile(const QByteArray &global) {
    auto line = [](QByteArray data, char letter, int seq) {
        data = data.leftJustified(72, ' ', true);
        return data + letter + QByteArray::number(seq).rightJustified(7, '0') + '\n';
    };
    QByteArray out = line("one point", 'S', 1);
    int g = 0;
    for (int at = 0; at < global.size(); at += 72)
        out += line(global.mid(at, 72), 'G', ++g);
    out += line("     116       1       0       0       0       0       0       000000000", 'D', 1);
    out += line("     116       0       0       1       0                               0", 'D', 2);
    out += line(QByteArray("116,1.,2.,3.,0;").leftJustified(64, ' ') + "       1", 'P', 1);
    out += line("S0000001G" + QByteArray::number(g).rightJustified(7, '0') + "D0000002P0000001", 'T', 1);
    return out;
}

// The log's header: the file's source name, sending system, preprocessor
// version, units, author, organization and IGES version by its name.
TEST_F(IgesImport, LogNamesTheFilesAuthorOrganizationAndVersion) {
    const QString file = Path(QStringLiteral("author.igs"));
    ASSERT_TRUE(WriteAll(
        file, PointFile("1H,,1H;,4HSEND,8Hfile.igs,9HYard CAD1,4Hv2.0,32,38,6,308,15,,1.,2,2HMM,1,0.,,"
                        "1E-6,10.,8HJ. Smith,10HNorth Yard,10,0,;")));
    const IgesImportResult r = RunIgesImport(*doc, file, -1, 0, nullptr, true);
    ASSERT_EQ(r.code, 0);
    const QByteArray log = ReadAll(r.logPath);
    EXPECT_TRUE(log.contains(
        "\n\tSource file: file.igs\n\tSending system: Yard CAD1\n\tIGES preprocessor version: v2.0"
        "\n\tUnits: MM\n\tAuthor: J. Smith\n\tOrganization: North Yard\n\tIGES version: 5.2\n\n"))
        << log.constData();
    const std::pair<int, const char *> names[] = {{-1, "Invalid number (<=0)"},
                                                  {0, "Invalid number (<=0)"},
                                                  {1, "1.0"},
                                                  {2, "ANSI Y14.26M - 1981"},
                                                  {5, "ASME/ANSI Y14.26M - 1987"},
                                                  {7, "ASME Y14.26M - 1989"},
                                                  {9, "5.1"},
                                                  {11, "Posterior to IGES 5.2"}};
    for (const auto &[flag, name] : names)
        EXPECT_EQ(IgesVersionName(flag), QString::fromLatin1(name)) << flag;
}

// A reader's refusals name the error by the number users see, with that
// number's text: the box of a fatal line error and the log line of an
// entity that could not be made.
TEST_F(IgesImport, RefusalsNameTheErrorNumberUsersSee) {
    const QByteArray good =
        PointFile("1H,,1H;,4HSEND,8Hfile.igs,9HYard CAD1,4Hv2.0,32,38,6,308,15,,1.,2,2HMM,1,0.,,"
                  "1E-6,10.,8HJ. Smith,10HNorth Yard,10,0,;");
    // The number after `lead` in text, and the kernel's text of that number.
    auto agrees = [](const QString &text, const QString &lead, const QString &after) {
        const int at = text.indexOf(lead);
        if (at < 0) return false;
        const QString rest = text.mid(at + lead.size()).trimmed();
        const int number = rest.section(QRegularExpression(QStringLiteral("[^0-9]")), 0, 0).toInt();
        return number > 0 && text.contains(after + GetKernelErrorText(kx_GetErrorCodeFromNumber(number)));
    };
    struct Case {
        const char *name;
        QByteArray text;
        bool fatal; // a box for the line, else a log line for the entity
    } cases[] = {
        // A point whose parameters end before its z.
        {"entity.igs", QByteArray(good).replace("116,1.,2.,3.,0;", "116,1.,2.;     "), false},
        // A line longer than the 80 columns of a line.
        {"line.igs", QByteArray(good).insert(good.indexOf("G0000001"), "?"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteAll(file, c.text));
        messages.clear();
        const IgesImportResult r = RunIgesImport(*doc, file, -1, 0, nullptr, true);
        const QByteArray log = ReadAll(r.logPath);
        const QString shown = MessageTexts().join(QLatin1Char('\n'));
        if (c.fatal) {
            // The box as users see it, down to the number of the long line
            // and that line quoted.
            const int lineNo = int(c.text.left(c.text.indexOf("G0000001")).count('\n')) + 1;
            const QString longLine = QString::fromLatin1(c.text.split('\n').value(lineNo - 1));
            const QRegularExpression box(QStringLiteral("\\n\\nError number \\d+:\\n[^\\n]+\\n\\nLine %1:\\n \"%2\"$")
                                             .arg(lineNo)
                                             .arg(QRegularExpression::escape(longLine)));
            EXPECT_TRUE(box.match(shown).hasMatch()) << shown.toStdString();
        } else {
            EXPECT_TRUE(log.contains("\n* Error ") && log.contains(", entity type 116 at sequence 1P:\n\t"))
                << log.constData();
        }
        if (shown.contains(QLatin1String("Error number ")))
            EXPECT_TRUE(agrees(shown, QStringLiteral("Error number "), QStringLiteral(":\n")))
                << shown.toStdString();
        if (r.code)
            EXPECT_TRUE(log.contains(QStringLiteral("(error %1)").arg(kx_GetErrorNumber(r.code)).toLatin1()))
                << log.constData();
        if (log.contains("\n* Error "))
            EXPECT_TRUE(
                agrees(QString::fromLatin1(log), QStringLiteral("\n* Error "), QStringLiteral("\n\t")))
                << log.constData();
    }
}

// IGES colour numbers become the program's colours; black takes the
// foreground: white on the default black background, black on a light
// one.
TEST_F(IgesImport, ColourNumbersTakeThePaletteAndTheForeground) {
    const QByteArray good =
        PointFile("1H,,1H;,4HSEND,8Hfile.igs,9HYard CAD1,4Hv2.0,32,38,6,308,15,,1.,2,2HMM,1,0.,,"
                  "1E-6,10.,8HJ. Smith,10HNorth Yard,10,0,;");
    const QByteArray entry = "     116       0       0       1       0";
    ASSERT_GE(good.indexOf(entry), 0);
    struct Case {
        int igesColour;
        bool blackBackground;
        int colour;
    } cases[] = {{1, true, 15},  {1, false, 0}, {2, true, 12}, {3, true, 2},  {4, true, 9},
                 {5, false, 14}, {6, true, 13}, {7, true, 11}, {8, false, 15}};
    for (const Case &c : cases) {
        QByteArray text = good;
        text.replace(entry, QByteArray("     116       0") +
                                QByteArray::number(c.igesColour).rightJustified(8, ' ') + "       1       0");
        const QString file = Path(QStringLiteral("colour%1.igs").arg(c.igesColour));
        ASSERT_TRUE(WriteAll(file, text));
        std::set<kx_OBJ> before;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            before.insert(o);
        const IgesImportResult r = RunIgesImport(*doc, file, -1, 0, nullptr, c.blackBackground);
        ASSERT_EQ(r.code, 0) << c.igesColour;
        int made = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            if (!before.count(o) && kx_GetObjectClass(o) == KX_CLASS_POINT) {
                ++made;
                EXPECT_EQ(kx_GetObjectColor(o), c.colour) << c.igesColour << " " << c.blackBackground;
            }
        EXPECT_EQ(made, 1) << c.igesColour;
    }
}

// The bar only ever grows while the file's sections are read and its
// elements made, and it ends near its end.
TEST_F(IgesImport, ProgressOnlyGrowsOverTheWholeRead) {
    const QString file = PatchFile(6, 5);
    CProgressDlg progress;
    ASSERT_TRUE(progress.CreateModeless(nullptr));
    std::vector<int> values;
    QObject::connect(progress.Bar(), &QProgressBar::valueChanged, [&values](int v) { values.push_back(v); });
    const IgesImportResult r = RunIgesImport(*doc, file, int(kIgesSurfaceTypes), 0, &progress, true);
    progress.DestroyWindow();
    ASSERT_EQ(r.code, 0);
    EXPECT_GE(progress.Steps(), 1);
    ASSERT_FALSE(values.empty());
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]) << "step " << i;
    EXPECT_GE(values.back(), 80);
    EXPECT_LE(values.back(), 100);
}

// The reader reports every entry; the dialog is shown at the first report
// and then at most once every 200 ms of its clock, with the texts it always
// had, and the bar ends full without a showing of its own (the dialog
// closes next).
TEST_F(IgesImport, ProgressIsShownAtMostOnceAnIntervalOfItsClock) {
    const QString file = PatchFile(40, 50);
    const QRegularExpression texts(QStringLiteral(
        "^$|^(Creating element|Reading directory entry|Reading parameters for entry) number [0-9]+\\.$"));
    struct Case {
        qint64 msPerReport;
        long maxPerReports; // one showing per this many reports
    };
    for (const Case c : {Case{1, 200}, Case{0, 0}, Case{50, 4}}) {
        CProgressDlg progress;
        long reports = 0;
        qint64 now = 0;
        progress.m_clock = [&] {
            ++reports;
            return now += c.msPerReport;
        };
        ASSERT_TRUE(progress.CreateModeless(nullptr));
        QStringList shown;
        QObject::connect(progress.Bar(), &QProgressBar::valueChanged,
                         [&] { shown << progress.LineText(); });
        const IgesImportResult r = RunIgesImport(*doc, file, int(kIgesSurfaceTypes), 0, &progress, true);
        progress.DestroyWindow();
        ASSERT_EQ(r.code, 0) << c.msPerReport;
        EXPECT_GT(r.made, 0);
        // 2,000 patches: at least a directory entry, a parameter entry and
        // an element each.
        EXPECT_GT(reports, 6000) << c.msPerReport;
        // The first report and one every interval.
        const long most = 1 + (c.maxPerReports ? reports / c.maxPerReports : 0);
        EXPECT_LE(progress.Steps(), most) << c.msPerReport;
        EXPECT_GE(progress.Steps(), most - 1) << c.msPerReport;
        EXPECT_EQ(progress.Bar()->value(), progress.Bar()->maximum());
        for (const QString &t : shown)
            EXPECT_TRUE(texts.match(t).hasMatch()) << t.toStdString();
        if (!r.logPath.isEmpty()) QFile::remove(r.logPath);
    }
}

// The work is done and the dialog closes next: the full bar is painted
// with the next events, not while the caller waits for the end.
TEST_F(IgesImport, TheFullBarIsNotPaintedAtOnce) {
    CProgressDlg progress;
    ASSERT_TRUE(progress.CreateModeless(nullptr));
    QProgressBar *bar = progress.Bar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);
    progress.Complete();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; })) << "the full bar is painted later";
    bar->removeEventFilter(&counter);
    progress.DestroyWindow();
}

TEST_F(IgesImport, FailedReadChangesNothing) {
    const QString file = Path(QStringLiteral("broken.igs"));
    ASSERT_TRUE(WriteAll(file, "this is not an IGES file\n"));
    const int objects = CountObjects(doc->Model());
    const QByteArray history = History();
    const IgesImportResult r = RunIgesImport(*doc, file, -1, 0, nullptr, true);
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(r.kept);
    EXPECT_EQ(CountObjects(doc->Model()), objects);
    EXPECT_EQ(History(), history);
}

// File/Import/IGES where the desktop has no handler for files: Yes to the
// question of the translation log shows the log in a window of the
// program (handed to the desktop it showed nothing). The window leaves the
// program free, names the log's place and shows its text; a second import
// shows the new log in the same window. The import itself, as every caller
// but the menu command runs it, shows neither a box nor a window.
TEST_F(IgesImport, YesToTheLogShowsItInAWindowOfTheProgram) {
    NoDesktopHandler none;
    const QString file = Path(QStringLiteral("sphere_cut.igs"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/iges/occt_sphere_cut_brep.igs"), file));
    const QString log = IgesLogPath(file);
    ASSERT_TRUE(app->Profile().writeInt(QStringLiteral("Display"), QStringLiteral("IgesTypesToKeep"), -1));
    platform::SetFileDialogHook([&file](const QString &, const QString &) { return file; });
    answer = platform::IDYES;
    CFileViewerDlg *first = nullptr;
    for (int round = 0; round < 2; ++round) {
        messages.clear();
        {
            AcceptDialogs options;
            OnFileImportIges(*doc, nullptr, app->Profile());
        }
        ASSERT_EQ(messages.size(), 1u) << MessageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("View translation log %1 ?").arg(log)))
            << messages[0].text.toStdString();
        const QList<CFileViewerDlg *> shown = CFileViewerDlg::OpenViewers();
        ASSERT_EQ(shown.size(), 1);
        CFileViewerDlg *v = shown[0];
        if (round == 0) first = v;
        EXPECT_EQ(v, first);
        EXPECT_FALSE(v->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(v->Browser()->isReadOnly());
        EXPECT_EQ(v->FilePath(), log);
        EXPECT_TRUE(v->PlaceLabel()->text().contains(log)) << v->PlaceLabel()->text().toStdString();
        const QString text = QString::fromUtf8(ReadAll(log));
        EXPECT_TRUE(text.contains(QLatin1String("* Translation started at")));
        EXPECT_EQ(v->Browser()->toPlainText(), text);
    }
    platform::SetFileDialogHook({});
    first->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(CFileViewerDlg::OpenViewers().isEmpty());

    messages.clear();
    const IgesImportResult r = RunIgesImport(*doc, file, -1, 0, nullptr, true);
    EXPECT_TRUE(r.errors || r.unsupported);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(CFileViewerDlg::OpenViewers().isEmpty());
}

// A log that cannot be read when it is to be shown (removed meanwhile) is
// told with its place instead.
TEST_F(IgesImport, ALogThatCannotBeReadIsToldWithItsPlace) {
    const QString gone = Path(QStringLiteral("gone.rpt"));
    messages.clear();
    EXPECT_EQ(CFileViewerDlg::Show(gone, CFileViewerDlg::kPlainText, QStringLiteral("IGES translation log")),
              nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(gone)) << messages[0].text.toStdString();
    EXPECT_TRUE(CFileViewerDlg::OpenViewers().isEmpty());
    // A quiet caller is told in the error text alone.
    messages.clear();
    QString error;
    EXPECT_EQ(CFileViewerDlg::Show(gone, CFileViewerDlg::kPlainText, QStringLiteral("Log"), {}, nullptr, true,
                                   &error),
              nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(error.contains(gone));
}

} // namespace
