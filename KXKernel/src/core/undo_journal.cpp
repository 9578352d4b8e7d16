// Undo and redo journal. Every model has an undo and a redo journal file,
// made in a private folder and unlinked with it right after opening, so that
// it lives as long as its open file and no longer. A transaction is a header, its
// records and a trailer; each record holds the state before a change and
// links to the record before it, so that playback walks a transaction from
// its newest record back. Playback restores through the ordinary setters,
// which journal what they overwrite into the other journal. All numbers are
// little-endian 32-bit integers and 8-byte doubles.
//
// A journal that cannot be written (a full disk) does not shut the journal
// down: the transaction that failed is dropped, both journals are emptied so
// that nothing inconsistent can be played back, and the host is told through
// callback 13. The model keeps every change; the call that met the failure
// answers 0, and so does the next undo or redo, which has nothing left to
// play. Refused requests and journals that cannot be read back shut the
// journal down for the process.
//
// A dependents list is journalled whole once per object and transaction:
// playback runs a transaction from its newest record back, so the list as
// it stood before the transaction's first change of it is the one that
// comes back, and the journal grows with the changes, not with the changes
// times the lengths of the lists they touch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/class_records.h"
#include "core/object_stream.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/undo.h"

namespace {

using kxi::StreamIO;

// File positions start at 0, so a negative number can stand for "no transaction" or "no earlier
// record". As a link it ends the walk in playOne, and Reader::seek refuses it like any position
// below zero.
constexpr int32_t kNone = -999;
// First word of a transaction and of its trailer. readHeader and readTrailer compare them before
// using what follows, so a wrong position is noticed instead of being played back.
constexpr int32_t kHeaderCode = 1034;
constexpr int32_t kTrailerCode = 2034;
// The largest journal: its positions and the trailer after them fit 32 bits.
constexpr int64_t kMostJournalBytes = int64_t(INT32_MAX) - 64;

// Flag word: 1 switched off, 2 suspended, 4 shut down.
uint32_t gFlags = 1;
constexpr uint32_t kShutDown = 4; // the value of the flag word after an internal error
// Shared by all models, so two open transactions have different ids. A transaction dropped for
// being empty has used up its id too.
int32_t gNextId = 1;

// Once-bits of the object codes in the object's flag word.
constexpr uint32_t kAllBits = 268402688u;
// Gives the flag bits that mark an object as already recorded in the open transaction for this
// kind of change. Codes that answer 0, such as a destruction or an attribute change, are recorded
// each time they are logged.
uint32_t onceBits(int code) {
    switch (code) {
    case kxi::kUndoCreated:
        return 32768u;
    case kxi::kUndoName:
        return 131072u;
    case kxi::kUndoColour:
        return 262144u;
    case kxi::kUndoVisibility:
        return 524288u;
    case kxi::kUndoLayer:
        return 1048576u;
    case kxi::kUndoLocked:
        return 2097152u;
    case kxi::kUndoUIFlag:
        return 67108864u;
    case kxi::kUndoRemark:
        return 4194304u;
    case kxi::kUndoUnitWt:
        return 8388608u;
    case kxi::kUndoSupports:
        return 16777216u;
    case kxi::kUndoDependents:
        return 33554432u;
    case kxi::kUndoContent:
        // Bits 18 to 27: those of colour up to the UI flag, plus bit 27, which no other code sets.
        // After a content record a colour change finds its bit set and is skipped, while separate
        // colour, layer and remark records together still lack bit 27, so a later content change
        // is recorded.
        return 268173312u;
    default:
        return 0;
    }
}

// Indexed by the message number given to shutDown, so the order matters: 0 is the foreign
// operation, 3 the object, 4 the model, 8 the information request. A negative number shuts down
// without a message.
const char *const kMessages[] = {"Foreign operation not inside an Undo transaction.",
                                 "Undo request while inside transaction.",
                                 "Redo request while inside transaction.",
                                 "Object operation not inside an Undo transaction.",
                                 "Model operation not inside an Undo transaction.",
                                 "No nested Undo transactions allowed.",
                                 "End-transaction without begin-transaction.",
                                 "Id for end-ransaction does not match that of vegin-transaction.",
                                 "Undo info request while inside transaction."};

// One journal file and the positions that make sense of it. Transactions lie end to end from
// position 0 to writePos; whatever lies beyond writePos counts for nothing and is overwritten by
// the next transaction.
struct Journal {
    FILE *f = nullptr;
    // Header of the newest transaction, the open one included. The trailer position below changes
    // only when a transaction closes with records in it.
    int32_t topHeader = kNone;
    int32_t topTrailer = kNone;
    // Start of the newest record, from which playback sets out. startTx sets it to kNone, so the
    // first record of a transaction links to nothing.
    int32_t lastRecord = kNone;
    // Where the next transaction will start: just after the newest trailer. It stays put while a
    // transaction is open, so dropping an empty one needs no file work.
    int32_t writePos = 0;
    int32_t id = 0;
    int32_t count = 0;
    int32_t kind = 0; // 0 undo, 1 redo
    // Hidden flag that playback reads to decide whether to go on. popTop fills it differently for
    // the undo and the redo journal.
    int32_t hidden = 0;
    int64_t pos = 0; // write position inside the open transaction
    // State before the open transaction, for dropping it when it is empty.
    int32_t prevHeader = kNone, prevLast = kNone, prevHidden = 0;
};

// Everything the journal keeps for one model. At most one transaction is open at a time, in either
// journal, and cur tells which journal takes the records.
struct ModelJournal {
    Journal undo, redo;
    // The undo journal except during an undo, when playback writes what it overwrites into the
    // redo journal. endTx sets it back.
    Journal *cur = nullptr;
    bool open = false;
    // One bit for each model code already recorded in the open transaction, the counterpart for
    // models of the once-bits in an object's flags.
    uint32_t mask = 0;
    // The objects that carry once-bits, kept so that the bits can be cleared when the transaction
    // ends. clearLoggedBits writes to each of them, so an object must leave this set before its
    // memory is freed.
    std::unordered_set<kx_OBJ> logged;
    // Objects whose dependents list the open transaction holds already.
    std::unordered_set<kx_OBJ> depsLogged;
    bool undoing = false, redoing = false;
    // Set by the first write that fails. From then on writeBytes refuses further bytes, so callers
    // may ignore single results; endTx looks at the flag and drops the transaction.
    bool writeFailed = false;
    // A failed write cleared the history; no transaction was recorded since.
    bool historyLost = false;
};

// Null for a null model and for a model without a journal, so callers can test the result alone.
// The pointer is dead after shutDown or destroyJournal: ask again after any call that may lead
// there.
ModelJournal *journalOf(kx_MODEL m) { return m ? static_cast<ModelJournal *>(m->undo.journal) : nullptr; }

// ---- Private folder and files ----

// A journal file has no name while it is in use: it is made in a private
// folder of its own (mkdtemp, 0700; mkstemps, 0600), and file and folder are
// removed at once, the open file staying. Whatever way the process ends, a
// kill included, nothing of the journal is left behind.
bool openFile(Journal &j, const char *suffix) {
    const char *base = std::getenv("TMPDIR");
    std::string dir = std::string(base && base[0] ? base : "/tmp") + "/kxundo-XXXXXX";
    // mkdtemp and mkstemps write the name they chose over the X's, so each needs a writable,
    // zero-ended buffer of its own.
    std::vector<char> dbuf(dir.begin(), dir.end());
    dbuf.push_back('\0');
    if (!::mkdtemp(dbuf.data())) return false;
    std::string tmpl = std::string(dbuf.data()) + "/XXXXXX" + suffix;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // The suffix follows the X's, and mkstemps has to be told its length to find them: 3 for
    // "kxu".
    const int fd = ::mkstemps(buf.data(), int(std::strlen(suffix)));
    // The file goes first because rmdir removes empty folders only. The open descriptor keeps the
    // data reachable until it is closed.
    if (fd >= 0) ::unlink(buf.data());
    ::rmdir(dbuf.data());
    if (fd < 0) return false;
    j.f = ::fdopen(fd, "w+b");
    // fdopen leaves the descriptor open when it fails, so it has to be closed here.
    if (!j.f) {
        ::close(fd);
        return false;
    }
    return true;
}

// May be called on a journal that was not opened or is closed already; createJournal relies on
// this when the first or second file cannot be made.
void closeFile(Journal &j) {
    if (j.f) std::fclose(j.f);
    j.f = nullptr;
}

// Forgets all transactions but keeps the file open for new ones. Also called by popTop once the
// last transaction has been played, which gives the disk space back.
void emptyJournal(Journal &j) {
    j.topHeader = j.topTrailer = j.lastRecord = kNone;
    j.writePos = 0;
    j.hidden = 0;
    if (j.f) {
        // Buffered bytes are pushed out before the file is cut, so that they do not land in it
        // afterwards. Clearing the error mark matters after a full disk: endTx tests ferror and
        // would otherwise fail the next transaction as well.
        std::fflush(j.f);
        std::clearerr(j.f);
        if (::ftruncate(::fileno(j.f), 0) != 0) { /* the positions alone make it empty */
        }
        std::rewind(j.f);
    }
}

// Ends the "already recorded" state for all objects, so that the next transaction records their
// first change afresh. It must run before the set is forgotten, or the bits would stay and later
// changes would go unrecorded.
void clearLoggedBits(ModelJournal *mj) {
    for (kx_OBJ o : mj->logged)
        o->flags &= ~kAllBits;
    mj->logged.clear();
    mj->depsLogged.clear();
}

// Clears the once-bits before the journal goes, since they live in the objects and would outlast
// it.
void destroyJournal(kx_MODEL m) {
    ModelJournal *mj = journalOf(m);
    if (!mj) return;
    clearLoggedBits(mj);
    closeFile(mj->undo);
    closeFile(mj->redo);
    delete mj;
    m->undo.journal = nullptr;
}

// Turns the journal off for the whole process, not just for m: every model loses its journal.
// Callers must not touch a ModelJournal pointer afterwards. The host is told first, while the
// journals still stand.
void shutDown(kx_MODEL m, int message) {
    if (message >= 0 && m) {
        char text[1400];
        std::snprintf(
            text, sizeof text,
            "KXK Undo/Redo, model 0x%llx (%s):\n%s\nThis message indicates that an unexpected problem has "
            "occured with the Undo/Redo mechanism. This message has been included for debugging "
            "purposes. Please attempt to reproduce this message and report to Norvane the steps that "
            "resulted in its display. You will need to save your work, exit the program, and restart "
            "the program in order to reenable the Undo/Redo mechanism and to reproduce the message. In "
            "some cases, we are aware of the problem and can provide you with a workaround.",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m)), m->fileName, kMessages[message]);
        kxi::invokeCallback(KXCB_UNDO_ERROR, text);
    }
    const SDAP &models = kxi::state().models;
    for (int i = 0; i < models.count; ++i)
        destroyJournal(static_cast<kx_MODEL>(models.data[i]));
    // Replaces the whole word, so the switched-off and suspended bits go too. This is why other
    // functions can test for equality with 4; undoKernelStarted sets the word anew.
    gFlags = kShutDown;
}

