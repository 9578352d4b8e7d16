// Edit/Transform as a user meets it: each command opens its dialog with its
// defaults, a value that is no number is refused with its message, OK
// applies the transform to the whole model or to the selection and writes
// the history line, Cancel leaves the model's saved text byte for byte as it
// was, and a transform that changes nothing says so and is still recorded.
#include "commands/command_table.h"
#include "dialogs/transform_dlg.h"
#include "document/doc_template.h"
#include "document/transform_commands.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/iges.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <vector>

namespace {

QByteArray ModelText() {
    return "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "RelPoint r 12 1 / c 1 0 0 ;\n"
           "Line ln 1 1 10x1 / * a b ;\nLine zero 1 1 10x1 / * a a ;\n"
           "AbsPoint d 12 1 / 1 2 3 ;\nAbsPoint e 12 1 / 3 3 5 ;\nLine tilted 1 1 10x1 / * d e ;\nEndModel;\n";
}

class TransformDialogs : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        path = Path(QStringLiteral("boat.vz2"));
        ASSERT_TRUE(WriteAll(path, ModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        BindTransformCommands(
            CommandTable::Program(), [this] { return doc; }, nullptr);
        // The zero-length line is reported as the model opens.
        messages.clear();
    }
    void TearDown() override {
        for (const char *name :
             {"Edit/Transform/Scale", "Edit/Transform/Shift", "Edit/Transform/Rotate/X Axis",
              "Edit/Transform/Rotate/Y Axis", "Edit/Transform/Rotate/Z Axis", "Edit/Transform/Rotate/Line"})
            CommandTable::Program().Bind(QLatin1String(name), {});
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    // In place of the fixture's model: the curved sweep model read from a
    // file, with a sphere imported from IGES beside it.
    void OpenCurvedModelWithSphere() {
        doc->OnCloseDocument();
        delete doc;
        const QString file = Path(QStringLiteral("surfaces.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/models/sweep/surfaces.vz2"), file));
        doc = app->ModelTemplate()->OpenDocumentFile(file);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(kx_ReadIges(VESMAR_SOURCE_DIR "/tests/data/iges/occt_sphere_brep.igs", doc->Model(), nullptr), 0);
    }
    // The model as the kernel writes it.
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    QStringList History() const {
        QStringList out;
        const QString text = QString::fromLatin1(ReadAll(doc->GetHistoryFileName()));
        const QRegularExpression line(QStringLiteral("^[ 12]\\d:\\d\\d:\\d\\d (.*)$"));
        for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const auto m = line.match(l); m.hasMatch()) out << m.captured(1);
        return out;
    }
    // Runs a command whose dialog `act` answers as it comes up.
    template <class Dlg> void Run(int command, std::function<void(Dlg &)> act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *d = qobject_cast<Dlg *>(w)) {
                seen = true;
                act(*d);
            } else if (auto *other = qobject_cast<QDialog *>(w)) {
                other->reject();
            }
        });
        CommandCall call;
        call.doc = doc;
        CommandTable::Program().Run(command, call);
        EXPECT_TRUE(seen) << command;
    }
    void Select(std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    std::array<double, 3> At(const char *name) {
        std::array<double, 3> p{};
        kx_InvalidateAllObjects(doc->Model());
        EXPECT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), name), p.data()));
        return p;
    }
    QStringList Texts() const { return MessageTexts(); }

    QString path;
    CVzfDoc *doc = nullptr;
    int saves = 0;
};

void Type(CXformDlgBase &d, std::initializer_list<const char *> values) {
    int i = 0;
    for (const char *v : values)
        if (QLineEdit *e = i < 3 ? d.Edit(i++) : nullptr) e->setText(QLatin1String(v));
}

const char *const kNoChange = "There was no change in the model\nas a result of this transformation.";

} // namespace

