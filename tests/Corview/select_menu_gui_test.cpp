// The Select menu driven through the frame's commands on a real display:
// the dialogs of By Name, By Layer and Class Filters (defaults, checks that
// keep them open, results), Supports and Dependents with their confirmation,
// the filter buttons of the toolbar and their marks, the support-pick
// window, Edit/Model Parameters with one item per parameter group, and a
// double click in the wireframe view that opens an object's edit.
#include "app/main_frame.h"
#include "app/model_params_menu.h"
#include "app/toolbars.h"
#include "dialogs/range_prompts.h"
#include "dialogs/select_dlgs.h"
#include "dialogs/slider_panel.h"
#include "document/object_edit.h"
#include "document/selection_set.h"
#include "document/vzf_doc.h"
#include "views/selection_set_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cfloat>
#include <functional>

// Readable QString failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Pictures saved here are for looking at: no test compares them or checks that a save worked.
// SetUp makes the directory.
const char *const kShots = "/tmp/vesmar_shots";

// The expected lists in the tests follow the order of the objects in this text, so a new or moved
// object changes them. L:n puts a point on layer n, and h, with -1 where the others have 1, is the
// one hidden point. v1 and v2 have limits and vfree has none, which makes grp and grp2 parameter
// groups; mixed is none, because it also holds the point a.
const char *const kModel =
    "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
    "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
    "AbsPoint d 12 1 / 0 4 2 ;\n"
    "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
    "AbsPoint ab 12 1 L:3 / 1 2 3 ;\n"
    "AbsPoint ac 12 1 L:4 / 1 2 1 ;\n"
    "AbsPoint bc 12 1 L:9 / 2 2 3 ;\n"
    "AbsPoint off5 12 1 L:5 / 2 2 2 ;\n"
    "AbsPoint h 12 -1 / 5 5 5 ;\n"
    "Variable v1 / 1 ( 0, 2 ) ;\n"
    "Variable v2 / 0.5 ( 0, 1 ) ;\n"
    "Variable vfree / 1 ;\n"
    "ObjectList grp / { v1 v2 } ;\n"
    "ObjectList mixed / { v1 a } ;\n"
    "ObjectList grp2 / { v2 } ;\n"
    "EndModel;\n";

