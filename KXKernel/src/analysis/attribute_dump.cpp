// The attribute dump of a model: its attribute definitions as the model file
// writes them, then every object that has attributes with its tags.
#include "kxkernel/analysis.h"
#include "kxkernel/attributes.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/replacing_file.h"

extern "C" {

int kx_DumpAttributes(kx_MODEL model, const char *path) {
    if (!model || !path) return 0;
    kxb::ReplacingFile out(path);
    FILE *f = out.open();
    if (!f) return 0;
    char date[64], title[264] = {0};
    kx_DateTime(22, date);
    kx_GetModelTitle(model, title);
    bool ok = std::fprintf(f, "Dump Attributes -- %s\nModel: %s\n\nAttribute definitions:\n", date, title) > 0;
    KXStreamWriter writer{f, kx_FileWriteCallback};
    ok = kx_WriteModelAttributes(&writer, model) && ok;
    ok = std::fputs("\n", f) >= 0 && ok;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o && ok; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectAttrCount(o) <= 0) continue;
        char name[128] = {0};
        kx_GetObjectFullName(o, name);
        const int32_t start = int32_t(std::strlen(name));
        // The tags' length first, then the tags after the name.
        KXRecordLine count{nullptr, 0, start, start, -1, 10, 0, 72, 4};
        if (kx_WriteObjectAttributes(o, &count) != 0) {
            ok = false;
            break;
        }
        std::vector<char> buf(size_t(count.length) + 1, '\0');
        std::memcpy(buf.data(), name, size_t(start));
        KXRecordLine line{buf.data(), buf.size(), start, start, -1, 10, 0, 72, 4};
        kx_WriteObjectAttributes(o, &line);
        ok = std::fputs(buf.data(), f) >= 0 && std::fputs("\n", f) >= 0;
    }
    return ok && out.commit() ? 1 : 0;
}

} // extern "C"
