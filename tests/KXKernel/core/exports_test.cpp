// Every function the public headers declare is exported by the shared
// library, so hosts can link against all of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "kxkernel/kxkernel.h"

extern "C" int kxtest_c_type_count(void);

namespace {

TEST(Exports, HeadersServeCHosts) {
    kx_AccessInit(nullptr);
    EXPECT_EQ(kxtest_c_type_count(), 194);
    kx_AccessDone();
}

std::set<std::string> exportedSymbols() {
    std::set<std::string> out;
    const std::string cmd = std::string("nm -D --defined-only ") + KX_KERNEL_LIB;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t sp = s.rfind(' ');
        out.insert(sp == std::string::npos ? s : s.substr(sp + 1));
    }
    pclose(p);
    return out;
}

std::set<std::string> declaredFunctions() {
    std::set<std::string> out;
    const std::regex decl(R"(KXAPI[^;()]*?\b((kx_|IsObjectInModel)\w*)\s*\()");
    const std::regex data(R"(KXAPI\s+extern[^;]*?\b(kx_\w+)\s*(\[\])?\s*;)");
    const std::regex family(R"(KX_DECLARE_SDA_FAMILY\((\w+),)");
    const char *ops[] = {"Redim", "SetAt", "GetAt", "GetSize", "Copy", "LookUp", "AppendTo",
                         "RemoveFrom", "RemoveAt", "IsIn", "InsertAt", "ReplaceIn", "XchgIn"};
    for (const auto &e : std::filesystem::directory_iterator(std::string(KX_SOURCE_DIR) + "/KXKernel/include/kxkernel")) {
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) out.insert((*it)[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), data), end; it != end; ++it) out.insert((*it)[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), family), end; it != end; ++it) {
            const std::string fam = (*it)[1];
            if (fam == "FAM") continue; // the macro's own definition
            for (const char *op : ops) out.insert(std::string("kx_") + op + fam);
        }
    }
    return out;
}

TEST(Exports, EveryDeclaredFunctionIsExported) {
    const auto have = exportedSymbols();
    ASSERT_FALSE(have.empty()) << "nm produced no symbols";
    const auto want = declaredFunctions();
    ASSERT_GT(want.size(), 100u);
    for (const std::string &name : want) EXPECT_TRUE(have.count(name)) << name << " is declared but not exported";
    for (const char *name : {"kx_AccessInit", "kx_ObjectConstruct", "kx_RedimSDAH", "kx_DEFAULTOBJECT", "kx_PI",
                             "kx_PATTERN_CHARS_OBJECT", "IsObjectInModel"})
        EXPECT_TRUE(have.count(name)) << name;
}

// Every kernel name a header's comments give is declared in some header, and
// every kernel function declaration carries the export mark, so that the test
// above (declared means exported) sees it: a function documented but never
// declared, or declared hidden, fails a host at link time.
TEST(Exports, EveryNamedFunctionIsDeclaredAndExported) {
    const std::regex blockComment(R"(/\*[\s\S]*?\*/)"), lineComment(R"(//[^\n]*)");
    const std::regex named(R"(\b(kx_[A-Z]\w*)\b(?!\*))"), anyDecl(R"((^|[;}])\s*([^;{}#]*?)\b(kx_\w+)\s*\()");
    std::set<std::string> mentioned, declared;
    for (const auto &e : std::filesystem::directory_iterator(std::string(KX_SOURCE_DIR) + "/KXKernel/include/kxkernel")) {
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) mentioned.insert((*it)[1]);
        std::string code = std::regex_replace(text, blockComment, " ");
        code = std::regex_replace(code, lineComment, " ");
        for (std::sregex_iterator it(code.begin(), code.end(), named), end; it != end; ++it) declared.insert((*it)[1]);
        // A declaration of a kernel function always carries the export mark.
        for (std::sregex_iterator it(code.begin(), code.end(), anyDecl), end; it != end; ++it) {
            const std::string head = (*it)[2];
            if (head.find("typedef") != std::string::npos || head.find('(') != std::string::npos) continue;
            if (head.find("define") != std::string::npos || head.find("return") != std::string::npos) continue;
            // A call that initialises a variable (inline helpers) declares nothing.
            if (head.find('=') != std::string::npos) continue;
            EXPECT_NE(head.find("KXAPI"), std::string::npos)
                << (*it)[3] << " in " << e.path().filename() << " is declared without KXAPI";
        }
    }
    ASSERT_GT(mentioned.size(), 100u);
    for (const std::string &name : mentioned) {
        EXPECT_TRUE(declared.count(name)) << name << " is named in a header but declared nowhere";
    }
}

} // namespace
