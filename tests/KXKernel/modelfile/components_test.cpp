// Components: a group saved with its outside supports, inserted with a
// prefix and scales into another model, contracted and expanded, compared
// with the expected texts; renaming touches only names; missing, refused and
// misplaced files are reported.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/components.h"
#include "kxkernel/model_file.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

// The source of the saved component. L runs from X to P, M from P to Y, and the bead B sits on L,
// so with X and Y left outside the group is P, L, B and M. The remark of M mentions X and Y on
// purpose, to show that renaming supports does not reach into remarks.
const char *kSource = R"(Vesmar 1.34 
Units: ft lb
BeginModel;
AbsPoint X 1 1 / 0 0 0 ;
AbsPoint Y 1 1 / 10 0 0 ;
AbsPoint P 1 1 / 1 2 3 ;
Line L 1 1 10x1 / * X P ;
Line M 1 1 10x1 "X and Y stay in remarks" / * P Y ;
AbsBead B 1 1 / L 0.5 ;
EndModel;
)";

// The expected file, compared byte for byte. The units line turns into a comment, the outside
// supports are announced in the order X, Y and repeated under Ancestors with -1 in place of their
// second number, and the objects follow with supports ahead of dependents: P, L, B, M. The order
// X, Y is also the order in which the tests below choose replacements.
const char *kComponent = R"(Vesmar 1.34 component made from hull
//Units: ft lb
// two lines and a bead
//Support point X
//Support point Y
BeginModel;
//Ancestors
AbsPoint X 1 -1 / 0 0 0 ;
AbsPoint Y 1 -1 / 10 0 0 ;
//Objects
AbsPoint P 1 1 / 1 2 3 ;
Line L 1 1 10x1 / * X P ;
AbsBead B 1 1 / L 0.5 ;
Line M 1 1 10x1 "X and Y stay in remarks" / * P Y ;
EndModel;
)";

// The target has points named X and Y too, but elsewhere and in the opposite order, so a test can
// tell a support matched by name from one matched by position or swapped.
const char *kTarget = R"(Vesmar 1.34 
Units: ft lb
BeginModel;
AbsPoint Y 1 1 / 0 5 0 ;
AbsPoint X 1 1 / 0 -5 0 ;
EndModel;
)";

// Reads in binary, so the comparison sees the bytes as written, line ends included. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts out the text from "BeginModel;" up to, but not including, "EndModel;", so that header lines
// play no part in a comparison. Both words must be in the text: if the first is missing, substr
// throws out_of_range.
std::string objectLines(const std::string &text) {
    const size_t a = text.find("BeginModel;"), b = text.find("EndModel;");
    return text.substr(a, b - a);
}

// Fixture that gives a test its own temporary folder, where saveComponent puts part.vc2 and the
// tests add models and further components. Read reports go to the log, for the tests that check
// why a load was refused.
class Components : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        char tmpl[] = "/tmp/kxcompXXXXXX";
        // mkdtemp replaces the six X in place, which is why the template is a writable array and
        // not a string literal. The name is copied to dir after that, when it is final.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        kxtest::ReportLog::install();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        KernelTest::TearDown();
    }
    // Builds part.vc2 from kSource in two steps: kx_MakeComponentFromSS orders the selection and
    // collects the outside supports, then kx_WriteComponentFile writes both. An ASSERT that fails
    // in here returns from this helper, not from the test that called it.
    void saveComponent() {
        src = kxtest::readText(kSource);
        ASSERT_NE(src, nullptr);
        SDAH sel{0, nullptr};
        // The selection is given out of order and with L twice, B, M, L, P, L, to make the next
        // call do some work.
        for (const char *n : {"B", "M", "L", "P", "L"})
            kx_AppendToSDAH(&sel, kx_GetObjectFromName(src, n));
        SDAS lines{0, nullptr}, comments{0, nullptr};
        SDAH anc{0, nullptr}, errs{0, nullptr};
        ASSERT_EQ(kx_MakeComponentFromSS(&sel, &lines, &anc, &errs), 1);
        // The selection is changed in place: the five entries become four because the second L is
        // dropped. The file then shows them as P, L, B, M.
        ASSERT_EQ(sel.count, 4);
        kx_AppendToSDAS(&comments, "two lines and a bead");
        FILE *f = std::fopen((dir + "/part.vc2").c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(kx_WriteComponentFile(f, -1, "hull", &comments, &lines, &sel, &anc), 1);
        // Closing flushes the text to disk; the tests open the file again by name straight
        // afterwards.
        std::fclose(f);
        kx_RedimSDAH(&sel, 0);
        kx_RedimSDAH(&anc, 0);
        kx_RedimSDAH(&errs, 0);
        kx_RedimSDAS(&lines, 0);
        kx_RedimSDAS(&comments, 0);
    }
    std::string dir;
    kx_MODEL src = nullptr;
};

} // namespace

