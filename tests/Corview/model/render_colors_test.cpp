// Render colour files read into a model document: a table is taken for a
// surface only when its range is the surface's table (a colour per point
// from 0, per cell from 1); a file whose counts do not fit the model is
// refused in words and the tables read before stay; the tables fit only
// while the surface's divisions stay.
#include "document/doc_template.h"
#include "document/object_edit.h"
#include "document/render_colors.h"
#include "document/vzf_doc.h"

#include <kxkernel/array.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RenderColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tmpl.Env().host = &host;
        // A ruled surface of 4 x 2 by 2 x 2 divisions: 8 by 4 table
        // intervals.
        ASSERT_TRUE(Write("m.vz2", "Vesmar 1.34 \nUnits: m kg\nDivMult: 1\nBeginModel;\n"
                                   "AbsPoint a 1 -1 / 0 0 0 ;\nAbsPoint b 1 -1 / 10 0 0 ;\n"
                                   "AbsPoint c 1 -1 / 0 5 0 ;\nAbsPoint d 1 -1 / 10 5 0 ;\n"
                                   "Line l1 1 -1 4x2 / * a b ;\nLine l2 1 -1 4x2 / * c d ;\n"
                                   "RuledSurf rs 5 1 4x2 2x2 0 / * l1 l2 ;\nEndModel;\n"));
        doc = tmpl.OpenDocumentFile(dir.filePath(QStringLiteral("m.vz2")));
        ASSERT_NE(doc, nullptr);
        rs = kx_GetObjectFromName(doc->Model(), "rs");
        ASSERT_NE(rs, nullptr);
    }
    void TearDown() override {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
    }
    bool Write(const char *name, const QByteArray &text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    // A block: the name, the range and the colour lines (red = 10 i + j,
    // green 7, blue 200).
    static QByteArray Block(const char *name, int f, int u, int v, int lines = -1) {
        QByteArray t = QByteArray(name) + "\n" + QByteArray::number(f) + " " + QByteArray::number(u) + " " +
                       QByteArray::number(v) + "\n";
        int n = 0;
        for (int i = f; i <= u; ++i)
            for (int j = f; j <= v; ++j) {
                if (lines >= 0 && n++ >= lines) return t;
                t += QByteArray::number(i) + "  " + QByteArray::number(j) + " " + QByteArray::number(10 * i + j) +
                     " 7 200\n";
            }
        return t;
    }
    int Read(const char *name, const QByteArray &text, QString *error = nullptr) {
        EXPECT_TRUE(Write(name, text));
        return ReadRenderColors(doc, dir.filePath(QString::fromLatin1(name)), error);
    }
    static int At(const s_Array *t, int i, int j, int k) {
        int32_t v = -1;
        kx_GetArray(t, i, j, k, &v);
        return v;
    }

    QTemporaryDir dir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    CVzfDoc *doc = nullptr;
    kx_OBJ rs = nullptr;
};

} // namespace

TEST_F(RenderColorsTest, OnlySurfacesTakeTablesAndTheyFitWhileTheDivisionsStay) {
    // The first block names a curve and is passed over.
    EXPECT_EQ(Read("a.txt", Block("l1", 0, 8, 4) + Block("rs", 0, 8, 4)), 1);
    EXPECT_EQ(GetRenderColorCount(doc), 1);
    EXPECT_EQ(GetRenderColors(doc, kx_GetObjectFromName(doc->Model(), "l1")), 0);
    const s_Array *t = nullptr;
    ASSERT_EQ(GetRenderColors(doc, rs, &t), 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kx_LBound(t, 1), 0);
    EXPECT_EQ(kx_UBound(t, 1), 8);
    EXPECT_EQ(kx_UBound(t, 2), 4);
    EXPECT_EQ(At(t, 3, 2, 0), 32);
    EXPECT_EQ(At(t, 8, 4, 1), 7);
    EXPECT_EQ(At(t, 0, 0, 2), 200);
    // A doubled division multiplier makes the surface's table 16 by 8: the
    // colours no longer fit.
    kx_SetModelDivMult(doc->Model(), 2);
    EXPECT_EQ(GetRenderColors(doc, rs), 0);
    kx_SetModelDivMult(doc->Model(), 1);
    EXPECT_EQ(GetRenderColors(doc, rs), 1);

    // A colour a cell: from 1.
    EXPECT_EQ(Read("cells.txt", Block("rs", 1, 8, 4)), 1);
    ASSERT_EQ(GetRenderColors(doc, rs, &t), 1);
    EXPECT_EQ(kx_LBound(t, 1), 1);
    EXPECT_EQ(At(t, 1, 1, 0), 11);

    // A second file drops the first's colours, also of surfaces it does
    // not name; an empty name line ends the file.
    EXPECT_EQ(Read("b.txt", Block("l1", 0, 8, 4) + "\n" + Block("rs", 0, 8, 4)), 0);
    EXPECT_EQ(GetRenderColorCount(doc), 0);
    EXPECT_EQ(GetRenderColors(doc, rs), 0);
}

