// Edit/Move Point and Edit/Transmute as a user meets them in the main window
// (run under Xvfb): the items enabled by the selection, the Transmute dialog
// with its targets, its based-on list and its refusals, one undo image and
// one history line for a change, and Cancel leaving the model's saved text
// byte for byte.
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/edit_reals_dlg.h"
#include "dialogs/transmute_dlg.h"
#include "document/point_commands.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/points.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sstream>

namespace {

// Shoot makes this folder when it is needed. The path is fixed, so a later run overwrites the
// picture of the same name.
const char *const kShots = "/tmp/vesmar_shots";

// The tests find these objects by name and compare against these numbers. Places: 3 is why the
// prompts show 3.25 as 3.250. Each relative object leans on an absolute one of its own kind: r on
// a, rb on b0, rm on m2 and rg on g0.
QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
           "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 10 0 0 ;\nAbsPoint c 1 1 / 10 4 0 ;\n"
           "AbsPoint d 1 1 / 0 4 2 ;\nAbsPoint e 1 1 / 3.25 1.5 -0.75 ;\nRelPoint r 1 1 / a 1 2 3 ;\n"
           "BCurve k 10 1 8x2 / * 3\n { a b c d } ;\n"
           "AbsBead b0 1 1 / k 0.1 ;\nRelBead rb 1 1 / b0 0.25 ;\n"
           "Line l1 1 1 10x1 / * a b ;\nLine l2 1 1 10x1 / * d c ;\n"
           "RuledSurf rs 2 1 10x1 10x1 0 / * l1 l2 ;\nAbsMagnet m1 1 1 / rs 0.2 0.3 ;\n"
           "AbsMagnet m2 1 1 / rs 0.6 0.7 ;\nLineSnake ls 1 1 8x1 / * m1 m2 ;\nAbsRing g0 1 1 / ls 0.4 ;\n"
           "RelMagnet rm 1 1 / m2 0.15 -0.2 ;\nRelRing rg 1 1 / g0 0.35 ;\n"
           "EndModel;\n";
}

// Takes out the mnemonic mark and the three dots, so that a menu text such as "&Move Point..."
// compares equal to "Move Point".
QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

class PointCommandsTest : public CorviewFixture {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use frame and doc
    // without checking them again.
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("points.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        // Only the path is kept; HistoryLines reads the file anew on each call.
        history = doc->GetHistoryFileName();
    }
    // The tests call this again after a change instead of keeping the old handle, so they hold
    // whether or not the kernel made a new object under the name.
    kx_OBJ O(const char *name) {
        kx_OBJ o = kx_GetObjectFromName(doc->Model(), name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Takes names parted by blanks and appends them in that order, which matters: with "e c" it is
    // e that is transmuted and c that is offered as its base. An empty string leaves nothing
    // selected.
    void Select(const std::string &names) {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        std::istringstream in(names);
        std::string w;
        while (in >> w)
            doc->AppendToSelection(O(w.c_str()));
    }
    // Finds an item of the Edit menu by its plain label, or gives null when no label matches.
    QAction *Item(const QString &label) {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == QLatin1String("Edit") && m->menu()) {
                // The menu is never really opened here, so the signal is sent by hand; whatever
                // the program hooks to it then runs before the item's state is read.
                emit m->menu()->aboutToShow();
                for (QAction *a : m->menu()->actions())
                    if (Plain(a->text()) == label) return a;
            }
        return nullptr;
    }
    // Chooses the Edit menu item with act run on the modal dialog it opens.
    template <class Dialog> bool Choose(const QString &label, std::function<void(Dialog &)> act) {
        bool seen = false;
        // The zero timer cannot fire until an event loop runs. trigger() opens the dialog, whose
        // own modal loop then fires it, so act works on the dialog while trigger() is still
        // waiting. Act must therefore close the dialog, or trigger() does not return.
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                seen = true;
                act(*d);
            }
        });
        QAction *a = Item(label);
        EXPECT_NE(a, nullptr) << label.toStdString();
        if (a) a->trigger();
        // When no dialog opened, the timer is still pending. It has to fire here, while seen and
        // act, which it holds by reference, still exist. It then finds no dialog of the wanted
        // type and seen stays false.
        QCoreApplication::processEvents();
        return seen;
    }
    // Each call writes to a new file name, so two saved texts can be compared without one
    // overwriting the other. A result of 0 from the save means success.
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    // The tests compare differences of this counter, not its absolute value.
    int Changes() const { return doc->ChangeCounter(); }
    // The first nine characters of a line are its time stamp. The line break at the end of the
    // file gives an empty last piece in the split, which is dropped as well.
    QStringList HistoryLines() const {
        QStringList lines;
        // The lines after their time stamps; the error reports of objects
        // put in error by the tests are left out.
        for (const QByteArray &l : ReadAll(history).split('\n'))
            if (!l.isEmpty() && !l.mid(9).startsWith("Error ")) lines << QString::fromLatin1(l).mid(9);
        return lines;
    }
    // Gives the evaluated position in space, so it serves magnets and rings as well as points.
    std::vector<double> Where(const char *name) {
        double p[3] = {0, 0, 0};
        EXPECT_NE(kx_EvalPoint(O(name), p), 0) << name;
        return {p[0], p[1], p[2]};
    }
    static void Shoot(QWidget &w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w.grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    QString history;
    int saves = 0;
};

} // namespace

