// Building a model through the Create menu and the object dialogs, as a
// user does: menus chosen, dialogs answered with clicks and typed values,
// the saved text compared with the kernel writer's text of the same model
// built from records; Edit/Attributes on one and on several objects; each
// field kind of the generic dialog with a good and a bad value.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/color_pick_dlg.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/field_controls.h"
#include "dialogs/formula_dlg.h"
#include "dialogs/model_options_dlg.h"
#include "dialogs/object_edit_dlg.h"
#include "dialogs/point_edit_dlg.h"
#include "dialogs/range_prompts.h"
#include "dialogs/real_table_dlg.h"
#include "dialogs/select_dlgs.h"
#include "dialogs/type_vis_dlg.h"
#include "dialogs/units_dlg.h"
#include "dialogs/variable_dlg.h"
#include "document/doc_view.h"
#include "document/error_texts.h"
#include "document/object_edit.h"
#include "document/number_fields.h"
#include "document/object_reals.h"
#include "document/render_colors.h"
#include "document/vzf_doc.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/contours.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/formula.h>
#include <kxkernel/mass_properties.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/value_rules.h>

#include <platform/file_dialog.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cfloat>
#include <functional>

namespace {

const char *const kShots = "/tmp/vesmar_shots";

class ObjectDialogsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    }
    CVzfDoc *OpenModel(const QByteArray &text) {
        const QString path = Path(QStringLiteral("built.vz2"));
        EXPECT_TRUE(WriteAll(path, text));
        return app->OpenDocumentFile(path);
    }
    // The action of a menu path such as "Create/Curve/BCurve".
    QAction *Item(const QString &path) const { return MenuItem(frame->menuBar(), path); }
    // Chooses a menu item; the dialog it opens is handled by `inDialog`
    // once it is up.
    void Choose(const QString &path, std::function<void(QDialog *)> inDialog = {}) {
        QAction *a = Item(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        if (inDialog)
            QTimer::singleShot(0, [inDialog] {
                auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                inDialog(dlg);
            });
        a->trigger();
        QCoreApplication::processEvents();
    }
    static QPushButton *Button(QDialog *dlg, const QString &text) { return ButtonByText(dlg, text); }
    static QPushButton *Standard(QDialog *dlg, QDialogButtonBox::StandardButton which) {
        return dlg->findChild<QDialogButtonBox *>()->button(which);
    }
    // Puts a typed value into the editor a field opened (the prompts, the
    // colour picker, the visibility, divisions and type dialogs, the table
    // of reals); false when the dialog is none of them.
    static bool Fill(QDialog *d, const QString &value) {
        if (auto *e = qobject_cast<CStringInputDlg *>(d)) e->Edit()->setText(value);
        else if (auto *e = qobject_cast<CNumberInputDlg *>(d)) e->Edit()->setText(value);
        else if (auto *e = qobject_cast<CLayerInputDlg *>(d)) e->NumberEdit()->setText(value);
        else if (auto *e = qobject_cast<CColorPickDlg *>(d)) e->CodeEdit()->setText(value);
        else if (auto *e = qobject_cast<CDivisionsDlg *>(d)) {
            const QStringList parts = value.split(QLatin1Char(' '));
            for (int i = 0; i < parts.size(); ++i) e->Edit(i)->setText(parts[i]);
        } else if (auto *e = qobject_cast<CVisibilityDlg *>(d)) {
            const int v = value.toInt();
            for (const CVisibilityDlg::Box &b : e->Boxes())
                e->BoxOfBit(b.bit)->setChecked(b.bit ? (std::abs(v) & b.bit) != 0 : v < 0);
        } else if (auto *e = qobject_cast<CGenericTypeDlg *>(d)) {
            for (int i = 0; i < e->List()->count(); ++i)
                if (e->List()->itemText(i).startsWith(value + QLatin1Char('.'))) e->List()->setCurrentIndex(i);
        } else if (auto *e = qobject_cast<CEditRealDlg *>(d)) {
            // One row per blank-separated value (a location has several).
            const QStringList parts = value.split(QLatin1Char(' '));
            for (int i = 0; i < parts.size() && i < e->Grid()->rowCount(); ++i) e->Grid()->item(i, 0)->setText(parts[i]);
        }
        else return false;
        return true;
    }
    // Selects the line that starts with the label and presses Edit
    // Attribute; the editor it opens takes the value and OK, and every
    // editor opened again after a refusal the next of `more`; an editor
    // with no value left is cancelled.
    void EditByLabel(QDialog *dlg, const QString &label, const QString &value, QStringList more = {}) {
        auto *list = dlg->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(label + QStringLiteral(" = ")) ||
                list->item(i)->text().startsWith(label + QStringLiteral(" (")))
                row = i;
        ASSERT_GE(row, 0) << label.toStdString();
        list->setCurrentRow(row);
        more.prepend(value);
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&more, dlg] {
            auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!editor || editor == dlg) return;
            if (more.isEmpty()) {
                editor->reject();
                return;
            }
            if (!Fill(editor, more.takeFirst())) return;
            QTest::mouseClick(editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        answer.start();
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        answer.stop();
    }
    static int UndoImages(CVzfDoc *doc) {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i) n += doc->UndoAge(i) != -1;
        return n;
    }
    static int HistoryLines(CVzfDoc *doc) {
        QFile f(doc->GetHistoryFileName());
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return int(f.readAll().count('\n'));
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
    CVzfDoc *Doc() const { return app->Documents().empty() ? nullptr : app->Documents().front(); }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(Doc()->Model(), name); }

    CMainFrame *frame = nullptr;
};

const QByteArray kEmptyModel = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n";

TEST_F(ObjectDialogsTest, BuildPointsCurvesAndARuledSurfaceThroughTheCreateMenu) {
    CVzfDoc *doc = OpenModel(kEmptyModel);
    ASSERT_NE(doc, nullptr);
    const double pts[8][3] = {{0, 0, 0}, {4, 1, 0}, {8, 1, 0}, {12, 0, 0},
                              {0, 0, 3}, {4, 2, 3}, {8, 2, 3}, {12, 0, 3}};
    std::vector<kx_OBJ> points;
    for (int i = 0; i < 8; ++i) {
        doc->Selection().clear();
        Choose(QStringLiteral("Create/Point/3-D Point/AbsPoint"), [&, i](QDialog *dlg) {
            EditByLabel(dlg, QStringLiteral("Location"),
                        QStringLiteral("%1 %2 %3").arg(pts[i][0]).arg(pts[i][1]).arg(pts[i][2]));
            if (i == 0) Shoot(dlg, "abspoint_dialog.png");
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        ASSERT_EQ(doc->Selection().size(), 1u);
        points.push_back(doc->Selection().front());
    }
    for (int c = 0; c < 2; ++c) {
        doc->Selection().assign(points.begin() + 4 * c, points.begin() + 4 * c + 4);
        Choose(QStringLiteral("Create/Curve/BCurve"), [&](QDialog *dlg) {
            if (c == 0) Shoot(dlg, "bcurve_dialog.png");
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }
    kx_OBJ c0 = Obj("c0"), c1 = Obj("c1");
    ASSERT_TRUE(c0 && c1);
    doc->Selection() = HandleList{c0, c1};
    Choose(QStringLiteral("Create/Surface/RuledSurf"),
           [](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
    ASSERT_NE(Obj("s0"), nullptr);
    EXPECT_EQ(kx_GetObjectError(Obj("s0")), 0);

    // The saved text is the kernel writer's text of the same model built
    // from records.
    const QString saved = Path(QStringLiteral("saved.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    kx_MODEL ref = kx_CreateModel("Vesmar", nullptr);
    const char *records[] = {
        "AbsPoint p0 14 1 / 0 0 0 ;",  "AbsPoint p1 14 1 / 4 1 0 ;",  "AbsPoint p2 14 1 / 8 1 0 ;",
        "AbsPoint p3 14 1 / 12 0 0 ;", "AbsPoint p4 14 1 / 0 0 3 ;",  "AbsPoint p5 14 1 / 4 2 3 ;",
        "AbsPoint p6 14 1 / 8 2 3 ;",  "AbsPoint p7 14 1 / 12 0 3 ;",
        "BCurve c0 11 1 8x4 / * 2 { p0 p1 p2 p3 } ;", "BCurve c1 11 1 8x4 / * 2 { p4 p5 p6 p7 } ;",
        "RuledSurf s0 2 3 32x1 1x1 0 / * c0 c1 ;"};
    for (const char *r : records) ASSERT_NE(kx_CreateObjectFromSyntax(ref, r, nullptr), nullptr) << r;
    const QString expected = Path(QStringLiteral("expected.vz2"));
    ASSERT_EQ(kx_SaveModelToFile(QFile::encodeName(expected).constData(), ref, 1, 0), 0);
    kx_DestroyModel(ref);
    auto body = [](QByteArray text) { return text.mid(text.indexOf("BeginModel")); };
    EXPECT_EQ(body(ReadAll(saved)).toStdString(), body(ReadAll(expected)).toStdString());

    // Undo takes the last object away.
    Choose(QStringLiteral("Edit/Undo"));
    EXPECT_EQ(Obj("s0"), nullptr);
    EXPECT_NE(Obj("c1"), nullptr);

    // Cancel in a dialog leaves the saved text byte for byte as it was.
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    const QByteArray before = ReadAll(saved);
    doc->Selection().clear();
    Choose(QStringLiteral("Create/Point/3-D Point/AbsPoint"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Location"), QStringLiteral("5 0 0"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    EXPECT_EQ(ReadAll(saved), before);
}

TEST_F(ObjectDialogsTest, AttributesOfOneCurveAndOfFiveObjects) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    // One curve: divisions and colour through the generic dialog.
    doc->Selection() = HandleList{Obj("k")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("12 3"));
        EditByLabel(dlg, QStringLiteral("Color"), QStringLiteral("5"));
        Shoot(dlg, "generic_dialog_curve.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    kx_OBJ k = Obj("k");
    int32_t d0 = 0, d1 = 0;
    kx_GetObjectInt(k, 0, &d0);
    kx_GetObjectInt(k, 1, &d1);
    EXPECT_EQ(d0, 12);
    EXPECT_EQ(d1, 3);
    EXPECT_EQ(kx_GetObjectColor(k), 5);

    // Five objects on two layers: "(various)", then one layer for all.
    kx_SetObjectLayer(Obj("d"), 4);
    doc->Selection() = HandleList{Obj("a"), Obj("b"), Obj("c"), Obj("d"), Obj("k")};
    QStringList shown;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        EditByLabel(dlg, QStringLiteral("Layer"), QStringLiteral("9"));
        Shoot(dlg, "multiple_edit_dialog.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(shown.contains(QStringLiteral("Layer = (various)"))) << shown.join('|').toStdString();
    for (const char *n : {"a", "b", "c", "d", "k"}) EXPECT_EQ(kx_GetObjectLayer(Obj(n)), 9) << n;
}

// Many divisions ask first, and the question's default answer is No: Return
// in the program's own box keeps the old counts of a curve and of a surface.
TEST_F(ObjectDialogsTest, ReturnAnswersNoToManyDivisions) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                  "AbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
                  "BSurf s 1 1 8x2 8x3 0 / 1 1 2 { a b d c } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *object, *typed, *asked;
        std::vector<int32_t> old;
    };
    const Case cases[] = {
        {"k",
         "40 30",
         "40 x 30 = 1200 total divisions.\nThat's a LOT of divisions.\nDo you really need so many?",
         {8, 2}},
        {"s",
         "64 4 64 4",
         "64 x 4 x 64 x 4 subdivisions.\nThat's a LOT of subdivisions.\nDo you really need so many?\n"
         "(Tabulation will use about 12.0 MB.)",
         {8, 2, 8, 3}},
        // Exactly at the limit of 160000 points: asked about, not refused.
        {"s",
         "100 4 100 4",
         "100 x 4 x 100 x 4 subdivisions.\nThat's a LOT of subdivisions.\nDo you really need so many?\n"
         "(Tabulation will use about 29.3 MB.)",
         {8, 2, 8, 3}},
    };
    // The user: the divisions typed and OK, then Return in the question.
    platform::SetMessageBoxHook({});
    QStringList asked, defaults;
    QString typed;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->property("answered").toBool()) return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            w->setProperty("answered", true);
            asked << box->text();
            defaults << (box->defaultButton() ? box->defaultButton()->text() : QString());
            QWidget *focus = box->focusWidget();
            QTest::keyClick(focus ? focus : box, Qt::Key_Return);
        } else if (auto *divisions = qobject_cast<CDivisionsDlg *>(w)) {
            w->setProperty("answered", true);
            const QStringList parts = typed.split(QLatin1Char(' '));
            for (int i = 0; i < parts.size(); ++i)
                divisions->Edit(i)->setText(parts[i]);
            QTest::mouseClick(Standard(divisions, QDialogButtonBox::Ok), Qt::LeftButton);
        }
    });
    user.start();
    for (const Case &c : cases) {
        asked.clear();
        typed = QLatin1String(c.typed);
        doc->Selection() = HandleList{Obj(c.object)};
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Divisions = "))) list->setCurrentRow(i);
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(asked, QStringList{QLatin1String(c.asked)}) << c.object;
        for (size_t i = 0; i < c.old.size(); ++i) {
            int32_t v = 0;
            kx_GetObjectInt(Obj(c.object), int(i), &v);
            EXPECT_EQ(v, c.old[i]) << c.object << " count " << i;
        }
    }
    user.stop();
    EXPECT_EQ(defaults, QStringList(3, QStringLiteral("&No")));
}

// Surface divisions over the limit under a multiplier: the warning, the
// divisions dialog again with the old counts, then a count it takes.
TEST_F(ObjectDialogsTest, SurfaceDivisionsOverTheLimitAreAskedAgainWithTheOldCounts) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                  "AbsPoint d 12 1 / 0 4 2 ;\nBSurf s 1 1 8x2 8x3 0 / 1 1 2 { a b d c } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(kx_SetModelDivMult(doc->Model(), 2), 0);
    QStringList typed{QStringLiteral("101 4 100 4"), QStringLiteral("10 2 10 2")};
    QStringList shown;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *divisions = qobject_cast<CDivisionsDlg *>(QApplication::activeModalWidget());
        if (!divisions || typed.isEmpty() || divisions->property("answered").toBool()) return;
        divisions->setProperty("answered", true);
        QStringList now;
        for (int i = 0; i < 4; ++i)
            now << divisions->Edit(i)->text();
        shown << now.join(QLatin1Char(' '));
        const QStringList parts = typed.takeFirst().split(QLatin1Char(' '));
        for (int i = 0; i < 4; ++i)
            divisions->Edit(i)->setText(parts[i]);
        QTest::mouseClick(Standard(divisions, QDialogButtonBox::Ok), Qt::LeftButton);
        // The same dialog may come back: answer it afresh.
        divisions->setProperty("answered", false);
    });
    user.start();
    doc->Selection() = HandleList{Obj("s")};
    QString line;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Divisions = "))) row = i;
        ASSERT_GE(row, 0);
        list->setCurrentRow(row);
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        line = list->item(row)->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    user.stop();
    // 101 x 8 x 100 x 8 = 646400 points, 118.2 MB.
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(
                                  "101 x 4 x 2 x 100 x 4 x 2 subdivisions.\n(Divisions Multiplier is set to "
                                  "2.)\nThis is over the limit ( 160000 ).\n(Tabulation would use about "
                                  "118.2 MB.)")});
    EXPECT_EQ(shown, (QStringList{QStringLiteral("8 2 8 3"), QStringLiteral("8 2 8 3")}));
    EXPECT_EQ(line, QStringLiteral("Divisions = 10x2, 10x2"));
    for (int i = 0; i < 4; ++i) {
        int32_t v = 0;
        kx_GetObjectInt(Obj("s"), i, &v);
        EXPECT_EQ(v, i % 2 ? 2 : 10) << i;
    }
}

// Solid divisions: many are asked about (Yes keeps them), too many are
// told and the dialog comes back with the counts before.
TEST_F(ObjectDialogsTest, SolidDivisionsAskAboveTheThresholdAndRefuseOverTheLimit) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
        "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\nAbsPoint d 12 1 "
        "/ 0 4 0 ;\n"
        "AbsPoint e 12 1 / 0 0 5 ;\nAbsPoint f 12 1 / 10 0 5 ;\nAbsPoint g 12 1 / 10 4 5 ;\nAbsPoint h 12 1 "
        "/ 0 4 5 ;\n"
        "BSurf s1 1 1 8x2 8x3 0 / 1 1 2 { a b d c } ;\nBSurf s2 1 1 8x2 8x3 0 / 1 1 2 { e f h g } ;\n"
        "RuledSolid rs 3 1 4x1 4x1 2x1 0 / * s1 s2 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Obj("rs"), nullptr);
    QStringList typed{QStringLiteral("50 1 50 1 60 1"), QStringLiteral("101 1 100 1 100 1")};
    QStringList shown;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *divisions = qobject_cast<CDivisionsDlg *>(QApplication::activeModalWidget());
        if (!divisions || divisions->property("answered").toBool()) return;
        divisions->setProperty("answered", true);
        QStringList now;
        for (int i = 0; i < 6; ++i)
            now << divisions->Edit(i)->text();
        shown << now.join(QLatin1Char(' '));
        if (typed.isEmpty()) {
            QTest::mouseClick(Standard(divisions, QDialogButtonBox::Cancel), Qt::LeftButton);
        } else {
            const QStringList parts = typed.takeFirst().split(QLatin1Char(' '));
            for (int i = 0; i < 6; ++i)
                divisions->Edit(i)->setText(parts[i]);
            QTest::mouseClick(Standard(divisions, QDialogButtonBox::Ok), Qt::LeftButton);
        }
        divisions->setProperty("answered", false);
    });
    user.start();
    answer = platform::IDYES;
    messages.clear();
    doc->Selection() = HandleList{Obj("rs")};
    QStringList lines;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Divisions = "))) row = i;
        ASSERT_GE(row, 0);
        for (int pass = 0; pass < 2; ++pass) {
            list->setCurrentRow(row);
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            lines << list->item(row)->text();
        }
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    user.stop();
    // 150000 points (3.4 MB) are asked about; 1010000 (23.1 MB) are too many.
    EXPECT_EQ(
        MessageTexts(),
        (QStringList{QStringLiteral("50 x 1 x 50 x 1 x 60 x 1 subdivisions.\nThat's a LOT of subdivisions.\n"
                                    "Do you really need so many?\n(Tabulation will use about 3.4 MB.)"),
                     QStringLiteral("101 x 1 x 100 x 1 x 100 x 1 subdivisions.\nThis is over the limit ( "
                                    "1000000 ).\n(Tabulation would use about 23.1 MB.)")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("4 1 4 1 2 1"), QStringLiteral("50 1 50 1 60 1"),
                                  QStringLiteral("50 1 50 1 60 1")}));
    EXPECT_EQ(lines, QStringList(2, QStringLiteral("Divisions = 50x1, 50x1, 60x1")));
    const int32_t expected[] = {50, 1, 50, 1, 60, 1};
    for (int i = 0; i < 6; ++i) {
        int32_t v = 0;
        kx_GetObjectInt(Obj("rs"), i, &v);
        EXPECT_EQ(v, expected[i]) << i;
    }
}

// The visibility editor of each class offers that class's bits; the
// hidden-only one changes nothing unless the sign changes.
TEST_F(ObjectDialogsTest, VisibilityEditorOffersTheBitsOfTheClass) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                  "AbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
                  "BSurf s 1 1 8x2 8x3 0 / 1 1 2 { a b d c } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const struct {
        const char *object;
        std::vector<int> bits; // 0: hidden
        const char *typed;
        int stored;
    } cases[] = {
        {"k", {0, 1, 2, 4}, "-6", -6},
        {"s", {0, 1, 2, 8, 16}, "24", 24},
        {"a", {0}, "-1", -1},
        {"b", {0}, "1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object);
        std::vector<int> offered;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *vis = qobject_cast<CVisibilityDlg *>(QApplication::activeModalWidget());
            if (!vis || !offered.empty()) return;
            for (const CVisibilityDlg::Box &b : vis->Boxes())
                if (vis->BoxOfBit(b.bit) && vis->BoxOfBit(b.bit)->isVisible()) offered.push_back(b.bit);
        });
        look.start();
        doc->Selection() = HandleList{Obj(c.object)};
        int level = -1;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            EditByLabel(dlg, QStringLiteral("Visibility"), QLatin1String(c.typed));
            auto *generic = qobject_cast<CGenericEditDlg *>(dlg);
            ASSERT_NE(generic, nullptr);
            level = generic->ChangeLevel();
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        look.stop();
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, c.bits);
        EXPECT_EQ(kx_GetObjectVis(Obj(c.object)), c.stored);
        // The point already shown keeps its level: nothing changed.
        EXPECT_EQ(level, c.stored == 1 ? 0 : 1);
    }
}