// Tests act as a user would, by command ids, menu labels, clicks and keys, and then read the
// result from the document. A test calls Open first, because O, Names and Select use doc without a
// check.
class SelectMenuGuiTest : public CorviewFixture {
protected:
    // The settings text is handed over before the frame is made. A failed ASSERT here makes
    // googletest skip the test body, so no test runs with a window that never appeared.
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        // The 120000 ms are an upper limit for a slow display; the wait returns as soon as the
        // window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        QDir().mkpath(QLatin1String(kShots));
    }
    // Writes the text to sel.vz2 and opens it the way the application opens a file. The checks
    // inside are EXPECTs, since googletest's ASSERT macros need a function that returns void; a
    // caller therefore asserts the returned pointer itself.
    CVzfDoc *Open(const QByteArray &text = kModel) {
        const QString path = Path(QStringLiteral("sel.vz2"));
        EXPECT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        // Layer 5 holds just off5 in kModel, so that one point stands for the objects on a layer
        // that is off in the name and layer tests.
        if (doc) kx_SetLayerState(doc->Model(), 5, 0);
        // Brings the command states up to date at once, so that a test can read menu and toolbar
        // items without waiting for idle time.
        frame->UpdateCommandUINow();
        return doc;
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    // Keeps the order and the duplicates of the selection set, so a comparison with a list also
    // checks where an object was added and whether it came twice. System objects take their name
    // from a separate function.
    QStringList Names() {
        QStringList out;
        for (kx_OBJ o : *doc->GetCurrentSelectionSet())
            out << QString::fromLatin1(kx_IsSystemObject(o) ? kx_SystemObjectName(o) : kx_GetObjectName(o));
        return out;
    }
    void Select(const QStringList &names) {
        doc->ClearSelection();
        for (const QString &n : names)
            doc->AppendToSelection(O(n.toLatin1().constData()));
        // Part of the helper because tests read the state of menu and toolbar items right after
        // Select, with no update of their own in between.
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    // Every item of the menu bar under a path of plain labels.
    QAction *Item(const QString &path) {
        // Goes down one menu level for each part of the path. For "Select/Supports/1st Generation"
        // it finds Select in the menu bar, then Supports among its items, then the generation item
        // in that submenu.
        QList<QAction *> actions = frame->menuBar()->actions();
        QAction *found = nullptr;
        for (const QString &part : path.split(QLatin1Char('/'))) {
            found = nullptr;
            // Labels are compared without their '&' mnemonic marks, so paths are written as plain
            // text. If two items of a menu share a label, the later one is taken.
            for (QAction *a : actions)
                if (QString(a->text()).remove(QLatin1Char('&')) == part) found = a;
            // A missing part gives null instead of a failure here, so the caller can assert it and
            // name the path.
            if (!found) return nullptr;
            if (found->menu()) actions = found->menu()->actions();
        }
        return found;
    }
    // Runs a command; the function acts in the dialog it opens.
    void Run(int id, std::function<void(QDialog *)> inDialog) {
        // A modal dialog keeps RunMenuCommand from returning until it is closed. The function
        // passed in therefore has to end the dialog, by OK, Cancel or a button that closes it.
        bool seen = false;
        // Armed before the command runs: the timer fires inside the dialog's own event loop, when
        // the dialog is the active modal widget. Armed afterwards, it would come too late.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            seen = dlg != nullptr;
            if (dlg) inDialog(dlg);
        });
        frame->RunMenuCommand(id);
        // If the command opened no dialog, the timer is still waiting. It fires here, while the
        // locals it captured by reference are alive, finds no dialog, and the check below fails
        // instead of the test hanging.
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen) << id;
    }
    static void Shot(QWidget *w, const char *name) {
        w->grab().save(QString::fromLatin1(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
    // Clicking the real button, rather than calling accept, takes the dialog through its own
    // checks, which may keep it open. The dialog must have a QDialogButtonBox.
    static QPushButton *Ok(QDialog *dlg) {
        return dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    }
    static QPushButton *Cancel(QDialog *dlg) {
        return dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    }

    // Set by SetUp before a test body starts.
    CMainFrame *frame = nullptr;
    // Null until Open has run. It stays on the document Open gave, even when a test opens another
    // one through app.
    CVzfDoc *doc = nullptr;
};

TEST_F(SelectMenuGuiTest, MenuItemsAndFilterButtonsFollowTheDocument) {
    // Without a model the items are off.
    frame->UpdateCommandUINow();
    ASSERT_NE(Item(QStringLiteral("Select/All")), nullptr);
    EXPECT_FALSE(Item(QStringLiteral("Select/All"))->isEnabled());
    ASSERT_NE(Open(), nullptr);
    struct Case {
        const char *path;
        bool enabled;
        int checked; // -1 no mark
    };
    // The states right after opening, with nothing selected: clearing, supports, dependents and
    // list expansion have nothing to work on and are off, while the commands that build a
    // selection are on.
    const Case empty[] = {
        {"Select/All", true, -1},
        {"Select/Clear Selection Set", false, -1},
        {"Select/Invert Selection Set", true, -1},
        {"Select/By Name...", true, -1},
        {"Select/By Layer...", true, -1},
        {"Select/Supports/1st Generation", false, -1},
        {"Select/Dependents/All Generations", false, -1},
        {"Select/Expand ObjectLists/1st Generation", false, -1},
        {"Select/Use General Set", true, 1},
        {"Select/Use Support Set", false, 0},
        {"Select/Both", true, 1},
        {"Select/Visible", true, 0},
        {"Select/Legal Supports", false, 0},
        {"Select/Current Layer Only", true, 0},
    };
    for (const Case &c : empty) {
        QAction *a = Item(QLatin1String(c.path));
        ASSERT_NE(a, nullptr) << c.path;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.path;
        // Rows with -1 leave the check mark untested.
        if (c.checked >= 0) {
            EXPECT_TRUE(a->isCheckable()) << c.path;
            EXPECT_EQ(a->isChecked(), c.checked == 1) << c.path;
        }
    }
    // The toolbar's clear button is enabled by the selection.
    QAction *clear = frame->MainToolBar()->ActionOf(32803);
    QAction *points = frame->MainToolBar()->ActionOf(32945);
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(points, nullptr);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(points->isEnabled());
    EXPECT_TRUE(points->isChecked());
    // An ObjectList is chosen so that the same selection later also enables Expand ObjectLists.
    Select({QStringLiteral("grp")});
    EXPECT_TRUE(clear->isEnabled());
    // View/Dependency shows exactly one object.
    EXPECT_TRUE(Item(QStringLiteral("View/Dependency"))->isEnabled());
    Select({QStringLiteral("grp"), QStringLiteral("a")});
    EXPECT_FALSE(Item(QStringLiteral("View/Dependency"))->isEnabled());
    Select({QStringLiteral("grp")});
    EXPECT_TRUE(Item(QStringLiteral("Select/Expand ObjectLists/1st Generation"))->isEnabled());
    // The points button turns the points filter off; Select/All then skips
    // the points.
    points->trigger();
    EXPECT_FALSE(points->isChecked());
    // The button is checked together with the document's filter word, because the button could
    // change its look without the filter changing.
    EXPECT_EQ(doc->CurrentFilterWord() & FILTER_POINTS, 0u);
    Item(QStringLiteral("Select/All"))->trigger();
    // The nine points are gone, whatever their layer or visibility; the rest comes in model order.
    EXPECT_EQ(Names(), (QStringList{"k", "v1", "v2", "vfree", "grp", "mixed", "grp2"}));
    clear->trigger();
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_FALSE(clear->isEnabled());
    // Reset All Filters brings the points back.
    Item(QStringLiteral("Select/Reset All Filters"))->trigger();
    EXPECT_TRUE(points->isChecked());
    Item(QStringLiteral("Select/Hidden"))->trigger();
    EXPECT_TRUE(Item(QStringLiteral("Select/Hidden"))->isChecked());
    // Hidden and Both exclude each other: checking one takes the mark off the other.
    EXPECT_FALSE(Item(QStringLiteral("Select/Both"))->isChecked());
    // Only the hidden point of the visible types; Variables and lists have
    // no visibility and pass.
    Item(QStringLiteral("Select/All"))->trigger();
    EXPECT_EQ(Names(), (QStringList{"h", "v1", "v2", "vfree", "grp", "mixed", "grp2"}));
    frame->MainToolBar()->grab().save(QString::fromLatin1(kShots) + QStringLiteral("/select_toolbar.png"));
}

TEST_F(SelectMenuGuiTest, ByNameDialogDefaultsChecksAndWildcards) {
    ASSERT_NE(Open(), nullptr);
    // Defaults: empty text, replace, both ignores off and "Ignore filters"
    // enabled on the general set.
    Run(33135, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select by Name"));
        EXPECT_EQ(d->NamesBox()->currentText(), QString());
        // The ids of the option buttons are 0 for replace, 1 for add and 2 for remove, as the
        // cases further down use them.
        EXPECT_EQ(d->Options()->checkedId(), 0);
        EXPECT_TRUE(d->IgnoreFiltersBox()->isEnabled());
        EXPECT_FALSE(d->IgnoreFiltersBox()->isChecked());
        EXPECT_FALSE(d->IgnoreLayersBox()->isChecked());
        // Faulty names keep the dialog open and are all named in one box.
        d->NamesBox()->setEditText(QStringLiteral("x.y zz  a  off5 b*.c"));
        messages.clear();
        QTest::mouseClick(Ok(d), Qt::LeftButton);
        // Five names were typed and four are reported, in the order typed; "a" is good and is not
        // mentioned. The single message shows that checking goes on past the first faulty name.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("\"x.y\" contains illegal characters.\n"
                                                   "'zz' not found.\n"
                                                   "'off5' is on a turned-off layer (5).\n"
                                                   "\"b*.c\" contains illegal characters.\n"));
        EXPECT_TRUE(d->isVisible());
        Shot(d, "select_by_name.png");
        // Cancel leaves the selection empty although "a" was a good name. It also keeps the text
        // out of the remembered ones, as the count of 9 further down shows.
        QTest::mouseClick(Cancel(d), Qt::LeftButton);
    });
    EXPECT_TRUE(Names().isEmpty());

    // One run of the dialog: the selection it starts from, the text and option entered, and the
    // selection expected after OK.
    struct Case {
        const char *text;
        int option;
        QStringList start;
        QStringList result;
    };
    // '?' stands for exactly one character, so "a?" gives ab and ac but not a, and "grp?" gives
    // grp2 but not grp. "*c" needs something before the c and leaves out the point c. The last two
    // rows differ in the option: replacing by nothing empties the selection, adding nothing keeps
    // a.
    const Case cases[] = {
        {"a?", 0, {"k"}, {"ab", "ac"}}, // replace by a pattern
        // Add appends without looking: k comes twice; the hidden point
        // passes with Both.
        {"?", 1, {"k"}, {"k", "a", "b", "c", "d", "k", "h"}},
        {"*c", 0, {}, {"ac", "bc"}},               // a star before the end stands for one or more
        {"a*", 0, {}, {"a", "ab", "ac"}},          // a star at the end for any run
        {"b* k", 2, {"b", "k", "bc", "a"}, {"a"}}, // remove by pattern and by name
        {"v*", 0, {}, {"v1", "v2", "vfree"}},
        {"grp?", 0, {}, {"grp2"}},
        {"*5", 0, {"a"}, {}},    // off5 is on a layer that is off
        {"q*", 1, {"a"}, {"a"}}, // no match: a beep, nothing else
    };
    // The cases share one document, so their texts pile up in its list of remembered names. The
    // checks after the loop depend on the number of cases and on "q*" being the last.
    for (const Case &c : cases) {
        // Names the case in failures, including those raised in the helpers.
        SCOPED_TRACE(c.text);
        Select(c.start);
        Run(33135, [&](QDialog *dlg) {
            auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
            d->NamesBox()->setEditText(QLatin1String(c.text));
            d->Options()->button(c.option)->setChecked(true);
            QTest::mouseClick(Ok(d), Qt::LeftButton);
        });
        EXPECT_EQ(Names(), c.result);
    }
    // The texts are remembered, the newest first, and the next dialog
    // starts with it.
    EXPECT_EQ(doc->RecentSelectNames().front(), QStringLiteral("q*"));
    Run(33135, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
        EXPECT_EQ(d->NamesBox()->currentText(), QStringLiteral("q*"));
        // One entry for each of the nine cases, with the two that matched nothing among them.
        EXPECT_EQ(d->NamesBox()->count(), 9);
        // Ignore layers reaches the point on the layer that is off.
        d->NamesBox()->setEditText(QStringLiteral("off5"));
        d->IgnoreLayersBox()->setChecked(true);
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    EXPECT_EQ(Names(), QStringList{"off5"});
    // The choice is kept in the document after OK, which is why the next dialog has its box
    // cleared by hand.
    EXPECT_TRUE(doc->SelectNameIgnoreLayers());
    // A name typed whole is taken as typed: the remembered "a?" and "a*"
    // do not complete it.
    Run(33135, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
        d->IgnoreLayersBox()->setChecked(false);
        // Real key strokes are used here because setEditText would go past any completion that
        // acts while typing. The remembered text is selected and deleted first, so that "a" stands
        // alone.
        d->NamesBox()->lineEdit()->selectAll();
        QTest::keyClick(d->NamesBox()->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(d->NamesBox()->lineEdit(), QStringLiteral("a"));
        QTest::keyClick(d->NamesBox()->lineEdit(), Qt::Key_Return);
        // If Return left the dialog open, it has to be closed here; otherwise RunMenuCommand would
        // not return and the test would hang instead of failing.
        if (d->isVisible()) {
            ADD_FAILURE() << "Return did not take the name typed";
            QTest::mouseClick(Cancel(d), Qt::LeftButton);
        }
    });
    EXPECT_EQ(Names(), QStringList{"a"});
}