TEST_F(PointCommandsTest, ItemsEnabledByTheSelection) {
    // Move Point is enabled in these rows only for one selected object, and not for the curve k.
    // Transmute also takes a pair, the second being the base: "e c" passes, "e k" fails on the
    // curve, and "r c" fails although r alone passes. Three objects enable neither.
    const struct {
        const char *selection;
        bool move, transmute;
    } cases[] = {
        {"", false, false},    {"e", true, true},      {"e c", false, true},   {"e k", false, false},
        {"r c", false, false}, {"r", true, true},      {"k", false, false},    {"b0", true, true},
        {"rb", true, true},    {"m1 g0", false, true}, {"m1 b0", false, true}, {"e c d", false, false},
        {"g0", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selection);
        Select(c.selection);
        EXPECT_EQ(Item(QStringLiteral("Move Point"))->isEnabled(), c.move);
        EXPECT_EQ(Item(QStringLiteral("Transmute"))->isEnabled(), c.transmute);
    }
    Select("e");
    // The same selection that enabled both items above now enables neither, so the lock alone
    // makes the difference. It is taken off again before the next check.
    kx_SetObjectLocked(O("e"), 1);
    EXPECT_FALSE(Item(QStringLiteral("Move Point"))->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("Transmute"))->isEnabled());
    kx_SetObjectLocked(O("e"), 0);
    {
        // The dialog object lives only to the end of this block. Its destruction is what lets
        // Transmute be enabled again in the check after it.
        CStopDlg stop;
        EXPECT_FALSE(Item(QStringLiteral("Transmute"))->isEnabled()) << "an animation's Stop dialog is open";
        EXPECT_TRUE(Item(QStringLiteral("Move Point"))->isEnabled());
    }
    EXPECT_TRUE(Item(QStringLiteral("Transmute"))->isEnabled());
}

