// The places that keep model objects from one command to the next, each
// against every event that takes or changes its object: the object deleted,
// replaced by another of its name, renamed, the model undone (read back from
// an undo image, which tells of no destroyed object), the model file edited
// and read again, the model closed. One rule for all of them: a holder
// follows its object (by handle while the object lives, by name across a
// reload) or lets it go; it never keeps a handle that is no object of the
// model, and the model is never changed from one. A holder of the user's own
// choice (the parameter panel's Variables, the animation's objects) that
// lets go of one outside the close says so on the status bar, naming it.
// Every case that breaks the rule is printed, then the test fails once.
//
// The holders: the selection, the last picked and last edited objects, the
// parameter panel, the profile bar (one object, and the second object of a
// clearance profile), the animation, the weight schedule's objects, the
// dependency view, a view's orientation marks, a pending support pick and
// its pick dialog's list, the ship-lines view's drawing file, the render
// colour table, an automation KXObject, the offsets view (by its
// contours and by the surface they cut: what it shows must be the stations
// of the model of now, and the document's station file the view's), the
// reports that follow the model (hydrostatics, mass properties, weight
// schedule: what they show must be what their writer writes now), the
// surface curvature view (its surface, and the object clearance is
// measured to), temporary objects of command files, and the selection-set
// view's list. The rest keep objects only within one command (the modal
// dialogs, a drag, a keyboard nudge, a picture being drawn, which lets go
// of its place in the model before a reload).
//
// Beside the sweep, the user's own cases where a holder met an event: a
// parameter panel's changes at the close of the model, a drag whose button
// release never came, and the history of a model opened with failing
// objects.
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "automation/kx_objects.h"
#include "dialogs/export_commands.h"
#include "dialogs/offsets_options_dlg.h"
#include "dialogs/select_dlgs.h"
#include "dialogs/slider_panel.h"
#include "document/analysis_reports.h"
#include "document/model_file_edit.h"
#include "document/render_colors.h"
#include "document/vzf_doc.h"
#include "document/offsets.h"
#include "document/selection_set.h"
#include "views/animation.h"
#include "views/curvature_view.h"
#include "views/dependency_view.h"
#include "views/offsets_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"
#include "views/ship_lines.h"
#include "views/two_dd_view.h"
#include "views/profile_bar.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"
#include "support/menu_driver.h"

#include <kxkernel/dependency.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/replace.h>

#include <QCheckBox>
#include <QDBusObjectPath>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>

