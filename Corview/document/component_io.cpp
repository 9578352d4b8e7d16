// File/Component/Save and File/Component/Load. The component file, its
// parser, the support matching and the creation of the objects are the
// kernel's; here are the document's steps around them, its messages and the
// result codes of a load.
#include "document/component_io.h"

#include "document/atomic_file.h"
#include "document/edit_transaction.h"
#include "document/object_edit.h"
#include "document/regular_file.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/components.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// The dialogs used by saving and loading; not owned here, so whoever sets it must keep it alive
// while it is set. While null, a save goes on with the default fields and the document's last
// message, and a load takes its supports from the selection alone and adds no prefix unless the
// request is quiet.
ComponentUi *g_ui = nullptr;

// Owners of the kernel's arrays and of an open stream.
struct Sdas {
    // The kernel calls fill the array through its address and the destructor frees it on each
    // return path. Never copy one of these owners: both copies would hold the same data and free
    // it twice.
    SDAS a{0, nullptr};
    ~Sdas() { kx_RedimSDAS(&a, 0); }
};
struct Sdah {
    SDAH a{0, nullptr};
    ~Sdah() { kx_RedimSDAH(&a, 0); }
};
struct Sdai {
    SDAI a{0, nullptr};
    ~Sdai() { kx_RedimSDAI(&a, 0); }
};
struct FileCloser {
    void operator()(FILE *f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// An index at or past the count, or a null entry, gives a null string, so callers need no check of
// their own. A negative index is not caught.
QString TextAt(const SDAS &a, int i) {
    const char *s = i < a.count ? a.data[i] : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

// The component file for reading: a regular file only, opened without
// waiting; null when it cannot be opened.
FilePtr OpenForRead(const QString &path) {
    const int fd = OpenRegularFileForRead(path);
    if (fd < 0) return nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; when it fails
    // the descriptor is still ours and has to be closed here.
    FILE *f = ::fdopen(fd, "r");
    if (!f) ::close(fd);
    return FilePtr(f);
}

} // namespace

void SetComponentUi(ComponentUi *ui) { g_ui = ui; }
ComponentUi *GetComponentUi() { return g_ui; }

// The kernel turns the pattern letter into words, and the name follows after a blank. The text is
// padded to 34 characters but never cut: a text of 10 characters gets 24 blanks, a longer one
// pushes the line out.
QString RequiredSupportLabel(int number, char letter, const QString &name) {
    char description[64] = {0};
    kx_PatternCharService(letter, 0, nullptr, description);
    const QByteArray text = QByteArray(description) + ' ' + name.toLatin1();
    return QString::asprintf("%d %-34s  ", number, text.constData());
}

// Returns the prefixed names that the kernel's name check answers with a nonzero code, in the
// order given; an empty list means no conflict. LoadComponent does not call it: a quiet load tests
// its names with kx_IsNameUnique.
QStringList PrefixConflicts(kx_MODEL model, const QString &prefix, const QStringList &names) {
    QStringList out;
    for (const QString &n : names) {
        const QString full = prefix + n;
        if (kx_ValidObjectName(model, full.toLatin1().constData()) != 0) out << full;
    }
    return out;
}

bool CVzfDoc::CanSaveComponent() { return !SupportsSetIsCurrent() && GetCurrentSelectionSetSize() > 0; }

void CVzfDoc::OnComponentSave() {
    if (!m_model || !CanSaveComponent()) return;
    HandleList selection;
    Sdas supportLines;
    Sdah objects, ancestors, errors;
    int made = 0;
    {
        BusyScope busy(Host());
        GetSelectionArray(selection, 0, 0);
        for (kx_OBJ o : selection) kx_AppendToSDAH(&objects.a, o);
        made = kx_MakeComponentFromSS(&objects.a, &supportLines.a, &ancestors.a, &errors.a);
    }
    // A failure without objects in error ends silently, as there is nothing to list.
    if (!made) {
        if (errors.a.count <= 0) return;
        Host().Beep(kAskWarning);
        const int n = errors.a.count;
        // For one object this reads "1 selected object is in error", for three "3 selected objects
        // are in error".
        QString text = QString::asprintf("Can't save component;\n %d selected object%s in error:\n", n,
                                         n == 1 ? " is" : "s are");
        // At most ten objects are listed; with 12 in error the text ends with "and 2 more...".
        for (int i = 0; i < n && i < 10; ++i) text += QStringLiteral("    ") + ObjectTypeAndName(errors.a.data[i]) + '\n';
        if (n > 10) text += QString::asprintf("      and %d more...", n - 10);
        Host().Tell(text, kAskWarning);
        return;
    }
    ComponentSaveFields fields;
    fields.objects = objects.a.count;
    for (int i = 0; i < supportLines.a.count; ++i) fields.supports << TextAt(supportLines.a, i);
    fields.message = m_componentMessage;
    if (g_ui && !g_ui->SaveDialog(*this, fields)) return;
    // Kept as soon as the dialog is accepted, so the text is offered again at the next save even
    // if the file choice below is cancelled.
    m_componentMessage = fields.message;

    FileChoice choice;
    choice.save = true;
    choice.title = QStringLiteral("Save Component");
    choice.suggested = MakeModelSiblingPath(QStringLiteral(".VC2"));
    choice.filters = {{QStringLiteral("Components"), QStringLiteral("*.VC2")}};
    choice.defaultExt = QStringLiteral("VC2");
    const QString path = Host().ChooseFile(choice);
    if (path.isEmpty()) return;

    // The component is written in full first, then put in the file's place.
    Sdas comments;
    // Each non-empty line becomes one comment; splitting at either character and dropping empty
    // parts makes a CR LF pair count as one break.
    for (const QString &line : fields.message.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
        kx_AppendToSDAS(&comments.a, line.toLatin1().constData());
    char *buffer = nullptr;
    size_t size = 0;
    // The buffer and its size are valid only after the stream is flushed or closed, so the fclose
    // below must come before they are used. The buffer comes from malloc and is released with
    // free; it stays null if no stream could be made.
    FILE *mem = ::open_memstream(&buffer, &size);
    bool written = false;
    if (mem) {
        BusyScope busy(Host());
        QString title;
        GetTitleBase(title);
        written = kx_WriteComponentFile(mem, kx_GetModelPlaces(m_model), title.toLatin1().constData(),
                                        &comments.a, &supportLines.a, &objects.a,
                                        fields.includeSupports ? &ancestors.a : nullptr) == 1;
        // The fclose stands first in the condition so that the stream is closed even when the
        // kernel's writer failed.
        written = std::fclose(mem) == 0 && written;
    }
    AtomicFile out(path);
    // Kept apart from the other steps because the message below depends on whether the opening or
    // a later step failed.
    const bool opened = out.open();
    // The chain stops at the first failure, so commit, which renames the temporary over the chosen
    // file, is reached only with a complete component.
    const bool saved = written && opened && out.write(buffer, size) && out.commit();
    std::free(buffer);
    if (!saved) {
        out.cancel();
        Host().Beep(kAskWarning);
        if (!opened)
            Host().Tell(QString::asprintf("File %s\ncould not be opened. Check for the presence\nof a read-only file "
                                          "with this name.",
                                          path.toLocal8Bit().constData()),
                        kAskWarning);
        else
            // The file opened but the component did not reach it (a full
            // disk): the read-only hint would send the user the wrong way.
            Host().Tell(QStringLiteral("File %1\ncould not be written: %2\nThe component was not saved.")
                            .arg(path, written ? out.errorString() : QStringLiteral("out of memory")),
                        kAskWarning);
        return;
    }
    // Names of the longest length leave no room for a prefix.
    QStringList full;
    for (int i = 0; i < objects.a.count; ++i) {
        const QString name = QString::fromLatin1(kx_GetObjectName(objects.a.data[i]));
        if (name.size() == 16) full << name;
    }
    // The answer is not used: the component is already saved and this only warns.
    if (!full.isEmpty())
        Host().Ask(QStringLiteral("\nThe following objects have name lengths = 16.") +
                       QStringLiteral("\nThis will be problematic if there happen to be object name ") +
                       QStringLiteral("\nconflicts when the component is loaded into a model.\n") +
                       full.join(QLatin1Char('\n')),
                   QStringLiteral("Vesmar Components"));
    Host().Tell(QStringLiteral("File saved: ") + path);
}

void CVzfDoc::OnComponentLoad() {
    if (!m_model) return;
    // Only the menu command refuses to run over pending creates and edits; LoadComponent makes no
    // such check, so other callers must see to it themselves.
    const int pending = int(Editor().Pending().size());
    if (pending > 0) {
        Host().Beep(kAskWarning);
        Host().Tell(QString::asprintf("%d create%s/ edit%s pending.\n Please complete or cancel%s\n before loading "
                                      "a component.",
                                      pending, pending > 1 ? "s" : "", pending > 1 ? "s are" : " is",
                                      pending > 1 ? " them" : ""),
                    kAskWarning);
        return;
    }
    FileChoice choice;
    choice.save = false;
    choice.title = QStringLiteral("Load Component");
    choice.filters = {{QStringLiteral("Components"), QStringLiteral("*.VC2")}};
    choice.defaultExt = QStringLiteral("VC2");
    const QString path = Host().ChooseFile(choice);
    if (path.isEmpty()) return;
    // Tested here because LoadComponent reports a file it cannot open only by its result code,
    // which this command does not use.
    if (!CanReadRegularFile(path)) {
        Host().Tell(QStringLiteral("Could not open file:\n") + path);
        return;
    }
    ComponentLoadRequest request;
    request.fileName = path;
    LoadComponent(request);
}

// Parses the file, matches its supports with the selection, settles the prefix, then creates the
// objects; the model gets no new objects before that last step. A quiet request shows no dialog or
// message and reports by the result alone. A cancelled dialog also returns kComponentLoaded, so
// that code does not prove that objects were made.
int CVzfDoc::LoadComponent(const ComponentLoadRequest &request) {
    if (!m_model) return kComponentCannotOpen;
    const bool quiet = request.quiet != 0;
    FilePtr file = OpenForRead(request.fileName);
    if (!file) return kComponentCannotOpen;
    QString shown = request.fileName;
    // Both kinds of slash count as separators. Without one, both searches give -1 and the whole
    // name is kept from position 0.
    shown = shown.mid(std::max(shown.lastIndexOf(QLatin1Char('\\')), shown.lastIndexOf(QLatin1Char('/'))) + 1);

    Sdai lineCounts, dims;
    Sdas names;
    char *letters = nullptr;
    char version[32] = {0};
    int longest = 0, count = 0;
    {
        BusyScope busy(Host());
        // The names come back with the supports first and the component's objects after them; the
        // code below relies on that order. The letters are ours to free, and the stream stays open
        // for the creation step.
        count = kx_ParseComponentText(file.get(), &lineCounts.a, &names.a, &letters, &dims.a, version, nullptr,
                                      &longest);
    }
    const QByteArray pattern(letters ? letters : "");
    std::free(letters);
    if (count <= 0) {
        Host().Beep(kAskWarning);
        if (!quiet) Host().Tell(QStringLiteral("This file does not contain\n Vesmar component data."), kAskWarning);
        return kComponentNoData;
    }
    const double languageVersion = std::atof(version);
    // Compared as whole hundredths, so that a rounding error in 1.34 does not count as later: 1.34
    // gives 134 and passes, 1.35 gives 135 and warns. The load goes on after the warning.
    if (!quiet && std::lround(languageVersion * 100.0) > 134)
        Host().Ask(QString::asprintf("WARNING: File language version (%.2f) is later\nthan program language "
                                     "version (%.2f).\nIncompatibilities may be present.",
                                     languageVersion, 1.34),
                   QString(), kAskWarning);
    // The first pattern character stands for no support, so support i has the letter at i + 1: a
    // pattern of four characters means three supports. An empty pattern gives 0, not -1.
    const int supports = std::max(0, int(pattern.size()) - 1);
    // What a prefix may add before the longest name passes 16 characters: a longest name of 12
    // leaves 4. It can be negative, and then a quiet load refuses even an empty prefix.
    const int room = 16 - longest;

    // The selection matched with the required supports; an object beyond
    // them that can serve as a frame places the component.
    HandleList selection;
    GetSelectionArray(selection, 0, 0);
    Sdah chosen, matched;
    for (kx_OBJ o : selection) kx_AppendToSDAH(&chosen.a, o);
    Sdas supportNames;
    for (int i = 0; i < supports; ++i) kx_AppendToSDAS(&supportNames.a, names.a.data[i]);
    const int match = kx_MatchComponentSupports(m_model, pattern.constData(), &supportNames.a, &chosen.a, &matched.a);
    kx_OBJ frame = kx_DEFAULTOBJECT;
    // With two supports, the third selected object (index 2) is the one tested; otherwise the
    // default object stays the frame.
    if (int(selection.size()) > supports && kx_CanServeAs(selection[size_t(supports)], 'F', 0))
        frame = selection[size_t(supports)];
    std::array<double, 3> scales = request.scales;
    // One slot per support, in the pattern's order; a slot without a match keeps the invalid
    // handle, which the check after the dialog looks for.
    std::vector<kx_OBJ> resolved(size_t(supports), kx_INVALIDOBJECT);
    for (int i = 0; i < supports && i < matched.a.count; ++i)
        if (matched.a.data[i]) resolved[size_t(i)] = matched.a.data[i];

    if (!quiet && g_ui) {
        PasteSupportsFields f;
        f.path = request.fileName;
        f.summary = QString::asprintf("Component consists of %d objects.", count);
        f.pattern = pattern;
        for (int i = 0; i < supports; ++i)
            f.labels << RequiredSupportLabel(i + 1, pattern[i + 1], TextAt(names.a, i));
        f.selected = resolved;
        f.frame = frame;
        // The dialog is shown even when the match failed, so that the user can fill in the
        // supports.
        if (!g_ui->SupportsDialog(*this, f)) return kComponentLoaded;
        resolved = f.selected;
        frame = f.frame ? f.frame : kx_DEFAULTOBJECT;
        for (int i = 0; i < 3; ++i) scales[size_t(i)] = double(f.scales[size_t(i)]);
    } else if (match != 0) {
        // With no dialog to mend it, a failed match ends the load with the kernel's code.
        return match;
    }
    // The dialog may hand back unfilled slots. If the match itself had succeeded its code is 0,
    // which would read as no error, so a code of its own is returned.
    for (kx_OBJ o : resolved)
        if (!o || o == kx_INVALIDOBJECT) return match != 0 ? match : KX_COMP_SUPPORT_NOT_FOUND;

    // The component's supports are made under the names of the matched objects.
    Sdas newNames;
    // One name per support in the same order, an empty one where the kernel gives none, so that
    // the list stays in step with the supports. System objects get their names from a separate
    // call.
    for (kx_OBJ o : resolved) {
        const char *n = kx_IsSystemObject(o) ? kx_SystemObjectName(o) : kx_GetObjectName(o);
        kx_AppendToSDAS(&newNames.a, n ? n : "");
    }

    QStringList objectNames;
    // With two supports and seven names, indexes 2 to 6 are the objects.
    for (int i = supports; i < names.a.count; ++i) objectNames << TextAt(names.a, i);
    QString prefix;
    if (quiet) {
        prefix = request.prefix;
        if (prefix.size() > room) return kComponentPrefixTooLong;
        for (QChar c : prefix) {
            const char ch = c.toLatin1();
            // The test for zero is needed because strchr also finds the string's terminator.
            if (ch == ' ' || (ch && std::strchr(kPrefixForbidden, ch))) return kComponentBadPrefix;
        }
        // The first name already in use ends a quiet load before anything is created.
        for (const QString &n : objectNames)
            if (!kx_IsNameUnique(m_model, (prefix + n).toLatin1().constData(), nullptr)) return kComponentNameUsed;
    } else if (g_ui) {
        PasteNamesFields f;
        f.model = m_model;
        f.fileName = shown;
        // A negative room is shown to the dialog as 0.
        f.maxPrefix = std::max(room, 0);
        f.names = objectNames;
        if (!g_ui->NamesDialog(*this, f)) return kComponentLoaded;
        prefix = f.prefix;
    }
    // Matters only for a prefix from the dialog, where "my part" becomes "my_part"; a quiet one
    // with a blank was refused above.
    prefix.replace(QLatin1Char(' '), QLatin1Char('_'));

    Sdah created;
    const double scaleArray[3] = {scales[0], scales[1], scales[2]};
    int result = 0;
    {
        BusyScope busy(Host());
        // Takes the stream that was parsed above together with the counts and names from that
        // parse, so they must belong to the same open file.
        result = kx_CreateComponentObjects(m_model, file.get(), request.fileName.toLocal8Bit().constData(), count,
                                           supports, &names.a, &newNames.a, prefix.toLatin1().constData(), nullptr,
                                           &lineCounts.a, &created.a, scaleArray, frame, nullptr);
    }
    // Only a positive result gets this message; other codes go back to the caller unannounced.
    if (!quiet && result > 0)
        Host().Tell(QStringLiteral("Error while loading component:\nThe component references undefined objects\n "
                                   "which are not declared as supports."),
                    kAskWarning);
    // Set 0 becomes current and is emptied first, so that it ends up holding just the created
    // objects. These steps and the transaction run whatever the result was.
    SetCurrentSelectionSet(0);
    ClearSelection();
    for (int i = 0; i < created.a.count; ++i) AppendToSelection(created.a.data[i]);
    EditTransaction t(*this, QString::asprintf(" Component loaded from: %s (%d objects)",
                                               request.fileName.toLocal8Bit().constData(), created.a.count));
    t.Commit();
    Host().CommandStateChanged();
    return result;
}
