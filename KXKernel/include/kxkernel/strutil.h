/* Text utilities: field splitting, trimming, the tokenizer, integer-list
 * texts, ordinals and DynStr, the kernel's growable string. Every function
 * reads and writes text the same way whatever the process locale.
 *
 * Return conventions: parsers return 0 on success or the nonzero code
 * their line states; functions that fill a caller's buffer take its size
 * and always terminate it; counts and lengths are returned as int. */
#ifndef KXKERNEL_STRUTIL_H
#define KXKERNEL_STRUTIL_H

#include "kxbase.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Splitting and trimming ---- */

/* Empties fields and appends every maximal run of non-delimiter characters;
 * *count (when given) receives the number of fields. Returns 0. */
KXAPI int kx_AParse(const char *text, char delimiter, int *count, SDAS *fields);
/* As kx_AParse, but a double quote toggles a quoted mode in which the
 * delimiter is text; quotes are never part of a field and end the field in
 * progress. Returns 1. */
KXAPI int kx_DQParse(const char *text, char delimiter, int *count, SDAS *fields);
/* Removes leading blanks; returns the new length. */
KXAPI int kx_Ltrim(char *text);
/* Removes trailing white space; returns the number of characters removed. */
KXAPI int kx_Rtrim(char *text);
/* Replaces every `from` by `to`; returns how many were replaced. */
KXAPI int kx_ChrSubs(char *text, char from, char to);

/* Longest quoted token kx_GetToken returns: the opening quote and 41 more. */
#define KX_QUOTED_TOKEN_MAX 42

/* The next token of a text. Pass the text on the first call (which sets
 * *count to 0) and NULL afterwards. The token is copied into token, which
 * holds tokenSize bytes; the copy is cut to tokenSize - 1 characters and
 * always terminated. Returns the token's full length (0 at the end), so a
 * result >= tokenSize means the copy was cut. A non-empty token adds one to
 * *count. The tokenizer state is process-wide. */
KXAPI int kx_GetToken(const char *text, char *token, size_t tokenSize, int *count);

/* Rebuilds the line (a buffer of lineSize bytes) from its blank-separated
 * words joined by single blanks, with newWord in place of every word equal
 * to oldWord; a word ending in a newline keeps it. Returns the number of
 * replacements, 0 without touching the line when the words are equal, or -1
 * (line untouched) when the rebuilt line would not fit in lineSize bytes or an
 * argument is NULL. */
KXAPI int kx_ReplaceWordInLine(char *line, size_t lineSize, const char *oldWord, const char *newWord);

/* ---- Integer lists ---- */

/* A new heap string of the integers separated by single blanks; the caller
 * frees it. NULL when out of memory. */
KXAPI char *kx_EncodeSDAItoString(const SDAI *list);
/* Splits at blanks and stores the integer value of every field; returns the
 * count. */
KXAPI int kx_DecodeSDAIfromString(const char *text, SDAI *list);
/* 0 valid and within minimum..maximum, 1 not an integer, 2 out of range,
 * 3 empty; *value (when given) receives the value in every case. */
KXAPI int kx_QualifyStringForInteger(const char *text, int minimum, int maximum, int *value);
/* 0 valid, 1 bad character, 2 bad integer, 3 bad range; the position and
 * length of the offending text go to errPos and errLen when given. */
KXAPI int kx_QualifyStringForIntList(const char *text, int maximum, int *errPos, int *errLen);

/* Most values an integer list may name in kx_ParseIntList: every single value
 * counts one and every range counts the values it spans within 0..maximum. */
#define KX_INTLIST_MAX_ITEMS 1000000
/* Fills list with the distinct values a list text such as "1, 3-5 8" names,
 * dropping negative values, values above maximum (when it is not 0) and
 * repeats; sorts ascending for sort > 0, descending for sort < 0. Returns the
 * count, or -1 with list empty when the text names more than
 * KX_INTLIST_MAX_ITEMS values or the list cannot be allocated. */
KXAPI int kx_ParseIntList(const char *text, int maximum, int sort, SDAI *list);

/* A buffer of this size holds any ordinal ("-2147483648th"). */
#define KX_ORDINAL_BUFSIZE 16
/* Writes the number and its English suffix ("1st", "12th", "22nd") into
 * buffer (bufSize bytes, cut to fit and always terminated); returns the full
 * length. */
KXAPI int kx_Ordinal(char *buffer, size_t bufSize, int number);

/* ---- Other text helpers ---- */
/* compares two texts character by character after converting both to lower case; returns the difference of
 * the first differing lowered characters, 0 when equal (used by the reader of the older model text) */
KXAPI int kx_CompareNoCase(const char *a, const char *b);
/* reverses the text in place; returns its length (used by the model writer) */
KXAPI int kx_ReverseString(char *text);
/* converts the text to upper case in place; returns it */
KXAPI char *kx_UpperCaseString(char *text);
/* for each character of the set in order, looks up its first occurrence in the text; returns the index of
 * that occurrence for the last set character that occurs, or -1 when none does (used by support-pattern
 * matching) */
KXAPI int kx_FindLastOfSet(const char *text, const char *set);

/* ---- DynStr ---- */

/* The caller owns the record, the kernel the buffer. The buffer holds
 * blockSize * blocks bytes, always zero-terminated, and
 * length + 1 <= blockSize * blocks. */
typedef struct DynStr {
    char *text;
    uint32_t blockSize;
    uint32_t blocks;
    int32_t length;
} DynStr;

/* Allocates blockSize * blocks bytes (0 blocks, or a block size of 0, count
 * as 1); returns the buffer, or NULL (record emptied) when out of memory. */
KXAPI char *kx_InitDynStr(DynStr *s, uint32_t blockSize, uint32_t blocks);
/* (DynStr): frees the buffer */
KXAPI void kx_FreeDynStr(DynStr *s);
/* (DynStr): makes the text empty and the length 0, keeping the buffer; returns the DynStr */
KXAPI DynStr *kx_DynStrEmpty(DynStr *s);
/* (DynStr, number of blocks): frees the buffer and allocates a new empty one of that many blocks (0 counts
 * as 1) of the same block size; returns the buffer */
KXAPI char *kx_DynStrClear(DynStr *s, uint32_t blocks);
/* Gives dest (initialised, or holding no buffer) a copy of src; returns the
 * length, or -1 (dest unchanged) when out of memory. */
KXAPI int kx_DynStrCpy(DynStr *dest, const DynStr *src);
/* Appends text, or puts it in front when prepend is nonzero, growing the
 * buffer by whole blocks; returns the new length, or -1 (text unchanged) when
 * out of memory or the length would pass 2^31 - 2. */
KXAPI int kx_DynStrCat(DynStr *s, const char *text, int prepend);
/* (DynStr): the length */
KXAPI int kx_DynStrLen(const DynStr *s);
/* (DynStr): the text pointer (valid until the next growth) */
KXAPI char *kx_DynStrPtr(const DynStr *s);

/* (buffer size, buffer): the date and time "%d-%b-%Y  %H:%M:%S" with
 * English month names (21 characters); empty when the buffer is too small.
 * The number of characters written. */
KXAPI int kx_DateTime(int size, char *buf);
/* (text or null): a fixed stamp that kx_DateTime gives from now on (at most
 * 31 characters), for reproducible files; null returns to the clock. */
KXAPI void kx_SetDateTimeStamp(const char *stamp);

KX_END_DECLS

#endif
