// The text dump of a binary ruling file: its surfaces, rulings and items,
// for developers. The files are named by the caller; every write is checked
// and numbers are written in the C locale.
#include "kxkernel/analysis.h"
#include "kxkernel/dxf.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/report_writer.h"
#include "base/regular_file.h"
#include "base/replacing_file.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

// The whole of a regular file; false when it cannot be read.
bool readWhole(const char *path, std::string &out) {
    uint64_t size = 0;
    FilePtr f(path ? kxb::openRegularFile(path, &size) : nullptr, &std::fclose);
    if (!f) return false;
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from a broken one.
    return !std::ferror(f.get());
}

// The six single-precision reals of a 24-byte ruling record.
void recordReals(const unsigned char *rec, float out[6]) {
    for (int k = 0; k < 6; ++k) {
        MBF m;
        std::memcpy(m.bytes, rec + 4 * k, 4);
        fmsbtoieee(&m, &out[k]);
    }
}

// A text record: its bytes up to the first NUL (24 at most).
std::string recordText(const unsigned char *rec, int from) {
    // A group head's name starts at byte 8, after its two reals, hence the from argument. Blanks
    // used as padding are kept.
    std::string s;
    for (int k = from; k < 24 && rec[k]; ++k) s += char(rec[k]);
    return s;
}

} // namespace

extern "C" {

// Returns 1 when the ruling file cannot be read and 2 when the dump cannot be opened, written or
// committed. Sections are walked one after another until fewer than three records remain.
int kx_DumpRUL(const char *rulPath, const char *outPath) {
    std::string data;
    if (!readWhole(rulPath, data)) return 1;
    kxb::ReplacingFile out(outPath ? outPath : "");
    FILE *f = out.open();
    if (!f) return 2;
    kxi::ReportWriter w(f);
    struct stat st {};
    char when[64] = "";
    if (::stat(rulPath, &st) == 0) {
        // ctime_r ends its text with a newline, which is cut so that the date stays on one line.
        ctime_r(&st.st_mtime, when);
        when[std::strcspn(when, "\n")] = 0;
    }
    w.text("Text dump of Ruling file").endLine().text(rulPath).endLine();
    w.text("dated: ").text(when).endLine();
    // Only whole records are counted; a tail of fewer than 24 bytes is ignored.
    const size_t count = data.size() / 24;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    static const char *const kinds[] = {"Contours", "XContours", "YContours", "ZContours",
                                        "CvContours", "snake", "magnet", "ring"};
    size_t r = 0;
    for (int surface = 1; r + 3 <= count; ++surface) {
        w.text("surface ").integer(surface, 2).text(" ====================================").endLine();
        w.text(recordText(bytes + 24 * r, 0)).text(" ").text(recordText(bytes + 24 * (r + 1), 0)).endLine();
        float head[6];
        recordReals(bytes + 24 * (r + 2), head);
        r += 3;
        // These places match the header written by kx_WriteRULForObject: rulings in the first
        // real, items in the fifth and orientation in the sixth. The item count covers heads as
        // well as points.
        const long rulings = std::lround(head[0]), items = std::lround(head[4]);
        w.text("orientation = ").integer(std::lround(head[5])).endLine();
        w.integer(rulings).text(" rulings -----------------------------------").endLine();
        w.text("    X1      Y1      Z1      X2      Y2      Z2").endLine();
        // The test against count stops a truncated file, or a ruling count larger than the data,
        // at the last whole record. The item loop is bounded the same way.
        for (long k = 0; k < rulings && r < count; ++k, ++r) {
            float v[6];
            recordReals(bytes + 24 * r, v);
            for (float c : v) w.text(" ").fixed(c, 3, 7);
            w.endLine();
        }
        w.text("----------------------------------------------").endLine();
        for (long k = 0; k < items && r < count; ++k, ++r) {
            float v[6];
            recordReals(bytes + 24 * r, v);
            const long code = std::lround(v[0]);
            // The first real decides the layout: 262, for example, selects kinds[6], "magnet", and
            // the name follows; a value outside the range is a pen and the record is a point.
            if (code >= 256 && code <= 263) {
                w.text(kinds[code - 256]).text(" ").text(recordText(bytes + 24 * r, 8)).endLine();
                w.text("pen    u       v       X       Y       Z").endLine();
            } else {
                w.integer(code, 3);
                for (int c = 1; c <= 2; ++c) w.text(" ").fixed(v[c], 5, 7);
                for (int c = 3; c <= 5; ++c) w.text(" ").fixed(v[c], 3, 7);
                w.endLine();
            }
        }
        // After a negative count the start of the next section cannot be known, so the walk ends
        // here.
        if (rulings < 0 || items < 0) break;
    }
    // The order matters: the output is committed only once all text has been flushed without an
    // error.
    const bool ok = w.flush() && w.ok() && out.commit();
    return ok ? 0 : 2;
}

} // extern "C"
