// Reference numerics for the tests: runs /usr/bin/python3 (with numpy,
// scipy or ezdxf) on a script and reads back the numbers it prints.
#ifndef KX_TESTS_REFNUM_H
#define KX_TESTS_REFNUM_H

#include <optional>
#include <string>
#include <vector>

namespace refnum {

// True when /usr/bin/python3 exists and can import every module named
// (blank-separated).
bool havePython(const std::string &modules);

// Runs the script; stdout when python exits with 0, else nothing.
std::optional<std::string> run(const std::string &script);

// Output of a shell command line (stdout, and stderr where the line says
// 2>&1), whatever its exit status; empty when it cannot be started.
std::string commandOutput(const std::string &cmd);

// Every number of the text, in order ("nan" and "inf" included).
std::vector<double> numbers(const std::string &text);

// Runs the script and reads its numbers; an empty result on failure.
std::vector<double> runNumbers(const std::string &script);

// A Python list literal of the values, printed to full precision.
std::string pyList(const std::vector<double> &v);

} // namespace refnum

// Fails the current test when the reference modules are missing: the
// machines that run the tests install them (scripts/setup), so a missing
// module is a broken setup, never a reason to pass unchecked.
#define KX_REQUIRE_PYTHON(mods)                                                  \
    do {                                                                         \
        if (!refnum::havePython(mods))                                           \
            GTEST_FAIL() << "/usr/bin/python3 lacks " << (mods)                  \
                         << " (install them with scripts/setup)";                \
    } while (0)

#endif
