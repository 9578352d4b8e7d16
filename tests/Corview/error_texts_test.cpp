// The kernel error text table: its size, its duplicates, sample rows and
// the text of a code it lacks.
#include "document/error_texts.h"

#include <gtest/gtest.h>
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
