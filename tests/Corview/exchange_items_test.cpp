// File/Export 3D/RUL Surfaces and File/Import/DXF through the program's
// frame on a real display: the dialogs open with their defaults (looked at
// in their screenshots), the ruling file is written through a temporary
// file renamed into place with its history line, a failed write keeps the
// old file, and the DXF import brings the file's objects into the model as
// one change with its history line, remembering its settings.
#include "app/main_frame.h"
#include "dialogs/export_options_dlg.h"
#include "dialogs/import_dxf_dlg.h"
#include "dialogs/range_prompts.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>
#include <platform/file_dialog.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// A fixed folder, so the pictures are found in the same place after a run; a later run writes over
// them by name.
const char *const kShots = "/tmp/vesmar_shots";

// Takes the text by value because remove() edits in place. "&Import" becomes "Import" and "DXF..."
// becomes "DXF", so the tests can name items without their mnemonics and dots.
QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

// Gives each test a shown frame and its own copy of the example boat, and drives the menu items
// and their modal dialogs from inside the test. The tests change the model freely because the file
// behind it is a copy.
class ExchangeItemsTest : public CorviewFixture {
protected:
    // The order matters: the application must exist before its frame, and the frame is on screen
    // before the document is opened. A failed ASSERT here makes gtest skip the test body, while
    // TearDown still runs.
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Settings]\nSaveDialogs=yes\nWholeModelOutput=yes\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("workboat.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), path));
        // QFile::copy also copies the permissions, so a read-only source tree would otherwise give
        // a read-only document.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        QDir().mkpath(QString::fromLatin1(kShots));
    }
    void TearDown() override {
        // The tests' hooks capture their local variables by reference, and those are gone once the
        // test body has returned. The hook is therefore dropped before anything else is taken
        // down.
        platform::SetFileDialogHook({});
        CorviewFixture::TearDown();
    }
    // The item of a menu path of the menu bar ("File/Import", "DXF").
    QAction *Item(const QString &path, const QString &item) const {
        // Goes down one menu per name of the path: level holds the actions of the menu reached so
        // far, starting with the menu bar. For "File/Import" it ends as the actions of Import,
        // where the item is then looked up. A name not found on the way gives null.
        QList<QAction *> level = frame->menuBar()->actions();
        for (const QString &name : path.split(QLatin1Char('/'))) {
            QMenu *menu = nullptr;
            for (QAction *a : level)
                if (a->menu() && Plain(a->text()) == name) menu = a->menu();
            if (!menu) return nullptr;
            // The menu is never popped up here, so the signal is sent by hand, and before its
            // actions are read, to let any connected slot bring the items up to date.
            emit menu->aboutToShow();
            level = menu->actions();
        }
        for (QAction *a : level)
            if (Plain(a->text()) == item) return a;
        return nullptr;
    }
    // Triggers the item; look runs on the dialog that comes up, then OK
    // (when look answers true) or Cancel.
    void Choose(const QString &path, const QString &item, std::function<bool(QDialog *)> look) {
        QAction *a = Item(path, item);
        // A fatal failure leaves only Choose, not the test that called it, so the caller's later
        // steps still run.
        ASSERT_NE(a, nullptr) << path.toStdString() << "/" << item.toStdString();
        EXPECT_TRUE(a->isEnabled());
        bool seen = false;
        // Must be queued before trigger(), which does not return while the modal dialog is up: the
        // timer fires inside the dialog's own event loop. Capturing by reference is sound because
        // Choose is still running then.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d) return;
            seen = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d, 120000));
            // OK goes through the dialog's accept, which may refuse a bad field and stay open. The
            // timer fires once only, so a look that answers true must leave the fields valid, or
            // trigger() would not come back.
            if (look(d))
                QMetaObject::invokeMethod(d, "accept");
            else
                d->reject();
        });
        a->trigger();
        // If the item opened no dialog, the timer is still waiting. It runs here, while seen and
        // look still exist, finds no modal dialog and leaves seen false.
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen) << "no dialog came up";
    }
    // Reads the file anew at each call, so a copy taken earlier can be compared with the state
    // after an action.
    QByteArray History() const { return ReadAll(doc->GetHistoryFileName()); }
    // Matches names that end in a dot and exactly six characters, the form of a temporary file
    // such as "boat.rul.aB3xYz". "boat.rul" itself has three after its dot and is not listed.
    QStringList Leftovers(const QString &folder) const {
        return QDir(folder).entryList({QStringLiteral("*.??????")}, QDir::Files);
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

// Runs the export three times: a full write, a write that breaks off over the file from the first,
// and a selection with nothing to write. The later parts lean on the first, whose bytes stay in
// rul and whose hook stays in place.
TEST_F(ExchangeItemsTest, RulingFileThroughTheOptionsDialog) {
    const QString target = Path(QStringLiteral("boat.rul"));
    QStringList prompts;
    platform::SetFileDialogHook([&](const QString &title, const QString &suggested) {
        // Title and suggested name are joined into one string, so the start checks the title and
        // the end checks the name.
        prompts << title + QLatin1Char('|') + suggested;
        return target;
    });
    Choose(QStringLiteral("File/Export 3D"), QStringLiteral("RUL Surfaces"), [](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("3D Export Options"));
        d->grab().save(QString::fromLatin1(kShots) + QStringLiteral("/rul_options.png"));
        // Ruling files carry no symmetry images: the box is off.
        for (QCheckBox *b : d->findChildren<QCheckBox *>()) {
            if (b->text().contains(QStringLiteral("symmetry"))) {
                EXPECT_FALSE(b->isEnabled());
            }
        }
        for (QRadioButton *r : d->findChildren<QRadioButton *>()) {
            if (r->text() == QStringLiteral("All Visible Objects")) {
                EXPECT_TRUE(r->isChecked());
            }
        }
        return true;
    });
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Save As|"))) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[0].endsWith(QStringLiteral("workboat.RUL"))) << prompts[0].toStdString();
    // The transom and deck are ruled; each other surface is named once.
    const QByteArray rul = ReadAll(target);
    // The file must hold more than ten units of 24 bytes, so over 240 bytes, and no part of a
    // unit: a write cut off in mid-unit would leave a remainder.
    EXPECT_GT(rul.size(), 24 * 10);
    EXPECT_EQ(rul.size() % 24, 0);
    const QStringList texts = MessageTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("CLoftSurf hull does not qualify as a ruled surface.")))
        << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.join('\n').contains(QStringLiteral("RuledSurf transom does not")));
    // value() gives an empty string for the index -1 of an empty list, so a run without messages
    // fails the comparison instead of stopping the program.
    EXPECT_EQ(texts.value(texts.size() - 1), QStringLiteral("File saved: ") + target);
    EXPECT_TRUE(History().contains(("Files/Export3D/RUL: " + target).toLocal8Bit())) << History().constData();
    EXPECT_TRUE(Leftovers(dir.path()).isEmpty()) << Leftovers(dir.path()).join(' ').toStdString();

    // A write that cannot finish (a file-size limit stands in for a full
    // disk) fails in words and the old file stays.
    messages.clear();
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the program can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 48 bytes are two units of 24, well below the more than 240 the file needs, so the write must
    // break off part way. Only the soft limit is lowered, so it can be raised again afterwards.
    small.rlim_cur = 48;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Choose(QStringLiteral("File/Export 3D"), QStringLiteral("RUL Surfaces"), [](QDialog *) { return true; });
    // The limit holds for every file the process writes, test output sent to a file included, so
    // it is lifted before the first check. A fatal failure inside Choose returns here too, so this
    // line is still reached.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadAll(target), rul);
    EXPECT_TRUE(MessageTexts().value(MessageTexts().size() - 1).startsWith(QStringLiteral("Could not open file ")))
        << MessageTexts().join('\n').toStdString();
    EXPECT_TRUE(Leftovers(dir.path()).isEmpty());

    // A selection without ruled surfaces: nothing offered for saving.
    messages.clear();
    // The hook from the first export is still set and adds to this list, so it has to be emptied
    // for the check that no file name was asked for.
    prompts.clear();
    doc->ClearSelection();
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "keel"));
    Choose(QStringLiteral("File/Export 3D"), QStringLiteral("RUL Surfaces"), [](QDialog *d) {
        for (QRadioButton *r : d->findChildren<QRadioButton *>())
            if (r->text() == QStringLiteral("Selection Set Only")) r->setChecked(true);
        return true;
    });
    EXPECT_TRUE(prompts.isEmpty());
    // Compares the whole list, so no other message may come beside this one; that needs the
    // messages cleared above.
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("No qualified surfaces selected; not saving file.")});
}