// Several objects through Edit/Attributes, one mix of classes at a time:
// the lines the mix shows (common values or "(various)"), a value set for
// all of them, the divisions' notice (OK only, the counts kept), and what
// each object keeps of a visibility its type does not have.
TEST_F(ObjectDialogsTest, MultipleEditShowsAndSetsWhatEachMixShares) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                  "AbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
                  "BCurve k2 10 1 10x2 / * 3\n    { d c b a } ;\n"
                  "BSurf s 1 1 8x2 8x3 0 / 1 1 2 { a b d c } ;\n"
                  "RuledSurf r 1 1 8x2 8x3 1 / * k k2 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    std::vector<platform::MessageRecord> boxes;
    platform::SetMessageBoxHook([&boxes](const platform::MessageRecord &m) {
        boxes.push_back(m);
        return platform::DefaultAnswer(m.flags);
    });
    struct Edit {
        const char *label, *value, *shownAfter;
    };
    struct Case {
        std::vector<const char *> objects;
        QStringList shown;
        std::vector<Edit> edits;
        QStringList notices;
        std::vector<std::pair<const char *, std::vector<int32_t>>> ints; // object, first integers
        std::vector<std::pair<const char *, int>> vis;
    };
    const QString layer0 = QStringLiteral("Layer = 0 ");
    const Case cases[] = {
        // Two curves of different divisions: "(various)", then 8x4 for both.
        {{"k", "k2"},
         {QStringLiteral("Weight = 0.0000"), QStringLiteral("Color = 10"), QStringLiteral("Visibility = 1"),
          QStringLiteral("Divisions = (various)")},
         {{"Divisions", "8 4", "Divisions = 8x4"}},
         {},
         {{"k", {8, 4}}, {"k2", {8, 4}}},
         {}},
        // A curve and a surface: layer, weight and colour only.
        {{"k", "s"}, {QStringLiteral("Weight = 0.0000"), QStringLiteral("(various)")}, {}, {}, {}, {}},
        // Points: the visibility is only shown or hidden.
        {{"a", "b"},
         {QStringLiteral("Weight = 0.0000"), QStringLiteral("Color = 12"), QStringLiteral("Visibility = 1")},
         {{"Visibility", "-1", "Visibility = -1"}},
         {},
         {},
         {{"a", -1}, {"b", -1}}},
        // Two kinds of surface: bit 16 stays only where the type has it;
        // many divisions are told, with OK only, and stored as typed.
        {{"s", "r"},
         {QStringLiteral("Weight = 0.0000"), QStringLiteral("Color = 1"), QStringLiteral("Visibility = 1"),
          QStringLiteral("Divisions = 8x2 8x3"), QStringLiteral("Orientation = (various)")},
         {{"Visibility", "18", "Visibility = 18"},
          {"Divisions", "100 4 100 4", "Divisions = 100x4, 100x4"},
          {"Orientation", "1", "Orientation = 1"}},
         {QStringLiteral(
             "100 x 4 x 100 x 4 divisions.\nThat's a LOT of divisions.\nDo you really need so many?")},
         {{"s", {100, 4, 100, 4, 1}}, {"r", {100, 4, 100, 4, 1}}},
         {{"s", 18}, {"r", 2}}},
    };
    for (const Case &c : cases) {
        boxes.clear();
        HandleList selection;
        for (const char *n : c.objects)
            selection.push_back(Obj(n));
        doc->Selection() = selection;
        QStringList opened, after;
        QString count;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            ASSERT_NE(qobject_cast<CMultipleEditDlg *>(dlg), nullptr);
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                opened << list->item(i)->text();
            for (QLabel *l : dlg->findChildren<QLabel *>())
                if (l->text().contains(QStringLiteral("objects selected"))) count = l->text();
            for (const Edit &e : c.edits) {
                EditByLabel(dlg, QLatin1String(e.label), QLatin1String(e.value));
                after << list->currentItem()->text();
            }
            Shoot(dlg, (std::string("multiple_edit_") + c.objects[0] + c.objects[1] + ".png").c_str());
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        const std::string what = std::string(c.objects[0]) + "+" + c.objects[1];
        EXPECT_EQ(count, QStringLiteral("( 2 objects selected)")) << what;
        ASSERT_FALSE(opened.isEmpty()) << what;
        EXPECT_TRUE(opened[0].startsWith(layer0)) << opened[0].toStdString();
        // The lines after Layer are exactly the expected ones, except the
        // curve-and-surface case, which lists only its two markers.
        if (c.shown.contains(QStringLiteral("(various)"))) {
            EXPECT_EQ(opened.size(), 3) << opened.join('|').toStdString();
        } else {
            EXPECT_EQ(opened.mid(1), c.shown) << opened.join('|').toStdString();
        }
        QStringList wanted;
        for (const Edit &e : c.edits)
            wanted << QLatin1String(e.shownAfter);
        EXPECT_EQ(after, wanted) << what;
        QStringList told;
        for (const platform::MessageRecord &m : boxes) {
            told << m.text;
            EXPECT_EQ(m.flags, platform::MB_OK | platform::MB_ICONQUESTION) << what;
        }
        EXPECT_EQ(told, c.notices) << what;
        for (const auto &[name, values] : c.ints)
            for (size_t i = 0; i < values.size(); ++i) {
                int32_t v = 0;
                kx_GetObjectInt(Obj(name), int(i), &v);
                EXPECT_EQ(v, values[i]) << name << " integer " << i;
            }
        for (const auto &[name, v] : c.vis)
            EXPECT_EQ(kx_GetObjectVis(Obj(name)), v) << name;
    }
    // Surfaces are held to the tabulation limit of a single surface's own
    // dialog: more is refused in words and the counts stay.
    boxes.clear();
    doc->Selection() = HandleList{Obj("s"), Obj("r")};
    QString shownAfterRefusal;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("101 4 100 4"));
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("1000000 1000000 1000000 1000000"));
        shownAfterRefusal = dlg->findChild<QListWidget *>()->currentItem()->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QStringList refusals;
    for (const platform::MessageRecord &m : boxes)
        refusals << m.text;
    EXPECT_EQ(refusals,
              QStringList({QStringLiteral("101 x 4 x 100 x 4 divisions.\nThis is over the limit ( 160000 )."),
                           QStringLiteral("1000000 x 1000000 x 1000000 x 1000000 divisions.\nThis is over "
                                          "the limit ( 160000 ).")}));
    EXPECT_EQ(shownAfterRefusal, QStringLiteral("Divisions = 100x4 100x4"));
    for (const char *name : {"s", "r"}) {
        int32_t u = 0;
        kx_GetObjectInt(Obj(name), 0, &u);
        EXPECT_EQ(u, 100) << name;
    }
    platform::SetMessageBoxHook({});
}

// Three objects of mixed classes, two of them already on layer 5: the
// layer set to 5 changes the first only, whose entry ends the history line
// with its comma; a weight of 0.1 (kept in double precision) and a colour
// goes to all three, in one history line naming each; one undo puts every
// object back.
TEST_F(ObjectDialogsTest, MultipleEditAppliesToEachObjectWithOneHistoryLine) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                  "AbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
                  "BCurve k2 10 1 10x2 / * 3\n    { d c b a } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    kx_SetObjectLayer(Obj("k"), 5);
    kx_SetObjectLayer(Obj("k2"), 5);
    const auto lastLine = [doc] {
        QFile f(doc->GetHistoryFileName());
        if (!f.open(QIODevice::ReadOnly)) return QString();
        return QString::fromLatin1(f.readAll().trimmed().split('\n').last()).mid(9);
    };
    const struct Step {
        const char *label, *value, *shown;
        QString history;
    } steps[] = {
        {"Layer", "5", "Layer = 5 ", QStringLiteral("Multiple edit; changing: AbsPoint a,")},
        {"Weight", "0.1", "Weight = 0.1000",
         QStringLiteral("Multiple edit; changing: AbsPoint a, BCurve k, BCurve k2")},
        {"Color", "3", "Color = 3", QStringLiteral("Multiple edit; changing: AbsPoint a, BCurve k, BCurve k2")},
    };
    for (const Step &st : steps) {
        doc->Selection() = HandleList{Obj("a"), Obj("k"), Obj("k2")};
        QString shown;
        QStringList opened;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            ASSERT_NE(qobject_cast<CMultipleEditDlg *>(dlg), nullptr);
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                opened << list->item(i)->text();
            EditByLabel(dlg, QLatin1String(st.label), QLatin1String(st.value));
            shown = list->currentItem()->text();
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(shown, QLatin1String(st.shown)) << st.label;
        // A mix of points and curves: no visibility or divisions line.
        EXPECT_EQ(opened.size(), 3) << opened.join('|').toStdString();
        EXPECT_EQ(lastLine(), st.history) << st.label;
    }
    for (const char *n : {"a", "k", "k2"}) {
        EXPECT_EQ(kx_GetObjectLayer(Obj(n)), 5) << n;
        EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(Obj(n)), 0.1) << n;
        EXPECT_EQ(kx_GetObjectColor(Obj(n)), 3) << n;
    }
    // One undo takes the colour back from all three, and nothing else.
    doc->OnEditUndo();
    for (const char *n : {"a", "k", "k2"}) {
        EXPECT_NE(kx_GetObjectColor(Obj(n)), 3) << n;
        EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(Obj(n)), 0.1) << n;
    }
}

// The weight prompt of several objects starts with their common weight as
// it reads back: OK on it as shown keeps the weight (0.125 is not rounded
// to two decimals), and a weight typed there is taken as typed. The weight
// prompt of one object likewise, past the model's weight places (two for
// points).
TEST_F(ObjectDialogsTest, MultipleEditWeightConfirmedAsShownIsKept) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const struct {
        double weight;
        const char *typed; // null: OK on the prompt as shown
        const char *shown;
        double kept;
        bool one; // the one-object dialog of a, else both points
    } cases[] = {{0.125, nullptr, "0.125", 0.125, false},
                 {2.5, nullptr, "2.50", 2.5, false},
                 {0.1234, "0.12", "0.1234", 0.12, false},
                 {0.123456, nullptr, "0.123456", 0.123456, true},
                 {2.5, nullptr, "2.50", 2.5, true}};
    for (const auto &c : cases) {
        for (const char *n : {"a", "b"})
            kx_SetObjectUnitWt(Obj(n), c.weight);
        doc->Selection() = c.one ? HandleList{Obj("a")} : HandleList{Obj("a"), Obj("b")};
        QString shown;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Weight = "))) list->setCurrentRow(i);
            QTimer prompt;
            prompt.setInterval(5);
            QObject::connect(&prompt, &QTimer::timeout, [&] {
                auto *number = qobject_cast<CNumberInputDlg *>(QApplication::activeModalWidget());
                if (!number) return;
                shown = number->Edit()->text();
                if (c.typed) number->Edit()->setText(QLatin1String(c.typed));
                QTest::mouseClick(number->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            });
            prompt.start();
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            prompt.stop();
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.weight;
        for (const char *n : c.one ? std::vector<const char *>{"a"} : std::vector<const char *>{"a", "b"})
            EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(Obj(n)), c.kept) << c.weight << " " << n;
    }
}

// A selection with a locked object is not edited line by line until the
// lock box clears it: the button is off, Locked unticked turns it on, and
// OK then unlocks every object.
TEST_F(ObjectDialogsTest, MultipleEditOfLockedObjectsWaitsForTheLockBox) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    kx_SetObjectLocked(Obj("a"), 1);
    doc->Selection() = HandleList{Obj("a"), Obj("b"), Obj("k")};
    bool offWhileMixed = false, onWhenUnlocked = false, openedWhileMixed = true, openedWhenUnlocked = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *locked = dlg->findChild<QCheckBox *>();
        QPushButton *edit = Button(dlg, QStringLiteral("Edit Attribute"));
        offWhileMixed = locked->checkState() == Qt::PartiallyChecked && !edit->isEnabled();
        // A double click on a line opens its editor only once unlocked.
        auto *list = dlg->findChild<QListWidget *>();
        const auto doubleClickOpens = [&] {
            bool opened = false;
            QTimer::singleShot(0, [&opened, dlg] {
                auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (editor && editor != dlg) {
                    opened = true;
                    editor->reject();
                }
            });
            const QRect line = list->visualItemRect(list->item(0));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line.center());
            QCoreApplication::processEvents();
            return opened;
        };
        openedWhileMixed = doubleClickOpens();
        while (locked->checkState() != Qt::Unchecked)
            QTest::mouseClick(locked, Qt::LeftButton);
        onWhenUnlocked = edit->isEnabled();
        openedWhenUnlocked = doubleClickOpens();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(offWhileMixed);
    EXPECT_FALSE(openedWhileMixed);
    EXPECT_TRUE(onWhenUnlocked);
    EXPECT_TRUE(openedWhenUnlocked);
    for (const char *n : {"a", "b", "k"})
        EXPECT_EQ(kx_GetObjectLocked(Obj(n)), 0) << n;
}

// One locked object: a double click on a line edits nothing and Edit
// Attribute is off until the lock is cleared; then the line's editor opens.
TEST_F(ObjectDialogsTest, LockedObjectLinesAreNotEditedUntilUnlocked) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    kx_SetObjectLocked(Obj("a"), 1);
    doc->Selection() = HandleList{Obj("a")};
    QStringList opened;
    bool offWhileLocked = false, onWhenUnlocked = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *locked = dlg->findChild<QCheckBox *>();
        QPushButton *edit = Button(dlg, QStringLiteral("Edit Attribute"));
        auto *list = dlg->findChild<QListWidget *>();
        offWhileLocked = locked->isChecked() && !edit->isEnabled();
        const auto doubleClick = [&] {
            QTimer::singleShot(0, [&opened, dlg] {
                auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (editor && editor != dlg) {
                    opened << editor->metaObject()->className();
                    editor->reject();
                }
            });
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(0)).center());
            QCoreApplication::processEvents();
        };
        doubleClick();
        EXPECT_TRUE(opened.isEmpty());
        QTest::mouseClick(locked, Qt::LeftButton, {}, QPoint(6, locked->height() / 2));
        onWhenUnlocked = !locked->isChecked() && edit->isEnabled();
        doubleClick();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(offWhileLocked);
    EXPECT_TRUE(onWhenUnlocked);
    EXPECT_EQ(opened, QStringList{QStringLiteral("CStringInputDlg")});
    EXPECT_EQ(kx_GetObjectLocked(Obj("a")), 0);
}

// The layer line carries the layer's name and the weight line the model's
// places for the type's kind of unit weight.
TEST_F(ObjectDialogsTest, LayerAndWeightLinesAfterTheirEdits) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    char name[256] = {};
    kx_GetLayerName(doc->Model(), 7, name);
    int places[4] = {};
    kx_UnitWtDecPlaces(doc->Model(), places);
    const int kind = kx_GetTypeUnitWtKind(kx_GetObjectType(Obj("k")));
    ASSERT_GE(kind, 0);
    ASSERT_LT(kind, 4);
    doc->Selection() = HandleList{Obj("k")};
    QStringList lines;
    int level = -1;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Layer"), QStringLiteral("7"));
        EditByLabel(dlg, QStringLiteral("Weight"), QStringLiteral("2.123456789"));
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        level = qobject_cast<CGenericEditDlg *>(dlg)->ChangeLevel();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("Layer = 7 ") + QString::fromLatin1(name)))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Weight = ") + QString::number(2.123456789, 'f', places[kind])))
        << lines.join('|').toStdString();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(kx_GetObjectLayer(Obj("k")), 7);
    EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(Obj("k")), 2.123456789);

    // The name typed again as it stands is taken without a word and
    // changes nothing.
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("k"));
        level = qobject_cast<CGenericEditDlg *>(dlg)->ChangeLevel();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(level, 0);
    EXPECT_NE(Obj("k"), nullptr);
}

// Cancel in each field's editor leaves the line and the change level as
// they were.
TEST_F(ObjectDialogsTest, CancelInEachFieldEditorChangesNothing) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("k")};
    QStringList cancelled;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        auto *generic = qobject_cast<CGenericEditDlg *>(dlg);
        ASSERT_NE(generic, nullptr);
        for (const char *label :
             {"Name", "User data", "Layer", "Weight", "Color", "Visibility", "Divisions"}) {
            int row = -1;
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QLatin1String(label) + QStringLiteral(" ="))) row = i;
            ASSERT_GE(row, 0) << label;
            const QString before = list->item(row)->text();
            list->setCurrentRow(row);
            QTimer::singleShot(0, [&cancelled, dlg] {
                auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!editor || editor == dlg) return;
                cancelled << editor->metaObject()->className();
                QTest::mouseClick(editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            EXPECT_EQ(list->item(row)->text(), before) << label;
            EXPECT_EQ(generic->ChangeLevel(), 0) << label;
        }
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(cancelled.size(), 7) << cancelled.join('|').toStdString();
    EXPECT_TRUE(messages.empty());
}

// A blend surface's edge flags are chosen with their check boxes.
TEST_F(ObjectDialogsTest, BlendSurfaceEdgeFlagsThroughTheirBoxes) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint k1 1 1 / 0 0 0 ;\nAbsPoint k2 1 1 / 2 0 0 ;\nAbsPoint k3 1 1 / 2 2 0 ;\nAbsPoint "
                  "k4 1 1 / 0 2 0 ;\n"
                  "AbsPoint h1 1 1 / 1 0 0.6 ;\nAbsPoint h2 1 1 / 2 1 -0.4 ;\nAbsPoint h3 1 1 / 1 2 0.3 ;\n"
                  "AbsPoint h4 1 1 / 0 1 0.5 ;\nBCurve e1 1 1 8x1 / * 2 { k1 h1 k2 } ;\nBCurve e2 1 1 8x1 / "
                  "* 2 { k3 h2 k2 } ;\n"
                  "BCurve e3 1 1 8x1 / * 2 { k3 h3 k4 } ;\nBCurve e4 1 1 8x1 / * 2 { k1 h4 k4 } ;\n"
                  "BlendSurf2 b 1 1 4x1 4x1 0 / 5 0.2 * * { e1 e2 e3 e4 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("b")};
    QStringList lines;
    bool firstOn = false, secondOn = true;
    int level = -1;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == QStringLiteral("Edge tangency = 1, 3")) row = i;
        ASSERT_GE(row, 0);
        list->setCurrentRow(row);
        QTimer::singleShot(0, [&] {
            auto *edges = qobject_cast<CBlendSurfTypeDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(edges, nullptr);
            firstOn = edges->EdgeBox(1)->isChecked();
            secondOn = edges->EdgeBox(2)->isChecked();
            QCheckBox *box = edges->EdgeBox(2);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QTest::mouseClick(edges->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        level = qobject_cast<CGenericEditDlg *>(dlg)->ChangeLevel();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(firstOn);
    EXPECT_FALSE(secondOn);
    int32_t flags = 0;
    // After the four division counts and the orientation.
    kx_GetObjectInt(Obj("b"), 5, &flags);
    EXPECT_EQ(flags, 7);
    EXPECT_TRUE(lines.contains(QStringLiteral("Edge tangency = 1, 2, 3"))) << lines.join('|').toStdString();
    EXPECT_EQ(level, 2);
}

// The name and user data lines of the generic dialog: a blank becomes '_'
// and a '*' the first number whose name is free; user data with a double
// quote is refused in words and asked again.
TEST_F(ObjectDialogsTest, NameStarTakesTheFirstFreeNumberAndUserDataRefusesQuotes) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "AbsPoint k0 12 1 / 5 5 5 ;\nAbsPoint k_1 12 1 / 6 6 6 ;\nEndModel;");
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("k")};
    messages.clear();
    QStringList lines;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("k *"));
        EditByLabel(dlg, QStringLiteral("User data"), QStringLiteral("say \"aft\""), {QStringLiteral("aft")});
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < 2; ++i)
            lines << list->item(i)->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(lines, QStringList({QStringLiteral("Name = k_0"), QStringLiteral("User data = aft")}));
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("Illegal user data; double quotes\nare not allowed in user data.")});
    ASSERT_NE(Obj("k_0"), nullptr);
    EXPECT_EQ(QString::fromLatin1(kx_GetObjectRemark(Obj("k_0"))), QStringLiteral("aft"));

    // k_0 is taken now: the next star name skips it and k_1.
    doc->Selection() = HandleList{Obj("a")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("k_*"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_NE(Obj("k_2"), nullptr);
    EXPECT_EQ(Obj("a"), nullptr);

    // A star text of 15 characters has room for one digit only, and only 0
    // is tried: with that name taken the star stays and is refused, though
    // ...n1 would be free and short enough.
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "AbsPoint abcdefghijklmn0 12 1 / 7 7 7 ;", nullptr),
              nullptr);
    doc->Selection() = HandleList{Obj("k_2")};
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("abcdefghijklmn*"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Object name abcdefghijklmn* contains 1 or more illegal\n"
                                                         "characters. (Illegal set: .,;:/*?(){}+-^\" )")});
    EXPECT_EQ(Obj("abcdefghijklmn1"), nullptr);
    EXPECT_NE(Obj("k_2"), nullptr);
}

// A second object of a name already in use comes in under another name with
// error 10; given a free name through Edit/Attributes it loses the error.
TEST_F(ObjectDialogsTest, AFreeNameClearsTheNameInUseError) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "AbsPoint a 12 1 / 5 5 5 ;\nEndModel;");
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    kx_OBJ second = nullptr;
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectError(o) == KX_ERR_NAME_IN_USE) second = o;
    ASSERT_NE(second, nullptr);
    doc->Selection() = HandleList{second};
    QAction *attributes = MenuItem(frame->menuBar(), QStringLiteral("Edit/Objects/Attributes"));
    ASSERT_NE(attributes, nullptr);
    EXPECT_TRUE(attributes->isEnabled());
    bool opened = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        opened = true;
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("a2"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(opened) << "the object in error was not edited";
    kx_OBJ renamed = Obj("a2");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(kx_GetObjectError(renamed), 0);
    EXPECT_EQ(QString::fromLatin1(kx_GetObjectRemark(renamed) ? kx_GetObjectRemark(renamed) : ""), QString());
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "a"), Obj("a"));
}

// A surface with render colours renamed through Edit/Attributes keeps its
// colours; Undo brings the old name back with the colours, Redo the new.
TEST_F(ObjectDialogsTest, RenderColoursFollowASurfaceRenamedInTheAttributesDialog) {
    // A ruled surface of 8 by 4 table intervals.
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nDivMult: 1\nBeginModel;\n"
                             "AbsPoint a 1 -1 / 0 0 0 ;\nAbsPoint b 1 -1 / 10 0 0 ;\n"
                             "AbsPoint c 1 -1 / 0 5 0 ;\nAbsPoint d 1 -1 / 10 5 0 ;\n"
                             "Line l1 1 -1 4x2 / * a b ;\nLine l2 1 -1 4x2 / * c d ;\n"
                             "RuledSurf rs 5 1 4x2 2x2 0 / * l1 l2 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    QByteArray colours = "rs\n0 8 4\n";
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 4; ++j)
            colours += QByteArray::number(i) + " " + QByteArray::number(j) + " 200 7 " +
                       QByteArray::number(i) + "\n";
    const QString file = Path(QStringLiteral("colours.txt"));
    ASSERT_TRUE(WriteAll(file, colours));
    ASSERT_EQ(ReadRenderColors(doc, file), 1);
    auto obj = [&](const char *name) { return kx_GetObjectFromName(doc->Model(), name); };
    ASSERT_EQ(GetRenderColors(doc, obj("rs")), 1);

    doc->Selection() = HandleList{obj("rs")};
    bool opened = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        opened = true;
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("hull"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(opened);
    ASSERT_EQ(obj("rs"), nullptr);
    ASSERT_NE(obj("hull"), nullptr);
    const s_Array *table = nullptr;
    ASSERT_EQ(GetRenderColors(doc, obj("hull"), &table), 1);
    int32_t blue = -1;
    kx_GetArray(table, 5, 2, 2, &blue);
    EXPECT_EQ(blue, 5);

    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    ASSERT_NE(obj("rs"), nullptr);
    EXPECT_EQ(GetRenderColors(doc, obj("rs")), 1);
    doc->OnEditRedo();
    ASSERT_NE(obj("hull"), nullptr);
    EXPECT_EQ(GetRenderColors(doc, obj("hull")), 1);
    EXPECT_EQ(GetRenderColorCount(doc), 1);
}

