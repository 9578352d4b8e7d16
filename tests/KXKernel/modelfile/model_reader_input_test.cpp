// The model readers and the save under careless or hostile input: long
// records read at a cost in proportion to their length, allocation failures
// reported, special files refused at once, NUL bytes never lost silently,
// long file names, and the leftovers of a save that was killed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/points.h"
#include "../../../KXKernel/src/core/work_counts.h"
#include "support/kernel_fixture.h"
#include "support/read_report_fixture.h"

using namespace kxtest;
namespace fs = std::filesystem;

// The sanitizer pass instruments the kernel, not the test files: whether
// AddressSanitizer's run time is in the process tells.
extern "C" void __asan_init() __attribute__((weak));

namespace {

bool addressSanitizer() { return __asan_init != nullptr; }

const char *kHeader = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nView:  30.00 45.00 0\nPlaces: 3\n"
                      "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                      "DivMult: 1\nBeginModel;\n";
// Line of the first record after the header.
constexpr int kFirstLine = 9;

// One record of about `bytes` bytes whose argument list is long.
std::string longRecord(const std::string &kind, size_t bytes) {
    std::string s;
    s.reserve(bytes + 64);
    if (kind == "ObjectList") {
        s = "ObjectList big / {";
        while (s.size() < bytes)
            s += " a";
    } else if (kind == "KnotList") {
        s = "KnotList big / {";
        for (int i = 0; s.size() < bytes; ++i)
            s += " " + std::to_string(i);
    } else {
        s = "Formula big / { 1";
        while (s.size() < bytes)
            s += " + 1";
    }
    return s + " } ;\n";
}

std::string modelWith(const std::string &records) {
    return std::string(kHeader) + "AbsPoint a 1 1 / 0 0 0 ;\n" + records + "EndModel;\n";
}

class ModelInput : public ReadReportTest {
protected:
    void SetUp() override {
        ReadReportTest::SetUp();
        char tmpl[] = "/tmp/kxinputXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        ReadReportTest::TearDown();
    }
    std::vector<std::string> listDir() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir;
};

} // namespace

