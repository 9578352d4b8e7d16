// The kernel error text table: its size, its duplicates, every row and
// the text of a code it lacks.
#include "document/error_texts.h"

#include <kxkernel/object.h>

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

TEST(KernelErrorTexts, TableHoldsAllPairsWithFourDuplicates) {
    std::size_t n = 0;
    const KernelErrorText *t = KernelErrorTable(&n);
    EXPECT_EQ(n, 584u); // the 577 rows, the four SLDCRV codes 594 to 597, a stopped computation (611),
                        // evaluation tables past the memory the machine has (2) and a mesh magnet's facet
                        // out of range (365)
    std::set<int> codes;
    for (std::size_t i = 0; i < n; ++i)
        codes.insert(t[i].code);
    EXPECT_EQ(codes.size(), 580u);
}

TEST(KernelErrorTexts, SampleRowsAndMissingCode) {
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {8, "Error in opening file in ReadRep."},
        {29, "Object name has one or more invalid characters."},
        {192, "Object is in error because one of its supports is in error."},
        {102,
         "In a function (such as \"MIN\") where all arguments must have the same units, argument units were "
         "mixed."},
        // A code the table lacks: its user-visible number (86 + 93).
        {86, "Error number 179."},
        {2, "Out of memory."},
        {365, "TMAbsMagnet: The facet index is out of range for the mesh."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetKernelErrorText(c.code).toStdString(), c.text) << c.code;
    // A duplicated code gives its one text, before and after sorting.
    const QString first = GetKernelErrorText(341);
    EXPECT_FALSE(first.startsWith(QLatin1String("Error number")));
    EXPECT_EQ(GetKernelErrorText(341), first);
}

// Every row of the published list, read from its own copy, gives its text
// exactly, and every other code from 1 to 700 that the program does not add
// gives the error-number text: no row is shifted, cut or looked up by a
// near code. Code 560 is the end-vertex error; the list repeats 559's
// "start vertex" for it, and the program names the end vertex.
TEST(KernelErrorTexts, EveryListedRowAndNoOther) {
    QFile f(QStringLiteral(VESMAR_SOURCE_DIR "/tests/Corview/data/kernel_error_texts_extract.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QRegularExpression row(QStringLiteral("^- (\\d+): \"(.*)\"$"));
    std::map<int, QString> listed;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QRegularExpressionMatch m = row.match(QString::fromUtf8(line));
        if (!m.hasMatch()) continue;
        QString text = m.captured(2);
        if (text.endsWith(QLatin1String("\\n"))) text = text.chopped(2) + QLatin1Char('\n');
        listed[m.captured(1).toInt()] = text;
    }
    ASSERT_EQ(listed.size(), 573u);
    listed[560] = QStringLiteral("Edge List entity (504) has an entity of the wrong type as vertex list for end vertex.");
    for (const auto &[code, text] : listed)
        EXPECT_EQ(GetKernelErrorText(code).toStdString(), text.toStdString()) << code;
    const std::set<int> added{2, 365, 594, 595, 596, 597, 611};
    for (int code = 1; code <= 700; ++code)
        if (!listed.count(code) && !added.count(code))
            EXPECT_EQ(GetKernelErrorText(code), QStringLiteral("Error number %1.").arg(kx_GetErrorNumber(code)))
                << code;
}