// Each field of a curve through its own editor, chosen from the frame's
// Edit/Attributes: a refused value gives the editor's message and the
// editor again; OK applies everything with one undo image and one history
// line; Cancel leaves the saved text byte for byte.
TEST_F(ObjectDialogsTest, FieldEditorsOfTheGenericDialog) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    const int images = UndoImages(doc), lines = HistoryLines(doc);
    doc->Selection() = HandleList{Obj("k")};
    QString colourShot;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Name"), QStringLiteral("a"), {QStringLiteral("keel")});
        EditByLabel(dlg, QStringLiteral("Layer"), QStringLiteral("3"));
        EditByLabel(dlg, QStringLiteral("Visibility"), QStringLiteral("3"));
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("0 3"), {QStringLiteral("12 3")});
        // The colour is clicked on its swatch.
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Color = "))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<CColorPickDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            const QPoint at = CColorPickDlg::SwatchRect(5).center();
            QTest::mousePress(picker, Qt::LeftButton, {}, at);
            QTest::mouseRelease(picker, Qt::LeftButton, {}, at);
            Shoot(picker, "colour_picker.png");
            QTest::mouseClick(Standard(picker, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        for (int i = 0; i < list->count(); ++i) colourShot += list->item(i)->text() + QLatin1Char('|');
        Shoot(dlg, "generic_dialog_fields.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(MessageTexts(), QStringList({QStringLiteral("Object name a is already in use."),
                                           QStringLiteral("Please enter an integer greater than or equal to 1.")}));
    kx_OBJ k = Obj("keel");
    ASSERT_NE(k, nullptr) << colourShot.toStdString();
    EXPECT_EQ(kx_GetObjectLayer(k), 3);
    EXPECT_EQ(kx_GetObjectColor(k), 5);
    EXPECT_EQ(kx_GetObjectVis(k), 3);
    int32_t d0 = 0, d1 = 0;
    kx_GetObjectInt(k, 0, &d0);
    kx_GetObjectInt(k, 1, &d1);
    EXPECT_EQ(d0, 12);
    EXPECT_EQ(d1, 3);
    EXPECT_EQ(UndoImages(doc), images + 1);
    EXPECT_EQ(HistoryLines(doc), lines + 1);

    // Cancel after new values: the saved text is as it was.
    const QString saved = Path(QStringLiteral("fields_saved.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    const QByteArray before = ReadAll(saved);
    doc->Selection() = HandleList{k};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Color"), QStringLiteral("9"));
        EditByLabel(dlg, QStringLiteral("Visibility"), QStringLiteral("-1"));
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("4 4"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    EXPECT_EQ(ReadAll(saved), before);
    EXPECT_EQ(UndoImages(doc), images + 1);
}

// Divisions go in together: 16x10000 -> 10000x16 passes through no larger
// product on its way, and a set over the kernel's limit is refused in words
// with the counts left as they were, in one object's dialog and in the
// multiple edit.
TEST_F(ObjectDialogsTest, DivisionsAreSetTogetherOrRefusedWhole) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                  "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                  "AbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 16x10000 / * 3\n    { a b c d } ;\n"
                  "BCurve k2 10 1 16x10000 / * 3\n    { d c b a } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const auto divisions = [this](const char *name) {
        int32_t d[2] = {0, 0};
        kx_GetObjectInt(Obj(name), 0, &d[0]);
        kx_GetObjectInt(Obj(name), 1, &d[1]);
        return std::vector<int32_t>{d[0], d[1]};
    };
    const QString overLimit = QStringLiteral("u-divs x u-subd x v-divs x v-subd exceeds limit (160,000).");
    answer = platform::IDYES;
    // One curve: swapped counts are taken; 1000x1000 is refused and the
    // editor comes back, where Cancel keeps 10000x16.
    doc->Selection() = HandleList{Obj("k")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("10000 16"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(divisions("k"), (std::vector<int32_t>{10000, 16}));
    messages.clear();
    doc->Selection() = HandleList{Obj("k")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("1000 1000"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(MessageTexts().contains(overLimit)) << MessageTexts().join('|').toStdString();
    EXPECT_EQ(divisions("k"), (std::vector<int32_t>{10000, 16}));
    // Two curves at once: the swap reaches both; over the limit, both keep
    // their counts and the user is told.
    doc->Selection() = HandleList{Obj("k"), Obj("k2")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("16 10000"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(divisions("k"), (std::vector<int32_t>{16, 10000}));
    EXPECT_EQ(divisions("k2"), (std::vector<int32_t>{16, 10000}));
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("10000 16"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(divisions("k"), (std::vector<int32_t>{10000, 16}));
    EXPECT_EQ(divisions("k2"), (std::vector<int32_t>{10000, 16}));
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("1000 1000"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(MessageTexts().count(overLimit), 2) << MessageTexts().join('|').toStdString();
    EXPECT_EQ(divisions("k"), (std::vector<int32_t>{10000, 16}));
    EXPECT_EQ(divisions("k2"), (std::vector<int32_t>{10000, 16}));
    answer = platform::IDOK;
}

// A type attribute with a choice list is chosen from the list; a file name
// comes from the file prompt, which starts at the present name.
TEST_F(ObjectDialogsTest, TypeChoiceAndFileNameThroughTheirEditors) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
        "BCurve k 10 1 8x2 / * 3\n    { a b } ;\nXYZBead x 10 1 / 1 k * * 2 ;\n"
        "TabPoint t 12 1 / \"pts.txt\" 1 * ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    QStringList offered;
    QString typeLine;
    doc->Selection() = HandleList{Obj("x")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Type "))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *chooser = qobject_cast<CGenericTypeDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            for (int i = 0; i < chooser->List()->count(); ++i) offered << chooser->List()->itemText(i);
            Fill(chooser, QStringLiteral("3"));
            Shoot(chooser, "type_choice_dialog.png");
            QTest::mouseClick(Standard(chooser, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        typeLine = list->currentItem() ? list->currentItem()->text() : QString();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(offered.size(), 3) << offered.join('|').toStdString();
    EXPECT_EQ(offered[0], QStringLiteral("1. Located by X position or offset"));
    // The chosen value with its note: 'W' + 3 is Z.
    EXPECT_EQ(typeLine, QStringLiteral("Type  1 to 3 = 3 (Z)"));
    int32_t type = 0;
    kx_GetObjectInt(Obj("x"), 0, &type);
    EXPECT_EQ(type, 3);

    QStringList titles;
    platform::SetFileDialogHook([&](const QString &title, const QString &) {
        titles << title;
        return QStringLiteral("/data/offsets.3da");
    });
    doc->Selection() = HandleList{Obj("t")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Filename"), QString());
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    platform::SetFileDialogHook({});
    EXPECT_EQ(titles, QStringList{QStringLiteral("Select a file")});
    EXPECT_EQ(QString::fromLatin1(kx_GetObjectStr(Obj("t"), 0)), QStringLiteral("/data/offsets.3da"));
}

// The file name of a tabulated point through the open-file dialog itself:
// its filters, the present file chosen at the start, and a file chosen.
TEST_F(ObjectDialogsTest, TabulatedPointFileComesFromTheOpenFileDialog) {
    const QString present = dir.filePath(QStringLiteral("pts.3da"));
    const QString chosen = dir.filePath(QStringLiteral("hull.pat"));
    ASSERT_TRUE(WriteAll(present, "0 0 0\n"));
    ASSERT_TRUE(WriteAll(chosen, "0 0 0\n"));
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nTabPoint t 12 1 / \"" +
                             present.toLatin1() + "\" 1 * ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    platform::SetFileDialogHook({});
    QStringList filters;
    QString suffix, title, startedAt;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!files || !filters.isEmpty()) return;
        filters = files->nameFilters();
        suffix = files->defaultSuffix();
        title = files->windowTitle();
        startedAt = files->selectedFiles().value(0);
        files->selectFile(chosen);
        static_cast<QDialog *>(files)->accept();
    });
    user.start();
    doc->Selection() = HandleList{Obj("t")};
    QString line;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Filename = "))) row = i;
        ASSERT_GE(row, 0);
        list->setCurrentRow(row);
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        line = list->item(row)->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    user.stop();
    EXPECT_EQ(title, QStringLiteral("Select a file"));
    EXPECT_EQ(filters.join(QLatin1String(";;")).toStdString(),
              "Norvane 3D; Patch (*.3DA *.PAT);;All Files (*)");
    EXPECT_EQ(suffix, QStringLiteral("3DA"));
    EXPECT_EQ(startedAt, present);
    EXPECT_EQ(line, QStringLiteral("Filename = ") + chosen);
    EXPECT_EQ(QString::fromLatin1(kx_GetObjectStr(Obj("t"), 0)), chosen);
}

TEST_F(ObjectDialogsTest, PointDialogShowsTheInitialLocation) {
    // Two lines 5 apart in z, the ruled surface between them, beads on the
    // first line, magnets on the surface and a ring on the snake between
    // the magnets; the tabulated point's file does not exist.
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
        "AbsPoint c 12 1 / 0 0 5 ;\nAbsPoint d 12 1 / 10 0 5 ;\nLine l1 1 1 10x1 / * a b ;\n"
        "Line l2 1 1 10x1 / * c d ;\nAbsBead bd 1 1 / l1 0.25 ;\nRelBead rb 1 1 / bd 0.1 ;\n"
        "RuledSurf rs 2 1 10x1 10x1 0 / * l1 l2 ;\nAbsMagnet m1 1 1 / rs 0.2 0.3 ;\n"
        "AbsMagnet m2 1 1 / rs 0.6 0.7 ;\nLineSnake ls 1 1 8x1 / * m1 m2 ;\nAbsRing rg 1 1 / ls 0.4 ;\n"
        "TabPoint tq 1 1 / \"/nonexistent/pts\" 1 * ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *name;
        QStringList lines; // in the list's sorted order
    };
    const auto L = [](std::initializer_list<const char *> texts) {
        QStringList out;
        for (const char *t : texts) out << QString::fromLatin1(t);
        return out;
    };
    const Case cases[] = {
        {"b", L({"X = 10.000000", "Y = 0.000000", "Z = 0.000000"})},
        {"bd", L({"X = 2.500000", "Y = 0.000000", "Z = 0.000000", "t = 0.250000"})},
        {"rb", L({"X = 3.500000", "Y = 0.000000", "Z = 0.000000", "t = 0.350000"})},
        {"m1", L({"X = 2.000000", "Y = 0.000000", "Z = 1.500000", "u = 0.200000", "v = 0.300000"})},
        {"rg", L({"X = 3.600000", "Y = 0.000000", "Z = 2.300000", "t = 0.400000", "u = 0.360000",
                  "v = 0.460000"})},
        {"tq", L({"Error"})},
    };
    const QString saved = Path(QStringLiteral("point_saved.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    const QByteArray before = ReadAll(saved);
    for (const Case &c : cases) {
        QStringList shown, after;
        bool point = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CPointEditDlg *>(QApplication::activeModalWidget());
            point = dlg != nullptr;
            if (!dlg) {
                if (QWidget *w = QApplication::activeModalWidget()) w->close();
                return;
            }
            for (int i = 0; i < dlg->LocationList()->count(); ++i) shown << dlg->LocationList()->item(i)->text();
            if (QByteArray(c.name) == "rg") Shoot(dlg, "point_dialog_ring.png");
            if (QByteArray(c.name) == "b") {
                // A new location typed in the field list leaves the lines alone.
                EditByLabel(dlg, QStringLiteral("Location"), QStringLiteral("7 0 0"));
                for (int i = 0; i < dlg->LocationList()->count(); ++i) after << dlg->LocationList()->item(i)->text();
                Shoot(dlg, "point_dialog_point.png");
            }
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        // Edit/Objects/Attributes on the selected object opens the point dialog.
        doc->Selection() = HandleList{Obj(c.name)};
        Choose(QStringLiteral("Edit/Objects/Attributes"));
        EXPECT_TRUE(point) << c.name;
        EXPECT_EQ(shown, c.lines) << c.name << ": " << shown.join('|').toStdString();
        if (!after.isEmpty()) {
            EXPECT_EQ(after, c.lines);
        }
    }
    // Cancel after typing a new location: the saved text is as it was.
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    EXPECT_EQ(ReadAll(saved), before);
    // A curve keeps the plain generic dialog.
    bool generic = false;
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        generic = qobject_cast<CGenericEditDlg *>(w) && !qobject_cast<CPointEditDlg *>(w);
        if (auto *dlg = qobject_cast<QDialog *>(w)) dlg->reject();
    });
    doc->Editor().EditObject(Obj("l1"), false);
    EXPECT_TRUE(generic);
}

TEST(RangeChecks, ValidityAndMessages) {
    const CIntegerRangeCheck from1(ctInclusive, 1, ctNone, 0);
    EXPECT_FALSE(from1.IsValid(0));
    EXPECT_TRUE(from1.IsValid(1));
    EXPECT_TRUE(from1.IsValid(1000000));
    EXPECT_EQ(from1.GetPrompt().Text(), QStringLiteral("Please enter an integer greater than or equal to 1."));
    EXPECT_EQ(from1.GetHelpId(), 61714);
    const CIntegerRangeCheck byte(ctInclusive, 1, ctInclusive, 255);
    EXPECT_EQ(byte.GetPrompt().Text(),
              QStringLiteral("Please enter an integer greater than or equal to 1 and less than or equal to 255."));
    EXPECT_FALSE(byte.IsValid(256));

    const CFloatRangeCheck open01(ctExclusive, 0.0, ctExclusive, 1.0);
    EXPECT_FALSE(open01.IsValid(0.0));
    EXPECT_FALSE(open01.IsValid(1.0));
    EXPECT_TRUE(open01.IsValid(0.5));
    EXPECT_EQ(open01.GetHelpId(), 61715);
    // The pieces join as they stand: two blanks when only the high side is bounded.
    EXPECT_EQ(CFloatRangeCheck(ctNone, 0.0, ctExclusive, 10.0).GetPrompt().Text(),
              QStringLiteral("Please enter a number  less than 10."));
    EXPECT_EQ(CFloatRangeCheck(ctInclusive, 1234567.0, ctNone, 0.0).GetPrompt().Text(),
              QStringLiteral("Please enter a number greater than or equal to 1.235e+06."));
    // Unknown bound types count as no bound.
    EXPECT_TRUE(CFloatRangeCheck(7, 5.0, 9, 1.0).IsValid(3.0));
}

TEST_F(ObjectDialogsTest, NumberPromptsStayOpenUntilTheValuePasses) {
    auto saved = CNumberInputDlg::Warn();
    QStringList warned;
    CNumberInputDlg::Warn() = [&](QWidget *, const QString &text) { warned << text; };
    // The real prompt starts with the value at the given decimals; a text
    // that is no number and a value out of range keep it open.
    const CFloatRangeCheck positive(ctExclusive, 0.0, ctNone, 0.0);
    double value = 2.5;
    QString shown;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CNumberInputDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = dlg->Edit()->text();
        for (const char *bad : {"2.5x", "-1"}) {
            dlg->Edit()->setText(QLatin1String(bad));
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        }
        stillOpen = dlg->isVisible();
        Shoot(dlg, "real_prompt.png");
        dlg->Edit()->setText(QStringLiteral("0.125"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(PromptForReal(value, 3, &positive, nullptr));
    EXPECT_EQ(shown, QStringLiteral("2.500"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(warned, QStringList({QStringLiteral("Please enter a number."),
                                   QStringLiteral("Please enter a number greater than 0.")}));
    EXPECT_EQ(value, 0.125);

    // The integer prompt: a number beyond int is no number; Cancel leaves the value.
    warned.clear();
    const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
    int layer = 7;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CNumberInputDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = dlg->Edit()->text();
        for (const char *bad : {"99999999999", "3.5", "256"}) {
            dlg->Edit()->setText(QLatin1String(bad));
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(PromptForInteger(layer, &layers, "Layer"));
    EXPECT_EQ(shown, QStringLiteral("7"));
    EXPECT_EQ(layer, 7);
    EXPECT_EQ(warned, QStringList({QStringLiteral("Please enter a number."), QStringLiteral("Please enter a number."),
                                   QStringLiteral("Please enter an integer greater than or equal to 0 and less "
                                                  "than or equal to 255.")}));
    CNumberInputDlg::Warn() = saved;
}

TEST_F(ObjectDialogsTest, EachFieldKindWithAGoodAndABadValue) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
        "BCurve k 10 1 8x2 / * 3\n    { a b } ;\nAbsBead e 10 1 / k .5 ;\n"
        "XYZBead x 10 1 / 1 k * * 2 ;\nTabPoint t 12 1 / \"pts.txt\" 1 * ;\nXCurve xc 11 1 8x4 / * 1 0 0 0 0 0\n    { a b } ;\n"
        "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *object, *label, *good, *bad, *message;
        std::function<bool(kx_OBJ)> check;
    };
    const Case cases[] = {
        {"e", "Curve", "k", "zz", "zz not found", [](kx_OBJ) { return true; }},
        {"x", "Type  1 to 3", "3", "7", "7 is invalid type for XYZBead",
         [](kx_OBJ o) { int32_t v = 0; kx_GetObjectInt(o, 0, &v); return v == 3; }},
        {"e", "Location", "0.25", "0.2x", "Please enter a number.",
         [](kx_OBJ o) { double v = 0; kx_GetObjectReal(o, 0, &v); return v == 0.25; }},
        {"x", "Location", "2.5", "1e5e", "Please enter a number.",
         [](kx_OBJ o) { double v = 0; kx_GetObjectReal(o, 0, &v); return v == 2.5; }},
        {"xc", "End cond'n. code  0 to 3", "2", "300", "300 is out of range for byte (0-255)",
         [](kx_OBJ o) { int32_t v = 0; kx_GetObjectInt(o, 3, &v); return v == 2; }},
        {"t", "Point no.  1 to --", "2", "99999999999", "Please enter an integer.",
         [](kx_OBJ o) { int32_t v = 0; kx_GetObjectInt(o, 0, &v); return v == 2; }},
        {"t", "Filename", "other.txt", "", "",
         [](kx_OBJ o) { return QString::fromLatin1(kx_GetObjectStr(o, 0)) == QLatin1String("other.txt"); }},
        {"e", "Layer", "3", "256",
         "Please enter an integer greater than or equal to 0 and less than or equal to 255.",
         [](kx_OBJ o) { return kx_GetObjectLayer(o) == 3; }},
        {"e", "Color", "4", "-1", "Please enter an integer between 0 and 255.",
         [](kx_OBJ o) { return kx_GetObjectColor(o) == 4; }},
        {"e", "Name", "e2", "a", "Object name a is already in use.",
         [](kx_OBJ o) { return ObjectEditor::GetObjectNick(o) == QLatin1String("e2"); }},
        {"e", "Name", "my bead", "a b*c*", "Object name a_b*c* contains 1 or more illegal\ncharacters. (Illegal set: .,;:/*?(){}+-^\" )",
         [](kx_OBJ o) { return ObjectEditor::GetObjectNick(o) == QLatin1String("my_bead"); }},
        {"e", "Name", "x*", "", "", // the first free number: x0 is free, x is taken
         [](kx_OBJ o) { return ObjectEditor::GetObjectNick(o) == QLatin1String("x0"); }},
        {"e", "User data", "hull side", "say \"hi\"", "Illegal user data; double quotes\nare not allowed in user data.",
         [](kx_OBJ o) { return QString::fromLatin1(kx_GetObjectRemark(o)) == QLatin1String("hull side"); }},
        // What the model file cannot carry is refused with the reason.
        {"e", "User data", "hull side", "two\nlines", "The text cannot be stored on one line.",
         [](kx_OBJ o) { return QString::fromLatin1(kx_GetObjectRemark(o)) == QLatin1String("hull side"); }},
        {"t", "Filename", "other.txt", "a\"b.txt", "The text cannot be stored on one line.",
         [](kx_OBJ o) { return QString::fromLatin1(kx_GetObjectStr(o, 0)) == QLatin1String("other.txt"); }},
        {"t", "Filename", "other.txt", "x.txt\n", "The text cannot be stored on one line.",
         [](kx_OBJ o) { return QString::fromLatin1(kx_GetObjectStr(o, 0)) == QLatin1String("other.txt"); }},
        {"k", "Divisions", "6 2", "6 y", "Please enter an integer.",
         [](kx_OBJ o) { int32_t v = 0; kx_GetObjectInt(o, 0, &v); return v == 6; }},
        {"k", "Visibility", "2", "abc", "Please enter an integer.",
         [](kx_OBJ o) { return kx_GetObjectVis(o) == 2; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.label);
        kx_OBJ object = Obj(c.object);
        ASSERT_NE(object, nullptr);
        kx_OBJ working = doc->Editor().MakeWorkingCopy(object);
        CGenericEditDlg dlg(*doc, working, false);
        int row = -1;
        for (int i = 0; i < dlg.List()->count(); ++i)
            if (dlg.List()->item(i)->text().startsWith(QString::fromLatin1(c.label) + QStringLiteral(" = "))) row = i;
        ASSERT_GE(row, 0) << dlg.List()->count();
        if (*c.bad) {
            EXPECT_EQ(dlg.EditLine(row, QString::fromLatin1(c.bad)), QString::fromLatin1(c.message));
            EXPECT_EQ(dlg.ChangeLevel(), 0) << "a refused value changed the object";
        }
        EXPECT_EQ(dlg.EditLine(row, QString::fromLatin1(c.good)), QString());
        EXPECT_TRUE(c.check(working));
        EXPECT_GT(dlg.ChangeLevel(), 0);
        kx_ObjectDestroy(working);
    }

    // Many curve divisions ask first; No keeps the old ones.
    kx_OBJ working = doc->Editor().MakeWorkingCopy(Obj("k"));
    CGenericEditDlg dlg(*doc, working, false);
    int row = -1;
    for (int i = 0; i < dlg.List()->count(); ++i)
        if (dlg.List()->item(i)->text().startsWith(QStringLiteral("Divisions = "))) row = i;
    ASSERT_GE(row, 0);
    int32_t d0 = 0;
    for (int answerNo : {platform::IDNO, platform::IDYES}) {
        answer = answerNo;
        messages.clear();
        EXPECT_EQ(dlg.EditLine(row, QStringLiteral("40 30")), QString());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("40 x 30 = 1200 total divisions.\nThat's a LOT")));
        kx_GetObjectInt(working, 0, &d0);
        EXPECT_EQ(d0, answerNo == platform::IDYES ? 40 : 8);
    }
    messages.clear();
    EXPECT_EQ(dlg.EditLine(row, QStringLiteral("32 32")), QString()); // 1024 asks nothing
    EXPECT_TRUE(messages.empty());
    kx_ObjectDestroy(working);
}

// A template line stored with a stray ";" in front (the break bead's
// Index) reads as the same integer field: shown with its label and value,
// and an edit lands in the object's second integer.
TEST_F(ObjectDialogsTest, StrayLeadingSeparatorOfATemplateLineIsAnOrdinaryField) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 1 0 ;\n"
        "AbsPoint c 12 1 / 7 3 1 ;\nAbsPoint d 12 1 / 9 7 2 ;\nAbsPoint f 12 1 / 13 8 2 ;\n"
        "BCurve k 10 1 8x2 / * 2\n    { a b c d f } ;\nBreakBead bb 10 1 / k -1 1 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    kx_OBJ working = doc->Editor().MakeWorkingCopy(Obj("bb"));
    ASSERT_NE(working, nullptr);
    CGenericEditDlg dlg(*doc, working, false);
    QStringList lines;
    for (int i = 0; i < dlg.List()->count(); ++i)
        lines << dlg.List()->item(i)->text();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{"Curve = BCurve k", "Max-degree -1 to -- = -1", "Index = 1"}));
    int row = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("Index = "))) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(dlg.EditLine(row, QStringLiteral("2")), QString());
    int32_t v = 0;
    kx_GetObjectInt(working, 1, &v);
    EXPECT_EQ(v, 2);
    kx_ObjectDestroy(working);
}

TEST_F(ObjectDialogsTest, FormulaDialogGuardsTheRecordAndKeepsTheOldFormula) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
                             "AbsPoint b 12 1 / 3 4 0 ;\nVariable len / 2.5 L ;\nFormula f / { len * 2 } L ;\n"
                             "Formula g / { f + 1 } L ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    kx_OBJ f = Obj("f");
    doc->Selection() = HandleList{f};
    QStringList shown;
    QString insertedVar, insertedFunc;
    bool objectsForDist = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CFormulaDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Expression()->text(), QStringLiteral("len * 2"));
        // A "}" or ";" is refused before anything is built; the dialog stays.
        for (const char *bad : {"len } L ; AbsPoint zz / 1 2 3", "len * 2 ; 1"}) {
            dlg->Expression()->setText(QString::fromLatin1(bad));
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_TRUE(dlg->isVisible());
        }
        // An expression in error is told in words.
        dlg->Expression()->setText(QStringLiteral("len +"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->CurrentValue()->text(), QStringLiteral("ERROR"));
        // A name that is no object, typed: told as such, and made nowhere.
        dlg->Expression()->selectAll();
        QTest::keyClicks(dlg->Expression(), QStringLiteral("nosuch + 1"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->Expression()->text(), QStringLiteral("nosuch + 1"));
        // The pickers insert at the caret.
        dlg->Expression()->setText(QStringLiteral("2 *  + 1"));
        dlg->Expression()->setCursorPosition(4);
        // The label "&&" shows one "&"; Plain drops both.
        QTest::mouseClick(Button(dlg, QStringLiteral("Variables  Formulas")), Qt::LeftButton);
        QListWidget *vars = dlg->VariablesList();
        ASSERT_TRUE(vars->isVisible());
        QList<QListWidgetItem *> len = vars->findItems(QStringLiteral("Variable len"), Qt::MatchExactly);
        ASSERT_EQ(len.size(), 1);
        EXPECT_TRUE(vars->findItems(QStringLiteral("Formula f"), Qt::MatchExactly).isEmpty()); // itself
        EXPECT_TRUE(vars->findItems(QStringLiteral("Formula g"), Qt::MatchExactly).isEmpty()); // its dependent
        vars->setCurrentItem(len.front());
        QTest::keyClick(vars, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible()); // Enter in the list does not press OK
        insertedVar = dlg->Expression()->text();
        dlg->Expression()->setText(QStringLiteral("len + "));
        dlg->Expression()->end(false);
        QTest::mouseClick(Button(dlg, QStringLiteral("Functions")), Qt::LeftButton);
        QList<QListWidgetItem *> dist = dlg->FunctionsList()->findItems(QStringLiteral("DIST"), Qt::MatchExactly);
        ASSERT_EQ(dist.size(), 1);
        dlg->FunctionsList()->setCurrentItem(dist.front());
        QTest::keyClick(dlg->FunctionsList(), Qt::Key_Return);
        insertedFunc = dlg->Expression()->text();
        objectsForDist = dlg->ObjectsButton()->isEnabled() &&
                         !dlg->ObjectsList()->findItems(QStringLiteral("AbsPoint a"), Qt::MatchExactly).isEmpty();
        Shoot(dlg, "formula_dialog.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(insertedVar, QStringLiteral("2 * len + 1"));
    EXPECT_EQ(insertedFunc, QStringLiteral("len + DIST("));
    EXPECT_TRUE(objectsForDist);
    // Every refusal reached the user as a message; the Formula is the old one.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, QStringLiteral("The expression may not hold the characters { } ; or \"."));
    EXPECT_EQ(messages[2].text, QStringLiteral("Expression is incomplete."));
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[3].text, QStringLiteral("Unrecognized object name in expression."));
    EXPECT_EQ(Obj("nosuch"), nullptr);
    EXPECT_EQ(Obj("f"), f);
    EXPECT_EQ(Obj("zz"), nullptr);
    EXPECT_EQ(ReadFormulaFields(f).expression, QStringLiteral("len * 2"));

    // A good expression replaces it for its dependents.
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CFormulaDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->Expression()->setText(QStringLiteral("DIST( a, b ) + len"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject(); // refused: the test fails below, without hanging
    });
    kx_OBJ f2 = Obj("f");
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(ReadFormulaFields(f2).expression.simplified(), QStringLiteral("DIST( a, b ) + len"));
    EXPECT_NE(f2, f);
}

// The Formula dialog: Apply checks and shows the value without closing;
// a dimensionless value keeps 6 decimals whatever the model's places; user
// data is kept through the rebuilt record and an emptied one leaves none;
// a locked Formula leaves only Locked, OK and Cancel (Apply off); Cancel of
// a new Formula leaves nothing behind.
TEST_F(ObjectDialogsTest, FormulaDialogApplyUserDataLockAndCancel) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable r / 2.5 ;\n"
                             "Formula f / { r * 2 } ;\nFormula g / { f + 1 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    kx_SetModelPlaces(doc->Model(), 3);
    const auto edit = [&](const char *name, std::function<void(CFormulaDlg *)> inDialog) {
        doc->Selection() = HandleList{Obj(name)};
        bool opened = false;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
            auto *dlg = qobject_cast<CFormulaDlg *>(d);
            opened = dlg != nullptr;
            if (!dlg) return d->reject();
            inDialog(dlg);
            if (dlg->isVisible()) dlg->reject();
        });
        EXPECT_TRUE(opened) << name;
    };
    QString initial, afterBad, afterGood;
    bool openAfterBad = false, openAfterGood = false;
    messages.clear();
    bool listShown = false, listClosed = false, keyedFocus = false;
    QString keyed, afterEmpty = QStringLiteral("?");
    edit("f", [&](CFormulaDlg *dlg) {
        initial = dlg->InitialValue()->text();
        // A picker's list closes when the user clicks back into the expression.
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        QTest::mouseClick(Button(dlg, QStringLiteral("Variables  Formulas")), Qt::LeftButton);
        // The list drops over the values, which give way while it shows.
        listShown = dlg->VariablesList()->isVisible() && !dlg->InitialValue()->isVisible();
        Shoot(dlg, "formula_dialog_list.png");
        QTest::mouseClick(dlg->Expression(), Qt::LeftButton);
        listClosed = !dlg->VariablesList()->isVisible() && dlg->InitialValue()->isVisible();
        QPushButton *apply = Standard(dlg, QDialogButtonBox::Apply);
        dlg->Expression()->clear();
        QTest::mouseClick(apply, Qt::LeftButton);
        afterEmpty = dlg->CurrentValue()->text();
        dlg->Expression()->setText(QStringLiteral("r *"));
        QTest::mouseClick(apply, Qt::LeftButton);
        openAfterBad = dlg->isVisible();
        afterBad = dlg->CurrentValue()->text();
        dlg->Expression()->setText(QStringLiteral("r * 4"));
        QTest::mouseClick(apply, Qt::LeftButton);
        openAfterGood = dlg->isVisible();
        afterGood = dlg->CurrentValue()->text();
        // The keypad replaces the selection at the caret.
        dlg->Expression()->selectAll();
        QTest::mouseClick(Button(dlg, QStringLiteral("9")), Qt::LeftButton);
        QTest::mouseClick(Button(dlg, QStringLiteral("^")), Qt::LeftButton);
        QTest::mouseClick(Button(dlg, QStringLiteral("(")), Qt::LeftButton);
        keyed = dlg->Expression()->text();
        keyedFocus = dlg->Expression()->hasFocus();
        dlg->Expression()->setText(QStringLiteral("r * 4"));
        dlg->findChild<CEditUserData *>()->setText(QStringLiteral("keel rise"));
        Shoot(dlg, "formula_dialog_apply.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(initial, QStringLiteral("5.000000"));
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(openAfterBad);
    EXPECT_EQ(afterBad, QStringLiteral("ERROR"));
    EXPECT_EQ(afterEmpty, QString());
    EXPECT_EQ(MessageTexts(), QStringList({QStringLiteral("Expression must be entered."),
                                           QStringLiteral("Expression is incomplete.")}));
    EXPECT_TRUE(openAfterGood);
    EXPECT_EQ(afterGood, QStringLiteral("10.000000"));
    EXPECT_EQ(keyed, QStringLiteral("9^("));
    EXPECT_TRUE(keyedFocus);
    {
        QFile history(doc->GetHistoryFileName());
        ASSERT_TRUE(history.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromLatin1(history.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Edited Formula f"))) << lines.last().toStdString();
    }
    double value = 0.0;
    ASSERT_TRUE(kx_GetRealValue(Obj("g"), &value));
    EXPECT_DOUBLE_EQ(value, 11.0); // the dependent follows the rebuilt Formula
    const char *remark = kx_GetObjectRemark(Obj("f"));
    EXPECT_EQ(QString::fromLatin1(remark ? remark : ""), QStringLiteral("keel rise"));
    edit("f", [&](CFormulaDlg *dlg) {
        dlg->findChild<CEditUserData *>()->setText(QString());
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    remark = kx_GetObjectRemark(Obj("f"));
    EXPECT_EQ(QString::fromLatin1(remark ? remark : ""), QString());

    // Locked: every control but Locked, OK and Cancel off.
    kx_SetObjectLocked(Obj("f"), 1);
    QStringList on;
    edit("f", [&](CFormulaDlg *dlg) {
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            if (!w->isVisible() || !w->isEnabledTo(dlg)) continue;
            if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget()) ||
                                                 qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
                continue;
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                on << b->text();
            else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                     qobject_cast<QAbstractSpinBox *>(w))
                on << QString::fromLatin1(w->metaObject()->className());
        }
        Shoot(dlg, "formula_dialog_locked.png");
    });
    on.sort();
    EXPECT_EQ(on, QStringList({QStringLiteral("Cancel"), QStringLiteral("Locked"), QStringLiteral("OK")}));

    // Cancel of a new Formula: the model is as it was.
    const QString saved = Path(QStringLiteral("formula_saved.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    const QByteArray before = ReadAll(saved);
    const int images = UndoImages(doc);
    doc->Selection().clear();
    Choose(QStringLiteral("Create/Formula"), [&](QDialog *d) {
        ASSERT_NE(qobject_cast<CFormulaDlg *>(d), nullptr);
        QTest::mouseClick(Standard(d, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    EXPECT_EQ(ReadAll(saved), before);
    EXPECT_EQ(UndoImages(doc), images);
}

// The pickers of the Formula dialog: the variables list leaves out the
// Formula and what depends on it; a function goes in with its "("; the
// objects list follows the argument at the caret (a point argument lists
// points only, an any-object argument also the three system planes); Enter
// in a list inserts its entry and leaves the dialog open.
TEST_F(ObjectDialogsTest, FormulaPickersListWhatTheCaretCanTake) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable r / 2.5 ;\nVariable len / 2 L ;\n"
                             "AbsPoint p 12 1 / 1 2 3 ;\nAbsPoint q 12 1 / 4 5 6 ;\n"
                             "Formula f / { r * 2 } ;\nFormula g / { f + 1 } ;\nFormula h / { r + 1 } ;\n"
                             "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("f")};
    const auto texts = [](QListWidget *l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    };
    const auto pick = [](QListWidget *l, const QString &text) {
        const auto found = l->findItems(text, Qt::MatchExactly);
        if (!found.isEmpty()) l->setCurrentItem(found.first());
        return !found.isEmpty();
    };
    QStringList vars, pointArgs, anyArgs;
    QString afterVar, afterFunc, afterObj, afterDouble;
    bool openAfterEnter = false, listBelowButton = false, noCall = false, realArg = false, secondPoint = false,
         objectsInside = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CFormulaDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        QLineEdit *expr = dlg->Expression();
        expr->setText(QStringLiteral("1 + "));
        QPushButton *varButton = Button(dlg, QStringLiteral("Variables  Formulas"));
        QTest::mouseClick(varButton, Qt::LeftButton);
        listBelowButton = dlg->VariablesList()->geometry().top() ==
                          varButton->mapTo(dlg, QPoint(0, varButton->height() + 1)).y();
        vars = texts(dlg->VariablesList());
        // A double click inserts its entry too.
        QListWidget *varList = dlg->VariablesList();
        EXPECT_TRUE(pick(varList, QStringLiteral("Variable len")));
        const QPoint at = varList->visualItemRect(varList->currentItem()).center();
        QTest::mouseClick(varList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(varList->viewport(), Qt::LeftButton, {}, at);
        afterDouble = expr->text();
        expr->setText(QStringLiteral("1 + "));
        QTest::mouseClick(varButton, Qt::LeftButton);
        EXPECT_TRUE(pick(dlg->VariablesList(), QStringLiteral("Variable r")));
        QTest::keyClick(dlg->VariablesList(), Qt::Key_Return);
        afterVar = expr->text();
        openAfterEnter = dlg->isVisible() && !dlg->VariablesList()->isVisible();
        expr->setText(QStringLiteral("1 + r + "));
        QTest::mouseClick(Button(dlg, QStringLiteral("Functions")), Qt::LeftButton);
        EXPECT_TRUE(pick(dlg->FunctionsList(), QStringLiteral("XPOS")));
        QTest::keyClick(dlg->FunctionsList(), Qt::Key_Return);
        afterFunc = expr->text();
        pointArgs = texts(dlg->ObjectsList());
        QTest::mouseClick(dlg->ObjectsButton(), Qt::LeftButton);
        // The last button's list stays inside the dialog, not cut off at its edge.
        objectsInside = dlg->rect().contains(dlg->ObjectsList()->geometry());
        EXPECT_TRUE(pick(dlg->ObjectsList(), QStringLiteral("AbsPoint q")));
        QTest::keyClick(dlg->ObjectsList(), Qt::Key_Return);
        afterObj = expr->text();
        expr->setText(QStringLiteral("CLEAR(p, "));
        anyArgs = texts(dlg->ObjectsList());
        // A bracket that is no call, and a real argument: no objects.
        expr->setText(QStringLiteral("(r + 1) * 2"));
        expr->setCursorPosition(3);
        noCall = !dlg->ObjectsButton()->isEnabled();
        expr->setText(QStringLiteral("MIN(r, "));
        realArg = !dlg->ObjectsButton()->isEnabled();
        // Back inside the call, between its two point arguments.
        expr->setText(QStringLiteral("DIST(p, q) + 1"));
        expr->setCursorPosition(8);
        secondPoint = dlg->ObjectsButton()->isEnabled();
        dlg->reject();
    });
    EXPECT_TRUE(listBelowButton);
    EXPECT_TRUE(objectsInside);
    EXPECT_TRUE(noCall);
    EXPECT_TRUE(realArg);
    EXPECT_TRUE(secondPoint);
    EXPECT_EQ(vars, (QStringList{"Formula h", "Variable len", "Variable r"}));
    EXPECT_EQ(afterDouble, QStringLiteral("1 + len"));
    EXPECT_EQ(afterVar, QStringLiteral("1 + r"));
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(afterFunc, QStringLiteral("1 + r + XPOS("));
    EXPECT_EQ(pointArgs, (QStringList{"AbsPoint p", "AbsPoint q"}));
    EXPECT_EQ(afterObj, QStringLiteral("1 + r + XPOS(q"));
    QStringList planes;
    for (kx_OBJ o : {kx_PLANEX0OBJECT, kx_PLANEY0OBJECT, kx_PLANEZ0OBJECT})
        planes << QString::fromLatin1(kx_SystemObjectName(o));
    QStringList expected = QStringList{"AbsPoint p", "AbsPoint q"} + planes;
    expected.sort();
    EXPECT_EQ(anyArgs, expected);
}

// The value and limit fields are checked as the focus leaves them: the
// message, then the focus back in the field at fault, except when the user
// is moving into the limit the value broke; Cancel checks nothing.
// Dropping a value or limit list down marks the object whose name is in the
// edit, whatever was chosen before, and none for a number.
TEST_F(ObjectDialogsTest, VariableListsDropDownOnTheNameInTheEdit) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 5 ;\nVariable len / 2 L ;\n"
                             "Variable wid / 3 L ;\nFormula f / { len * 2 } L ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("v")};
    QStringList marked;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CVariableDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        for (QComboBox *box : {dlg->Value(), dlg->High()}) {
            box->setCurrentIndex(box->findText(QStringLiteral("Variable len")));
            for (const char *text : {"len", "wid", "7", "f"}) {
                box->setEditText(QLatin1String(text));
                box->showPopup();
                const QModelIndex at = box->view()->currentIndex();
                marked << (at.isValid() && box->view()->selectionModel()->isSelected(at) ? at.data().toString()
                                                                                           : QStringLiteral("-"));
                box->hidePopup();
            }
        }
        d->reject();
    });
    const QStringList expected = {QStringLiteral("Variable len"), QStringLiteral("Variable wid"), QStringLiteral("-"),
                                  QStringLiteral("Formula f")};
    EXPECT_EQ(marked.join('|'), (expected + expected).join('|'));
}

TEST_F(ObjectDialogsTest, VariableFieldsAreCheckedWhenTheFocusLeavesThem) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 5 ;\nVariable len / 2 L ;\n"
                             "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("v")};
    struct Step {
        const char *value, *low, *high;
        int from, to;         // 0 value, 1 low, 2 high, 3 Cancel
        const char *message;  // "" for none
        int focusAfter;       // the field holding the focus afterwards
    };
    const Step steps[] = {
        {"5", "10", "", 0, 2, "Cannot set value of Variable below its lower limit.", 0},
        {"5", "10", "", 0, 1, "Cannot set value of Variable below its lower limit.", 1},
        {"3", "", "3", 0, 1, "", 1},
        {"len", "", "", 0, 2, "The object chosen for the value has different units.", 0},
        {"5", "", "abc", 2, 0,
         "Please enter a number, select a Variable or Formula object from the list or leave blank to indicate no "
         "limit.",
         2},
        {"5", "len", "", 1, 2, "The object chosen for the low limit has different units.", 1},
        {"5", "len", "", 1, 0, "The object chosen for the low limit has different units.", 0},
        {"x", "", "", 0, 3, "", 3},
    };
    QStringList told, focus;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CVariableDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        QWidget *cancel = Standard(dlg, QDialogButtonBox::Cancel);
        const std::array<QWidget *, 4> fields{dlg->Value(), dlg->Low(), dlg->High(), cancel};
        for (const Step &st : steps) {
            // Good texts while the focus goes to the field to leave, then
            // the texts of the step.
            dlg->Value()->setEditText(QStringLiteral("5"));
            dlg->Low()->setEditText(QString());
            dlg->High()->setEditText(QString());
            fields[size_t(st.from)]->setFocus();
            QTest::qWaitFor([&] { return fields[size_t(st.from)]->hasFocus(); }, 30000);
            QTest::qWait(20);
            dlg->Value()->setEditText(QString::fromLatin1(st.value));
            dlg->Low()->setEditText(QString::fromLatin1(st.low));
            dlg->High()->setEditText(QString::fromLatin1(st.high));
            messages.clear();
            fields[size_t(st.to)]->setFocus(Qt::TabFocusReason);
            QTest::qWait(50);
            told << MessageTexts().join(QLatin1Char('|'));
            int at = -1;
            for (int i = 0; i < 4; ++i)
                if (fields[size_t(i)]->hasFocus()) at = i;
            focus << QString::number(at);
        }
        dlg->Value()->setEditText(QStringLiteral("5"));
        dlg->Low()->setEditText(QString());
        dlg->High()->setEditText(QString());
        dlg->Value()->setFocus();
        dlg->reject();
    });
    QStringList wantTold, wantFocus;
    for (const Step &st : steps) {
        wantTold << QString::fromLatin1(st.message);
        wantFocus << QString::number(st.focusAfter);
    }
    EXPECT_EQ(told.join(QLatin1Char('\n')).toStdString(), wantTold.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(focus.join(QLatin1Char(' ')).toStdString(), wantFocus.join(QLatin1Char(' ')).toStdString());
}

// Apply builds a trial Formula to check the expression; the trial reports
// nothing to the document: no read error in its history, no record error
// left for the next command, and no object left in the model.
TEST_F(ObjectDialogsTest, TrialFormulaOfApplyReportsNothingToTheDocument) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable r / 2.5 ;\n"
                             "Formula f / { r * 2 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->TakeRecordError();
    const auto count = [&] {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) ++n;
        return n;
    };
    const int before = count();
    doc->Selection() = HandleList{Obj("f")};
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CFormulaDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        for (const char *text : {"r *", "nosuch + 1", "MIN(r)", "(r + 1", "r + 1)", "2 3"}) {
            dlg->Expression()->setText(QString::fromLatin1(text));
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Apply), Qt::LeftButton);
        }
        dlg->reject();
    });
    EXPECT_EQ(MessageTexts().size(), 6) << MessageTexts().join('|').toStdString();
    EXPECT_EQ(MessageTexts().value(1), QStringLiteral("Unrecognized object name in expression."));
    EXPECT_EQ(doc->TakeRecordError(), 0);
    EXPECT_EQ(count(), before);
    QFile history(doc->GetHistoryFileName());
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_FALSE(history.readAll().contains("Read error"));
}