// Gives the model both files or neither. A model that has a journal keeps it, history included, so
// calling this twice does no harm.
bool createJournal(kx_MODEL m) {
    if (journalOf(m)) return true;
    auto *mj = new (std::nothrow) ModelJournal;
    if (!mj) return false;
    mj->redo.kind = 1;
    if (!openFile(mj->undo, "kxu") || !openFile(mj->redo, "kxr")) {
        closeFile(mj->undo);
        closeFile(mj->redo);
        delete mj;
        return false;
    }
    mj->cur = &mj->undo;
    m->undo.journal = mj;
    return true;
}

// ---- Writing ----

struct WriteCtx {
    // Kept beside the journal because the failure flag belongs to the model's journal as a whole,
    // not to one file.
    ModelJournal *mj;
    Journal *j;
};

// The single way bytes enter a journal. It moves pos on only after a full write, so pos is the
// place where the next byte belongs as long as nothing has failed.
int writeBytes(void *user, void *buf, int n) {
    auto *w = static_cast<WriteCtx *>(user);
    // After one failure nothing more is written: a later write that happened to succeed would
    // leave a gap in the records.
    if (w->mj->writeFailed || !w->j->f) return 0;
    // Positions are 32-bit: a journal that would pass them fails as a full
    // disk does.
    if (n < 0 || w->j->pos + n > kMostJournalBytes) {
        w->mj->writeFailed = true;
        return 0;
    }
    if (std::fwrite(buf, 1, size_t(n), w->j->f) != size_t(n)) {
        w->mj->writeFailed = true;
        return 0;
    }
    w->j->pos += n;
    return 1;
}

// The members point at one another (ctx at wc, io at ctx) and are set up in the order they are
// declared. Keep that order, and do not copy or move a Writer, or the copy would still point into
// the first one.
struct Writer {
    WriteCtx wc;
    KXStreamContext ctx;
    StreamIO io;
    Writer(kx_MODEL m, ModelJournal *mj, Journal *j) : wc{mj, j}, ctx{0, &wc, writeBytes}, io{&ctx, m} {}
};

int readBytes(void *user, void *buf, int n) {
    return std::fread(buf, 1, size_t(n), static_cast<FILE *>(user)) == size_t(n) ? 1 : 0;
}

// Reads from the same stream that the Writer uses. Anything still buffered has to be flushed
// before a Reader looks at the file, since seek measures the file itself.
struct Reader {
    KXStreamContext ctx;
    StreamIO io;
    Journal *j;
    Reader(kx_MODEL m, Journal *jj) : ctx{1, jj->f, readBytes}, io{&ctx, m}, j(jj) {}
    bool seek(int64_t at) {
        if (at < 0 || std::fseek(j->f, long(at), SEEK_SET) != 0) return false;
        struct stat st {};
        if (::fstat(::fileno(j->f), &st) != 0) return false;
        // The bytes from here to the end of the file, which bounds the counts read later: in a
        // file of 500 bytes, a seek to 420 leaves 80. A position past the end gives a negative
        // number and fails.
        io.left = int64_t(st.st_size) - at;
        return io.left >= 0;
    }
};

// Opens a transaction in j at writePos and writes its header: five 32-bit numbers and the
// description. With a description of 4 bytes at position 0, the first record starts at 24. Write
// errors do not show in the result; they wait in writeFailed for endTx.
bool startTx(kx_MODEL m, ModelJournal *mj, Journal &j, const std::string &desc, int hidden) {
    // Saved because endTx has to put them back when the transaction turns out to hold no records.
    j.prevHeader = j.topHeader;
    j.prevLast = j.lastRecord;
    j.prevHidden = j.hidden;
    // C also asks for a repositioning between reading and writing on one stream, and a Reader may
    // have used this one last.
    if (std::fseek(j.f, j.writePos, SEEK_SET) != 0) return false;
    j.pos = j.writePos;
    j.topHeader = j.writePos;
    j.id = gNextId++;
    j.count = 0;
    j.lastRecord = kNone;
    j.hidden = hidden ? 1 : 0;
    mj->cur = &j;
    mj->open = true;
    mj->mask = 0;
    mj->logged.clear();
    mj->depsLogged.clear();
    mj->writeFailed = false;
    Writer w(m, mj, &j);
    // The link to the trailer before it is what lets popTop and kx_UndoGetInfo step from one
    // transaction to an older one.
    int32_t code = kHeaderCode, id = j.id, hid = j.hidden, prev = j.topTrailer, n = int32_t(desc.size());
    w.io.i32(code) && w.io.i32(id) && w.io.i32(hid) && w.io.i32(prev) && w.io.i32(n) &&
        w.io.raw(const_cast<char *>(desc.data()), n);
    return true;
}

// Drops the open transaction and empties both journals after a failed
// write; the host hears of it through callback 13.
void dropAfterFailedWrite(kx_MODEL m, ModelJournal *mj) {
    // All state is reset before the host is called, so a host that asks about the journal from
    // inside the callback finds no open transaction and two empty journals.
    clearLoggedBits(mj);
    mj->open = false;
    mj->mask = 0;
    mj->writeFailed = false;
    mj->historyLost = true;
    emptyJournal(mj->undo);
    emptyJournal(mj->redo);
    mj->cur = &mj->undo;
    char text[700];
    std::snprintf(text, sizeof text,
                  "KXK Undo/Redo, model 0x%llx (%s):\nThe undo journal could not be written (the disk may be "
                  "full). The model keeps every change; the undo and redo history has been cleared.",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m)), m->fileName);
    kxi::invokeCallback(KXCB_UNDO_ERROR, text);
}