TEST_F(PointCommandsTest, AbsPointBecomesRelativeToTheSecondSelectedPoint) {
    Select("e c");
    const std::vector<double> before = Where("e");
    // Taken before the command, since the checks below are on what the one command adds.
    const int changes = Changes();
    const int lines = HistoryLines().size();
    ASSERT_TRUE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [](CXmutePtDlg &d) {
        EXPECT_EQ(d.ObjectLabel()->text(), QStringLiteral("AbsPoint e"));
        // Targets are addressed by number: 0 is AbsPoint, 1 RelPoint, 2 PolarRelPt, 3 AbsMagnet, 5
        // AbsBead and 7 AbsRing. An AbsPoint may turn into 1 or 2 only, and the first of these is
        // already checked.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(d.Target(i)->isEnabled(), i == 1 || i == 2) << i;
        EXPECT_TRUE(d.Target(1)->isChecked());
        EXPECT_TRUE(d.BasedOn()->isEnabled());
        // The second selected object is preset as the base; the list still offers other points, a
        // relative one among them, and the empty entry.
        EXPECT_EQ(d.BasedOn()->currentText(), QStringLiteral("AbsPoint c"));
        EXPECT_EQ(d.BasedOn()->findText(QStringLiteral("RelPoint r")) >= 0, true);
        EXPECT_EQ(d.BasedOn()->findText(QStringLiteral("*EMPTY*")) >= 0, true);
        Shoot(d, "transmute_dialog.png");
        d.accept();
    }));
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("Point e was transmuted from\n AbsPoint to RelPoint"));
    kx_OBJ e = O("e");
    EXPECT_EQ(kx_GetObjectType(e), KX_TYPE_RELPOINT);
    kx_OBJ base = nullptr;
    // The new point must hang on c itself, which a check of its position alone would not show.
    kx_GetObjectUnrealSup(e, 0, &base);
    EXPECT_EQ(base, O("c"));
    // The place is now worked out from c. With c at 10 4 0 the offset is -6.75 -2.5 -0.75, which
    // added back gives 3.25 1.5 -0.75; the tolerance covers rounding.
    const std::vector<double> after = Where("e");
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[size_t(i)], before[size_t(i)], 1e-12);
    EXPECT_EQ(Changes() - changes, 1);
    ASSERT_EQ(HistoryLines().size(), lines + 1);
    EXPECT_EQ(HistoryLines().last(), QStringLiteral("Point e transmuted from AbsPoint to RelPoint"));
    // The base drops out of the selection and only the transmuted point stays selected.
    ASSERT_EQ(doc->GetCurrentSelectionSetSize(), 1);
    EXPECT_EQ(doc->GetSelectedObject(0), e);
    // Undo brings the AbsPoint back.
    doc->OnEditUndo();
    EXPECT_EQ(kx_GetObjectType(O("e")), KX_TYPE_ABSPOINT);
}