namespace {

// A leaf of each kind the holders keep: a Variable for the parameter panel,
// a bead for the animation, a graph for the profile bar, a surface of its
// own points for the render colours, a free point for the others.
const QByteArray kModel = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                          "Variable v / 1 ( 0, 2 ) ;\n"
                          "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\nAbsPoint c 12 1 / 4 3 0 ;\n"
                          "BCurve k 10 1 8x2 / * 2 { a c b } ;\nAbsBead bd 12 1 / k 0.5 ;\n"
                          "BGraph g / 1 { 0 0.5 1 } ;\nAbsPoint w 12 1 / 1 1 1 ;\n"
                          "AbsPoint s1 12 1 / 0 0 2 ;\nAbsPoint s2 12 1 / 0 3 2 ;\nAbsPoint s3 12 1 / 4 0 2 ;\n"
                          "AbsPoint s4 12 1 / 4 3 3 ;\nBSurf s 1 1 4x1 4x1 0 / 1 1 2 { s1 s2 s3 s4 } ;\nEndModel;\n";

// The same with a hull for the offsets view: a surface of its own points
// and the transverse contours that cut it into stations.
const QByteArray kHullModel = QByteArray(kModel).replace(
    "EndModel;\n",
    "AbsPoint h1 12 1 / 0 0 -1 ;\nAbsPoint h2 12 1 / 10 0 -1 ;\nAbsPoint h3 12 1 / 0 2 1 ;\n"
    "AbsPoint h4 12 1 / 10 2 1 ;\nBSurf hull 1 1 4x1 4x1 0 / 1 1 2 { h1 h2 h3 h4 } ;\n"
    "XContours stations 1 1 / 0 10 0.5 1.0 { hull } ;\nEndModel;\n");

const QString kIni = QStringLiteral(
    "[Settings]\nPromptAfterDrag=no\nConfirmSingleDelete=no\n[Display]\nWireframeAxes=no\n");

class HoldersSweepTest : public GlFrameFixture {
protected:
    CWireView *Start(const QByteArray &text = kModel, const QString &ini = kIni) {
        view = OpenInFrame(ini, QStringLiteral("held.vz2"), text, {900, 700}, &frame);
        return view;
    }
    // Opens the model afresh in the running program (the previous one
    // closed): the cases of the sweep share the program and its frame.
    CWireView *Reopen(const QByteArray &text = kModel) {
        const QString path = Path(QStringLiteral("held.vz2"));
        EXPECT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        if (!doc) return nullptr;
        view = frame->ActiveWireView();
        if (!view || !WaitDrawn(view)) return nullptr;
        return view;
    }
    void CloseModel() {
        if (!doc) return;
        doc->SetModifiedFlag(false);
        frame->CloseDocument(doc);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        doc = nullptr;
    }
    kx_OBJ O(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    void SelectOnly(kx_OBJ o) {
        doc->ClearSelection();
        if (o) doc->SelectObject(o, 1);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    bool InModel(kx_OBJ o) const {
        if (!doc || !doc->Model()) return false;
        for (kx_OBJ m = kx_GetModelFirstObj(doc->Model()); m; m = kx_GetObjectNextObj(m))
            if (m == o) return true;
        return false;
    }
    int HistoryCount(const char *text) const { return int(ReadAll(doc->GetHistoryFileName()).count(text)); }

    CMainFrame *frame = nullptr;
    QPointer<CWireView> view;
};

// ---------------------------------------------------------------- the sweep

// One place that keeps objects: what it keeps the target in, and the
// handles it holds now (for a holder that went, none).
struct Holder {
    const char *name;
    const char *target;
    std::function<bool()> hold;
    std::function<std::vector<kx_OBJ>()> held;
    // The object is the user's choice: letting go of it is told.
    bool tells = false;
    // The model the holder is made on (the sweep's own when none).
    const QByteArray *model = nullptr;
};

// One event on the target; `expect` names what a holder should then hold
// of it: the same handle (rename), the new object of the name (replace,
// undo, reload), or nothing (delete, close). Letting go is always allowed.
enum class After { Same, ByName, Nothing };
struct Event {
    const char *name;
    After after;
    std::function<bool(const char *target)> run;
};

TEST_F(HoldersSweepTest, EveryHolderFollowsOrLetsGoAtEveryEvent) {
    ASSERT_NE(Start(), nullptr);
    QPointer<CParamDlg> panel;
    QPointer<CDependencyView> dependency;
    // A client of the automation server keeps the path of a KXObject and
    // calls it again later, in process as the bus would.
    namespace pa = platform::automation;
    CProgramAutomationApp automationApp(*app);
    corview::automation::AutomationHost automation(automationApp);
    QString clientPath;
    QPointer<COffsetsView> offsets;
    QPointer<CSurfaceCurvature> curvature;
    QPointer<CSelectionSetView> selectionView;
    // A handle that is no object of any model: what a holder is reported
    // as holding when what it shows is not the model of now.
    static char notAnObject;
    const kx_OBJ stale = reinterpret_cast<kx_OBJ>(&notAnObject);
    // The offsets view as the user opens it (the options answered OK).
    auto openOffsets = [&] {
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) dlg->OnOK();
        });
        offsets = OpenOffsetsView(frame, doc);
        return offsets && offsets->PolylineCount() > 0 && OffsetsStateOf(doc).viewOpen;
    };
    // What the offsets view shows must be the stations of the model of now,
    // and the document's station file (what the hydrostatics and the
    // exports read) the view's. A view gone leaves no station set behind.
    auto offsetsHeld = [&](const char *target) {
        std::vector<kx_OBJ> out;
        if (!doc) return out;
        const OffsetsState &st = OffsetsStateOf(doc);
        if (!offsets || offsets->Closed()) {
            if (st.viewOpen) out.push_back(stale);
            return out;
        }
        const QString fresh = Path(QStringLiteral("fresh.3da"));
        OffsetsStations made;
        int bits = 0;
        if (WriteOffsetsStationFile(doc, fresh, made, bits) != 0 || ReadAll(fresh) != ReadAll(offsets->FileName()) ||
            made.stationEnds != offsets->StationEnds() || !st.viewOpen || st.fileName != offsets->FileName() ||
            st.stationEnds != offsets->StationEnds()) {
            out.push_back(stale);
            return out;
        }
        // The view follows whatever now carries the name, or the renamed
        // object.
        if (kx_OBJ o = O(target) ? O(target) : O("renamed")) out.push_back(o);
        return out;
    };
    // A report that follows the model shows what its writer writes from the
    // model of now; one that can no longer closes. The hydrostatics report
    // also needs the offsets view's stations to be those of now.
    QPointer<CFixedEditView> report;
    auto openReport = [&](int command, bool withOffsets) {
        if (withOffsets && !openOffsets()) return false;
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dlg->accept();
        });
        frame->RunMenuCommand(command);
        QCoreApplication::processEvents();
        QMdiSubWindow *child = frame->MdiArea()->activeSubWindow();
        report = child ? qobject_cast<CFixedEditView *>(child->widget()) : nullptr;
        return report && !report->toPlainText().isEmpty();
    };
    auto reportHeld = [&](const char *target, const ReportWriter &writer, bool withOffsets) {
        std::vector<kx_OBJ> out;
        if (!doc || !report || report->Stale()) return out;
        const QString fresh = Path(QStringLiteral("fresh.txt"));
        QFile::remove(fresh);
        // The heading's time of writing aside.
        static const QRegularExpression when(QStringLiteral("\\d\\d-\\w\\w\\w-\\d{4}  \\d\\d:\\d\\d:\\d\\d"));
        auto undated = [](QString text) { return text.replace(when, QString()); };
        if (!writer(doc, fresh) || undated(QString::fromLatin1(ReadAll(fresh))) != undated(report->toPlainText()) ||
            (withOffsets && !offsetsHeld(target).empty() && offsetsHeld(target)[0] == stale))
            return std::vector<kx_OBJ>{stale};
        if (kx_OBJ o = O(target) ? O(target) : O("renamed")) out.push_back(o);
        return out;
    };
    // The edit of k's control points waiting for its supports.
    auto startSupportPick = [&] {
        SelectOnly(O("k"));
        QTimer::singleShot(0, [] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg) return;
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; list && i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Control points"))) list->setCurrentRow(i);
            if (QPushButton *b = ButtonByText(dlg, QStringLiteral("Edit Attribute")))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        MenuItem(frame->menuBar(), QStringLiteral("Edit/Objects/Attributes"))->trigger();
        QCoreApplication::processEvents();
        return doc->IsSupportPickPending() && doc->PendingSupportObject() == O("k");
    };
    auto pickDialogHeld = [&](const char *target) {
        std::vector<kx_OBJ> out;
        if (!doc) return out;
        CSupPickDlg *shown = nullptr;
        for (CSupPickDlg *d : frame->findChildren<CSupPickDlg *>())
            if (d->Document() == doc && d->isVisible()) shown = d;
        if (!shown) return out;
        const HandleList *set = doc->SupportsSet();
        const int listed = shown->List()->count();
        if (!set || int(set->size()) != listed) return std::vector<kx_OBJ>{stale};
        for (int i = 0; i < listed; ++i) {
            kx_OBJ o = (*set)[size_t(i)];
            if (!InModel(o) || shown->List()->item(i)->text() != CVzfDoc::ObjectTypeAndName(o))
                return std::vector<kx_OBJ>{stale};
            // The lines of the target, or of the renamed target.
            const char *name = kx_GetObjectName(o);
            if (name && (!std::strcmp(name, target) || !std::strcmp(name, "renamed"))) out.push_back(o);
        }
        return out;
    };
    QPointer<CShipLinesView> shipLines;
    QStringList drawingFiles;
    auto shipLinesHeld = [&](const char *target) {
        std::vector<kx_OBJ> out;
        const QString now = shipLines ? shipLines->GetDrawingFileName() : QString();
        if (!now.isEmpty() && !drawingFiles.contains(now)) drawingFiles << now;
        // Only the drawing the view shows may be on disk.
        for (const QString &f : drawingFiles)
            if (f != now && QFile::exists(f)) return std::vector<kx_OBJ>{stale};
        if (!doc || !shipLines) return out;
        // A name of a file that is not there, or a drawing that is not the
        // one the model of now makes.
        if (!now.isEmpty() && !QFile::exists(now)) return std::vector<kx_OBJ>{stale};
        // The records, after the header with its time of writing.
        auto records = [](const QString &f) { return f.isEmpty() ? QByteArray() : ReadAll(f).mid(81); };
        const QByteArray shown = records(now);
        MakeShipLines(*doc, nullptr);
        const QString fresh = shipLines->GetDrawingFileName();
        if (!fresh.isEmpty()) drawingFiles << fresh;
        if (records(fresh) != shown) return std::vector<kx_OBJ>{stale};
        if (kx_OBJ o = O(target) ? O(target) : O("renamed")) out.push_back(o);
        return out;
    };
    std::vector<Holder> holders = {
        {"selection", "w",
         [&] {
             SelectOnly(O("w"));
             return doc->GetCurrentSelectionSetSize() == 1;
         },
         [&] { return doc ? *doc->GetCurrentSelectionSet() : std::vector<kx_OBJ>{}; }},
        // The last picked object is what a double click edits; the last
        // edited one is what the next edit starts from.
        {"last picked and last edited", "w",
         [&] {
             doc->SetLastPicked(O("w"));
             doc->SetLastEdited(O("w"));
             return doc->LastPicked() == O("w");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc)
                 for (kx_OBJ o : {doc->LastPicked(), doc->LastEdited()})
                     if (o) out.push_back(o);
             return out;
         }},
        {"parameter panel", "v",
         [&] {
             SelectOnly(O("v"));
             frame->RunMenuCommand(38001); // Edit/Model Parameters/Selection Set
             panel = doc ? CParamDlg::PanelOf(doc) : nullptr;
             return panel && panel->RowCount() == 1;
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (panel)
                 for (int i = 0; i < panel->RowCount(); ++i)
                     out.push_back(panel->RowAt(i)->Variable());
             return out;
         },
         true},
        {"profile bar", "g",
         [&] {
             view->ShowProfile(O("g"), nullptr, 2);
             return view->Frame() && view->Frame()->Bar()->m_objects[0] == O("g");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc && view && view->Frame())
                 for (kx_OBJ o : view->Frame()->Bar()->m_objects)
                     if (o) out.push_back(o);
             return out;
         }},
        {"animation", "bd",
         [&] { return ParseAnimation(doc->Model(), QStringLiteral("bd 5"), AnimationOf(doc)) == 0; },
         [&] { return doc ? AnimationOf(doc).objects : std::vector<kx_OBJ>{}; }, true},
        {"weight schedule", "w",
         [&] {
             AnalysisStateOf(doc).weightObjects.push_back({O("w"), QByteArray("w")});
             return true;
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc)
                 for (const auto &wo : AnalysisStateOf(doc).weightObjects)
                     if (wo.object) out.push_back(wo.object);
             return out;
         }},
        {"dependency view", "w",
         [&] {
             SelectOnly(O("w"));
             dependency = OpenDependencyView(frame, doc);
             return dependency && dependency->Object() == O("w");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (dependency && dependency->Object()) out.push_back(dependency->Object());
             return out;
         }},
        {"view orientation marks", "w",
         [&] {
             view->SetOrientationObject(O("w"));
             return view->m_orientationObject == O("w");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (view && doc && view->m_orientationObject && view->m_orientationObject != kx_DEFAULTOBJECT)
                 out.push_back(view->m_orientationObject);
             return out;
         }},
        // An edit of k's control points waiting for its supports to be
        // picked: the edit's object. The model is not read again while it
        // waits (Undo and Edit/Model File are refused).
        {"pending support pick", "k", startSupportPick,
         [&] {
             std::vector<kx_OBJ> out;
             if (doc && doc->IsSupportPickPending() && doc->PendingSupportObject())
                 out.push_back(doc->PendingSupportObject());
             return out;
         }},
        // The pick dialog of a pending support pick lists the supports
        // picked so far (k's points to begin with): every line must be
        // that of an object of the supports set of now, and every object
        // of the set listed.
        {"pick dialog", "a",
         [&] { return startSupportPick() && pickDialogHeld("a") == std::vector<kx_OBJ>{O("a")}; },
         [&] { return pickDialogHeld("a"); }},
        // The ship-lines view's drawing file: what it shows must be the
        // drawing of the model of now, and no file of it may outlive the
        // view.
        {"ship-lines drawing file", "stations",
         [&] {
             shipLines = OpenShipLinesView(app->DocumentHost(), doc, true);
             if (!shipLines || !QFile::exists(shipLines->GetDrawingFileName())) return false;
             drawingFiles = {shipLines->GetDrawingFileName()};
             return true;
         },
         [&] { return shipLinesHeld("stations"); }, false, &kHullModel},
        // A render colour file read for the surface: the objects that
        // render in its colours.
        {"render colour table", "s",
         [&] {
             QByteArray file = "s\n0 4 4\n";
             for (int i = 0; i <= 4; ++i)
                 for (int j = 0; j <= 4; ++j)
                     file += QByteArray::number(i) + " " + QByteArray::number(j) + " 200 " +
                             QByteArray::number(40 * i) + " " + QByteArray::number(40 * j) + "\n";
             const QString path = Path(QStringLiteral("colours.txt"));
             return WriteAll(path, file) && ReadRenderColors(doc, path) == 1 &&
                    GetRenderColors(doc, O("s")) == 1;
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc && doc->Model())
                 for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
                     if (GetRenderColors(doc, o) == 1) out.push_back(o);
             return out;
         }},
        // What the client's call on its path reaches: an error is the
        // wrapper letting go.
        {"automation KXObject", "w",
         [&] {
             const QVariant path = automation.ModelOf(doc).Objects().PathOf(O("w"));
             clientPath = path.value<QDBusObjectPath>().path();
             return automation.ModelOf(doc).Objects().ObjectOfPath(path) == O("w");
         },
         [&] {
             auto *w = dynamic_cast<corview::automation::CKXObjectAuto *>(automation.Find(clientPath));
             if (!w) return std::vector<kx_OBJ>{};
             QVariant name;
             pa::Error e;
             w->Invoke(QStringLiteral("name"), pa::CallKind::PropertyGet, {}, name, e);
             if (e.IsSet()) return std::vector<kx_OBJ>{};
             return std::vector<kx_OBJ>{w->Object()};
         }},
        // The offsets view by its contours and by the surface they cut.
        {"offsets view (contours)", "stations", openOffsets, [&] { return offsetsHeld("stations"); }, false,
         &kHullModel},
        {"offsets view (surface)", "hull", openOffsets, [&] { return offsetsHeld("hull"); }, false, &kHullModel},
        {"hydrostatics report", "stations", [&] { return openReport(32939, true); },
         [&] { return reportHeld("stations", RewriteHydrostaticsReport, true); }, false, &kHullModel},
        {"mass properties report", "s", [&] { return openReport(32937, false); },
         [&] { return reportHeld("s", RewriteMassPropertiesReport, false); }},
        {"weight schedule report", "w", [&] { return openReport(32938, false); },
         [&] { return reportHeld("w", RewriteWeightScheduleReport, false); }},
        // The surface curvature view's surface, and the second object of a
        // clearance profile.
        {"surface curvature view", "s",
         [&] {
             SelectOnly(O("s"));
             QString error;
             curvature = OpenCurvatureView(frame, doc, true, &error);
             return curvature && curvature->Surface() == O("s");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc && curvature && !curvature->Closing() && curvature->Surface())
                 out.push_back(curvature->Surface());
             return out;
         }},
        {"surface curvature view (clearance to)", "k",
         [&] {
             doc->ClearSelection();
             doc->SelectObject(O("s"), 1);
             doc->SelectObject(O("k"), 1);
             QString error;
             curvature = OpenCurvatureView(frame, doc, true, &error);
             return curvature && curvature->SetCurvatureKind(5, 0) && curvature->Second() == O("k");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc && curvature && !curvature->Closing() && curvature->Second())
                 out.push_back(curvature->Second());
             return out;
         }},
        {"clearance profile", "s",
         [&] {
             view->ShowProfile(O("k"), O("s"), 5);
             return view->Frame() && view->Frame()->Bar()->m_objects[1] == O("s");
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc && view && view->Frame() && view->Frame()->BarShown())
                 if (kx_OBJ o = view->Frame()->Bar()->m_objects[1]) out.push_back(o);
             return out;
         }},
        // A temporary object of a command file, destroyed with the model.
        {"temporary objects", "w",
         [&] {
             doc->AddTempObject(O("w"));
             return doc->TempObjects() == std::vector<kx_OBJ>{O("w")};
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (doc)
                 for (kx_OBJ o : doc->TempObjects())
                     if (o) out.push_back(o);
             return out;
         }},
        // The selection-set view lists the document's set: every line is
        // the line of the set's object of now.
        {"selection-set view", "w",
         [&] {
             SelectOnly(O("w"));
             selectionView = OpenSelectionSetView(frame, doc);
             return selectionView && selectionView->SelectedList()->count() == 1;
         },
         [&] {
             std::vector<kx_OBJ> out;
             if (!doc || !selectionView) return out;
             QListWidget *list = selectionView->SelectedList();
             if (list->count() != doc->GetCurrentSelectionSetSize()) return std::vector<kx_OBJ>{stale};
             for (int i = 0; i < list->count(); ++i) {
                 kx_OBJ o = doc->GetSelectedObject(i);
                 if (list->item(i)->text() != CSelectionSetView::ObjectLine(o)) return std::vector<kx_OBJ>{stale};
                 out.push_back(o);
             }
             return out;
         }},
    };

    // The undo image the undo goes back to is taken once the holder holds
    // its object; the change undone moves another point.
    auto changeAnother = [&] {
        double p[3] = {4, 3, 0.5};
        kx_OBJ c = O("c");
        for (int i = 0; i < 3; ++i)
            kx_SetObjectReal(c, i, p[i]);
        kx_InvalidateObjectAndDependencies(c);
        doc->SaveUndoImage();
        doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    };
    std::vector<Event> events = {
        {"deleted", After::Nothing,
         [&](const char *t) {
             // With its dependents, which the delete would refuse to orphan.
             kx_OBJ target = O(t);
             SelectOnly(target);
             for (kx_OBJ m = kx_GetModelFirstObj(doc->Model()); m; m = kx_GetObjectNextObj(m))
                 if (kx_IsDescendant(target, m)) doc->SelectObject(m, 1);
             frame->RunMenuCommand(32934); // Edit/Delete
             QCoreApplication::processEvents();
             return O(t) == nullptr;
         }},
        {"replaced", After::ByName,
         [&](const char *t) {
             kx_OBJ old = O(t);
             kx_OBJ copy = kx_CopyObject(old, "replacing");
             if (!copy) return false;
             kx_ReplaceObject(old, copy, KX_REPLACE_TAKE_NAME | KX_REPLACE_SWAP_PLACE);
             doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
             QCoreApplication::processEvents();
             return O(t) == copy;
         }},
        {"renamed", After::Same,
         [&](const char *t) {
             kx_OBJ o = O(t);
             if (kx_SetObjectName(o, "renamed") != 0) return false;
             doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
             QCoreApplication::processEvents();
             return O("renamed") == o;
         }},
        {"undone", After::ByName,
         [&](const char *) {
             doc->SaveUndoImage();
             changeAnother();
             doc->OnEditUndo();
             QCoreApplication::processEvents();
             double z = 1;
             kx_GetObjectReal(O("c"), 2, &z);
             return z == 0.0;
         }},
        {"model file edited", After::ByName,
         [&](const char *) {
             const auto r = doc->OnEditModelFile([](ModelTextEdit &e) {
                 e.text.replace(QStringLiteral("AbsPoint c 12 1 / 4 3 0 ;"), QStringLiteral("AbsPoint c 12 1 / 4 3 1 ;"));
                 return true;
             });
             QCoreApplication::processEvents();
             return r == ModelEditResult::Accepted;
         }},
        {"closed", After::Nothing,
         [&](const char *) {
             CloseModel();
             return true;
         }},
    };

    QStringList statusSeen;
    QObject::connect(app.get(), &CCorviewApp::statusTextChanged, frame, [&](const QString &t) { statusSeen << t; });
    std::ostringstream broken;
    int cases = 0, failures = 0;
    std::ostringstream table;
    for (const Holder &h : holders) {
        for (const Event &e : events) {
            ++cases;
            const std::string where = std::string(h.name) + " x " + e.name;
            if (!doc && !Reopen(h.model ? *h.model : kModel)) {
                broken << where << ": the model did not open again\n";
                ++failures;
                continue;
            }
            if (!h.hold()) {
                broken << where << ": could not be made to hold " << h.target << "\n";
                ++failures;
                CloseModel();
                continue;
            }
            const kx_OBJ before = O(h.target);
            const std::string targetName = h.target;
            statusSeen.clear();
            if (!e.run(h.target)) {
                // Refused while the holder holds: nothing went, and the
                // holder holds what it held.
                if (doc && O(h.target) == before && h.held() == std::vector<kx_OBJ>{before}) {
                    table << "  " << where << ": refused while held\n";
                    CloseModel();
                    continue;
                }
                broken << where << ": the event did not take place\n";
                ++failures;
                CloseModel();
                continue;
            }
            const std::vector<kx_OBJ> now = h.held();
            std::string verdict = "let go";
            for (kx_OBJ o : now) {
                if (!InModel(o)) {
                    verdict = "STALE handle";
                    break;
                }
                const char *n = kx_GetObjectName(o);
                if (e.after == After::Same && o == before) verdict = "followed";
                if (e.after == After::ByName && n && targetName == n) verdict = "followed";
                if (e.after == After::Nothing || (e.after == After::ByName && (!n || targetName != n)) ||
                    (e.after == After::Same && o != before)) {
                    verdict = std::string("holds another object ") + (n ? n : "?");
                    break;
                }
            }
            // A rename is no reason to let go: the object is still there.
            if (e.after == After::Same && verdict == "let go") verdict = "let go of a renamed object";
            if (verdict == "let go" && std::string(e.name) != "closed") {
                const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QString::fromLatin1(h.target)));
                const bool told = !statusSeen.filter(named).isEmpty();
                verdict += told ? ", told" : ", not told";
                if (h.tells && !told) verdict = "let go of the user's choice without telling";
            }
            table << "  " << where << ": " << verdict << "\n";
            if (verdict != "followed" && verdict != "let go" && verdict != "let go, told" &&
                verdict != "let go, not told") {
                broken << where << ": " << verdict << "\n";
                ++failures;
            }
            CloseModel();
            if (panel) panel->Close();
        }
    }
    std::cout << "Holders x events (" << holders.size() << " x " << events.size() << " = " << cases
              << " cases):\n"
              << table.str();
    EXPECT_EQ(failures, 0) << "cases that break the rule:\n" << broken.str();
}

