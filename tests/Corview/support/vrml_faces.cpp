// An outside reader of VRML 1.0 for the tests: Coin reads the file and the
// program prints the number of faces of its indexed face sets (the -1 marks
// of their coordinate indexes), or fails with code 1 when Coin cannot read it.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    SoDB::init();
    SoInput in;
    if (!in.openFile(argv[1])) return 1;
    if (!in.isFileVRML1()) return 1;
    SoSeparator *root = SoDB::readAll(&in);
    if (!root) return 1;
    root->ref();
    SoSearchAction search;
    search.setType(SoIndexedFaceSet::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    long faces = 0;
    const SoPathList &paths = search.getPaths();
    for (int i = 0; i < paths.getLength(); ++i) {
        auto *set = static_cast<SoIndexedFaceSet *>(paths[i]->getTail());
        for (int k = 0; k < set->coordIndex.getNum(); ++k)
            if (set->coordIndex[k] < 0) ++faces;
    }
    std::printf("%d %ld\n", paths.getLength(), faces);
    root->unref();
    return 0;
}
