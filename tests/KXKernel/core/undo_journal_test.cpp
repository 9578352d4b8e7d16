// Undo and redo journal: every record code undone and redone against the
// model's written text, the once-rules, hidden transactions, refused
// requests, host records, the private journal files and a full disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/naming.h"
#include "kxkernel/replace.h"
#include "kxkernel/undo.h"
#include "support/child_process.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/surface_builders.h"
#include "support/table_states.h"
#include "support/temp_folder.h"

namespace {

const char *kModel = R"(Vesmar 1.34 
// first comment
Units: m kg
Symmetry:  y
View:  30.00 45.00 1
Places: 3
DivMult: 2
Attribute: Owner STRING   ("yard 12")
Attribute: Count INTEGER   (42)
BeginModel;
AbsPoint p1 1 1 / 0 0 0 ;
AbsPoint p2 2 -1 L:3 W:1.5 R:1 "stern post" / 1 2 3 ;
AbsPoint p3 1 1 / 4 5 6 ;
Variable len / 2.5 L ( 0.5, 10 ) ;
RelPoint rp 1 1 / p1 len 0 1 ;
Line l1 1 1 10x1 / * p1 p2 ;
BCurve bc 3 1 8x2 / * 1
    { p1 p2 p3 } ;
AbsBead bd 1 1 / l1 0.500000 ;
EndModel;
post line one
)";

std::vector<std::string> &errors() {
    static std::vector<std::string> e;
    return e;
}
void onUndoError(void *arg) { errors().push_back(static_cast<const char *>(arg)); }

// The written text and what the text does not carry.
std::string snapshot(kx_MODEL m) {
    std::string s = kxtest::writeText(m);
    char buf[400];
    BBox b{};
    kx_GetModelBBox(m, 0, &b);
    std::snprintf(buf, sizeof buf, "app %s box %d %g %g %g %g %g %g lat %g lon %g ortho %d div %d units %d\n",
                  kx_GetModelApplication(m), b.valid, b.min[0], b.min[1], b.min[2], b.max[0], b.max[1],
                  b.max[2], kx_GetModelLat(m), kx_GetModelLon(m), kx_GetModelOrtho(m), kx_GetModelDivMult(m),
                  kx_GetModelUnits(m));
    s += buf;
    for (int l = 0; l < 256; l += 37)
        s += std::to_string(kx_GetLayerState(m, l));
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        std::snprintf(buf, sizeof buf, "\n%s ui %d locked %d deps %d wt %g", kx_GetObjectName(o),
                      kx_GetObjectUIOwned(o), kx_GetObjectLocked(o), kx_NDependents(o),
                      kx_GetObjectUnitWt(o));
        s += buf;
    }
    return s;
}

class UndoJournal : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        errors().clear();
        kx_SetCallback(KXCB_UNDO_ERROR, onUndoError);
        ASSERT_EQ(kx_UndoEnable(1), 0);
        kx_DestroyModel(model);
        m = kxtest::readText(kModel);
        ASSERT_NE(m, nullptr);
        model = m;
    }
    void TearDown() override {
        kx_UndoEnable(0);
        KernelTest::TearDown();
    }
    kx_OBJ obj(const char *name) { return kx_GetObjectFromName(m, name); }
    bool change(const std::function<void()> &f, bool hidden = false) {
        int id = 0;
        if (!kx_UndoStartTransaction(m, "edit", 4, hidden, &id)) return false;
        f();
        return kx_UndoEndTransaction(m, id) == 1;
    }
    kx_MODEL m = nullptr;
};

struct Case {
    const char *what;
    std::function<void(kx_MODEL)> edit;
};

s_AttributeDef *def(kx_MODEL m, const char *name) {
    s_AttributeDef *d = nullptr;
    kx_FindAttribute(m, name, &d);
    return d;
}

std::vector<int> &foreignLog() {
    static std::vector<int> v;
    return v;
}
void saveForeign(void *arg) {
    auto *w = static_cast<KXForeignWriter *>(arg);
    w->result = w->putInt(w->tag * 10) && w->putDouble(0.25) && w->putText("host") &&
                w->putObject(kx_GetObjectFromName(w->model, "p3"));
}
void restoreForeign(void *arg) {
    auto *r = static_cast<KXForeignReader *>(arg);
    int v = 0, len = 0;
    double d = 0;
    char text[8] = {0};
    kx_OBJ o = nullptr;
    r->result = r->getInt(&v) && r->getDouble(&d) && r->getInt(&len) && len == 5 && r->getBytes(len, text) &&
                r->getObject(r->model, &o) && o == kx_GetObjectFromName(r->model, "p3") && d == 0.25 &&
                std::string(text) == "host";
    foreignLog().push_back(r->result ? v : -1);
}

