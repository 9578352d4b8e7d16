// Model text writer: the header lines, the attribute lines, the object
// records and the post lines of a model, through a write channel, and the
// save to a file that replaces the old file only after a complete write.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>

#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/components.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/object.h"
#include "modelfile/file_access.h"
#include "modelfile/model_text.h"

namespace {

constexpr const char *kVersionText = "1.34";
constexpr const char *kToleranceName = "DistTol";

// The text gathers in a buffer handed to the writer in pieces of at least
// the piece size (a model: one call for 64 KB rather than one a line; the
// attribute lines alone: one call a line). After a failed write nothing
// more is written.
struct Channel {
    static constexpr size_t kModelPiece = 64 * 1024;
    const KXStreamWriter *w;
    size_t piece;
    std::string buffer;

    Channel(const KXStreamWriter *writer, size_t pieceSize) : w(writer), piece(pieceSize) {
        buffer.reserve(piece + 8192);
    }
    bool put(std::string_view s) {
        buffer.append(s);
        return filled();
    }
    // A text longer than a piece goes to the writer as it stands, after
    // what the buffer holds.
    bool putWhole(std::string_view s) {
        if (s.size() < piece) return put(s);
        return flush() && w->write(w->context, s.data(), s.size()) != 0;
    }
    // Called after text was appended to the buffer directly.
    bool filled() { return buffer.size() < piece || flush(); }
    bool flush() {
        if (buffer.empty()) return true;
        const bool ok = w->write(w->context, buffer.data(), buffer.size()) != 0;
        buffer.clear();
        return ok;
    }
};

void appendInt(std::string &s, long long v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

void appendNumber(std::string &s, double v, std::chars_format fmt, int precision) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
    if (r.ec == std::errc()) s.append(buf, r.ptr);
}

// A number in its fixed decimals when they read back as the same number,
// else in the fewest digits that do.
void appendExact(std::string &s, double v, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    double back = 0.0;
    const auto b = std::from_chars(buf, r.ptr, back);
    const bool same = r.ec == std::errc() && b.ec == std::errc() && b.ptr == r.ptr && back == v &&
                      std::signbit(back) == std::signbit(v);
    if (!same) r = std::to_chars(buf, buf + sizeof buf, v);
    if (r.ec == std::errc()) s.append(buf, r.ptr);
}

// Length and weight words of a units code.
bool unitWords(int code, const char *&len, const char *&wt) {
    static const char *const words[9][2] = {{"none", ""}, {"ft", "lb"}, {"m", "kg"},
                                            {"ft", "ST"}, {"ft", "LT"}, {"m", "MT"},
                                            {"in", "lb"}, {"mm", "g"},  {"cm", "g"}};
    if (code <= 0 || code > 8) return false;
    len = words[code][0];
    wt = words[code][1];
    return true;
}

// The application name is the first word of the file: a name the reader
// could not take back as one word is written with its blanks as '_'.
std::string applicationWord(const char *app) {
    std::string s = app ? app : "";
    for (char &c : s)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') c = '_';
    if (s.empty()) s = "KXKernel";
    return s;
}

std::string headerLines(kx_MODEL m) {
    std::string s;
    s += applicationWord(m->app);
    s += ' ';
    s += kVersionText;
    s += " \n";
    return s;
}

std::string unitsLine(kx_MODEL m) {
    const char *len = nullptr, *wt = nullptr;
    if (!unitWords(m->units, len, wt)) return "Units: none\n";
    std::string s = "Units: ";
    s += len;
    s += ' ';
    s += wt;
    s += '\n';
    return s;
}

std::string symmetryLine(kx_MODEL m) {
    const int32_t *sym = m->symmetry;
    std::string s = "Symmetry: ";
    const int axis = sym[4];
    if (axis >= 1 && axis <= 3) {
        s += 'r';
        s += "xyz"[axis - 1];
        appendInt(s, static_cast<long long>(sym[5]) + 1);
    }
    for (int k = 0; k < 3; ++k)
        if (sym[1 + k]) {
            s += ' ';
            s += "xyz"[k];
        }
    s += '\n';
    return s;
}

// The extents as plain numbers with the model's places, large ones too: the
// exponent form keeps only places + 1 figures (at 0 places 20004 would be
// 2e+04). Beyond the 1e12 the reader keeps, the exponent form stays.
std::string extentsLine(const BBox &box, int places) {
    std::string s = "Extents:";
    const double v[6] = {box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]};
    for (double x : v) {
        s += ' ';
        appendNumber(s, x, std::fabs(x) > 1e12 ? std::chars_format::scientific : std::chars_format::fixed,
                     places);
    }
    s += '\n';
    return s;
}

