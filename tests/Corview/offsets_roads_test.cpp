// One action, every road, for the actions that need an offsets view (run
// under an X server): the offsets files of File/Save Offsets, of the verb
// File.Export3D.OFE with the kind of each layout and of the Model member
// ExportOffsetFile; and the hydrostatics of the stations, as the report of
// Tools/Hydrostatics, as the numbers the Model member Hydrostatics answers
// and as the report of WFFlotan on a WireFrame of the same stations. Each
// road runs on a fresh copy of the hull with its own offsets view and the
// same options (gap, deck closed); files are compared with the clock's
// dates blanked and the road's folder named alike, numbers to the places
// the report prints. Every mismatch is printed with the table of actions
// and roads, and the actions with one road only are listed as such. The
// ship-lines drawing, which needs its view too, is compared here with the
// options of its dialog and of the Views object.
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "automation/automation_host.h"
#include "automation/kx_objects.h"
#include "dialogs/analysis_dlgs.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/offsets.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/offsets_view.h"
#include "views/report_view.h"
#include "views/two_dd_view.h"

#include "support/fixture.h"

#include <kxkernel/hydrostatics.h>
#include <kxkernel/kxkernel.h>
#include <platform/file_dialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace pa = platform::automation;
namespace ca = corview::automation;

// The options every road is given: the gap typed into Offsets Options and
// given to the verb, the deck closed.
constexpr const char *kGap = "0.05";

// The hydrostatics inputs of the Tools/Hydrostatics dialog, the verb's
// words and the member's array (the specific weight is sea water's).
struct Inputs {
    float zcg, sink, trim, heel;
};

class OffsetsRoads : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        kx_SetDateTimeStamp("15-Dec-2026  12:00:00");
        StartApp(QStringLiteral("[Settings]\nSaveDialogs=no\n[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    }
    void TearDown() override {
        platform::SetFileDialogHook({});
        CloseModel();
        kx_SetDateTimeStamp(nullptr);
        CorviewFixture::TearDown();
    }
    // A fresh copy of the hull under the same file name in a folder of the
    // road's own, with its offsets view open and active.
    COffsetsView *OpenCopy(const QString &road) {
        CloseModel();
        QDir(dir.path()).mkpath(road);
        folder = dir.filePath(road);
        const QString path = folder + QStringLiteral("/hull.vz2");
        EXPECT_TRUE(
            WriteAll(path, ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"))));
        doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        interp.SetCommandPath(folder);
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) {
                dlg->m_deckBox->setChecked(true);
                dlg->m_gapEdit->setText(QLatin1String(kGap));
                dlg->OnOK();
            }
        });
        COffsetsView *view = OpenOffsetsView(frame, doc);
        EXPECT_NE(view, nullptr) << MessageTexts().join(QLatin1Char('|')).toStdString();
        return view;
    }
    void CloseModel() {
        if (!doc) return;
        doc->SetModifiedFlag(false);
        frame->CloseDocument(doc);
        EXPECT_TRUE(QTest::qWaitFor([this] { return frame->MdiArea()->subWindowList().isEmpty(); }, 30000));
        doc = nullptr;
    }
    bool Verb(const QString &line) {
        const int rc = interp.ExecuteCommand(line, true, CommandSource::CommandFile);
        refusal = QStringLiteral("%1: %2").arg(rc).arg(interp.LastOutcome().failure);
        return rc == 0 && interp.LastOutcome().failure.isEmpty();
    }
    // Calls a member of the Model object of the open copy.
    bool Member(const QString &member, const QVariantList &args, QVariant &result) {
        CProgramAutomationApp programApp(*app);
        ca::AutomationHost host(programApp);
        ca::CModelAuto model(host, doc);
        pa::Error e;
        const bool ok = model.Invoke(member.toLower(), pa::CallKind::Method, args, result, e) && !e.IsSet();
        if (!ok) refusal = e.Text();
        return ok;
    }
    bool HasMember(const QString &member) {
        CProgramAutomationApp programApp(*app);
        ca::AutomationHost host(programApp);
        ca::CModelAuto model(host, doc);
        return model.Lookup(member.toLower()) != 0;
    }
    // A file's bytes with the road's folder named alike and the clock's
    // dates blanked.
    QByteArray Normal(QByteArray bytes) const {
        bytes.replace(QFile::encodeName(folder), "<folder>");
        static const QRegularExpression clockStamp(
            QStringLiteral("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} +[0-9]{2}:[0-9]{2}:[0-9]{2}"));
        return QString::fromLatin1(bytes).replace(clockStamp, QStringLiteral("<date>")).toLatin1();
    }
    // Tools/Hydrostatics with the inputs typed into its dialog: the report
    // view's text file.
    QString MenuHydrostatics(const Inputs &in) {
        QTimer::singleShot(0, [in] {
            if (auto *dlg = qobject_cast<CFlotanOptDlg *>(QApplication::activeModalWidget())) {
                dlg->m_zcgEdit->setText(QString::number(in.zcg));
                dlg->m_sinkEdit->setText(QString::number(in.sink));
                dlg->m_trimEdit->setText(QString::number(in.trim));
                dlg->m_heelEdit->setText(QString::number(in.heel));
                dlg->accept();
            }
        });
        frame->RunMenuCommand(32939);
        QMdiSubWindow *w = frame->MdiArea()->activeSubWindow();
        auto *view = w ? qobject_cast<CFixedEditView *>(w->widget()) : nullptr;
        if (!view || view->Title() != QStringLiteral("Hydrostatics")) return {};
        return view->FileName();
    }
    void CompareHydrostatics(const Inputs &in, QStringList &mismatches, QByteArray &verbLine,
                             QByteArray &menuLine);
    float SeaWater() const { return float(kx_SpecificWeight(kx_GetModelUnits(doc->Model()), 1.025)); }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    QString folder;
    QString refusal;
    CommandInterpreter interp;
};