TEST_F(ObjectDialogsTest, SupportLineSuspendsTheDialogUntilThePickIsAccepted) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("a"), Obj("b")};
    // Edit Attribute on a support line closes the dialog and waits.
    Choose(QStringLiteral("Create/Curve/Line"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Point1"), QString());
        EXPECT_FALSE(dlg->isVisible());
    });
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    kx_OBJ line = doc->Editor().Current()->working;
    // The view's pick delivers the objects; Accept reopens the dialog at
    // the field, which shows the picked point.
    EXPECT_TRUE(doc->Editor().DeliverPick(Obj("c")));
    QString shown;
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Point1 = "))) shown = list->item(i)->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(shown, QStringLiteral("Point1 = AbsPoint c"));
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_TRUE(kx_GetObjectFormatted(line));
}

// The name of an object that a waiting edit uses as a support is not
// asked for: the message says why and nothing else comes up.
TEST_F(ObjectDialogsTest, NameOfASupportOfAWaitingEditIsNotAsked) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("a"), Obj("b")};
    Choose(QStringLiteral("Create/Curve/Line"),
           [&](QDialog *dlg) { EditByLabel(dlg, QStringLiteral("Point1"), QString()); });
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    ASSERT_TRUE(doc->Editor().IsUsedByPendingEdit(Obj("b")));
    messages.clear();
    int prompts = 0;
    {
        CGenericEditDlg support(*doc, Obj("b"), true, frame);
        support.show();
        QTimer user;
        user.setInterval(5);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto *prompt = qobject_cast<CStringInputDlg *>(QApplication::activeModalWidget())) {
                ++prompts;
                prompt->Edit()->setText(QStringLiteral("b2"));
                QTest::mouseClick(Standard(prompt, QDialogButtonBox::Cancel), Qt::LeftButton);
            }
        });
        user.start();
        auto *list = support.findChild<QListWidget *>();
        list->setCurrentRow(0);
        ASSERT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Name = ")));
        QTest::mouseClick(Button(&support, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        user.stop();
        EXPECT_EQ(support.ChangeLevel(), 0);
    }
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("Can't edit name of support during re-entrant edit.")});
    EXPECT_NE(Obj("b"), nullptr);
    // The waiting edit goes on as before.
    EXPECT_TRUE(doc->Editor().DeliverPick(Obj("c")));
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"),
           [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton); });
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
}

// An integer the type refuses and a weight beyond the float range are told
// and asked again through the prompts, which then take a good value.
TEST_F(ObjectDialogsTest, RefusedIntegerAndWeightAreAskedAgain) {
    CVzfDoc *doc =
        OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nTabPoint t 12 1 / \"pts.txt\" 1 * ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("t")};
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Point no.  1 to --"), QStringLiteral("0"), {QStringLiteral("3")});
        EditByLabel(dlg, QStringLiteral("Weight"), QStringLiteral("1e39"), {QStringLiteral("-3e38")});
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const QStringList told = MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_EQ(told[0], QStringLiteral("0 is invalid integer value for TabPoint"));
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("Please enter a number"))) << told[1].toStdString();
    int32_t n = 0;
    kx_GetObjectInt(Obj("t"), 0, &n);
    EXPECT_EQ(n, 3);
    EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(Obj("t")), -3e38);
}