// The Layer button of the DXF options asks with the layer prompt, which
// offers the model's named layers; the chosen layer shows with its name.
TEST_F(ExchangeItemsTest, DxfLayerButtonOffersTheNamedLayers) {
    kx_MODEL model = doc->Model();
    ASSERT_EQ(kx_SetLayerName(model, 5, "Frames"), 1);
    // Built directly rather than through the menu, and shown without a modal loop, so the test
    // itself can click the button. Only the layer prompt that the click opens blocks.
    CImportDXFDlg dlg(model, frame);
    dlg.m_layer = DxfLayerText(model, 0);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    QString asked, offered;
    QTimer::singleShot(0, [&] {
        QWidget *d = QApplication::activeModalWidget();
        // The class name is kept even for a wrong dialog, so the check after the click reports
        // what came up instead.
        asked = d ? QString::fromLatin1(d->metaObject()->className()) : QString();
        auto *layers = qobject_cast<CLayerInputDlg *>(d);
        if (!layers) {
            // Any other dialog has to be closed too, or the click that opened it would not return.
            if (auto *other = qobject_cast<QDialog *>(d)) other->reject();
            return;
        }
        QTest::mouseClick(layers->NamedLayersButton(), Qt::LeftButton);
        for (int i = 0; i < layers->NamedLayers()->count(); ++i)
            offered += layers->NamedLayers()->item(i)->text() + QLatin1Char('|');
        layers->NumberEdit()->setText(QStringLiteral("5"));
        // Return confirms the prompt and ends its loop, which lets the click on the layer button
        // below return.
        QTest::keyClick(layers->NumberEdit(), Qt::Key_Return);
    });
    QTest::mouseClick(dlg.LayerButton(), Qt::LeftButton);
    EXPECT_EQ(asked, QStringLiteral("CLayerInputDlg"));
    EXPECT_TRUE(offered.contains(QStringLiteral("5 Frames"))) << offered.toStdString();
    EXPECT_EQ(dlg.LayerEdit()->text(), QStringLiteral("5. Frames"));
}