namespace {

TEST_F(Components, SaveWritesTheExpectedFile) {
    saveComponent();
    // Covers the whole file at once: heading, comments, support points, ancestors and objects,
    // with their order and blanks.
    EXPECT_EQ(slurp(dir + "/part.vc2"), kComponent);
}

TEST_F(Components, CreateObjectsFromAParsedFile) {
    saveComponent();
    kx_MODEL m = kxtest::readText(kTarget);
    ASSERT_NE(m, nullptr);
    FILE *f = std::fopen((dir + "/part.vc2").c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The parse fills these lists and the create call takes counts and names again, so they must
    // stay untouched between the two.
    SDAI counts{0, nullptr}, dims{0, nullptr};
    SDAS names{0, nullptr}, newNames{0, nullptr};
    char *letters = nullptr;
    const int n = kx_ParseComponentText(f, &counts, &names, &letters, &dims, nullptr, nullptr, nullptr);
    // The 4 counts the component's own objects P, L, B and M. Its two supports are not in it and
    // are passed to the create call as a separate 2.
    ASSERT_EQ(n, 4);
    // The component's X and Y take the target's Y and X: names swapped.
    kx_AppendToSDAS(&newNames, "Y");
    kx_AppendToSDAS(&newNames, "X");
    SDAH created{0, nullptr};
    const double scales[3] = {1, 1, 1};
    // Preset to a marker, so that the null checked after the call was put there by the call.
    kx_OBJ list = kx_INVALIDOBJECT;
    ASSERT_EQ(kx_CreateComponentObjects(m, f, "part.vc2", n, 2, &names, &newNames, "d", nullptr, &counts,
                                        &created, scales, kx_DEFAULTOBJECT, &list),
              KX_COMP_OK);
    EXPECT_EQ(list, nullptr); // tracking off: no ObjectList
    ASSERT_EQ(created.count, 4);
    // newNames goes in with the two chosen supports and comes out with the four prefixed names
    // appended, 2 + 4 = 6, in the order of the objects in the file.
    ASSERT_EQ(newNames.count, 6);
    const char *want[] = {"Y", "X", "dP", "dL", "dB", "dM"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(newNames.data[i], want[i]);
    EXPECT_STREQ(kx_GetObjectName(created.data[1]), "dL");
    const std::string text = objectLines(kxtest::writeText(m));
    // In the file L runs from X to P; X becomes Y and P becomes dP. The swap has to happen in one
    // pass: turning X into Y and then Y into X would bring this line back to X.
    EXPECT_NE(text.find("Line dL 1 1 10x1 / * Y dP ;"), std::string::npos) << text;
    // The other half of the swap: M runs from P to Y, which gives dP and X, while the X and Y in
    // its remark stay as they were.
    EXPECT_NE(text.find("Line dM 1 1 10x1 \"X and Y stay in remarks\" / * dP X ;"), std::string::npos) << text;
    // Missing inputs are refused before anything is read.
    EXPECT_EQ(kx_CreateComponentObjects(m, f, "part.vc2", n, 2, &names, nullptr, "e", nullptr, &counts,
                                        nullptr, scales, kx_DEFAULTOBJECT, nullptr),
              KX_COMP_NOT_COMPONENT);
    // Asking for n + 5 = 9 objects, more than the file was parsed to hold, is refused with the
    // same code as the null list of new names.
    EXPECT_EQ(kx_CreateComponentObjects(m, f, "part.vc2", n + 5, 2, &names, &newNames, "e", nullptr, &counts,
                                        nullptr, scales, kx_DEFAULTOBJECT, nullptr),
              KX_COMP_NOT_COMPONENT);
    std::fclose(f);
    // The parser hands letters over as a malloc'd block, so it is released with free and not
    // through one of the list calls.
    std::free(letters);
    kx_RedimSDAI(&counts, 0);
    kx_RedimSDAI(&dims, 0);
    kx_RedimSDAS(&names, 0);
    kx_RedimSDAS(&newNames, 0);
    kx_RedimSDAH(&created, 0);
}

// In Variable and Formula records the names of the value, range and
// expression take the prefix; the unit words stay, even where a component
// object has the same name as a unit.
TEST_F(Components, PrefixedExpressionsKeepTheirUnitWords) {
    // L is used here both as a variable and as a unit, sometimes in a single record, and lo stands
    // as a value, as a range limit and inside an expression. These are the places where a plain
    // search and replace would go wrong.
    const char *text = "Vesmar 1.34 component made from hull\n"
                       "//Units: ft lb\n"
                       "// reals\n"
                       "BeginModel;\n"
                       "//Ancestors\n"
                       "//Objects\n"
                       "Variable lo / 0.5 L ;\n"
                       "Variable L / 2 L ( lo, 10 ) ;\n"
                       "Formula f / { L * 2 + lo } L ;\n"
                       "Variable w / lo L ;\n"
                       "EndModel;\n";
    {
        // The inner block ends the stream's life, so the text is flushed and the file closed
        // before kx_LoadComponent opens it.
        std::ofstream out(dir + "/reals.vc2", std::ios::binary);
        out << text;
    }
    kx_MODEL m = kxtest::readText(kTarget);
    ASSERT_NE(m, nullptr);
    SDAH chosen{0, nullptr};
    // The list of chosen objects holds the replacements for the supports and then the placing
    // frame. This component has no support points, so the one entry is the frame, here the
    // default.
    kx_AppendToSDAH(&chosen, kx_DEFAULTOBJECT);
    const double scales[3] = {1, 1, 1};
    ASSERT_EQ(kx_LoadComponent(m, (dir + "/reals.vc2").c_str(), &chosen, "c", scales, nullptr), KX_COMP_OK);
    kx_RedimSDAH(&chosen, 0);
    const std::string inserted = objectLines(kxtest::writeText(m));
    EXPECT_NE(inserted.find("Variable clo / 0.5 L ;"), std::string::npos) << inserted;
    // The first L is the variable's name and becomes cL, the second is its unit and stays, and the
    // range limit lo becomes clo.
    EXPECT_NE(inserted.find("Variable cL / 2 L ( clo, 10 ) ;"), std::string::npos) << inserted;
    EXPECT_NE(inserted.find("Formula cf / { cL * 2 + clo } L ;"), std::string::npos) << inserted;
    EXPECT_NE(inserted.find("Variable cw / clo L ;"), std::string::npos) << inserted;
    double v = 0;
    ASSERT_EQ(kx_GetRealValue(kx_GetObjectFromName(m, "cf"), &v), 1);
    // Shows that the renamed formula still finds its variables: cL * 2 + clo = 2 * 2 + 0.5 = 4.5.
    EXPECT_EQ(v, 4.5);
}

// Names may begin with digits ("2e", "4x1"): inserted with a prefix they are
// renamed wherever they stand, while numbers, an exponent's sign included,
// stay as written.
TEST_F(Components, NamesThatBeginWithDigitsArePrefixed) {
    // Pairs that look alike sit side by side: the name 2e and the number 2e-05, the name 1e and
    // the number 1e+20, the point 4x1 and the divisions 10x1. Cutting 2e-05 into 2e, minus and 05
    // would rename part of a number.
    const char *text = "Vesmar 1.34 component made from hull\n"
                       "//Units: ft lb\n"
                       "// digits\n"
                       "BeginModel;\n"
                       "//Ancestors\n"
                       "//Objects\n"
                       "Variable 2e / 3 ;\n"
                       "AbsPoint 4x1 1 1 / 1 2 3 ;\n"
                       "AbsPoint 1e 1 1 / 4 6 3 ;\n"
                       "Line 3x 1 1 10x1 / * 4x1 1e ;\n"
                       "Formula f / { 2e * 2e-05 + XPOS( 1e ) / XPOS( 4x1 ) * 1e+20 + 2e-1 } ;\n"
                       "EndModel;\n";
    {
        std::ofstream out(dir + "/digits.vc2", std::ios::binary);
        out << text;
    }
    kx_MODEL m = kxtest::readText(kTarget);
    ASSERT_NE(m, nullptr);
    SDAH chosen{0, nullptr};
    kx_AppendToSDAH(&chosen, kx_DEFAULTOBJECT);
    const double scales[3] = {1, 1, 1};
    ASSERT_EQ(kx_LoadComponent(m, (dir + "/digits.vc2").c_str(), &chosen, "c", scales, nullptr), KX_COMP_OK)
        << kxtest::ReportLog::dump() << kxtest::writeText(m);
    kx_RedimSDAH(&chosen, 0);
    const std::string inserted = objectLines(kxtest::writeText(m));
    // 3x, 4x1 and 1e take the prefix as names, while 10x1, which has the same shape as 4x1, stays
    // because it stands where the divisions belong.
    EXPECT_NE(inserted.find("Line c3x 1 1 10x1 / * c4x1 c1e ;"), std::string::npos) << inserted;
    kx_OBJ line = kx_GetObjectFromName(m, "c3x");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(kx_GetObjectError(line), 0);
    double v = 0;
    ASSERT_EQ(kx_GetRealValue(kx_GetObjectFromName(m, "cf"), &v), 1);
    // The value by hand: the variable 2e is 3, XPOS of 1e is 4 and XPOS of 4x1 is 1, so the
    // formula is 3 * 2e-05 + 4 / 1 * 1e+20 + 0.2.
    EXPECT_DOUBLE_EQ(v, 3 * 2e-05 + 4 * 1e+20 + 2e-1);
}

// Takes one component through its whole life: inserted with tracking, refused a second time,
// contracted to its ObjectList, and expanded from the file back to the same text.
TEST_F(Components, InsertWithPrefixScaleContractAndExpand) {
    saveComponent();
    kx_MODEL m = kxtest::readText(kTarget);
    ASSERT_NE(m, nullptr);
    // The model's file name gives the folder in which the bare name "part.vc2" is looked up, both
    // now and when the component is expanded.
    kx_SetModelFilename(m, (dir + "/target.vz2").c_str());
    // Switch 0 turns tracking on, so that an insertion also makes an ObjectList. The call takes no
    // model, so the setting is not tied to m and is put back at the end.
    kx_SetKernelSwitch(0, 1);
    // The component's X and Y go to the target's Y and X: names swapped.
    SDAH chosen{0, nullptr};
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "Y"));
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "X"));
    kx_AppendToSDAH(&chosen, kx_DEFAULTOBJECT);
    // Scales of 2 move P from (1, 2, 3) to (2, 4, 6). The line, the bead and the target's own X
    // and Y carry the same numbers as before.
    const double scales[3] = {2, 2, 2};
    kx_OBJ list = nullptr;
    ASSERT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, "c", scales, &list), KX_COMP_OK);
    ASSERT_NE(list, nullptr);
    const std::string inserted = objectLines(kxtest::writeText(m));
    // The list keeps what is needed to insert the component again: file, scales, prefix and the
    // chosen objects by name, with * for the default frame. The attribute KXKListSize0(4) matches
    // the four members in the braces.
    EXPECT_EQ(inserted, "BeginModel;\n"
                        "AbsPoint Y 1 1 / 0 5 0 ;\n"
                        "AbsPoint X 1 1 / 0 -5 0 ;\n"
                        "AbsPoint cP 1 1 / 2 4 6 ;\n"
                        "Line cL 1 1 10x1 / * Y cP ;\n"
                        "AbsBead cB 1 1 / cL 0.5 ;\n"
                        "Line cM 1 1 10x1 \"X and Y stay in remarks\" / * cP X ;\n"
                        "ObjectList cList\n"
                        "    A:KXKListCount(1)\n"
                        "    A:KXKListSize0(4)\n"
                        "    A:KXK_COMPfile(\"part.vc2\")\n"
                        "    A:KXK_COMPscaleX(2)\n"
                        "    A:KXK_COMPscaleY(2)\n"
                        "    A:KXK_COMPscaleZ(2)\n"
                        "    A:KXK_COMPsupport(\"Y X *\")\n"
                        "    A:KXK_COMPprefix(\"c\") /\n"
                        "    { cP cL cB cM } ;\n")
        << inserted;
    // A second insert with the same prefix is refused; a long prefix too.
    EXPECT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, "c", scales, nullptr), KX_COMP_NAME_USED);
    // This prefix has 16 characters and the component's names have one, which makes 17. The
    // 15-character prefix in EveryAcceptedPrefixGetsItsTrackingList gives 16 and is accepted.
    EXPECT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, "abcdefghijklmnop", scales, nullptr),
              KX_COMP_PREFIX_TOO_LONG);

    ASSERT_EQ(kx_ContractModelComponents(m), 1);
    const std::string contracted = objectLines(kxtest::writeText(m));
    EXPECT_EQ(contracted.find("AbsPoint cP"), std::string::npos) << contracted;
    EXPECT_NE(contracted.find("ObjectList cList"), std::string::npos) << contracted;
    // The members are gone but cList stays, since its attributes are what the expansion below
    // works from.
    EXPECT_EQ(kx_GetObjectFromName(m, "cL"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(m, "cList"), nullptr);

    SDAH expanded{0, nullptr};
    SDAI results{0, nullptr};
    // Expansion reads part.vc2 again, so the file must still be in the folder. The return value is
    // the number of components handled, and results has a code for it, 0 on success.
    ASSERT_EQ(kx_ExpandModelComponents(m, &expanded, &results), 1);
    ASSERT_EQ(results.data[0], 0);
    // The full text is compared, so the members must return with the same names, values, order and
    // swapped supports, and the list with the same attributes.
    EXPECT_EQ(objectLines(kxtest::writeText(m)), inserted);
    kx_SetKernelSwitch(0, 0);
    kx_RedimSDAH(&chosen, 0);
    kx_RedimSDAH(&expanded, 0);
    kx_RedimSDAI(&results, 0);
}