// Defaults of each dialog with nothing selected, and Cancel keeps the model.
TEST_F(TransformDialogs, DefaultsAndCancel) {
    const QByteArray before = SavedText();
    const struct {
        int command;
        QStringList texts;
        QString axis;
    } cases[] = {
        {kCmdTransformScale, {"1", "1", "1"}, {}},
        {kCmdTransformShift, {"0", "0", "0"}, {}},
        {kCmdRotateX, {"0"}, "axis:   X-axis"},
        {kCmdRotateZ, {"0"}, "axis:   Z-axis"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Run<CXformDlgBase>(c.command, [&](CXformDlgBase &d) {
            for (int i = 0; i < c.texts.size(); ++i)
                EXPECT_EQ(d.Edit(i)->text(), c.texts[i]);
            EXPECT_TRUE(d.EntireModel()->isChecked());
            if (c.command != kCmdTransformShift) {
                EXPECT_FALSE(d.SelectionOnly()->isEnabled());
            }
            if (auto *r = qobject_cast<CRotnAngleDlg *>(&d)) {
                EXPECT_EQ(r->AxisLabel()->text(), c.axis);
            }
            Type(d, {"2", "3", "4"});
            d.reject();
        });
    }
    EXPECT_EQ(SavedText(), before);
    EXPECT_TRUE(History().filter(QStringLiteral("Edit/")).isEmpty());
    EXPECT_TRUE(messages.empty());
}

// A value that is no number is refused with its message and the dialog
// stays open; Cancel after it changes nothing.
TEST_F(TransformDialogs, RefusedValuesKeepTheDialogOpen) {
    const QByteArray before = SavedText();
    for (const char *bad : {"abc", "1e39", ""}) {
        SCOPED_TRACE(bad);
        messages.clear();
        Run<CXformScaleDlg>(kCmdTransformScale, [&](CXformScaleDlg &d) {
            Type(d, {"2", bad, "2"});
            d.accept();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.result(), 0);
            EXPECT_EQ(d.m_fScaleX, 1.0f); // nothing taken from a refused read
            d.reject();
        });
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Please enter a number.")});
    }
    EXPECT_EQ(SavedText(), before);
}

// OK applies: the whole model with an empty selection, the selection when
// chosen; each with its history line.
TEST_F(TransformDialogs, OkApplies) {
    Run<CXformScaleDlg>(kCmdTransformScale, [](CXformScaleDlg &d) {
        Type(d, {"2", "0.5", "1"});
        d.accept();
    });
    EXPECT_EQ(At("c"), (std::array<double, 3>{20, 2, 0}));
    EXPECT_EQ(At("r"), (std::array<double, 3>{22, 2, 0}));

    Select({"b"});
    Run<CXformShiftDlg>(kCmdTransformShift, [](CXformShiftDlg &d) {
        EXPECT_TRUE(d.SelectionOnly()->isChecked()); // something is selected
        d.grab().save(QStringLiteral("/tmp/vesmar_shots/transform_shift.png"));
        Type(d, {"1.5", "0", "-1"});
        d.accept();
    });
    EXPECT_EQ(At("b"), (std::array<double, 3>{21.5, 0, -1}));
    EXPECT_EQ(At("c"), (std::array<double, 3>{20, 2, 0}));

    Run<CRotnAngleDlg>(kCmdRotateZ, [](CRotnAngleDlg &d) {
        d.EntireModel()->setChecked(true);
        Type(d, {"90"});
        d.accept();
    });
    const auto c = At("c");
    EXPECT_NEAR(c[0], -2, 1e-12);
    EXPECT_NEAR(c[1], 20, 1e-12);
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")),
              (QStringList{"Edit/ Scale; Factors:  2.00000  0.50000  1.00000",
                           "Edit/ Shift; Displacements:    1.500    0.000   -1.000",
                           "Edit/ Rotate/ Z; Angle:    90.00"}));
    EXPECT_TRUE(messages.empty());
    // One undo step a transform.
    doc->OnEditUndo();
    EXPECT_EQ(At("b"), (std::array<double, 3>{21.5, 0, -1}));
}