// A drawing written by another program (ezdxf, release 2000, with its
// handles, classes and objects sections) comes in through the dialog at the
// scale asked for: its point, line, arc and 3-D polyline, every evaluated
// point 2.5 times where the drawing has it.
TEST_F(ExchangeItemsTest, DxfImportOfAForeignDrawingAtItsScale) {
    const QString dxf = Path(QStringLiteral("foreign.dxf"));
    // Waits for the script and gives its exit code. A missing interpreter gives a negative code
    // and a missing ezdxf module a positive one, so either way the test is skipped, not failed.
    const int rc = QProcess::execute("/usr/bin/python3",
                                     {"-c",
                                      "import sys, ezdxf\n"
                                      "doc = ezdxf.new('R2000'); msp = doc.modelspace()\n"
                                      "msp.add_point((1.5, -2.25, 3.125))\n"
                                      "msp.add_line((0.5, 1, 2), (4, -3, 7.25))\n"
                                      "msp.add_arc((1, 2, 0), 3, 30, 120)\n"
                                      "msp.add_polyline3d([(0, 0, 0), (1, 2, 0.5), (3, 2.5, 1.5), (4, 1, 3)])\n"
                                      "doc.saveas(sys.argv[1])\n",
                                      dxf});
    if (rc != 0) GTEST_SKIP() << "no ezdxf";
    platform::SetFileDialogHook([&](const QString &, const QString &) { return dxf; });
    doc->ClearSelection();
    kx_MODEL model = doc->Model();
    const int before = kx_NObjects(model);
    Choose(QStringLiteral("File/Import"), QStringLiteral("DXF"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CImportDXFDlg *>(d);
        // Answering false cancels the dialog; nothing is imported then, and the object count below
        // fails.
        if (!dlg) return false;
        dlg->ScaleEdit()->setText(QStringLiteral("2.5"));
        return true;
    });
    // The curves come with points at their ends and vertices.
    std::vector<kx_OBJ> made;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        made.push_back(o);
    ASSERT_GT(int(made.size()), before);
    // Relies on new objects standing behind the old ones in the model's order: dropping the first
    // "before" entries leaves just the imported ones.
    made.erase(made.begin(), made.begin() + before);
    // Distance of p from the segment a-b.
    auto fromSegment = [](const double *p, const double *a, const double *b) {
        double ab[3], ap[3], t = 0, l2 = 0;
        for (int k = 0; k < 3; ++k) {
            ab[k] = b[k] - a[k];
            ap[k] = p[k] - a[k];
            t += ab[k] * ap[k];
            l2 += ab[k] * ab[k];
        }
        // t is the place of p's foot along a-b, held to 0 to 1 so that past an end the distance to
        // that end counts. With a = (0,0,0), b = (10,0,0) and p = (13,4,0), t is 130/100, cut to
        // 1, and the distance is hypot(3,4,0) = 5. The points a and b must differ, or l2 is zero.
        t = std::clamp(t / l2, 0.0, 1.0);
        return std::hypot(ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]);
    };
    // The drawing's ends times 2.5: (0.5, 1, 2) gives (1.25, 2.5, 5) and (4, -3, 7.25) gives (10,
    // -7.5, 18.125).
    const double line[2][3] = {{1.25, 2.5, 5}, {10, -7.5, 18.125}};
    const double poly[4][3] = {{0, 0, 0}, {2.5, 5, 1.25}, {7.5, 6.25, 3.75}, {10, 2.5, 7.5}};
    int points = 0, lines = 0, arcs = 0, polylines = 0;
    for (kx_OBJ o : made) {
        SCOPED_TRACE(kx_GetObjectName(o));
        if (kx_GetObjectClass(o) == KX_CLASS_POINT) {
            double p[3];
            ASSERT_TRUE(kx_EvalPoint(o, p));
            // The drawing's point (1.5, -2.25, 3.125) times 2.5 is (3.75, -5.625, 7.8125). The
            // comparison adds 0 or 1 to the count.
            points += std::hypot(p[0] - 3.75, p[1] + 5.625, p[2] - 7.8125) < 1e-9;
            // Any other point is an end or a vertex of a curve, or the arc's centre.
            double d = std::min({fromSegment(p, line[0], line[1]),
                                 std::fabs(std::hypot(p[0] - 2.5, p[1] - 5) - 7.5) + std::fabs(p[2]),
                                 std::hypot(p[0] - 2.5, p[1] - 5, p[2])});
            // Four vertices make three segments, so k + 1 stays within poly.
            for (int k = 0; k < 3; ++k)
                d = std::min(d, fromSegment(p, poly[k], poly[k + 1]));
            EXPECT_TRUE(d < 1e-6 || std::hypot(p[0] - 3.75, p[1] + 5.625, p[2] - 7.8125) < 1e-9)
                << p[0] << " " << p[1] << " " << p[2];
            continue;
        }
        ASSERT_EQ(kx_GetObjectClass(o), KX_CLASS_CURVE);
        double ends[2][3];
        ASSERT_TRUE(kx_CurvePt(o, 0, ends[0]) && kx_CurvePt(o, 1, ends[1]));
        // Scaled, the arc has its centre at (2.5, 5) and radius 7.5 in the plane z = 0. One end is
        // enough to tell it apart: the line's ends lie at z = 5 and 18.125, and the polyline's end
        // at z = 0 is the origin, about 5.59 from the centre.
        const bool isArc = std::fabs(ends[0][2]) < 1e-9 && std::fabs(std::hypot(ends[0][0] - 2.5, ends[0][1] - 5) - 7.5) < 1e-6;
        const bool isLine = fromSegment(ends[0], line[0], line[1]) < 1e-9 && fromSegment(ends[1], line[0], line[1]) < 1e-9;
        arcs += isArc;
        lines += isLine;
        // Whatever is neither arc nor line is taken for the polyline; the distance check in the
        // loop below then proves it.
        polylines += !isArc && !isLine;
        // Seventeen samples with both ends among them, so a curve that has the right ends but
        // strays between them is caught.
        for (int i = 0; i <= 16; ++i) {
            double p[3];
            ASSERT_TRUE(kx_CurvePt(o, i / 16.0, p));
            if (isArc) {
                EXPECT_NEAR(std::hypot(p[0] - 2.5, p[1] - 5), 7.5, 1e-6);
                EXPECT_NEAR(p[2], 0, 1e-9);
                // Scaling leaves the angles at 30 to 120 degrees. atan2 answers within -180 to
                // 180, so this range has no jump in it.
                const double angle = std::atan2(p[1] - 5, p[0] - 2.5) * 180 / M_PI;
                EXPECT_TRUE(angle > 30 - 1e-4 && angle < 120 + 1e-4) << angle;
            } else if (isLine) {
                EXPECT_LT(fromSegment(p, line[0], line[1]), 1e-9);
            } else {
                double d = 1e9;
                for (int k = 0; k < 3; ++k)
                    d = std::min(d, fromSegment(p, poly[k], poly[k + 1]));
                EXPECT_LT(d, 1e-9) << p[0] << " " << p[1] << " " << p[2];
            }
        }
    }
    // Exactly one of each: an entity brought in twice, or a polyline split into its segments,
    // would raise a count.
    EXPECT_EQ(points, 1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(arcs, 1);
    EXPECT_EQ(polylines, 1);
}

