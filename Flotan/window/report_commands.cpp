// The report commands of the main window and the engine host that fills
// the result windows.
#include "report_commands.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "flotan/series.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

#include <platform/printer.h>

#include "graph_windows.h"
#include "form_host.h"
#include "message_boxes.h"
#include "print_command.h"
#include "report_hydrostatics.h"
#include "report_tables.h"
#include "setup_dialogs.h"

namespace flotan {

namespace {

ModalShower &Shower() {
    static ModalShower s;
    return s;
}

// The engine's host during a series: messages, the busy pointer and the
// progress go to the main window; the tables and graphs it produces are
// kept for the result window; texts are measured in the result windows'
// fixed-pitch font, in twips.
class ReportHost : public FlotanHost {
public:
    explicit ReportHost(FormHost &form) : main_(form.Host()) {
        font_ = QFont("Courier New");
        font_.setStyleHint(QFont::Monospace);
        font_.setPointSizeF(9.75);
    }
    void ShowMessage(const std::string &t, MessageKind k) override { main_.ShowMessage(t, k); }
    void SetBusyCursor(bool b) override { main_.SetBusyCursor(b); }
    void ShowProgress(const std::string &c, int m) override { main_.ShowProgress(c, m); }
    void SetProgress(int v) override { main_.SetProgress(v); }
    void HideProgress() override { main_.HideProgress(); }
    std::string IDMsgText() override { return main_.IDMsgText(); }
    int TextWidth(const std::string &text) override {
        QFontMetricsF fm(font_);
        return static_cast<int>(fm.horizontalAdvance(QString::fromStdString(text)) * 15.0 + 0.5);
    }
    int TextHeight(const std::string &text) override {
        QFontMetricsF fm(font_);
        return text.empty() ? 0 : static_cast<int>(fm.height() * 15.0 + 0.5);
    }
    int StabilityGraphOption() override { return option; }
    void DrawGraph(GraphWindow, const GraphData &g) override { graph = g; }