// Work counted, not timed (the time is in bench/model_long_record_bench):
// a one-line record that reports at every item hands each report the line
// read so far, and copies each character of the line for that once in all
// (a copy a report grows with the square of the line); a long list is read
// whole; a long formula is refused with the code-length error only once.
TEST_F(ModelInput, LongRecordsCostTheirLengthOnce) {
    static int reports = 0;
    static size_t longestLine = 0;
    kx_SetCallback(KXCB_READ_REPORT, [](void *arg) {
        ++reports;
        longestLine = std::max(longestLine, std::strlen(static_cast<KXReadReport *>(arg)->lineText));
    });
    for (int items : {3000, 30000}) {
        SCOPED_TRACE(items);
        std::string record = "ObjectList big / {";
        for (int i = 0; i < items; ++i)
            record += " a [";
        record += " } ;\n";
        reports = 0;
        longestLine = 0;
        kxw_ResetWorkCounts();
        kx_MODEL m = readText(modelWith(record));
        ASSERT_NE(m, nullptr);
        EXPECT_GE(reports, items) << "one report an item";
        EXPECT_GE(longestLine, record.size() - 8) << "the last reports carry the whole line";
        EXPECT_LE(kxw_GetWorkCount(KXW_LINE_BYTES_COPIED), 2 * record.size());
        kx_DestroyModel(m);
    }
    std::string list = "ObjectList big / {";
    for (int i = 0; i < 100000; ++i)
        list += " a";
    kx_MODEL m = readText(modelWith(list + " } ;\n"));
    ASSERT_NE(m, nullptr);
    kx_OBJ big = kx_GetObjectFromName(m, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(kx_NSupports(big), 100000);
    kx_DestroyModel(m);

    ReportLog::install();
    m = readText(modelWith(longRecord("Formula", 100000)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{93}) << ReportLog::dump();
    kx_DestroyModel(m);
}

// Records naming supports defined after them settle at a cost in
// proportion to the model: a chain of records each on the next one, open or
// closed into a support cycle, and many records on one support defined last.
// Counted: objects visited by invalidation, dependents-list entries moved
// (settling each placeholder with an invalidation walk of its own visits a
// chain once per link, the square of its length).
TEST_F(ModelInput, ForwardReferencesSettleInLinearWork) {
    kx_SetCallback(KXCB_READ_REPORT, [](void *) {});
    const int n = 4000;
    for (bool cycle : {false, true}) {
        SCOPED_TRACE(cycle ? "cycle" : "chain");
        std::string text = "Vesmar 1.34 \nBeginModel;\n";
        for (int i = 0; i < n; ++i) {
            const std::string next = i + 1 < n ? "r" + std::to_string(i + 1) : (cycle ? "r0" : "base");
            text += "RelPoint r" + std::to_string(i) + " 1 1 / " + next + " 1 0 0 ;\n";
        }
        text += "AbsPoint base 1 1 / 0 0 0 ;\nEndModel;\n";
        kxw_ResetWorkCounts();
        kx_MODEL m = readText(text);
        ASSERT_NE(m, nullptr);
        EXPECT_LE(kxw_GetWorkCount(KXW_INVALIDATE_VISITS), uint64_t(2 * n));
        EXPECT_LE(kxw_GetWorkCount(KXW_DEPENDENT_ENTRIES), uint64_t(4 * n));
        EXPECT_EQ(kx_NObjects(m), n + 1);
        kx_OBJ r0 = kx_GetObjectFromName(m, "r0"), r1 = kx_GetObjectFromName(m, "r1");
        ASSERT_TRUE(r0 && r1);
        kx_OBJ sup = nullptr;
        kx_GetObjectSup(r0, 0, &sup);
        EXPECT_EQ(sup, r1);
        if (cycle) {
            kx_OBJ where = nullptr;
            EXPECT_EQ(kx_CycleExists(m, &where), 1);
            EXPECT_EQ(kx_GetObjectError(r0), KX_ERR_CYCLIC_DEPENDENCY);
        } else {
            double p[3] = {0, 0, 0};
            EXPECT_EQ(kx_EvalPoint(r0, p), 1);
            EXPECT_DOUBLE_EQ(p[0], n);
        }
        kx_DestroyModel(m);
    }
    std::string text = "Vesmar 1.34 \nBeginModel;\n";
    for (int i = 0; i < n; ++i)
        text += "RelPoint r" + std::to_string(i) + " 1 1 / base " + std::to_string(i) + " 0 0 ;\n";
    text += "AbsPoint base 1 1 / 0 0 0 ;\nEndModel;\n";
    kxw_ResetWorkCounts();
    kx_MODEL m = readText(text);
    ASSERT_NE(m, nullptr);
    EXPECT_LE(kxw_GetWorkCount(KXW_DEPENDENT_ENTRIES), uint64_t(4 * n));
    EXPECT_EQ(kx_NDependents(kx_GetObjectFromName(m, "base")), n);
    kx_DestroyModel(m);
}

// Many records sharing one support, defined before them, after them or
// between them (half its users name it ahead, settling through one
// placeholder): ten times the users cost at most ten times the work in every
// counted loop (dependents entries scanned or moved, objects visited by
// invalidation, line characters copied, record letters expanded, name sets
// tried), and the support ends with every user as a dependent.
TEST_F(ModelInput, SharedSupportReadsGrowInProportion) {
    kx_SetCallback(KXCB_READ_REPORT, [](void *) {});
    enum Where { Before, After, Between };
    auto text = [](int n, Where where) {
        std::string s = "Vesmar 1.34 \nBeginModel;\n";
        const std::string base = "AbsPoint base 1 1 / 0 0 0 ;\n";
        if (where == Before) s += base;
        for (int i = 0; i < n; ++i) {
            if (where == Between && i == n / 2) s += base;
            s += "RelPoint r" + std::to_string(i) + " 1 1 / base " + std::to_string(i) + " 0 0 ;\n";
        }
        if (where == After) s += base;
        return s + "EndModel;\n";
    };
    auto work = [&](int n, Where where) {
        kxw_ResetWorkCounts();
        kx_MODEL m = readText(text(n, where));
        std::vector<uint64_t> w;
        for (int k = 0; k < KXW_NCOUNTS; ++k)
            w.push_back(kxw_GetWorkCount(k));
        EXPECT_NE(m, nullptr);
        if (!m) return w;
        kx_OBJ base = kx_GetObjectFromName(m, "base");
        EXPECT_NE(base, nullptr);
        if (base) {
            EXPECT_EQ(kx_NDependents(base), n);
        }
        double p[3] = {0, 0, 0};
        EXPECT_EQ(kx_EvalPoint(kx_GetObjectFromName(m, ("r" + std::to_string(n - 1)).c_str()), p), 1);
        EXPECT_DOUBLE_EQ(p[0], n - 1);
        kx_DestroyModel(m);
        return w;
    };
    const int n = 2000;
    for (Where where : {Before, After, Between}) {
        SCOPED_TRACE(where == Before ? "before" : where == After ? "after" : "between");
        const std::vector<uint64_t> small = work(n, where), large = work(10 * n, where);
        for (int k = 0; k < KXW_NCOUNTS; ++k)
            EXPECT_LE(large[size_t(k)], 10 * small[size_t(k)] + 16) << "count " << k;
    }
}

// Records read one at a time (as a component's are) naming one support
// that comes last: each keeps its use in the placeholder, and the work of
// keeping and reading back the uses stays in proportion to the records (not
// to the uses stored before each one, which copied them all again). The support then takes every
// user, and a support never defined leaves each user with its error.
TEST_F(ModelInput, PlaceholderUsesKeptBetweenRecordsInLinearWork) {
    kx_SetCallback(KXCB_READ_REPORT, [](void *) {});
    auto run = [](int n, bool define) {
        kx_MODEL m = kx_CreateModel("Uses", nullptr);
        kxw_ResetWorkCounts();
        for (int i = 0; i < n; ++i) {
            const std::string rec = "RelPoint r" + std::to_string(i) + " 1 1 / base " + std::to_string(i) + " 0 0 ;";
            EXPECT_NE(kx_CreateObjectFromSyntax(m, rec.c_str(), nullptr), nullptr);
        }
        kx_OBJ base = define ? kx_CreateObjectFromSyntax(m, "AbsPoint base 1 1 / 0 0 0 ;", nullptr) : nullptr;
        const uint64_t work = kxw_GetWorkCount(KXW_PLACEHOLDER_USES);
        if (define) {
            EXPECT_NE(base, nullptr);
            if (base) {
                EXPECT_EQ(kx_NDependents(base), n);
                double p[3] = {0, 0, 0};
                EXPECT_EQ(kx_EvalPoint(kx_GetObjectFromName(m, "r7"), p), 1);
                EXPECT_DOUBLE_EQ(p[0], 7);
            }
        } else {
            kx_OBJ ph = kx_GetObjectFromName(m, "base");
            EXPECT_NE(ph, nullptr);
            if (ph) {
                EXPECT_EQ(kx_NDependents(ph), n);
                EXPECT_EQ(int(std::strlen(kx_GetObjectRemark(ph))), n) << "one letter a use";
            }
        }
        kx_DestroyModel(m);
        return work;
    };
    // A few uses' worth of work a record at each size (storing its own, the
    // block moving now and then as it grows, reading all back once).
    for (bool define : {true, false})
        for (int n : {1000, 10000}) {
            SCOPED_TRACE(std::string(define ? "defined last, " : "never defined, ") + std::to_string(n));
            const uint64_t work = run(n, define);
            EXPECT_GE(work, uint64_t(n));
            EXPECT_LE(work, uint64_t(6 * n));
        }
}

// A record that needs more memory than the process may have ends the read
// with the out-of-memory report on its line; the records before it stay. Run
// in a child process under an address-space limit.
TEST_F(ModelInput, AllocationFailureIsReported) {
    if (addressSanitizer())
        GTEST_SKIP() << "an address-space limit cannot hold with AddressSanitizer's shadow memory";
    const std::string text = modelWith(longRecord("ObjectList", 10000000));
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // About 256 MB more than the process holds now: the 10 MB list needs
        // several times that for its values.
        long pages = 0;
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        rlimit rl{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0) _exit(10);
        int ok = -1;
        kx_MODEL m = readText(text, &ok);
        if (!m) _exit(11);
        if (ok != 0) _exit(12);
        if (!kx_GetObjectFromName(m, "a")) _exit(13);
        const auto &reps = ReportLog::all();
        const bool reported = std::any_of(reps.begin(), reps.end(), [](const ReportCopy &r) {
            return r.error == 512 && r.line == kFirstLine + 1;
        });
        _exit(reported ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 no limit, 11 no model, 12 read claimed whole, 13 good record lost, "
           "14 no out-of-memory report on the record's line";
}

// A device or a FIFO is refused before anything is read from it: the calls
// return at once (an alarm ends the test run should one block or loop).
TEST_F(ModelInput, SpecialFilesRefusedAtOnce) {
    const std::string fifo = dir + "/pipe.vz2";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(120);
    for (const std::string &path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo, dir}) {
        SCOPED_TRACE(path);
        kx_MODEL m = nullptr;
        EXPECT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &m), 8);
        EXPECT_EQ(m, nullptr);
        int lines = -1;
        EXPECT_EQ(kx_ReadRep(&m, path.c_str(), &lines, nullptr), 8);
        EXPECT_EQ(m, nullptr);
        double version = 0;
        EXPECT_EQ(kx_IsFileKXK(path.c_str(), 1, &version), 0);
        EXPECT_EQ(kx_IsFileKXK(path.c_str(), 0, &version), 0);
    }
    alarm(0);
}

