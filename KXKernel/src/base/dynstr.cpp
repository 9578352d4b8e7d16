// DynStr: a zero-terminated text in a heap buffer that grows by whole blocks.
#include "kxkernel/strutil.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A block size of 0 counts as 1, so the divisions in kx_DynStrCat never divide by zero.
uint32_t blockSizeOf(const DynStr *s) { return s->blockSize ? s->blockSize : 1; }

// Bytes of `blocks` blocks, or 0 when that would not fit a size_t.
size_t bytesFor(uint32_t blockSize, uint64_t blocks) {
    // Callers pass at most UINT32_MAX blocks, so the 64-bit product cannot wrap and only the
    // size_t limit needs a test.
    const uint64_t b = uint64_t(blockSize) * blocks;
    return (b == 0 || b > SIZE_MAX) ? 0 : size_t(b);
}

void setEmpty(DynStr *s) {
    s->text = nullptr;
    s->blocks = 0;
    s->length = 0;
}

// A fresh empty buffer of `blocks` blocks (0 counts as 1) in place of none.
char *allocate(DynStr *s, uint32_t blocks) {
    if (blocks == 0) blocks = 1;
    const size_t bytes = bytesFor(s->blockSize, blocks);
    char *p = bytes ? static_cast<char *>(std::malloc(bytes)) : nullptr;
    if (!p) {
        setEmpty(s);
        return nullptr;
    }
    p[0] = '\0';
    s->text = p;
    s->blocks = blocks;
    s->length = 0;
    return p;
}

} // namespace

// The old text pointer is overwritten, not freed, so a DynStr that already holds a buffer must go
// through kx_FreeDynStr or kx_DynStrClear instead.
char *kx_InitDynStr(DynStr *s, uint32_t blockSize, uint32_t blocks) {
    if (!s) return nullptr;
    s->blockSize = blockSize ? blockSize : 1;
    return allocate(s, blocks);
}

void kx_FreeDynStr(DynStr *s) {
    if (!s) return;
    std::free(s->text);
    setEmpty(s);
}

// Keeps the buffer and its block count, so the next text can be written without a new allocation.
DynStr *kx_DynStrEmpty(DynStr *s) {
    if (!s) return nullptr;
    if (s->text) s->text[0] = '\0';
    s->length = 0;
    return s;
}

// Unlike kx_DynStrEmpty, this gives up the old buffer for one of the requested size. If that
// cannot be had, the result is null and s holds no buffer.
char *kx_DynStrClear(DynStr *s, uint32_t blocks) {
    if (!s) return nullptr;
    std::free(s->text);
    s->blockSize = blockSizeOf(s);
    return allocate(s, blocks);
}

// The new buffer is made before the old one is freed, so a failed copy returns -1 with dest
// unchanged. dest takes over the block size and the full capacity of src, not just the room its
// text needs.
int kx_DynStrCpy(DynStr *dest, const DynStr *src) {
    if (!dest || !src) return -1;
    if (dest == src) return src->length;
    char *p = nullptr;
    if (src->text) {
        const size_t bytes = bytesFor(blockSizeOf(src), src->blocks);
        if (!bytes || !(p = static_cast<char *>(std::malloc(bytes)))) return -1;
        std::memcpy(p, src->text, size_t(src->length) + 1);
    }
    std::free(dest->text);
    dest->text = p;
    dest->blockSize = src->blockSize;
    dest->blocks = p ? src->blocks : 0;
    dest->length = p ? src->length : 0;
    return dest->length;
}

int kx_DynStrCat(DynStr *s, const char *text, int prepend) {
    if (!s) return -1;
    if (!text || !*text) return s->length;
    const size_t add = std::strlen(text);
    const size_t old = s->text ? size_t(s->length) : 0;
    if (add > size_t(INT32_MAX) - 1 - old) return -1;
    const size_t n = old + add;
    const uint32_t bs = blockSizeOf(s);
    // The extra block leaves room for the terminator: with blocks of 16 bytes, 15 characters need
    // 15 / 16 + 1 = 1 block, while 16 characters need 2.
    const uint64_t need = uint64_t(n / bs) + 1;

    // The text may lie inside our own buffer, which growing could move.
    const bool inside = s->text && text >= s->text && text < s->text + old + 1;
    const size_t offset = inside ? size_t(text - s->text) : 0;
    if (!s->text || s->blocks < need) {
        if (need > UINT32_MAX) return -1;
        const size_t bytes = bytesFor(bs, need);
        void *p = bytes ? std::realloc(s->text, bytes) : nullptr;
        if (!p) return -1;
        if (!s->text) static_cast<char *>(p)[0] = '\0';
        s->text = static_cast<char *>(p);
        s->blockSize = bs;
        s->blocks = uint32_t(need);
        if (inside) text = s->text + offset;
    }
    if (prepend) {
        // Only the old characters move, without their terminator, which is written again at n
        // below. Prepending the tail "c" of "abc" (offset 2, add 1) moves the text up by one, so
        // the "c" is then read at 1 + 2 = 3 and the result is "cabc".
        std::memmove(s->text + add, s->text, old);
        // Text taken from our own buffer has moved up with it.
        std::memmove(s->text, inside ? s->text + add + offset : text, add);
    } else {
        std::memmove(s->text + old, text, add);
    }
    s->text[n] = '\0';
    s->length = int32_t(n);
    return s->length;
}

int kx_DynStrLen(const DynStr *s) { return s ? s->length : 0; }
char *kx_DynStrPtr(const DynStr *s) { return s ? s->text : nullptr; }