TEST_F(PointCommandsTest, CancelAndRefusalsLeaveTheModelAsItWas) {
    // The saved text is the baseline for the whole test: each step below must undo whatever it
    // sets on the model before the last comparison.
    const QByteArray before = SavedText();
    const int changes = Changes();
    const int lines = HistoryLines().size();
    Select("e");
    // Cancel; then OK without a support warns and stays open.
    ASSERT_TRUE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [](CXmutePtDlg &d) { d.reject(); }));
    // With e alone selected there is no second object to preset, so the list stands at its empty
    // entry. The dialog survives the refused OK, and the reject() is what ends its modal loop.
    ASSERT_TRUE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [this](CXmutePtDlg &d) {
        EXPECT_EQ(d.BasedOn()->currentText(), QStringLiteral("*EMPTY*"));
        d.accept();
        EXPECT_EQ(MessageTexts().last(),
                  QStringLiteral("To complete transmuting you will need to pick a support."));
        EXPECT_TRUE(d.isVisible());
        d.reject();
    }));
    // A RelPoint: to AbsPoint needs no support; to PolarRelPt offers its
    // base first, and the list is refilled each time.
    Select("r");
    ASSERT_TRUE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [](CXmutePtDlg &d) {
        // Target 1 is off because r is a RelPoint already.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(d.Target(i)->isEnabled(), i == 0 || i == 2) << i;
        EXPECT_TRUE(d.Target(0)->isChecked());
        EXPECT_FALSE(d.BasedOn()->isEnabled());
        d.Target(2)->click();
        EXPECT_TRUE(d.BasedOn()->isEnabled());
        EXPECT_EQ(d.BasedOn()->currentText(), QStringLiteral("AbsPoint a"));
        // A choice other than the preset one is made on purpose: after going to target 0 and back,
        // a must be offered again and b forgotten.
        d.BasedOn()->setCurrentIndex(d.BasedOn()->findText(QStringLiteral("AbsPoint b")));
        d.Target(0)->click();
        EXPECT_FALSE(d.BasedOn()->isEnabled());
        EXPECT_EQ(d.BasedOn()->count(), 0);
        d.Target(2)->click();
        EXPECT_EQ(d.BasedOn()->currentText(), QStringLiteral("AbsPoint a"));
        d.reject();
    }));
    // An object in error is refused before the dialog opens.
    Select("rb");
    kx_SetObjectError(O("rb"), 192);
    // False means that no dialog of this type came up. The reject() is there only to end the modal
    // loop should one open after all.
    EXPECT_FALSE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [](CXmutePtDlg &d) { d.reject(); }));
    EXPECT_EQ(MessageTexts().last(),
              QStringLiteral("RelBead rb is in error.\n Please clear the error before transmuting."));
    // Without this reset the error would still be on rb in the later steps and when the model is
    // saved for the comparison.
    kx_SetObjectError(O("rb"), 0);
    // A ring alone on its snake has no support to be measured from.
    Select("g0");
    EXPECT_FALSE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [](CXmutePtDlg &d) { d.reject(); }));
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("There are no legal supports available\nfor the proposed "
                                                    "transmutation.Transmutation was cancelled."));
    // Move Point cancelled, and accepted with the same values.
    Select("e");
    ASSERT_TRUE(Choose<CEditRealsDlg>(QStringLiteral("Move Point"), [](CEditRealsDlg &d) { d.reject(); }));
    // Accepting unchanged values must count as no change: no new history line and no step of the
    // change counter.
    ASSERT_TRUE(Choose<CEditRealsDlg>(QStringLiteral("Move Point"),
                                      [](CEditRealsDlg &d) { QMetaObject::invokeMethod(&d, "accept"); }));
    EXPECT_EQ(SavedText(), before);
    EXPECT_EQ(Changes(), changes);
    EXPECT_EQ(HistoryLines().size(), lines) << HistoryLines().join(QLatin1Char('|')).toStdString();
}

TEST_F(PointCommandsTest, RelBeadNeedsNoSupportToBecomeAbsolute) {
    Select("rb");
    kx_OBJ host = nullptr;
    double t0 = 0;
    ASSERT_NE(kx_EvalBead(O("rb"), &host, &t0), 0);
    ASSERT_TRUE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [](CXmutePtDlg &d) {
        // Only target 5, AbsBead, is open to a RelBead, and as the sole choice it is already
        // checked.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(d.Target(i)->isEnabled(), i == 5) << i;
        EXPECT_TRUE(d.Target(5)->isChecked());
        EXPECT_FALSE(d.BasedOn()->isEnabled());
        d.accept();
    }));
    kx_OBJ rb = O("rb");
    EXPECT_EQ(kx_GetObjectType(rb), KX_TYPE_ABSBEAD);
    double t = 0;
    ASSERT_NE(kx_EvalBead(rb, &host, &t), 0);
    // The bead must sit on the curve k directly, no longer by way of b0, at the parameter it had
    // before.
    EXPECT_EQ(host, O("k"));
    EXPECT_NEAR(t, t0, 1e-12);
}