std::string viewLine(kx_MODEL m) {
    // Two decimals, or the digits an angle set more finely needs to come
    // back as it was.
    std::string s = "View:  ";
    appendExact(s, m->homeLat, 2);
    s += ' ';
    appendExact(s, m->homeLon, 2);
    s += ' ';
    appendInt(s, m->ortho);
    s += '\n';
    return s;
}

std::string layersLine(kx_MODEL m) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "Layers:";
    for (int w = 0; w < 8; ++w) {
        // "%08X" read backwards: the lowest four bits come first.
        s += ' ';
        const uint32_t v = m->layers[w];
        for (int d = 0; d < 8; ++d)
            s += hex[(v >> (4 * d)) & 0xF];
    }
    s += '\n';
    return s;
}

// The model tolerance travels as the model's "DistTol" value while the
// attribute lines are written. The definition may already exist (objects
// keep their own tolerances under it); what the model had before is put back
// afterwards, so objects keep their values and the model is left as found.
struct ToleranceAttribute {
    kx_MODEL model = nullptr;
    s_AttributeDef *def = nullptr;
    bool registered = false;
    bool hadValue = false;
    double oldValue = 0.0;

    void set(kx_MODEL m) {
        const double tol = m->tolerance;
        if (tol == 0.0) return;
        kxi::HiddenTransaction tx(m);
        s_AttributeDef *d = nullptr;
        if (kx_FindAttribute(m, kToleranceName, &d) != 0) {
            if (kx_RegisterAttribute(m, kToleranceName, KX_ATTR_DOUBLE, KX_ATTR_SYSTEM, &d) != 0) return;
            registered = true;
        } else {
            int kind = -1;
            kx_GetAttributeData(d, nullptr, &kind, nullptr);
            if (kind != KX_ATTR_DOUBLE) return;
            hadValue = kx_GetDoubleAttribute(nullptr, d, &oldValue) == 0;
        }
        model = m;
        def = d;
        kx_SetDoubleAttribute(nullptr, d, tol);
    }
    void restore() {
        if (!def) return;
        kxi::HiddenTransaction tx(model);
        // Registered here and given the model's value only: no object
        // holds one, and the model's objects need not be walked.
        if (registered)
            kxi::unregisterAttribute(def, false);
        else if (hadValue)
            kx_SetDoubleAttribute(nullptr, def, oldValue);
        else
            kx_DeleteAttribute(nullptr, def);
        def = nullptr;
    }
    ~ToleranceAttribute() { restore(); }
};

bool writeAttributeLines(Channel &ch, kx_MODEL m) {
    std::string line, value;
    const SDAP *defs = &m->attrDefs;
    for (int i = 0; i < defs->count && defs->data; ++i) {
        const auto *def = static_cast<const s_AttributeDef *>(defs->data[i]);
        const char *name = nullptr;
        int kind = 0, props = 0;
        kx_GetAttributeData(def, &name, &kind, &props);
        if (props & KX_ATTR_TEMPORARY) continue;
        static const char *const kinds[4] = {"STRING", "BYTE", "INTEGER", "DOUBLE"};
        line = "Attribute: ";
        line += name ? name : "";
        line += ' ';
        line += (kind >= 0 && kind <= 3) ? kinds[kind] : "";
        line += ' ';
        if (props & KX_ATTR_HEX) line += "HEX";
        line += ' ';
        if (props & KX_ATTR_SYSTEM) line += "SYSTEM";
        const int len = kx_FormatAttributeValue(nullptr, def, nullptr, 0);
        if (len >= 0) {
            value.resize(size_t(len) + 1);
            kx_FormatAttributeValue(nullptr, def, value.data(), value.size());
            value.resize(size_t(len));
            line += '(';
            line += value;
            line += ')';
        }
        line += '\n';
        if (!ch.put(line)) return false;
    }
    return true;
}

