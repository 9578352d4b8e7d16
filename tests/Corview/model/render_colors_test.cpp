// Render colour files read into a model document: every block naming a
// surface is taken and counted; a new file drops the tables read before; a
// table is painted only while it fits the surface's divisions.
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
    int Read(const char *name, const QByteArray &text) {
        EXPECT_TRUE(Write(name, text));
        return ReadRenderColors(doc, dir.filePath(QString::fromLatin1(name)));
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

// Every block naming a surface is read and counted, whatever its range;
// the fit is asked only when painting. Read before: a good table for rs,
// which every later read drops first.
TEST_F(RenderColorsTest, EveryBlockIsCountedAndTheFitIsAskedWhenPainting) {
    kx_OBJ deck = kx_CreateObjectFromSyntax(doc->Model(), "RuledSurf deck 5 1 4x2 2x2 0 / * l2 l1 ;", nullptr);
    ASSERT_NE(deck, nullptr);
    const s_Array *t = nullptr;
    const struct {
        const char *name;
        QByteArray text;
        int count;   // surfaces read
        int rsFits;  // GetRenderColors of rs
        int deckFits;
        int first; // rs's table's first index, when it fits
    } cases[] = {
        // A good block beside one that does not fit its surface (3 x 3 for
        // 8 x 4): both are read, only the good one paints.
        {"mixed.txt", Block("rs", 0, 8, 4) + Block("deck", 0, 3, 3), 2, 1, 0, 0},
        {"mixed2.txt", Block("deck", 0, 3, 3) + Block("rs", 1, 8, 4), 2, 1, 0, 1},
        // Any first index: the table fits by its upper bounds.
        {"from2.txt", Block("rs", 2, 8, 4), 1, 1, 0, 2},
        {"fromm1.txt", Block("rs", -1, 8, 4) + Block("deck", 3, 8, 4), 2, 1, 1, -1},
        {"range.txt", Block("rs", 0, 9, 4), 1, 0, 0, 0},
        // A block that ends early is kept, its missing colours 0.
        {"short.txt", Block("rs", 0, 8, 4) + Block("deck", 0, 8, 4, 20), 2, 1, 1, 0},
        {"noname.txt", QByteArray("rs\n"), 0, 0, 0, 0},
        // Counts that the file cannot hold make no table; the reading ends
        // there.
        {"huge.txt", Block("deck", 0, 8, 4) + "rs\n0 2000000000 2000000000\n" + Block("rs", 0, 8, 4), 1, 0, 1, 0},
        {"wide.txt", "rs\n-2000000000 2000000000 2000000000\n", 0, 0, 0, 0},
        // A range with u below f has no colour lines and no table.
        {"reversed.txt", "rs\n0 -3 4\n" + Block("deck", 0, 8, 4), 1, 0, 1, 0},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(Read("good.txt", Block("rs", 0, 8, 4)), 1);
        ASSERT_EQ(GetRenderColors(doc, rs), 1);
        EXPECT_EQ(Read(c.name, c.text), c.count) << c.name;
        EXPECT_EQ(GetRenderColorCount(doc), c.count) << c.name;
        EXPECT_EQ(GetRenderColors(doc, rs, &t), c.rsFits) << c.name;
        EXPECT_EQ(GetRenderColors(doc, deck), c.deckFits) << c.name;
        if (c.rsFits) {
            EXPECT_EQ(kx_LBound(t, 1), c.first) << c.name;
            EXPECT_EQ(kx_LBound(t, 2), c.first) << c.name;
            EXPECT_EQ(At(t, 8, 4, 0), 84) << c.name;
        }
    }
    // The short block: the colours read are there, the rest are 0 (line 20
    // of a table of 5 columns is (4, 0)).
    ASSERT_EQ(Read("short.txt", Block("rs", 0, 8, 4, 20)), 1);
    ASSERT_EQ(GetRenderColors(doc, rs, &t), 1);
    EXPECT_EQ(At(t, 3, 4, 0), 34);
    EXPECT_EQ(At(t, 4, 0, 0), 0);
    EXPECT_EQ(At(t, 4, 0, 2), 0);

    // A file that cannot be opened answers 0 and changes nothing.
    ASSERT_EQ(Read("good.txt", Block("rs", 0, 8, 4)), 1);
    EXPECT_EQ(ReadRenderColors(doc, dir.filePath(QStringLiteral("missing.txt"))), 0);
    EXPECT_EQ(ReadRenderColors(doc, dir.path()), 0);
    EXPECT_EQ(GetRenderColors(doc, rs), 1);
    // Text that is not a number in a colour field reads as 0; colours
    // outside 0 to 255 are kept within it.
    ASSERT_EQ(Read("nan.txt", QByteArray(Block("rs", 0, 8, 4)).replace(" 7 200", " x 300")), 1);
    ASSERT_EQ(GetRenderColors(doc, rs, &t), 1);
    EXPECT_EQ(At(t, 2, 2, 1), 0);
    EXPECT_EQ(At(t, 2, 2, 2), 255);
}

// A colour line with fewer than three colours has the missing ones 0; a
// block counted from 1 is followed by the next block at once.
TEST_F(RenderColorsTest, ShortColourLinesAndBlocksFromOne) {
    kx_OBJ deck = kx_CreateObjectFromSyntax(doc->Model(), "RuledSurf deck 5 1 4x2 2x2 0 / * l2 l1 ;", nullptr);
    ASSERT_NE(deck, nullptr);
    QByteArray rsBlock = Block("rs", 1, 8, 4);
    rsBlock.replace("1  1 11 7 200\n", "1  1 11\n");
    ASSERT_EQ(Read("one.txt", rsBlock + Block("deck", 1, 8, 4)), 2);
    const s_Array *t = nullptr;
    ASSERT_EQ(GetRenderColors(doc, rs, &t), 1);
    EXPECT_EQ(At(t, 1, 1, 0), 11);
    EXPECT_EQ(At(t, 1, 1, 1), 0);
    EXPECT_EQ(At(t, 1, 1, 2), 0);
    EXPECT_EQ(At(t, 1, 2, 2), 200);
    ASSERT_EQ(GetRenderColors(doc, deck, &t), 1);
    EXPECT_EQ(At(t, 8, 4, 0), 84);
}

// A block that asks for more colour lines than the rest of the file can
// hold, and more than a small table, makes no table, even well into a
// large file.
TEST_F(RenderColorsTest, ABlockLongerThanTheRestOfALargeFileMakesNoTable) {
    // A curve's block of 1.2 million empty colour lines (passed over), then
    // a surface block that asks for 1.5 million lines and holds one.
    QByteArray text = "l1\n0 1199999 0\n" + QByteArray(1200000, '\n') + "rs\n0 1499999 0\n0 0 1 2 3\n";
    EXPECT_EQ(Read("long.txt", text), 0);
    EXPECT_EQ(GetRenderColorCount(doc), 0);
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