// With tracking on, every insertion the prefix rule accepts is tracked: a
// prefix of 15 characters (the component's names have one) and a prefix
// whose "List" name is taken still give an ObjectList with the component's
// attributes, which contracts and expands the component again.
TEST_F(Components, EveryAcceptedPrefixGetsItsTrackingList) {
    saveComponent();
    // The 9 characters of "EndModel;" are replaced by a point named qList followed by the same
    // word, so the name a list for prefix q would normally take is already in use.
    kx_MODEL m = kxtest::readText(std::string(kTarget).replace(std::string(kTarget).find("EndModel;"), 9,
                                                               "AbsPoint qList 1 1 / 9 9 9 ;\nEndModel;"));
    ASSERT_NE(m, nullptr);
    kx_SetModelFilename(m, (dir + "/target.vz2").c_str());
    kx_SetKernelSwitch(0, 1);
    SDAH chosen{0, nullptr};
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "X"));
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "Y"));
    kx_AppendToSDAH(&chosen, kx_DEFAULTOBJECT);
    // Two ways for prefix + "List" to fail as a name: 15 + 4 = 19 characters is longer than a name
    // may be, and qList belongs to the point. The list's actual name is left unchecked; its type,
    // error state and attributes count.
    for (const char *prefix : {"abcdefghijklmno", "q"}) {
        SCOPED_TRACE(prefix);
        kx_OBJ list = nullptr;
        // Null scales are accepted here, unlike the explicit arrays in the tests above.
        ASSERT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, prefix, nullptr, &list), KX_COMP_OK);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(kx_GetObjectError(list), 0);
        EXPECT_EQ(kx_GetObjectType(list), kx_GetTypeNo("ObjectList"));
        s_AttributeDef *def = nullptr;
        ASSERT_EQ(kx_FindAttribute(m, "KXK_COMPprefix", &def), 0);
        char got[32] = {};
        ASSERT_EQ(kx_GetStringAttribute(list, def, got, sizeof got), 0);
        // The prefix is read from the attribute. The list's name cannot supply it here, as in
        // neither round can that name be prefix + "List".
        EXPECT_STREQ(got, prefix);
        const std::string member = std::string(prefix) + "P";
        ASSERT_NE(kx_GetObjectFromName(m, member.c_str()), nullptr);
        // Contracting inside the loop leaves both components in the model as lists alone, the
        // state that is saved and read back below.
        EXPECT_EQ(kx_ContractComponent(list), 1);
        EXPECT_EQ(kx_GetObjectFromName(m, member.c_str()), nullptr);
    }
    EXPECT_NE(kx_GetObjectFromName(m, "qList"), nullptr); // the point keeps its name
    // Saved contracted and opened again, both expand.
    const std::string saved = kxtest::writeText(m);
    kx_MODEL back = kxtest::readText(saved);
    ASSERT_NE(back, nullptr);
    // A model read from a text does not know its file, so the name is set again; without it the
    // bare "part.vc2" has no folder to be looked up in.
    kx_SetModelFilename(back, (dir + "/target.vz2").c_str());
    SDAH expanded{0, nullptr};
    SDAI results{0, nullptr};
    // Two lists, two expansions. The members are then checked under both prefixes, which shows
    // that the prefixes survived being written and read.
    ASSERT_EQ(kx_ExpandModelComponents(back, &expanded, &results), 2) << saved;
    EXPECT_EQ(results.data[0], 0);
    EXPECT_EQ(results.data[1], 0);
    EXPECT_NE(kx_GetObjectFromName(back, "abcdefghijklmnoP"), nullptr);
    EXPECT_NE(kx_GetObjectFromName(back, "qP"), nullptr);
    kx_SetKernelSwitch(0, 0);
    kx_RedimSDAH(&chosen, 0);
    kx_RedimSDAH(&expanded, 0);
    kx_RedimSDAI(&results, 0);
}