// A transform that changes nothing says so, leaves the model and its undo
// list alone, and is still recorded in the history.
TEST_F(TransformDialogs, NoChangeIsToldAndStillRecorded) {
    const QByteArray before = SavedText();
    Run<CXformScaleDlg>(kCmdTransformScale, [](CXformScaleDlg &d) { d.accept(); });
    Run<CRotnAngleDlg>(kCmdRotateY, [](CRotnAngleDlg &d) {
        Type(d, {"360"});
        d.accept();
    });
    EXPECT_EQ(Texts(), (QStringList{kNoChange, kNoChange}));
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")),
              (QStringList{"Edit/ Scale; Factors:  1.00000  1.00000  1.00000",
                           "Edit/ Rotate/ Y; Angle:   360.00"}));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(SavedText(), before);
}

// A locked point in the selection is asked about: Cancel leaves the model
// and its undo list as they were (the command is still told and recorded as
// changing nothing); OK moves it.
TEST_F(TransformDialogs, LockedPointIsMovedOnlyWhenTheUserAgrees) {
    ASSERT_EQ(kx_SetObjectLocked(kx_GetObjectFromName(doc->Model(), "b"), 1), 0);
    const QByteArray before = SavedText();
    Select({"b"});
    const auto shift = [this] {
        Run<CXformShiftDlg>(kCmdTransformShift, [](CXformShiftDlg &d) {
            Type(d, {"1", "0", "0"});
            d.accept();
        });
    };
    answer = platform::IDCANCEL;
    shift();
    ASSERT_EQ(Texts().size(), 2);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("The following objects are locked.")));
    EXPECT_TRUE(Texts()[0].endsWith(QStringLiteral("\nAbsPoint b"))) << Texts()[0].toStdString();
    EXPECT_EQ(Texts()[1], kNoChange);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(SavedText(), before);

    messages.clear();
    answer = platform::IDOK;
    shift();
    EXPECT_EQ(Texts().size(), 1);
    EXPECT_EQ(At("b"), (std::array<double, 3>{11, 0, 0}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")),
              (QStringList{"Edit/ Shift; Displacements:    1.000    0.000    0.000",
                           "Edit/ Shift; Displacements:    1.000    0.000    0.000"}));
}

// A record the file could not give (kept as its text) in the selection is
// left out of a transform of the selection: its text is saved as read,
// and a selection of only such records changes nothing.
TEST_F(TransformDialogs, SelectedRecordInSyntaxErrorIsLeftAsRead) {
    doc->OnCloseDocument();
    delete doc;
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                               "RelPoint ra 1 1 / rb 1 0 0 ;\nRelPoint rb 1 1 / ra 1 0 0 ;\n"
                               "AbsPoint c 1 1 / 1 2 3 ;\nEndModel;\n"));
    doc = app->ModelTemplate()->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(kx_HasSyntaxError(kx_GetObjectFromName(doc->Model(), "ra")), 0);
    Select({"ra", "c"});
    Run<CXformScaleDlg>(kCmdTransformScale, [](CXformScaleDlg &d) {
        d.SelectionOnly()->setChecked(true);
        Type(d, {"2", "2", "2"});
        d.accept();
    });
    EXPECT_EQ(At("c"), (std::array<double, 3>{2, 4, 6}));
    const QByteArray saved = SavedText();
    EXPECT_TRUE(saved.contains("RelPoint ra 1 1 / rb 1 0 0 ;")) << saved.constData();
    // That record alone: nothing is transformed, and the user is told so.
    doc->SetModifiedFlag(false);
    Select({"ra"});
    Run<CXformScaleDlg>(kCmdTransformScale, [](CXformScaleDlg &d) {
        d.SelectionOnly()->setChecked(true);
        Type(d, {"2", "2", "2"});
        d.accept();
    });
    EXPECT_EQ(Texts(), QStringList{kNoChange});
    EXPECT_FALSE(doc->IsModified());
}

