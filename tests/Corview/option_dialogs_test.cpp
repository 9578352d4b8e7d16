// Dialogs reached from the menus as a user reaches them: the STL export's
// options and summary, the freeze dialog of a fitted surface and the
// program options. Each is shown, pictured and answered.
#include "app/main_frame.h"
#include "dialogs/export_options_dlg.h"
#include "dialogs/freeze_dlg.h"
#include "dialogs/system_options_dlg.h"
#include "document/vzf_doc.h"
#include "support/fixture.h"
#include "support/menu_driver.h"

#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>
#include <kxkernel/surfaces.h>

#include <platform/file_dialog.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const char *const kShots = "/tmp/vesmar_shots";

const QByteArray kSurfaceModel =
    "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
    "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
    "AbsPoint d 12 1 / 0 4 2 ;\nBSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;\n"
    "BFitSurf fs 1 1 8x2 8x2 0 / 3 0 3 0 -3. s ;\nEndModel;\n";

class OptionDialogsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        // Files a command writes beside the model land in the test's folder.
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
        StartApp();
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("hull.vz2"));
        ASSERT_TRUE(WriteAll(path, kSurfaceModel));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        platform::SetFileDialogHook({});
        CorviewFixture::TearDown();
        QDir::setCurrent(oldCurrent);
    }
    QAction *Item(const QString &path) const { return MenuItem(frame->menuBar(), path); }
    // Chooses a menu item; every modal dialog it opens goes to `answer`,
    // which must close it.
    void Choose(const QString &path, std::function<void(QDialog *)> answer) {
        QAction *a = Item(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Dialogs on the stack may reuse an address: each is marked.
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg || dlg->property("answered").toBool() || !dlg->isVisible()) return;
            dlg->setProperty("answered", true);
            answer(dlg);
        });
        timer.start();
        a->trigger();
        timer.stop();
        QCoreApplication::processEvents();
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
    static void Press(QDialog *dlg, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(which), Qt::LeftButton);
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }

    QString oldCurrent;
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

} // namespace

// File/Export 3D/STL Surfaces: the options (text form chosen), the file
// written where the save prompt points, and the summary of what it holds.
TEST_F(OptionDialogsTest, StlExportOptionsAndSummary) {
    const QString stl = Path(QStringLiteral("out.stl"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return stl; });
    QStringList seen;
    QString summary;
    doc->Selection().clear();
    Choose(QStringLiteral("File/Export 3D/STL Surfaces"), [&](QDialog *dlg) {
        seen << dlg->windowTitle();
        if (auto *options = qobject_cast<CSTLOptionsDlg *>(dlg)) {
            options->m_ascii->setChecked(true);
            Shoot(dlg, "stl_export_options.png");
            Press(dlg, QDialogButtonBox::Ok);
        } else if (auto *report = qobject_cast<CSTLReportDlg *>(dlg)) {
            summary = report->m_text->toPlainText();
            report->resize(report->sizeHint().expandedTo(QSize(480, 320)));
            Shoot(dlg, "stl_export_summary.png");
            Press(dlg, QDialogButtonBox::Ok);
        } else {
            dlg->reject();
        }
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("STL Export Options"), QStringLiteral("STL Export Summary")}));
    const QByteArray text = ReadAll(stl);
    ASSERT_TRUE(text.startsWith("solid")) << text.left(80).toStdString();
    const int facets = int(text.count("facet normal"));
    EXPECT_GT(facets, 0);
    EXPECT_FALSE(summary.trimmed().isEmpty());
}

