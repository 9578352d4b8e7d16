// Layer moves, the first empty and enabled layers, and the layer census.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/shaping.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::point;

using LayerTools = kxtest::KernelTest;

// Returns the name as a string so that checks compare text rather than pointers. The buffer starts
// zeroed, and an unnamed layer is expected to read as "".
std::string layerName(kx_MODEL m, int l) {
    char buf[kx_LAYERNAME_SIZE] = {0};
    kx_GetLayerName(m, l, buf);
    return buf;
}

TEST_F(LayerTools, CensusAndFirstLayers) {
    int counts[256];
    // The array is not initialised, so the comparison with 256 zeros relies on the census writing
    // every entry, even for a model without objects. The return value is the number of layers in
    // use, not of objects.
    EXPECT_EQ(kx_LayerCensus(model, counts), 0);
    EXPECT_EQ(std::vector<int>(counts, counts + 256), std::vector<int>(256, 0));
    kx_OBJ a = point(model, "a"), b = point(model, "b"), c = point(model, "c");
    EXPECT_EQ(kx_FirstEmptyLayer(model, 0), 1) << "all on layer 0";
    kx_SetObjectLayer(b, 1);
    kx_SetObjectLayer(c, 255);
    EXPECT_EQ(kx_LayerCensus(model, counts), 3);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[255], 1);
    // Layers 0 and 1 are occupied, so the search from 0 gives 2. From 255, also occupied, it does
    // not wrap round to 2, and a start of 256 is past the last layer; both give -1.
    EXPECT_EQ(kx_FirstEmptyLayer(model, 0), 2);
    EXPECT_EQ(kx_FirstEmptyLayer(model, 255), -1);
    EXPECT_EQ(kx_FirstEmptyLayer(model, 256), -1);
    (void)a;

    // With everything off, layer 7 is the only possible answer, and a search from 8 must not wrap
    // back to it.
    kx_SetAllLayers(model, 0);
    EXPECT_EQ(kx_FirstEnabledLayer(model, 0), -1);
    kx_SetLayerState(model, 7, 1);
    EXPECT_EQ(kx_FirstEnabledLayer(model, 0), 7);
    EXPECT_EQ(kx_FirstEnabledLayer(model, 8), -1);
}

TEST_F(LayerTools, MoveLayer) {
    kx_OBJ a = point(model, "a"), b = point(model, "b"), c = point(model, "c");
    kx_SetObjectLayer(a, 3);
    kx_SetObjectLayer(b, 3);
    kx_SetLayerName(model, 3, "Frames");
    kx_SetLayerName(model, 9, "Old");
    kx_SetLayerState(model, 3, 0);
    int moved = -1;
    // A move onto the same layer, or with either index past 255, is refused with 0. The count
    // starts at -1, so the first pass shows that a refusal still writes it.
    for (auto bad : {std::pair<unsigned, unsigned>{3, 3}, {3, 256}, {256, 3}}) {
        EXPECT_EQ(kx_MoveLayer(model, bad.first, bad.second, 1, 1, &moved), 0);
        EXPECT_EQ(moved, 0);
    }
    EXPECT_EQ(kx_GetObjectLayer(a), 3);

    // The two flags carry the name and the state, in that order. The count is 2 because c stays on
    // layer 0.
    ASSERT_EQ(kx_MoveLayer(model, 3, 9, 1, 1, &moved), 1);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(kx_GetObjectLayer(a), 9);
    EXPECT_EQ(kx_GetObjectLayer(b), 9);
    EXPECT_EQ(kx_GetObjectLayer(c), 0);
    EXPECT_EQ(layerName(model, 9), "Frames");
    EXPECT_EQ(layerName(model, 3), "");
    EXPECT_EQ(kx_GetLayerState(model, 9), 0);
    EXPECT_EQ(kx_GetLayerState(model, 3), 1) << "the source is switched on";

    // An empty layer moves its name and state all the same.
    kx_SetLayerName(model, 20, "Empty");
    kx_SetLayerState(model, 20, 0);
    // The result 1 says that the move was carried out, not that any object changed layer; the
    // count tells that.
    ASSERT_EQ(kx_MoveLayer(model, 20, 21, 1, 1, &moved), 1);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(layerName(model, 21), "Empty");
    EXPECT_EQ(kx_GetLayerState(model, 21), 0);
}