// A NUL byte in a quoted remark, a record in error, a comment line or a post
// line: each is reported with the bad-token error on its line, no other
// record is swallowed, and a refused record is written back byte for byte.
TEST_F(ModelInput, NulBytesReportedAndWrittenBack) {
    using namespace std::string_literals;
    const std::string remark = "AbsPoint r 1 1 \"before\0after\" / 1 2 3 ;"s;
    const std::string broken = "AbsPoint q 1 1 / 0 0 ; x\0y ;"s;
    const std::string comment = "// note\0hidden"s;
    const std::string text = std::string(kHeader) + remark + "\n" + broken + "\n" + comment +
                             "\nAbsPoint after 1 1 / 4 5 6 ;\nEndModel;\npost\0line\nlast post\n"s;
    int ok = 0;
    kx_MODEL m = readText(text, &ok);
    ASSERT_NE(m, nullptr);
    std::vector<std::pair<int, int>> got;
    for (const ReportCopy &r : ReportLog::all())
        got.emplace_back(r.error, r.line);
    for (int line : {kFirstLine, kFirstLine + 2, kFirstLine + 5})
        EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(70, line)), got.end())
            << "line " << line << "\n"
            << ReportLog::dump();
    EXPECT_NE(kx_GetObjectFromName(m, "after"), nullptr) << "the record after the comment was swallowed";

    const std::string written = writeText(m);
    EXPECT_NE(written.find(remark), std::string::npos) << written;
    EXPECT_NE(written.find(comment + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("last post"), std::string::npos);
    // The broken record is written back whole (the reader kept it from its
    // start to the ';' that ended it).
    EXPECT_NE(written.find("x\0y ;"s), std::string::npos) << written;
    kx_DestroyModel(m);
}