// Tools/Special/Freeze Fit on a fitted surface opens the surface's freeze
// dialog; Cancel leaves the model as it was.
TEST_F(OptionDialogsTest, FreezeSurfaceDialog) {
    ASSERT_NE(Obj("fs"), nullptr);
    doc->Selection() = HandleList{Obj("fs")};
    const int before = kx_NObjects(doc->Model());
    QString title, root, first;
    bool surfaceDialog = false, lofts = false;
    Choose(QStringLiteral("Tools/Special/Freeze Fit"), [&](QDialog *dlg) {
        auto *freeze = qobject_cast<CFreezeSurfDlg *>(dlg);
        surfaceDialog = freeze != nullptr;
        title = dlg->windowTitle();
        if (freeze) {
            root = freeze->RootName()->text();
            // A BFitSurf is frozen into a BSurf; its knots are uniform both
            // ways, so both lofts are offered.
            first = freeze->Result(0)->text();
            lofts = freeze->Result(1)->isEnabled() && freeze->Result(2)->isEnabled();
        }
        Shoot(dlg, "freeze_surface_dialog.png");
        Press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(surfaceDialog);
    EXPECT_EQ(title, QStringLiteral("Freeze BFitSurf fs"));
    EXPECT_FALSE(root.isEmpty());
    EXPECT_EQ(first, QStringLiteral("BSurf, based on AbsPoints"));
    EXPECT_TRUE(lofts);
    EXPECT_EQ(kx_NObjects(doc->Model()), before);
}

// Freeze Fit through the menu with each result kind: OK makes the new
// surface under the root name (a surface on new points, or a loft over
// master curves in u or in v), which traces the fitted surface; Undo takes
// it away again.
TEST_F(OptionDialogsTest, FreezeSurfaceKindsMakeASurfaceThatTracesTheFit) {
    const struct {
        int kind;
        const char *root, *type;
        bool swapped; // the loft's u runs along its master curves
    } cases[] = {{0, "Z0", "BSurf", false}, {1, "Z1", "BLoftSurf", false}, {2, "Z2", "BLoftSurf", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        doc->Selection() = HandleList{Obj("fs")};
        const int before = kx_NObjects(doc->Model());
        Choose(QStringLiteral("Tools/Special/Freeze Fit"), [&](QDialog *dlg) {
            auto *freeze = qobject_cast<CFreezeSurfDlg *>(dlg);
            if (!freeze) return dlg->reject();
            freeze->Result(c.kind)->setChecked(true);
            freeze->RootName()->setText(QLatin1String(c.root));
            Press(dlg, QDialogButtonBox::Ok);
        });
        EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
        kx_OBJ made = Obj(c.root);
        ASSERT_NE(made, nullptr);
        EXPECT_GT(kx_NObjects(doc->Model()), before);
        const QString saved = Path(QStringLiteral("frozen.vz2"));
        ASSERT_EQ(kx_SaveModelToFile(saved.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        EXPECT_TRUE(ReadAll(saved).contains("\n" + QByteArray(c.type) + " " + c.root + " ")) << c.type;
        for (double u : {0.0, 0.35, 1.0})
            for (double v : {0.0, 0.6, 1.0}) {
                const double uv[2] = {u, v}, vu[2] = {v, u};
                double a[3], b[3];
                ASSERT_TRUE(kx_SurfacePt(Obj("fs"), uv, a));
                ASSERT_TRUE(kx_SurfacePt(made, c.swapped ? vu : uv, b));
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(a[k], b[k], 1e-3)
                        << "u " << u << " v " << v; // new points keep the model's places
            }
        const QString history = QString::fromLatin1(ReadAll(doc->GetHistoryFileName()));
        EXPECT_TRUE(history.contains(
            QStringLiteral("Freeze Fit BFitSurf fs, root name '%1'").arg(QLatin1String(c.root))))
            << history.toStdString();
        ASSERT_TRUE(doc->CanUndo());
        doc->OnEditUndo();
        QCoreApplication::processEvents();
        EXPECT_EQ(Obj(c.root), nullptr);
        EXPECT_EQ(kx_NObjects(doc->Model()), before);
    }
}

// Settings/Preferences/Program opens the program options; a box turned on
// there is stored in the profile and read back by the next opening.
TEST_F(OptionDialogsTest, ProgramOptionsDialog) {
    QString title;
    QString changed;
    Choose(QStringLiteral("Settings/Preferences/Program"), [&](QDialog *dlg) {
        title = dlg->windowTitle();
        EXPECT_NE(qobject_cast<CSystemOptionsDlg *>(dlg), nullptr);
        Shoot(dlg, "program_options_dialog.png");
        // The note under the repaint counts and the box texts as the
        // program words them, each shown whole.
        QStringList texts;
        for (QLabel *label : dlg->findChildren<QLabel *>()) {
            texts << label->text();
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        for (QCheckBox *box : dlg->findChildren<QCheckBox *>()) {
            texts << box->text();
            EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("(0 means paint all objects at once.)")))
            << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Transparent nametags")));
        EXPECT_FALSE(texts.contains(QStringLiteral("Transparent name tags")));
        // The first box that is off goes on.
        for (QCheckBox *box : dlg->findChildren<QCheckBox *>())
            if (!box->isChecked() && box->isEnabled() && changed.isEmpty()) {
                box->setChecked(true);
                changed = box->text();
            }
        Press(dlg, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(title, QStringLiteral("Program Options"));
    ASSERT_FALSE(changed.isEmpty());
    bool stillOn = false;
    Choose(QStringLiteral("Settings/Preferences/Program"), [&](QDialog *dlg) {
        for (QCheckBox *box : dlg->findChildren<QCheckBox *>())
            if (box->text() == changed) stillOn = box->isChecked();
        Press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(stillOn) << changed.toStdString();
}