// Clicks in the wireframe view feed the edit that waits for supports: the
// status bar prompts for them, Accept puts the clicked points in the curve,
// Cancel leaves the curve as it was.
TEST_F(ObjectDialogsTest, ViewClicksFeedTheEditWaitingForSupports) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 120000));
    QElapsedTimer t;
    t.start();
    while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(view->IsComplete());
    auto at = [&](const char *name) {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(Obj(name), p));
        EXPECT_TRUE(view->Project(p, w));
        const double s = view->devicePixelRatioF();
        return QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    };
    // The points clicked lie apart on the screen, so each click is one pick.
    for (const char *x : {"a", "b", "c", "d"})
        for (const char *y : {"a", "b", "c", "d"})
            if (x < y) {
                ASSERT_GT((at(x) - at(y)).manhattanLength(), 12) << x << y;
            }
    auto supports = [&] {
        HandleList s;
        kx_OBJ k = Obj("k");
        for (int i = 0; i < kx_NUnrealSupports(k); ++i) {
            kx_OBJ o = nullptr;
            kx_GetObjectUnrealSup(k, i, &o);
            if (o) s.push_back(o);
        }
        return s;
    };
    auto waitForPick = [&] {
        doc->Selection() = HandleList{Obj("k")};
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            EditByLabel(dlg, QStringLiteral("Control points"), QString());
        });
        ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
        EXPECT_EQ(frame->StatusMessage().toStdString(), "Editing BCurve 'k': Select points or press Esc to cancel");
    };
    auto closeWithOk = [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); };

    const HandleList before = supports();
    ASSERT_EQ(HandleList(before.end() - 4, before.end()), (HandleList{Obj("a"), Obj("b"), Obj("c"), Obj("d")}));
    waitForPick();
    QTest::mouseClick(view, Qt::LeftButton, {}, at("d"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, at("c"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, at("a"));
    EXPECT_EQ(doc->Editor().Current()->supports, (HandleList{Obj("d"), Obj("c"), Obj("a")}));
    EXPECT_EQ(doc->Selection(), HandleList{Obj("k")}) << "the general set is not touched";
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"), closeWithOk);
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_FALSE(doc->IsSupportPickPending());
    HandleList after(before.begin(), before.end() - 4);
    for (const char *n : {"d", "c", "a"}) after.push_back(Obj(n));
    EXPECT_EQ(supports(), after);

    waitForPick();
    QTest::mouseClick(view, Qt::LeftButton, {}, at("b"));
    EXPECT_EQ(doc->Editor().Current()->supports, HandleList{Obj("b")});
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), closeWithOk);
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    EXPECT_FALSE(doc->IsSupportPickPending());
    EXPECT_EQ(supports(), after);
}

// A power that is no whole number or lies outside what the kernel keeps
// (a signed byte) is kept as typed; OK tells it with the standard message
// and stays open on that field. The powers are checked I, L, M, T.
TEST_F(ObjectDialogsTest, DimensionPowersStayInTheirStoredRange) {
    CAdvDimsDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    dlg.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg, 120000));
    auto *ok = dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    const auto type = [&](int i, const char *text) {
        QSpinBox *e = dlg.Edit(i);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QLatin1String(text));
    };
    // The spin box or the edit inside it holds the dialog's focus.
    const auto focusIn = [&](int i) {
        QWidget *f = dlg.focusWidget();
        return f && (f == dlg.Edit(i) || dlg.Edit(i)->isAncestorOf(f));
    };
    const char *const range = "Please enter an integer between -128 and 127.";
    const struct {
        int edit; // L, M, T, I
        const char *typed, *message;
    } refused[] = {
        {0, "200", range}, {1, "x1", "Please enter an integer."}, {2, "-129", range},
        {3, "1.5", "Please enter an integer."},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.typed);
        dlg.SetPowers({0, 0, 0, 0});
        messages.clear();
        type(r.edit, r.typed);
        EXPECT_EQ(dlg.Edit(r.edit)->cleanText(), QLatin1String(r.typed));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(MessageTexts(), QStringList{QLatin1String(r.message)});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(focusIn(r.edit));
        EXPECT_EQ(dlg.Edit(r.edit)->cleanText(), QLatin1String(r.typed));
    }
    // Two bad powers: I is told first.
    dlg.SetPowers({0, 0, 0, 0});
    messages.clear();
    type(0, "300");
    type(3, "abc");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Please enter an integer.")});
    EXPECT_TRUE(focusIn(3));
    // The ends of the range are taken.
    messages.clear();
    type(0, "127");
    type(1, "1");
    type(2, "-128");
    type(3, "1");
    QTest::keyClick(dlg.Edit(3), Qt::Key_Return);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.Powers(), (std::array<int, 4>{127, 1, -128, 1}));

    // The units text runs M, I, L, T together; the file's form reads back.
    std::array<int, 4> p{};
    ASSERT_TRUE(CAdvDimsDlg::ParseUnits(QStringLiteral("L^2 M T^-2"), p));
    EXPECT_EQ(p, (std::array<int, 4>{2, 1, -2, 0}));
    EXPECT_EQ(CAdvDimsDlg::UnitsText(p), QStringLiteral("ML^2T^-2"));
    EXPECT_EQ(CAdvDimsDlg::UnitsText({0, 1, -3, 1}), QStringLiteral("MIT^-3"));
    EXPECT_EQ(CAdvDimsDlg::UnitsText({0, 0, 0, 0}), QString());
    std::array<int, 4> back{};
    ASSERT_TRUE(CAdvDimsDlg::ParseUnits(CAdvDimsDlg::UnitsText(p), back));
    EXPECT_EQ(back, p);
    ASSERT_TRUE(CAdvDimsDlg::ParseUnits(QStringLiteral("MIT^-3"), back));
    EXPECT_EQ(back, (std::array<int, 4>{0, 1, -3, 1}));
    EXPECT_EQ(CAdvDimsDlg::RecordText(back), QStringLiteral("M T^-3 I"));
    EXPECT_FALSE(CAdvDimsDlg::ParseUnits(QStringLiteral("L^300"), p));
    EXPECT_FALSE(CAdvDimsDlg::ParseUnits(QStringLiteral("X"), p));
    EXPECT_FALSE(CAdvDimsDlg::ParseUnits(QStringLiteral("L^"), p));
    Shoot(&dlg, "dimensions_dialog.png");
}

TEST_F(ObjectDialogsTest, VariableDialogRefusesAValueBelowItsLimitAndTakesAReference) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable len / 2.5 L ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection().clear();
    Choose(QStringLiteral("Create/Variable"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CVariableDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->Value()->setEditText(QStringLiteral("5"));
        dlg->Low()->setEditText(QStringLiteral("10"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        // Choosing the item puts the object's name in the edit.
        dlg->Low()->setEditText(QString());
        const int item = dlg->Value()->findData(QStringLiteral("len"));
        ASSERT_GE(item, 0);
        EXPECT_EQ(dlg->Value()->itemText(item), QStringLiteral("Variable len"));
        dlg->Value()->setCurrentIndex(item);
        emit dlg->Value()->activated(item);
        EXPECT_EQ(dlg->Value()->currentText(), QStringLiteral("len"));
        QTest::mouseClick(dlg->Units()->Option(1), Qt::LeftButton); // Length
        Shoot(dlg, "variable_dialog.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().text, QStringLiteral("Cannot set value of Variable below its lower limit."));
    kx_OBJ v = doc->Selection().empty() ? nullptr : doc->Selection().front();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ReadVariableFields(v).value, QStringLiteral("len"));
    double value = 0.0;
    ASSERT_TRUE(kx_GetRealValue(v, &value));
    EXPECT_DOUBLE_EQ(value, 2.5);
}

// The Variable dialog as the user meets it on Edit/Attributes and
// Create/Variable: limits that are not set show empty and an emptied limit
// stores the extreme double; OK without a change writes nothing, a change
// of the user data one history line and one undo image; a locked Variable
// leaves only Locked, OK and Cancel; a Variable in error shows its number;
// Cancel of a new Variable leaves nothing behind.
TEST_F(ObjectDialogsTest, VariableDialogLimitsLockErrorAndWhatOkWrites) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 2.5 ;\n"
                             "Variable w / 3 L ( 1, 40 ) ;\nVariable x / 5 ( 0, 1 ) ;\nVariable len / 2 L ;\n"
                             "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    const auto lastHistory = [doc] {
        QFile f(doc->GetHistoryFileName());
        if (!f.open(QIODevice::ReadOnly)) return QString();
        const QStringList lines =
            QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    };
    const auto edit = [&](const char *name, std::function<void(CVariableDlg *)> inDialog) {
        doc->Selection() = HandleList{Obj(name)};
        bool opened = false;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
            auto *dlg = qobject_cast<CVariableDlg *>(d);
            opened = dlg != nullptr;
            if (!dlg) return d->reject();
            inDialog(dlg);
            if (dlg->isVisible()) dlg->reject();
        });
        EXPECT_TRUE(opened) << name;
    };
    int images = UndoImages(doc), lines = HistoryLines(doc);

    // No limits: both shown empty; OK with nothing changed writes nothing.
    QString low = QStringLiteral("?"), high = QStringLiteral("?");
    edit("v", [&](CVariableDlg *dlg) {
        low = dlg->Low()->currentText();
        high = dlg->High()->currentText();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(low, QString());
    EXPECT_EQ(high, QString());
    EXPECT_EQ(UndoImages(doc), images);
    EXPECT_EQ(HistoryLines(doc), lines);

    // The user data alone: one line naming the value, one undo image.
    edit("v", [&](CVariableDlg *dlg) {
        auto *userData = dlg->findChild<CEditUserData *>();
        ASSERT_NE(userData, nullptr);
        userData->setText(QStringLiteral("draft"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(QString::fromLatin1(kx_GetObjectRemark(Obj("v"))), QStringLiteral("draft"));
    EXPECT_EQ(UndoImages(doc), images + 1);
    EXPECT_EQ(HistoryLines(doc), lines + 1);
    EXPECT_TRUE(lastHistory().endsWith(QStringLiteral(" Edited Variable v  2.500000")))
        << lastHistory().toStdString();

    // The arrow key in the value's list puts the object's name alone in the
    // edit; the list never offers the Variable being edited.
    QString arrowed;
    QStringList offered;
    edit("v", [&](CVariableDlg *dlg) {
        for (int i = 0; i < dlg->Value()->count(); ++i)
            offered << dlg->Value()->itemText(i);
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        dlg->Value()->setFocus();
        QTest::keyClick(dlg->Value(), Qt::Key_Down);
        arrowed = dlg->Value()->currentText();
    });
    EXPECT_EQ(offered, QStringList({QStringLiteral("Variable len"), QStringLiteral("Variable w"),
                                    QStringLiteral("Variable x")}));

    // What OK refuses of the value and the limits, and a value equal to its
    // limit taken.
    struct Entry {
        const char *value, *low, *high, *refusal;
    };
    const Entry entries[] = {
        {"len", "", "", "The object chosen for the value has different units."},
        {"2.5", "w", "", "The object chosen for the low limit has different units."},
        {"2.5", "", "abc",
         "Please enter a number, select a Variable or Formula object from the list or leave blank to "
         "indicate no "
         "limit."},
        {"2.5", "", "2", "Cannot set value of Variable above its upper limit."},
        {"3", "", "3", ""},
    };
    for (const Entry &e : entries) {
        messages.clear();
        bool closed = false;
        edit("v", [&](CVariableDlg *dlg) {
            dlg->Value()->setEditText(QLatin1String(e.value));
            dlg->Low()->setEditText(QLatin1String(e.low));
            dlg->High()->setEditText(QLatin1String(e.high));
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
            closed = !dlg->isVisible();
        });
        EXPECT_EQ(MessageTexts().join('|'), QLatin1String(e.refusal))
            << e.value << " " << e.low << " " << e.high;
        EXPECT_EQ(closed, !*e.refusal) << e.value;
    }
    double three = 0.0;
    ASSERT_TRUE(kx_GetRealValue(Obj("v"), &three));
    EXPECT_EQ(three, 3.0);
    images = UndoImages(doc);
    lines = HistoryLines(doc);
    EXPECT_EQ(arrowed, QStringLiteral("len"));

    // Typed limits: a name of 16 characters, user data of 40 without a
    // double quote, a layer key that would pass 255 undone. Cancel keeps
    // the Variable as it was.
    QString typedName, typedData, typedLayer;
    edit("v", [&](CVariableDlg *dlg) {
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        dlg->Name()->setFocus();
        dlg->Name()->selectAll();
        QTest::keyClicks(dlg->Name(), QStringLiteral("abcdefghijklmnopq"));
        typedName = dlg->Name()->text();
        auto *userData = dlg->findChild<CEditUserData *>();
        userData->setFocus();
        userData->selectAll();
        QTest::keyClicks(userData, QStringLiteral("a\"b") + QString(45, QLatin1Char('x')));
        typedData = userData->text();
        QLineEdit *layer = dlg->Layer()->findChild<QLineEdit *>();
        layer->setFocus();
        layer->selectAll();
        QTest::keyClicks(layer, QStringLiteral("256"));
        typedLayer = layer->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(typedName, QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(typedData, QStringLiteral("ab") + QString(38, QLatin1Char('x')));
    EXPECT_EQ(typedLayer, QStringLiteral("25"));
    EXPECT_NE(Obj("v"), nullptr);

    // Other...: Cancel keeps the units; OK sets the four powers, and none of
    // the five common choices stays checked.
    QString afterCancel = QStringLiteral("?"), afterOk;
    bool noneAfterCancel = false, noCommonChoice = false;
    edit("v", [&](CVariableDlg *dlg) {
        const auto other = [&](std::array<int, 4> powers, bool ok) {
            QTimer::singleShot(0, [powers, ok] {
                auto *dims = qobject_cast<CAdvDimsDlg *>(QApplication::activeModalWidget());
                if (!dims) return;
                for (int i = 0; i < 4; ++i)
                    dims->Edit(i)->setValue(powers[size_t(i)]);
                if (ok)
                    dims->accept();
                else
                    dims->reject();
            });
            QTest::mouseClick(Button(dlg, QStringLiteral("Other")), Qt::LeftButton);
        };
        other({3, 0, 0, 0}, false);
        afterCancel = dlg->Units()->text();
        noneAfterCancel = dlg->Units()->Option(0)->isChecked();
        other({0, 1, -3, 1}, true);
        afterOk = dlg->Units()->text();
        noCommonChoice = true;
        for (int k = 0; k < 5; ++k)
            noCommonChoice = noCommonChoice && !dlg->Units()->Option(k)->isChecked();
    });
    EXPECT_EQ(afterCancel, QString());
    EXPECT_TRUE(noneAfterCancel);
    std::array<int, 4> powers{};
    ASSERT_TRUE(CAdvDimsDlg::ParseUnits(afterOk, powers)) << afterOk.toStdString();
    EXPECT_EQ(powers, (std::array<int, 4>{0, 1, -3, 1})) << afterOk.toStdString();
    EXPECT_EQ(afterOk, QStringLiteral("MIT^-3"));
    EXPECT_TRUE(noCommonChoice);

    // An emptied low limit is the lowest double, a constant.
    edit("w", [&](CVariableDlg *dlg) {
        EXPECT_FALSE(dlg->Low()->currentText().isEmpty());
        dlg->Low()->setEditText(QString());
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    s_RealSupItem item{};
    ASSERT_EQ(kx_GetObjectRealSupUsingPattern(Obj("w"), 1, &item), 0);
    EXPECT_EQ(item.kind, KXRS_LITERAL);
    EXPECT_EQ(item.value.real, -DBL_MAX);
    EXPECT_EQ(ReadVariableFields(Obj("w")).low, QString());

    // Locked: every field off, Locked, OK and Cancel on.
    kx_SetObjectLocked(Obj("v"), 1);
    QStringList on;
    edit("v", [&](CVariableDlg *dlg) {
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            if (!w->isVisible() || !w->isEnabledTo(dlg)) continue;
            // The edit inside a combo or a spin box is counted as its box.
            if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget()) ||
                                                 qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
                continue;
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                on << b->text();
            else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                     qobject_cast<QAbstractSpinBox *>(w))
                on << QString::fromLatin1(w->metaObject()->className());
        }
        Shoot(dlg, "variable_dialog_locked.png");
    });
    on.sort();
    EXPECT_EQ(on, QStringList({QStringLiteral("Cancel"), QStringLiteral("Locked"), QStringLiteral("OK")}));

    // A Variable in error shows its number in red.
    QString errorText;
    bool errorShown = false;
    edit("x", [&](CVariableDlg *dlg) {
        errorShown = dlg->ErrorText()->isVisible();
        errorText = dlg->ErrorText()->text();
        Shoot(dlg, "variable_dialog_error.png");
    });
    ASSERT_NE(kx_GetObjectError(Obj("x")), 0);
    EXPECT_TRUE(errorShown);
    EXPECT_EQ(errorText, QStringLiteral("Error %1").arg(kx_GetErrorNumber(kx_GetObjectError(Obj("x")))));

    // Cancel of a new Variable: the model is as it was.
    const QString saved = Path(QStringLiteral("variable_saved.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    const QByteArray before = ReadAll(saved);
    images = UndoImages(doc);
    doc->Selection().clear();
    Choose(QStringLiteral("Create/Variable"), [&](QDialog *d) {
        ASSERT_NE(qobject_cast<CVariableDlg *>(d), nullptr);
        QTest::mouseClick(Standard(d, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    EXPECT_EQ(ReadAll(saved), before);
    EXPECT_EQ(UndoImages(doc), images);
}

TEST_F(ObjectDialogsTest, RealGridOffersObjectsOfTheRowsUnitsAndShowsTheirValues) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 1 2 3 ;\n"
                             "Variable len / 2.5 L ;\nVariable ratio / 0.5 ;\nFormula f / { len * 2 } L ;\n"
                             "Formula area / { len * len } L^2 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const std::vector<RealRow> rows = {{QStringLiteral("1"), true}, {QStringLiteral("2"), true},
                                       {QStringLiteral("3"), true}};
    CEditRealDlg dlg(Obj("a"), QStringLiteral("a"), rows, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    dlg.SetLengthPowers({1, 1, 1});
    dlg.SetValueFormat(QStringLiteral("%.3f"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    QTableWidget *grid = dlg.Grid();
    EXPECT_EQ(grid->verticalHeaderItem(2)->text(), QStringLiteral("Z"));
    // Only objects of length units; the dimensionless and the area are left out.
    const std::vector<std::pair<QString, QString>> offered = {{QStringLiteral("Variable len"), QStringLiteral("len")},
                                                               {QStringLiteral("Formula f"), QStringLiteral("f")}};
    EXPECT_EQ(dlg.Candidates(1), offered);
    EXPECT_FALSE(dlg.ValueColumnShown());

    // Choosing "Formula f" in the row's drop-down stores the name and shows the values.
    grid->setCurrentCell(1, 0);
    grid->editItem(grid->item(1, 0));
    auto *combo = grid->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Formula f")));
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("f"));
    ASSERT_TRUE(dlg.ValueColumnShown());
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("5.000"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("1"));
    EXPECT_FALSE(grid->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid->item(1, 1)->background().color(), QColor(192, 192, 192));
    Shoot(&dlg, "real_grid_value_column.png");
    // Every row a number again: the value column goes.
    grid->item(1, 0)->setText(QStringLiteral("2.5"));
    EXPECT_FALSE(dlg.ValueColumnShown());
    const std::vector<RealRow> back = dlg.Rows();
    EXPECT_EQ(back[1].text, QStringLiteral("2.5"));
}

// Each real's kind in its type's letters: 1 a length, 0 a plain number,
// 255 a curvature; a real of the variable list takes the list's letter.
// The table of a point's location offers only objects of length units and
// is a plain number cell when the model holds none.
TEST_F(ObjectDialogsTest, RealRowsOfferObjectsOfTheirOwnUnitsOnly) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 1 2 3 ;\n"
                             "Variable ratio / 0.5 ;\nKnotList kn / { 0 0.5 1 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const struct {
        const char *object;
        int n, kind;
    } kinds[] = {{"a", 1, 1}, {"a", 3, 1}, {"a", 4, 0}, {"kn", 1, 0}, {"kn", 9, 0}};
    for (const auto &k : kinds)
        EXPECT_EQ(RealKindOfPattern(Obj(k.object), k.n), k.kind) << k.object << k.n;
    EXPECT_EQ(HasRealOfLengthPower(Obj("a"), 0), 1);
    EXPECT_EQ(HasRealOfLengthPower(Obj("a"), 1), 0);
    EXPECT_EQ(HasRealOfLengthPower(Obj("ratio"), 0), 0); // not itself

    // The editor a location row opens: a drop-down only with a length object.
    const auto locationEditor = [&](QStringList &offered) {
        bool combo = false, plain = false;
        doc->Selection() = HandleList{Obj("a")};
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Location"))) list->setCurrentRow(i);
            QTimer::singleShot(0, [&] {
                auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
                ASSERT_NE(table, nullptr);
                QTableWidget *grid = table->Grid();
                grid->setCurrentCell(1, 0);
                grid->editItem(grid->item(1, 0));
                QWidget *editor = grid->indexWidget(grid->model()->index(1, 0));
                combo = qobject_cast<QComboBox *>(editor) != nullptr;
                plain = qobject_cast<QLineEdit *>(editor) != nullptr;
                if (auto *c = qobject_cast<QComboBox *>(editor))
                    for (int i = 0; i < c->count(); ++i)
                        offered << c->itemText(i);
                table->reject();
            });
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            dlg->reject();
        });
        return std::make_pair(combo, plain);
    };
    QStringList offered;
    EXPECT_EQ(locationEditor(offered), std::make_pair(false, true));
    EXPECT_TRUE(offered.isEmpty());
    // The Variable given length units: now offered in a drop-down.
    s_UnitDimensions length{};
    length.power[KXUD_L] = 1;
    ASSERT_EQ(kx_SetRealUnitDimensions(Obj("ratio"), length), 0);
    EXPECT_EQ(HasRealOfLengthPower(Obj("a"), 1), 1);
    EXPECT_EQ(locationEditor(offered), std::make_pair(true, false));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Variable ratio")});
}

// A table opened on a row that already names a length-valued Formula
// shows the value column at once, with the Formula's value (2 x 2.5 mm),
// as the table of a location read from a millimetre model.
TEST_F(ObjectDialogsTest, RealGridOpenedOnANamedFormulaShowsItsValueAtOnce) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: mm g\nBeginModel;\nVariable len / 2.5 L ;\n"
                             "Formula f / { len * 2 } L ;\nAbsPoint q 12 1 / f 1.25 -7 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Obj("q"), nullptr);
    ASSERT_EQ(kx_GetObjectError(Obj("q")), 0);
    bool shown = false, seen = false;
    QString value, first;
    doc->Selection() = HandleList{Obj("q")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Location"))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(table, nullptr);
            seen = true;
            shown = table->ValueColumnShown();
            first = table->Grid()->item(0, 0) ? table->Grid()->item(0, 0)->text() : QString();
            if (shown && table->Grid()->item(0, 1)) value = table->Grid()->item(0, 1)->text();
            table->reject();
        });
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        dlg->reject();
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(first, QStringLiteral("f"));
    EXPECT_TRUE(shown);
    double v = 0;
    EXPECT_TRUE(ParseStrictReal(value, v)) << value.toStdString();
    EXPECT_DOUBLE_EQ(v, 5.0) << value.toStdString();
}

// The Knots table of a KnotList, its cells edited with keys. With a
// dimensionless Variable in the model the cells are drop-downs: a refused
// text is told and the cell opens again on the text it began with, with no
// value column; Escape puts that text back, checked again without a word; a
// name of other units (a mass) is refused as the drop-down does not offer
// it; a name it offers is taken and its value shown. Without objects of
// the cells' units the cells take numbers only: a name is "Please enter a
// number." and the cell opens again on the text as typed.
TEST_F(ObjectDialogsTest, RealGridRefusalsReopenOnTheStartingTextAndNamesFollowTheDropDown) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable ratio / 0.5 ;\n"
                             "Variable mass / 2 M ;\nKnotList kn / { 0 0.2 1 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    const QString anyNumber = QStringLiteral("Please enter a number or select a Variable or Formula object from the list.");
    // Opens the Knots table of kn and runs `inTable` in it; then OK.
    auto knots = [&](const std::function<void(CEditRealDlg *)> &inTable) {
        doc->Selection() = HandleList{Obj("kn")};
        bool ran = false;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Knots ("))) list->setCurrentRow(i);
            QTimer::singleShot(0, [&] {
                auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
                if (table) {
                    ran = true;
                    inTable(table);
                    if (table->isVisible()) table->reject();
                }
            });
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
            if (dlg->isVisible()) dlg->reject();
        });
        EXPECT_TRUE(ran);
    };
    auto editorOf = [](CEditRealDlg *t, int row) { return t->Grid()->indexWidget(t->Grid()->model()->index(row, 0)); };
    auto lineOf = [&](CEditRealDlg *t, int row) -> QLineEdit * {
        QWidget *e = editorOf(t, row);
        if (auto *c = qobject_cast<QComboBox *>(e)) return c->lineEdit();
        return qobject_cast<QLineEdit *>(e);
    };
    // Types text over row 1's cell and ends the edit with Return.
    auto type = [&](CEditRealDlg *t, const QString &text) {
        QTableWidget *grid = t->Grid();
        grid->setCurrentCell(1, 0);
        grid->editItem(grid->item(1, 0));
        QLineEdit *line = lineOf(t, 1);
        if (!line) return false;
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        return true;
    };
    // The editor of row 1 open again after a refusal.
    auto reopened = [&](CEditRealDlg *t, size_t told) {
        return QTest::qWaitFor([&] { return messages.size() == told && lineOf(t, 1); }, 60000);
    };

    knots([&](CEditRealDlg *t) {
        QTableWidget *grid = t->Grid();
        ASSERT_TRUE(t->RowOffersObjects(1));
        const QString start = grid->item(1, 0)->text();
        ASSERT_TRUE(start.startsWith(QStringLiteral("0.2"))) << start.toStdString();
        messages.clear();
        ASSERT_TRUE(type(t, QStringLiteral("1.5.2")));
        ASSERT_TRUE(reopened(t, 1));
        EXPECT_EQ(messages[0].text, anyNumber);
        EXPECT_EQ(lineOf(t, 1)->text(), start);
        EXPECT_FALSE(t->ValueColumnShown());
        // Escape: the starting text stays, checked without a word.
        QTest::keyClick(lineOf(t, 1), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editorOf(t, 1); }, 60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->item(1, 0)->text(), start);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_FALSE(t->ValueColumnShown());
        // A Variable in mass units is not offered for a knot: refused.
        EXPECT_EQ(t->Candidates(1), (std::vector<std::pair<QString, QString>>{
                                        {QStringLiteral("Variable ratio"), QStringLiteral("ratio")}}));
        ASSERT_TRUE(type(t, QStringLiteral("mass")));
        ASSERT_TRUE(reopened(t, 2));
        EXPECT_EQ(messages[1].text, anyNumber);
        EXPECT_EQ(lineOf(t, 1)->text(), start);
        QTest::keyClick(lineOf(t, 1), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editorOf(t, 1); }, 60000));
        // The dimensionless Variable is taken, and its value shown.
        ASSERT_TRUE(type(t, QStringLiteral("ratio")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editorOf(t, 1); }, 60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.size(), 2u);
        EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("ratio"));
        ASSERT_TRUE(t->ValueColumnShown());
        EXPECT_TRUE(grid->item(1, 1)->text().startsWith(QStringLiteral("0.5"))) << grid->item(1, 1)->text().toStdString();
        QTest::mouseClick(t->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(t->isVisible());
    });
    // The model read back: the knot list's record names the Variable.
    const QString saved = Path(QStringLiteral("knots_saved.vz2"));
    auto knotLine = [&] {
        EXPECT_TRUE(doc->OnSaveDocument(saved));
        const QByteArray text = ReadAll(saved);
        const qsizetype at = text.indexOf("KnotList kn");
        return at < 0 ? QByteArray() : text.mid(at, text.indexOf(';', at) - at);
    };
    const QByteArray taken = knotLine();
    EXPECT_TRUE(taken.contains("{ 0.00000000 ratio 1.00000000 }")) << taken.constData();

    // The Variable given length units: no object of the knots' units is
    // left, and the cells take numbers only.
    s_UnitDimensions length{};
    length.power[KXUD_L] = 1;
    ASSERT_EQ(kx_SetRealUnitDimensions(Obj("ratio"), length), 0);
    knots([&](CEditRealDlg *t) {
        ASSERT_FALSE(t->RowOffersObjects(1));
        messages.clear();
        ASSERT_TRUE(type(t, QStringLiteral("mass")));
        ASSERT_TRUE(reopened(t, 1));
        EXPECT_EQ(messages[0].text, QStringLiteral("Please enter a number."));
        EXPECT_EQ(lineOf(t, 1)->text(), QStringLiteral("mass"));
        EXPECT_FALSE(t->ValueColumnShown());
        // OK refuses it again; the table stays.
        QTest::mouseClick(t->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(t->isVisible());
    });
    EXPECT_EQ(knotLine(), taken);
}

// A table of reals confirmed by OK as it was shown keeps every digit of the
// values it shows rounded (a location to the model's places, knots to six
// decimals); a value typed there is taken as typed.
TEST_F(ObjectDialogsTest, RealTableConfirmedAsShownKeepsTheValues) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                             "AbsPoint a 12 1 / 1.23456 2.00049 3 ;\nKnotList kn / { 0 0.123456789 1 } ;\n"
                             "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    const struct {
        const char *object, *line;
        int row;
        const char *typed; // null: OK on the table as shown
        std::vector<double> kept;
    } cases[] = {
        {"a", "Location", 1, nullptr, {1.23456, 2.00049, 3}},
        {"kn", "Knots (", 1, nullptr, {0, 0.123456789, 1}},
        {"a", "Location", 1, "2.5", {1.23456, 2.5, 3}},
    };
    for (const auto &c : cases) {
        doc->Selection() = HandleList{Obj(c.object)};
        QStringList shown;
        Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QLatin1String(c.line))) list->setCurrentRow(i);
            QTimer::singleShot(0, [&] {
                auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
                ASSERT_NE(table, nullptr);
                for (int i = 0; i < table->Grid()->rowCount(); ++i)
                    shown << table->Grid()->item(i, 0)->text();
                if (c.typed) table->Grid()->item(c.row, 0)->setText(QLatin1String(c.typed));
                QTest::mouseClick(table->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
                if (table->isVisible()) table->reject();
            });
            QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
            if (dlg->isVisible()) dlg->reject();
        });
        ASSERT_EQ(shown.size(), int(c.kept.size())) << c.object;
        for (size_t i = 0; i < c.kept.size(); ++i) {
            double v = 0.0;
            kx_GetObjectReal(Obj(c.object), int(i), &v);
            EXPECT_DOUBLE_EQ(v, c.kept[i]) << c.object << " " << i << " shown " << shown[int(i)].toStdString();
        }
    }
}