// Rotate/Line turns the selection about the last selected Line; it is not
// offered when the last selected object is not a line, and a zero-length
// line is refused.
TEST_F(TransformDialogs, RotateAboutALine) {
    Select({"ln", "c"});
    EXPECT_EQ(RotationLine(*doc), nullptr);
    Select({"c", "ln"});
    ASSERT_NE(RotationLine(*doc), nullptr);
    Run<CRotnAngleDlg>(kCmdRotateLine, [](CRotnAngleDlg &d) {
        EXPECT_EQ(d.AxisLabel()->text(), QStringLiteral("axis: Line ln"));
        QDir().mkpath(QStringLiteral("/tmp/vesmar_shots"));
        d.grab().save(QStringLiteral("/tmp/vesmar_shots/transform_rotate.png"));
        Type(d, {"90"});
        d.accept();
    });
    const auto c = At("c");
    EXPECT_NEAR(c[0], 10, 1e-12);
    EXPECT_NEAR(c[1], 0, 1e-12);
    EXPECT_NEAR(c[2], 4, 1e-12);
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")),
              QStringList{QStringLiteral("Edit/ Rotate/ Line ln  Angle:    90.00")});

    const QByteArray before = SavedText();
    Select({"c", "zero"});
    Run<CRotnAngleDlg>(kCmdRotateLine, [](CRotnAngleDlg &d) {
        Type(d, {"45"});
        d.accept();
    });
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "**Error: Line is in error, or has zero length.\n (No change was made.)")});
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")).size(), 1);
    EXPECT_EQ(SavedText(), before);
}

// The objects choice holds for Rotate/Line too: Entire Model turns points
// that are not selected, Selection Set only leaves them. The line is tilted
// and misses the origin, so the turn is checked against Rodrigues' formula.
TEST_F(TransformDialogs, RotateAboutATiltedLineHonoursTheObjectsChoice) {
    const auto turned = [](std::array<double, 3> p, double degrees) {
        const double d[3] = {1, 2, 3}, k[3] = {2.0 / 3, 1.0 / 3, 2.0 / 3};
        const double v[3] = {p[0] - d[0], p[1] - d[1], p[2] - d[2]};
        const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        std::array<double, 3> out{};
        for (int i = 0; i < 3; ++i)
            out[size_t(i)] = d[i] + v[i] * c + kxv[i] * s + k[i] * kv * (1 - c);
        return out;
    };
    const auto expectNear = [](std::array<double, 3> got, std::array<double, 3> want) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-9) << i;
    };
    const struct {
        bool entire;
        double degrees;
    } cases[] = {{true, 90}, {false, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entire ? "Entire Model" : "Selection Set only");
        const auto b = At("b"), cp = At("c");
        Select({"c", "tilted"});
        Run<CRotnAngleDlg>(kCmdRotateLine, [&](CRotnAngleDlg &d) {
            EXPECT_EQ(d.AxisLabel()->text(), QStringLiteral("axis: Line tilted"));
            EXPECT_TRUE(d.SelectionOnly()->isChecked());
            (c.entire ? d.EntireModel() : d.SelectionOnly())->click();
            EXPECT_EQ(d.EntireModel()->isChecked(), c.entire);
            Type(d, {c.entire ? "90" : "30"});
            d.accept();
        });
        expectNear(At("c"), turned(cp, c.degrees));
        expectNear(At("b"), c.entire ? turned(b, c.degrees) : b);
        expectNear(At("d"), {1, 2, 3});
        expectNear(At("e"), {3, 3, 5});
    }
    EXPECT_TRUE(messages.empty());
}