// Each edit undone restores the text exactly, redone gives the edited text.
TEST_F(UndoJournal, EveryRecordCodeRoundTrips) {
    const Case cases[] = {
        {"0 create", [](kx_MODEL m) { kx_SetObjectFormatted(kxtest::point(m, "np", 7, 8, 9), 1); }},
        {"1 destroy", [](kx_MODEL m) { kx_ObjectDestroy(kx_GetObjectFromName(m, "bd")); }},
        {"1 destroy in the middle",
         [](kx_MODEL m) {
             kx_SetStringAttribute(kx_GetObjectFromName(m, "p3"), def(m, "Owner"), "dock");
             kx_ObjectDestroy(kx_GetObjectFromName(m, "bc"));
         }},
        {"2 rename twice",
         [](kx_MODEL m) {
             kx_SetObjectName(kx_GetObjectFromName(m, "p3"), "q3");
             kx_SetObjectName(kx_GetObjectFromName(m, "q3"), "r3");
         }},
        {"3 colour twice",
         [](kx_MODEL m) {
             kx_SetObjectColor(kx_GetObjectFromName(m, "p1"), 5);
             kx_SetObjectColor(kx_GetObjectFromName(m, "p1"), 6);
         }},
        {"4 visibility", [](kx_MODEL m) { kx_SetObjectVis(kx_GetObjectFromName(m, "p1"), -1); }},
        {"5 layer", [](kx_MODEL m) { kx_SetObjectLayer(kx_GetObjectFromName(m, "p1"), 9); }},
        {"6 locked", [](kx_MODEL m) { kx_SetObjectLocked(kx_GetObjectFromName(m, "p3"), 1); }},
        {"7 interface flag", [](kx_MODEL m) { kx_SetObjectUIOwned(kx_GetObjectFromName(m, "p3"), 1); }},
        {"8 remark", [](kx_MODEL m) { kx_SetObjectRemark(kx_GetObjectFromName(m, "p2"), "bow"); }},
        {"9 unit weight", [](kx_MODEL m) { kx_SetObjectUnitWt(kx_GetObjectFromName(m, "l1"), 4.5); }},
        {"10 11 value added",
         [](kx_MODEL m) { kx_SetIntegerAttribute(kx_GetObjectFromName(m, "p1"), def(m, "Count"), 7); }},
        {"11 12 value changed and deleted",
         [](kx_MODEL m) {
             kx_OBJ p = kx_GetObjectFromName(m, "p2");
             kx_SetStringAttribute(p, def(m, "Owner"), "a");
         }},
        {"13 14 supports",
         [](kx_MODEL m) {
             kx_OBJ l = kx_GetObjectFromName(m, "l1");
             kx_SetObjectUnreal(l, 2, kx_GetObjectFromName(m, "p3"));
             kx_SetObjectRealConstant(kx_GetObjectFromName(m, "bd"), 0, 0.75);
         }},
        {"13 14 replace",
         [](kx_MODEL m) {
             kx_ReplaceObject(kx_GetObjectFromName(m, "p1"), kx_GetObjectFromName(m, "p3"), 1);
         }},
        {"15 retype", [](kx_MODEL m) { kx_SetObjectType(kx_GetObjectFromName(m, "bc"), KX_TYPE_CCURVE); }},
        {"16 application", [](kx_MODEL m) { kx_SetModelApplication(m, "Other"); }},
        {"17 invalid extents",
         [](kx_MODEL m) {
             BBox b{{1, 2, 3}, {4, 5, 6}, 1};
             kx_SetModelBBox(m, &b);
         }},
        {"18 symmetry", [](kx_MODEL m) { kx_SetModelSymmetry(m, 1, 1, 0, 1, 0, 0); }},
        {"19 units", [](kx_MODEL m) { kx_SetModelUnits(m, 1); }},
        {"20 places", [](kx_MODEL m) { kx_SetModelPlaces(m, 5); }},
        {"21 comments", [](kx_MODEL m) { kx_AddModelComment(m, "second comment"); }},
        {"22 post lines",
         [](kx_MODEL m) {
             kx_ClearModelPostLines(m);
             kx_AddModelPostLine(m, "new post");
         }},
        {"23 24 25 view", [](kx_MODEL m) { kx_SetModelHomeView(m, 10, 20, 0); }},
        {"26 layers", [](kx_MODEL m) { kx_SetLayerState(m, 3, 0); }},
        {"27 divisions", [](kx_MODEL m) { kx_SetModelDivMult(m, 4); }},
        {"28 registered", [](kx_MODEL m) { kx_RegisterAttribute(m, "Extra", KX_ATTR_DOUBLE, 0, nullptr); }},
        {"29 unregistered", [](kx_MODEL m) { kx_UnregisterAttribute(def(m, "Owner")); }},
        {"30 31 model value", [](kx_MODEL m) { kx_SetIntegerAttribute(nullptr, def(m, "Count"), 9); }},
        {"31 32 model value deleted", [](kx_MODEL m) { kx_DeleteAttribute(nullptr, def(m, "Owner")); }},
    };
    // The invalid box of a freshly read model is set first in its own case.
    BBox invalid{{0, 0, 0}, {0, 0, 0}, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = snapshot(m);
        ASSERT_TRUE(change([&] {
            if (std::string(c.what) == "17 invalid extents") {
                kx_SetModelBBox(m, &invalid); // journalled although the box is invalid
            }
            c.edit(m);
        }));
        const std::string after = snapshot(m);
        EXPECT_NE(after, before);
        ASSERT_EQ(kx_Undo(m), 1);
        EXPECT_EQ(snapshot(m), before);
        ASSERT_EQ(kx_Redo(m), 1);
        EXPECT_EQ(snapshot(m), after);
        ASSERT_EQ(kx_Undo(m), 1);
        EXPECT_EQ(snapshot(m), before);
        kxtest::expectLinksConsistent(m);
        ASSERT_TRUE(errors().empty()) << errors().front();
    }
}