// ---------------------------------------------------------------- named cases

// The slider panel's changes are the model's: moving a slider makes the
// model one with unsaved changes, so that closing its window asks; a value
// typed and not yet applied (the focus went out of the panel) is applied
// before the question, so that saving or giving up takes it too.
TEST_F(HoldersSweepTest, ClosingAModelAsksForTheParameterPanelsChanges) {
    ASSERT_NE(Start(), nullptr);
    SelectOnly(O("v"));
    frame->RunMenuCommand(38001); // Edit/Model Parameters/Selection Set
    QPointer<CParamDlg> panel = CParamDlg::PanelOf(doc);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 120000));
    ASSERT_FALSE(doc->IsModified());
    QPointer<CVzfDoc> open(doc);
    auto closeModelWindow = [&] {
        messages.clear();
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (w->widget() == view) w->close();
        QCoreApplication::processEvents();
    };
    auto asked = [&] {
        for (const auto &m : messages)
            if (m.text.startsWith(QLatin1String("Save changes to"))) return true;
        return false;
    };
    auto value = [&] {
        double v = 0;
        kx_GetObjectReal(O("v"), 0, &v);
        return v;
    };
    // A step of the slider by the keyboard.
    CParamSlider *row = panel->RowAt(0);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return value() != 1.0; }, 120000));
    const double stepped = value();
    answer = platform::IDCANCEL;
    closeModelWindow();
    EXPECT_TRUE(asked()) << "a slider step was closed without asking";
    const auto docs = app->Documents();
    ASSERT_TRUE(open && std::find(docs.begin(), docs.end(), open.data()) != docs.end()) << "the model closed";
    EXPECT_EQ(value(), stepped);

    // Typed, then the focus went out of the panel: not applied yet.
    doc->SetModifiedFlag(false);
    QLineEdit *box = row->ValueBox();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 120000));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("0.25"));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    ASSERT_EQ(value(), stepped);
    closeModelWindow();
    EXPECT_TRUE(asked()) << "a typed value was closed without asking";
    EXPECT_EQ(value(), 0.25);
    // Saved with the answer Yes: the file holds the typed value.
    answer = platform::IDYES;
    closeModelWindow();
    EXPECT_TRUE(asked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 120000));
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("held.vz2"))).contains("Variable v / 0.25"))
        << ReadAll(Path(QStringLiteral("held.vz2"))).toStdString();
}