// Closes the open transaction of the current journal. Returns false after a
// failed write (the transaction is then dropped).
bool endTx(kx_MODEL m, ModelJournal *mj, bool emptyRedo) {
    // Taken before cur is set back to the undo journal, because during an undo this is the redo
    // journal.
    Journal &j = *mj->cur;
    clearLoggedBits(mj);
    mj->mask = 0;
    mj->open = false;
    // Tested before the record count, since the header alone may have failed to reach the disk in
    // a transaction without records.
    if (mj->writeFailed) {
        dropAfterFailedWrite(m, mj);
        return false;
    }
    // The trailer starts where the records stop and takes 12 bytes: records ending at 300 put it
    // there and the next transaction at 312.
    if (j.count > 0) {
        const int64_t trailer = j.pos;
        Writer w(m, mj, &j);
        int32_t code = kTrailerCode, h = j.topHeader, l = j.lastRecord;
        w.io.i32(code) && w.io.i32(h) && w.io.i32(l);
        // fwrite may only fill a buffer, so a full disk can show for the first time here. Without
        // the flush the transaction would count as kept although its bytes are not in the file.
        if (std::fflush(j.f) != 0 || std::ferror(j.f)) mj->writeFailed = true;
        if (mj->writeFailed || trailer > INT32_MAX - 64) {
            dropAfterFailedWrite(m, mj);
            return false;
        }
        j.topTrailer = int32_t(trailer);
        j.writePos = int32_t(j.pos);
        mj->historyLost = false;
        // A new visible change makes the redo history obsolete. A hidden transaction leaves it
        // alone, and playback passes false because it manages both journals itself.
        if (emptyRedo && !j.hidden && j.kind == 0) emptyJournal(mj->redo);
    } else {
        // No records: the journal goes back to what it was. writePos has not moved, so the next
        // transaction writes over the unused header.
        j.topHeader = j.prevHeader;
        j.lastRecord = j.prevLast;
        j.hidden = j.prevHidden;
    }
    mj->cur = &mj->undo;
    return true;
}

// Starts a record: the code, the object reference for codes 3 to 15.
int32_t beginRecord(Writer &w, Journal &j, int code, kx_OBJ o) {
    // The start of the record before this one, handed back so that endRecord can write it as the
    // link. For records starting at 24 and 60, the first links to kNone and the second to 24.
    const int32_t prev = j.lastRecord;
    j.count += 1;
    j.lastRecord = int32_t(j.pos);
    int32_t c = code;
    w.io.i32(c);
    if (code >= kxi::kUndoColour && code <= kxi::kUndoContent) w.io.objRef(o);
    return prev;
}

// The link comes last, so playback finds it only by reading the payload to its exact end. Any
// change to what a payload writes must be matched in the restoring code.
void endRecord(Writer &w, int32_t prev) { w.io.i32(prev); }

// Writes each item as a kind byte followed by a reference when the lowest bit of the kind is set,
// else by a double. The list sizes follow, or a count of 0 when the object has none.
bool writeSups(StreamIO &io, kx_OBJ o) {
    int32_t n = o->sups.reals + o->sups.supports;
    if (!io.i32(n)) return false;
    for (int i = 0; i < n; ++i) {
        s_RealSupItem &it = o->sups.items[i];
        uint8_t kind = it.kind;
        if (!io.u8(kind)) return false;
        if (kind & 1 ? !io.objRef(it.value.obj) : !io.f64(it.value.real)) return false;
    }
    int32_t *sizes = kxi::objListSizes(o);
    int32_t lists = (sizes && o->type >= 0) ? kx_NVLLists(o->type) : 0;
    if (!io.i32(lists)) return false;
    for (int i = 0; i < lists; ++i)
        if (!io.i32(sizes[i])) return false;
    return true;
}

// Reads what writeSups wrote into a list of its own and swaps it in after the last byte has been
// read, so a record that breaks off leaves the object's supports as they were.
bool readSups(StreamIO &io, kx_OBJ o) {
    int32_t n = 0;
    if (!io.i32(n) || n < 0 || !io.fits(int64_t(n))) return false;
    SDARS list{0, 0, 0, nullptr};
    for (int i = 0; i < n; ++i) {
        uint8_t kind = 0;
        if (!io.u8(kind)) return kx_FreeSDARS(&list), false;
        s_RealSupItem *items = nullptr;
        if (kind & 1) {
            kx_OBJ s = nullptr;
            if (!io.objRef(s)) return kx_FreeSDARS(&list), false;
            items = kx_AppendSuppToSDARS(&list, s);
        } else {
            double v = 0;
            if (!io.f64(v)) return kx_FreeSDARS(&list), false;
            items = kx_AppendRealToSDARS(&list, v);
        }
        if (!items) return kx_FreeSDARS(&list), false;
        s_RealSupItem &it = list.items[i];
        // The append calls do not know the recorded kind. The count of real supports is first
        // relieved of what the append gave this item, then raised if the recorded kind asks for
        // it, so the count and the kinds agree.
        if (it.kind == KXRS_REAL_SUPPORT) list.realSupports--;
        if (kind == KXRS_REAL_SUPPORT) list.realSupports++;
        it.kind = kind;
    }
    int32_t lists = 0;
    if (!io.i32(lists) || lists < 0 || lists > 64 || !io.fits(4 * int64_t(lists)))
        return kx_FreeSDARS(&list), false;
    std::vector<int32_t> sizes(size_t(lists), 0);
    for (auto &s : sizes)
        if (!io.i32(s)) return kx_FreeSDARS(&list), false;
    kx_FreeSDARS(&o->sups);
    // The object now owns the items; list must not be freed from here on.
    o->sups = list;
    if (lists > 0) {
        auto *p = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(lists)));
        if (!p) return false;
        std::memcpy(p, sizes.data(), sizeof(int32_t) * size_t(lists));
        if (!kxi::setObjListSizes(o, p)) return false;
    } else {
        kxi::setObjListSizes(o, nullptr);
    }
    return true;
}

// Attributes are recorded by name, not by pointer, because a definition that is removed and
// registered again may have another address.
std::string attrName(const s_AttributeDef *def) {
    const char *name = nullptr;
    kx_GetAttributeData(def, &name, nullptr, nullptr);
    return name ? name : "";
}

// Writes the object's present state, so it has to run before the change is made. The meaning of
// extra depends on the code: the new name for a renaming, the attribute definition for the
// attribute codes.
void writeObjectPayload(Writer &w, kx_OBJ o, int code, const void *extra) {
    StreamIO &io = w.io;
    switch (code) {
    case kxi::kUndoCreated: {
        std::string name = o->name;
        io.text(name);
        break;
    }
    case kxi::kUndoDestroyed: {
        kxi::writeObjectState(io, o, true, true) && kxi::writeOwedTables(io, o);
        // The object before it, so that undoing the deletion puts it back in
        // its place (null for the first object).
        kx_OBJ prev = o->prev;
        // Written as a reference but read back in restoreRecord as plain text, so that a neighbour
        // which is named yet cannot be found is told apart from no neighbour at all.
        io.objRef(prev);
        break;
    }
    case kxi::kUndoName: {
        // Both names are needed: at playback the object bears the new one. For A renamed to B the
        // record holds B, then A; undo looks up B and calls it A again.
        std::string newName = extra ? static_cast<const char *>(extra) : "", oldName = o->name;
        io.text(newName) && io.text(oldName);
        break;
    }
    case kxi::kUndoColour:
        io.i32(o->colour);
        break;
    case kxi::kUndoVisibility:
        io.i32(o->vis);
        break;
    case kxi::kUndoLayer: {
        int32_t v = o->layer;
        io.i32(v);
        break;
    }
    case kxi::kUndoLocked: {
        int32_t v = (o->flags & KXOF_LOCKED) ? 1 : 0;
        io.i32(v);
        break;
    }
    case kxi::kUndoUIFlag: {
        int32_t v = (o->flags & KXOF_UI_OWNED) ? 1 : 0;
        io.i32(v);
        break;
    }
    case kxi::kUndoRemark: {
        const char *remark = kxi::objRemark(o);
        std::string s = remark ? remark : "";
        // No remark and an empty remark are different states, and the flag keeps them apart.
        bool isNull = !remark;
        io.text(s, isNull);
        break;
    }
    case kxi::kUndoUnitWt:
        io.f64(o->unitWt);
        break;
    case kxi::kUndoAttrAdded:
    case kxi::kUndoAttrChanged:
    case kxi::kUndoAttrDeleted: {
        auto *def = static_cast<const s_AttributeDef *>(extra);
        std::string name = attrName(def);
        io.text(name);
        // Undoing an addition deletes the attribute, which needs its name alone. The other two
        // codes need the old value as well.
        if (code == kxi::kUndoAttrAdded) break;
        std::string bytes;
        kxi::attrRawValue(o, def, bytes);
        int32_t n = int32_t(bytes.size());
        io.i32(n) && io.raw(bytes.data(), n);
        break;
    }
    case kxi::kUndoSupports:
        writeSups(io, o);
        break;
    case kxi::kUndoDependents: {
        int32_t n = o->deps.count;
        io.i32(n);
        for (int i = 0; i < n; ++i)
            io.objRef(o->deps.data[i]);
        break;
    }
    case kxi::kUndoContent:
        kxi::writeObjectState(io, o, false, true) && kxi::writeOwedTables(io, o);
        break;
    default:
        break;
    }
}