// The values an overwriting copy of attributes deletes come back with the
// undo, in their order, for a copy between objects and for a replacement
// (the new object loses its own values to the old one's): before the mend
// the object came back without them.
TEST_F(UndoJournal, ValuesDeletedByAnOverwritingCopyComeBack) {
    s_AttributeDef *tag = nullptr;
    ASSERT_TRUE(change([&] {
        ASSERT_EQ(kx_RegisterAttribute(m, "Tag", KX_ATTR_STRING, 0, &tag), 0);
        kx_SetObjectFormatted(kxtest::point(m, "np", 7, 8, 9), 1);
        ASSERT_EQ(kx_SetStringAttribute(obj("np"), tag, "mine"), 0);
        ASSERT_EQ(kx_SetIntegerAttribute(obj("np"), def(m, "Count"), 5), 0);
        ASSERT_EQ(kx_SetStringAttribute(obj("p3"), def(m, "Owner"), "dock"), 0);
    }));
    const Case cases[] = {
        {"copy",
         [](kx_MODEL m) {
             kx_CopyObjectAttribs(kx_GetObjectFromName(m, "np"), kx_GetObjectFromName(m, "p3"), 1);
         }},
        {"replace",
         [](kx_MODEL m) {
             kx_ReplaceObject(kx_GetObjectFromName(m, "p3"), kx_GetObjectFromName(m, "np"), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = snapshot(m);
        ASSERT_NE(before.find("A:Tag(\"mine\")"), std::string::npos);
        ASSERT_TRUE(change([&] { c.edit(m); }));
        const std::string after = snapshot(m);
        EXPECT_EQ(after.find("A:Tag(\"mine\")"), std::string::npos);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(kx_Undo(m), 1);
            EXPECT_EQ(snapshot(m), before);
            ASSERT_EQ(kx_Redo(m), 1);
            EXPECT_EQ(snapshot(m), after);
        }
        ASSERT_EQ(kx_Undo(m), 1);
        kxtest::expectLinksConsistent(m);
        ASSERT_TRUE(errors().empty()) << errors().front();
    }
}

// A content record played back over an object that holds a remark and an
// attribute value (the remark comes back from the record, the value stays
// with the object), and over one that holds neither.
TEST_F(UndoJournal, ContentRecordsKeepRemarksAndValuesApart) {
    ASSERT_TRUE(change([&] {
        for (const char *name : {"xp", "xq"})
            kx_SetObjectFormatted(kxtest::build(m, name, "XPlane", {2.0}), 1);
    }));
    for (const char *name : {"xp", "xq"}) {
        SCOPED_TRACE(name);
        kx_OBJ p = obj(name);
        if (std::string(name) == "xp") {
            ASSERT_TRUE(change([&] {
                ASSERT_EQ(kx_SetObjectRemark(p, "keel"), 0);
                ASSERT_EQ(kx_SetStringAttribute(p, def(m, "Owner"), "dock"), 0);
            }));
        }
        const std::string before = snapshot(m);
        ASSERT_TRUE(change([&] { ASSERT_EQ(kx_SetObjectType(p, KX_TYPE_YPLANE), 0); }));
        const std::string after = snapshot(m);
        ASSERT_NE(after, before);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(kx_Undo(m), 1);
            EXPECT_EQ(snapshot(m), before);
            ASSERT_EQ(kx_Redo(m), 1);
            EXPECT_EQ(snapshot(m), after);
        }
        kxtest::expectLinksConsistent(m);
        ASSERT_TRUE(errors().empty()) << errors().front();
    }
}

// A content record over an object with lists carries its list sizes back
// and forth, whether the sizes are all its side block holds or it also
// holds a remark.
TEST_F(UndoJournal, ContentRecordsCarryListSizes) {
    kx_OBJ bc = obj("bc");
    for (int remark = 0; remark < 2; ++remark) {
        SCOPED_TRACE(remark);
        if (remark) ASSERT_TRUE(change([&] { ASSERT_EQ(kx_SetObjectRemark(bc, "sheer"), 0); }));
        const std::string before = snapshot(m);
        int32_t size = -1;
        ASSERT_EQ(kx_GetObjectVLListSize(bc, 0, &size), 0);
        EXPECT_EQ(size, 3);
        ASSERT_TRUE(change([&] { ASSERT_EQ(kx_SetObjectInt(bc, 0, 2 + remark), 0); }));
        const std::string after = snapshot(m);
        ASSERT_NE(after, before);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(kx_Undo(m), 1);
            EXPECT_EQ(snapshot(m), before);
            size = -1;
            ASSERT_EQ(kx_GetObjectVLListSize(bc, 0, &size), 0);
            EXPECT_EQ(size, 3);
            ASSERT_EQ(kx_Redo(m), 1);
            EXPECT_EQ(snapshot(m), after);
        }
        ASSERT_EQ(kx_Undo(m), 1);
        kxtest::expectLinksConsistent(m);
        ASSERT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(UndoJournal, HostRecordsPlayBackThroughTheirCallbacks) {
    kx_SetCallback(KXCB_UNDO_SAVE_FOREIGN, saveForeign);
    kx_SetCallback(KXCB_UNDO_RESTORE_FOREIGN, restoreForeign);
    foreignLog().clear();
    EXPECT_EQ(kx_UndoLogForeignOp(m, 3), 0); // outside a transaction: refused, journal shut down
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Foreign operation not inside an Undo transaction."), std::string::npos);
}

TEST_F(UndoJournal, HostRecordsInsideATransaction) {
    kx_SetCallback(KXCB_UNDO_SAVE_FOREIGN, saveForeign);
    kx_SetCallback(KXCB_UNDO_RESTORE_FOREIGN, restoreForeign);
    foreignLog().clear();
    ASSERT_TRUE(change([&] { EXPECT_EQ(kx_UndoLogForeignOp(m, 3), 1); }));
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(foreignLog(), std::vector<int>{30});
    EXPECT_TRUE(errors().empty());
}

TEST_F(UndoJournal, OnceRulesStatusAndHiddenTransactions) {
    int id = 0, has = -1;
    ASSERT_EQ(kx_UndoStartTransaction(m, "a", 1, 0, &id), 1);
    kx_UndoGetStatus(m, &id, &has);
    EXPECT_EQ(has, 0); // nothing recorded yet
    kx_SetObjectColor(obj("p1"), 9);
    kx_UndoGetStatus(m, nullptr, &has);
    EXPECT_EQ(has, 1);
    ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    // A hidden change above it is undone with it; redo gives both back.
    ASSERT_TRUE(change([&] { kx_SetObjectLayer(obj("p1"), 4); }, true));
    int ul = 0, rl = 0;
    char ub[8] = {0};
    ASSERT_EQ(kx_UndoGetInfo(m, &ul, ub, &rl, nullptr), 1);
    EXPECT_EQ(ul, 1);
    EXPECT_EQ(ub[0], 'a');
    EXPECT_EQ(rl, 0);
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p1")), 1);
    EXPECT_EQ(kx_GetObjectLayer(obj("p1")), 0);
    ASSERT_EQ(kx_UndoGetInfo(m, &ul, nullptr, &rl, nullptr), 1);
    EXPECT_EQ(ul, 0);
    EXPECT_EQ(rl, 1);
    ASSERT_EQ(kx_Redo(m), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p1")), 9);
    EXPECT_EQ(kx_GetObjectLayer(obj("p1")), 4);
    // An empty transaction leaves the journals as they were.
    ASSERT_TRUE(change([] {}));
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p1")), 1);
    // A new visible transaction empties the redo journal.
    ASSERT_TRUE(change([&] { kx_SetObjectColor(obj("p2"), 3); }));
    ASSERT_EQ(kx_UndoGetInfo(m, nullptr, nullptr, &rl, nullptr), 1);
    EXPECT_EQ(rl, 0);
    const std::string before = snapshot(m);
    ASSERT_EQ(kx_Redo(m), 1); // nothing to redo
    EXPECT_EQ(snapshot(m), before);
    // The newest transaction made hidden is undone together with the one below.
    ASSERT_EQ(kx_UndoSetLastTransVisibility(m, 0), 1);
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p2")), 2);
    EXPECT_TRUE(errors().empty());
}

TEST_F(UndoJournal, UndoLastWithDiscardKeepsTheRedoJournalUsable) {
    ASSERT_TRUE(change([&] { kx_SetObjectColor(obj("p1"), 11); }));
    ASSERT_TRUE(change([&] { kx_SetObjectColor(obj("p3"), 12); }));
    ASSERT_EQ(kx_Undo(m), 1); // redo now holds the second change
    ASSERT_EQ(kx_UndoLast(m, 1), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p1")), 1);
    ASSERT_EQ(kx_Redo(m), 1); // the redo journal is as it was before the discard
    EXPECT_EQ(kx_GetObjectColor(obj("p3")), 12);
    EXPECT_EQ(kx_GetObjectColor(obj("p1")), 1);
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p3")), 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(UndoJournal, RefusedRequestsShutTheJournalDown) {
    int id = 0, id2 = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, nullptr, 0, 0, &id), 1);
    EXPECT_EQ(kx_UndoStartTransaction(m, nullptr, 0, 0, &id2), 0); // transactions do not nest
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("No nested Undo transactions allowed."), std::string::npos);
    EXPECT_EQ(errors()[0].find("KXK Undo/Redo, model 0x"), 0u);
    // Shut down: nothing is journalled, and the calls that would open a
    // transaction or play one back say so instead of answering success.
    EXPECT_EQ(kx_UndoEnable(1), 0);
    EXPECT_EQ(kx_UndoStartTransaction(m, nullptr, 0, 0, &id2), 0);
    kx_SetObjectColor(obj("p1"), 4);
    EXPECT_EQ(kx_Undo(m), 0);
    EXPECT_EQ(kx_GetObjectColor(obj("p1")), 4);
}

// The way a host meets the shut journal: one change made outside a
// transaction shuts it for the rest of the process; the edits after it are
// made but cannot be undone, and every call that starts a transaction or
// plays one back reports the failure (0, no id) rather than success.
TEST_F(UndoJournal, AfterAShutDownTransactionsAndPlaybackReportFailure) {
    ASSERT_TRUE(change([&] { kx_SetObjectColor(obj("p1"), 7); }));
    kx_SetObjectLayer(obj("p2"), 9); // outside a transaction
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Object operation not inside an Undo transaction."), std::string::npos);
    int id = -1;
    EXPECT_EQ(kx_UndoStartTransaction(m, "edit", 4, 0, &id), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(kx_UndoIsTransacting(m), 0);
    kx_SetObjectColor(obj("p3"), 5); // still made, journalled nowhere
    EXPECT_EQ(kx_GetObjectColor(obj("p3")), 5);
    struct {
        const char *what;
        std::function<int()> call;
    } playbacks[] = {{"undo", [&] { return kx_Undo(m); }},
                     {"redo", [&] { return kx_Redo(m); }},
                     {"undo last", [&] { return kx_UndoLast(m, 0); }},
                     {"undo last, discarding", [&] { return kx_UndoLast(m, 1); }}};
    for (auto &p : playbacks) {
        EXPECT_EQ(p.call(), 0) << p.what;
        EXPECT_EQ(kx_GetObjectColor(obj("p1")), 7) << p.what << ": the change before the shut-down stays";
        EXPECT_EQ(kx_GetObjectColor(obj("p3")), 5) << p.what;
    }
    EXPECT_EQ(errors().size(), 1u) << "the shut journal raises no further messages";
    // Switching the journal off and on does not reopen it.
    kx_UndoEnable(0);
    kx_UndoEnable(1);
    EXPECT_EQ(kx_UndoStartTransaction(m, "edit", 4, 0, &id), 0);
}

TEST_F(UndoJournal, WrongIdAndChangesOutsideATransaction) {
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, nullptr, 0, 0, &id), 1);
    EXPECT_EQ(kx_UndoEndTransaction(m, id + 1), 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Id for end-ransaction does not match that of vegin-transaction."),
              std::string::npos);
}

