// Every view that holds an object of the model, against every road by which
// that object goes into error or goes away, driven in the program: the
// surface "hull" is shown in the view, then the road runs. In each case the
// program must not abort, the view must show the object's state of now or
// close (the surface curvature view says "Surface is in error!" once and
// closes; a view whose object went closes or drops it), no view may keep a
// handle that is no object of the model, and a later command must work.
//
// Message boxes are answered as a user answers them: each runs the events
// of its own loop until the program has nothing more to do, then takes
// its default button. A box that came up in the middle of a view's update
// ran the rest of the program under that update: the curvature view was
// closed and deleted while its update was still running, and the program
// aborted.
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "dialogs/export_commands.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/model_file_edit.h"
#include "document/offsets.h"
#include "document/replace_support.h"
#include "document/vzf_doc.h"
#include "views/curvature_view.h"
#include "views/dependency_view.h"
#include "views/error_view.h"
#include "views/offsets_view.h"
#include "views/profile_bar.h"
#include "views/render_view.h"
#include "views/selection_set_view.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/access.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QDBusObjectPath>
#include <QEventLoop>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

namespace {

namespace pa = platform::automation;

// A zone of a sphere swept about the axis z0-z1 (the surface every view
// holds), transverse contours that cut it into stations, and a curve beside
// it for a clearance profile. With z1 on z0 the axis has no direction and
// the surface is in error.
QByteArray Model() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n" + SphereZoneArcRecords();
    t += "AbsPoint z0 1 -1 / 0 0 -1 ;\nAbsPoint z1 1 -1 / 0 0 1 ;\nAbsPoint zb 1 -1 / 0 0 -1 ;\n"
         "Line ax 1 -1 10x1 / * z0 z1 ;\n";
    t += "RevSurf hull 12 1 8x4 16x4 0 / * prof ax 0 360 ;\n";
    t += "XContours stations 2 1 / 0 5 -1.5 0.5 { hull } ;\n";
    t += "AbsPoint k0 12 1 / -2 4 0 ;\nAbsPoint k1 12 1 / 2 4 0 ;\nLine k 10 1 8x4 / * k0 k1 ;\n";
    t += "EndModel;\n";
    return t;
}

const QString kIni =
    QStringLiteral("[Settings]\nConfirmSingleDelete=no\nConfirmDelete=no\n[Display]\nWireframeAxes=no\n");

// What a road leaves of the held object.
enum class Leaves { InError, Gone };

class ViewErrorsSweepTest : public GlFrameFixture {
protected:
    void SetUp() override {
        GlFrameFixture::SetUp();
        // The boxes are answered as a user answers them (above).
        platform::SetMessageBoxHook([this](const platform::MessageRecord &r) {
            messages.push_back(r);
            RunUntilQuiet();
            return platform::DefaultAnswer(r.flags);
        });
    }
    // Runs events until the program has nothing more to do: a round of the
    // posted events that brings none but this loop's own marker, with no
    // idle work (the progressive drawing) pending.
    void RunUntilQuiet() {
        // A box may come up while another waits: each waits in a loop of
        // its own, and only the innermost decides; the markers of all of
        // them are no events of the program.
        static std::vector<QEventLoop *> loops;
        QEventLoop loop;
        loops.push_back(&loop);
        struct Counter : QObject {
            long n = 0;
            std::map<int, long> kinds;
            bool eventFilter(QObject *to, QEvent *e) override {
                if (std::find(loops.begin(), loops.end(), to) != loops.end()) return false;
                ++n;
                ++kinds[int(e->type())];
                return false;
            }
        } counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        long seen = -1, rounds = 0;
        std::function<void()> check = [&] {
            if (loops.back() == &loop && counter.n == seen && !(app && app->IdleActive())) {
                loop.quit();
                return;
            }
            // A program that never comes to rest is a failure of its own,
            // told with what kept it busy.
            if (++rounds > 200000) {
                std::ostringstream what;
                for (const auto &[kind, count] : counter.kinds)
                    what << " " << kind << "x" << count;
                ADD_FAILURE() << "the program never came to rest: idle work "
                              << (app && app->IdleActive() ? "pending" : "none") << ", events" << what.str();
                loop.quit();
                return;
            }
            seen = counter.n;
            QTimer::singleShot(0, &loop, check);
        };
        QTimer::singleShot(0, &loop, check);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&counter);
        loops.pop_back();
    }
    void Settle() {
        RunUntilQuiet();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RunUntilQuiet();
    }
    kx_OBJ O(const char *name) const { return doc ? kx_GetObjectFromName(doc->Model(), name) : nullptr; }
    bool InModel(kx_OBJ o) const {
        if (!doc || !doc->Model()) return false;
        for (kx_OBJ m = kx_GetModelFirstObj(doc->Model()); m; m = kx_GetObjectNextObj(m))
            if (m == o) return true;
        return false;
    }
    void SelectOnly(std::initializer_list<kx_OBJ> objects) {
        doc->ClearSelection();
        for (kx_OBJ o : objects)
            doc->SelectObject(o, 1);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    CWireView *Reopen() {
        const QString path = Path(QStringLiteral("shown.vz2"));
        EXPECT_TRUE(WriteAll(path, Model()));
        doc = app->OpenDocumentFile(path);
        view = doc ? frame->ActiveWireView() : nullptr;
        if (!view || !WaitDrawn(view)) return nullptr;
        return view;
    }
    void CloseModel() {
        if (!doc) return;
        doc->SetModifiedFlag(false);
        frame->CloseDocument(doc);
        Settle();
        doc = nullptr;
    }
    int Said(const char *text) const { return int(MessageTexts().count(QString::fromLatin1(text))); }

    CMainFrame *frame = nullptr;
    QPointer<CWireView> view;
};