// The counterpart for the model's own settings. As with objects, the values written are those
// before the change; def is used by the attribute codes.
void writeModelPayload(Writer &w, kx_MODEL m, int code, const s_AttributeDef *def) {
    StreamIO &io = w.io;
    switch (code) {
    case kxi::kUndoAppName: {
        std::string s = m->app;
        io.text(s);
        break;
    }
    case kxi::kUndoExtents: {
        // The box is journalled whether it is valid or not.
        int32_t len = 56, pad = 0, valid = m->extents.valid;
        io.i32(len);
        for (int i = 0; i < 3; ++i)
            io.f64(m->extents.min[i]);
        for (int i = 0; i < 3; ++i)
            io.f64(m->extents.max[i]);
        io.i32(valid) && io.i32(pad);
        break;
    }
    case kxi::kUndoSymmetry: {
        int32_t len = 24;
        io.i32(len);
        for (int i = 0; i < 6; ++i)
            io.i32(m->symmetry[i]);
        break;
    }
    case kxi::kUndoUnits:
        io.i32(m->units);
        break;
    case kxi::kUndoPlaces:
        io.i32(m->places);
        break;
    case kxi::kUndoComments:
    case kxi::kUndoPostLines: {
        const SDAS &l = code == kxi::kUndoComments ? m->comments : m->postLines;
        int32_t n = l.count;
        io.i32(n);
        for (int i = 0; i < n; ++i) {
            std::string s = l.data[i] ? l.data[i] : "";
            bool isNull = !l.data[i];
            io.text(s, isNull);
        }
        break;
    }
    case kxi::kUndoHomeLat:
        io.f64(m->homeLat);
        break;
    case kxi::kUndoHomeLon:
        io.f64(m->homeLon);
        break;
    case kxi::kUndoOrtho:
        io.i32(m->ortho);
        break;
    case kxi::kUndoLayerWords: {
        int32_t len = 32;
        io.i32(len);
        for (uint32_t &wd : m->layers)
            io.u32(wd);
        break;
    }
    case kxi::kUndoDivMult:
        io.i32(m->divMult);
        break;
    case kxi::kUndoTolerance:
        io.f64(m->tolerance);
        break;
    case kxi::kUndoAttrRegistered:
    case kxi::kUndoModelAttrAdded: {
        std::string name = attrName(def);
        io.text(name);
        break;
    }
    case kxi::kUndoAttrUnregistered: {
        const char *name = nullptr;
        int kind = 0, props = 0;
        kx_GetAttributeData(def, &name, &kind, &props);
        std::string nm = name ? name : "";
        // Its place among the model's definitions, so that it comes back
        // there and the model is written as before.
        int32_t k = kind, p = props, at = kx_LookUpSDAP(const_cast<s_AttributeDef *>(def), &m->attrDefs);
        io.text(nm) && io.i32(k) && io.i32(p) && io.i32(at);
        break;
    }
    case kxi::kUndoModelAttrChanged:
    case kxi::kUndoModelAttrDeleted: {
        std::string name = attrName(def), bytes;
        kxi::attrRawValue(nullptr, def, bytes);
        int32_t n = int32_t(bytes.size());
        io.text(name) && io.i32(n) && io.raw(bytes.data(), n);
        break;
    }
    default:
        break;
    }
}

// ---- Host operation records ----

Writer *gForeignWriter = nullptr;
// The fw and fr functions given to the host take no context, so they find the current stream
// through these two pointers. Outside a callback the pointers are null and the functions answer 0.
StreamIO *gForeignReader = nullptr;

int fwInt(int v) {
    int32_t x = v;
    return gForeignWriter && gForeignWriter->io.i32(x) ? 1 : 0;
}
int fwDouble(double v) { return gForeignWriter && gForeignWriter->io.f64(v) ? 1 : 0; }
int fwText(const char *t) {
    if (!gForeignWriter) return 0;
    std::string s = t ? t : "";
    bool isNull = !t;
    return gForeignWriter->io.text(s, isNull) ? 1 : 0;
}
int fwObject(kx_OBJ o) { return gForeignWriter && gForeignWriter->io.objRef(o) ? 1 : 0; }
// Writes the count ahead of the bytes. frBytes does not read that count, so a host fetches it with
// frInt first and then asks for that many bytes.
int fwBytes(const void *p, int n) {
    if (!gForeignWriter || n < 0) return 0;
    int32_t c = n;
    return gForeignWriter->io.i32(c) && gForeignWriter->io.raw(const_cast<void *>(p), n) ? 1 : 0;
}
int frInt(int *v) {
    int32_t x = 0;
    if (!gForeignReader || !gForeignReader->i32(x)) return 0;
    if (v) *v = x;
    return 1;
}
int frDouble(double *v) {
    double x = 0;
    if (!gForeignReader || !gForeignReader->f64(x)) return 0;
    if (v) *v = x;
    return 1;
}
int frBytes(int n, void *buf) { return gForeignReader && n >= 0 && gForeignReader->raw(buf, n) ? 1 : 0; }
// A null reference counts as a failure here, although fwObject accepts one. The stream's model is
// switched to the one the host names, and the playback code sets it back afterwards.
int frObject(kx_MODEL m, kx_OBJ *o) {
    if (!gForeignReader) return 0;
    gForeignReader->model = m;
    kx_OBJ x = nullptr;
    if (!gForeignReader->objRef(x) || !x) return 0;
    if (o) *o = x;
    return 1;
}

// ---- Logging ----

bool journalling(kx_MODEL m) { return gFlags == 0 && journalOf(m) && !m->undo.suspended; }

// Records a model setting before it changes. True means that nothing went wrong, which includes
// the case where nothing is being journalled; a change outside a transaction shuts the journal
// down.
bool logModel(kx_MODEL m, int code, const s_AttributeDef *def) {
    if (!journalling(m)) return true;
    ModelJournal *mj = journalOf(m);
    if (!mj->open) {
        shutDown(m, 4);
        return false;
    }
    if (code >= kxi::kUndoAppName && code <= kxi::kUndoLayerWords) {
        // These settings are recorded at their first change only, since playback ends with the
        // oldest record. The fourth code of the range uses bit 3, value 8. Codes outside the range
        // are recorded each time.
        const uint32_t bit = 1u << (code - kxi::kUndoAppName);
        if (mj->mask & bit) return true;
        mj->mask |= bit;
    }
    Writer w(m, mj, mj->cur);
    const int32_t prev = beginRecord(w, *mj->cur, code, nullptr);
    writeModelPayload(w, m, code, def);
    endRecord(w, prev);
    return !mj->writeFailed;
}