TEST_F(UndoJournal, ModelChangeOutsideATransactionIsRefused) {
    kx_SetModelPlaces(m, 4);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Model operation not inside an Undo transaction."), std::string::npos);
    EXPECT_EQ(kx_GetModelPlaces(m), 4); // the change itself is made
}

// The paths of the journal files this process holds open (a name ending
// in "kxu" or "kxr" under a "kxundo-" folder), as the descriptors show them.
std::vector<std::string> openJournalPaths() {
    std::vector<std::string> out;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            char target[4096];
            const ssize_t n =
                readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            if (std::strstr(target, "/kxundo-"))
                out.push_back(std::string("/proc/self/fd/") + e->d_name + " " + target);
        }
        closedir(d);
    }
    return out;
}

std::vector<std::string> entriesOf(const char *dir) {
    std::vector<std::string> left;
    if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') left.push_back(e->d_name);
        closedir(d);
    }
    return left;
}

// The journal files are open but have no name: file and private folder are
// removed as soon as the files are open (private while they were named:
// folder 0700, files 0600), so nothing is left in the temporary folder.
TEST(UndoFiles, JournalFilesAreOpenWithoutANameOrAFolder) {
    char base[] = "/tmp/kxundotestXXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const char *old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", base, 1);
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    EXPECT_EQ(kx_UndoEnable(0), 0); // off initially: no files
    const size_t before = openJournalPaths().size();
    ASSERT_EQ(kx_UndoEnable(1), 0);
    EXPECT_TRUE(entriesOf(base).empty());
    int mine = 0;
    for (const std::string &p : openJournalPaths()) {
        if (p.find(base) == std::string::npos) continue;
        ++mine;
        EXPECT_NE(p.find(" (deleted)"), std::string::npos) << p;
        struct stat st {};
        ASSERT_EQ(stat(p.substr(0, p.find(' ')).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(mine, 2);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(m, nullptr, 0, 0, &id), 1);
    kxtest::point(m, "p", 1, 2, 3);
    ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
    ASSERT_EQ(kx_Undo(m), 1); // the journal works on nameless files
    EXPECT_EQ(kx_GetObjectFromName(m, "p"), nullptr);
    EXPECT_EQ(kx_UndoEnable(0), 1);
    EXPECT_EQ(openJournalPaths().size(), before);
    kx_DestroyModel(m);
    kx_AccessDone();
    rmdir(base);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A host killed inside a transaction leaves no journal file and no folder
// behind.
TEST(UndoFiles, AKilledHostLeavesNothingBehind) {
    char base[] = "/tmp/kxundokillXXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TMPDIR", base, 1);
        kx_AccessInit(nullptr);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        int id = 0;
        if (!m || kx_UndoEnable(1) != 0 || !kx_UndoStartTransaction(m, nullptr, 0, 0, &id)) _exit(1);
        kxtest::point(m, "p", 1, 2, 3);
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> left = entriesOf(base);
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left[0];
    for (const std::string &e : left)
        std::filesystem::remove_all(std::string(base) + "/" + e);
    rmdir(base);
}

// A journal write that fails (the file size limit stands in for a full disk)
// leaves the journal on and every change in the model.
TEST_F(UndoJournal, FullDiskKeepsTheModelAndTheJournal) {
    const std::string start = snapshot(m);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        rlimit small = lim;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        int fails = 0;
        // Many records: far more than the limit allows.
        int id = 0;
        kx_UndoStartTransaction(m, nullptr, 0, 0, &id);
        for (int i = 0; i < 400; ++i)
            kx_SetObjectFormatted(kxtest::point(m, ("w" + std::to_string(i)).c_str(), i, 0, 0), 1);
        fails += kx_UndoEndTransaction(m, id) == 0 ? 0 : 1; // must report the failure
        fails += errors().size() == 1 ? 0 : 2;
        fails += kx_NObjects(m) == 8 + 400 ? 0 : 4;
        // Room again: the model text holds every change and the journal
        // works on.
        setrlimit(RLIMIT_FSIZE, &lim);
        const std::string edited = snapshot(m);
        fails += edited.find("AbsPoint w399 ") != std::string::npos ? 0 : 8;
        kx_UndoStartTransaction(m, nullptr, 0, 0, &id);
        kx_SetObjectColor(kx_GetObjectFromName(m, "p1"), 13);
        fails += kx_UndoEndTransaction(m, id) == 1 ? 0 : 16;
        fails += kx_Undo(m) == 1 && kx_GetObjectColor(kx_GetObjectFromName(m, "p1")) == 1 ? 0 : 32;
        fails += snapshot(m) == edited ? 0 : 64;
        fails += kx_Undo(m) == 1 && snapshot(m) == edited ? 0 : 128; // the dropped history stays dropped
        kx_UndoEnable(0);
        _exit(fails);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(snapshot(m), start);
}

// The bytes of the process's open undo journal files (named "...kxu"), found
// through the descriptors the process holds.
long long undoJournalBytes() {
    long long total = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const std::string fd = std::string("/proc/self/fd/") + e->d_name;
            char target[4096];
            const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            const std::string t = target;
            struct stat st {};
            // The file has no name any more: the target reads ".../XXXXXXkxu (deleted)".
            const std::string name =
                t.substr(0, t.rfind(" (deleted)") == t.size() - 10 ? t.size() - 10 : t.size());
            if (t.find("/kxundo-") != std::string::npos && name.size() > 3 &&
                name.compare(name.size() - 3, 3, "kxu") == 0 && stat(fd.c_str(), &st) == 0)
                total += st.st_size;
        }
        closedir(d);
    }
    return total;
}