// Saving over a writable file whose name is as long as names may be: the
// temporary file's name fits whatever the target's.
TEST_F(ModelInput, SaveOverLongestName) {
    for (size_t len : {size_t(249), size_t(255)}) {
        const std::string path = dir + "/" + std::string(len - 4, 'n') + ".vz2";
        ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0) << len;
        kx_SetObjectFormatted(point(model, ("p" + std::to_string(len)).c_str(), 1, 2, 3), 1);
        ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0) << len;
        kx_MODEL back = nullptr;
        ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
        EXPECT_NE(kx_GetObjectFromName(back, ("p" + std::to_string(len)).c_str()), nullptr);
        kx_DestroyModel(back);
    }
    EXPECT_EQ(listDir().size(), 2u);
}

// A save killed part-way (here by the file-size limit) leaves its temporary
// file; the next successful save of the same target removes it, and leaves
// the temporaries of other targets alone.
TEST_F(ModelInput, KilledSaveLeavesNothingAfterNextSave) {
    for (int i = 0; i < 400; ++i)
        kx_SetObjectFormatted(point(model, ("p" + std::to_string(i)).c_str(), i, i * 0.5, -i), 1);
    const std::string target = dir + "/hull.vz2";
    const std::string other = dir + "/other.vz2";
    auto killedSave = [&](const std::string &path) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            rlimit rl{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &rl);
            signal(SIGXFSZ, SIG_DFL);
            kx_SaveModelToFile(path.c_str(), model, 0, 0);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    };
    ASSERT_TRUE(killedSave(target));
    ASSERT_TRUE(killedSave(other));
    ASSERT_EQ(listDir().size(), 2u) << "each killed save leaves one temporary";

    ASSERT_EQ(kx_SaveModelToFile(target.c_str(), model, 0, 0), 0);
    const std::vector<std::string> names = listDir();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "hull.vz2");
    EXPECT_EQ(names[0].rfind(".~", 0), 0u) << "the other target's temporary stays";
    ASSERT_EQ(kx_SaveModelToFile(other.c_str(), model, 0, 0), 0);
    EXPECT_EQ(listDir(), (std::vector<std::string>{"hull.vz2", "other.vz2"}));
}