// The record of a change to an object whose model is journalling.
[[gnu::noinline]] bool logObjectRecord(kx_OBJ o, int code, const void *extra) {
    kx_MODEL m = o->model;
    ModelJournal *mj = journalOf(m);
    if (!mj->open) {
        shutDown(m, 3);
        return false;
    }
    // Objects not yet, or no longer, in the model need no record. The test comes after the one for
    // an open transaction, so a change to such an object outside a transaction still shuts the
    // journal down.
    if (!(o->flags & KXOF_IN_MODEL)) return true;
    const uint32_t bits = onceBits(code);
    if (bits) {
        // Renamings are recorded each time because playback finds objects by name: A to B to C
        // leaves the records B,A and C,B, and going back needs both steps. Supports are repeated
        // too, and the dependents list has its own test below.
        if ((o->flags & bits) == bits && code != kxi::kUndoName && code != kxi::kUndoSupports &&
            code != kxi::kUndoDependents)
            return true;
        // The list as it was before its first change in the transaction is
        // all that playback needs (a content record, whose bits include the
        // dependents' bit, does not hold the list).
        if (code == kxi::kUndoDependents && !mj->depsLogged.insert(o).second) return true;
        // Must be tested before the bits are set in the next line: an object enters the set with
        // its first bit.
        if (!(o->flags & kAllBits)) mj->logged.insert(o);
        o->flags |= bits;
    }
    Writer w(m, mj, mj->cur);
    const int32_t prev = beginRecord(w, *mj->cur, code, o);
    writeObjectPayload(w, o, code, extra);
    endRecord(w, prev);
    if (code == kxi::kUndoDestroyed) {
        // The object is about to go, and clearLoggedBits would otherwise write to it when the
        // transaction ends.
        mj->logged.erase(o);
        mj->depsLogged.erase(o);
    }
    return !mj->writeFailed;
}

// Most changes are made while nothing is journalled (a model being read, the
// journal off or suspended): they are passed over without the record's frame.
inline bool logObject(kx_OBJ o, int code, const void *extra) {
    if (!o || !o->model || (o->flags & KXOF_TRANSIENT)) return true;
    if (!journalling(o->model)) return true;
    return logObjectRecord(o, code, extra);
}

// ---- Playback ----

kx_OBJ byName(kx_MODEL m, const std::string &name) { return kx_GetObjectFromName(m, name.c_str()); }

// Puts one recorded value back into o. While this runs the other journal has the open transaction,
// so the setters, or the explicit log calls here, record the present value there; that is how an
// undo builds its redo.
bool restoreObjectRecord(kx_MODEL m, StreamIO &io, int code, kx_OBJ o) {
    switch (code) {
    case kxi::kUndoColour:
    case kxi::kUndoVisibility:
    case kxi::kUndoLayer:
    case kxi::kUndoLocked:
    case kxi::kUndoUIFlag: {
        int32_t v = 0;
        if (!io.i32(v)) return false;
        if (code == kxi::kUndoColour) return kx_SetObjectColor(o, v) == 0;
        if (code == kxi::kUndoVisibility) {
            // The field is set directly, without a setter, so the present value has to be logged
            // by hand, and before it is overwritten.
            kxi::undoLogObjectChange(o, kxi::kUndoVisibility);
            o->vis = v; // the value it had, whatever the rules say now
            return true;
        }
        if (code == kxi::kUndoLayer) return kx_SetObjectLayer(o, v) == 0;
        if (code == kxi::kUndoLocked) return kx_SetObjectLocked(o, v) == 0;
        return kx_SetObjectUIOwned(o, v) == 0;
    }
    case kxi::kUndoRemark: {
        std::string s;
        bool isNull = false;
        if (!io.text(s, isNull)) return false;
        kxi::undoLogObjectChange(o, kxi::kUndoRemark);
        if (o->side) {
            std::free(o->side->remark);
            o->side->remark = nullptr;
        }
        if (!isNull)
            if (KXObjSide *side = kxi::sideFor(o)) side->remark = kxi::dupString(s.c_str());
        return true;
    }
    case kxi::kUndoUnitWt: {
        double v = 0;
        return io.f64(v) && kx_SetObjectUnitWt(o, v) == 0;
    }
    case kxi::kUndoAttrAdded:
    case kxi::kUndoAttrChanged:
    case kxi::kUndoAttrDeleted: {
        std::string name, bytes;
        if (!io.text(name)) return false;
        s_AttributeDef *def = nullptr;
        // The definition must be registered at this moment; without it the record cannot be
        // restored and playback fails.
        if (kx_FindAttribute(m, name.c_str(), &def) != 0 || !def) return false;
        if (code == kxi::kUndoAttrAdded) return kx_DeleteAttribute(o, def) == 0;
        int32_t n = 0;
        if (!io.i32(n) || !io.fits(n)) return false;
        bytes.assign(size_t(n), '\0');
        return io.raw(bytes.data(), n) && kxi::attrSetRaw(o, def, bytes) == 0;
    }
    case kxi::kUndoSupports:
        // Logged before readSups replaces the list, or the redo record would hold the restored
        // supports instead of the present ones.
        kxi::undoLogObjectChange(o, kxi::kUndoSupports);
        if (!readSups(io, o)) return false;
        kx_InvalidateObjectAndDependencies(o);
        return true;
    case kxi::kUndoDependents: {
        int32_t n = 0;
        if (!io.i32(n) || n < 0 || !io.fits(n)) return false;
        std::vector<kx_OBJ> deps;
        for (int i = 0; i < n; ++i) {
            kx_OBJ d = nullptr;
            if (!io.objRef(d)) return false;
            if (d) deps.push_back(d);
        }
        // The references have all been read by now, so a damaged record leaves the list untouched.
        // The list is then rebuilt in its recorded order.
        kxi::undoLogObjectChange(o, kxi::kUndoDependents);
        kx_RedimSDAH(&o->deps, 0);
        for (kx_OBJ d : deps)
            kx_AppendToSDAH(&o->deps, d);
        return true;
    }
    case kxi::kUndoContent: {
        // The state is read into a separate object first, so o stays as it is if the record or its
        // owed tables cannot be read.
        kx_OBJ scratch = kxi::readObjectState(io, false, nullptr);
        if (!scratch) return false;
        if (!kxi::readOwedTables(io, scratch)) {
            scratch->model = nullptr;
            kxi::freeObject(scratch);
            return false;
        }
        kxi::undoLogObjectChange(o, kxi::kUndoContent);
        // Has to be compared now: takeObjectState changes o, and afterwards the old definition
        // could no longer be told from the restored one.
        const bool same = kxi::sameDefinition(o, scratch);
        // The state journalled with its computed part comes back valid and
        // is not evaluated again; its dependents, computed from what the
        // object was, are cleared unless its definition stays the same.
        if (!kxi::takeObjectState(o, scratch)) {
            kx_InvalidateObjectAndDependencies(o);
        } else if (!same && o->deps.count > 0) {
            const std::vector<kx_OBJ> deps(o->deps.data, o->deps.data + o->deps.count);
            kxi::invalidateObjectsAndDependencies(deps.data(), deps.size());
        }
        return true;
    }
    default:
        return false;
    }
}