TEST_F(ObjectDialogsTest, ListOfRealsIsEditedAsATable) {
    CVzfDoc *doc = OpenModel(kEmptyModel);
    ASSERT_NE(doc, nullptr);
    doc->Selection().clear();
    QString shownAfter;
    Choose(QStringLiteral("Create/Knotlist/KnotList"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Knots ("))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(table, nullptr);
            QTableWidget *grid = table->Grid();
            EXPECT_EQ(grid->rowCount(), 2); // 0 and 1 from the creation
            grid->setCurrentCell(1, 0);
            table->InsertRow();
            grid->item(1, 0)->setText(QStringLiteral("abc"));
            QTest::mouseClick(table->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_TRUE(table->isVisible()); // refused
            grid->item(1, 0)->setText(QStringLiteral("0.25"));
            Shoot(table, "real_table_dialog.png");
            QTest::mouseClick(table->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (table->isVisible()) table->reject();
        });
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Knots ("))) shownAfter = list->item(i)->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_FALSE(messages.empty());
    // No object of the knots' units in the model: the cells take numbers
    // only.
    EXPECT_EQ(messages.front().text, QStringLiteral("Please enter a number."));
    EXPECT_EQ(shownAfter, QStringLiteral("Knots (3)"));
    ASSERT_FALSE(doc->Selection().empty());
    kx_OBJ kn = doc->Selection().front();
    EXPECT_EQ(kx_NRealsAndRealSups(kn), 3);
    double v = 0.0;
    kx_GetObjectReal(kn, 1, &v);
    EXPECT_DOUBLE_EQ(v, 0.25);
}

// The numbered table: Insert puts the mean of the neighbours before the
// focus row (0 before the first row) in the value format and renumbers;
// Delete never takes the last row and is off once one row is left; the
// labelled table has neither button.
TEST_F(ObjectDialogsTest, RealTableInsertsMeansAndKeepsOneRow) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable ratio / 0.5 ;\nKnotList kn / { 1 2 4 } ;\n"
        "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    const std::vector<RealRow> rows = {
        {QStringLiteral("1"), true}, {QStringLiteral("2"), true}, {QStringLiteral("4"), true}};
    CEditRealDlg dlg(Obj("kn"), QStringLiteral("Knots"), rows);
    dlg.SetValueFormat(QStringLiteral("%.3f"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    QTableWidget *grid = dlg.Grid();
    const auto texts = [grid] {
        QStringList out;
        for (int i = 0; i < grid->rowCount(); ++i)
            out << grid->verticalHeaderItem(i)->text() + QLatin1Char(':') + grid->item(i, 0)->text();
        return out;
    };
    // Down ends the edit of a row and edits the row below; it does not
    // pick an object from the row's list.
    const auto editorAt = [grid](int row) {
        return qobject_cast<QComboBox *>(grid->indexWidget(grid->model()->index(row, 0)));
    };
    grid->setCurrentCell(0, 0);
    grid->editItem(grid->item(0, 0));
    ASSERT_NE(editorAt(0), nullptr);
    ASSERT_GT(editorAt(0)->count(), 0); // the Variable is offered
    editorAt(0)->lineEdit()->selectAll();
    QTest::keyClicks(editorAt(0)->lineEdit(), QStringLiteral("1.5"));
    QTest::keyClick(editorAt(0), Qt::Key_Down);
    for (int i = 0; i < 100000 && !editorAt(1); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("1.5"));
    ASSERT_NE(editorAt(1), nullptr);
    QTest::keyClick(editorAt(1), Qt::Key_Escape);
    QCoreApplication::processEvents();
    grid->item(0, 0)->setText(QStringLiteral("1"));

    QPushButton *insert = Button(&dlg, QStringLiteral("Insert"));
    QPushButton *remove = Button(&dlg, QStringLiteral("Delete"));
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(remove, nullptr);
    grid->setCurrentCell(2, 0);
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList({QStringLiteral("1:1"), QStringLiteral("2:2"), QStringLiteral("3:3.000"),
                                    QStringLiteral("4:4")}));
    EXPECT_EQ(grid->currentRow(), 2);
    grid->setCurrentCell(0, 0);
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0.000"));
    EXPECT_EQ(grid->rowCount(), 5);
    for (int i = 0; i < 10 && grid->rowCount() > 1; ++i)
        QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(remove->isEnabled());
    dlg.DeleteRow();
    EXPECT_EQ(grid->rowCount(), 1);
    Shoot(&dlg, "real_table_one_row.png");

    // A text that is no number and names no object is refused as its edit
    // ends, and the same cell is edited again; an edit left for Cancel is
    // not checked.
    const auto editorOf = [grid] {
        return qobject_cast<QComboBox *>(grid->indexWidget(grid->model()->index(0, 0)));
    };
    const auto typeInto = [&](const QString &text) {
        grid->setCurrentCell(0, 0);
        grid->editItem(grid->item(0, 0));
        QComboBox *editor = editorOf();
        if (!editor) return false;
        editor->lineEdit()->selectAll();
        QTest::keyClicks(editor->lineEdit(), text);
        return true;
    };
    messages.clear();
    ASSERT_TRUE(typeInto(QStringLiteral("1.5.2")));
    QTest::keyClick(editorOf(), Qt::Key_Return);
    for (int i = 0; i < 100000 && messages.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral(
                  "Please enter a number or select a Variable or Formula object from the list.")});
    EXPECT_NE(editorOf(), nullptr); // the cell is edited again
    messages.clear();
    ASSERT_TRUE(typeInto(QStringLiteral("abc")));
    QTest::mouseClick(Standard(&dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(messages.empty()) << MessageTexts().join('|').toStdString();

    CEditRealDlg labelled(Obj("kn"), QStringLiteral("Point"), rows,
                          {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    labelled.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&labelled, 120000));
    EXPECT_EQ(Button(&labelled, QStringLiteral("Insert")), nullptr);
    EXPECT_EQ(Button(&labelled, QStringLiteral("Delete")), nullptr);
    labelled.reject();
}

// Insert takes the value a neighbour names (a Variable) for the mean, not
// 0; a locked first row gets nothing before it and a locked last row is
// not deleted; Delete on the last row moves the focus to the new last row.
TEST_F(ObjectDialogsTest, RealTableMeansNamedValuesAndKeepsLockedRows) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable ratio / 0.5 ;\nKnotList kn / { 1 2 4 } ;\n"
        "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    const std::vector<RealRow> rows = {
        {QStringLiteral("0"), true}, {QStringLiteral("ratio"), false}, {QStringLiteral("4"), true},
        {QStringLiteral("1"), true}};
    CEditRealDlg dlg(Obj("kn"), QStringLiteral("Knots"), rows);
    dlg.SetValueFormat(QStringLiteral("%.4f"));
    dlg.LockRow(0);
    dlg.LockRow(3);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    QTableWidget *grid = dlg.Grid();
    QPushButton *insert = Button(&dlg, QStringLiteral("Insert"));
    QPushButton *remove = Button(&dlg, QStringLiteral("Delete"));
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(remove, nullptr);
    const auto column = [grid] {
        QStringList out;
        for (int i = 0; i < grid->rowCount(); ++i)
            out << grid->item(i, 0)->text();
        return out;
    };
    // Before the named row: (0 + 0.5) / 2; after it: (0.5 + 4) / 2.
    grid->setCurrentCell(1, 0);
    QTest::mouseClick(insert, Qt::LeftButton);
    grid->setCurrentCell(3, 0);
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(column(), (QStringList{"0", "0.2500", "ratio", "2.2500", "4", "1"}));
    // The locked first row: Insert is off and does nothing.
    grid->setCurrentCell(0, 0);
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    dlg.InsertRow();
    // The locked last row stays.
    grid->setCurrentCell(5, 0);
    EXPECT_FALSE(remove->isEnabled());
    dlg.DeleteRow();
    EXPECT_EQ(grid->rowCount(), 6);
    // Delete on the row before the last: the focus goes to the row that
    // takes its place.
    grid->setCurrentCell(4, 0);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(column(), (QStringList{"0", "0.2500", "ratio", "2.2500", "1"}));
    EXPECT_EQ(grid->currentRow(), 4);
    EXPECT_FALSE(remove->isEnabled());
    dlg.reject();
}

// A numbered table with a maximum row count is no taller than that many
// rows, and Insert is off whenever it holds that many: at opening, after
// an Insert, on a move to another row; a Delete turns it on again. An
// offset surface (one offset, or one at each corner) opens its offsets with
// a maximum of four.
TEST_F(ObjectDialogsTest, RealTableStopsInsertingAtItsMaximumRowCount) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nKnotList kn / { 1 2 3 4 5 } ;\n"
                             "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
                             "AbsPoint c 12 1 / 10 4 0 ;\nAbsPoint d 12 1 / 0 4 2 ;\n"
                             "BSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;\n"
                             "OffsetSurf os 1 3 8x4 8x4 0 / s { 0.1 0.2 0.3 0.4 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    std::vector<RealRow> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({QString::number(i), true});
    CEditRealDlg dlg(Obj("kn"), QStringLiteral("Knots"), rows);
    dlg.SetMaximumRows(5);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    QTableWidget *grid = dlg.Grid();
    QPushButton *insert = Button(&dlg, QStringLiteral("Insert"));
    QPushButton *remove = Button(&dlg, QStringLiteral("Delete"));
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(remove, nullptr);
    // Five rows fit the grid, a sixth would not.
    EXPECT_EQ(grid->viewport()->height() / grid->rowHeight(0), 5);
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    const auto clickRow = [grid](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    };
    clickRow(2);
    ASSERT_EQ(grid->currentRow(), 2);
    EXPECT_FALSE(insert->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_TRUE(insert->isEnabled());
    clickRow(0);
    EXPECT_TRUE(insert->isEnabled());
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_FALSE(insert->isEnabled());
    // Asked directly, the table still keeps to its maximum.
    dlg.InsertRow();
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->viewport()->height() / grid->rowHeight(0), 5);
    dlg.reject();

    // Through the object dialog: the offsets of an offset surface.
    doc->Selection() = HandleList{Obj("os")};
    bool seen = false;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Offsets ("))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(table, nullptr);
            seen = true;
            EXPECT_EQ(table->MaximumRows(), 4);
            EXPECT_EQ(table->Grid()->rowCount(), 4);
            QPushButton *more = Button(table, QStringLiteral("Insert"));
            ASSERT_NE(more, nullptr);
            EXPECT_FALSE(more->isEnabled());
            table->reject();
        });
        QTest::mouseClick(Button(d, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        d->reject();
    });
    EXPECT_TRUE(seen);
}

} // namespace