// Placed by a turned frame with three different scales: a component point
// p goes to o + S (F^T p), the frame's turn first, then the scales along the
// world axes, then the frame's origin. Frame: origin (10, 20, 30), x along
// world y, y along world -x; scales 2, 3, 4. P (1, 2, 3) turns to
// (-2, 1, 3), scales to (-4, 3, 12) and lands at (6, 23, 42).
TEST_F(Components, PlacementByATurnedFrameWithUnequalScales) {
    saveComponent();
    kx_MODEL m = kxtest::readText(kTarget);
    ASSERT_NE(m, nullptr);
    kx_SetModelFilename(m, (dir + "/target.vz2").c_str());
    // The three points are the origin, one step along world y for the frame's x axis and one step
    // along world -x for its y axis. The z axis, x cross y, is then world z, so the 3 in P's z is
    // scaled but not turned.
    kx_OBJ frame = kxtest::build(m, "F", "Frame3",
                                 {kxtest::point(m, "o", 10, 20, 30), kxtest::point(m, "ox", 10, 21, 30),
                                  kxtest::point(m, "oy", 9, 20, 30)});
    ASSERT_NE(frame, nullptr);
    SDAH chosen{0, nullptr};
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "X"));
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "Y"));
    // The frame goes last, after the replacements for the two supports, in the place where the
    // other tests pass the default object.
    kx_AppendToSDAH(&chosen, frame);
    const double scales[3] = {2, 3, 4};
    ASSERT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, "c", scales, nullptr), KX_COMP_OK);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(kx_GetObjectFromName(m, "cP"), p), 1);
    // Unequal scales make the order of the steps visible. Scaling before turning would take P to
    // (2, 6, 12), then (-6, 2, 12), and land at (4, 23 - 1, 42) = (4, 22, 42) instead of (6, 23,
    // 42).
    EXPECT_NEAR(p[0], 6, 1e-12);
    EXPECT_NEAR(p[1], 23, 1e-12);
    EXPECT_NEAR(p[2], 42, 1e-12);
    // The outside supports stay where they are.
    ASSERT_EQ(kx_EvalPoint(kx_GetObjectFromName(m, "X"), p), 1);
    EXPECT_EQ(p[1], -5.0);
    kx_RedimSDAH(&chosen, 0);
}