// Model settings go back through their public setters, which record the present value in the other
// journal. False means that the record could not be read or applied, which ends playback and shuts
// the journal down.
bool restoreModelRecord(kx_MODEL m, StreamIO &io, int code) {
    switch (code) {
    case kxi::kUndoAppName: {
        std::string s;
        return io.text(s) && kx_SetModelApplication(m, s.c_str()) == 0;
    }
    case kxi::kUndoExtents: {
        int32_t len = 0;
        if (!io.i32(len)) return false;
        // A block of another size is read past and left unapplied, so that the stream still stands
        // at the record's link.
        if (len != 56) return io.fits(len) && io.raw(std::string(size_t(len), '\0').data(), len);
        BBox b{};
        int32_t valid = 0, pad = 0;
        for (int i = 0; i < 3; ++i)
            if (!io.f64(b.min[i])) return false;
        for (int i = 0; i < 3; ++i)
            if (!io.f64(b.max[i])) return false;
        if (!io.i32(valid) || !io.i32(pad)) return false;
        b.valid = valid;
        return kx_SetModelBBox(m, &b) == 0;
    }
    case kxi::kUndoSymmetry: {
        int32_t len = 0, v[6] = {0};
        if (!io.i32(len)) return false;
        if (len != 24) return io.fits(len) && io.raw(std::string(size_t(len), '\0').data(), len);
        for (int32_t &x : v)
            if (!io.i32(x)) return false;
        return kx_SetModelSymmetry(m, v[0], v[1], v[2], v[3], v[4], v[5]) == 0;
    }
    case kxi::kUndoUnits:
    case kxi::kUndoPlaces:
    case kxi::kUndoOrtho:
    case kxi::kUndoDivMult: {
        int32_t v = 0;
        if (!io.i32(v)) return false;
        if (code == kxi::kUndoUnits) return kx_SetModelUnits(m, v) == 0;
        if (code == kxi::kUndoPlaces) return kx_SetModelPlaces(m, v) == 0;
        if (code == kxi::kUndoOrtho) return kx_SetModelOrtho(m, v) == 0;
        return kx_SetModelDivMult(m, v) == 0;
    }
    case kxi::kUndoComments:
    case kxi::kUndoPostLines: {
        int32_t n = 0;
        if (!io.i32(n) || n < 0 || !io.fits(n)) return false;
        std::vector<std::string> lines(static_cast<size_t>(n));
        for (auto &s : lines)
            if (!io.text(s)) return false;
        if (code == kxi::kUndoComments) {
            kx_AddModelComment(m, nullptr);
            for (auto &s : lines)
                if (kx_AddModelComment(m, s.c_str()) != 0) return false;
        } else {
            kx_ClearModelPostLines(m);
            for (auto &s : lines)
                if (kx_AddModelPostLine(m, s.c_str()) != 0) return false;
        }
        return true;
    }
    case kxi::kUndoHomeLat:
    case kxi::kUndoHomeLon: {
        double v = 0;
        if (!io.f64(v)) return false;
        return (code == kxi::kUndoHomeLat ? kx_SetModelLat(m, v) : kx_SetModelLon(m, v)) == 0;
    }
    case kxi::kUndoLayerWords: {
        int32_t len = 0;
        if (!io.i32(len)) return false;
        if (len != 32) return io.fits(len) && io.raw(std::string(size_t(len), '\0').data(), len);
        uint32_t words[8];
        for (uint32_t &wd : words)
            if (!io.u32(wd)) return false;
        kxi::setLayerWords(m, words);
        return true;
    }
    case kxi::kUndoAttrRegistered:
    case kxi::kUndoModelAttrAdded:
    case kxi::kUndoModelAttrChanged:
    case kxi::kUndoModelAttrDeleted: {
        std::string name;
        if (!io.text(name)) return false;
        s_AttributeDef *def = nullptr;
        if (kx_FindAttribute(m, name.c_str(), &def) != 0 || !def) return false;
        if (code == kxi::kUndoAttrRegistered) return kx_UnregisterAttribute(def) == 0;
        if (code == kxi::kUndoModelAttrAdded) return kx_DeleteAttribute(nullptr, def) == 0;
        int32_t n = 0;
        if (!io.i32(n) || !io.fits(n)) return false;
        std::string bytes(size_t(n), '\0');
        return io.raw(bytes.data(), n) && kxi::attrSetRaw(nullptr, def, bytes) == 0;
    }
    case kxi::kUndoAttrUnregistered: {
        std::string name;
        int32_t kind = 0, props = 0, at = -1;
        if (!io.text(name) || !io.i32(kind) || !io.i32(props) || !io.i32(at)) return false;
        s_AttributeDef *def = nullptr;
        const int rc = kx_RegisterAttribute(m, name.c_str(), kind, props, &def);
        // Moves the definition back to its recorded place when registering has left it last. With
        // A, B, C and B removed, registering gives A, C, B; place 1 is below 3 - 1, so B returns
        // between the two. A definition that was last before needs no move.
        if (rc == 0 && def && at >= 0 && at < m->attrDefs.count - 1) {
            kx_RemoveFromSDAP(&m->attrDefs, def, 1);
            kx_InsertAtSDAP(&m->attrDefs, at, def);
        }
        return rc == 0 || rc == 602;
    }
    case kxi::kUndoTolerance: {
        double v = 0;
        if (!io.f64(v)) return false;
        kx_SetModelTolerance(m, 0, v);
        return true;
    }
    case kxi::kUndoForeign: {
        int32_t tag = 0;
        if (!io.i32(tag)) return false;
        // The result starts at 0, so a host that does not set it makes the playback fail.
        KXForeignReader r{m, tag, frInt, frDouble, frBytes, frObject, frBytes, 0};
        // The earlier reader is kept and put back, so one callback running inside another does not
        // lose its stream.
        StreamIO *saved = gForeignReader;
        gForeignReader = &io;
        kxi::invokeCallback(KXCB_UNDO_RESTORE_FOREIGN, &r);
        gForeignReader = saved;
        io.model = m;
        return r.result != 0;
    }
    default:
        return false;
    }
}

// Restores one record whose code has been read already and leaves the stream at the link that
// follows it. Creation, deletion and renaming come first because they name their object in their
// own way instead of with the usual reference.
bool restoreRecord(kx_MODEL m, StreamIO &io, int code) {
    if (code == kxi::kUndoCreated) {
        std::string name;
        if (!io.text(name)) return false;
        kx_OBJ o = byName(m, name);
        if (!o) return false;
        // Undoing a creation destroys the object, and that destruction is recorded in the other
        // journal, so a redo can bring it back.
        kx_ObjectDestroy(o);
        return true;
    }
    if (code == kxi::kUndoDestroyed) {
        kxi::StreamedAttrs attrs;
        kx_OBJ o = kxi::readObjectState(io, true, &attrs);
        if (!o) return false;
        if (!kxi::readOwedTables(io, o)) {
            o->model = nullptr;
            kxi::freeObject(o);
            return false;
        }
        kx_OBJ prev = nullptr;
        std::string prevName;
        bool isNull = false;
        if (!io.text(prevName, isNull)) {
            o->model = nullptr;
            kxi::freeObject(o);
            return false;
        }
        if (!isNull) prev = byName(m, prevName);
        return kxi::linkStreamedObject(o, prev, !isNull && !prev, attrs);
    }
    if (code == kxi::kUndoName) {
        std::string newName, oldName;
        if (!io.text(newName) || !io.text(oldName)) return false;
        kx_OBJ o = byName(m, newName);
        return o && kxi::renameObject(o, oldName.c_str(), false) == 0;
    }
    if (code >= kxi::kUndoColour && code <= kxi::kUndoContent) {
        kx_OBJ o = nullptr;
        if (!io.objRef(o) || !o) return false;
        return restoreObjectRecord(m, io, code, o);
    }
    return restoreModelRecord(m, io, code);
}

// Yields the header and the newest record of the transaction that ends at this trailer.
bool readTrailer(Reader &r, int32_t at, int32_t &header, int32_t &last) {
    int32_t code = 0;
    return r.seek(at) && r.io.i32(code) && code == kTrailerCode && r.io.i32(header) && r.io.i32(last);
}

// With a null desc the description is not read, only its length checked. The position after the
// call then lies before the description, so seek again before reading anything else.
bool readHeader(Reader &r, int32_t at, int32_t &hidden, int32_t &prevTrailer, std::string *desc) {
    int32_t code = 0, id = 0, n = 0;
    if (!r.seek(at) || !r.io.i32(code) || code != kHeaderCode || !r.io.i32(id) || !r.io.i32(hidden) ||
        !r.io.i32(prevTrailer) || !r.io.i32(n) || !r.io.fits(n))
        return false;
    if (desc) {
        desc->assign(size_t(n), '\0');
        return r.io.raw(desc->data(), n);
    }
    return true;
}

// Removes the newest transaction of a journal; `playedHidden` is the hidden
// flag of that transaction.
bool popTop(kx_MODEL m, Journal &j, int32_t header, int32_t prevTrailer, int32_t playedHidden) {
    Reader r(m, &j);
    // The bytes stay in the file; moving writePos back to the header is what removes the
    // transaction, and the next one overwrites it.
    j.writePos = header;
    j.topTrailer = prevTrailer;
    if (prevTrailer == kNone) {
        j.topHeader = j.lastRecord = kNone;
        j.hidden = j.kind == 0 ? playedHidden : 0;
        if (j.writePos == 0) emptyJournal(j);
        return true;
    }
    int32_t h = 0, l = 0, hid = 0, p = 0;
    if (!readTrailer(r, prevTrailer, h, l) || !readHeader(r, h, hid, p, nullptr)) return false;
    j.topHeader = h;
    j.lastRecord = l;
    // Undo goes on after a hidden transaction, redo goes on before one. With V1, H2, H3 recorded
    // (H hidden), undo plays H3, H2 and then stops after V1; redo plays V1, sees that H2 and then
    // H3 are hidden, and plays both. So undo needs the flag just played, redo that of the next.
    j.hidden = j.kind == 1 ? hid : playedHidden;
    return true;
}