// Without the flags only the objects move: both layers keep their names and
// their states.
TEST_F(LayerTools, MoveLayerWithoutNameOrState) {
    kx_OBJ a = point(model, "a");
    kx_SetObjectLayer(a, 3);
    kx_SetLayerName(model, 3, "Src");
    kx_SetLayerName(model, 9, "Dst");
    // With the state flag set the source would end switched on, so its staying off shows that the
    // flag is respected.
    kx_SetLayerState(model, 3, 0);
    kx_SetLayerState(model, 9, 0);
    int moved = -1;
    ASSERT_EQ(kx_MoveLayer(model, 3, 9, 0, 0, &moved), 1);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(kx_GetObjectLayer(a), 9);
    EXPECT_EQ(layerName(model, 3), "Src");
    EXPECT_EQ(layerName(model, 9), "Dst");
    EXPECT_EQ(kx_GetLayerState(model, 3), 0);
    EXPECT_EQ(kx_GetLayerState(model, 9), 0);
}

} // namespace

namespace {

// What a layer move leaves is what the saved model holds: objects moved to
// the last layer and the layers' on/off states (the moved-to layer off, the
// source switched on) read back from the file.
TEST_F(LayerTools, MovedLayersReadBackFromTheSavedModel) {
    kx_OBJ a = point(model, "a"), b = point(model, "b"), c = point(model, "c");
    for (kx_OBJ o : {a, b, c})
        kx_SetObjectFormatted(o, 1); // written to the file
    kx_SetObjectLayer(a, 3);
    kx_SetObjectLayer(b, 3);
    kx_SetLayerState(model, 3, 0);
    // The target is on beforehand, so the 0 read back from the file has to come from layer 3
    // through the move.
    kx_SetLayerState(model, 255, 1);
    int moved = -1;
    ASSERT_EQ(kx_MoveLayer(model, 3, 255, 0, 1, &moved), 1);
    ASSERT_EQ(moved, 2);
    // mkstemp replaces the X characters in place, so this must be a writable array. It also
    // creates and opens the file; the descriptor is closed because saving goes by path.
    char path[] = "/tmp/kxlayersXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Saving and loading report success as 0, whereas kx_MoveLayer reports it as 1.
    ASSERT_EQ(kx_SaveModelToFile(path, model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path, nullptr, &back), 0);
    std::remove(path);
    ASSERT_NE(back, nullptr);
    kx_OBJ ra = kx_GetObjectFromName(back, "a"), rb = kx_GetObjectFromName(back, "b"),
           rc = kx_GetObjectFromName(back, "c");
    ASSERT_TRUE(ra && rb && rc);
    EXPECT_EQ(kx_GetObjectLayer(ra), 255);
    EXPECT_EQ(kx_GetObjectLayer(rb), 255);
    EXPECT_EQ(kx_GetObjectLayer(rc), 0);
    EXPECT_EQ(kx_GetLayerState(back, 255), 0);
    EXPECT_EQ(kx_GetLayerState(back, 3), 1);
    int counts[256];
    // Only layers 0 and 255 are in use after the move, since layer 3 was emptied.
    EXPECT_EQ(kx_LayerCensus(back, counts), 2);
    EXPECT_EQ(kx_FirstEmptyLayer(back, 0), 1);
    kx_DestroyModel(back);
}

} // namespace

namespace {

// A layer move is one edit: undone, every moved object is back on its layer.
TEST_F(LayerTools, MovedObjectsGoBackOnUndo) {
    kxtest::UndoJournalScope journal;
    ASSERT_EQ(journal.enabled, 0);
    // The fixture's model predates the journal scope, so it is replaced by one created while the
    // scope is active.
    kx_DestroyModel(model);
    model = kx_CreateModel("Vesmar", nullptr);
    int id = 0;
    // The set-up has its own transaction, so the single undo below takes back the move alone and
    // the points remain, with a and c on layer 3.
    ASSERT_EQ(kx_UndoStartTransaction(model, "make", 4, 0, &id), 1);
    kx_OBJ a = point(model, "a"), b = point(model, "b"), c = point(model, "c");
    kx_SetObjectLayer(a, 3);
    kx_SetObjectLayer(c, 3);
    kx_UndoEndTransaction(model, id);
    ASSERT_EQ(kx_UndoStartTransaction(model, "move", 4, 0, &id), 1);
    int moved = 0;
    ASSERT_EQ(kx_MoveLayer(model, 3, 40, 0, 0, &moved), 1);
    kx_UndoEndTransaction(model, id);
    EXPECT_EQ(moved, 2);
    ASSERT_EQ(kx_Undo(model), 1);
    EXPECT_EQ(kx_GetObjectLayer(a), 3);
    EXPECT_EQ(kx_GetObjectLayer(b), 0);
    EXPECT_EQ(kx_GetObjectLayer(c), 3);
    ASSERT_EQ(kx_Redo(model), 1);
    EXPECT_EQ(kx_GetObjectLayer(a), 40);
    EXPECT_EQ(kx_GetObjectLayer(c), 40);
}

} // namespace