// The model writer's contract argument: with tracking on, a write asked to
// contract lists the component as its ObjectList alone; without the
// argument, or with tracking off, the members are written.
TEST_F(Components, WritingWithContractionListsTheObjectListAlone) {
    saveComponent();
    kx_MODEL m = kxtest::readText(kTarget);
    kx_SetKernelSwitch(0, 1);
    SDAH chosen{0, nullptr};
    // The chosen list is empty here, which is accepted: the target has points with the support
    // names X and Y, and no frame is given.
    ASSERT_EQ(kx_LoadComponent(m, (dir + "/part.vc2").c_str(), &chosen, "c", nullptr, nullptr), KX_COMP_OK);
    // Writes the model to a string through a stream writer. The callback receives its context and
    // a run of bytes, appends them, and returns 1 for success; only the contract argument changes
    // between calls.
    auto write = [&](int contract) {
        std::string text;
        KXStreamWriter w{&text, [](void *ctx, const void *bytes, size_t n) {
                             static_cast<std::string *>(ctx)->append(static_cast<const char *>(bytes), n);
                             return 1;
                         }};
        EXPECT_EQ(kx_WriteModel(&w, m, 1, contract), 1);
        return text;
    };
    // The order of the cases matters. The last one contracts the component in the model itself, so
    // if it came earlier the members would no longer be there for the cases that expect them.
    struct Case {
        int tracking, contract;
        bool members;
    } cases[] = {{1, 0, true}, {0, 1, true}, {1, 1, false}};
    for (const Case &c : cases) {
        kx_SetKernelSwitch(0, c.tracking);
        const std::string text = write(c.contract);
        EXPECT_EQ(text.find("AbsPoint cP") != std::string::npos, c.members) << c.tracking << c.contract;
        // The list is written in all three cases; contraction decides just whether the members
        // stand beside it.
        EXPECT_NE(text.find("ObjectList cList"), std::string::npos) << c.tracking << c.contract;
    }
    EXPECT_EQ(kx_GetObjectFromName(m, "cL"), nullptr); // contracted in the model too
    // A channel that fails: 0.
    KXStreamWriter broken{nullptr, [](void *, const void *, size_t) { return 0; }};
    EXPECT_EQ(kx_WriteModel(&broken, m, 1, 0), 0);
    kx_SetKernelSwitch(0, 0);
    kx_RedimSDAH(&chosen, 0);
}

