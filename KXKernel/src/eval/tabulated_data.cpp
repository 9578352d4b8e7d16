// Point files and the data of tabulated objects: the line reader that turns
// a ".3DA", ".2DA" or ".PAT" file into a list of point records in world
// coordinates, and the selection of one point, polyline or patch of such a
// file for TabPoint, TabCurve, TabSnake and TabSurf.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/regular_file.h"
#include "core/kx_internal.h"
#include "core/work_counts.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/tabulated.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

constexpr size_t kLineLimit = 127; // characters a line of a point file may hold
// The largest point file read: a few million points.
constexpr uint64_t kPointFileMax = uint64_t(128) << 20;

// One line scanned as " %d %lf %lf %lf": the number of values it yields
// (0 when it does not begin with an integer), the pen and the coordinates.
struct Line {
    int values = 0;
    long pen = 0;
    double c[3] = {0, 0, 0};
};

const char *skipBlanks(const char *p, const char *end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f'))
        ++p;
    return p;
}

Line scanLine(const char *p, const char *end) {
    Line l;
    p = skipBlanks(p, end);
    if (p < end && *p == '+') ++p;
    auto r = std::from_chars(p, end, l.pen);
    if (r.ec != std::errc()) return l;
    l.values = 1;
    p = r.ptr;
    for (int k = 0; k < 3; ++k) {
        p = skipBlanks(p, end);
        if (p < end && *p == '+') ++p;
        double v = 0;
        auto d = std::from_chars(p, end, v);
        // A "nan" or "inf" is no coordinate, as a number out of range is
        // none: the line yields no more values.
        if (d.ec != std::errc() || !std::isfinite(v)) break;
        l.c[k] = v;
        ++l.values;
        p = d.ptr;
    }
    return l;
}

uint8_t penCode(long p) { return uint8_t((p < 0 ? -(p % 256) : p % 256) & 0xFF); }

// Appends a record after the list's last node.
bool append(s_3DNodeLink **list, const s_3DNode &n) {
    auto *node = static_cast<s_3DNodeLink *>(std::malloc(sizeof(s_3DNodeLink)));
    if (!node) return false;
    node->node = n;
    if (*list) {
        node->next = (*list)->next;
        (*list)->next = node;
    } else {
        node->next = node;
    }
    *list = node;
    return true;
}

// The lines of a point file, read one at a time: lines that yield no value
// are passed over, a line of more than kLineLimit characters ends the
// reading as a failure (its cut would read as other numbers), and at most
// kPointFileMax bytes are read.
class LineSource {
public:
    explicit LineSource(FILE *f) : f_(f) {}
    // The next line that yields values; false at the end of the file or
    // after a failure.
    bool next(Line &l) {
        while (!failed_) {
            char text[kLineLimit + 2];
            size_t len = 0, total = 0;
            bool any = false;
            int c;
            while ((c = getc_unlocked(f_)) != EOF) {
                any = true;
                if (++read_ > kPointFileMax) {
                    failed_ = true;
                    return false;
                }
                if (c == '\n') break;
                // A carriage return ends a line as a line feed does; one
                // before a line feed ends it with it.
                if (c == '\r') {
                    const int after = getc_unlocked(f_);
                    if (after == '\n') ++read_;
                    else if (after != EOF) ungetc(after, f_);
                    break;
                }
                ++total;
                if (len < kLineLimit + 1) text[len++] = char(c);
            }
            if (c == EOF) {
                if (std::ferror(f_)) failed_ = true;
                if (!any || failed_) return false;
            }
            countWork(KXW_POINT_FILE_LINES, 1);
            if (total > kLineLimit) {
                failed_ = true;
                return false;
            }
            anyLine_ = true;
            lastBlank_ = skipBlanks(text, text + len) == text + len;
            l = scanLine(text, text + len);
            if (l.values > 0) return true;
        }
        return false;
    }
    bool failed() const { return failed_; }
    bool anyLine() const { return anyLine_; }
    // Whether the last line read was blank.
    bool lastBlank() const { return lastBlank_; }

private:
    FILE *f_;
    uint64_t read_ = 0;
    bool failed_ = false, anyLine_ = false, lastBlank_ = false;
};

// Owns a record list until it is handed on.
struct NodeList {
    s_3DNodeLink *list = nullptr;
    ~NodeList() { kx_Free3DNodes(list); }
    std::vector<s_3DNode> take() {
        std::vector<s_3DNode> out;
        while (list) {
            s_3DNode n{};
            list = kx_Get3DNode(list, &n);
            out.push_back(n);
        }
        return out;
    }
};

int selectorOf(kx_OBJ o, int kind) {
    switch (kind) {
    case 1:
        return intOf(o, 0);
    case 2:
        return intOf(o, 2);
    default:
        return intOf(o, 5);
    }
}