namespace {

// Evaluated places of every point, curve and surface of a model: points as
// they are, curves at three parameters, surfaces at four (u, v) pairs.
std::vector<std::string> names;
std::vector<std::array<double, 3>> Places(kx_MODEL m) {
    std::vector<std::array<double, 3>> out;
    names.clear();
    kx_InvalidateAllObjects(m);
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        // Objects placed by absolute coordinates (an XYZ magnet, bead or
        // ring) keep them through a turn.
        const int type = kx_GetObjectType(o);
        if (kx_IsSystemObject(o) || type == KX_TYPE_XYZMAGNET || type == KX_TYPE_XYZBEAD || type == KX_TYPE_XYZRING ||
            type == KX_TYPE_TMXYZRING)
            continue;
        std::array<double, 3> p{};
        switch (kx_GetObjectClass(o)) {
        case 1:
            if (kx_EvalPoint(o, p.data())) out.push_back(p), names.push_back(kx_GetObjectName(o));
            break;
        case 2:
            for (double t : {0.0, 0.37, 1.0})
                if (kx_CurvePt(o, t, p.data())) out.push_back(p), names.push_back(kx_GetObjectName(o));
            break;
        case 3:
            for (const auto &uv : {std::array<double, 2>{0, 0}, {0.3, 0.7}, {0.81, 0.13}, {1, 1}})
                if (kx_SurfacePt(o, uv.data(), p.data())) out.push_back(p), names.push_back(kx_GetObjectName(o));
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

// Turns about the X and the Y axis move every evaluated place of a curved
// model read from a file, with a sphere imported from IGES beside it, as
// the rotation matrices say; two Undo steps give back the saved text byte
// for byte.
TEST_F(TransformDialogs, AxisTurnsOfACurvedModelFollowTheirMatrices) {
    ASSERT_NO_FATAL_FAILURE(OpenCurvedModelWithSphere());
    doc->SaveUndoImage();
    messages.clear();
    const QByteArray before = SavedText();
    const auto start = Places(doc->Model());
    ASSERT_GT(start.size(), 20u);

    const double ax = 30 * M_PI / 180, ay = -50 * M_PI / 180;
    Run<CRotnAngleDlg>(kCmdRotateX, [](CRotnAngleDlg &d) {
        Type(d, {"30"});
        d.accept();
    });
    Run<CRotnAngleDlg>(kCmdRotateY, [](CRotnAngleDlg &d) {
        Type(d, {"-50"});
        d.accept();
    });
    const auto turned = Places(doc->Model());
    ASSERT_EQ(turned.size(), start.size());
    for (size_t i = 0; i < start.size(); ++i) {
        const auto &p = start[i];
        // About X, then about Y (right-handed, counter-clockwise seen from the axis's tip).
        const double q[3] = {p[0], std::cos(ax) * p[1] - std::sin(ax) * p[2],
                             std::sin(ax) * p[1] + std::cos(ax) * p[2]};
        const double r[3] = {std::cos(ay) * q[0] + std::sin(ay) * q[2], q[1],
                             -std::sin(ay) * q[0] + std::cos(ay) * q[2]};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(turned[i][size_t(k)], r[k], 1e-7) << i << ' ' << k << ' ' << names[i];
    }
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")),
              (QStringList{"Edit/ Rotate/ X; Angle:    30.00", "Edit/ Rotate/ Y; Angle:   -50.00"}));
    doc->OnEditUndo();
    doc->OnEditUndo();
    EXPECT_EQ(SavedText(), before);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QStringLiteral(" | ")).toStdString();
}

// As a user meets the rotate dialog from the keyboard: Tab goes from the
// objects choice to the angle before OK and Cancel, Escape changes nothing,
// a typed angle with Enter turns the model right-handed about each axis
// (checked against the rotation matrices on a point off every axis).
TEST_F(TransformDialogs, KeyboardRotationAboutEachAxis) {
    const auto describe = [](QWidget *w) {
        if (!w) return QStringLiteral("none");
        if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
        return QString::fromLatin1(w->metaObject()->className());
    };
    const auto rotated = [](int axis, double degrees, std::array<double, 3> p) {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        const double x = p[0], y = p[1], z = p[2];
        if (axis == 0) return std::array<double, 3>{x, c * y - s * z, s * y + c * z};
        if (axis == 1) return std::array<double, 3>{c * x + s * z, y, -s * x + c * z};
        return std::array<double, 3>{c * x - s * y, s * x + c * y, z};
    };
    const QByteArray before = SavedText();
    Run<CRotnAngleDlg>(kCmdRotateY, [&](CRotnAngleDlg &d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.EntireModel()->setFocus();
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            order << describe(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(order, (QStringList{"Entire Model", "QLineEdit", "OK", "Cancel"}));
        d.Edit(0)->setFocus();
        QTest::keyClick(d.Edit(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.Edit(0), QStringLiteral("45"));
        QTest::keyClick(d.Edit(0), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(SavedText(), before);
    for (int axis : {0, 1, 2}) {
        SCOPED_TRACE(axis);
        const auto dp = At("d"), ep = At("e");
        Run<CRotnAngleDlg>(kCmdRotateX + axis, [](CRotnAngleDlg &d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            d.Edit(0)->setFocus();
            QTest::keyClick(d.Edit(0), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d.Edit(0), QStringLiteral("30"));
            QTest::keyClick(d.Edit(0), Qt::Key_Return);
            EXPECT_FALSE(d.isVisible());
        });
        for (const auto &[got, want] : {std::pair{At("d"), rotated(axis, 30, dp)}, std::pair{At("e"), rotated(axis, 30, ep)}})
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-5) << i;
    }
}

// A scale by unequal factors and a shift move every evaluated place of a
// curved model read from a file, with a sphere imported from IGES, as the
// diagonal matrix and the offset say; in millimetres the shift's history
// line keeps the model's places.
TEST_F(TransformDialogs, UnequalScaleAndShiftOfACurvedModel) {
    ASSERT_NO_FATAL_FAILURE(OpenCurvedModelWithSphere());
    ASSERT_EQ(kx_SetModelPlaces(doc->Model(), 1), 0);
    doc->SaveUndoImage();
    messages.clear();
    // Magnets found by projection or nearness are not carried by an affine
    // map of unequal factors; everything else is.
    const auto start = Places(doc->Model());
    const auto startNames = names;
    Run<CXformScaleDlg>(kCmdTransformScale, [](CXformScaleDlg &d) {
        d.EntireModel()->setChecked(true);
        Type(d, {"1000", "250", "1300"});
        d.accept();
    });
    Run<CXformShiftDlg>(kCmdTransformShift, [](CXformShiftDlg &d) {
        d.EntireModel()->setChecked(true);
        Type(d, {"1234.5", "-20.26", "7"});
        d.accept();
    });
    const auto moved = Places(doc->Model());
    ASSERT_EQ(moved.size(), start.size());
    const double f[3] = {1000, 250, 1300}, s[3] = {1234.5, -20.26, 7};
    int skipped = 0;
    for (size_t i = 0; i < start.size(); ++i) {
        kx_OBJ o = kx_GetObjectFromName(doc->Model(), startNames[i].c_str());
        const int t = o ? kx_GetObjectType(o) : 0;
        if (t == KX_TYPE_PROJMAGNET || t == KX_TYPE_PROXMAGNET || t == KX_TYPE_INTMAGNET) { ++skipped; continue; }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(moved[i][size_t(k)], start[i][size_t(k)] * f[k] + s[k], 1e-6 * f[k]) << i << ' ' << k << ' ' << startNames[i];
    }
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(History().filter(QStringLiteral("Edit/")),
              (QStringList{"Edit/ Scale; Factors: 1000.00000 250.00000 1300.00000",
                           "Edit/ Shift; Displacements:   1234.5    -20.3      7.0"}));
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QStringLiteral(" | ")).toStdString();
}