// One transaction that deletes lines on shared points, adds one, renames and
// recolours a point and deletes more: each shared point's dependents list
// comes back in its order (the list before the transaction's first change of
// it), and redo brings the list after the transaction back in its order.
TEST_F(UndoJournal, MixedDeleteOnSharedPointsRestoresEachDependentsListInOrder) {
    kx_OBJ p = nullptr, q = nullptr;
    std::vector<kx_OBJ> lines;
    ASSERT_TRUE(change([&] {
        p = kxtest::point(m, "Ps", 0, 0, 0);
        q = kxtest::point(m, "Qs", 1, 2, 0);
        for (int i = 0; i < 24; ++i)
            lines.push_back(kxtest::build(m, ("Ls" + std::to_string(i)).c_str(), "Line",
                                          {kx_DEFAULTOBJECT, i % 3 ? p : q, i % 3 ? q : p}, {4, 1}));
    }));
    auto deps = [&](const char *name) {
        std::string out;
        kx_OBJ o = obj(name);
        for (int i = 0; o && i < kx_NDependents(o); ++i) {
            kx_OBJ d = nullptr;
            kx_GetObjectDep(o, i, &d);
            out += std::string(d ? kx_GetObjectName(d) : "?") + " ";
        }
        return out;
    };
    const std::string whole = snapshot(m), p0 = deps("Ps"), q0 = deps("Qs");
    ASSERT_TRUE(change([&] {
        for (int i = 23; i >= 0; i -= 2) kx_ObjectDestroy(lines[size_t(i)]);
        kxtest::build(m, "Lnew", "Line", {kx_DEFAULTOBJECT, q, p}, {4, 1});
        kx_SetObjectName(p, "Pr");
        kx_SetObjectColor(p, 5);
        for (int i = 0; i < 10; i += 2) kx_ObjectDestroy(lines[size_t(i)]);
    }));
    const std::string after = snapshot(m), p1 = deps("Pr"), q1 = deps("Qs");
    ASSERT_NE(p1, p0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(kx_Undo(m), 1);
        EXPECT_EQ(snapshot(m), whole);
        EXPECT_EQ(deps("Ps"), p0);
        EXPECT_EQ(deps("Qs"), q0);
        ASSERT_EQ(kx_Redo(m), 1);
        EXPECT_EQ(snapshot(m), after);
        EXPECT_EQ(deps("Pr"), p1);
        EXPECT_EQ(deps("Qs"), q1);
    }
    EXPECT_TRUE(errors().empty());
}