TEST_F(Components, OutsideDependentsFreezeInsteadOfContracting) {
    saveComponent();
    kx_MODEL m = kxtest::readText(kTarget);
    kx_SetKernelSwitch(0, 1);
    SDAH chosen{0, nullptr};
    kx_OBJ list = nullptr;
    ASSERT_EQ(kx_LoadComponent(m, (dir + "/part.vc2").c_str(), &chosen, "k", nullptr, &list), KX_COMP_OK);
    // Z rests on kL but is not a member of the component, so removing kL would leave Z without its
    // support.
    kxtest::build(m, "Z", "AbsBead", {kx_GetObjectFromName(m, "kL"), 0.25});
    // Contraction is refused with 0 and the members stay. The list loses its KXK_COMPfile
    // attribute, as checked below, and with it the record of where it could be expanded from.
    EXPECT_EQ(kx_ContractComponent(list), 0);
    EXPECT_NE(kx_GetObjectFromName(m, "kL"), nullptr);
    EXPECT_EQ(kxtest::writeText(m).find("KXK_COMPfile("), std::string::npos);
    kx_SetKernelSwitch(0, 0);
}

// A model saved with its component contracted, read from its file and
// expanded: the component is found beside the model and records its file as
// it was given, never the path it was found at on this machine (here one
// longer than a record line), and no empty line stands among the tags.
TEST_F(Components, AnExpandedComponentRecordsItsFileAsGiven) {
    saveComponent();
    // A folder name of 64 characters makes the full path long enough to need breaking across
    // record lines, should it ever be written into the model.
    const std::string folder = dir + "/" + std::string(64, 'h');
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The copy puts the component in the same folder as target.vz2, where the bare name is looked
    // for after the model is read back.
    std::filesystem::copy_file(dir + "/part.vc2", folder + "/part.vc2");
    kx_MODEL m = kxtest::readText(kTarget);
    ASSERT_NE(m, nullptr);
    const std::string file = folder + "/target.vz2";
    kx_SetModelFilename(m, file.c_str());
    kx_SetKernelSwitch(0, 1);
    SDAH chosen{0, nullptr};
    for (const char *n : {"Y", "X"})
        kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, n));
    kx_AppendToSDAH(&chosen, kx_DEFAULTOBJECT);
    ASSERT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, "c", nullptr, nullptr), KX_COMP_OK);
    std::string saved;
    KXStreamWriter w{&saved, [](void *ctx, const void *bytes, size_t n) {
                         static_cast<std::string *>(ctx)->append(static_cast<const char *>(bytes), n);
                         return 1;
                     }};
    // The last argument asks for contraction, and tracking is on, so the saved text has the list
    // without its members. That leaves the expansion below to bring back cL.
    ASSERT_EQ(kx_WriteModel(&w, m, 1, 1), 1);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(file, std::ios::binary) << saved;
    kx_DestroyModel(m);

    kx_MODEL back = nullptr;
    // Read from the file, not from a string, so the model has its file name from the load and
    // needs no kx_SetModelFilename before the expansion.
    ASSERT_EQ(kx_LoadModelFromFile(file.c_str(), nullptr, &back), 0);
    ASSERT_NE(back, nullptr);
    SDAH expanded{0, nullptr};
    SDAI results{0, nullptr};
    ASSERT_EQ(kx_ExpandModelComponents(back, &expanded, &results), 1);
    ASSERT_EQ(results.data[0], 0);
    EXPECT_NE(kx_GetObjectFromName(back, "cL"), nullptr);
    const std::string text = kxtest::writeText(back);
    EXPECT_NE(text.find("    A:KXK_COMPfile(\"part.vc2\")\n"), std::string::npos) << text;
    // dir is the beginning of the folder's path too, so this one search finds a path into either
    // place.
    EXPECT_EQ(text.find(dir), std::string::npos) << "no path of this machine in the model:\n" << text;
    std::istringstream lines(text);
    // Looks for lines made of blanks alone, as a badly broken attribute would leave them. Lines
    // with no characters at all are let through.
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(!line.empty() && line.find_first_not_of(' ') == std::string::npos)
            << "a line of blanks in\n"
            << text;
    kx_DestroyModel(back);
    kx_SetKernelSwitch(0, 0);
    kx_RedimSDAH(&chosen, 0);
    kx_RedimSDAH(&expanded, 0);
    kx_RedimSDAI(&results, 0);
}