// A drag whose button release never reaches the view ends when the loss
// shows (the focus goes to another window, the pointer leaves with no
// button down, a move or a press shows the button up) as the release would
// have ended it: the point stays where it was dragged, one history line,
// and the model is free for Undo and outside callers again.
TEST_F(HoldersSweepTest, ADragWhoseReleaseIsLostEndsAsTheReleaseWould) {
    ASSERT_NE(Start(), nullptr);
    QLineEdit other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.move(frame->geometry().bottomRight() + QPoint(10, 10));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 120000));
    auto clientOf = [&](const char *name) {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        EXPECT_TRUE(view->Project(p, w));
        const double s = view->devicePixelRatioF();
        return QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    };
    // The button goes up where the view does not hear it: the view has lost
    // its grab (another program took the pointer) and the release is another
    // window's.
    auto releaseElsewhere = [&] {
        view->releaseMouse();
        QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(5, 5));
    };
    struct Way {
        const char *name;
        std::function<void(QPoint at)> lose;
    } ways[] = {
        {"the focus went to another window",
         [&](QPoint) {
             other.activateWindow();
             other.setFocus();
         }},
        {"the pointer left with no button down",
         [&](QPoint) {
             releaseElsewhere();
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(view, &leave);
         }},
        {"a move showed no button held",
         [&](QPoint at) {
             releaseElsewhere();
             QMouseEvent move(QEvent::MouseMove, at + QPoint(30, -20), view->mapToGlobal(at + QPoint(30, -20)),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(view, &move);
         }},
        {"a press came with no release before it",
         [&](QPoint) {
             view->releaseMouse();
             QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
             QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 120000));
        const QPoint at = clientOf("w");
        double start[3];
        ASSERT_TRUE(kx_EvalPoint(O("w"), start));
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->Selection() == HandleList{O("w")}; }, 120000));
        const int lines = HistoryCount("was dragged");
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, at + QPoint(12, -8));
        QTest::mouseMove(view, at + QPoint(24, -16));
        ASSERT_TRUE(view->IsDragging());
        ASSERT_TRUE(doc->Dragging());
        double moved[3];
        ASSERT_TRUE(kx_EvalPoint(O("w"), moved));
        ASSERT_NE(moved[0] + moved[1] + moved[2], start[0] + start[1] + start[2]);
        way.lose(at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->IsDragging(); }, 120000)) << "the drag is still on";
        EXPECT_FALSE(doc->Dragging());
        double after[3];
        ASSERT_TRUE(kx_EvalPoint(O("w"), after));
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(after[i], moved[i]) << i;
        EXPECT_EQ(HistoryCount("was dragged"), lines + 1);
        // The model is free again: Undo takes the drag back.
        doc->OnEditUndo();
        double undone[3];
        ASSERT_TRUE(kx_EvalPoint(O("w"), undone));
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(undone[i], start[i]) << i;
    }
}