// The records of a large model are formatted by several threads at once,
// each a run of consecutive objects into its own text, and put in the
// model's order: the text is the same as from one thread (formatting only
// reads the objects), and a model of tens of thousands of objects (an
// undo image after every change) is written in a fraction of the time.
constexpr size_t kRecordsPerThread = 2000;
constexpr unsigned kMostThreads = 8;

struct RecordRun {
    std::string text;
    bool failed = false; // text holds the records before the one that failed
};

void formatRun(const kx_OBJ *objects, size_t count, int precision, RecordRun &run) noexcept {
    const size_t start = run.text.size();
    try {
        kxi::ObjectRecordWriter records(precision);
        run.text.reserve(count * 96);
        for (size_t i = 0; i < count; ++i) {
            if (!records.append(objects[i], run.text)) {
                run.failed = true;
                return;
            }
            run.text += '\n';
        }
    } catch (...) {
        // Out of memory: nothing of this run is written.
        run.text.resize(start);
        run.failed = true;
    }
}

bool writeRecords(Channel &ch, kx_MODEL m, int precision) {
    auto written = [](kx_OBJ o) { return kx_GetObjectFormatted(o) || kx_NDependents(o) != 0; };
    const size_t total = size_t(std::max(0, m->nObjects));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({size_t(cores), size_t(kMostThreads), total / kRecordsPerThread});
    if (threads < 2) {
        kxi::ObjectRecordWriter records(precision);
        for (kx_OBJ o = m->first; o; o = o->next) {
            if (!written(o)) continue;
            if (!records.append(o, ch.buffer)) return false;
            ch.buffer += '\n';
            if (!ch.filled()) return false;
        }
        return true;
    }
    // The walk along the model hands each run to a thread as soon as it
    // has its objects, so that the walk and the formatting overlap. The
    // runs are then written in order, each as soon as its thread is done,
    // while the later ones are still being formatted.
    const size_t share = (total + threads - 1) / threads;
    std::vector<kx_OBJ> objects;
    std::vector<RecordRun> runs(threads);
    std::vector<std::thread> workers(threads);
    auto joinAll = [&workers] {
        for (std::thread &w : workers)
            if (w.joinable()) w.join();
    };
    auto startRun = [&](size_t r, size_t from, size_t count) {
        try {
            workers[r] = std::thread(formatRun, objects.data() + from, count, precision, std::ref(runs[r]));
        } catch (const std::system_error &) {
            formatRun(objects.data() + from, count, precision, runs[r]);
        }
    };
    size_t start = 0, run = 0;
    try {
        objects.reserve(total);
        for (kx_OBJ o = m->first; o; o = o->next) {
            if (!written(o)) continue;
            // The runs under way point into the list: it may grow only
            // once they are done.
            if (objects.size() == objects.capacity()) joinAll();
            objects.push_back(o);
            if (objects.size() - start == share && run + 1 < threads) {
                startRun(run, start, share);
                ++run;
                start = objects.size();
            }
        }
    } catch (...) {
        joinAll();
        return false;
    }
    startRun(run, start, objects.size() - start);
    // After a failed write the threads still running are waited for, and
    // nothing more is written.
    bool ok = true;
    for (size_t r = 0; r <= run; ++r) {
        if (workers[r].joinable()) workers[r].join();
        ok = ok && ch.putWhole(runs[r].text) && !runs[r].failed;
        std::string().swap(runs[r].text);
    }
    return ok;
}

