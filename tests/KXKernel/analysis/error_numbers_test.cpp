// Error numbers and codes both ways, the error-code list written from an
// error header text, the size of an open file and the palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kxkernel/kxkernel.h"

namespace {

std::string tempFolder() {
    char tmpl[] = "/tmp/kxerrlistXXXXXX";
    const char *d = mkdtemp(tmpl);
    return d ? d : "";
}

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ErrorNumbers, CodesAndNumbersConvertAtTheirBoundaries) {
    struct Case {
        int code, number;
    };
    for (const Case &c : {Case{0, 0}, Case{7, 7}, Case{8, 101}, Case{107, 200}, Case{109, 201}, Case{512, 604},
                          Case{-3, -3}}) {
        EXPECT_EQ(kx_GetErrorNumber(c.code), c.number) << c.code;
        EXPECT_EQ(kx_GetErrorCodeFromNumber(c.number), c.code) << c.number;
    }
    // 108 and 109 share 201, which goes back to 109; 100 and 101 stay apart.
    EXPECT_EQ(kx_GetErrorNumber(108), 201);
    EXPECT_EQ(kx_GetErrorCodeFromNumber(100), 100);
    EXPECT_EQ(kx_GetErrorCodeFromNumber(101), 8);
    for (int n = -5; n < 1200; ++n) EXPECT_NE(kx_GetErrorCodeFromNumber(n), 108) << n;
}

TEST(ErrorNumbers, ListIsWrittenFromTheHeaderEntries) {
    const std::string dir = tempFolder();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(kx_ListErrorCodes(dir.c_str()), 1); // no header yet
    {
        std::ofstream h(dir + "/KXERROR.H");
        h << "/* errors */\n#define X 1\ntypedef enum {\n"
             "\tERR_NOERROR = 0,   /* none */\n"
             "  ERR_FIRST,\n     /* split over two lines */\n"
             "  NOT_AN_ERROR, /* dropped */\n"
             "\n"
             "  ERR_SECOND, /* second */\n"
             "  ERR_NumberOfErrors /* end */\n"
             "  ERR_AFTER, /* never listed */\n} kx_ERROR;\n";
    }
    // A trailing slash gets no second separator.
    ASSERT_EQ(kx_ListErrorCodes((dir + "/").c_str()), 0);
    const std::string list = slurp(dir + "/%kxkerrs.txt");
    const std::string head = "KXKernel error codes, from KXERROR.H; file date: ";
    ASSERT_EQ(list.compare(0, head.size(), head), 0) << list;
    const size_t body = list.find("\n\nCode  ErrNo  \n");
    ASSERT_NE(body, std::string::npos) << list;
    EXPECT_EQ(list.substr(body + 2), "Code  ErrNo  \n"
                                     "   0    1  ERR_NOERROR \n"
                                     "   1    2  ERR_FIRST, \n"
                                     "   2    3  ERR_SECOND, \n");

    // Without a "typedef enum" line only the two heading lines are written.
    {
        std::ofstream h(dir + "/KXERROR.H");
        h << "ERR_A, /* a */\n";
    }
    ASSERT_EQ(kx_ListErrorCodes(dir.c_str()), 0);
    const std::string bare = slurp(dir + "/%kxkerrs.txt");
    EXPECT_EQ(bare.substr(bare.find("\n\n")), "\n\nCode  ErrNo  \n");

    // A list that cannot be created: 2.
    std::remove((dir + "/%kxkerrs.txt").c_str());
    ASSERT_EQ(mkdir((dir + "/%kxkerrs.txt").c_str(), 0700), 0);
    EXPECT_EQ(kx_ListErrorCodes(dir.c_str()), 2);
    rmdir((dir + "/%kxkerrs.txt").c_str());
    std::remove((dir + "/KXERROR.H").c_str());
    rmdir(dir.c_str());
}

TEST(ErrorNumbers, FileSizeAndPalette) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("12345", f);
    std::fflush(f);
    EXPECT_EQ(kx_GetFileSize(f), 5);
    std::fclose(f);
    EXPECT_EQ(kx_GetFileSize(nullptr), 0);

    struct Entry {
        int index, r, g, b;
    };
    for (const Entry &e :
         {Entry{0, 0, 0, 0}, Entry{1, 0, 0, 171}, Entry{2, 0, 171, 0}, Entry{3, 0, 171, 171}, Entry{4, 171, 0, 0},
          Entry{5, 171, 0, 171}, Entry{6, 171, 85, 0}, Entry{7, 171, 171, 171}, Entry{8, 85, 85, 85},
          Entry{9, 85, 85, 255}, Entry{10, 0, 255, 0}, Entry{11, 0, 255, 255}, Entry{12, 255, 85, 85},
          Entry{13, 255, 85, 255}, Entry{14, 255, 255, 0}, Entry{15, 255, 255, 255}, Entry{17, 0, 0, 171}}) {
        int32_t rgb[3] = {-1, -1, -1};
        kx_KXColorToRGB(e.index, rgb);
        EXPECT_EQ(rgb[0], e.r) << e.index;
        EXPECT_EQ(rgb[1], e.g) << e.index;
        EXPECT_EQ(rgb[2], e.b) << e.index;
    }
}

} // namespace

namespace {

// A file past what an int counts (a sparse 4 GiB + 5 bytes) is never given
// as a small or negative size: the answer stops at the largest int.
TEST(ErrorNumbers, FileSizePastTheIntRangeSaturates) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), (off_t(1) << 32) + 5), 0);
    EXPECT_EQ(kx_GetFileSize(f), 2147483647);
    ASSERT_EQ(ftruncate(fileno(f), (off_t(1) << 31) - 1), 0);
    EXPECT_EQ(kx_GetFileSize(f), 2147483647);
    ASSERT_EQ(ftruncate(fileno(f), 12), 0);
    EXPECT_EQ(kx_GetFileSize(f), 12);
    std::fclose(f);
}

} // namespace
