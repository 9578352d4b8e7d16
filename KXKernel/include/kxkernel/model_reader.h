/* Reading model text: whole models from files or streams, single object
 * records, the cycle check, and older ".VZF" model files. Every error in the
 * text is reported through the read-report callback (KXCB_READ_REPORT). */
#ifndef KXKERNEL_MODEL_READER_H
#define KXKERNEL_MODEL_READER_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

#ifndef KX_STREAM_READER_DEFINED
#define KX_STREAM_READER_DEFINED
/* Read channel: read returns the number of bytes placed in buffer (at most
 * capacity), 0 at the end of the input and -1 on a read error. */
typedef struct KXStreamReader {
    void *context;
    int (*read)(void *context, char *buffer, int capacity);
} KXStreamReader;
#endif

/* Longest post line kept, and the longest value field of a record. */
enum { KX_POSTLINE_MAX = 254, KX_TEXTVALUE_MAX = 255, KX_BYTEVALUE_MAX = 256, KX_FILENAME_MAX = 259 };

/* Read function for stdio files (context is a FILE*). */
KXAPI int kx_FileReadCallback(void *context, char *buffer, int capacity);

/* Reads the model in path. Returns 0, 612 when the kernel was not started
 * (kx_AccessInit; no model), 8 when the file cannot be opened (no model),
 * or 21 when the input could not be read to its end (a read error or a
 * text that ends before "EndModel;"): the model read so far is then still
 * handed out, and must not be saved over the original. */
KXAPI int kx_LoadModelFromFile(const char *path, void *hostRef, kx_MODEL *model);

/* Reads a model from a stream. Returns 1, or 0 when the input could not be
 * read to its end (as above); the model is handed out in both cases. Before
 * kx_AccessInit it reads nothing, hands out no model and returns 0. */
KXAPI int kx_ReadModel(const KXStreamReader *reader, void *hostRef, kx_MODEL *model);

/* 1 when some object's supports lead back to it (the first such object goes
 * to *object), else 0. */
KXAPI int kx_CycleExists(kx_MODEL model, kx_OBJ *object);

/* Builds one object from its record text; null when none was built. The
 * placeholders the record created are appended to placeholders when given. */
KXAPI kx_OBJ kx_CreateObjectFromSyntax(kx_MODEL model, const char *text, SDAH *placeholders);

/* Older model text (format versions below 1.0). */
KXAPI int kx_ReadRep(kx_MODEL *model, const char *path, int *lineCount, void *hostRef);
KXAPI int kx_IsFileKXK(const char *path, int currentFormat, double *version);

KX_END_DECLS

#endif