TEST_F(Components, MissingRefusedAndMisplacedFiles) {
    saveComponent();
    kx_MODEL m = kxtest::readText(kTarget);
    SDAH chosen{0, nullptr};
    // The model has no file name yet, so there is no folder beside it to fall back on and the
    // absolute path has to stand by itself.
    EXPECT_EQ(kx_LoadComponent(m, (dir + "/none.vc2").c_str(), &chosen, "n", nullptr, nullptr),
              KX_COMP_CANNOT_OPEN);
    ASSERT_FALSE(kxtest::ReportLog::all().empty());
    // The second text of the report gives the reason. It is what separates this case from the
    // folder below, as both return KX_COMP_CANNOT_OPEN.
    EXPECT_EQ(kxtest::ReportLog::all().back().t2, "component file not found");
    // A folder with a component's name exists and can be found, so this passes the not-found check
    // and must be stopped by the test for a regular file.
    mkdir((dir + "/folder.vc2").c_str(), 0700);
    EXPECT_EQ(kx_LoadComponent(m, (dir + "/folder.vc2").c_str(), &chosen, "n", nullptr, nullptr),
              KX_COMP_CANNOT_OPEN);
    EXPECT_EQ(kxtest::ReportLog::all().back().t2, "component file is not a regular file");
    // An absolute name from elsewhere is found beside the model.
    kx_SetModelFilename(m, (dir + "/target.vz2").c_str());
    // The folder part of the path does not exist; its last part, part.vc2, is found in dir, next
    // to target.vz2. The prefix n is still free because the two failed loads created nothing under
    // it.
    EXPECT_EQ(kx_LoadComponent(m, "/elsewhere/old/part.vc2", &chosen, "n", nullptr, nullptr), KX_COMP_OK);
    EXPECT_NE(kx_GetObjectFromName(m, "nL"), nullptr);
    // A file that is no component.
    std::ofstream(dir + "/text.vc2") << "hello\n";
    EXPECT_EQ(kx_LoadComponent(m, "text.vc2", &chosen, "t", nullptr, nullptr), KX_COMP_NOT_COMPONENT);
    // A chosen object that cannot serve.
    kx_AppendToSDAH(&chosen, kx_GetObjectFromName(m, "nL"));
    kx_AppendToSDAH(&chosen, kx_DEFAULTOBJECT);
    // The first support, X, is a point, and nL is a line. The prefix u is new, so the refusal
    // comes from the chosen object and not from a name in use.
    EXPECT_EQ(kx_LoadComponent(m, "part.vc2", &chosen, "u", nullptr, nullptr), KX_COMP_SUPPORT_CANNOT_SERVE);
    kx_RedimSDAH(&chosen, 0);
}

} // namespace

