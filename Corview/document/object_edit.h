// Creating and editing objects on the model side: a new object built from
// the selection and its type's field template, the edit of one object
// through a working copy applied at one of two depths, the edit of several
// objects at once, the pending edits that wait for supports picked in the
// views, and the Show, Hide and Delete commands. The dialogs are reached
// through ObjectEditUi, which the window side installs; without one (batch
// runs, command files, automation that is not interactive) every edit is
// taken as it stands, as though OK were pressed without a change.
#pragma once

#include "document/formula_edit.h"
#include "document/variable_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Results of an edit dialog.
enum EditDialogResult { kEditOk = 1, kEditCancel = 2, kEditPickSupports = 1059 };

// Change levels of an edit: nothing, properties only, the definition.
enum ChangeLevel { kNoChange = 0, kPropertiesChanged = 1, kDefinitionChanged = 2 };

// The initial location of the object being edited: kind 1 a parameter t,
// 2 surface parameters u and v, 3 a point or a seed's three parameters.
struct EditLocation {
    double kind = 0.0;
    double values[3] = {0.0, 0.0, 0.0};
};

// What the dialog of one object reports.
struct SingleEditOutcome {
    int result = kEditOk;
    int level = kNoChange;
    // With kEditPickSupports: the field (index into the template's lines)
    // whose supports are to be picked.
    int field = -1;
};

// One edit waiting for supports picked in the views.
struct PendingEdit {
    kx_OBJ object = nullptr;  // the edited object (the new one when creating)
    kx_OBJ working = nullptr; // the object the dialog works on
    int field = -1;
    int supportPosition = 1; // position (from 1) of the field's first support
    char letter = 0;
    bool several = false;
    bool creating = false;
    int levelBefore = kNoChange;
    HandleList supports; // the supports set of the pick, in pick order
    EditLocation location;
    // True while the document's support request for this edit is on its
    // chain: the views' picks land in `supports` through it, and it ends
    // the edit when accepted or cancelled there.
    bool linked = false;
};

class ObjectEditUi {
public:
    virtual ~ObjectEditUi() = default;
    // False while automation drives the program: no dialog opens.
    virtual bool Interactive() const { return true; }
    // The dialog of one object. It edits `working` in place; `resumeField`
    // is the field a pick resumed at (-1 at the start).
    virtual SingleEditOutcome EditSingle(CVzfDoc &doc, kx_OBJ working, bool creating, int resumeField,
                                         const EditLocation &location) = 0;
    // The dialog of several objects: edits the copies in place and sets a
    // level for each; returns kEditOk or kEditCancel.
    virtual int EditMultiple(CVzfDoc &doc, const std::vector<kx_OBJ> &copies, std::vector<int> &levels) = 0;
    // The Formula dialog: edits the fields; kEditOk or kEditCancel. The
    // dialog checks the expression before it closes with OK.
    // The Variable dialog: edits the fields; kEditOk or kEditCancel.
    virtual int EditVariable(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields) {
        (void)doc, (void)variable, (void)creating, (void)fields;
        return kEditOk;
    }
    virtual int EditFormula(CVzfDoc &doc, kx_OBJ formula, bool creating, FormulaFields &fields) {
        (void)doc, (void)formula, (void)creating, (void)fields;
        return kEditOk;
    }
    // A message with a list of lines (OK, and Cancel unless disabled):
    // kAnswerOk or kAnswerCancel; 0 when the program has no such box (the
    // document's host then asks with the lines under the message).
    virtual int ShowList(const QString &caption, const QString &message, const QString &lines, bool disableCancel) {
        (void)caption, (void)message, (void)lines, (void)disableCancel;
        return 0;
    }
};

// The dialogs of the program (null: none, every edit is taken as it stands).
void SetObjectEditUi(ObjectEditUi *ui);
ObjectEditUi *GetObjectEditUi();

// Whether taking the support would make the object stand on itself: the
// kernel's rule for a support (the object itself, or an object that
// depends on it), asked of the object in the model (a working or trial
// copy has no dependents for the kernel to follow).
bool SupportMakesCycle(kx_OBJ object, kx_OBJ support);

