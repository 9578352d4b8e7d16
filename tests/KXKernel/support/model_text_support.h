// Model text helpers of the reader's tests: reading a text through the
// stream reader, writing a model into a text, and the log of read reports.
#ifndef KXKERNEL_TESTS_MODEL_TEXT_H
#define KXKERNEL_TESTS_MODEL_TEXT_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"

namespace kxtest {

// Feeds model text to the kernel's reader from a string, collects the writer's output into a
// string, and keeps copies of the read reports. A read runs through a callback that advances a
// position in the source text until nothing is left. Reports go to one list shared by the whole
// process, so install() has to run before the read whose reports are wanted; it also drops those
// of earlier reads.
struct ReportCopy {
    int kind, error, line, tokens;
    std::string t1, t2, t3, lineText;
    // These tell a null text from an empty one, since both are stored as an empty string.
    bool has1, has2, has3;
};

struct ReportLog {
    static std::vector<ReportCopy> &all() {
        static std::vector<ReportCopy> v;
        return v;
    }
    static void record(void *arg) {
        auto *r = static_cast<KXReadReport *>(arg);
        // The texts are copied into strings, so the log does not rely on the report's pointers
        // after the callback returns.
        all().push_back({r->kind, r->error, r->line, r->tokens, r->text1 ? r->text1 : "", r->text2 ? r->text2 : "",
                         r->text3 ? r->text3 : "", r->lineText ? r->lineText : "", r->text1 != nullptr,
                         r->text2 != nullptr, r->text3 != nullptr});
    }
    static void install() {
        all().clear();
        kx_SetCallback(KXCB_READ_REPORT, record);
    }
    static std::vector<int> codes() {
        std::vector<int> c;
        for (auto &r : all()) c.push_back(r.error);
        return c;
    }
    static std::string dump() {
        std::string s;
        for (auto &r : all())
            s += "kind " + std::to_string(r.kind) + " code " + std::to_string(r.error) + " line " +
                 std::to_string(r.line) + " [" + r.t1 + "|" + r.t2 + "|" + r.t3 + "] tokens " +
                 std::to_string(r.tokens) + " line text '" + r.lineText + "'\n";
        return s;
    }
};

// A reader over a text in memory, handing out at most `block` bytes a call
// and failing with -1 after `failAfter` bytes when that is not negative.
struct TextSource {
    std::string text;
    size_t pos = 0;
    size_t block = 8192;
    long failAfter = -1;
    static int read(void *ctx, char *buf, int cap) {
        auto *s = static_cast<TextSource *>(ctx);
        // The failure comes on the call after the allowed bytes were handed out. With failAfter 10
        // and block 8 the calls return 8, 2 and then -1.
        if (s->failAfter >= 0 && s->pos >= size_t(s->failAfter)) return -1;
        // At the end of the text the last term is 0, so the call returns 0 bytes.
        size_t n = std::min({size_t(cap), s->block, s->text.size() - s->pos});
        if (s->failAfter >= 0) n = std::min(n, size_t(s->failAfter) - s->pos);
        std::memcpy(buf, s->text.data() + s->pos, n);
        s->pos += n;
        return int(n);
    }
};

inline kx_MODEL readText(const std::string &text, int *result = nullptr, size_t block = 8192) {
    // The source lives on this stack frame, so the reader can use it only during the call below.
    TextSource src{text, 0, block, -1};
    KXStreamReader rd{&src, TextSource::read};
    kx_MODEL m = nullptr;
    const int rc = kx_ReadModel(&rd, nullptr, &m);
    if (result) *result = rc;
    return m;
}

inline int appendText(void *ctx, const void *bytes, size_t count) {
    static_cast<std::string *>(ctx)->append(static_cast<const char *>(bytes), count);
    return 1;
}

inline std::string writeText(kx_MODEL m, int formatReals = 0) {
    std::string out;
    KXStreamWriter w{&out, appendText};
    // A failed write yields a marker text instead of an empty one, so a comparison with expected
    // text shows the cause.
    if (!kx_WriteModel(&w, m, formatReals, 0)) return "<write failed>";
    return out;
}

} // namespace kxtest

#endif
