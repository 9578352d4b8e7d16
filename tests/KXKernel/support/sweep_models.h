// The models of the evaluation sweeps: the examples and every model of the
// sweep folder, loaded as a host loads them (data files named without a
// folder are read beside the model), optionally scaled.
#ifndef KXKERNEL_TESTS_SWEEP_MODELS_H
#define KXKERNEL_TESTS_SWEEP_MODELS_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace kxtest {

// The examples of the source folder first, then the models of the test
// data's sweep folder in name order (the callers pass KX_SOURCE_DIR and
// KX_TEST_DATA_DIR, which the build defines in the files that name them).
inline std::vector<std::string> sweepModelFiles(const std::string &sourceDir, const std::string &dataDir) {
    std::vector<std::string> files = {sourceDir + "/examples/workboat.vz2", sourceDir + "/examples/contours_hull.vz2"};
    std::vector<std::string> fixtures;
    for (const auto &e : std::filesystem::directory_iterator(dataDir + "/models/sweep"))
        if (e.path().extension() == ".vz2") fixtures.push_back(e.path().string());
    std::sort(fixtures.begin(), fixtures.end());
    files.insert(files.end(), fixtures.begin(), fixtures.end());
    return files;
}

// The host's answer to "which file is this model": the model's own name.
inline void answerSweepModelFile(void *arg) {
    auto *req = static_cast<KXFileNameRequest *>(arg);
    kx_GetModelFilename(req->model, req->fileName);
}

// Loads a model (null when it does not load) and scales it about the origin
// by scale; the scaled objects evaluate afresh, as after any edit. The file
// name answer stays registered while the sweep runs: tables read their data
// files when they are first evaluated.
inline kx_MODEL loadSweepModel(const std::string &file, double scale = 1.0) {
    kx_SetCallback(KXCB_TEMP_FILE_NAME, answerSweepModelFile);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(file.c_str(), nullptr, &m) != 0 || !m) {
        // A reader that fails part-way may still hand back what it built.
        if (m) kx_DestroyModel(m);
        return nullptr;
    }
    kx_SetModelFilename(m, file.c_str());
    if (scale != 1.0) {
        const double f[3] = {scale, scale, scale};
        s_XForm x;
        kx_ScalingXForm(f, &x);
        kx_TransformModel(&x, m);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_InvalidateObjectAndDependencies(o);
    }
    return m;
}

// Unregisters the file name answer at the end of a sweep.
struct SweepModelsScope {
    SweepModelsScope() {
        kx_SetCallbacksEnabled(1);
        kx_AccessInit(nullptr);
    }
    ~SweepModelsScope() { kx_SetCallback(KXCB_TEMP_FILE_NAME, nullptr); }
};

} // namespace kxtest

#endif