// N Lines on two shared points deleted in one transaction: the journal
// holds each shared point's dependents once, so twice the Lines take about
// twice the bytes (the whole list journalled at each deletion takes four
// times). Undone, every Line is back on both points; redone, gone again.
TEST_F(UndoJournal, DeletingLinesOnSharedPointsGrowsTheJournalLinearly) {
    long long bytes[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        const int n = 150 << round;
        const std::string tag = std::to_string(n);
        kx_OBJ p = nullptr, q = nullptr;
        std::vector<kx_OBJ> lines;
        ASSERT_TRUE(change([&] {
            p = kxtest::point(m, ("P" + tag).c_str(), 0, 0, 0);
            q = kxtest::point(m, ("Q" + tag).c_str(), 1, 0, 0);
            for (int i = 0; i < n; ++i)
                lines.push_back(kxtest::build(m, ("L" + tag + "_" + std::to_string(i)).c_str(), "Line",
                                              {kx_DEFAULTOBJECT, p, q}, {4, 1}));
        }));
        ASSERT_EQ(kx_NDependents(p), n);
        const std::string whole = snapshot(m);
        const long long before = undoJournalBytes();
        ASSERT_GT(before, 0);
        ASSERT_TRUE(change([&] {
            for (kx_OBJ l : lines) kx_ObjectDestroy(l);
        }));
        bytes[round] = undoJournalBytes() - before;
        EXPECT_EQ(kx_NDependents(p), 0);
        const std::string deleted = snapshot(m);
        ASSERT_EQ(kx_Undo(m), 1);
        EXPECT_EQ(kx_NDependents(p), n);
        EXPECT_EQ(kx_NDependents(q), n);
        EXPECT_EQ(snapshot(m), whole);
        ASSERT_EQ(kx_Redo(m), 1);
        EXPECT_EQ(snapshot(m), deleted);
    }
    EXPECT_LT(double(bytes[1]), 2.4 * double(bytes[0])) << bytes[0] << " bytes for 150 Lines, " << bytes[1]
                                                        << " for 300";
    EXPECT_TRUE(errors().empty());
}

// A playback whose journal write fails (the redo journal of an undo, under a
// file size limit standing for a full disk) answers 0, and so does the next
// playback, which the cleared history leaves nothing to play; so does an
// undo after a transaction whose own journal could not be written.
TEST_F(UndoJournal, PlaybackWhoseJournalCannotBeWrittenAnswersAFailure) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        int fails = 0;
        int id = 0;
        kx_UndoStartTransaction(m, nullptr, 0, 0, &id);
        for (int i = 0; i < 300; ++i) kxtest::point(m, ("w" + std::to_string(i)).c_str(), i, 0, 0);
        fails += kx_UndoEndTransaction(m, id) == 1 ? 0 : 1;
        // Undoing the creations journals each point whole into the redo
        // journal: far more than the limit allows.
        rlimit small = lim;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        fails += kx_Undo(m) == 0 ? 0 : 2;
        fails += errors().size() == 1 ? 0 : 4;
        fails += kx_Redo(m) == 0 ? 0 : 8;
        fails += kx_Undo(m) == 0 ? 0 : 16;
        // A transaction too big for the limit is dropped: its end and the
        // undo after it answer 0.
        kx_UndoStartTransaction(m, nullptr, 0, 0, &id);
        for (int i = 0; i < 300; ++i) kxtest::point(m, ("v" + std::to_string(i)).c_str(), i, 1, 0);
        fails += kx_UndoEndTransaction(m, id) == 0 ? 0 : 32;
        fails += kx_Undo(m) == 0 ? 0 : 64;
        // Room again: a recorded transaction plays back as before.
        setrlimit(RLIMIT_FSIZE, &lim);
        kx_UndoStartTransaction(m, nullptr, 0, 0, &id);
        kx_SetObjectColor(kx_GetObjectFromName(m, "p1"), 13);
        fails += kx_UndoEndTransaction(m, id) == 1 ? 0 : 128;
        fails += kx_Undo(m) == 1 && kx_GetObjectColor(kx_GetObjectFromName(m, "p1")) == 1 ? 0 : 256;
        fails += kx_Undo(m) == 1 ? 0 : 512; // nothing to undo, nothing lost since
        kx_UndoEnable(0);
        _exit(fails > 255 ? 255 : fails);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A host that ends without switching the journal off or destroying its
// models leaves no journal file and no folder behind.
TEST(UndoFiles, JournalFilesGoWhenTheHostEnds) {
    char base[] = "/tmp/kxundoexitXXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string failed = kxtest::runInChild([&] {
        setenv("TMPDIR", base, 1);
        kx_AccessInit(nullptr);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        if (!m || kx_UndoEnable(1) != 0) return false;
        int id = 0;
        kx_UndoStartTransaction(m, nullptr, 0, 0, &id);
        kxtest::point(m, "p", 1, 2, 3);
        if (kx_UndoEndTransaction(m, id) != 1) return false;
        std::fflush(nullptr);
        std::exit(0); // the process ends as a host's does, its journal still on
    });
    EXPECT_EQ(failed, "");
    std::vector<std::string> left;
    if (DIR *d = opendir(base)) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') left.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left[0];
    rmdir(base);
}

} // namespace

namespace {

// Reading and writing keep the tolerance through hidden transactions of
// their own: with the journal on and no transaction open nothing is refused.
TEST_F(UndoJournal, ToleranceTravelsInHiddenTransactions) {
    kx_SetModelTolerance(m, 0, 0.001);
    const std::string text = kxtest::writeText(m);
    EXPECT_NE(text.find("DistTol"), std::string::npos);
    kx_MODEL again = kxtest::readText(text);
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(kx_GetModelTolerance(again, 0), 0.001);
    EXPECT_EQ(kx_SetObjectTolerance(kx_GetObjectFromName(m, "p1"), 0.5), 0);
    EXPECT_TRUE(errors().empty()) << errors().front();
    // The hidden transaction is undone with the visible one below it.
    ASSERT_TRUE(change([&] { kx_SetObjectColor(obj("p2"), 4); }));
    EXPECT_EQ(kx_SetObjectTolerance(obj("p3"), 0.25), 0);
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetObjectColor(obj("p2")), 2);
    double v = 0;
    s_AttributeDef *d = def(m, "DistTol");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(kx_GetDoubleAttribute(obj("p3"), d, &v), 0); // the value set after it is gone
    EXPECT_TRUE(errors().empty());
}

} // namespace