// A point file read once: its records in the file's own coordinates, and
// where each polyline (a move record begins one) and each patch begins,
// so that each tabulated object takes its own part without a walk over
// the whole file.
struct PointFile {
    int rc = 0; // kx_Read3DA's answer
    std::vector<s_3DNode> recs;
    std::vector<size_t> moves;   // indices of the move records
    std::vector<size_t> patches; // indices of the records that begin a patch
};

// What tells one state of a file from another: a file replaced, written
// again or touched reads again.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    bool operator==(const FileStamp &o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool stampOf(const char *path, FileStamp *out) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out->dev = st.st_dev;
    out->ino = st.st_ino;
    out->size = st.st_size;
    out->mtime = st.st_mtim;
    out->ctime = st.st_ctim;
    return true;
}

// A patch begins at the file's first record and where a move follows a
// move that did not itself begin one.
void indexParts(PointFile &f) {
    bool prevMove = false, prevBegan = false;
    for (size_t k = 0; k < f.recs.size(); ++k) {
        const bool move = f.recs[k].kind == 0;
        const bool begins = move && (k == 0 || (prevMove && !prevBegan));
        prevBegan = begins;
        prevMove = move;
        if (move) f.moves.push_back(k);
        if (begins) f.patches.push_back(k);
    }
}

std::shared_ptr<const PointFile> parsePointFile(const char *path) {
    auto f = std::make_shared<PointFile>();
    NodeList nodes;
    int count = 0;
    f->rc = kx_Read3DA(path, 0, 0, nullptr, nullptr, &nodes.list, &count);
    if (f->rc == 0) {
        f->recs = nodes.take();
        indexParts(*f);
    }
    return f;
}