struct Road {
    QString name;
    std::function<bool(const QString &file)> run;
};
struct Action {
    QString name;
    QString fileName;
    std::vector<Road> roads;
    QString oneRoad; // why an action has one road only
};

// The first line where two texts part.
QString FirstDifference(const QByteArray &x, const QByteArray &y) {
    const QList<QByteArray> lx = x.split('\n'), ly = y.split('\n');
    for (qsizetype i = 0; i < std::max(lx.size(), ly.size()); ++i)
        if (lx.value(i) != ly.value(i))
            return QStringLiteral("line %1: '%2' / '%3'")
                .arg(i + 1)
                .arg(QString::fromLatin1(lx.value(i).left(100)), QString::fromLatin1(ly.value(i).left(100)));
    return {};
}

std::string Table(const std::vector<Action> &actions) {
    std::string table;
    for (const Action &a : actions) {
        table += "  " + a.name.toStdString() + ":";
        for (const Road &r : a.roads)
            table += " " + r.name.toStdString();
        if (!a.oneRoad.isEmpty()) table += "  (one road: " + a.oneRoad.toStdString() + ")";
        table += "\n";
    }
    return table;
}

TEST_F(OffsetsRoads, EveryRoadOfAnOffsetsFileGivesTheSameFile) {
    std::vector<Action> actions;
    // File/Save Offsets/<layout>: the verb File.Export3D.OFE with the
    // layout's kind, and for the OFE layout the member ExportOffsetFile.
    const struct {
        int command;
        const char *name;
        int kind;
    } layouts[] = {{33029, "File/Save Offsets/OFE", 1},
                   {33004, "File/Save Offsets/OF4", 2},
                   {33268, "File/Save Offsets/ASCPIAS", 3}};
    ASSERT_NE(OpenCopy(QStringLiteral("probe")), nullptr);
    const bool member = HasMember(QStringLiteral("ExportOffsetFile"));
    for (const auto &l : layouts) {
        Action a{QLatin1String(l.name), QStringLiteral("out.off"), {}, {}};
        const int command = l.command;
        a.roads.push_back({QStringLiteral("menu"), [this, command](const QString &file) {
                               platform::SetFileDialogHook(
                                   [file](const QString &, const QString &) { return file; });
                               frame->RunMenuCommand(command);
                               return QFile::exists(file);
                           }});
        const QString verb = QStringLiteral("File.Export3D.OFE \"%2\" %1 %3").arg(QLatin1String(kGap));
        const int kind = l.kind;
        a.roads.push_back({QStringLiteral("verb"), [this, verb, kind](const QString &file) {
                               return Verb(verb.arg(file).arg(kind));
                           }});
        // The member writes the OFE layout only.
        if (member && l.kind == 1)
            a.roads.push_back({QStringLiteral("automation"), [this](const QString &file) {
                                   QVariant result;
                                   return Member(QStringLiteral("ExportOffsetFile"), {file}, result);
                               }});
        actions.push_back(a);
    }
    // The copy of the offsets view's station points has no menu twin.
    actions.push_back(
        {QStringLiteral("SaveOffsets3DA"),
         QStringLiteral("out.3da"),
         {{QStringLiteral("verb"),
           [this](const QString &file) { return Verb(QStringLiteral("SaveOffsets3DA \"%1\"").arg(file)); }}},
         QStringLiteral("no menu command or member")});

    QStringList mismatches;
    int runs = 0;
    for (const Action &a : actions) {
        if (a.roads.size() < 2) continue;
        QByteArray first;
        QString firstRoad;
        for (const Road &r : a.roads) {
            ++runs;
            if (!OpenCopy(r.name)) {
                mismatches << QStringLiteral("%1 by %2: no offsets view").arg(a.name, r.name);
                continue;
            }
            messages.clear();
            refusal.clear();
            const QString file = folder + QLatin1Char('/') + a.fileName;
            if (!r.run(file)) {
                mismatches << QStringLiteral("%1 by %2: refused (%3 %4)")
                                  .arg(a.name, r.name, refusal, MessageTexts().join(QLatin1Char('|')));
                continue;
            }
            const QByteArray written = Normal(ReadAll(file));
            if (written.isEmpty())
                mismatches << QStringLiteral("%1 by %2: an empty file").arg(a.name, r.name);
            if (firstRoad.isEmpty()) {
                firstRoad = r.name;
                first = written;
            } else if (written != first) {
                mismatches << QStringLiteral("%1: the file by %2 differs from the file by %3 at %4")
                                  .arg(a.name, r.name, firstRoad, FirstDifference(first, written));
            }
        }
    }
    std::printf("%zu offsets actions, %d road runs:\n%s", actions.size(), runs, Table(actions).c_str());
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

// View/Ship Lines with the options chosen in its dialog, and the Views
// object's ship-lines settings followed by Views.Open(4): the drawing the
// view shows (its records; the header holds the time of writing) is the
// same by either road, for each set of options.
TEST_F(OffsetsRoads, EveryRoadOfTheShipLinesDrawingGivesTheSameDrawing) {
    struct Options {
        const char *name;
        int style;
        bool monochrome;
        int colour;
        double xbody, bfac;
    };
    const Options choices[] = {{"style 1, monochrome colour 4, division 4, factor 1.5", 1, true, 4, 4.0, 1.5},
                               {"style 3, wireframe colours, division 2.5", 3, false, 7, 2.5, 1.0},
                               {"style 2, monochrome colour 12, division 5", 2, true, 12, 5.0, 1.0}};
    // A copy of the hull with no view but its wireframe.
    auto openModel = [&](const QString &road) {
        CloseModel();
        QDir(dir.path()).mkpath(road);
        folder = dir.filePath(road);
        const QString path = folder + QStringLiteral("/hull.vz2");
        EXPECT_TRUE(
            WriteAll(path, ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"))));
        doc = app->OpenDocumentFile(path);
        return doc != nullptr;
    };
    // The drawing of the model's ship-lines view, without its header.
    auto drawing = [&]() -> QByteArray {
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (auto *v = qobject_cast<CShipLinesView *>(w->widget()); v && v->GetDocument() == doc)
                return ReadAll(v->GetDrawingFileName()).mid(81);
        return {};
    };
    QStringList mismatches;
    std::string table;
    for (const Options &o : choices) {
        QByteArray byMenu, byMember;
        // The menu: the options typed into the ShipLines Parameters dialog.
        if (openModel(QStringLiteral("menu"))) {
            QTimer::singleShot(0, [o] {
                auto *dlg = qobject_cast<CShipLinesDlg *>(QApplication::activeModalWidget());
                if (!dlg) return;
                dlg->m_styleBox->setCurrentIndex(o.style - 1);
                (o.monochrome ? dlg->m_monochrome : dlg->m_wireColours)->setChecked(true);
                dlg->m_colorEdit->setText(QString::number(o.colour));
                dlg->m_divisionEdit->setText(QString::number(o.xbody));
                dlg->m_factorEdit->setText(QString::number(o.bfac));
                QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                if (dlg->isVisible()) dlg->reject();
            });
            frame->RunMenuCommand(32998);
            byMenu = drawing();
        }
        // Automation: the Views object's settings, then Open(4).
        if (openModel(QStringLiteral("automation"))) {
            CProgramAutomationApp programApp(*app);
            ca::AutomationHost host(programApp);
            ca::CModelAuto model(host, doc);
            QVariant result;
            pa::Error e;
            const std::pair<const char *, QVariant> puts[] = {
                {"styleforshiplines", QVariant::fromValue<qint16>(qint16(o.style))},
                {"monochromeforshiplines", o.monochrome},
                {"monocolorforshiplines", QVariant::fromValue<qint16>(qint16(o.colour))},
                {"xbodydivforshiplines", o.xbody},
                {"bodyfactorforshiplines", o.bfac}};
            bool ok = true;
            for (const auto &[member, value] : puts)
                ok = ok && model.Views().Invoke(QString::fromLatin1(member), pa::CallKind::PropertyPut, {value}, result, e) &&
                     !e.IsSet();
            // What the settings read back is what was put.
            QVariant style;
            ok = ok && model.Views().Invoke(QStringLiteral("styleforshiplines"), pa::CallKind::PropertyGet, {}, style, e) &&
                 style.toInt() == o.style;
            ok = ok && model.Views().Invoke(QStringLiteral("open"), pa::CallKind::Method,
                                            {QVariant::fromValue<qint16>(4)}, result, e) &&
                 !e.IsSet();
            if (!ok) mismatches << QStringLiteral("%1 by automation: refused (%2)").arg(QLatin1String(o.name), e.Text());
            byMember = drawing();
        }
        table += std::string("  View/Ship Lines (") + o.name + "): menu automation\n";
        if (byMenu.isEmpty() || byMember.isEmpty())
            mismatches << QStringLiteral("%1: no drawing by %2").arg(QLatin1String(o.name),
                                                                     byMenu.isEmpty() ? QStringLiteral("the menu")
                                                                                      : QStringLiteral("automation"));
        else if (byMenu != byMember)
            mismatches << QStringLiteral("%1: the drawing by automation differs from the drawing by the menu")
                              .arg(QLatin1String(o.name));
    }
    CloseModel();
    std::printf("%zu ship-lines actions:\n%s", std::size(choices), table.c_str());
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

// The labels of the report's results and their slots in the member's
// answer.
const std::vector<std::pair<const char *, int>> &ReportResults() {
    static const std::vector<std::pair<const char *, int>> labels = {
        {"W.L. Length", KX_HYD_LWL},   {"W.L. Beam", KX_HYD_BWL},
        {"W.L. Fwd. X", KX_HYD_FWD_X}, {"Draft", KX_HYD_DRAFT},
        {"W.L. Aft  X", KX_HYD_AFT_X}, {"Volume", KX_HYD_VOLUME},
        {"Ctr.Buoy. X", KX_HYD_LCB},   {"Displ't.", KX_HYD_DISPLACEMENT},
        {"Ctr.Buoy. Y", KX_HYD_TCB},   {"LCB (% w.l.)", KX_HYD_LCB_PCT},
        {"Ctr.Buoy. Z", KX_HYD_VCB},   {"W.P. Area", KX_HYD_WP_AREA},
        {"Ctr.Flotn. X", KX_HYD_LCF},  {"LCF (% w.l.)", KX_HYD_LCF_PCT},
        {"Wetd.Area", KX_HYD_WETTED},  {"Ctr. W.S. X", KX_HYD_WS_X},
        {"Ctr. W.S. Z", KX_HYD_WS_Z},  {"L.P. Area", KX_HYD_LP_AREA},
        {"Ctr. L.P. X", KX_HYD_LP_X},  {"Ctr. L.P. Z", KX_HYD_LP_Z},
        {"Prismatic", KX_HYD_CP},      {"Block", KX_HYD_CB},
        {"Midsection", KX_HYD_CM},     {"Disp/length", KX_HYD_DISP_LENGTH},
        {"Waterplane", KX_HYD_CWP},    {"Trans. GM", KX_HYD_GMT},
        {"Trans.RMPD", KX_HYD_RMPD_T}, {"Longl. GM", KX_HYD_GML},
        {"Longl.RMPD", KX_HYD_RMPD_L}};
    return labels;
}

// The number printed after a label on its line (a section heading of the
// same words is passed over) and the places it was printed with; false
// when no line gives it.
bool Printed(const QString &text, const QString &label, double &value, int &places) {
    static const QRegularExpression number(QStringLiteral("^ *(-?[0-9]+(?:\\.([0-9]*))?)"));
    for (qsizetype at = text.indexOf(label); at >= 0; at = text.indexOf(label, at + 1)) {
        const QRegularExpressionMatch m = number.match(text.mid(at + label.size(), 40));
        if (!m.hasMatch()) continue;
        value = m.captured(1).toDouble();
        places = int(m.captured(2).size());
        return true;
    }
    return false;
}

// Upright, the report gives the initial stability; heeled and trimmed, the
// inputs must reach each road in their places.
TEST_F(OffsetsRoads, EveryRoadOfTheHydrostaticsGivesTheSameNumbers) {
    QStringList mismatches;
    QByteArray verbLine, menuLine;
    for (const Inputs &in : {Inputs{1.5f, 0.25f, 0.0f, 0.0f}, Inputs{1.5f, 0.25f, 0.5f, 2.0f}})
        CompareHydrostatics(in, mismatches, verbLine, menuLine);
    std::printf(
        "Tools/Hydrostatics: menu automation WFFlotan  (kept: WFFlotan's \"%s\" for the menu's \"%s\")\n"
        "Tools/Mass Properties: menu  (one road: no verb or member writes the report)\n",
        verbLine.trimmed().constData(), menuLine.trimmed().constData());
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

// Tools/Hydrostatics on the offsets view's stations is the reference (its
// report, dates blanked); the member's numbers and WFFlotan's report are
// compared with it.
void OffsetsRoads::CompareHydrostatics(const Inputs &in, QStringList &mismatches, QByteArray &verbLine,
                                       QByteArray &menuLine) {
    const QString inputs = QStringLiteral("(trim %1, heel %2)").arg(in.trim).arg(in.heel);
    COffsetsView *offsets = OpenCopy(QStringLiteral("menu"));
    ASSERT_NE(offsets, nullptr);
    const QString reportFile = MenuHydrostatics(in);
    ASSERT_FALSE(reportFile.isEmpty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    const QByteArray report = Normal(ReadAll(reportFile));
    ASSERT_TRUE(report.contains("Volume")) << report.toStdString();
    const QString text = QString::fromLatin1(report);
    const float water = SeaWater();

    // The member Hydrostatics on the same view with the same inputs: the
    // station table and the results the report prints, to its places. The
    // member asks for the offsets view active, as the hydrostatics program
    // finds it.
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (w->widget() == offsets) frame->MdiArea()->setActiveSubWindow(w);
    QVariant answer;
    ASSERT_TRUE(Member(QStringLiteral("Hydrostatics"),
                       {ca::MakeArray("R4", 0, {0.0f, water, in.zcg, in.sink, in.trim, in.heel})}, answer))
        << refusal.toStdString();
    // The member answers Nothing, then its three arguments by reference.
    const QVariantList parts = answer.toList();
    ASSERT_EQ(parts.size(), 4);
    const int count = parts[1].toInt();
    ca::AutoArray table;
    ASSERT_TRUE(ca::ReadAutoArray(parts[2], table));
    int lower = 0;
    QVariantList results;
    ASSERT_TRUE(ca::ReadArray(parts[3], lower, results));
    ASSERT_EQ(results.size(), 30);
    auto close = [](double printed, int places, double value) {
        return std::fabs(printed - value) <= 0.5 * std::pow(10.0, -places) * 1.0001 + 1e-12;
    };
    for (const auto &[label, slot] : ReportResults()) {
        double printed = 0;
        int places = 0;
        // The initial stability is printed for an upright hull only.
        const bool stability =
            slot == KX_HYD_GMT || slot == KX_HYD_RMPD_T || slot == KX_HYD_GML || slot == KX_HYD_RMPD_L;
        if (!Printed(text, QLatin1String(label), printed, places)) {
            if (!stability || in.heel == 0.0f)
                mismatches << inputs + QStringLiteral(" Model.Hydrostatics: '%1' is not in the report")
                                           .arg(QLatin1String(label));
        } else if (!close(printed, places, results[slot].toDouble())) {
            mismatches << inputs + QStringLiteral(" Model.Hydrostatics: %1 is %2, the report prints %3")
                                       .arg(QLatin1String(label))
                                       .arg(results[slot].toDouble(), 0, 'g', 12)
                                       .arg(printed);
        }
    }
    // The station rows: "  <n> X Area Y-ctr. Z-ctr. Girth Width".
    static const QRegularExpression row(QStringLiteral("^ +([0-9]+)((?: +-?[0-9]+\\.[0-9]+){6}) *$"),
                                        QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int station = m.captured(1).toInt();
        const QStringList cells = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ++rows;
        for (int j = 0; j < 6; ++j) {
            const int places = int(cells[j].size() - cells[j].indexOf(QLatin1Char('.')) - 1);
            const double value = table.At(station, j + 1).toDouble();
            if (!close(cells[j].toDouble(), places, value))
                mismatches << inputs +
                                  QStringLiteral(
                                      " Model.Hydrostatics: station %1 column %2 is %3, the report prints %4")
                                      .arg(station)
                                      .arg(j + 1)
                                      .arg(value, 0, 'g', 12)
                                      .arg(cells[j]);
        }
    }
    if (rows != count)
        mismatches << inputs + QStringLiteral(" Model.Hydrostatics: %1 stations, the report prints %2")
                                   .arg(count)
                                   .arg(rows);

    // WFFlotan on a WireFrame of the view's stations (the verb's copy of
    // them): the same report.
    ASSERT_NE(OpenCopy(QStringLiteral("verb")), nullptr);
    const QString stations = folder + QStringLiteral("/stations.3da");
    const QString verbReport = folder + QStringLiteral("/hydro.txt");
    const bool ran = Verb(QStringLiteral("SaveOffsets3DA \"%1\"").arg(stations)) &&
                     Verb(QStringLiteral("Create WireFrame wfstations 9 1 / \"%1\" * ;").arg(stations)) &&
                     Verb(QStringLiteral("Select wfstations")) &&
                     Verb(QStringLiteral("WFFlotan \"%1\" %2 %3 %4 %5 %6")
                              .arg(verbReport)
                              .arg(water, 0, 'g', 9)
                              .arg(in.zcg)
                              .arg(in.sink)
                              .arg(in.trim)
                              .arg(in.heel));
    // Kept: the menu's report names the model by the document's title (its
    // file's name), the verb's by the model's own title, as every report of
    // the command language does; the line is put alike once that is seen.
    char modelTitle[512] = {};
    kx_GetModelTitle(doc->Model(), modelTitle);
    verbLine = QByteArray("Model file: ") + modelTitle + '\n';
    menuLine = "Model file: " + doc->GetTitle().toLocal8Bit() + '\n';
    if (!ran) {
        mismatches << inputs + QStringLiteral(" WFFlotan: refused (%1)").arg(refusal);
    } else {
        QByteArray byVerb = Normal(ReadAll(verbReport));
        if (!byVerb.contains(verbLine))
            mismatches << inputs + QStringLiteral(" WFFlotan: the report does not name the model's title: %1")
                                       .arg(QString::fromLatin1(byVerb.left(200)));
        byVerb.replace(verbLine, menuLine);
        if (byVerb != report)
            mismatches << inputs +
                              QStringLiteral(" WFFlotan: the report differs from Tools/Hydrostatics' at %1")
                                  .arg(FirstDifference(report, byVerb));
    }
}

} // namespace