// An Undo that goes back to a model without an object the user chose: the
// parameter panel takes the Variable's row off, the animation lets go of
// its beads, and each says which object went, in the history and on the
// status bar; what is still there stays held.
TEST_F(HoldersSweepTest, AnUndoThatTakesAChosenObjectAwaySaysWhich) {
    ASSERT_NE(Start(), nullptr);
    QStringList status;
    QObject::connect(app.get(), &CCorviewApp::statusTextChanged, frame, [&](const QString &t) { status << t; });
    ASSERT_EQ(doc->SaveUndoImage(), 1);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "Variable u / 1 ( 0, 2 ) ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsBead bu 12 1 / k 0.25 ;", nullptr), nullptr);
    doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    ASSERT_EQ(doc->SaveUndoImage(), 1);

    doc->ClearSelection();
    doc->SelectObject(O("v"), 1);
    doc->SelectObject(O("u"), 1);
    frame->RunMenuCommand(38001); // Edit/Model Parameters/Selection Set
    QPointer<CParamDlg> panel = CParamDlg::PanelOf(doc);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->RowCount(), 2);
    ASSERT_EQ(ParseAnimation(doc->Model(), QStringLiteral("bd 5 bu 3"), AnimationOf(doc)), 0);

    const int lines = HistoryCount(" u ") + HistoryCount(" bu ");
    status.clear();
    doc->OnEditUndo();
    ASSERT_EQ(O("u"), nullptr);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->RowCount(), 1);
    EXPECT_EQ(panel->RowAt(0)->Variable(), O("v"));
    EXPECT_TRUE(AnimationOf(doc).objects.empty());
    for (const char *gone : {"u", "bu"}) {
        const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QString::fromLatin1(gone)));
        EXPECT_FALSE(status.filter(named).isEmpty()) << gone << ": " << status.join('|').toStdString();
    }
    EXPECT_EQ(HistoryCount(" u ") + HistoryCount(" bu "), lines + 2)
        << ReadAll(doc->GetHistoryFileName()).toStdString();
    panel->Close();
}