namespace {

// The texts of the generic dialog's list.
QStringList ListLines(QDialog *dlg) {
    QStringList lines;
    auto *list = dlg->findChild<QListWidget *>();
    for (int i = 0; list && i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

const QByteArray kLinesModel =
    "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
    "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
    "AbsPoint d 12 1 / 0 4 2 ;\nVariable len / 2.5 L ;\nAbsPoint q 12 1 / len 1.25 0 ;\n"
    "ExpRelabel r / 1 0.5 ;\nExpRelabel r2 / 1 0.5 ;\n"
    "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
    "BSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;\nEndModel;\n";

} // namespace

// Through Edit/Attributes: a point shows one Location line in place of its
// coordinates; a curve its divisions, relabel line, list header and one
// line per control point; a surface its divisions and orientation; a mesh
// made by Create its three list headers. Editing the new lines changes the
// object with one undo image; bad values get their messages.
TEST_F(ObjectDialogsTest, GenericDialogShowsEveryLineKind) {
    CVzfDoc *doc = OpenModel(kLinesModel);
    ASSERT_NE(doc, nullptr);
    for (const char *n : {"a", "q", "r", "r2", "k", "s"}) ASSERT_NE(Obj(n), nullptr) << n;
    const int places = kx_GetModelPlaces(doc->Model());
    ASSERT_GE(places, 3);
    auto attributes = [&](const char *name, std::function<void(QDialog *)> inDialog) {
        doc->Selection() = HandleList{Obj(name)};
        Choose(QStringLiteral("Edit/Objects/Attributes"), std::move(inDialog));
    };

    // A point: one Location line, no X, Y or Z lines; a real supplied by a
    // Variable shows the Variable's name.
    QStringList point, supplied;
    attributes("b", [&](QDialog *dlg) {
        point = ListLines(dlg);
        Shoot(dlg, "generic_dialog_point.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    attributes("q", [&](QDialog *dlg) {
        supplied = ListLines(dlg);
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    ASSERT_EQ(point.size(), 7) << point.join('|').toStdString();
    EXPECT_EQ(point[0], QStringLiteral("Name = b"));
    EXPECT_EQ(point[1], QStringLiteral("User data = "));
    EXPECT_TRUE(point[2].startsWith(QStringLiteral("Layer = ")));
    EXPECT_TRUE(point[3].startsWith(QStringLiteral("Weight = ")));
    EXPECT_TRUE(point[4].startsWith(QStringLiteral("Color = ")));
    EXPECT_EQ(point[5], QStringLiteral("Visibility = 1"));
    EXPECT_EQ(point[6], QStringLiteral("Location = (10.000,0.000,0.000)"));
    EXPECT_EQ(supplied.last(), QStringLiteral("Location = ( len,1.250,0.000)"));

    // A real of a template line supplied by a Variable: its name and value.
    kx_OBJ r2 = doc->Editor().MakeWorkingCopy(Obj("r2"));
    s_RealSupItem byLen{};
    byLen.kind = KXRS_REAL_SUPPORT;
    byLen.value.obj = Obj("len");
    ASSERT_EQ(kx_SetObjectRealSupUsingPattern(r2, 0, &byLen), 0);
    {
        CGenericEditDlg dlg(*doc, r2, false);
        EXPECT_TRUE(ListLines(&dlg).contains(QStringLiteral("k-coeff. = len (2.500000)")))
            << ListLines(&dlg).join('|').toStdString();
    }
    kx_ObjectDestroy(r2);

    // The point's location and weight edited; a bad weight gets the number
    // message and the prompt again.
    int images = UndoImages(doc);
    messages.clear();
    attributes("b", [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Location"), QStringLiteral("1 2 3"));
        EditByLabel(dlg, QStringLiteral("Weight"), QStringLiteral("abc"), {QStringLiteral("2.5")});
        EXPECT_EQ(ListLines(dlg)[6], QStringLiteral("Location = (1.000,2.000,3.000)"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    double p[3] = {0, 0, 0};
    ASSERT_TRUE(kx_EvalPoint(Obj("b"), p));
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(Obj("b")), 2.5);
    EXPECT_EQ(MessageTexts().size(), 1u) << MessageTexts().join('|').toStdString();
    EXPECT_EQ(UndoImages(doc), images + 1);

    // A curve: divisions, relabel, list header and one line per element;
    // Edit Attribute on an element line changes nothing.
    QStringList curve;
    attributes("k", [&](QDialog *dlg) {
        curve = ListLines(dlg);
        auto *list = dlg->findChild<QListWidget *>();
        list->setCurrentRow(int(curve.indexOf(QStringLiteral("   AbsPoint b"))));
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(ListLines(dlg), curve);
        Shoot(dlg, "generic_dialog_bcurve.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    const int header = int(curve.indexOf(QStringLiteral("Control points (4)")));
    ASSERT_GE(header, 0) << curve.join('|').toStdString();
    EXPECT_EQ(curve.mid(header + 1, 4), (QStringList{QStringLiteral("   AbsPoint a"), QStringLiteral("   AbsPoint b"),
                                                       QStringLiteral("   AbsPoint c"), QStringLiteral("   AbsPoint d")}));
    EXPECT_TRUE(curve.contains(QStringLiteral("Divisions = 8x2")));
    EXPECT_EQ(curve.filter(QStringLiteral("Relabel = ")).size(), 1);

    // The relabel line hands over to a pick in the views; the picked
    // relabel is the curve's first support after OK.
    attributes("k", [&](QDialog *dlg) { EditByLabel(dlg, QStringLiteral("Relabel"), QString()); });
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    EXPECT_TRUE(doc->Editor().DeliverPick(Obj("r")));
    QStringList reopened;
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"), [&](QDialog *dlg) {
        reopened = ListLines(dlg);
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(reopened.contains(QStringLiteral("Relabel = ExpRelabel r"))) << reopened.join('|').toStdString();
    kx_OBJ relabel = nullptr;
    kx_GetObjectUnrealSup(Obj("k"), 0, &relabel);
    EXPECT_EQ(relabel, Obj("r"));
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);

    // A surface: divisions and orientation; 2 is refused, 1 is stored.
    images = UndoImages(doc);
    messages.clear();
    QStringList surface;
    attributes("s", [&](QDialog *dlg) {
        surface = ListLines(dlg);
        Shoot(dlg, "generic_dialog_bsurf.png");
        EditByLabel(dlg, QStringLiteral("Orientation"), QStringLiteral("2"), {QStringLiteral("1")});
        EXPECT_TRUE(ListLines(dlg).contains(QStringLiteral("Orientation = 1")));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(surface.contains(QStringLiteral("Divisions = 8x2, 8x2"))) << surface.join('|').toStdString();
    EXPECT_TRUE(surface.contains(QStringLiteral("Orientation = 0")));
    EXPECT_FALSE(surface.filter(QStringLiteral("Weight = ")).isEmpty());
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("2 is out of range for orient (0 or 1)")});
    int32_t orient = -1;
    kx_GetObjectInt(Obj("s"), 4, &orient);
    EXPECT_EQ(orient, 1);
    EXPECT_EQ(UndoImages(doc), images + 1);

    // A triangle mesh made by Create: three list headers, no element
    // lines; a header cannot be edited here.
    doc->Selection().clear();
    messages.clear();
    QStringList mesh;
    QAction *create = Item(QStringLiteral("Create/TriMesh/LtTriMesh"));
    ASSERT_NE(create, nullptr);
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        mesh = ListLines(dlg);
        Shoot(dlg, "generic_dialog_lttrimesh.png");
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Nodes ("))) list->setCurrentRow(i);
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    create->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(mesh.filter(QRegularExpression(QStringLiteral("^(Nodes|Triangles|Breaks) \\(\\d+\\)$"))).size(), 3)
        << mesh.join('|').toStdString();
    EXPECT_TRUE(mesh.filter(QRegularExpression(QStringLiteral("^   "))).isEmpty());
    EXPECT_TRUE(mesh.contains(QStringLiteral("Orientation = 0")));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("LtTriMesh has multiple variable-length\nlists; this data "
                                                         "can't be edited here.\n(Try Edit/ Model File.)")});
}

// The texts follow the model's decimal places, in metres and millimetres:
// the Location line with min(places, 3) decimals, the value of a Formula
// with units with the model's places, a dimensionless one with 6 always.
TEST_F(ObjectDialogsTest, LocationAndFormulaTextsFollowTheModelsPlaces) {
    struct Shown {
        int places;
        const char *location, *length;
    };
    struct Model {
        const char *units, *point;
        std::vector<Shown> shown;
    };
    const Model models[] = {
        {"m kg",
         "10.2468 -3.7531 0.1357",
         {{0, "Location = (10,-4,0)", "4"},
          {2, "Location = (10.25,-3.75,0.14)", "4.09"},
          {5, "Location = (10.247,-3.753,0.136)", "4.09360"}}},
        {"mm g",
         "10246.8 -3753.1 135.7",
         {{0, "Location = (10247,-3753,136)", "4"}, {5, "Location = (10246.800,-3753.100,135.700)", "4.09360"}}},
    };
    for (const Model &m : models) {
        // Each model in a file of its own: a path already open would bring
        // back the document opened before.
        const QString path = Path(QStringLiteral("places_%1.vz2").arg(QLatin1String(m.units).left(2).trimmed()));
        ASSERT_TRUE(WriteAll(path, QStringLiteral("Vesmar 1.34 \nUnits: %1\nBeginModel;\nAbsPoint b 12 1 / %2 ;\n"
                                                  "Variable r / 2.0468 L ;\nFormula f / { r * 2 } L ;\n"
                                                  "Formula g / { 4.0936 } ;\nEndModel;\n")
                                       .arg(QLatin1String(m.units), QLatin1String(m.point))
                                       .toLatin1()));
        CVzfDoc *doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        const auto obj = [&](const char *name) { return kx_GetObjectFromName(doc->Model(), name); };
        ASSERT_EQ(kx_GetObjectError(obj("f")), 0);
        for (const Shown &c : m.shown) {
            SCOPED_TRACE(std::string(m.units) + " " + std::to_string(c.places));
            kx_SetModelPlaces(doc->Model(), c.places);
            QString location, length, ratio;
            doc->Selection() = HandleList{obj("b")};
            Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
                const QStringList lines = ListLines(dlg);
                if (!lines.isEmpty()) location = lines.last();
                dlg->reject();
            });
            for (auto [name, shown] : {std::pair{"f", &length}, std::pair{"g", &ratio}}) {
                doc->Selection() = HandleList{obj(name)};
                Choose(QStringLiteral("Edit/Objects/Attributes"), [&, shown = shown](QDialog *d) {
                    if (auto *dlg = qobject_cast<CFormulaDlg *>(d)) *shown = dlg->InitialValue()->text();
                    d->reject();
                });
            }
            EXPECT_EQ(location, QLatin1String(c.location));
            EXPECT_EQ(length, QLatin1String(c.length));
            EXPECT_EQ(ratio, QStringLiteral("4.093600"));
        }
    }
}

// Re-picking the supports of a list whose items carry a real: the same
// number keeps the reals (with a note), another number resets them to the
// type's defaults (with a note).
TEST_F(ObjectDialogsTest, RepickedListKeepsOrResetsItsPairedReals) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 20 0 0 ;\n"
                             "AbsPoint d 12 1 / 30 0 0 ;\nLine l1 10 1 8x1 / * a b ;\nLine l2 10 1 8x1 / * b c ;\n"
                             "Line l3 10 1 8x1 / * c d ;\nPolyCurve pc 11 1 8x4 / * { l1 .3 l2 1 } ;\n"
                             "NURBCurve nc 11 1 8x4 / * 2 * { a 1. b 0.5 c 1. } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Obj("pc"), nullptr);
    ASSERT_NE(Obj("nc"), nullptr);
    auto reals = [&](const char *name) {
        std::vector<double> v(size_t(kx_NRealsAndRealSups(Obj(name))));
        for (size_t i = 0; i < v.size(); ++i) kx_GetObjectReal(Obj(name), int(i), &v[i]);
        return v;
    };
    auto repick = [&](const char *name, const char *label, std::initializer_list<const char *> picks) {
        doc->Selection() = HandleList{Obj(name)};
        Choose(QStringLiteral("Edit/Objects/Attributes"),
               [&](QDialog *dlg) { EditByLabel(dlg, QString::fromLatin1(label), QString()); });
        ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
        doc->Editor().Current()->supports.clear();
        for (const char *p : picks) ASSERT_TRUE(doc->Editor().DeliverPick(Obj(p))) << p;
        messages.clear();
        Choose(QStringLiteral("Edit/Objects/Accept Supports Set"),
               [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
        EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    };
    EXPECT_EQ(reals("pc"), (std::vector<double>{0.3, 1.0}));

    // Three curves for two: the end values start again at 1/3, 2/3, 1.
    repick("pc", "Component curves", {"l1", "l2", "l3"});
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(
                                  "NOTE: The number of supports changed; end parameter values\nare being reset to default values.")});
    const std::vector<double> third = reals("pc");
    ASSERT_EQ(third.size(), 3u);
    EXPECT_DOUBLE_EQ(third[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(third[1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(third[2], 1.0);
    EXPECT_EQ(kx_GetObjectError(Obj("pc")), 0);

    // As many curves again: the values stay, the note asks to check them.
    kx_SetObjectRealConstant(Obj("pc"), 0, 0.2);
    repick("pc", "Component curves", {"l1", "l2", "l3"});
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("NOTE: If supports changed, you may need\n to edit end parameter values.")});
    EXPECT_EQ(reals("pc"), (std::vector<double>{0.2, 2.0 / 3, 1.0}));
    kx_OBJ s = nullptr;
    kx_GetObjectUnrealSup(Obj("pc"), 3, &s);
    EXPECT_EQ(s, Obj("l3"));

    // A NURBS curve's weights go back to 1 for a new number of points.
    repick("nc", "Control points", {"a", "b", "c", "d"});
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("NOTE: The number of supports changed; weights\nare being reset to default values.")});
    EXPECT_EQ(reals("nc"), (std::vector<double>{1, 1, 1, 1}));
}

// Re-picked supports of a list: taken as picked, for a list of curves with
// end values, of control points, and of points after fixed reals; picks
// that stand on the edited curve itself (a bead on it, a line from such a
// bead) are refused with the kernel's reason and the curve keeps its list.
TEST_F(ObjectDialogsTest, RepickedListsAreTakenOrRefusedWhole) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 20 0 0 ;\n"
                             "AbsPoint d 12 1 / 30 5 0 ;\nLine l1 10 1 8x1 / * a b ;\nLine l2 10 1 8x1 / * b c ;\n"
                             "PolyCurve pc 11 1 8x4 / * { l1 .4 l2 1 } ;\nAbsBead pe 10 1 / pc .5 ;\n"
                             "Line l4 10 1 8x1 / * pe d ;\nBCurve bc 10 1 8x2 / * 3\n    { a b c d } ;\n"
                             "AbsBead be 10 1 / bc .5 ;\nMCurve mc 11 1 8x4 / * .5 .5\n    { a b c d } ;\n"
                             "AbsBead me 10 1 / mc .5 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *object, *label;
        std::vector<const char *> good, cyclic;
        const char *refusedPick;
    };
    const Case cases[] = {
        {"pc", "Component curves", {"l1", "l2"}, {"l1", "l4"}, "Line l4"},
        {"bc", "Control points", {"d", "c", "b", "a"}, {"a", "b", "be", "d"}, "AbsBead be"},
        {"mc", "Control points", {"d", "c", "b", "a"}, {"a", "me", "c", "d"}, "AbsBead me"},
    };
    auto supports = [&](kx_OBJ o) { // after the relabel
        std::vector<kx_OBJ> v;
        for (int i = 1; i < kx_NUnrealSupports(o); ++i) {
            kx_OBJ s = nullptr;
            kx_GetObjectUnrealSup(o, i, &s);
            v.push_back(s);
        }
        return v;
    };
    auto reals = [&](kx_OBJ o) {
        std::vector<double> v(size_t(std::max(kx_NRealsAndRealSups(o), 0)));
        for (size_t i = 0; i < v.size(); ++i) kx_GetObjectReal(o, int(i), &v[i]);
        return v;
    };
    auto repick = [&](const Case &c, const std::vector<const char *> &picks) {
        doc->Selection() = HandleList{Obj(c.object)};
        Choose(QStringLiteral("Edit/Objects/Attributes"),
               [&](QDialog *dlg) { EditByLabel(dlg, QString::fromLatin1(c.label), QString()); });
        ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
        doc->Editor().Current()->supports.clear();
        for (const char *p : picks) ASSERT_TRUE(doc->Editor().DeliverPick(Obj(p))) << p;
        messages.clear();
        Choose(QStringLiteral("Edit/Objects/Accept Supports Set"),
               [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
        EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object);
        ASSERT_NE(Obj(c.object), nullptr);
        const std::vector<double> before = reals(Obj(c.object));
        repick(c, c.good);
        kx_OBJ o = Obj(c.object);
        std::vector<kx_OBJ> want;
        for (const char *p : c.good) want.push_back(Obj(p));
        EXPECT_EQ(supports(o), want);
        EXPECT_EQ(reals(o), before); // as many supports: the values stay
        EXPECT_EQ(kx_GetObjectError(o), 0);

        repick(c, c.cyclic);
        EXPECT_EQ(MessageTexts(),
                  QStringList{QStringLiteral("%1 cannot be a support of %2 %3:\n")
                                  .arg(QLatin1String(c.refusedPick),
                                       QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))),
                                       QLatin1String(c.object)) +
                              GetKernelErrorText(KX_ERR_CYCLIC_DEPENDENCY) +
                              QStringLiteral("\nThe supports were not changed.")});
        EXPECT_EQ(Obj(c.object), o);
        EXPECT_EQ(supports(o), want);
        EXPECT_EQ(reals(o), before);
        kx_OBJ where = nullptr;
        EXPECT_EQ(kx_CycleExists(doc->Model(), &where), 0);
    }
}

// Too few control points picked for a foil curve (3 to 5): a warning names
// the count, the field and the geometry error with its text, and the list
// is stored all the same; the curve is then in error.
TEST_F(ObjectDialogsTest, RepickedListOfAnIllegalSizeWarnsAndIsStored) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "FCurve fc 1 1 12x1 / * 2 { a b c } ;\nEndModel;");
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Obj("fc"), nullptr);
    const int e = kx_IsLegalNumSupports(kx_GetObjectType(Obj("fc")), 2);
    ASSERT_NE(e, 0);
    doc->Selection() = HandleList{Obj("fc")};
    Choose(QStringLiteral("Edit/Objects/Attributes"),
           [&](QDialog *dlg) { EditByLabel(dlg, QStringLiteral("Control points"), QString()); });
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    doc->Editor().Current()->supports.clear();
    for (const char *p : {"d", "c"}) ASSERT_TRUE(doc->Editor().DeliverPick(Obj(p))) << p;
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"),
           [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("WARNING: You have selected 2 Control points.\nThis will cause geometry error %1:\n")
                              .arg(e) +
                          GetKernelErrorText(e)});
    int32_t size = 0;
    kx_GetObjectVLListSize(Obj("fc"), 0, &size);
    EXPECT_EQ(size, 2);
    kx_OBJ first = nullptr;
    kx_GetObjectSup(Obj("fc"), 1, &first);
    EXPECT_EQ(first, Obj("d"));
    const double t = 0.5;
    double p[3];
    EXPECT_EQ(kx_EvalCurve(Obj("fc"), &t, 1, 0, 0, p), 0);
    EXPECT_EQ(kx_GetObjectError(Obj("fc")), e);
}

// Contours whose indices ask for more cuts than an evaluation can finish
// are refused in words; a sensible range is taken.
TEST_F(ObjectDialogsTest, ContoursIndicesAreRangeChecked) {
    CVzfDoc *doc = OpenModel(kLinesModel);
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("s")};
    messages.clear();
    Choose(QStringLiteral("Create/Contours/XContours"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Last index"), QStringLiteral("2000000000"), {QStringLiteral("40")});
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(
                                  "2000000000 is out of range for Last index: indices 0 to 2000000000 make 2000000001 "
                                  "contours (limit 10000).")});
    ASSERT_EQ(doc->Selection().size(), 1u);
    int32_t last = 0;
    kx_GetObjectInt(doc->Selection().front(), 1, &last);
    EXPECT_EQ(last, 40);
}

// Count fields that size the kernel's arrays refuse what it cannot hold, in
// words, and ask again with the refused text; a count it can hold is then
// taken and, with the dialog cancelled, nothing is created.
TEST_F(ObjectDialogsTest, CountFieldsRefuseWhatTheKernelCannotHold) {
    CVzfDoc *doc = OpenModel(kLinesModel);
    ASSERT_NE(doc, nullptr);
    const struct {
        const char *menu, *label, *bad, *good, *message;
    } cases[] = {
        {"Create/Curve/BCurve", "Type  1 to --", "2000000000", "4",
         "2000000000 is out of range for Type (1 to 100)."},
        {"Create/Surface/BSurf", "u-type  1 to --", "101", "2", "101 is out of range for u-type (1 to 100)."},
        {"Create/Surface/BSurf", "ncu ", "2000000000", "3", "2000000000 is out of range for ncu (2 to 10000)."},
        {"Create/Surface/NURBSurf", "ncu ", "10001", "3", "10001 is out of range for ncu (2 to 10000)."},
        {"Create/Surface/SuperBlend", "ncv", "1001", "5", "1001 is out of range for ncv (3 to 1000)."},
        {"Create/Solid/BSolid", "ncv ", "5000", "4", "5000 is out of range for ncv (2 to 1000)."},
        {"Create/Solid/BSolid", "w-type  1 to --", "1000", "3", "1000 is out of range for w-type (1 to 100)."},
        {"Create/TriMesh/CopyTriMesh", "Degree", "16", "2", "16 is out of range for Degree (0 to 15)."},
    };
    auto count = [doc] {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) ++n;
        return n;
    };
    const int objects = count();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.label);
        doc->Selection().clear();
        messages.clear();
        QString shown;
        Choose(QString::fromLatin1(c.menu), [&](QDialog *dlg) {
            EditByLabel(dlg, QString::fromLatin1(c.label), QString::fromLatin1(c.bad), {QString::fromLatin1(c.good)});
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QString::fromLatin1(c.label) + QStringLiteral(" = ")))
                    shown = list->item(i)->text();
            QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_EQ(MessageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(shown, QString::fromLatin1(c.label) + QStringLiteral(" = ") + QString::fromLatin1(c.good));
        EXPECT_EQ(count(), objects);
    }
}

// A contours object of many levels shows the Stop dialog while it is
// evaluated; Stop ends the evaluation with the object in error, a message
// in words, and the model still editable: a smaller range evaluates.
TEST_F(ObjectDialogsTest, LongContoursEvaluationStopsFromTheStopDialog) {
    CVzfDoc *doc = OpenModel(kLinesModel);
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("s")};
    // Presses Stop whenever the Stop dialog is up (the dialog's working copy
    // and the created object are each evaluated).
    int stops = 0;
    // Meanwhile nothing may delete what is being computed: the menu item is
    // greyed and the command refused.
    bool deleteGreyed = false, deleteRefused = false;
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        CStopDlg *stop = CStopDlg::Current();
        if (!stop || !stop->isVisible()) return;
        if (stops == 0) {
            frame->UpdateCommandUINow();
            QAction *del = MenuItem(frame->menuBar(), QStringLiteral("Edit/Objects/Delete Selection Set"));
            deleteGreyed = del && !del->isEnabled();
            CommandCall call;
            call.doc = doc;
            deleteRefused = !CommandTable::Program().Run(32934, call) && call.error == kCommandBusy;
        }
        ++stops;
        QTest::mouseClick(stop->Button(), Qt::LeftButton);
    });
    stopper.start();
    Choose(QStringLiteral("Create/Contours/XContours"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Last index"), QStringLiteral("9999"));
        EditByLabel(dlg, QStringLiteral("Xint"), QStringLiteral("0.001"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_EQ(doc->Selection().size(), 1u);
    kx_OBJ contours = doc->Selection().front();
    ASSERT_EQ(kx_GetObjectType(contours), KX_TYPE_XCONTOURS);
    // The object is evaluated (as a view that draws it does); the Stop
    // dialog comes up at its first report and Stop ends it.
    if (kx_GetObjectError(contours) == 0) {
        EXPECT_EQ(kx_ForceValidTable(contours), 0);
    }
    stopper.stop();
    EXPECT_GE(stops, 1);
    EXPECT_TRUE(deleteGreyed);
    EXPECT_TRUE(deleteRefused);
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "s"), Obj("s"));
    EXPECT_EQ(kx_GetObjectError(contours), KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(GetKernelErrorText(KX_ERR_EVALUATION_STOPPED),
              QStringLiteral("The computation was stopped before it finished."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CStopDlg::Current() == nullptr; }, 60000));

    // Still editable: three levels evaluate.
    const QByteArray name = kx_GetObjectName(contours);
    messages.clear();
    doc->Selection() = HandleList{contours};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Last index"), QStringLiteral("2"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    kx_OBJ edited = kx_GetObjectFromName(doc->Model(), name.constData());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(kx_ForceValidTable(edited), 1) << kx_GetObjectError(edited);
    EXPECT_EQ(kx_GetTableChainNumNodes(edited), 3);
}

// A developable surface of many rulings, made from the Create menu as a
// user does, shows the Stop dialog while its rulings are marched; Stop
// ends it with the object in error, and the model stays editable: fewer
// rulings evaluate.
TEST_F(ObjectDialogsTest, LongDevSurfEvaluationStopsFromTheStopDialog) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                             "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
                             "AbsPoint c 12 1 / 0 4 2 ;\nAbsPoint d 12 1 / 10 4 2 ;\n"
                             "Line lo 1 1 10x1 / * a b ;\nLine hi 1 1 10x1 / * c d ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("lo"), Obj("hi")};
    int stops = 0;
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        CStopDlg *stop = CStopDlg::Current();
        if (!stop || !stop->isVisible()) return;
        ++stops;
        QTest::mouseClick(stop->Button(), Qt::LeftButton);
    });
    stopper.start();
    // 8192 rulings of four subdivisions each: the dialog asks whether so
    // many are meant, and Yes keeps them.
    answer = platform::IDYES;
    Choose(QStringLiteral("Create/Surface/DevSurf"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("8192 1 4 1"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    answer = platform::IDOK;
    ASSERT_EQ(doc->Selection().size(), 1u);
    kx_OBJ dev = doc->Selection().front();
    ASSERT_EQ(kx_GetObjectType(dev), KX_TYPE_DEVSURF);
    int32_t udiv = 0;
    kx_GetObjectInt(dev, 0, &udiv);
    EXPECT_EQ(udiv, 8192);
    if (kx_GetObjectError(dev) == 0) {
        EXPECT_EQ(kx_ForceValidTable(dev), 0);
    }
    stopper.stop();
    EXPECT_GE(stops, 1);
    EXPECT_EQ(kx_GetObjectError(dev), KX_ERR_EVALUATION_STOPPED);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CStopDlg::Current() == nullptr; }, 60000));

    // Still editable: 32 rulings evaluate.
    const QByteArray name = kx_GetObjectName(dev);
    doc->Selection() = HandleList{dev};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        EditByLabel(dlg, QStringLiteral("Divisions"), QStringLiteral("32 1 4 1"));
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    kx_OBJ edited = kx_GetObjectFromName(doc->Model(), name.constData());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(kx_ForceValidTable(edited), 1) << kx_GetObjectError(edited);
    int nu = 0, nv = 0;
    EXPECT_NE(kx_GetSurfaceTable(edited, &nu, &nv), nullptr);
    EXPECT_EQ(nu, 32);
}

