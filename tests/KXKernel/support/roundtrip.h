// A model written as model text and read back: the shared steps of the
// round-trip suites, which compare what every object evaluates to before
// and after.
#ifndef KXTEST_ROUNDTRIP_H
#define KXTEST_ROUNDTRIP_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/object.h"

namespace kxtest {

// What an object evaluates to: its values, or its error.
struct Evaluated {
    int ok = 0;
    int error = 0;
    std::vector<double> v;
};

inline std::map<std::string, kx_OBJ> ObjectsByName(kx_MODEL m) {
    std::map<std::string, kx_OBJ> names;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        names[kx_GetObjectName(o)] = o;
    return names;
}

// Saves the model in a private folder under the file name given and reads
// it back into *back; the folder is removed again (kept when KX_KEEP is set).
inline void SaveAndReadBack(kx_MODEL model, const char *file, kx_MODEL *back) {
    *back = nullptr;
    char dir[] = "/tmp/kxrtXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/" + file;
    const int saved = kx_SaveModelToFile(path.c_str(), model, 0, 0);
    const int read = saved == 0 ? kx_LoadModelFromFile(path.c_str(), nullptr, back) : -1;
    if (!std::getenv("KX_KEEP")) {
        std::remove(path.c_str());
        rmdir(dir);
    }
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(read, 0);
    ASSERT_NE(*back, nullptr);
}

// Every object of before stands in the model read back under its name and
// evaluates to the same outcome and values: equal when rel is 0, otherwise
// within rel relative.
template <class ValueOf>
void ExpectSameEvaluation(const std::map<std::string, Evaluated> &before, kx_MODEL back, ValueOf valueOf,
                          double rel) {
    const auto after = ObjectsByName(back);
    EXPECT_EQ(after.size(), before.size());
    for (auto &[name, want] : before) {
        SCOPED_TRACE(name);
        auto it = after.find(name);
        ASSERT_NE(it, after.end());
        const Evaluated got = valueOf(it->second);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.error, want.error);
        ASSERT_EQ(got.v.size(), want.v.size());
        for (size_t i = 0; i < got.v.size(); ++i) {
            if (rel == 0)
                EXPECT_EQ(got.v[i], want.v[i]) << i;
            else
                EXPECT_NEAR(got.v[i], want.v[i], rel * (1 + std::fabs(want.v[i]))) << i;
        }
    }
}

} // namespace kxtest

#endif