bool writeModel(Channel &ch, kx_MODEL m, int formatReals) {
    const int places = m->places;
    // Components were contracted by kx_WriteModel before this, when asked.

    ToleranceAttribute tolerance;
    tolerance.set(m);

    std::string s = headerLines(m);
    if (!ch.put(s)) return false;
    for (int i = 0; i < m->comments.count; ++i) {
        s = "// ";
        s += kxi::oneLineText(kx_GetAtSDASPtr(&m->comments, i), false);
        s += '\n';
        if (!ch.put(s)) return false;
    }
    if (!ch.put(unitsLine(m)) || !ch.put(symmetryLine(m))) return false;
    BBox box;
    if (kx_GetModelBBox(m, 1, &box) && !ch.put(extentsLine(box, places))) return false;
    s = "Places: ";
    appendInt(s, places);
    s += '\n';
    if (!ch.put(viewLine(m)) || !ch.put(s) || !ch.put(layersLine(m))) return false;
    s = "DivMult: ";
    appendInt(s, m->divMult);
    s += '\n';
    if (!ch.put(s)) return false;

    if (!writeAttributeLines(ch, m)) return false;
    tolerance.restore();
    if (!ch.put("BeginModel;\n")) return false;
    const int precision = formatReals ? places : -1;
    if (!writeRecords(ch, m, precision)) return false;
    if (!ch.put("EndModel;\n")) return false;
    for (int i = 0; i < m->postLines.count; ++i) {
        s = kx_GetAtSDASPtr(&m->postLines, i) ? kx_GetAtSDASPtr(&m->postLines, i) : "";
        s += '\n';
        if (!ch.put(s)) return false;
    }
    return ch.put("\n") && ch.flush();
}

// The text of a save goes to its file's stream; every quarter
// megabyte the system is asked to start putting what was written on the
// disk, so that the flush to disk at the end waits only for the last
// piece rather than for the whole file.
struct SaveStream {
    static constexpr off_t kWritebackStep = 256 * 1024;
    FILE *f;
    off_t written = 0;
    off_t started = 0;

    static int write(void *context, const void *bytes, size_t count) {
        auto *s = static_cast<SaveStream *>(context);
        if (count == 0) return 1;
        if (std::fwrite(bytes, 1, count, s->f) != count) return 0;
        s->written += off_t(count);
        if (s->written - s->started >= kWritebackStep) {
            if (std::fflush(s->f) != 0) return 0;
            // Only a hint: where it fails, the flush at the end does it all.
            (void)::sync_file_range(::fileno(s->f), s->started, s->written - s->started, SYNC_FILE_RANGE_WRITE);
            s->started = s->written;
        }
        return 1;
    }
};

int writeToStream(FILE *f, kx_MODEL model, int formatReals, int contractComponents) {
    SaveStream stream{f};
    KXStreamWriter w{&stream, SaveStream::write};
    const int ok = kx_WriteModel(&w, model, formatReals, contractComponents);
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    return ok && flushed ? 0 : KX_ERR_DISK_WRITE;
}

} // namespace

extern "C" {

int kx_FileWriteCallback(void *context, const void *bytes, size_t count) {
    if (count == 0) return 1;
    if (!context || !bytes) return 0;
    return std::fwrite(bytes, 1, count, static_cast<FILE *>(context)) == count ? 1 : 0;
}

int kx_WriteModelAttributes(const KXStreamWriter *writer, kx_MODEL model) {
    if (!writer || !writer->write) return 0;
    if (!model) return 1;
    try {
        Channel ch(writer, 0);
        return writeAttributeLines(ch, model) && ch.flush() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int kx_WriteModel(const KXStreamWriter *writer, kx_MODEL model, int formatReals, int contractComponents) {
    if (!writer || !writer->write || !model || !kxi::kernelStarted()) return 0;
    try {
        // With component tracking on, each component is written as the
        // ObjectList that names its file, supports and prefix.
        if (contractComponents && kx_GetKernelSwitch(0)) kx_ContractModelComponents(model);
        Channel ch(writer, Channel::kModelPiece);
        return writeModel(ch, model, formatReals) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int kx_SaveModelToFile(const char *path, kx_MODEL model, int formatReals, int contractComponents) {
    if (!kxi::kernelStarted()) return KX_ERR_KERNEL_NOT_STARTED;
    if (!path || !path[0] || !model) return KX_ERR_OPEN_FILE;
    // The text goes to a temporary file beside the target, renamed over it
    // once every byte is on disk. The target itself is never opened: a FIFO
    // or a device there is refused (it could block the save for ever or
    // swallow the model), a link there is replaced and not followed, and a
    // failed write leaves the old file whole.
    try {
        kxb::ReplacingFile out(path);
        FILE *f = out.open();
        if (!f) return KX_ERR_OPEN_FILE;
        const int rc = writeToStream(f, model, formatReals, contractComponents);
        if (rc != 0) return rc;
        return out.commit() ? 0 : KX_ERR_DISK_WRITE;
    } catch (...) {
        return KX_ERR_DISK_WRITE;
    }
}

} // extern "C"