    int option = 0;
    GraphData graph;

private:
    FlotanHost &main_;
    QFont font_;
};

template <class W> W *Window(FormHost &form, const char *name) {
    if (auto *w = dynamic_cast<W *>(form.Window()->findChild<QDialog *>(name))) return w;
    return new W(form);
}

template <class D> D *Dialog(FormHost &form, const char *name) {
    if (auto *d = dynamic_cast<D *>(form.Window()->findChild<QDialog *>(name))) return d;
    auto *d = new D(form.hull, form.DecimalSeparator);
    d->setParent(form.Window(), d->windowFlags());
    return d;
}

} // namespace

void SetModalShower(ModalShower shower) { Shower() = std::move(shower); }

int ShowModal(QDialog &dialog) { return Shower() ? Shower()(dialog) : dialog.exec(); }


void PrintFromMainWindow(FormHost &form) {
    if (!form.hull.HullOpen) return;
    const int tab = form.SSTab1->currentIndex();
    if (tab == TabHydrostatics) {
        // A value typed into a box of the tab and not yet applied is applied
        // first, so that the page shows results that belong to its inputs.
        form.ApplyPendingEntry();
        const HydrostaticsReport rep = CollectHydrostaticsReport(form);
        RunPrintCommand(form.Window(), "PrintFlotanData: ", [&](platform::PrintJob &job) {
            return PrintHydrostaticsReport(job, rep);
        });
    } else if (tab == TabSectionData) {
        SectionDataReport rep;
        const Hull &h = form.hull;
        rep.FontName = form.SectionList->font().family();
        rep.Id = form.IDMsg->text();
        rep.Source = SourceLine(QString::fromStdString(h.OffsetFileTitle),
                                QString::fromStdString(h.SettingsFileTitle));
        rep.Sink = h.Sink;
        rep.Trim = h.Trim;
        rep.Heel = h.Heel;
        rep.LengthUnit = QString::fromStdString(h.LengthUnit);
        // The list's captions, with the units that stand beside the list
        // on the screen: the printed table has no such line of its own.
        const QString u = rep.LengthUnit.isEmpty() ? QString() : " (" + rep.LengthUnit + ")";
        const QString u2 = rep.LengthUnit.isEmpty() ? QString() : " (" + rep.LengthUnit + "^2)";
        for (int c = 0; c < 8; ++c) {
            const QString unit = c == 0 ? QString() : c == 3 ? u2 : u; // Area in square units
            rep.Headings[size_t(c)] = form.SectionList->headerItem()->text(c) + unit;
        }
        const int n = std::min(form.SectionList->topLevelItemCount(), static_cast<int>(h.StationCount));
        for (int i = 0; i < n; ++i) {
            std::array<QString, 8> row;
            for (int c = 0; c < 8; ++c)
                row[size_t(c)] = form.SectionList->topLevelItem(i)->text(c);
            rep.Rows.push_back(row);
        }
        rep.Pens = {form.prefs.LightLineWidth, form.prefs.MediumLineWidth, form.prefs.HeavyLineWidth};
        RunPrintCommand(
            form.Window(), "PrintSectionData: ", [&](platform::PrintJob &job) { return PrintSectionData(job, rep); });
    }
}

namespace {

// Opens the setup dialog of a result on the hull's values; the dialog when
// the user confirmed it with Ok, null otherwise.
template <class D> D *AskSetup(FormHost &form, const char *name) {
    D *dlg = Dialog<D>(form, name);
    dlg->FillFromHull();
    dlg->ClearTag();
    ShowModal(*dlg);
    return dlg->Tag() == "Ok" ? dlg : nullptr;
}

// The hull back at the position it had before a result run, its offsets,
// hydrostatics and the centre of gravity shown again.
void RestorePosition(FormHost &form, float heel, float sink, float trim) {
    Hull &h = form.hull;
    h.Heel = heel;
    h.Sink = sink;
    h.Trim = trim;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    form.UpdateCGPosition();
}

} // namespace

void RunFormCurves(FormHost &form) {
    Hull &h = form.hull;
    if (!h.HullOpen) return;
    FormCurvesDlg *dlg = AskSetup<FormCurvesDlg>(form, "FormCurvesDlg");
    if (!dlg) return;

    const float heel = h.Heel, sink = h.Sink, trim = h.Trim;
    h.Sink = 0;
    h.Heel = 0;
    h.Trim = -static_cast<float>(
        Module1::TextToNumber(Module1::CleanNumberText(dlg->TxtTrim->text().toStdString())));
    ReportHost host(form);
    FormCurvesResult result;
    if (Module1::ComputeFormCurves(h, host, &result)) {
        QPointer<CurvesWindow> w = Window<CurvesWindow>(form, "Curves");
        w->Fill(result);
        ShowModal(*w);
    }
    RestorePosition(form, heel, sink, trim);
}

void RunStabilityCurve(FormHost &form) {
    Hull &h = form.hull;
    if (!h.HullOpen) return;
    StabCurveDlg *dlg = AskSetup<StabCurveDlg>(form, "StabCurveDlg");
    if (!dlg) return;

    const float heel = h.Heel, sink = h.Sink, trim = h.Trim;
    const bool trimFree = h.TrimFree, sinkFree = h.SinkFree, heelFree = h.HeelFree;
    const float cg[3] = {h.CG[0][0], h.CG[1][0], h.CG[2][0]};
    auto number = [](const QLineEdit *b) {
        return static_cast<float>(Module1::TextToNumber(Module1::CleanNumberText(b->text().toStdString())));
    };
    const float inputs[4] = {number(dlg->TxtDispl), number(dlg->TxtXCG), number(dlg->TxtYCG),
                             number(dlg->TxtZCG)};
    h.Displ = inputs[0];
    for (int i = 0; i < 3; ++i)
        h.CG[i][0] = inputs[i + 1];
    h.Heel = 0;
    h.TrimFree = dlg->ChkTrimFree->isChecked();
    h.SinkFree = true;
    h.HeelFree = false;

    QPointer<StabCurveWindow> w = Window<StabCurveWindow>(form, "StabCurve");
    ReportHost host(form);
    host.option = w->GraphOption();
    StabilityCurveResult result;
    if (Module1::ComputeStabilityCurve(h, host, &result)) {
        // The series leaves the displacement of its last integration and,
        // with the trim fixed, G's x at the last heel's buoyancy; the
        // printed pages give the inputs the curve was computed for.
        h.Displ = inputs[0];
        for (int i = 0; i < 3; ++i)
            h.CG[i][0] = inputs[i + 1];
        w->Fill(result.Table);
        // One message for the whole series, however many heels failed.
        int failed = 0;
        float firstFailed = 0;
        for (const StabilityRow &r : result.Rows)
            if (!r.Balanced && failed++ == 0) firstFailed = r.Heel;
        if (failed > 0)
            ShowFlotanMessage(
                form.Window(),
                QString("No equilibrium was found at %1 of the heels, the first at %2 deg. Their rows "
                        "read \"failed\" and are left out of the graph.")
                    .arg(failed)
                    .arg(Masked(firstFailed, "##0.000")),
                QMessageBox::Warning);
        ShowModal(*w);
    }
    h.TrimFree = trimFree;
    h.SinkFree = sinkFree;
    h.HeelFree = heelFree;
    for (int i = 0; i < 3; ++i)
        h.CG[i][0] = cg[i];
    RestorePosition(form, heel, sink, trim);
}

void RunSectionAreaCurve(FormHost &form) {
    if (!form.hull.HullOpen) return;
    ReportHost host(form);
    const GraphData g = Module1::DrawSectionAreaGraph(form.hull, host);
    SectAreaCurveWindow *w = Window<SectAreaCurveWindow>(form, "SectAreaCurve");
    w->Fill(g);
    ShowModal(*w);
}

void ConnectReportCommands(FormHost &form) {
    QObject::connect(form.MnuFilePrint, &QAction::triggered, form.Window(), [&form] { PrintFromMainWindow(form); });
    QObject::connect(form.MnuCurvesForm, &QAction::triggered, form.Window(), [&form] { RunFormCurves(form); });
    QObject::connect(form.MnuCurvesStability, &QAction::triggered, form.Window(),
                     [&form] { RunStabilityCurve(form); });
    QObject::connect(form.MnuCurvesSection, &QAction::triggered, form.Window(),
                     [&form] { RunSectionAreaCurve(form); });
}

} // namespace flotan