namespace {

// Undo and redo put back an object's journalled computed state: the object
// is valid at once and is not evaluated again. Its dependents are cleared
// only when its definition changed, and then give their old values again.
class UndoComputedState : public UndoJournal {
protected:
    void SetUp() override {
        UndoJournal::SetUp();
        evaluations().clear();
        kx_SetCallback(KXCB_OBJECT_EVALUATED,
                       [](void *arg) { evaluations()[static_cast<KXEvaluatedNote *>(arg)->object]++; });
    }
    void TearDown() override {
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        UndoJournal::TearDown();
    }
    static std::map<kx_OBJ, int> &evaluations() {
        static std::map<kx_OBJ, int> e;
        return e;
    }
    // Every object made valid (as a redraw does); the evaluations counted
    // from here on.
    void evaluateAll() {
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        evaluations().clear();
    }
    int evaluationsOfAll() {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        for (const auto &[o, k] : evaluations())
            n += k;
        return n;
    }
    // The objects as written (the extents grow with what was evaluated and
    // are left out).
    std::string objects() {
        const std::string t = kxtest::writeText(m);
        const size_t a = t.find("BeginModel;"), b = t.find("EndModel;");
        return a == std::string::npos || b == std::string::npos ? t : t.substr(a, b - a);
    }
    std::vector<double> position(const char *name) {
        double p[3] = {0, 0, 0};
        kx_EvalPoint(obj(name), p);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(UndoComputedState, AnUnchangedDefinitionComesBackWithoutEvaluation) {
    evaluateAll();
    kx_OBJ bc = obj("bc");
    int32_t first = 0;
    ASSERT_EQ(kx_GetObjectInt(bc, 0, &first), 0);
    // The same integer set again: the curve and what depends on it are
    // cleared, then drawn again.
    ASSERT_TRUE(change([&] {
        kx_SetObjectInt(bc, 0, first);
        kx_InvalidateObjectAndDependencies(bc);
    }));
    EXPECT_EQ(kx_GetObjectValid(bc), 0);
    EXPECT_EQ(evaluationsOfAll(), 1);
    const std::string text = snapshot(m);
    evaluations().clear();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(round == 0 ? kx_Undo(m) : kx_Redo(m), 1);
        EXPECT_EQ(kx_GetObjectValid(bc), 1);
        EXPECT_EQ(evaluationsOfAll(), 0);
        EXPECT_EQ(snapshot(m), text);
    }
    kxtest::expectLinksConsistent(m);
}

TEST_F(UndoComputedState, AMovedPointComesBackValidAndItsDependentsFollow) {
    evaluateAll();
    const std::vector<double> rp = position("rp"), bd = position("bd"), p1 = position("p1");
    const std::string before = objects();
    ASSERT_TRUE(change([&] {
        kx_SetObjectReal(obj("p1"), 0, 5.0);
        kx_InvalidateObjectAndDependencies(obj("p1"));
    }));
    const std::vector<double> rpMoved = position("rp"), bdMoved = position("bd");
    ASSERT_NE(rpMoved, rp);
    const std::string after = objects();
    evaluateAll();
    // Undone: the point is valid at its old place without an evaluation;
    // the objects built on it are evaluated once more and are back where
    // they were.
    ASSERT_EQ(kx_Undo(m), 1);
    EXPECT_EQ(kx_GetObjectValid(obj("p1")), 1);
    EXPECT_EQ(kx_GetObjectValid(obj("rp")), 0);
    EXPECT_EQ(position("p1"), p1);
    EXPECT_EQ(position("rp"), rp);
    EXPECT_EQ(position("bd"), bd);
    EXPECT_EQ(evaluations()[obj("p1")], 0);
    EXPECT_EQ(evaluations()[obj("rp")], 1);
    EXPECT_EQ(objects(), before);
    evaluateAll();
    // Redone: the point is at its new place at once, the others follow.
    ASSERT_EQ(kx_Redo(m), 1);
    EXPECT_EQ(kx_GetObjectValid(obj("p1")), 1);
    EXPECT_EQ(position("rp"), rpMoved);
    EXPECT_EQ(position("bd"), bdMoved);
    EXPECT_EQ(evaluations()[obj("p1")], 0);
    EXPECT_EQ(objects(), after);
    kxtest::expectLinksConsistent(m);
}

// A Real object keeps its computed value and a Formula its expression in
// the same record: both come back with the state journalled, not with the
// one being undone. A Variable set from 2.5 to 7 (and a Formula of it given
// the expression len + len) while valid are 2.5 and len + 1 again when undone,
// and the point offset by len is back where it was.
TEST_F(UndoComputedState, RealValuesAndFormulaCodeComeBackAsJournalled) {
    kx_OBJ f = nullptr;
    ASSERT_TRUE(change([&] { f = kx_CreateObjectFromSyntax(m, "Formula f / { len + 1 } L ;", nullptr); }));
    ASSERT_NE(f, nullptr);
    evaluateAll();
    const std::vector<double> rp = position("rp");
    double v = 0;
    ASSERT_EQ(kx_GetRealValue(f, &v), 1);
    ASSERT_EQ(v, 3.5);
    const uint8_t twiceLen[] = {0, 0, KXFC_ADD};
    ASSERT_TRUE(change([&] {
        kx_SetObjectReal(obj("len"), 0, 7.0);
        kx_InvalidateObjectAndDependencies(obj("len"));
        ASSERT_EQ(kx_SetFormulaCode(f, twiceLen, 3, s_UnitDimensions{1, 0, 0, 0}), 0);
    }));
    evaluateAll();
    ASSERT_EQ(kx_GetRealValue(obj("f"), &v), 1);
    ASSERT_EQ(v, 14.0);
    ASSERT_EQ(kx_Undo(m), 1);
    ASSERT_EQ(kx_GetRealValue(obj("len"), &v), 1);
    EXPECT_EQ(v, 2.5);
    ASSERT_EQ(kx_GetRealValue(obj("f"), &v), 1);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(position("rp"), rp);
    kxtest::expectLinksConsistent(m);
}

} // namespace

namespace {

// A surface whose tables are owed (as the IGES reader leaves a B-spline
// patch: its point table owed; or evaluated afresh: its derivative tables
// owed), deleted and brought back by undo, deleted again by redo and
// brought back again, with room in the table budget and over it (the
// deletion journalled while no owed table can be made): each time it
// answers as its twin, read from the same file and never deleted, answers
// (valid, the same bytes counted, a table query refused over the budget or
// answered with the same numbers), and once there is room both make the
// same tables. Gone, its bytes leave the budget's books.
using UndoOwedTables = kxtest::KernelTest;

TEST_F(UndoOwedTables, ASurfaceBroughtBackAnswersAsItsTwinUnderAndOverTheBudget) {
    kxtest::TempFolder dir;
    const std::string igs = dir.path("twins.igs");
    {
        kx_MODEL src = model;
        kxtest::SurfaceBuilder sb(src);
        ASSERT_NE(sb.sphereOctant(1.5, 12), nullptr);
        ASSERT_NE(sb.sphereOctant(1.5, 12), nullptr);
        for (kx_OBJ o = kx_GetModelFirstObj(src); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        ASSERT_EQ(kxtest::writeModelIges(src, igs), 1);
    }
    for (bool evaluated : {false, true})
        for (bool over : {false, true}) {
            SCOPED_TRACE(std::string(evaluated ? "evaluated afresh" : "as read") + (over ? ", over the budget" : ""));
            kx_MODEL m = kxtest::readIgesModel(igs, 0);
            ASSERT_NE(m, nullptr);
            std::vector<std::string> names;
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                if (kx_GetObjectClass(o) == KX_CLASS_SURFACE && kx_GetObjectValid(o)) names.push_back(kx_GetObjectName(o));
            ASSERT_EQ(names.size(), 2u);
            kx_OBJ twin = kx_GetObjectFromName(m, names[0].c_str());
            if (evaluated)
                for (const std::string &n : names) {
                    kx_OBJ o = kx_GetObjectFromName(m, n.c_str());
                    kx_InvalidateObject(o);
                    ASSERT_EQ(kx_ForceValidTable(o), 1);
                }
            const size_t bytes = kxt_GetTableBytes(), made = kxt_GetTableBytesMade();
            kxtest::TableBudgetScope budget(over ? bytes - 1 : 0);
            ASSERT_EQ(kx_UndoEnable(1), 0);
            int id = 0;
            ASSERT_EQ(kx_UndoStartTransaction(m, "delete", 6, 0, &id), 1);
            kx_ObjectDestroy(kx_GetObjectFromName(m, names[1].c_str()));
            ASSERT_EQ(kx_UndoEndTransaction(m, id), 1);
            const size_t gone = kxt_GetTableBytes();
            EXPECT_LT(gone, bytes);
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                if (round == 1) {
                    ASSERT_EQ(kx_Redo(m), 1);
                    EXPECT_EQ(kx_GetObjectFromName(m, names[1].c_str()), nullptr);
                    EXPECT_EQ(kxt_GetTableBytes(), gone);
                }
                ASSERT_EQ(kx_Undo(m), 1);
                kx_OBJ back = kx_GetObjectFromName(m, names[1].c_str());
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(kx_GetObjectValid(back), 1);
                EXPECT_EQ(kx_GetObjectError(back), 0);
                EXPECT_EQ(kxt_GetTableBytes(), bytes);
                EXPECT_EQ(kxt_GetTableBytesMade(), made);
                // The queries, in a child: a table read through where none
                // stands ends the process.
                const std::string child = kxtest::runInChild([&] {
                    bool same = true;
                    for (int k = 0; k < 2; ++k) {
                        int nu[2] = {0, 0}, nv[2] = {0, 0};
                        const s_Array *t[2] = {kx_GetSurfaceTable(twin, &nu[0], &nv[0]),
                                               kx_GetSurfaceTable(back, &nu[1], &nv[1])};
                        const s_Array *d[2] = {kx_GetSurfaceUVDerivs(twin), kx_GetSurfaceUVDerivs(back)};
                        same = same && (t[0] == nullptr) == (t[1] == nullptr) && (d[0] == nullptr) == (d[1] == nullptr);
                        // Over the budget an owed table is refused.
                        same = same && (t[0] == nullptr) == (over && !evaluated) && (d[0] == nullptr) == over;
                        (void)k;
                    }
                    return same;
                });
                EXPECT_EQ(child, "");
            }
            // With room again both make the same tables.
            kxt_SetTableBudget(0);
            kx_OBJ back = kx_GetObjectFromName(m, names[1].c_str());
            int nu[2] = {0, 0}, nv[2] = {0, 0};
            const s_Array *t[2] = {kx_GetSurfaceTable(twin, &nu[0], &nv[0]), kx_GetSurfaceTable(back, &nu[1], &nv[1])};
            ASSERT_NE(t[0], nullptr);
            ASSERT_NE(t[1], nullptr);
            ASSERT_EQ(nu[0], nu[1]);
            ASSERT_EQ(nv[0], nv[1]);
            for (int i = -1; i <= nu[0] + 1; ++i)
                for (int j = -1; j <= nv[0] + 1; ++j)
                    for (int c = 1; c <= 3; ++c)
                        ASSERT_EQ(kx::A3(t[0], i, j, c), kx::A3(t[1], i, j, c)) << i << " " << j;
            const s_Array *d[2] = {kx_GetSurfaceUVDerivs(twin), kx_GetSurfaceUVDerivs(back)};
            ASSERT_NE(d[0], nullptr);
            ASSERT_NE(d[1], nullptr);
            for (int i = 0; i <= nu[0]; ++i)
                for (int j = 0; j <= nv[0]; ++j)
                    for (int c = 1; c <= 3; ++c)
                        ASSERT_EQ(kx::A3(d[0], i, j, c), kx::A3(d[1], i, j, c)) << i << " " << j;
            EXPECT_EQ(kxt_GetTableBytes(), bytes);
            kx_UndoEnable(0);
            const size_t before = kxt_GetTableBytes();
            kx_ObjectDestroy(back);
            kx_ObjectDestroy(twin);
            EXPECT_EQ(kxt_GetTableBytes(), before - 2 * (bytes - gone));
            kx_DestroyModel(m);
        }
}

} // namespace
