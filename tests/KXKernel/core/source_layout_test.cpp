// The kernel's sources are grouped in families, lowest first; a family may
// include the private headers of the families before it (and formula and
// core, eval and services, of each other), never those after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Maps each family to the other families whose headers it may include. A family's own name is left
// out because the include scan accepts it separately. The sets are written out in full, not
// derived from the order: modelfile, for one, is open only to exchange, though mesh and others
// come after it.
const std::map<std::string, std::set<std::string>> &allowedIncludes() {
    static const std::map<std::string, std::set<std::string>> allowed = {
        {"base", {}},
        {"math", {"base"}},
        {"nurbs", {"base", "math"}},
        {"core", {"base", "math", "nurbs", "formula"}},
        {"formula", {"base", "math", "nurbs", "core"}},
        {"modelfile", {"base", "math", "nurbs", "core", "formula"}},
        {"eval", {"base", "math", "nurbs", "core", "formula", "services"}},
        {"services", {"base", "math", "nurbs", "core", "formula", "eval"}},
        {"derived", {"base", "math", "nurbs", "core", "formula", "eval", "services"}},
        {"mesh", {"base", "math", "nurbs", "core", "formula", "eval", "services", "derived"}},
        {"topology", {"base", "math", "nurbs", "core", "formula", "eval", "services", "derived", "mesh"}},
        {"analysis",
         {"base", "math", "nurbs", "core", "formula", "eval", "services", "derived", "mesh", "topology"}},
        {"exchange",
         {"base", "math", "nurbs", "core", "formula", "modelfile", "eval", "services", "derived", "mesh",
          "topology", "analysis"}},
    };
    return allowed;
}

const fs::path kSrc = fs::path(KX_SOURCE_DIR) / "KXKernel" / "src";

} // namespace

TEST(SourceLayout, NoSourceAtTheTopOfTheKernel) {
    for (const auto &e : fs::directory_iterator(kSrc)) {
        EXPECT_TRUE(e.is_directory()) << e.path() << " stands outside every family";
        if (e.is_directory()) {
            // The include scan skips folders missing from the table, so a new family without an
            // entry would go unchecked there; this expectation makes it fail here instead.
            EXPECT_TRUE(allowedIncludes().count(e.path().filename().string()))
                << e.path().filename() << " is not a known family";
        }
    }
}

TEST(SourceLayout, FamiliesIncludeOnlyTheFamiliesBeforeThem) {
    // Captures the folder before the first slash, so "math/x.h" yields math. Angle-bracket
    // includes and quoted names without a folder do not match.
    const std::regex inc(R"re(^\s*#\s*include\s*"([a-z]+)/[^"]+")re");
    int files = 0;
    for (const auto &e : fs::recursive_directory_iterator(kSrc)) {
        if (!e.is_regular_file()) continue;
        // The family is the name of the folder directly holding the file.
        const std::string family = e.path().parent_path().filename().string();
        auto it = allowedIncludes().find(family);
        if (it == allowedIncludes().end()) continue;
        ++files;
        std::ifstream in(e.path());
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            std::smatch m;
            if (!std::regex_search(line, m, inc)) continue;
            const std::string used = m[1];
            // Headers under kxkernel are open to every family.
            if (used == "kxkernel" || used == family) continue;
            // A file in math that includes "nurbs/x.h" fails, since math's set holds only base.
            // EXPECT lets one run report every violation.
            EXPECT_TRUE(it->second.count(used))
                << e.path().filename() << ":" << lineNo << " (" << family << ") includes " << used;
        }
    }
    // Without this, a scan that matched no files would pass.
    EXPECT_GT(files, 0);
}