namespace {

// Gathering starts from the selection and follows supports downwards, one level to a pass, until
// just the allowed outside supports are left: B needs L, L needs X and P, and P needs nothing
// more.
TEST_F(Components, GatherAddsSupportsPassByPass) {
    src = kxtest::readText(kSource);
    ASSERT_NE(src, nullptr);
    SDAH sel{0, nullptr}, allowed{0, nullptr}, gathered{0, nullptr}, unused{0, nullptr};
    kx_AppendToSDAH(&sel, kx_GetObjectFromName(src, "B"));
    kx_AppendToSDAH(&allowed, kx_GetObjectFromName(src, "X"));
    kx_AppendToSDAH(&allowed, kx_GetObjectFromName(src, "Y"));
    FILE *log = std::tmpfile();
    // The call fills two lists, the gathered objects and the allowed supports nobody needed, and
    // writes the same account to the log, which is read back below.
    ASSERT_EQ(kx_GatherForComponent(log, &sel, &gathered, &allowed, &unused), 1);
    ASSERT_EQ(gathered.count, 3); // B, then L, then P; X stays outside
    EXPECT_STREQ(kx_GetObjectName(gathered.data[1]), "L");
    EXPECT_STREQ(kx_GetObjectName(gathered.data[2]), "P");
    ASSERT_EQ(unused.count, 1);
    // Y supports only M, and M is not reached from B because gathering goes from an object to its
    // supports and not to its dependents.
    EXPECT_STREQ(kx_GetObjectName(unused.data[0]), "Y");
    // The same stream was written and is now read; C requires repositioning between the two, and
    // the text has to be read from its start.
    std::rewind(log);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, log))
        text += buf;
    std::fclose(log);
    // The number before an object is its pass: 0 for the selection itself, 1 for L and 2 for P.
    // The second table, of unused supports, counts its entries from 0.
    EXPECT_NE(text.find("pass  objects added\n   0  AbsBead B\n   1  Line L\n   2  AbsPoint P\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nThere was 1 unused support:\n   0  AbsPoint Y\n"), std::string::npos) << text;
    for (SDAH *l : {&sel, &allowed, &gathered, &unused})
        kx_RedimSDAH(l, 0);
}

} // namespace