TEST_F(RenderColorsTest, FilesThatDoNotFitTheModelAreRefusedInWords) {
    ASSERT_EQ(Read("good.txt", Block("rs", 0, 8, 4)), 1);
    const struct {
        const char *name;
        QByteArray text;
        const char *words;
    } bad[] = {
        // A range that is not the surface's table (the count would size the
        // table): refused before anything is made.
        {"range.txt", Block("rs", 0, 9, 4), "8 by 4 table intervals"},
        {"huge.txt", "rs\n0 2000000000 2000000000\n", "8 by 4 table intervals"},
        {"first.txt", Block("rs", 2, 8, 4), "8 by 4 table intervals"},
        {"words.txt", "rs\nzero eight four\n", "range line of rs"},
        {"reversed.txt", "rs\n0 -3 4\n", "range line of rs"},
        {"short.txt", Block("rs", 0, 8, 4, 20), "ends inside the colors of rs"},
        {"noname.txt", QByteArray("rs\n"), "ends after the name rs"},
        {"colour.txt", QByteArray(Block("rs", 0, 8, 4)).replace(" 7 200", " 300 200"), "300, outside 0 to 255"},
    };
    for (const auto &b : bad) {
        QString error;
        EXPECT_EQ(Read(b.name, b.text, &error), -1) << b.name;
        EXPECT_TRUE(error.contains(QLatin1String(b.words))) << b.name << ": " << error.toStdString();
        // The tables read before stay.
        EXPECT_EQ(GetRenderColors(doc, rs), 1) << b.name;
    }
    // A file that cannot be opened answers 0 and changes nothing.
    EXPECT_EQ(ReadRenderColors(doc, dir.filePath(QStringLiteral("missing.txt"))), 0);
    EXPECT_EQ(ReadRenderColors(doc, dir.path()), 0);
    EXPECT_EQ(GetRenderColors(doc, rs), 1);
    // Text that is not a number in a colour field reads as 0.
    ASSERT_EQ(Read("nan.txt", QByteArray(Block("rs", 0, 8, 4)).replace(" 7 200", " x 200")), 1);
    const s_Array *t = nullptr;
    ASSERT_EQ(GetRenderColors(doc, rs, &t), 1);
    EXPECT_EQ(At(t, 2, 2, 1), 0);
}

// A surface's colours follow it through an edit that replaces it, and go
// when it is deleted: a surface made later under its name has none.
TEST_F(RenderColorsTest, ColoursFollowAnEditAndGoWithTheSurface) {
    ASSERT_EQ(Read("a.txt", Block("rs", 0, 8, 4)), 1);
    ObjectEditor &editor = doc->Editor();
    kx_OBJ copy = editor.MakeWorkingCopy(rs);
    ASSERT_NE(copy, nullptr);
    kx_SetObjectColor(copy, 9);
    kx_OBJ edited = rs;
    editor.ApplyWorkingCopy(edited, copy, kDefinitionChanged);
    ASSERT_NE(edited, rs);
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "rs"), edited);
    EXPECT_EQ(GetRenderColors(doc, edited), 1);

    editor.DeleteObject(edited);
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "rs"), nullptr);
    EXPECT_EQ(GetRenderColorCount(doc), 0);
    kx_OBJ again = kx_CreateObjectFromSyntax(doc->Model(), "RuledSurf rs 5 1 4x2 2x2 0 / * l1 l2 ;", nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetRenderColors(doc, again), 0);
}

TEST_F(RenderColorsTest, TransparencyIsKeptWithinZeroToOne) {
    SetRenderTransparency(0.4f);
    EXPECT_FLOAT_EQ(RenderTransparency(), 0.4f);
    SetRenderTransparency(3);
    EXPECT_FLOAT_EQ(RenderTransparency(), 1.0f);
    SetRenderTransparency(-1);
    EXPECT_FLOAT_EQ(RenderTransparency(), 0.0f);
}
