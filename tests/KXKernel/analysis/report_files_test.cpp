// The dump and report writers that take a file name: a FIFO there is
// refused at once (the open never waits for a reader), a symbolic link there
// is replaced rather than written through, a write that fails part-way
// keeps the old file, and the leftover temporaries of a killed write are
// removed by the next write of the same file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../../../KXKernel/src/base/replacing_file.h"
#include "support/child_process.h"
#include "support/kernel_fixture.h"

namespace fs = std::filesystem;

namespace {

using kxtest::build;
using kxtest::point;

class ReportFiles : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        char t[] = "/tmp/kxreportsXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        kx_OBJ a = point(model, "a"), b = point(model, "b", 2), c = point(model, "c", 0, 1),
               d = point(model, "d", 2, 1);
        surface = build(model, "S", "BSurf", {a, b, c, d}, {1, 1, 1, 1, 0, 1, 1, 2}, {4});
        curve = build(model, "C", "BCurve", {kx_DEFAULTOBJECT, a, b, d}, {8, 1, 2}, {3});
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        KernelTest::TearDown();
    }
    static std::string read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t entries() const {
        return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    struct Writer {
        const char *name;
        std::function<bool(const char *)> write; // true on success
    };
    std::vector<Writer> writers() {
        return {
            {"DumpObjects", [this](const char *p) { return kx_DumpObjects(model, p) == 1; }},
            {"DumpAttributes", [this](const char *p) { return kx_DumpAttributes(model, p) == 1; }},
            {"PrintBreaklines", [this](const char *p) { return kx_PrintBreaklines(surface, p) == 0; }},
            {"PrintBreakpoints", [this](const char *p) { return kx_PrintBreakpoints(curve, p) == 0; }},
        };
    }
    fs::path dir;
    kx_OBJ surface = nullptr, curve = nullptr;
};

TEST_F(ReportFiles, AFifoIsRefusedAtOnceAndALinkIsReplacedNotFollowed) {
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        const fs::path fifo = dir / "fifo.txt";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Without a reader, an open for writing would wait for ever.
        EXPECT_EQ(kxtest::runInChild([&] { return !w.write(fifo.c_str()); }, 20), "");
        EXPECT_TRUE(fs::is_fifo(fifo));
        fs::remove(fifo);

        // A link planted in place of the report: the file it points to keeps
        // its text, and the report takes the link's place.
        const fs::path victim = dir / "victim.txt", link = dir / "report.txt";
        { std::ofstream(victim) << "keep me\n"; }
        fs::create_symlink(victim, link);
        ASSERT_TRUE(w.write(link.c_str()));
        EXPECT_EQ(read(victim), "keep me\n");
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_regular_file(link));
        EXPECT_FALSE(read(link).empty());
        EXPECT_EQ(entries(), 2u) << "no temporary file is left";
        fs::remove(victim);
        fs::remove(link);
    }
}

// A write that fails part-way (here at the file size limit, as on a full
// disk) reports a failure with the reason in errno and leaves the old file
// whole, with no fragment and no temporary file.
TEST_F(ReportFiles, AFailedWriteKeepsTheOldFile) {
    // Enough objects to pass the limit.
    for (int i = 0; i < 60; ++i)
        point(model, ("p" + std::to_string(i)).c_str(), i, 0, 0);
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        if (std::string(w.name) != "DumpObjects") continue;
        const fs::path file = dir / "dump.txt";
        { std::ofstream(file) << "old dump\n"; }
        EXPECT_EQ(kxtest::runInChild(
                      [&] {
                          signal(SIGXFSZ, SIG_IGN);
                          struct rlimit lim {
                              300, 300
                          };
                          setrlimit(RLIMIT_FSIZE, &lim);
                          errno = 0;
                          return !w.write(file.c_str()) && errno == EFBIG;
                      },
                      20),
                  "");
        EXPECT_EQ(read(file), "old dump\n");
        EXPECT_EQ(entries(), 1u);
    }
    // A target in a folder that does not exist: the reason is the folder's.
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        errno = 0;
        EXPECT_FALSE(w.write((dir / "none" / "dump.txt").c_str()));
        EXPECT_EQ(errno, ENOENT);
    }
}

// The temporary of a write killed part-way is named after its target; the
// next write of that target removes it, but never the temporary of a write
// still running (it is locked) or of another target.
TEST_F(ReportFiles, LeftoversOfKilledWritesAreRemovedByTheNextWrite) {
    const fs::path target = dir / "dump.txt", other = dir / "other.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        kxb::ReplacingFile out(target.string());
        FILE *f = out.open();
        if (f) {
            std::fputs("a part of the dump\n", f);
            std::fflush(f);
        }
        ::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string prefix = kxb::temporaryPrefix(target.string());
    ASSERT_EQ(entries(), 1u);
    const fs::path left = fs::directory_iterator(dir)->path();
    EXPECT_EQ(left.string().rfind(prefix, 0), 0u) << left << " is recognisable as the dump's temporary";
    EXPECT_EQ(left.filename().string().size(), 25u);

    // A temporary of the same target that a running write holds, and one of
    // another target.
    kxb::TempBeside running(target.string());
    ASSERT_GE(running.fd(), 0);
    const std::string otherPath = kxb::temporaryPrefix(other.string()) + "abcdef";
    { std::ofstream(otherPath) << "another file's leftover\n"; }

    ASSERT_EQ(kx_DumpObjects(model, target.c_str()), 1);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(running.path()));
    EXPECT_TRUE(fs::exists(otherPath));
    EXPECT_TRUE(fs::is_regular_file(target));
}

} // namespace
