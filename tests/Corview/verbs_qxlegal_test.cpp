// QXLegal lists the entity types of the model that the add-in cannot take:
// none, a few with their counts in order of first appearance, or ten and
// how many more.
#include "support/verb_fixture_b.h"

namespace {

using verbtest::VerbTest;

class QXLegalVerb : public VerbTest {};

TEST_F(QXLegalVerb, ListsTheUnsupportedTypesWithTheirCounts) {
    Open("AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nLine ln 10 1 8x1 / * a b ;\n");
    EXPECT_EQ(Run(ObjectLayerVerbs(), 78, "QXLegal", true, false).result, 2);
    Run(ObjectLayerVerbs(), 78, "QXLegal");
    EXPECT_EQ(Reported(), "All legal for Trelvane");
    Build("v1", "Variable", {1.0});
    Build("f1", "Formula", {});
    Build("v2", "Variable", {2.0});
    Run(ObjectLayerVerbs(), 78, "QXLegal");
    EXPECT_EQ(Reported(), "Unsupported Trelvane entities:\nVariable (2)\nFormula (1)\n");
}

TEST_F(QXLegalVerb, TenTypesByNameAndHowManyMore) {
    Open("AbsPoint a 12 1 / 0 0 0 ;\n");
    // Twelve types the add-in does not take, each built bare: the verb only
    // counts them.
    const char *types[] = {"KnotList", "KnotList2", "ExpRelabel", "BGraph", "PolyGraph",  "Variable",
                           "LSLength", "LSReal",    "Formula",    "LSList", "RotatPoint", "TabPoint"};
    int k = 0;
    for (const char *t : types) {
        std::string name(1, 'o');
        name += std::to_string(k++);
        Build(name.c_str(), t, {});
    }
    Run(ObjectLayerVerbs(), 78, "QXLegal");
    std::string expected = "Unsupported Trelvane entities:\n";
    for (int i = 0; i < 10; ++i)
        expected += std::string(types[i]) + " (1)\n";
    expected += " -- 2 more --";
    EXPECT_EQ(Reported(), expected);
}

} // namespace