// One road to the hull's error or end.
struct Road {
    const char *name;
    Leaves leaves;
    // The road tells of the error (an Errors view comes up with it); an
    // undo reads its image quietly.
    bool tells;
    std::function<bool()> prepare; // before the view opens (may be empty)
    std::function<bool()> run;
};

// One view kind: how it is opened on the hull, and what it shows after the
// road (an empty text when that is what its Part says, else what is wrong).
struct ViewKind {
    const char *name;
    std::function<bool()> open;
    std::function<std::string(const Road &)> check;
};

} // namespace

TEST_F(ViewErrorsSweepTest, EveryViewHoldingAnObjectOutlivesEveryRoadToItsErrorOrEnd) {
    view = OpenInFrame(kIni, QStringLiteral("shown.vz2"), Model(), {1000, 760}, &frame);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(kx_GetObjectError(O("hull")), 0);
    CProgramAutomationApp automationApp(*app);
    corview::automation::AutomationHost automation(automationApp);

    // ---- the views
    QPointer<CSurfaceCurvature> curvature;
    QPointer<CRenderView> render;
    QPointer<COffsetsView> offsets;
    QPointer<CShipLinesView> shipLines;
    QPointer<CSelectionSetView> selection;
    QPointer<CDependencyView> dependency;
    QPointer<CErrorView> errors;
    auto gone = [](QWidget *w) { return !w || !w->isVisible(); };
    auto stale = [&](kx_OBJ o) { return o && !InModel(o); };
    // Brought up to date first: an object's error is found when it is
    // evaluated.
    auto inError = [](kx_OBJ o) {
        kx_ForceValidTable(o);
        return kx_GetObjectError(o) != 0;
    };
    auto hullState = [&](Leaves l) -> std::string {
        if (l == Leaves::Gone && O("hull")) return "the hull is still there";
        if (l == Leaves::InError && (!O("hull") || !inError(O("hull")))) return "the hull is not in error";
        return {};
    };
    std::vector<ViewKind> kinds = {
        {"surface curvature",
         [&] {
             SelectOnly({O("hull")});
             QString error;
             curvature = OpenCurvatureView(frame, doc, true, &error);
             return curvature && curvature->Surface() == O("hull");
         },
         [&](const Road &road) -> std::string {
             const Leaves l = road.leaves;
             // Said once when in error, nothing when gone; the view closes.
             const int said = Said("Surface is in error!");
             if (said != (l == Leaves::InError ? 1 : 0))
                 return "\"Surface is in error!\" said " + std::to_string(said) + " times";
             if (curvature && !curvature->Closing()) return "the view stayed open";
             if (curvature && stale(curvature->Surface())) return "a stale surface";
             return {};
         }},
        {"render",
         [&] {
             render = OpenRenderView(frame, doc, true);
             return render != nullptr;
         },
         [&](const Road &) -> std::string {
             // Objects in error are skipped; the picture comes to its end.
             if (!render) return "the view went";
             if (!render->IsComplete()) return "the picture did not come to its end";
             return {};
         }},
        {"clearance profile",
         [&] {
             view->ShowProfile(O("k"), O("hull"), 5);
             return view->Frame() && view->Frame()->Bar()->m_objects[1] == O("hull");
         },
         [&](const Road &road) -> std::string {
             const Leaves l = road.leaves;
             if (!view || !view->Frame()) return {};
             CCurvProfile *bar = view->Frame()->Bar();
             for (kx_OBJ o : bar->m_objects)
                 if (stale(o)) return "a stale object";
             if (l == Leaves::Gone && view->Frame()->BarShown() && bar->m_objects[1])
                 return "still shows the clearance to an object gone";
             if (l == Leaves::InError && view->Frame()->BarShown() && bar->m_objects[1] &&
                 kx_GetObjectError(bar->m_objects[1]) == 0)
                 return "shows another object";
             return {};
         }},
        {"offsets",
         [&] {
             QTimer::singleShot(0, [] {
                 if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) dlg->OnOK();
             });
             offsets = OpenOffsetsView(frame, doc);
             return offsets && offsets->PolylineCount() > 0;
         },
         [&](const Road &) -> std::string {
             // Either the stations of now, or closed (with its words).
             if (!offsets || offsets->Closed() || gone(offsets)) {
                 if (OffsetsStateOf(doc).viewOpen) return "closed, but the document still counts it open";
                 return {};
             }
             OffsetsStations made;
             int bits = 0;
             const QString fresh = Path(QStringLiteral("fresh.3da"));
             if (WriteOffsetsStationFile(doc, fresh, made, bits) != 0)
                 return "open on stations that cannot be cut";
             if (ReadAll(fresh) != ReadAll(offsets->FileName()))
                 return "shows stations that are not those of now";
             return {};
         }},
        {"ship lines",
         [&] {
             shipLines = OpenShipLinesView(app->DocumentHost(), doc, true);
             return shipLines && QFile::exists(shipLines->GetDrawingFileName());
         },
         [&](const Road &) -> std::string {
             if (!shipLines || gone(shipLines) || shipLines->GetDrawingFileName().isEmpty()) return {};
             // The records, after the header with its time of writing.
             const QByteArray shown = ReadAll(shipLines->GetDrawingFileName()).mid(81);
             MakeShipLines(*doc, nullptr);
             if (ReadAll(shipLines->GetDrawingFileName()).mid(81) != shown)
                 return "shows a drawing not of now";
             return {};
         }},
        {"selection set",
         [&] {
             SelectOnly({O("hull")});
             selection = OpenSelectionSetView(frame, doc);
             return selection && selection->SelectedList()->count() == 1;
         },
         [&](const Road &) -> std::string {
             if (!selection || gone(selection)) return {};
             QListWidget *list = selection->SelectedList();
             if (list->count() != doc->GetCurrentSelectionSetSize()) return "lists more or less than the set";
             for (int i = 0; i < list->count(); ++i) {
                 kx_OBJ o = doc->GetSelectedObject(i);
                 if (stale(o)) return "the set holds a stale object";
                 if (list->item(i)->text() != CSelectionSetView::ObjectLine(o)) return "a line not of now";
             }
             return {};
         }},
        {"dependency",
         [&] {
             SelectOnly({O("hull")});
             dependency = OpenDependencyView(frame, doc);
             return dependency && dependency->Object() == O("hull");
         },
         [&](const Road &road) -> std::string {
             const Leaves l = road.leaves;
             // Follows the object by name; closes when it is gone.
             const bool open = dependency && !gone(dependency);
             if (l == Leaves::Gone) return open ? "stayed open on an object gone" : "";
             if (!open) return "closed on an object still there";
             if (dependency->Object() != O("hull")) return "shows another object";
             return {};
         }},
        {"wireframe",
         [&] {
             SelectOnly({O("hull")});
             view->SetOrientationObject(O("hull"));
             return view->m_orientationObject == O("hull");
         },
         [&](const Road &) -> std::string {
             if (!view) return "the wireframe view went";
             if (view->m_orientationObject != kx_DEFAULTOBJECT && stale(view->m_orientationObject))
                 return "a stale orientation object";
             for (int i = 0; i < doc->GetCurrentSelectionSetSize(); ++i)
                 if (stale(doc->GetSelectedObject(i))) return "a stale selected object";
             if (!WaitDrawn(view)) return "the picture did not come to its end";
             return {};
         }},
        {"errors",
         [&] {
             errors = OpenErrorView(frame, doc);
             return errors != nullptr;
         },
         [&](const Road &road) -> std::string {
             const Leaves l = road.leaves;
             // The list of objects in error: the hull is on it while it is
             // in error, and off it once it is gone.
             // The view opened may have closed with no error left to list,
             // and another come up with the error.
             bool listed = false;
             for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
                 if (auto *e = qobject_cast<CErrorView *>(w->widget()); e && e->GetDocument() == doc)
                     for (int i = 0; i < e->List()->count(); ++i)
                         listed = listed || e->List()->item(i)->text().contains(QStringLiteral("hull"));
             if (l == Leaves::InError && road.tells && !listed) return "the hull is not listed";
             if (l == Leaves::Gone && listed) return "the hull is still listed";
             return {};
         }},
    };

    // ---- the roads
    // A line of the command language as Application.Command runs it for a
    // client of the bus.
    auto command = [&](const QString &line) {
        auto *application = automation.Find(automation.NewApplication().value<QDBusObjectPath>().path());
        if (!application) return false;
        QVariant result;
        pa::Error e;
        application->Invoke(QStringLiteral("command"), pa::CallKind::Method, {line}, result, e);
        return !e.IsSet();
    };
    std::vector<Road> roads = {
        {"Edit/Model File (divisions ZZ)",
         Leaves::InError,
         true,
         {},
         [&] {
             const auto r = doc->OnEditModelFile([](ModelTextEdit &e) {
                 e.text.replace(QStringLiteral("RevSurf hull 12 1 8x4"),
                                QStringLiteral("RevSurf hull 12 1 ZZ"));
                 return true;
             });
             return r == ModelEditResult::Accepted;
         }},
        // The undo image gone back to has the axis's top on its foot (the
        // model was put right after it, and read back from its image by an
        // undo and a redo).
        {"Edit/Undo", Leaves::InError, false,
         [&] {
             if (!command(QStringLiteral("SetFloat z1 3 -1")) || !inError(O("hull"))) return false;
             if (!command(QStringLiteral("SetFloat z1 3 1"))) return false;
             frame->RunMenuCommand(57643); // Edit/Undo
             frame->RunMenuCommand(57644); // Edit/Redo
             Settle();
             return !inError(O("hull")) && !inError(O("stations"));
         },
         [&] {
             frame->RunMenuCommand(57643); // Edit/Undo
             return true;
         }},
        // Edit/Replace of the axis's top by a point on its foot.
        {"a support replaced",
         Leaves::InError,
         true,
         {},
         [&] { return ReplaceSupport(*doc, O("z1"), O("zb"), true, false); }},
        // Edit/Delete of the hull with its dependents.
        {"Edit/Delete",
         Leaves::Gone,
         true,
         {},
         [&] {
             SelectOnly({O("hull"), O("stations")});
             frame->RunMenuCommand(32934);
             return true;
         }},
        // SetFloat over the bus: the axis's top onto its foot (divisions of
        // 0, which the model file cannot hold, are refused by the setter).
        {"SetFloat over the bus",
         Leaves::InError,
         true,
         {},
         [&] { return command(QStringLiteral("SetFloat z1 3 -1")); }},
        // Delete over the bus: no box comes up on this road, the views are
        // told of the objects gone inside the call.
        {"Delete over the bus",
         Leaves::Gone,
         true,
         {},
         [&] {
             return command(QStringLiteral("Select hull stations")) && command(QStringLiteral("Delete"));
         }},
    };

    std::ostringstream table, broken;
    int cases = 0, failures = 0;
    for (const ViewKind &k : kinds)
        for (const Road &r : roads) {
            ++cases;
            const std::string where = std::string(k.name) + " x " + r.name;
            // Named before it runs: an abort leaves this as its last line.
            std::cerr << "case: " << where << std::endl;
            if (!doc && !Reopen()) {
                broken << where << ": the model did not open again\n";
                ++failures;
                continue;
            }
            if (r.prepare && !r.prepare()) {
                broken << where << ": the road could not be prepared\n";
                ++failures;
                CloseModel();
                continue;
            }
            if (!k.open()) {
                broken << where << ": the view did not open on the hull\n";
                ++failures;
                CloseModel();
                continue;
            }
            Settle();
            messages.clear();
            if (!r.run()) {
                broken << where << ": the road did not run\n";
                ++failures;
                CloseModel();
                continue;
            }
            Settle();
            std::string verdict = hullState(r.leaves);
            if (verdict.empty()) verdict = k.check(r);
            // The program goes on: a later command works on the model of now.
            if (verdict.empty()) {
                frame->RunMenuCommand(32781); // Select/All
                Settle();
                if (!doc || doc->GetCurrentSelectionSetSize() == 0)
                    verdict = "a later Select/All selected nothing";
            }
            QStringList said = MessageTexts();
            table << "  " << where << ": " << (verdict.empty() ? "ok" : verdict)
                  << (said.isEmpty() ? "" : ", said: " + said.join(QStringLiteral(" | ")).toStdString())
                  << "\n";
            if (!verdict.empty()) {
                broken << where << ": " << verdict << "\n";
                ++failures;
            }
            CloseModel();
            // Views of other documents than the one closed go with it.
            Settle();
        }
    std::cout << "Views x roads (" << kinds.size() << " x " << roads.size() << " = " << cases << " cases):\n"
              << table.str();
    EXPECT_EQ(failures, 0) << "cases that break the rule:\n" << broken.str();
}