TEST_F(ExchangeItemsTest, DxfImportThroughItsDialog) {
    // A DXF of the keel and chine written by the kernel's list writer.
    kx_MODEL model = doc->Model();
    const QString dxf = Path(QStringLiteral("lines.dxf"));
    {
        kx_OBJ two[2] = {kx_GetObjectFromName(model, "keel"), kx_GetObjectFromName(model, "chine")};
        // The list points at the array two, which has to live until the writer has returned.
        SDAH list{2, two};
        FILE *f = std::fopen(QFile::encodeName(dxf).constData(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(kx_WriteDXFofList(f, &list, 65535, 0, 0, 0, 0, 1), 0);
        // Buffered output may reach the disk only on closing, so its result counts as part of the
        // write. The file must also be complete before the import reads it.
        ASSERT_EQ(std::fclose(f), 0);
    }
    QStringList prompts;
    platform::SetFileDialogHook([&](const QString &title, const QString &suggested) {
        prompts << title + QLatin1Char('|') + suggested;
        return dxf;
    });
    // One point selected: it is offered as the insert frame.
    doc->ClearSelection();
    kx_OBJ point = kx_GetModelFirstObj(model);
    // Stops at the first point, or at null when the model has none, which the ASSERT below
    // reports.
    while (point && kx_GetObjectClass(point) != KX_CLASS_POINT)
        point = kx_GetObjectNextObj(point);
    ASSERT_NE(point, nullptr);
    doc->AppendToSelection(point);
    char full[512] = "";
    kx_GetObjectFullName(point, full);
    const auto prompt = CImportDXFDlg::LayerPrompt();
    CImportDXFDlg::LayerPrompt() = [](kx_MODEL, int &layer) {
        layer = 7;
        return true;
    };
    const int before = kx_NObjects(model);
    Choose(QStringLiteral("File/Import"), QStringLiteral("DXF"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CImportDXFDlg *>(d);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return false;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Import DXF - Options"));
        for (int bit = 0; bit < 5; ++bit)
            EXPECT_TRUE(dlg->KindBox(bit)->isChecked()) << bit;
        EXPECT_EQ(dlg->ToleranceEdit()->text(), QStringLiteral("0"));
        EXPECT_EQ(dlg->ScaleEdit()->text(), QStringLiteral("1"));
        EXPECT_TRUE(dlg->LayerEdit()->text().startsWith(QStringLiteral("0. ")));
        EXPECT_EQ(dlg->FrameList()->currentText(), QString::fromLatin1(full));
        // findText gives -1 for a missing entry, so zero or more means the default object is
        // offered beside the selected point.
        EXPECT_GE(dlg->FrameList()->findText(QString::fromLatin1(kx_DEFAULTOBJECT_NAME)), 0);
        EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("InputFile"))->text(), dxf);
        d->grab().save(QString::fromLatin1(kShots) + QStringLiteral("/dxf_import.png"));
        // The layer through its button; the default object as the frame.
        QTest::mouseClick(dlg->LayerButton(), Qt::LeftButton);
        EXPECT_TRUE(dlg->LayerEdit()->text().startsWith(QStringLiteral("7. ")));
        dlg->FrameList()->setCurrentIndex(dlg->FrameList()->findText(QString::fromLatin1(kx_DEFAULTOBJECT_NAME)));
        dlg->KindBox(0)->setChecked(false); // no points
        return true;
    });
    CImportDXFDlg::LayerPrompt() = prompt;
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Select a file|"))) << prompts[0].toStdString();
    const int made = kx_NObjects(model) - before;
    // At least two and not exactly two, since curves can bring points of their own even with the
    // points box off.
    EXPECT_GE(made, 2);
    int onSeven = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        onSeven += kx_GetObjectLayer(o) == 7 && kx_GetObjectClass(o) == KX_CLASS_CURVE;
    // Counts over the whole model, so it rests on the boat having no curve of its own on layer 7.
    EXPECT_EQ(onSeven, 2);
    EXPECT_TRUE(History().contains(("Imported DXF file: " + dxf).toLocal8Bit())) << History().constData();
    EXPECT_TRUE(doc->IsModified());
    const DxfImportSettings &kept = DxfImportSettingsOf(*doc);
    // One bit for each kind box: all five give 31, and clearing box 0 leaves 2 + 4 + 8 + 16 = 30.
    EXPECT_EQ(kept.kinds, 30);
    EXPECT_EQ(kept.layer, 7);
    // The default object was chosen as the frame, and it is kept as an empty name.
    EXPECT_TRUE(kept.insertFrame.isEmpty());

    // The next import opens with what was kept; a file that is no DXF
    // changes nothing and says so.
    const QString junk = Path(QStringLiteral("junk.dxf"));
    ASSERT_TRUE(WriteAll(junk, "this is not a drawing\n"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return junk; });
    doc->ClearSelection();
    messages.clear();
    // Taken before the import, so that the checks after it show neither a new object nor a new
    // history line.
    const QByteArray history = History();
    const int objects = kx_NObjects(model);
    Choose(QStringLiteral("File/Import"), QStringLiteral("DXF"), [&](QDialog *d) {
        auto *dlg = qobject_cast<CImportDXFDlg *>(d);
        EXPECT_FALSE(dlg->KindBox(0)->isChecked());
        EXPECT_TRUE(dlg->KindBox(1)->isChecked());
        EXPECT_TRUE(dlg->LayerEdit()->text().startsWith(QStringLiteral("7. ")));
        // A scale that is no number keeps the dialog open.
        dlg->ScaleEdit()->setText(QStringLiteral("two"));
        dlg->accept();
        // result() is still 0 and the dialog still visible, so accept() refused the text without
        // closing.
        EXPECT_EQ(dlg->result(), 0);
        EXPECT_TRUE(dlg->isVisible());
        // A valid scale has to be back before answering true: Choose accepts the dialog again, and
        // a second refusal would leave it open for good.
        dlg->ScaleEdit()->setText(QStringLiteral("1"));
        return true;
    });
    EXPECT_EQ(MessageTexts().value(MessageTexts().size() - 1), junk + QStringLiteral(" not recognized as a DXF file."));
    EXPECT_EQ(kx_NObjects(model), objects);
    EXPECT_EQ(History(), history);

    // A coordinate "1e999" after a good line: the user is told the file
    // could not be read, and the line read before it stays as one change.
    const QString bad = Path(QStringLiteral("overflow.dxf"));
    ASSERT_TRUE(WriteAll(bad, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n"
                              "0\nLINE\n8\n0\n10\n1e999\n20\n0\n30\n0\n11\n2\n21\n2\n31\n2\n0\nENDSEC\n0\nEOF\n"));
    platform::SetFileDialogHook([&](const QString &, const QString &) { return bad; });
    messages.clear();
    Choose(QStringLiteral("File/Import"), QStringLiteral("DXF"), [](QDialog *) { return true; });
    EXPECT_EQ(MessageTexts().value(MessageTexts().size() - 1), QStringLiteral("Error reading DXF file ") + bad)
        << MessageTexts().join('\n').toStdString();
    // The count from before the junk file still serves, as that import added nothing; the increase
    // comes from the good line from (0,0,0) to (1,1,1).
    EXPECT_GT(kx_NObjects(model), objects);
    // Unlike the junk file, a file read in part leaves its history line, because the model did
    // change.
    EXPECT_TRUE(History().contains(("Imported DXF file: " + bad).toLocal8Bit())) << History().constData();
}

} // namespace