// What playing one transaction back came to.
enum class Played { Done, Unreadable, WriteFailed };

// Plays the newest transaction of `from` back; the restores are journalled
// in `to`. A write to `to` that fails drops both journals' history (the
// model keeps what was played back).
Played playOne(kx_MODEL m, ModelJournal *mj, Journal &from, Journal &to) {
    Reader r(m, &from);
    // Reader::seek takes the length from the file, so buffered bytes must be there before the
    // trailer is looked up.
    std::fflush(from.f);
    int32_t header = 0, last = 0, hidden = 0, prevTrailer = 0;
    std::string desc;
    if (!readTrailer(r, from.topTrailer, header, last) || header != from.topHeader ||
        !readHeader(r, header, hidden, prevTrailer, &desc))
        return Played::Unreadable;
    // Opened before the first record is restored, so that what the setters overwrite has a
    // transaction to go to. It takes the same description and hidden flag, which keeps them
    // through undo and redo.
    startTx(m, mj, to, desc, hidden);
    int32_t at = last;
    int guard = 0;
    while (at != kNone) {
        int32_t code = 0, link = 0;
        // A record cannot lie before its own header. Together with the rule that links run
        // backwards this makes the loop end, whatever the file holds.
        if (at < header || !r.seek(at) || !r.io.i32(code)) return Played::Unreadable;
        // A host's reader may have switched the stream to another model during the record before.
        r.io.model = m;
        if (!restoreRecord(m, r.io, code) || !r.io.i32(link)) return Played::Unreadable;
        if (link != kNone && link >= at) return Played::Unreadable; // links run backwards
        at = link;
        ++guard;
    }
    (void)guard;
    // Closed before the source transaction is removed: after a failed write both journals are
    // empty already, and popTop must not run on the old positions.
    if (!endTx(m, mj, false)) return Played::WriteFailed;
    return popTop(m, from, header, prevTrailer, hidden) ? Played::Done : Played::Unreadable;
}

// Shared by undo, redo and the undoing of a single transaction. It answers 1 when done or when
// there is nothing to do, and 0 when the journal is shut down, its history was lost or playback
// failed.
int playback(kx_MODEL m, bool redo, bool onlyOne, bool discard) {
    if (gFlags == kShutDown) return 0; // the journals are gone: nothing can be played back
    if (gFlags || !m) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj) return 1;
    if (mj->open) {
        shutDown(m, redo ? 2 : 1);
        return 0;
    }
    Journal &from = redo ? mj->redo : mj->undo;
    Journal &to = redo ? mj->undo : mj->redo;
    // Nothing to play: a success, unless a failed write cleared what there
    // was to play.
    if (from.topHeader == kNone) return mj->historyLost ? 0 : 1;
    (redo ? mj->redoing : mj->undoing) = true;
    m->undo.playing = 1;
    kxi::invokeCallback(KXCB_PLAYBACK_BEGIN, m);
    bool ok = true, writeFailed = false;
    for (bool more = true; more && ok;) {
        const int32_t toHeaderBefore = to.topHeader, toTrailerBefore = to.topTrailer;
        const Played played = playOne(m, mj, from, to);
        ok = played == Played::Done;
        if (played == Played::WriteFailed) {
            writeFailed = true;
            break;
        }
        // The trailer position tells whether a transaction was really made: when the restores
        // recorded nothing, endTx has dropped it, and an older redo transaction must not be
        // removed in its place.
        if (ok && discard && to.topTrailer != toTrailerBefore) {
            // Drop the redo transaction just made: the redo journal is left
            // exactly as it was before.
            Reader r(m, &to);
            int32_t h = 0, l = 0, hid = 0, p = 0;
            ok = readTrailer(r, to.topTrailer, h, l) && readHeader(r, h, hid, p, nullptr) &&
                 popTop(m, to, h, p, hid);
            (void)toHeaderBefore;
        }
        // Hidden transactions travel with their visible one, so that one call undoes or redoes a
        // whole visible step. See popTop for what the flag means in each journal.
        more = !onlyOne && from.topHeader != kNone && from.hidden;
    }
    kxi::invokeCallback(KXCB_PLAYBACK_END, m);
    m->undo.playing = 0;
    // A restore or a host callback may have shut the journal down and deleted mj, so the model is
    // asked again before the pointer is used.
    if (journalOf(m)) (redo ? mj->redoing : mj->undoing) = false;
    // A write that failed has cleared the history and told the host; the
    // journal stays on.
    if (writeFailed) return 0;
    if (!ok && gFlags == 0) {
        // A record that cannot be read back or restored.
        if (journalOf(m) && mj->open) {
            clearLoggedBits(mj);
            mj->open = false;
        }
        shutDown(m, -1);
        return 0;
    }
    return ok ? 1 : 0;
}

} // namespace

namespace kxi {

// The result is dropped: a failed write is remembered in the journal and reported by the call that
// ends the transaction.
void undoLogModelChange(kx_MODEL m, int code, const s_AttributeDef *def) { logModel(m, code, def); }

void undoLogObjectChange(kx_OBJ o, int code, const void *extra) { logObject(o, code, extra); }

void undoLogCreation(kx_OBJ o) { logObject(o, kUndoCreated, nullptr); }

// Must be called while the object is still whole, since its full state is written here.
void undoLogDestruction(kx_OBJ o) {
    if (!o) return;
    logObject(o, kUndoDestroyed, nullptr);
    // A destroyed object never stays among the logged ones, journalled or not.
    if (ModelJournal *mj = journalOf(o->model)) {
        mj->logged.erase(o);
        mj->depsLogged.erase(o);
    }
}

void undoModelCreated(kx_MODEL m) {
    // 5 covers off and shut down. Suspension, value 2, does not count: the model gets its files,
    // so that it can be journalled once the suspension ends.
    if (gFlags & 5) return; // off or shut down: no files
    if (!createJournal(m)) shutDown(m, -1);
}

void undoModelDestroyed(kx_MODEL m) { destroyJournal(m); }

HiddenTransaction::HiddenTransaction(kx_MODEL m) : model_(m) {
    // Opens nothing when a transaction is open already; the changes then belong to that one.
    // Starting also answers 1 when the journal is off, so the second test makes sure that there is
    // something to close.
    if (m && !kx_UndoIsTransacting(m) && journalling(m))
        opened_ = kx_UndoStartTransaction(m, nullptr, 0, 1, &id_) == 1 && kx_UndoIsTransacting(m);
}

HiddenTransaction::~HiddenTransaction() {
    // Tested again because the journal may have been shut down or reset since the constructor ran.
    if (opened_ && kx_UndoIsTransacting(model_)) kx_UndoEndTransaction(model_, id_);
}

void undoKernelStarted() {
    const SDAP &models = kxi::state().models;
    for (int i = 0; i < models.count; ++i)
        destroyJournal(static_cast<kx_MODEL>(models.data[i]));
    gFlags = 1;
}

// Suspends one model and returns what held before. Handing that value to undoRestore lets such
// pairs be nested: the inner one does not end the outer suspension.
bool undoSuspend(kx_MODEL m) {
    if (!m) return false;
    const bool was = m->undo.suspended != 0;
    m->undo.suspended = 1;
    return was;
}

void undoRestore(kx_MODEL m, bool wasSuspended) {
    if (m) m->undo.suspended = wasSuspended ? 1 : 0;
}

} // namespace kxi