// The create command identifiers with their entity types.
struct CreateCommand {
    int id;
    int type;
};
const std::vector<CreateCommand> &CreateCommands();
int CreateCommandType(int id); // -1 when the identifier is no create command

class ObjectEditor : public DocObjectWatcher {
public:
    explicit ObjectEditor(CVzfDoc &doc) : m_doc(doc) {}

    // Builds the object of a type from the selection and the template and
    // opens its edit. The object when it was made and kept, else null.
    kx_OBJ CreateObject(int type);
    // The construction alone (no edit); null with the reason in words.
    kx_OBJ BuildObject(int type, QString *reason = nullptr);
    int OnCreateCommand(int id);
    int LastCreated() const { return m_lastCreated; }

    // The edit of one object; the dialog's result (kEditOk, kEditCancel,
    // or kEditPickSupports while it waits for supports).
    int EditObject(kx_OBJ object, bool creating);
    // Edit/Attributes: the selection's objects, one or several.
    int EditAttributes();
    int EditMultipleObjects(const std::vector<kx_OBJ> &objects);
    // The edit of a Formula: its dialog, then the new Formula in the old
    // one's place (the old one kept when the new one is in error).
    int EditFormulaObject(kx_OBJ &formula, bool creating);
    int EditVariableObject(kx_OBJ variable, bool creating);
    kx_OBJ MakeWorkingCopy(kx_OBJ object);
    // After kDefinitionChanged the object is the former copy and the copy
    // handle is null. false when the kernel refuses the replacement (the
    // copy stands on one of the object's dependents: a cycle); the copy is
    // then destroyed, the user told, and the object left as it was.
    bool ApplyWorkingCopy(kx_OBJ &object, kx_OBJ &copy, int level);

    // Support picking: the pending edits, newest last.
    const std::vector<std::unique_ptr<PendingEdit>> &Pending() const { return m_pending; }
    PendingEdit *Current() { return m_pending.empty() ? nullptr : m_pending.back().get(); }
    // A pick delivered by a view: added to the supports set of the newest
    // request (replacing the pick of a one-support request); false when no
    // request waits or the object may not serve.
    bool DeliverPick(kx_OBJ object);
    // Edit/Accept Supports Set and Edit/Cancel Supports Set: resume the edit.
    int AcceptSupports();
    int CancelSupports();
    // The document's support request of the newest edit ended (1 accepted,
    // 2 cancelled): the edit resumes as with the commands above.
    int OnSupportRequestEnded(int result);
    // Working copies left by requests whose object was destroyed.
    void ReleaseLeftovers() { ReleaseOrphans(); }
    int CountPendingEdits() const { return static_cast<int>(m_pending.size()); }
    bool IsBeingEdited(kx_OBJ object) const;
    bool IsUsedByPendingEdit(kx_OBJ object) const;
    // False when an object of exactly that name waits for supports.
    bool IsOutsideEditChain(const QString &name) const;

    // Show and Hide; false when the object refuses the change (a record
    // kept as the file's text).
    static bool SetObjectVisible(kx_OBJ object, bool show);
    // Tells the user that these objects, whose records could not be read
    // and are kept as the file's text, keep the name, colour, visibility
    // and layer their text gives (nothing when the list is empty).
    void TellKeptRecords(const std::vector<kx_OBJ> &objects);
    // Runs one of the Show/Hide commands by its identifier; false when it
    // is none of them.
    bool RunShowHide(int id);
    // Edit/Show/Host (33256) and Edit/Show/Guests (33257) are enabled when
    // some selected object has a host (a guest) that is hidden and on an
    // enabled layer.
    bool ShowHostOrGuestsEnabled(int id) const;
    // The Show and Hide commands' identifiers, and whether one of them is
    // enabled now (the selection not empty, an unselected object shown,
    // a hidden host or guest on an enabled layer, or always).
    static std::vector<int> ShowHideCommands();
    bool ShowHideEnabled(int id) const;
    // Deletion.
    int CheckSelectionForDelete(std::vector<kx_OBJ> &objects, std::vector<int> &codes) const;
    // Whether a record of the model kept in error as its text (other than
    // the object itself) names the object: it is held as by a dependent.
    bool NamedByKeptRecord(kx_OBJ object) const;
    void OnEditDelete();
    // Deletes the non-null entries (nulls them as they go); the number deleted.
    // More than 2000 entries first ask whether to go on, unless askTime is
    // false (a run that nobody watches asked for the deletion itself).
    int DeleteObjects(std::vector<kx_OBJ> &objects, bool askTime = true);
    // The time (ms) a deletion runs before its progress is shown and Stop
    // may end it (tests set it to 0).
    static int &DeleteProgressDelay();
    void DeleteObject(kx_OBJ object);
    // A message with its list of lines, in the program's list box when it
    // has one: the answer (kAnswerOk or kAnswerCancel).
    int AskWithList(const QString &caption, const QString &message, const QString &lines, bool disableCancel);