// The files read lately, newest first: a model of many tabulated objects
// on one file reads it once, and again only when it changes.
class PointFileCache {
public:
    std::shared_ptr<const PointFile> get(const char *path) {
        FileStamp stamp;
        // A name that is no regular file now is read as it stands, for its
        // own answer.
        if (!stampOf(path, &stamp)) return parsePointFile(path);
        {
            std::lock_guard<std::mutex> hold(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->path == path) {
                    if (it->stamp == stamp) {
                        entries_.splice(entries_.begin(), entries_, it);
                        return entries_.front().file;
                    }
                    entries_.erase(it);
                    break;
                }
        }
        std::shared_ptr<const PointFile> file = parsePointFile(path);
        FileStamp after;
        // A file that changed while it was read is not kept.
        if (file->rc == 1 || !stampOf(path, &after) || !(after == stamp)) return file;
        std::lock_guard<std::mutex> hold(mutex_);
        entries_.push_front({path, stamp, file});
        while (entries_.size() > kKept)
            entries_.pop_back();
        return file;
    }

private:
    static constexpr size_t kKept = 8;
    struct Entry {
        std::string path;
        FileStamp stamp;
        std::shared_ptr<const PointFile> file;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

PointFileCache &pointFiles() {
    static PointFileCache cache;
    return cache;
}

// A record mapped from the file's coordinates by the object's frame.
void toWorld(const s_3DNode &r, const double *origin, const double *axes, double out[3]) {
    const double c[3] = {r.x, r.y, r.z};
    kx_FrameToWorld(c, axes, origin, out);
}

// The records [begin, end) of the part numbered `which` among parts
// beginning at `starts` (records before the first start are part 0);
// false when the file has fewer parts.
bool partRange(const PointFile &f, const std::vector<size_t> &starts, int which, size_t *begin, size_t *end) {
    if (which < 0) {
        *begin = *end = 0;
        return true;
    }
    if (size_t(which) > starts.size()) return false;
    *begin = which == 0 ? 0 : starts[size_t(which - 1)];
    *end = size_t(which) < starts.size() ? starts[size_t(which)] : f.recs.size();
    return true;
}

// Kind 2: rows 0..n of the polyline numbered `which` (1-based), the ends
// extrapolated.
int selectPolyline(const PointFile &f, const double *origin, const double *axes, int which, int n,
                   int columns, s_Array *table) {
    size_t begin = 0, end = 0;
    if (!partRange(f, f.moves, which, &begin, &end)) return KX_ERR_TABCURVE_TOO_FEW_POLYLINES;
    int stored = 0;
    for (size_t k = begin; k < end && stored < n + 1; ++k) {
        double v[3];
        toWorld(f.recs[k], origin, axes, v);
        for (int c = 1; c <= columns; ++c)
            kx::A3(table, stored, 0, c) = v[c - 1];
        ++stored;
    }
    if (stored < n + 1) return KX_ERR_TABCURVE_TOO_MANY_DIVISIONS;
    kx_ExtrapolateTableEnds(n, columns, 1, table);
    return 0;
}

// Kind 3: the patch numbered `which`, rows of nu + 1 points running in v.
int selectPatch(const PointFile &f, const double *origin, const double *axes, int which, int nu, int nv,
                s_Array *table) {
    size_t begin = 0, end = 0;
    if (!partRange(f, f.patches, which, &begin, &end)) return KX_ERR_TABSURF_INSUFFICIENT_PATCHES;
    int count = 0, row = 0, code = 0;
    std::vector<double> work(size_t(nu + 3) * 3);
    auto w = [&](int i, int c) -> double & { return work[size_t(i + 1) * 3 + size_t(c)]; };
    for (size_t k = begin; k < end; ++k) {
        const s_3DNode &r = f.recs[k];
        const bool move = r.kind == 0;
        if (move && count == 1) count = 0; // a lone move: the row starts again
        if ((count == 0) != move) {
            code = KX_ERR_TABSURF_PATCH_POINT_COUNT;
            continue;
        }
        double p[3];
        toWorld(r, origin, axes, p);
        w(count, 0) = p[0];
        w(count, 1) = p[1];
        w(count, 2) = p[2];
        if (++count < nu + 1) continue;
        count = 0;
        if (row > nv + 1) {
            code = KX_ERR_TABSURF_PATCH_POINT_COUNT;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            w(-1, c) = 2 * w(0, c) - w(1, c);
            w(nu + 1, c) = 2 * w(nu, c) - w(nu - 1, c);
        }
        for (int i = -1; i <= nu + 1; ++i)
            for (int c = 0; c < 3; ++c)
                kx::A3(table, i, row, c + 1) = w(i, c);
        ++row;
    }
    if (row < nv + 1) return KX_ERR_TABSURF_PATCH_POINT_COUNT;
    for (int i = -1; i <= nu + 1; ++i)
        for (int c = 1; c <= 3; ++c) {
            kx::A3(table, i, -1, c) = 2 * kx::A3(table, i, 0, c) - kx::A3(table, i, 1, c);
            kx::A3(table, i, nv + 1, c) = 2 * kx::A3(table, i, nv, c) - kx::A3(table, i, nv - 1, c);
        }
    return code;
}

} // namespace

extern "C" {

void kx_Free3DNodes(s_3DNodeLink *list) {
    if (!list) return;
    s_3DNodeLink *n = list->next;
    list->next = nullptr;
    while (n) {
        s_3DNodeLink *next = n->next;
        std::free(n);
        n = next;
    }
}

void kx_FreePointNodeList(s_3DNodeLink *last) { kx_Free3DNodes(last); }

s_3DNodeLink *kx_Get3DNode(s_3DNodeLink *list, s_3DNode *record) {
    if (!list) return nullptr;
    s_3DNodeLink *first = list->next;
    if (record) *record = first->node;
    if (first == list) {
        std::free(first);
        return nullptr;
    }
    list->next = first->next;
    std::free(first);
    return list;
}

int kx_Read3DA(const char *path, int useOverride, int overridePen, const double *origin, const double *axes,
               s_3DNodeLink **list, int *count) {
    if (count) *count = 0;
    if (!path || !list) return 1;
    uint64_t size = 0;
    std::unique_ptr<FILE, int (*)(FILE *)> file(kxb::openRegularFile(path, &size), &std::fclose);
    if (!file) return 1;
    // A file too large to be a point file is refused unread.
    if (size > kPointFileMax) return 3;
    LineSource src(file.get());

    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double *A = axes ? axes : identity;
    int result = 0, appended = 0;
    uint8_t prevPen = 0;
    bool full = false; // no memory for another record
    auto add = [&](uint8_t kind, uint8_t pen, const Line &l) {
        s_3DNode n{};
        n.kind = kind;
        n.pen = useOverride ? uint8_t(overridePen & 0xFF) : pen;
        double w[3];
        kx_FrameToWorld(l.c, A, origin, w);
        n.x = w[0];
        n.y = w[1];
        n.z = w[2];
        if (!append(list, n)) {
            full = true;
            return false;
        }
        prevPen = n.pen;
        ++appended;
        return true;
    };
    // The first data line fixes the number of values; fewer than a pen and
    // two coordinates is no point line. A move takes the code of the line
    // that follows it, so one line is read ahead.
    Line cur;
    bool have = src.next(cur);
    const int values = have ? cur.values : 0;
    if (have && values < 3) result = 3;
    while (have && result == 0) {
        if (cur.values != values) {
            result = 3;
            break;
        }
        if (cur.pen != 0) {
            if (!add(cur.pen < 0 ? 2 : 1, penCode(cur.pen), cur)) break;
            have = src.next(cur);
            continue;
        }
        Line ahead;
        if (!src.next(ahead)) {
            add(0, prevPen, cur);
            break;
        }
        if (ahead.values != values) {
            if (add(0, prevPen, cur)) result = 3;
            break;
        }
        if (!add(0, penCode(ahead.pen), cur)) break;
        cur = ahead;
    }
    if (count) *count = appended;
    // A read error, a line too long, a file that grew past the bound, or no
    // memory for the records: the records so far stay, as after a bad line.
    if (full || src.failed()) return 3;
    if (appended == 0 && result == 0) result = (!src.anyLine() || !src.lastBlank()) ? 2 : 0;
    return result;
}

void kx_ExtrapolateTableEnds(int n, int columns, int linear, s_Array *t) {
    if (!t || n < 1) {
        kx_Assert("nt>0", "tabulated", __LINE__);
        return;
    }
    for (int j = 1; j <= columns; ++j) {
        if (linear || n == 1) {
            kx::A3(t, -1, 0, j) = 2 * kx::A3(t, 0, 0, j) - kx::A3(t, 1, 0, j);
            kx::A3(t, n + 1, 0, j) = 2 * kx::A3(t, n, 0, j) - kx::A3(t, n - 1, 0, j);
        } else {
            kx::A3(t, -1, 0, j) = 3 * kx::A3(t, 0, 0, j) - 3 * kx::A3(t, 1, 0, j) + kx::A3(t, 2, 0, j);
            kx::A3(t, n + 1, 0, j) =
                3 * kx::A3(t, n, 0, j) - 3 * kx::A3(t, n - 1, 0, j) + kx::A3(t, n - 2, 0, j);
        }
    }
}

void kx_GetTabulatedFilePath(kx_OBJ o, const char *ext, char *out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!o) return;
    const char *name = kx_GetObjectStr(o, 0);
    std::string path = name ? name : "";
    if (path.find('.') == std::string::npos && ext) path += ext;
    if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) {
        // A name without a folder: the host names the model's file (callback
        // 1), and the name goes into its folder, up to its last backslash,
        // else its last slash (an answer without either is put in front
        // whole). With callbacks off, or no answer, the bare name stands.
        KXFileNameRequest req{};
        req.model = o->model;
        if (kx_InvokeCallback(KXCB_TEMP_FILE_NAME, &req)) {
            req.fileName[sizeof req.fileName - 1] = '\0';
            const std::string folder = req.fileName;
            size_t cut = folder.rfind('\\');
            if (cut == std::string::npos) cut = folder.rfind('/');
            path = (cut == std::string::npos ? folder : folder.substr(0, cut + 1)) + path;
        }
    }
    std::snprintf(out, size, "%s", path.c_str());
}