// OK refuses a support that is still *EMPTY*; an ObjectList may hold it.
TEST_F(ObjectDialogsTest, EmptySupportBlocksOk) {
    CVzfDoc *doc = OpenModel(kLinesModel);
    ASSERT_NE(doc, nullptr);
    doc->Selection().clear();
    messages.clear();
    bool stayed = false;
    Choose(QStringLiteral("Create/Curve/BCurve"), [&](QDialog *dlg) {
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        stayed = dlg->isVisible();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Cannot create object using *EMPTY* as a support.")});
    messages.clear();
    Choose(QStringLiteral("Create/ObjectList"), [&](QDialog *dlg) {
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject();
    });
    EXPECT_TRUE(MessageTexts().filter(QStringLiteral("*EMPTY*")).isEmpty());
}

// The Variable dialog's own controls: the units options reformat the
// numbers (6 decimals without units, the model's with them), the layer
// number and the named-layer combo follow each other, the name field
// turns blanks into underscores, drops the characters names may not hold
// and checks the name when the focus leaves it.
TEST_F(ObjectDialogsTest, VariableDialogUnitsLayerAndNameControls) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 2.5 ;\nVariable w / 1 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    kx_SetModelPlaces(doc->Model(), 3);
    kx_SetLayerName(doc->Model(), 5, "Deck");
    kx_SetLayerName(doc->Model(), 7, "Keel");
    doc->Selection() = HandleList{Obj("v")};
    QString before, afterLength, afterArea, combo5, blankMessage;
    int spinAfterCombo = -1;
    bool lengthOnly = false, focusBack = false;
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CVariableDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        before = dlg->Value()->currentText();
        QTest::mouseClick(dlg->Units()->Option(1), Qt::LeftButton);
        afterLength = dlg->Value()->currentText();
        lengthOnly = dlg->Units()->Option(1)->isChecked() && !dlg->Units()->Option(0)->isChecked() &&
                     !dlg->Units()->Option(2)->isChecked();
        QTest::mouseClick(dlg->Units()->Option(2), Qt::LeftButton);
        afterArea = dlg->Units()->text();
        dlg->Layer()->setValue(5);
        combo5 = dlg->Layer()->Names()->currentText();
        const int keel = dlg->Layer()->Names()->findText(QStringLiteral("Keel"));
        dlg->Layer()->Names()->setCurrentIndex(keel);
        emit dlg->Layer()->Names()->activated(keel);
        spinAfterCombo = dlg->Layer()->value();
        // Typing into the name: a blank becomes '_', a period is dropped.
        // Focus moves only inside the active window.
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        CEditName *name = dlg->Name();
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, QStringLiteral("a b."));
        EXPECT_EQ(name->text(), QStringLiteral("a_b"));
        // An emptied name is refused when the focus leaves it, and the
        // focus comes back to it (both waited for: the focus moves as the
        // window system has it).
        name->clear();
        dlg->Value()->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty() && name->hasFocus(); }, 30000));
        blankMessage = MessageTexts().join('|');
        focusBack = name->hasFocus();
        name->setText(QStringLiteral("rate"));
        dlg->Value()->setFocus();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return dlg->windowTitle().endsWith(QStringLiteral(" rate")); }, 30000))
            << dlg->windowTitle().toStdString();
        Shoot(dlg, "variable_dialog_units.png");
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(before, QStringLiteral("2.500000"));
    EXPECT_EQ(afterLength, QStringLiteral("2.500"));
    EXPECT_TRUE(lengthOnly);
    EXPECT_EQ(afterArea, QStringLiteral("L^2"));
    EXPECT_EQ(combo5, QStringLiteral("Deck"));
    EXPECT_EQ(spinAfterCombo, 7);
    EXPECT_EQ(blankMessage, QStringLiteral("Object name can't be blank."));
    EXPECT_TRUE(focusBack);
    kx_OBJ rate = Obj("rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(kx_GetObjectLayer(rate), 7);
    s_UnitDimensions dims{};
    kx_GetRealUnitDimensions(rate, &dims);
    EXPECT_EQ(dims.power[0], 2);
}

// The layer box takes 0 to 255 only: the keystroke that would make 256 is
// dropped with a beep, and the combo follows the number typed.
TEST_F(ObjectDialogsTest, LayerBoxDropsTheDigitThatPassesTheLastLayer) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 2.5 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    kx_SetLayerName(doc->Model(), 25, "Deck");
    doc->Selection() = HandleList{Obj("v")};
    std::vector<int> beeps;
    platform::SetBeepHook([&](int kind) { beeps.push_back(kind); });
    QString typed, shownName;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CVariableDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        CEditLayer *layer = dlg->Layer();
        layer->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return layer->hasFocus(); }, 30000));
        layer->selectAll();
        QTest::keyClicks(layer, QStringLiteral("256"));
        typed = layer->text();
        shownName = layer->Names()->currentText();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    platform::SetBeepHook({});
    EXPECT_EQ(typed, QStringLiteral("25"));
    EXPECT_EQ(shownName, QStringLiteral("Deck"));
    EXPECT_EQ(beeps.size(), 1u);
    EXPECT_EQ(kx_GetObjectLayer(Obj("v")), 25);
}

// The name box is checked each time the focus leaves it for another field,
// also after a refusal, with the real message box taking the focus away and
// giving it back: a name in use is refused again, a free one then renames
// the title, and OK renames the object.
// The Variable and Formula dialogs open with the keyboard in the name, and
// Tab goes on to Locked, the user data and the layer in that order.
TEST_F(ObjectDialogsTest, VariableAndFormulaDialogsTabFromTheName) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable v / 2 ;\nFormula f / { v * 3 } ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    for (const char *name : {"v", "f"}) {
        SCOPED_TRACE(name);
        QStringList order;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            for (int i = 0; i < 5 && QApplication::focusWidget(); ++i) {
                QWidget *w = QApplication::focusWidget();
                order << QString::fromLatin1(w->metaObject()->className());
                QTest::keyClick(w, Qt::Key_Tab);
            }
            d->reject();
        });
        doc->Editor().EditObject(Obj(name), false);
        EXPECT_EQ(order, (QStringList{"CEditName", "QCheckBox", "CEditUserData", "CEditLayer", "CComboLayerName"}));
    }
}

TEST_F(ObjectDialogsTest, VariableNameIsCheckedEachTimeTheFocusLeavesIt) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable len / 2 L ;\nVariable w / 1 ;\n"
                             "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("len")};
    // The boxes are real: each is answered with Enter as it comes up.
    platform::SetMessageBoxHook({});
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool() || !box->isActiveWindow()) return;
        box->setProperty("answered", true);
        boxes << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    answer.start(20);
    QStringList titles;
    bool backInName[2] = {false, false};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CVariableDlg *>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg, 120000));
        CEditName *name = dlg->Name();
        name->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 30000));
        for (int round = 0; round < 2; ++round) {
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("w"));
            QTest::keyClick(name, Qt::Key_Tab);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return boxes.size() == round + 1 && dlg->isActiveWindow() && name->hasFocus(); }, 30000))
                << round;
            backInName[round] = name->hasFocus();
            titles << dlg->windowTitle();
        }
        // OK clicked straight from a name in use: refused by the name box,
        // once, and the dialog stays on the name.
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 3 && dlg->isActiveWindow() && name->hasFocus(); },
                                    30000));
        QTest::qWait(200);
        EXPECT_EQ(boxes.size(), 3);
        EXPECT_TRUE(dlg->isVisible());
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("rate"));
        QTest::keyClick(name, Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->windowTitle().endsWith(QStringLiteral(" rate")); }, 30000));
        titles << dlg->windowTitle();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
    });
    answer.stop();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Object name w is already in use."),
                                  QStringLiteral("Object name w is already in use."),
                                  QStringLiteral("Object name w is already in use.")}));
    EXPECT_TRUE(backInName[0]);
    EXPECT_TRUE(backInName[1]);
    EXPECT_EQ(titles, QStringList({QStringLiteral("Editing Variable len"), QStringLiteral("Editing Variable len"),
                                   QStringLiteral("Editing Variable rate")}));
    EXPECT_NE(Obj("rate"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "len"), nullptr);
}

// The mirror plane of a new object becomes the default mirror of the next
// creations.
TEST_F(ObjectDialogsTest, NewObjectsMirrorBecomesTheDefault) {
    CVzfDoc *doc = OpenModel(kLinesModel);
    ASSERT_NE(doc, nullptr);
    doc->Selection().clear();
    Choose(QStringLiteral("Create/Plane/XPlane"),
           [](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
    ASSERT_EQ(doc->Selection().size(), 1u);
    kx_OBJ plane = doc->Selection().front();
    EXPECT_EQ(doc->Editor().LastPlaneSupport(), nullptr);
    doc->Selection() = HandleList{Obj("a"), plane};
    Choose(QStringLiteral("Create/Point/3-D Point/MirrPoint"),
           [](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
    EXPECT_EQ(doc->Editor().LastPlaneSupport(), plane);
    // The next mirrored point takes that plane without picking it.
    doc->Selection() = HandleList{Obj("b")};
    QStringList lines;
    Choose(QStringLiteral("Create/Point/3-D Point/MirrPoint"), [&](QDialog *dlg) {
        lines = ListLines(dlg);
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("Mirror = ") + CVzfDoc::ObjectTypeAndName(plane)))
        << lines.join('|').toStdString();
}

// Edit/Undo reloads the model: the remembered mirror is then the plane of
// that name in the reloaded model, never the handle of the one it freed.
TEST_F(ObjectDialogsTest, RememberedMirrorSurvivesEditUndo) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 1 0 ;\n"
                             "AbsPoint b 12 1 / 0 2 0 ;\nXPlane pl 1 1 / 3 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    doc->Selection() = HandleList{Obj("a"), Obj("pl")};
    Choose(QStringLiteral("Create/Point/3-D Point/MirrPoint"),
           [](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
    ASSERT_EQ(doc->Editor().LastPlaneSupport(), Obj("pl"));
    doc->OnEditUndo();
    ASSERT_NE(Obj("pl"), nullptr);
    EXPECT_EQ(doc->Editor().LastPlaneSupport(), Obj("pl"));
    doc->Selection() = HandleList{Obj("b")};
    QStringList lines;
    Choose(QStringLiteral("Create/Point/3-D Point/MirrPoint"), [&](QDialog *dlg) {
        lines = ListLines(dlg);
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("Mirror = XPlane pl"))) << lines.join('|').toStdString();
}

// A relative point moved onto another support may keep where it is (Yes)
// or keep its offsets (No).
TEST_F(ObjectDialogsTest, NewSupportOfARelativePointKeepsTheLocationOnYes) {
    CVzfDoc *doc = OpenModel("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
                             "AbsPoint b 12 1 / 10 0 0 ;\nRelPoint r 12 1 / a 1 1 1 ;\nEndModel;\n");
    ASSERT_NE(doc, nullptr);
    auto moveTo = [&](const char *support, int reply) {
        doc->Selection() = HandleList{Obj("r")};
        Choose(QStringLiteral("Edit/Objects/Attributes"),
               [&](QDialog *dlg) { EditByLabel(dlg, QStringLiteral("Point"), QString()); });
        ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
        ASSERT_TRUE(doc->Editor().DeliverPick(Obj(support)));
        messages.clear();
        answer = reply;
        Choose(QStringLiteral("Edit/Objects/Accept Supports Set"),
               [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
        answer = platform::IDOK;
    };
    moveTo("b", platform::IDYES);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(
                                  "Changing to a new supporting point\n    for RelPoint r .\nDo you want to preserve "
                                  "absolute location?\n\nClick <Yes> to preserve the absolute location.\nClick <No> to "
                                  "preserve the offsets.")});
    double p[3] = {0, 0, 0};
    ASSERT_TRUE(kx_EvalPoint(Obj("r"), p));
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{1, 1, 1}));
    // No: the offsets go with the new support.
    moveTo("a", platform::IDNO);
    ASSERT_TRUE(kx_EvalPoint(Obj("r"), p));
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{-9, 1, 1}));
}

// The same question for the other relative kinds, on a curved curve and a
// curved surface: Yes keeps the evaluated location (the point, the bead's
// parameter, the magnet's u and v) whatever the new support's own offsets.
TEST_F(ObjectDialogsTest, NewSupportOfEachRelativeKindKeepsItsLocationOnYes) {
    CVzfDoc *doc = OpenModel(
        "Vesmar 1.34 \nUnits: mm g\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
        "AbsPoint c 12 1 / 10 4 0 ;\nAbsPoint d 12 1 / 0 4 2 ;\nAbsPoint q 12 1 / 3 -2 5 ;\n"
        "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
        "BSurf s 1 1 8x1 8x1 0\n    A:KXKListCount(1)\n    A:KXKListSize0(4) / 1 1 2\n    { a b\n      d c } ;\n"
        "AbsBead e1 1 1 / k 0.2 ;\nAbsBead e2 1 1 / k 0.55 ;\n"
        "AbsMagnet m1 1 1 / s 0.1 0.3 ;\nAbsMagnet m2 1 1 / s 0.6 0.45 ;\n"
        "PolarRelPt pr 1 1 / a 30 60 2 ;\nRelBead rb 1 1 / e1 0.1 ;\nRelMagnet rm 1 1 / m1 0.15 0.2 ;\n"
        "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char *object, *label, *support;
        int kind; // 0 point, 1 bead, 2 magnet
    };
    const Case cases[] = {{"pr", "Point", "q", 0}, {"rb", "Bead", "e2", 1}, {"rm", "Magnet", "m2", 2}};
    const auto where = [&](const Case &c) {
        std::vector<double> v(3, 0.0);
        kx_OBJ host = nullptr;
        bool ok = false;
        if (c.kind == 0) ok = kx_EvalPoint(Obj(c.object), v.data());
        else if (c.kind == 1) ok = kx_EvalBead(Obj(c.object), &host, &v[0]);
        else ok = kx_Magnet(Obj(c.object), &host, &v[0], &v[1]);
        EXPECT_TRUE(ok) << c.object;
        return v;
    };
    for (const Case &c : cases) {
        const std::vector<double> before = where(c);
        doc->Selection() = HandleList{Obj(c.object)};
        Choose(QStringLiteral("Edit/Objects/Attributes"),
               [&](QDialog *dlg) { EditByLabel(dlg, QLatin1String(c.label), QString()); });
        ASSERT_EQ(doc->Editor().CountPendingEdits(), 1) << c.object;
        ASSERT_TRUE(doc->Editor().DeliverPick(Obj(c.support))) << c.object;
        messages.clear();
        answer = platform::IDYES;
        Choose(QStringLiteral("Edit/Objects/Accept Supports Set"),
               [&](QDialog *dlg) { QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton); });
        answer = platform::IDOK;
        ASSERT_EQ(MessageTexts().size(), 1) << c.object;
        kx_OBJ sup = nullptr;
        kx_GetObjectUnrealSup(Obj(c.object), 0, &sup);
        EXPECT_EQ(sup, Obj(c.support)) << c.object;
        const std::vector<double> after = where(c);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[size_t(i)], before[size_t(i)], 1e-9) << c.object << " " << i;
    }
}

namespace {

// A curve's relabel is its one support of its own kind: its pick starts
// with the curve's relabel (the default object here, a system object, so
// View/Dependency has nothing to show), takes a relabel by name (relabels
// are not drawn), a second relabel takes the first one's place, and what is
// not a relabel is not taken. Accepting resumes the dialog; OK gives the
// curve the relabel with one undo image and one history line.
TEST_F(ObjectDialogsTest, ACurvesRelabelIsPickedByNameOneAtATime) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "Relabel rl / 1 { 0 0.3 1 } ;\nRelabel rm / 1 { 0 0.6 1 } ;\nEndModel;");
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    kx_OBJ k = Obj("k");
    const int images = UndoImages(doc), lines = HistoryLines(doc);
    doc->Selection() = HandleList{k};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Relabel = "))) list->setCurrentRow(i);
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
    });
    ASSERT_TRUE(doc->IsSupportPickPending());
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), HandleList{kx_DEFAULTOBJECT});
    EXPECT_FALSE(Item(QStringLiteral("View/Dependency"))->isEnabled());
    auto byName = [&](const char *names) {
        Choose(QStringLiteral("Select/By Name"), [names](QDialog *dlg) {
            auto *d = qobject_cast<CSelectByNameDlg *>(dlg);
            ASSERT_NE(d, nullptr);
            d->Options()->button(1)->setChecked(true); // add
            d->NamesBox()->setEditText(QLatin1String(names));
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            // A name the dialog refuses keeps it open, told in a box.
            if (d->isVisible())
                QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
        });
    };
    byName("rl");
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), HandleList{Obj("rl")});
    EXPECT_TRUE(Item(QStringLiteral("View/Dependency"))->isEnabled());
    byName("rm");
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), HandleList{Obj("rm")});
    // A point is no relabel: the legal-supports filter leaves it out.
    messages.clear();
    byName("a");
    EXPECT_EQ(*doc->GetCurrentSelectionSet(), HandleList{Obj("rm")});
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts()[0].startsWith(QStringLiteral("'a' does not pass current filter")))
        << MessageTexts()[0].toStdString();
    QStringList shown;
    Choose(QStringLiteral("Edit/Objects/Accept Supports Set"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(shown.contains(QStringLiteral("Relabel = Relabel rm")))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(doc->IsSupportPickPending());
    k = Obj("k");
    kx_OBJ relabel = nullptr;
    ASSERT_EQ(kx_GetObjectUnrealSup(k, 0, &relabel), 0);
    EXPECT_EQ(relabel, Obj("rm"));
    EXPECT_EQ(kx_NSupports(k), 5);
    EXPECT_EQ(UndoImages(doc), images + 1);
    EXPECT_EQ(HistoryLines(doc), lines + 1);
    QFile h(doc->GetHistoryFileName());
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_TRUE(h.readAll().trimmed().endsWith("Editing BCurve k")) << "the edit's line comes last";
}

// The table of a list of reals the user may lengthen: a relabel left with one
// value is told both that one value is too few and that the values are
// wrong, each box after its own warning beep; the value stays as entered.
TEST_F(ObjectDialogsTest, AListOfValuesIsToldItsLengthAndItsValues) {
    QByteArray text = kEmptyModel;
    text.replace("EndModel;", "Relabel inner / 1 { 0.25 0.5 0.75 } ;\nEndModel;");
    CVzfDoc *doc = OpenModel(text);
    ASSERT_NE(doc, nullptr);
    struct CountingHost : CWindowDocHost {
        CountingHost(CCorviewApp &a, const std::vector<platform::MessageRecord> &m)
            : CWindowDocHost(a), shown(m) {}
        void Beep(int kind) override { beeps.emplace_back(kind, int(shown.size())); }
        const std::vector<platform::MessageRecord> &shown;
        std::vector<std::pair<int, int>> beeps;
    } host(*app, messages);
    DocHost *const windowHost = doc->Env().host;
    doc->Env().host = &host;
    doc->Selection() = HandleList{Obj("inner")};
    messages.clear();
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Values"))) list->setCurrentRow(i);
        QTimer::singleShot(0, [&] {
            auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(table, nullptr);
            for (int i = 0; i < 2; ++i) {
                table->Grid()->setCurrentCell(0, 0);
                QTest::mouseClick(Button(table, QStringLiteral("Delete")), Qt::LeftButton);
            }
            ASSERT_EQ(table->Grid()->rowCount(), 1);
            QTest::mouseClick(table->findChild<QDialogButtonBox *>() ? Standard(table, QDialogButtonBox::Ok)
                                                                     : Button(table, QStringLiteral("OK")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(Button(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        QTest::mouseClick(Standard(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    doc->Env().host = windowHost;
    const QString length =
        QStringLiteral("WARNING: You have specified 1 value.\nThis will cause geometry error %1:\n")
            .arg(kx_GetErrorNumber(KX_ERR_RELABEL_TOO_FEW_ENTRIES)) +
        GetKernelErrorText(KX_ERR_RELABEL_TOO_FEW_ENTRIES);
    const QString values =
        QStringLiteral(
            "WARNING: One or more of the 1 value(s) you have specified\nwill cause geometry error %1:\n")
            .arg(kx_GetErrorNumber(KX_ERR_RELABEL_VALUES)) +
        GetKernelErrorText(KX_ERR_RELABEL_VALUES);
    ASSERT_GE(messages.size(), 2u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages[0].text, length);
    EXPECT_EQ(messages[1].text, values);
    ASSERT_GE(host.beeps.size(), 2u);
    EXPECT_EQ(host.beeps[0], std::make_pair(int(platform::MB_ICONWARNING), 0));
    EXPECT_EQ(host.beeps[1], std::make_pair(int(platform::MB_ICONWARNING), 1));
    kx_OBJ inner = Obj("inner");
    ASSERT_EQ(kx_NRealsAndRealSups(inner), 1);
    double v = 0;
    kx_OBJ source = nullptr;
    kx_GetObjectRealOrRealSupport(inner, 0, &source, &v);
    EXPECT_EQ(v, 0.75);
}

// The system objects are never edited: an information beep, no dialog, no
// history line and no undo image. Edit/Attributes tells the views before
// (17) and after (18) its dialog; a nudge under way ends, kept as one
// change, before the dialog opens.
TEST_F(ObjectDialogsTest, SystemObjectsAreNotEditedAndViewsHearOfAnEdit) {
    CVzfDoc *doc = OpenModel(SmallModelText());
    ASSERT_NE(doc, nullptr);
    struct BeepHost : CWindowDocHost {
        using CWindowDocHost::CWindowDocHost;
        void Beep(int kind) override { beeps.push_back(kind); }
        std::vector<int> beeps;
    } host(*app);
    DocHost *const windowHost = doc->Env().host;
    doc->Env().host = &host;
    const int images = UndoImages(doc), lines = HistoryLines(doc);
    for (kx_OBJ system : {kx_DEFAULTOBJECT, kx_INVALIDOBJECT, kx_BEAD0OBJECT, kx_BEAD1OBJECT,
                          kx_PLANEX0OBJECT, kx_PLANEY0OBJECT, kx_PLANEZ0OBJECT, kx_UNIFORM_OBJECT}) {
        SCOPED_TRACE(kx_GetObjectName(system));
        host.beeps.clear();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        EXPECT_EQ(doc->Editor().EditObject(system, false), kEditCancel);
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_EQ(host.beeps, std::vector<int>{int(platform::MB_ICONINFORMATION)});
    }
    EXPECT_EQ(UndoImages(doc), images);
    EXPECT_EQ(HistoryLines(doc), lines);
    doc->Env().host = windowHost;

    // A nudge of the point a in the model's view, then Edit/Attributes.
    struct Hints : CDocView {
        void OnUpdate(CDocView *, int hint, kx_OBJ) override { hints.push_back(hint); }
        std::vector<int> hints;
    } hints;
    doc->AddView(&hints);
    CWireView *view = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = qobject_cast<CWireView *>(w); v && v->GetDocument() == doc) view = v;
    ASSERT_NE(view, nullptr);
    app->ChangeableSettings().promptAfterDrag = false;
    doc->Selection() = HandleList{Obj("a")};
    view->OnNudge(Qt::Key_Right, false);
    ASSERT_EQ(view->NudgedObject(), Obj("a"));
    bool nudgeEnded = false;
    int imagesInDialog = -1;
    std::vector<int> hintsInDialog;
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        nudgeEnded = view->NudgedObject() == nullptr;
        imagesInDialog = UndoImages(doc);
        hintsInDialog = hints.hints;
        dlg->reject();
    });
    doc->RemoveView(&hints);
    EXPECT_TRUE(nudgeEnded);
    EXPECT_EQ(imagesInDialog, images + 1) << "the nudge is one change, saved before the dialog";
    ASSERT_FALSE(hintsInDialog.empty());
    EXPECT_EQ(std::count(hintsInDialog.begin(), hintsInDialog.end(), 17), 1);
    EXPECT_EQ(std::count(hintsInDialog.begin(), hintsInDialog.end(), 18), 0);
    ASSERT_FALSE(hints.hints.empty());
    EXPECT_EQ(hints.hints.back(), 18);
    EXPECT_EQ(UndoImages(doc), images + 1) << "Cancel adds nothing";
}

} // namespace