    // Remembered supports and the name prefix of new objects.
    // They are kept by name, so that a model reloaded by Edit/Undo gives
    // its own object of that name (or none).
    kx_OBJ LastPlaneSupport() const { return Remembered(m_lastPlane); }
    kx_OBJ LastFrameSupport() const { return Remembered(m_lastFrame); }
    void SetLastPlaneSupport(kx_OBJ o) { m_lastPlane = NameOf(o); }
    void SetLastFrameSupport(kx_OBJ o) { m_lastFrame = NameOf(o); }
    void SetNamePrefix(const QString &prefix) { m_prefix = prefix; }

    // The document's handlers of the kernel's destroyed and replaced events.
    void OnObjectDestroyed(kx_OBJ object) override;
    void OnObjectReplaced(kx_OBJ oldObject, kx_OBJ newObject) override;
    void OnContentsDeleted() override {
        m_lastPlane.clear();
        m_lastFrame.clear();
    }

    // The nickname a working copy carries (the edited object's name).
    static int SetObjectNick(kx_OBJ object, const QString &text);
    static QString GetObjectNick(kx_OBJ object);

private:
    // The hosts at levels 1 to 3 that exist, or all guests, of an object.
    static void AppendHostsOrGuests(kx_OBJ object, bool hosts, std::vector<kx_OBJ> &out);
    int EditSingleObject(kx_OBJ object, int mode, kx_OBJ working, int field, bool creating,
                         const HandleList *picked, EditLocation location, int level);
    int Finish(kx_OBJ object, kx_OBJ working, bool creating, int level);
    void PushRequest(kx_OBJ object, kx_OBJ working, int field, bool creating, int level,
                     const EditLocation &location);
    std::unique_ptr<PendingEdit> PopRequest();
    void ReleaseOrphans();
    void DropLink(PendingEdit &req);
    // The picked supports into the working object: the whole list (its
    // paired reals kept for as many supports, else reset to the type's
    // defaults), or one support (a relative object may keep its place).
    // A support the kernel refuses (of a wrong class, or one that stands
    // on the edited object) is told to the user and the field is left as
    // it was: false.
    bool ReplaceListSupports(const PendingEdit &req);
    // The list replacement on one object: the first refusal's code and
    // support, 0 when every support was taken. tell: the warnings and notes
    // for the user.
    int ApplyListSupports(kx_OBJ w, const PendingEdit &req, bool tell, kx_OBJ *refused);
    void ReplaceOneSupport(const PendingEdit &req);

    struct OpenEdit {
        kx_OBJ object = nullptr;
        kx_OBJ working = nullptr;
        bool gone = false;
    };
    OpenEdit m_open;
    // Working copies of requests whose object went, by name: they leave the
    // model as soon as the change that took the object is over.
    std::vector<QByteArray> m_orphans;

    CVzfDoc &m_doc;
    int m_lastCreated = -1;
    static QByteArray NameOf(kx_OBJ o);
    kx_OBJ Remembered(const QByteArray &name) const;
    QByteArray m_lastPlane;
    QByteArray m_lastFrame;
    QString m_prefix;
    std::vector<std::unique_ptr<PendingEdit>> m_pending;
    int m_ended = 0; // what the edit resumed by the document's request returned
};

// The template line of a field and the number of supports before it.
int CountSupportsBefore(int type, int field);
