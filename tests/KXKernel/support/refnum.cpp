/*
 * Hands Python scripts to an external interpreter and turns what they print into doubles. A script
 * goes into a temporary file, a shell pipe runs it, and the file is deleted once the pipe is
 * closed. A failed write, launch or exit status yields an empty result and no message, so callers
 * must test for that. The module probe uses the same route, while plain shell commands bypass it
 * and ignore the exit status.
 */
#include "refnum.h"

#include <unistd.h>
#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace refnum {

namespace {

const char *kPython = "/usr/bin/python3";

// Writes the script to a private temporary file; empty name on failure.
std::string writeScript(const std::string &script) {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxrefnumXXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) return {};
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than offered; each pass resumes at done.
    while (done < script.size()) {
        const ssize_t w = ::write(fd, script.data() + done, script.size() - done);
        if (w <= 0) {
            ok = false;
            break;
        }
        done += size_t(w);
    }
    // A close can report a delayed write error, so it too counts as failure.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(buf.data());
        return {};
    }
    return std::string(buf.data());
}

} // namespace

bool havePython(const std::string &modules) {
    // Keyed by the exact text, so the same modules in another order are probed again; failures are
    // remembered as well.
    static std::map<std::string, bool> cache;
    auto it = cache.find(modules);
    if (it != cache.end()) return it->second;
    bool ok = ::access(kPython, X_OK) == 0;
    if (ok) {
        std::string script;
        size_t p = 0;
        while (p < modules.size()) {
            size_t q = modules.find(' ', p);
            if (q == std::string::npos) q = modules.size();
            // Doubled blanks give q == p and add no import.
            if (q > p) script += "import " + modules.substr(p, q - p) + "\n";
            p = q + 1;
        }
        script += "print(1)\n";
        ok = run(script).has_value();
    }
    cache[modules] = ok;
    return ok;
}

std::optional<std::string> run(const std::string &script) {
    const std::string path = writeScript(script);
    if (path.empty()) return std::nullopt;
    const std::string cmd = std::string(kPython) + " '" + path + "' 2>/dev/null";
    FILE *p = ::popen(cmd.c_str(), "r");
    if (!p) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    ::unlink(path.c_str());
    // A failed import or uncaught exception makes Python exit with 1, which discards any output
    // already printed.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

std::string commandOutput(const std::string &cmd) {
    std::string out;
    FILE *p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Separators and stray characters are stepped over: "[1.5, x2]" gives 1.5 and 2.
std::vector<double> numbers(const std::string &text) {
    std::vector<double> v;
    const char *s = text.data(), *e = s + text.size();
    while (s < e) {
        while (s < e && (std::strchr(" \t\r\n,[]()", *s) != nullptr)) ++s;
        if (s >= e) break;
        double x;
        auto r = std::from_chars(s, e, x);
        if (r.ec == std::errc()) {
            v.push_back(x);
            s = r.ptr;
        } else {
            ++s; // skip a character that starts no number
        }
    }
    return v;
}

std::vector<double> runNumbers(const std::string &script) {
    auto out = run(script);
    if (!out) return {};
    return numbers(*out);
}

std::string pyList(const std::vector<double> &v) {
    std::string s = "[";
    char buf[64];
    for (size_t i = 0; i < v.size(); ++i) {
        // Shortest text that reads back as the same double; 1.0 becomes "1", an int to Python.
        auto r = std::to_chars(buf, buf + sizeof buf, v[i]);
        if (i) s += ", ";
        // Python has no literal for nan or infinity, hence the float() calls.
        if (std::isfinite(v[i])) s.append(buf, r.ptr);
        else s += std::isnan(v[i]) ? "float('nan')" : (v[i] > 0 ? "float('inf')" : "float('-inf')");
    }
    return s + "]";
}

} // namespace refnum