// A field left as the prompt showed it keeps the point's coordinate in
// full, though the prompt shows it to the model's three places: only the
// typed Z changes, and the history line gives the new location.
TEST_F(PointCommandsTest, MovePointKeepsTheFieldsLeftAsShown) {
    // The values are finer than the three places shown: 3.25049 appears as 3.250 and 1.5004 as
    // 1.500.
    ASSERT_EQ(kx_SetObjectReal(O("e"), 0, 3.25049), 0);
    ASSERT_EQ(kx_SetObjectReal(O("e"), 1, 1.5004), 0);
    Select("e");
    ASSERT_TRUE(Choose<CEditRealsDlg>(QStringLiteral("Move Point"), [](CEditRealsDlg &d) {
        ASSERT_NE(d.Edit(2), nullptr);
        EXPECT_EQ(d.Edit(0)->text(), QStringLiteral("3.250"));
        EXPECT_EQ(d.Edit(1)->text(), QStringLiteral("1.500"));
        d.Edit(2)->setText(QStringLiteral("2"));
        QMetaObject::invokeMethod(&d, "accept");
    }));
    // Compared exactly on purpose. Had the shown texts been read back, X would have become 3.25
    // and Y 1.5.
    EXPECT_EQ(Where("e"), (std::vector<double>{3.25049, 1.5004, 2.0}));
    EXPECT_EQ(HistoryLines().last(), QStringLiteral("AbsPoint e was moved to X = 3.250 Y = 1.500 Z = 2.000 "))
        << HistoryLines().last().toStdString();
}

// A relative magnet or ring becomes absolute on its own host (the twisted
// ruled surface, the snake) with nothing else selected, and stays where it was.
TEST_F(PointCommandsTest, RelMagnetAndRelRingBecomeAbsoluteOnTheirHosts) {
    const struct {
        const char *name, *host;
        int target, type;
    } cases[] = {{"rm", "rs", 3, KX_TYPE_ABSMAGNET}, {"rg", "ls", 7, KX_TYPE_ABSRING}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        const std::vector<double> before = Where(c.name);
        ASSERT_TRUE(Choose<CXmutePtDlg>(QStringLiteral("Transmute"), [&c](CXmutePtDlg &d) {
            // The target is set outright, so the test does not depend on which one the dialog
            // presets.
            d.Target(c.target)->setChecked(true);
            d.accept();
        }));
        kx_OBJ o = O(c.name);
        EXPECT_EQ(kx_GetObjectType(o), c.type);
        // The host is asked for with 2 for the surface under the magnet and with 1 for the snake
        // under the ring.
        EXPECT_EQ(kx_GetObjectHost(o, c.type == KX_TYPE_ABSMAGNET ? 2 : 1), O(c.host));
        const std::vector<double> after = Where(c.name);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(after[k], before[k], 1e-9) << k;
    }
}

TEST_F(PointCommandsTest, MovePointWritesTheTypedLocation) {
    Select("e");
    const int changes = Changes();
    ASSERT_TRUE(Choose<CEditRealsDlg>(QStringLiteral("Move Point"), [](CEditRealsDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("AbsPoint e"));
        ASSERT_NE(d.Edit(2), nullptr);
        EXPECT_EQ(d.Edit(0)->text(), QStringLiteral("3.250"));
        // X and Z are typed and Y is left alone. The expected 4.5, 1.5 and 2 are exact in binary,
        // so the result can be compared without a tolerance.
        d.Edit(0)->setText(QStringLiteral("4.5"));
        d.Edit(2)->setText(QStringLiteral("2"));
        QMetaObject::invokeMethod(&d, "accept");
    }));
    const std::vector<double> p = Where("e");
    EXPECT_EQ(p, (std::vector<double>{4.5, 1.5, 2.0}));
    EXPECT_EQ(Changes() - changes, 1);
    EXPECT_TRUE(HistoryLines().last().startsWith(QStringLiteral("AbsPoint e was moved to ")))
        << HistoryLines().last().toStdString();
    // A locked point is refused in words.
    kx_SetObjectLocked(O("e"), 1);
    // Run through the command table because the menu item is disabled for a locked point, and
    // triggering a disabled action does nothing.
    CommandCall call;
    call.doc = doc;
    CommandTable::Program().Run(kCmdEditMovePoint, call);
    EXPECT_EQ(MessageTexts().last(),
              QStringLiteral("The object: AbsPoint e is locked. Its location cannot be changed."));
}