// Each failing object's error is one line of the history of the open.
TEST_F(HoldersSweepTest, OpeningWritesEachObjectErrorOnce) {
    // The curve k2 falls below y = 2.9, so the bead on it fails, and the
    // curve through the bead fails with it (its support is in error).
    const QByteArray failing = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                               "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\nAbsPoint c 12 1 / 4 -1 0 ;\n"
                               "BCurve k2 10 1 8x2 / * 2 { a b c } ;\nXYZBead yb 12 1 / 2 k2 * * 2.9 ;\n"
                               "BCurve k3 10 1 8x2 / * 1 { a yb } ;\nEndModel;\n";
    ASSERT_NE(Start(failing), nullptr);
    const QList<QByteArray> lines = ReadAll(doc->GetHistoryFileName()).split('\n');
    std::map<QByteArray, int> seen;
    for (const QByteArray &l : lines) {
        const int at = l.indexOf("Error ");
        if (at >= 0) ++seen[l.mid(at)];
    }
    ASSERT_FALSE(seen.empty()) << ReadAll(doc->GetHistoryFileName()).toStdString();
    for (const auto &[line, n] : seen)
        EXPECT_EQ(n, 1) << line.toStdString() << "\n" << ReadAll(doc->GetHistoryFileName()).toStdString();
}

} // namespace

