/* Undo and redo journal. Each model has two journal files, one for undo and
 * one for redo, created in a private folder while the journal is on. A host
 * opens a transaction, makes its changes and closes it; the setters journal
 * the state they overwrite. Undo plays the newest transaction back through
 * the same setters, which journal what they overwrite for redo.
 *
 * Results: 1 for success (also when the journal is off or suspended), 0 for
 * failure. An internal error (a refused request, a journal that cannot be
 * read back) shuts the journal down for the process and is reported through
 * host callback 13 (KXCB_UNDO_ERROR) with its text. A journal file that
 * cannot be written (a full disk) does not shut it down: the transaction is
 * dropped and both journals are emptied, the model keeps every change, and
 * callback 13 reports it. */
#ifndef KXKERNEL_UNDO_H
#define KXKERNEL_UNDO_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Host operation records: the kernel raises callback 9 with a writer while a
 * transaction records the host's data (kx_UndoLogForeignOp) and callback 10
 * with a reader when it plays the record back. Every function returns 1 when
 * done, 0 on failure; the host sets result (nonzero for success). */
typedef struct KXForeignWriter {
    kx_MODEL model;
    int tag;
    int (*putInt)(int value);
    int (*putDouble)(double value);
    int (*putText)(const char *text);
    int (*putObject)(kx_OBJ obj);
    int (*putBytes)(const void *bytes, int count);
    int result;
} KXForeignWriter;

typedef struct KXForeignReader {
    kx_MODEL model;
    int tag;
    int (*getInt)(int *value);
    int (*getDouble)(double *value);
    int (*getBytes)(int count, void *buffer);
    int (*getObject)(kx_MODEL model, kx_OBJ *obj);
    int (*getBytes2)(int count, void *buffer);
    int result;
} KXForeignReader;

/* (on): switches the journal on (fresh journal files for every model) or off (files closed and deleted); 1
 * when it was on before, else 0. Nothing changes once it has shut down */
KXAPI int kx_UndoEnable(int on);
/* (on): sets or clears the suspension; the previous suspended state */
KXAPI int kx_UndoSuspend(int on);
/* (model, description or null, its length, hidden flag, id out): opens a transaction; 1 or 0 */
KXAPI int kx_UndoStartTransaction(kx_MODEL model, const void *description, int length, int hidden, int *id);
/* (model, id): closes the open transaction; 1 or 0 */
KXAPI int kx_UndoEndTransaction(kx_MODEL model, int id);
KXAPI int kx_UndoIsTransacting(kx_MODEL model);
KXAPI int kx_UndoIsUndoing(kx_MODEL model);
KXAPI int kx_UndoIsRedoing(kx_MODEL model);
/* (model, id out, has-records out): with a transaction open its id and 1 when it holds records, else 0;
 * without: 0 and 1. Returns 1 */
KXAPI int kx_UndoGetStatus(kx_MODEL model, int *id, int *hasRecords);
/* (model, visible): rewrites the hidden flag of the newest undo transaction; 1, or 0 when a transaction is
 * open, there is none, or the file cannot be read or written */
KXAPI int kx_UndoSetLastTransVisibility(kx_MODEL model, int visible);
/* (model): closes an open transaction and empties both journals; 1 */
KXAPI int kx_UndoReset(kx_MODEL model);
/* (model, undo length out, undo buffer, redo length out, redo buffer; each may be null): the description of
 * the newest visible transaction of each journal (length 0 when none); 1, 0 inside a transaction */
KXAPI int kx_UndoGetInfo(kx_MODEL model, int *undoLength, void *undoBuffer, int *redoLength, void *redoBuffer);
/* (model, tag): journals a host operation through callback 9; 1 or 0 */
KXAPI int kx_UndoLogForeignOp(kx_MODEL model, int tag);
/* (model): plays back the newest visible undo transaction with the hidden ones above it; 1 or 0 */
KXAPI int kx_Undo(kx_MODEL model);
/* (model): plays back the newest redo transaction with the hidden ones above it; 1 or 0 */
KXAPI int kx_Redo(kx_MODEL model);
/* (model, discard): plays back exactly one undo transaction; with discard the redo transaction it made is
 * dropped again, leaving the redo journal as it was before; 1 or 0 */
KXAPI int kx_UndoLast(kx_MODEL model, int discard);
/* (object, code, extra): journals an object change (code 2: extra is the new name; 10 to 12: the attribute
 * definition); 1 or 0 */
KXAPI int kx_UndoLogObjectChange(kx_OBJ obj, int code, const void *extra);
/* (model, code): journals a model change of codes 16 to 27; 1 or 0 */
KXAPI int kx_UndoLogModelChange(kx_MODEL model, int code);

/* Object state streams. The context's transfer function writes (direction 0) or reads (nonzero) exactly
 * count bytes and returns nonzero on success. */
typedef struct KXStreamContext {
    int32_t direction;
    void *user;
    int (*transfer)(void *user, void *buffer, int count);
} KXStreamContext;

/* (context, model, place of a handle): writing streams the object at the place; reading creates an object
 * in the model from the stream (appended to the model, journalled as created, linked to its supports,
 * reported with callback 3) and stores its handle at the place. 1, or 0 when a transfer fails or the stream
 * names an attribute that the model has not registered */
KXAPI int kx_StreamObject(KXStreamContext *ctx, kx_MODEL model, kx_OBJ *place);
/* (context, object): the common head of an object's stream, the first step of every class stream: the flag
 * word (AND 0xF0007F7F), the 17 name bytes, the layer byte, the remark, the integers, the SDARS, the strings,
 * the dependents, the error code and details, the id and the list sizes. Reading is refused for an object
 * linked into a model (whole objects are read with kx_StreamObject). 1, or 0 when a transfer fails */
KXAPI int kx_StreamObjectBase(KXStreamContext *ctx, kx_OBJ obj);

KX_END_DECLS

#endif