int kx_ReadTabulatedData(kx_OBJ o, int kind, int n, int m, s_Array *table) {
    if (!o || !table) return KX_ERR_PROGRAM_MATH;
    if (kind < 1 || kind > 3) {
        kx_Assert("FALSE", "tabulated", __LINE__);
        return KX_ERR_PROGRAM_MATH;
    }
    const int type = kx_GetObjectType(o);
    const bool snake = type == KX_TYPE_TABSNAKE;
    const char *ext = snake ? ".2DA" : kind == 3 ? ".PAT" : ".3DA";
    double origin[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!snake) {
        const int frameSupport = type == KX_TYPE_TABCURVE ? 1 : 0;
        if (const int rc = frameOfSupport(o, supportOf(o, frameSupport), origin, axes)) return rc;
    }
    char path[4096];
    kx_GetTabulatedFilePath(o, ext, path, sizeof path);
    std::shared_ptr<const PointFile> file;
    try {
        file = pointFiles().get(path);
    } catch (const std::bad_alloc &) {
        return KX_ERR_TABLE_FILE_READ;
    }
    switch (file->rc) {
    case 0:
        break;
    case 1:
        return KX_ERR_TABLE_FILE_OPEN;
    case 2:
        return KX_ERR_TABLE_FILE_EMPTY;
    default:
        return KX_ERR_TABLE_FILE_READ;
    }
    const double *A = &axes[0][0];
    const int which = selectorOf(o, kind);
    if (kind == 1) {
        if (which < 1 || size_t(which) > file->recs.size()) return KX_ERR_TABPOINT_TOO_FEW_POINTS;
        double p[3];
        toWorld(file->recs[size_t(which - 1)], origin, A, p);
        kx::A3(table, 0, 0, 1) = p[0];
        kx::A3(table, 0, 0, 2) = p[1];
        kx::A3(table, 0, 0, 3) = p[2];
        return 0;
    }
    if (n < 1 || (kind == 3 && m < 1)) return KX_ERR_TABCURVE_TOO_MANY_DIVISIONS;
    if (kind == 2) return selectPolyline(*file, origin, A, which, n, snake ? 2 : 3, table);
    return selectPatch(*file, origin, A, which, n, m, table);
}

} // extern "C"