// Two offsets views of one model, made with different options: the
// document's station set is the one made last, and the hydrostatics report
// is always that set's, both when a second view is opened under it and
// after the model changed (whatever the order the views rebuild in).
TEST_F(HoldersSweepTest, TheHydrostaticsReportIsOfTheStationsTheDocumentNames) {
    ASSERT_NE(Start(kHullModel), nullptr);
    auto openOffsets = [&](bool deck) {
        QTimer::singleShot(0, [deck] {
            if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) {
                dlg->m_deckBox->setChecked(deck);
                dlg->OnOK();
            }
        });
        return QPointer<COffsetsView>(OpenOffsetsView(frame, doc));
    };
    QPointer<COffsetsView> first = openOffsets(true);
    ASSERT_TRUE(first);
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dlg->accept();
    });
    frame->RunMenuCommand(32939); // Tools/Hydrostatics
    QMdiSubWindow *child = frame->MdiArea()->activeSubWindow();
    QPointer<CFixedEditView> report = child ? qobject_cast<CFixedEditView *>(child->widget()) : nullptr;
    ASSERT_TRUE(report);
    static const QRegularExpression when(QStringLiteral("\\d\\d-\\w\\w\\w-\\d{4}  \\d\\d:\\d\\d:\\d\\d"));
    auto undated = [](QString text) { return text.replace(when, QString()); };
    auto fresh = [&] {
        const QString file = Path(QStringLiteral("fresh.txt"));
        QFile::remove(file);
        EXPECT_TRUE(RewriteHydrostaticsReport(doc, file));
        return undated(QString::fromLatin1(ReadAll(file)));
    };
    const QString withDeck = undated(report->toPlainText());
    ASSERT_EQ(withDeck, fresh());

    QPointer<COffsetsView> second = openOffsets(false);
    ASSERT_TRUE(second);
    ASSERT_EQ(OffsetsStateOf(doc).fileName, second->FileName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return report.isNull() || report->Stale() || undated(report->toPlainText()) == fresh(); }, 120000));
    ASSERT_TRUE(report && !report->Stale());
    EXPECT_NE(undated(report->toPlainText()), withDeck) << "the deck's stations were taken for the second view's";

    // A change of the model: both views make their stations again.
    double z = 0;
    kx_GetObjectReal(O("h4"), 2, &z);
    kx_SetObjectReal(O("h4"), 2, z + 0.5);
    kx_InvalidateObjectAndDependencies(O("h4"));
    doc->UpdateViewsAndItems(nullptr, HINT_MODEL_CHANGED, nullptr);
    ASSERT_TRUE(first && second && report);
    EXPECT_EQ(OffsetsStateOf(doc).fileName, second->FileName());
    EXPECT_TRUE(QTest::qWaitFor([&] { return undated(report->toPlainText()) == fresh(); }, 120000))
        << "the report is not of the document's stations after the change";
}
