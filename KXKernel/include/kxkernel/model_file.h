/* Model text files (".vz2"): the write channel, the model writer and the
 * one-record text of an object. */
#ifndef KXKERNEL_MODEL_FILE_H
#define KXKERNEL_MODEL_FILE_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* The write channel of the model writer: write(context, bytes, count) returns
 * nonzero when all count bytes were written and 0 otherwise. For files the
 * context is a stdio FILE and the function kx_FileWriteCallback. */
typedef struct KXStreamWriter {
    void *context;
    int (*write)(void *context, const void *bytes, size_t count);
} KXStreamWriter;

/* Writes count bytes to the stdio file in context; 1 when all were written. */
KXAPI int kx_FileWriteCallback(void *context, const void *bytes, size_t count);

/* Writes the model as model text. formatReals nonzero writes reals with the
 * model's decimal places, 0 in full precision. 1 on success, 0 when a write or
 * an allocation failed or the kernel was not started (kx_AccessInit). */
KXAPI int kx_WriteModel(const KXStreamWriter *writer, kx_MODEL model, int formatReals,
                        int contractComponents);

/* Saves the model to path: the text goes to a temporary file beside it,
 * which then replaces the file. 0 on success, 612 when the kernel was not
 * started (kx_AccessInit; nothing is written), 8 when the file cannot be
 * created, 84 when a write failed (the original file is left as it was). */
KXAPI int kx_SaveModelToFile(const char *path, kx_MODEL model, int formatReals, int contractComponents);

/* The "Attribute:" lines of the model through the channel; 1, or 0 at the
 * first failed write. */
KXAPI int kx_WriteModelAttributes(const KXStreamWriter *writer, kx_MODEL model);

/* The object's record text. With a null buffer: the characters needed,
 * terminator included. With a buffer of at least that size: writes the record
 * and returns 0. precision -1 selects full precision, any other value the
 * model's decimal places. */
KXAPI int kx_GetObjectSyntax(kx_OBJ obj, int precision, char *buffer);

/* Line builder of a record: pieces are appended whole, a piece that would
 * pass the width starts a new line indented by indent blanks. buffer may be
 * null (only the length is counted); otherwise at most bufSize characters,
 * terminator included, are stored and the text is cut there. length counts
 * the characters produced (stored or not); column is the position on the
 * current line. */
typedef struct KXRecordLine {
    char *buffer;
    size_t bufSize;
    int32_t length;
    int32_t column;
    int32_t precision;
    int32_t sigFigures;
    double switchValue;
    int32_t width;
    int32_t indent;
} KXRecordLine;

/* Appends the object's "A:" tags, each on a new line, to the record line;
 * attributes whose definition is TEMPORARY are left out. 0, or 2 when out of
 * memory. */
KXAPI int kx_WriteObjectAttributes(kx_OBJ obj, KXRecordLine *line);

KX_END_DECLS

#endif