extern "C" {

// Returns whether the journal was on before the call. Switching it on gives every present model
// its files and also ends a suspension; switching it off discards all history. After a shutdown it
// has no effect and answers 0.
int kx_UndoEnable(int on) {
    if (gFlags == 4) return 0;
    const bool wasOn = !(gFlags & 1);
    const SDAP &models = kxi::state().models;
    if (on && !wasOn) {
        gFlags = 0;
        // shutDown changes the flag word, and the test of it here ends the loop after a failure.
        for (int i = 0; i < models.count && gFlags == 0; ++i) {
            auto m = static_cast<kx_MODEL>(models.data[i]);
            if (!createJournal(m)) shutDown(m, -1);
        }
    } else if (!on && wasOn) {
        for (int i = 0; i < models.count; ++i)
            destroyJournal(static_cast<kx_MODEL>(models.data[i]));
        gFlags |= 1;
    }
    return wasOn ? 1 : 0;
}

// Suspends all models at once and returns the earlier state. Unlike switching off, it keeps the
// files and the history.
int kx_UndoSuspend(int on) {
    const int was = (gFlags & 2) ? 1 : 0;
    if (gFlags == 4) return was;
    if (on)
        gFlags |= 2;
    else
        gFlags &= ~2u;
    return was;
}

// The description is a run of bytes with a length, not text ending in zero, and comes back
// unchanged from kx_UndoGetInfo. An id of 0 with the answer 1 means that nothing was opened
// because the journal is off, suspended or not there.
int kx_UndoStartTransaction(kx_MODEL m, const void *description, int length, int hidden, int *id) {
    if (id) *id = 0;
    if (gFlags == kShutDown) return 0; // nothing can be journalled any more: no transaction opens
    if (gFlags || !m) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj) return 1;
    if (mj->open) {
        shutDown(m, 5);
        return 0;
    }
    std::string desc;
    if (description && length > 0) desc.assign(static_cast<const char *>(description), size_t(length));
    startTx(m, mj, mj->undo, desc, hidden);
    if (id) *id = mj->undo.id;
    return 1;
}

int kx_UndoEndTransaction(kx_MODEL m, int id) {
    if (gFlags || !m) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj) return 1;
    if (!mj->open) {
        shutDown(m, 6);
        return 0;
    }
    // Ids catch unpaired calls: closing another caller's transaction is treated as an error that
    // shuts the journal down.
    if (mj->cur->id != id) {
        shutDown(m, 7);
        return 0;
    }
    return endTx(m, mj, true) ? 1 : 0;
}

int kx_UndoIsTransacting(kx_MODEL m) {
    ModelJournal *mj = journalOf(m);
    return mj && mj->open ? 1 : 0;
}

int kx_UndoIsUndoing(kx_MODEL m) {
    ModelJournal *mj = journalOf(m);
    return mj && mj->undoing ? 1 : 0;
}

int kx_UndoIsRedoing(kx_MODEL m) {
    ModelJournal *mj = journalOf(m);
    return mj && mj->redoing ? 1 : 0;
}

// Without an open transaction the id is 0 but hasRecords is 1, so look at the id first.
int kx_UndoGetStatus(kx_MODEL m, int *id, int *hasRecords) {
    ModelJournal *mj = journalOf(m);
    const bool open = mj && mj->open;
    if (id) *id = open ? mj->cur->id : 0;
    if (hasRecords) *hasRecords = open ? (mj->cur->count > 0 ? 1 : 0) : 1;
    return 1;
}

int kx_UndoSetLastTransVisibility(kx_MODEL m, int visible) {
    if (gFlags || !m) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj || mj->open || mj->undo.topHeader == kNone) return 0;
    Journal &j = mj->undo;
    Reader r(m, &j);
    std::fflush(j.f);
    int32_t hidden = 0, prev = 0;
    if (!readHeader(r, j.topHeader, hidden, prev, nullptr)) return 0;
    // The hidden flag is the third word of the header, after the code and the id, hence 8 bytes
    // in. Only this word is rewritten; moving pos does no harm, since startTx sets it from
    // writePos.
    if (std::fseek(j.f, j.topHeader + 8, SEEK_SET) != 0) return 0;
    WriteCtx wc{mj, &j};
    KXStreamContext ctx{0, &wc, writeBytes};
    StreamIO io{&ctx, m};
    int32_t flag = visible ? 0 : 1;
    if (!io.i32(flag) || std::fflush(j.f) != 0) {
        // A failure here concerns one flag, not the records. The mark is taken back so that the
        // history is not thrown away for it.
        mj->writeFailed = false;
        std::clearerr(j.f);
        return 0;
    }
    j.hidden = flag;
    return 1;
}

// Discards the history of one model and any open transaction, without telling the host. Changes
// made in that transaction stay in the model. It also clears the memory of a lost history, so an
// undo afterwards answers 1.
int kx_UndoReset(kx_MODEL m) {
    if (gFlags || !m) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj) return 1;
    clearLoggedBits(mj);
    mj->open = false;
    mj->mask = 0;
    mj->writeFailed = false;
    mj->historyLost = false;
    mj->cur = &mj->undo;
    emptyJournal(mj->undo);
    emptyJournal(mj->redo);
    return 1;
}

// Reports the description of the newest visible transaction in each journal, stepping over hidden
// ones; the length stays 0 when there is none. The buffer must hold the whole description, so call
// once without buffers for the lengths and again with them.
int kx_UndoGetInfo(kx_MODEL m, int *undoLength, void *undoBuffer, int *redoLength, void *redoBuffer) {
    if (undoLength) *undoLength = 0;
    if (redoLength) *redoLength = 0;
    if (gFlags || !m) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj) return 1;
    if (mj->open) {
        shutDown(m, 8);
        return 0;
    }
    for (int k = 0; k < 2; ++k) {
        int *len = k == 0 ? undoLength : redoLength;
        void *buf = k == 0 ? undoBuffer : redoBuffer;
        if (!len) continue;
        Journal &j = k == 0 ? mj->undo : mj->redo;
        std::fflush(j.f);
        Reader r(m, &j);
        for (int32_t t = j.topTrailer; t != kNone;) {
            int32_t h = 0, l = 0, hidden = 0, prev = 0;
            std::string desc;
            if (!readTrailer(r, t, h, l) || !readHeader(r, h, hidden, prev, &desc)) {
                shutDown(m, -1);
                return 0;
            }
            if (!hidden) {
                *len = int(desc.size());
                if (buf) std::memcpy(buf, desc.data(), desc.size());
                break;
            }
            // Trailers must lead backwards; a link that does not would keep the loop going round.
            if (prev != kNone && prev >= t) break;
            t = prev;
        }
    }
    return 1;
}

// Records an operation of the host's own: the tag, then whatever the host writes from the
// callback. The answer is 0 when a write failed or the host left the result at 0.
int kx_UndoLogForeignOp(kx_MODEL m, int tag) {
    if (!journalling(m)) return 1;
    ModelJournal *mj = journalOf(m);
    if (!mj->open) {
        shutDown(m, 0);
        return 0;
    }
    Writer w(m, mj, mj->cur);
    const int32_t prev = beginRecord(w, *mj->cur, kxi::kUndoForeign, nullptr);
    int32_t t = tag;
    w.io.i32(t);
    KXForeignWriter fw{m, tag, fwInt, fwDouble, fwText, fwObject, fwBytes, 0};
    Writer *saved = gForeignWriter;
    gForeignWriter = &w;
    kxi::invokeCallback(KXCB_UNDO_SAVE_FOREIGN, &fw);
    gForeignWriter = saved;
    endRecord(w, prev);
    return !mj->writeFailed && fw.result ? 1 : 0;
}

int kx_Undo(kx_MODEL m) { return playback(m, false, false, false); }

int kx_Redo(kx_MODEL m) { return playback(m, true, false, false); }

// Undoes exactly one transaction, hidden or not. With discard set, the redo transaction it makes
// is removed again, so the step cannot be redone.
int kx_UndoLast(kx_MODEL m, int discard) { return playback(m, false, true, discard != 0); }

// For changes the host makes itself; call it before the change. The extra pointer must be of the
// kind that the code expects, and a creation ignores it.
int kx_UndoLogObjectChange(kx_OBJ obj, int code, const void *extra) {
    if (code < kxi::kUndoCreated || code > kxi::kUndoContent) return 0;
    if (code == kxi::kUndoCreated) return logObject(obj, code, nullptr) ? 1 : 0;
    return logObject(obj, code, extra) ? 1 : 0;
}

int kx_UndoLogModelChange(kx_MODEL m, int code) {
    if (code < kxi::kUndoAppName || code > kxi::kUndoDivMult) return 0;
    return logModel(m, code, nullptr) ? 1 : 0;
}

} // extern "C"