TEST_F(SelectMenuGuiTest, ByNameInASupportPickCannotIgnoreFilters) {
    ASSERT_NE(Open(), nullptr);
    HandleList picked;
    // The 1 after 'p' asks for a list of supports; the requests further down that pass 0 get the
    // window for a single one. The document writes the picks into the list passed by address.
    doc->PushSupportRequest(nullptr, O("k"), O("k"), 0, 'p', 1, 0, &picked, nullptr,
                            QStringLiteral("Points"));
    Run(33135, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
        EXPECT_FALSE(d->IgnoreFiltersBox()->isEnabled());
        d->NamesBox()->setEditText(QStringLiteral("a b"));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // While a request is pending, names entered in the dialog go into the request's list.
    EXPECT_EQ(picked, (HandleList{O("a"), O("b")}));
    // Ends the request while picked still exists, since the document was given its address.
    doc->OnCancelSupportsSet();
}

TEST_F(SelectMenuGuiTest, ByLayerDialogChecksTheListAndSelects) {
    ASSERT_NE(Open(), nullptr);
    struct Bad {
        const char *text;
        QString message;
    };
    // Empty and blank texts count as no layers. Otherwise the message starts at the first part
    // that is refused: in "3, x5" the 3 is accepted and x5 is named, and 256 is refused although
    // it is a number.
    const Bad bad[] = {
        {"", QStringLiteral("No layers have been selected.")},
        {"  ", QStringLiteral("No layers have been selected.")},
        {"3, x5", QStringLiteral("Bad layer specification, starting with 'x5'.\n")},
        {"3 256", QStringLiteral("Bad layer specification, starting with '256'.\n")},
    };
    Run(33168, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByLayerDlg *>(dlg);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select by Layer"));
        EXPECT_EQ(d->LayersBox()->text(), QString());
        EXPECT_EQ(d->Options()->checkedId(), 0);
        EXPECT_TRUE(d->IgnoreFiltersBox()->isEnabled());
        // One dialog serves for the four texts, because a refused OK leaves it open.
        for (const Bad &b : bad) {
            messages.clear();
            d->LayersBox()->setText(QLatin1String(b.text));
            QTest::mouseClick(Ok(d), Qt::LeftButton);
            ASSERT_EQ(messages.size(), 1u) << b.text;
            EXPECT_EQ(messages[0].text, b.message) << b.text;
            EXPECT_TRUE(d->isVisible());
        }
        // Select Layer: the layer prompt offers the model's named layers;
        // a layer typed in it joins the list once.
        kx_SetLayerName(doc->Model(), 9, "deck");
        d->LayersBox()->setText(QStringLiteral("3-4"));
        // The first round turns "3-4" into "3-4 9"; the second offers 9 again and must leave the
        // text as it is.
        for (int round = 0; round < 2; ++round) {
            // Armed before the click, as in Run: the click does not return until the prompt is
            // closed. While the prompt is open it, and not the layer dialog, is the active modal
            // widget.
            QTimer::singleShot(0, [] {
                auto *prompt = qobject_cast<CLayerInputDlg *>(QApplication::activeModalWidget());
                ASSERT_NE(prompt, nullptr);
                prompt->NumberEdit()->setText(QStringLiteral("9"));
                ASSERT_EQ(prompt->NamedLayers()->count(), 1);
                EXPECT_TRUE(prompt->NamedLayers()->item(0)->text().contains(QStringLiteral("deck")));
                // accept is public in QDialog, so the call goes through the base class. It is
                // virtual, so an override in the prompt would still run.
                static_cast<QDialog *>(prompt)->accept();
            });
            QTest::mouseClick(d->SelectLayerButton(), Qt::LeftButton);
        }
        EXPECT_EQ(d->LayersBox()->text(), QStringLiteral("3-4 9"));
        Shot(d, "select_by_layer.png");
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // The range 3-4 gives ab and ac, and the added 9 gives bc.
    EXPECT_EQ(Names(), (QStringList{"ab", "ac", "bc"}));
    EXPECT_EQ(doc->LayerSelectText(), QStringLiteral("3-4 9"));
    // Remove layer 4; add layer 0 (the curve and its points, the Variables).
    Run(33168, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByLayerDlg *>(dlg);
        EXPECT_EQ(d->LayersBox()->text(), QStringLiteral("3-4 9"));
        d->LayersBox()->setText(QStringLiteral("4"));
        d->Options()->button(2)->setChecked(true);
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // Layer 4 holds just ac, so the remove option takes that one out of the three.
    EXPECT_EQ(Names(), (QStringList{"ab", "bc"}));
    // A layer that is off gives nothing unless the filters are ignored... its
    // objects fail the layer test of the filters.
    Run(33168, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByLayerDlg *>(dlg);
        d->LayersBox()->setText(QStringLiteral("5"));
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // The option was not touched in this run. An empty result means the dialog started from
    // replace again, although the run before used remove: removing layer 5 would have left ab and
    // bc selected.
    EXPECT_TRUE(Names().isEmpty());
    Run(33168, [&](QDialog *dlg) {
        auto *d = qobject_cast<CSelectByLayerDlg *>(dlg);
        // The text is not entered again: the box still offers the "5" of the run before, and
        // ignoring the filters is the one difference that brings off5 in.
        d->IgnoreFiltersBox()->setChecked(true);
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    EXPECT_EQ(Names(), QStringList{"off5"});
}

TEST_F(SelectMenuGuiTest, ClassFiltersDialogWritesTheClassBits) {
    ASSERT_NE(Open(), nullptr);
    Run(33012, [&](QDialog *dlg) {
        auto *d = qobject_cast<CClassFiltersDlg *>(dlg);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->BoxCount(), 15);
        for (int i = 0; i < d->BoxCount(); ++i)
            EXPECT_TRUE(d->Box(i)->isChecked()) << i;
        EXPECT_EQ(d->Box(0)->text(), QStringLiteral("&Points"));
        EXPECT_EQ(d->Box(14)->text(), QStringLiteral("&TriMeshes"));
        d->Box(0)->setChecked(false);
        Shot(d, "class_filters.png");
        // The points box is clear when Cancel is clicked, yet the filter word checked below still
        // has its bit: the boxes reach the document through OK.
        QTest::mouseClick(Cancel(d), Qt::LeftButton);
    });
    EXPECT_NE(doc->CurrentFilterWord() & FILTER_POINTS, 0u);
    Run(33012, [&](QDialog *dlg) {
        auto *d = qobject_cast<CClassFiltersDlg *>(dlg);
        d->Box(0)->setChecked(false);
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    EXPECT_EQ(doc->CurrentFilterWord() & FILTER_POINTS, 0u);
    // The toolbar button shows the same filter bit, so it has to follow a change made in the
    // dialog.
    EXPECT_FALSE(frame->MainToolBar()->ActionOf(32945)->isChecked());
}

// Set All, Clear All and Invert set every box at once; OK with every box
// clear asks first, and No keeps the dialog open.
TEST_F(SelectMenuGuiTest, ClassFiltersDialogSetsEveryBoxAndAsksWhenAllAreClear) {
    ASSERT_NE(Open(), nullptr);
    const QString question = QStringLiteral("You have cleared all class filters.\nUnless you select the "
                                            "Invert Filters filter, no objects will be "
                                            "available for selection.\nDo you wish to continue?");
    // Turns the boxes into a string of marks, box 0 first, so that a failed comparison shows which
    // box is wrong.
    auto checked = [](CClassFiltersDlg *d) {
        QString marks;
        for (int i = 0; i < d->BoxCount(); ++i)
            marks += d->Box(i)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return marks;
    };
    bool stayedOpen = false;
    Run(33012, [&](QDialog *dlg) {
        auto *d = qobject_cast<CClassFiltersDlg *>(dlg);
        ASSERT_NE(d, nullptr);
        QPushButton *buttons[3] = {d->SetAllButton(), d->ClearAllButton(), d->InvertButton()};
        const char *texts[3] = {"Set All", "Clear All", "&Invert"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(buttons[i], nullptr) << texts[i];
            EXPECT_EQ(buttons[i]->text(), QLatin1String(texts[i]));
        }
        QTest::mouseClick(d->ClearAllButton(), Qt::LeftButton);
        EXPECT_EQ(checked(d), QString(15, QLatin1Char('0')));
        // With the boxes clear, checking box 2 gives 001 followed by zeros, and Invert turns that
        // into 110 followed by ones. The uneven pattern tells Invert apart from Set All.
        QTest::mouseClick(d->Box(2), Qt::LeftButton);
        QTest::mouseClick(d->InvertButton(), Qt::LeftButton);
        EXPECT_EQ(checked(d), QStringLiteral("110111111111111"));
        QTest::mouseClick(d->SetAllButton(), Qt::LeftButton);
        EXPECT_EQ(checked(d), QString(15, QLatin1Char('1')));
        QTest::mouseClick(d->ClearAllButton(), Qt::LeftButton);
        Shot(d, "class_filters_cleared.png");
        // Every text whole: no button or box narrower than its text.
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // Not cleared again before the second OK, so the count after the dialog has closed covers
        // both questions.
        messages.clear();
        answer = platform::IDNO;
        QTest::mouseClick(Ok(d), Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, question);
        EXPECT_EQ(messages[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
        // Has to be read before the second OK, which closes the dialog.
        stayedOpen = d->isVisible();
        answer = platform::IDYES;
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    // Put back so that no later message box is answered with Yes.
    answer = platform::IDOK;
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.size(), 2u);
    // The mask is gathered from the table of class filter boxes, so the check covers the class
    // bits and leaves the other bits of the filter word alone.
    uint32_t classBits = 0;
    for (const ClassFilterBox &b : ClassFilterBoxes())
        classBits |= b.bit;
    EXPECT_EQ(doc->CurrentFilterWord() & classBits, 0u);
}

TEST_F(SelectMenuGuiTest, SupportsAndDependentsAskBeforeAdding) {
    ASSERT_NE(Open(), nullptr);
    Select({QStringLiteral("k")});
    messages.clear();
    // The reply given to the next message boxes: OK lets the additions through, Cancel drops them.
    answer = platform::IDOK;
    Item(QStringLiteral("Select/Supports/1st Generation"))->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Selection Set Additions"));
    EXPECT_EQ(messages[0].text, QStringLiteral("4 objects will be added to Selection Set:\n"
                                               "AbsPoint a\nAbsPoint b\nAbsPoint c\nAbsPoint d"));
    // The supports are added behind the object they belong to, which stays selected.
    EXPECT_EQ(Names(), (QStringList{"k", "a", "b", "c", "d"}));
    Select({QStringLiteral("v2")});
    answer = platform::IDCANCEL;
    Item(QStringLiteral("Select/Dependents/All Generations"))->trigger();
    // Cancel must leave the selection as it was, so the same command can be run again from the
    // same start.
    EXPECT_EQ(Names(), QStringList{"v2"});
    answer = platform::IDOK;
    Item(QStringLiteral("Select/Dependents/All Generations"))->trigger();
    // v2 is a member of grp and grp2. mixed holds v1 and a, so it does not depend on v2.
    EXPECT_EQ(Names(), (QStringList{"v2", "grp", "grp2"}));
}

TEST_F(SelectMenuGuiTest, PickWindowListsThePicksAndAcceptsThem) {
    ASSERT_NE(Open(), nullptr);
    // Static because the callbacks are passed as lambdas without captures: those can reach static
    // locals but not ordinary ones.
    static int result = 0;
    static HandleList got;
    // Static values outlive the test, so they are reset in case it is run again in the same
    // process.
    result = 0;
    got.clear();
    HandleList picked;
    doc->PushSupportRequest(
        [](CVzfDoc *, kx_OBJ, int r, kx_OBJ, int, int, HandleList *list, const double *) {
            result = r;
            got = *list;
        },
        O("k"), O("k"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Control points"));
    // The request returns with its window open, so the test goes on in a straight line and needs
    // no timer as the modal dialogs do.
    auto *dlg = frame->findChild<CSupListDlg *>();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg, 120000));
    EXPECT_EQ(dlg->windowTitle(), doc->PickPrompt());
    EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral(" or press Esc to cancel")));
    EXPECT_EQ(dlg->Label()->text(), QStringLiteral("Control points"));
    // OK and the Accept command stay off until there is a pick; Cancel is available from the
    // start.
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
    QAction *accept = Item(QStringLiteral("Edit/Objects/Accept Supports Set..."));
    QAction *cancel = Item(QStringLiteral("Edit/Objects/Cancel Supports Set..."));
    ASSERT_NE(accept, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    // Picks land in the list as they are made.
    doc->SelectObject(O("a"), 0);
    doc->SelectObject(O("c"), 0);
    // The refresh is what makes the window and the Accept command take in the picks made above.
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    EXPECT_EQ(dlg->List()->count(), 2);
    EXPECT_EQ(dlg->List()->item(1)->text(), QStringLiteral("AbsPoint c"));
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    EXPECT_TRUE(accept->isEnabled());
    Shot(dlg, "picked_supports.png");
    // Edit/Accept Supports Set through the window's OK.
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletes posted at this level, so they are sent
    // explicitly. Without this the closed window could still be found as a child of the frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The callback gets 1 for an accepted pick and 2 for one given up.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(got, (HandleList{O("a"), O("c")}));
    EXPECT_FALSE(doc->IsSupportPickPending());
    EXPECT_EQ(frame->findChild<CSupListDlg *>(), nullptr);
    EXPECT_FALSE(cancel->isEnabled());
    // A one-support request gets the single window; Cancel ends it.
    HandleList one;
    doc->PushSupportRequest(
        [](CVzfDoc *, kx_OBJ, int r, kx_OBJ, int, int, HandleList *, const double *) { result = r; }, O("k"), O("k"),
        0, 'p', 0, 0, &one, nullptr, QString());
    auto *single = frame->findChild<CSupSnglDlg *>();
    ASSERT_NE(single, nullptr);
    QTest::mouseClick(single->CancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(doc->IsSupportPickPending());
    // Esc in the window gives the pick up too.
    result = 0;
    doc->PushSupportRequest(
        [](CVzfDoc *, kx_OBJ, int r, kx_OBJ, int, int, HandleList *, const double *) { result = r; }, O("k"),
        O("k"), 0, 'p', 0, 0, &one, nullptr, QString());
    // Gets rid of the window closed before, so that the search below finds the new one and not the
    // old.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    single = frame->findChild<CSupSnglDlg *>();
    ASSERT_NE(single, nullptr);
    QTest::keyClick(single, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(doc->IsSupportPickPending());
}

// A pick asked for while the selection-set view is active starts with its
// window hidden (the view has its own buttons); the window shows once
// another view of the model is active, and hides again on going back.
TEST_F(SelectMenuGuiTest, PickWindowStartedInTheSelectionSetViewShowsInAnotherView) {
    ASSERT_NE(Open(), nullptr);
    // Taken before the selection-set view opens, so that the test can come back to the view the
    // document opened with.
    QMdiSubWindow *wire = frame->MdiArea()->currentSubWindow();
    ASSERT_NE(wire, nullptr);
    CSelectionSetView *set = OpenSelectionSetView(frame, doc);
    ASSERT_NE(set, nullptr);
    // Activation may take a while to go through; the request must not be made before the
    // selection-set view really is the current one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->MdiArea()->currentSubWindow()->widget() == set; }, 120000));
    HandleList picked;
    doc->PushSupportRequest([](CVzfDoc *, kx_OBJ, int, kx_OBJ, int, int, HandleList *, const double *) {}, O("k"),
                            O("k"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Control points"));
    auto *dlg = frame->findChild<CSupListDlg *>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    frame->MdiArea()->setActiveSubWindow(wire);
    // Each try updates the command states first, so the wait does not depend on the frame getting
    // idle time by itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame->UpdateCommandUINow();
            return dlg->isVisible();
        },
        120000));
    frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(set->parentWidget()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame->UpdateCommandUINow();
            return !dlg->isVisible();
        },
        120000));
    // Ends the request before picked, whose address it was given, goes out of scope.
    doc->OnCancelSupportsSet();
}

TEST_F(SelectMenuGuiTest, PickWindowResumesTheEditThatAskedForASupport) {
    ASSERT_NE(Open(), nullptr);
    // Starts from an empty selection, so that nothing selected earlier plays a part in creating
    // the line.
    doc->Selection().clear();
    // Create/Curve/Line; Edit Attribute on its first point waits for a pick.
    Run(32835, [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Point1 = "))) list->setCurrentRow(i);
        // This click also closes the dialog, as Run requires: the edit is put aside until the pick
        // is made, which the count of pending edits shows below.
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Edit Attribute")) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
    });
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    auto *single = frame->findChild<CSupSnglDlg *>();
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->isVisible());
    EXPECT_EQ(single->windowTitle(), doc->PickPrompt());
    // A pick replaces the one before in a one-support request.
    doc->SelectObject(O("b"), 0);
    // c takes the place of b, so the window lists one point. Picking twice is also what tells
    // apart the first and the last pick in the text read at the end.
    doc->SelectObject(O("c"), 0);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    ASSERT_EQ(single->List()->count(), 1);
    EXPECT_EQ(single->List()->item(0)->text(), QStringLiteral("AbsPoint c"));
    // OK ends the pick and the edit's dialog opens again with the point.
    // The dialog opens once the click has returned: look for it until then.
    QString shown;
    // A single shot as in Run could fire before the dialog exists, since it opens after the click
    // has returned. This timer looks again every 20 ms instead.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg) return;
        // The stopped timer is also the sign for the loop below that the dialog has been found.
        poll.stop();
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Point1 = "))) shown = list->item(i)->text();
        // Rejecting ends the resumed edit, which is why no edit is pending at the end.
        dlg->reject();
    });
    poll.start();
    QTest::mouseClick(single->OkButton(), Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (poll.isActive() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(poll.isActive()) << "waited 120 s for the poll to stop, which never came";
    poll.stop();
    EXPECT_EQ(shown, QStringLiteral("Point1 = AbsPoint c"));
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_FALSE(doc->IsSupportPickPending());
}

TEST_F(SelectMenuGuiTest, ModelParametersListTheGroupsAndOpenThePanel) {
    ASSERT_NE(Open(), nullptr);
    // The groups: lists whose members are all movable Variables.
    HandleList groups;
    // grp has v1 and v2 and grp2 has v2, all with limits; mixed drops out because of the point a.
    EXPECT_EQ(GetParameterGroups(*doc, groups), 2);
    EXPECT_EQ(groups, (HandleList{O("grp"), O("grp2")}));
    QMenu *menu = ModelParametersMenu(frame->menuBar());
    ASSERT_NE(menu, nullptr);
    // The submenu is rebuilt as it opens.
    emit menu->aboutToShow();
    QStringList texts;
    // The command id of an item is kept in its data. Selection Set has 38001 and the groups follow
    // from 38002 in menu order.
    std::vector<int> ids;
    for (QAction *a : menu->actions()) {
        texts << a->text();
        ids.push_back(a->data().toInt());
    }
    EXPECT_EQ(texts, (QStringList{"&Selection Set", "grp", "grp2"}));
    EXPECT_EQ(ids, (std::vector<int>{38001, 38002, 38003}));
    // Selection Set needs a selection of movable Variables only.
    Select({QStringLiteral("v1"), QStringLiteral("vfree")});
    // vfree has no limits, and one such member is enough to turn the item off.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    Select({QStringLiteral("v1"), QStringLiteral("v2")});
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    // The second group opens the panel on its members.
    menu->actions()[2]->trigger();
    CParamDlg *panel = CParamDlg::PanelOf(doc);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->RowCount(), 1);
    EXPECT_EQ(panel->RowAt(0)->Variable(), O("v2"));
    // While a panel is open nothing else opens.
    frame->UpdateCommandUINow();
    // Selection Set is checked after a command update, the group items after the menu has been
    // rebuilt.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    panel->Close();
    QCoreApplication::processEvents();
    ASSERT_EQ(CParamDlg::PanelOf(doc), nullptr);
    // The items were built while the panel was open and are disabled, so the menu is built again
    // before one is triggered.
    emit menu->aboutToShow();
    menu->actions()[1]->trigger();
    panel = CParamDlg::PanelOf(doc);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->RowCount(), 2);
    EXPECT_EQ(panel->RowAt(0)->Variable(), O("v1"));
    panel->Close();
    QCoreApplication::processEvents();
    // A member whose limit becomes unbounded takes its list off the menu
    // the next time it opens, and a bounded one brings it back.
    const struct {
        double low;
        QStringList shown;
    } limits[] = {{-DBL_MAX, {"&Selection Set", "grp2"}}, {0, {"&Selection Set", "grp", "grp2"}}};
    for (const auto &c : limits) {
        ASSERT_EQ(kx_SetObjectReal(O("v1"), 1, c.low), 0);
        emit menu->aboutToShow();
        QStringList now;
        for (QAction *a : menu->actions())
            now << a->text();
        EXPECT_EQ(now, c.shown);
    }
}

// The parameter groups shown are those of the document whose view is
// active.
TEST_F(SelectMenuGuiTest, ModelParametersFollowTheActiveDocument) {
    ASSERT_NE(Open(), nullptr);
    CVzfDoc *first = doc;
    QMdiSubWindow *firstWindow = frame->MdiArea()->activeSubWindow();
    ASSERT_NE(firstWindow, nullptr);
    const QString path = Path(QStringLiteral("other.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable w / 1 ( 0, 2 ) ;\n"
                               "ObjectList only / { w } ;\nEndModel;\n"));
    // Opened through app and not through Open, which would write over sel.vz2 and change doc.
    CVzfDoc *second = app->OpenDocumentFile(path);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    QMenu *menu = ModelParametersMenu(frame->menuBar());
    ASSERT_NE(menu, nullptr);
    // Emitting aboutToShow rebuilds the items as opening the menu would, without a popup. The menu
    // object stays the same; its actions are read afresh at each call.
    const auto shown = [menu] {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        return texts;
    };
    // The document opened last has the active view.
    EXPECT_EQ(shown(), (QStringList{"&Selection Set", "only"}));
    frame->MdiArea()->setActiveSubWindow(firstWindow);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->ActiveDocument(), first);
    EXPECT_EQ(shown(), (QStringList{"&Selection Set", "grp", "grp2"}));
}

TEST_F(SelectMenuGuiTest, ParameterGroupItemsStopAt39000) {
    // Each list has the same bounded Variable as its member, so all 1000 of them qualify as
    // groups.
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 1 ( 0, 2 ) ;\n";
    for (int i = 0; i < 1000; ++i)
        text += "ObjectList g" + QByteArray::number(i) + " / { v } ;\n";
    text += "EndModel;\n";
    ASSERT_NE(Open(text), nullptr);
    RebuildModelParametersMenu(frame->menuBar(), doc);
    QMenu *menu = ModelParametersMenu(frame->menuBar());
    // Selection Set takes 38001, which leaves the 999 ids from 38002 to 39000. g0 gets 38002, g998
    // gets 39000, and g999 has no item.
    ASSERT_EQ(menu->actions().size(), 1 + 999);
    EXPECT_EQ(menu->actions().last()->data().toInt(), 39000);
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("g998"));
}

TEST_F(SelectMenuGuiTest, DoubleClickOpensTheEditOfACurveButNotOfAPoint) {
    ASSERT_NE(Open(), nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 120000));
    QElapsedTimer t;
    t.start();
    // The clicks below rely on the finished picture, so the test waits until drawing and idle work
    // are both done.
    while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
        << "waited 120 s for the view's picture to be complete and the idle work to end, which never came";
    // Turns a model point into a mouse position. Project counts device pixels from the bottom up,
    // while Qt counts logical ones from the top down. With a picture 1400 high and a ratio of 2, a
    // projected (600, 400) becomes (300, 500).
    auto client = [&](const double *p) {
        double w[3];
        EXPECT_TRUE(view->Project(p, w));
        const double s = view->devicePixelRatioF();
        return QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    };
    int n = 0;
    // A point from the curve's own table lies on the drawn curve, which its inner control points
    // need not. The index counts from 1, so n / 2 + 1 is in the middle.
    const s_Array *table = kx_GetCurveTable(O("k"), &n);
    ASSERT_NE(table, nullptr);
    const double mid[3] = {kx::A3(table, n / 2 + 1, 0, 1), kx::A3(table, n / 2 + 1, 0, 2),
                           kx::A3(table, n / 2 + 1, 0, 3)};
    // Any edit that opens is noted and closed from its own event loop: one
    // opened by the double click has been answered once the click returns.
    QString opened;
    // Keeps running through both double clicks, so an edit opened for the point would be noted as
    // well, and closed instead of blocking the test.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = dlg->windowTitle();
            Shot(dlg, "double_click_edit.png");
            dlg->reject();
        }
    });
    watch.start(10);
    // The button goes down and up, then the second press arrives as the
    // double click.
    QTest::mouseClick(view, Qt::LeftButton, {}, client(mid));
    QTest::mouseDClick(view, Qt::LeftButton, {}, client(mid));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 30000));
    EXPECT_EQ(doc->LastPicked(), O("k"));
    EXPECT_EQ(opened, QStringLiteral("Editing BCurve k"));
    // A point is dragged, not edited, by the mouse.
    opened.clear();
    double p[3];
    ASSERT_EQ(kx_EvalPoint(O("b"), p), 1);
    QTest::mouseClick(view, Qt::LeftButton, {}, client(p));
    QTest::mouseDClick(view, Qt::LeftButton, {}, client(p));
    QCoreApplication::processEvents();
    watch.stop();
    // Shows that the clicks did hit b, so the absence of a dialog is not due to a miss.
    EXPECT_EQ(doc->LastPicked(), O("b"));
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
}

} // namespace
