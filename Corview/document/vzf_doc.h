// The model document: one kernel model, its undo ring of model images, its
// history log and the views on it.
#pragma once

#include "document/doc_host.h"

#include <kxkernel/kxbase.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CDocView;
class ModelLock;
class QTemporaryDir;
struct ModelOptions;
struct LayerSettings;
struct ModelTextEdit;
enum class ModelEditResult;
class DocList;
class ObjectEditor;
struct s_XForm;
struct ComponentLoadRequest;
struct SupportRequest;

using HandleList = std::vector<kx_OBJ>;

// What the document tells its object editor of objects that went away or
// were replaced while edits are pending on them.
class DocObjectWatcher {
public:
    virtual ~DocObjectWatcher() = default;
    virtual void OnObjectDestroyed(kx_OBJ object) = 0;
    virtual void OnObjectReplaced(kx_OBJ oldObject, kx_OBJ newObject) = 0;
    // The model was closed (not reloaded by an undo).
    virtual void OnContentsDeleted() {}
};

// View-update hints sent by the document.
enum ViewHint {
    HINT_REDRAW_ALL = 0,
    HINT_SELECTION = 1,
    HINT_SELECTION_CLEARED = 2,
    HINT_MODEL_CHANGED = 3,
    HINT_OBJECT_DESTROYED = 4,
    HINT_RELOADED = 5,
    HINT_SHOW_ERROR = 8,
    HINT_LAYERS = 11,
    HINT_ABOUT_TO_RELOAD = 13,
    HINT_SETTINGS = 14,
    HINT_OBJECT_REPLACED = 16,
    HINT_UNITS_CONVERTED = 23 // the model was converted to other units: views fit it again
};

class CVzfDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int kUndoSlots = 10;

    // The document joins the list (the model template) until it is destroyed.
    explicit CVzfDoc(DocList *list = nullptr);
    friend void DetachFromList(CVzfDoc *doc);
    ~CVzfDoc() override;

    // Framework operations.
    bool OnNewDocument();
    bool OnOpenDocument(const QString &path);
    bool OnSaveDocument(const QString &path);
    bool DoSave(const QString &path, bool replace);
    // Tells the user and returns true when writing a model to this name
    // would write over another open model's file, undo images or log.
    bool RefuseNameOfOpenModel(const QString &name);
    void OnCloseDocument();
    void DeleteContents();
    // File/Save: Save As when the model has no name yet.
    bool OnFileSave();
    bool OnFileSaveAs() { return DoSave(QString(), true); }
    bool OnFileSaveCopyAs() { return DoSave(QString(), false); }
    // Asks whether to save a modified model; false when the user cancels
    // or the save fails.
    bool SaveModified();

    // Names.
    QString GetPathName() const { return m_pathName; }
    void SetPathName(const QString &path);
    QString GetTitle() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    QString MakeModelSiblingPath(const QString &ext);
    // As MakeModelSiblingPath for a model with a file; an untitled model's
    // name goes into the user's private data folder instead of the current
    // folder (emergency copies, the kernel's scratch name).
    QString MakePrivateSiblingPath(const QString &ext);
    int GetTitleBase(QString &out) const;
    QString GetHistoryFileName() const { return m_historyFile; }
    // True while history lines are kept: in the history file, or in memory
    // for a model that has not been saved yet.
    bool HasHistory() const { return !m_historyFile.isEmpty() || m_historyInMemory; }
    // True when another program that still runs opened this model first:
    // the undo images, backups and history beside it are that program's,
    // and this one keeps its undo images in a private folder and writes no
    // backups or history.
    bool SideFilesOfAnotherProgram() const { return m_sideFilesElsewhere; }

    // Modified state.
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    // The changes were kept only in an emergency copy, not in the model's
    // file: the close is logged as one without save, whatever the flag says.
    void MarkClosingUnsaved() { m_closingUnsaved = true; }

    // Views.
    void AddView(CDocView *view);
    void RemoveView(CDocView *view);
    const std::vector<CDocView *> &Views() const { return m_views; }
    void UpdateViewsAndItems(CDocView *sender, int hint, kx_OBJ object);
    int RefreshAllViews(CDocView *sender, int hint, kx_OBJ object);
    // Many objects destroyed by one edit (a Delete of a large selection):
    // while a batch is open, each destroyed object is still told to the
    // views (they drop what they hold of it), but what concerns the whole
    // model (the menus' and bars' states, the compaction of the selection,
    // the views' whole-model work) waits for the end of the batch, where it
    // is done once. Views ask ObjectBatchOpen() to leave their whole-model
    // work to the refresh that follows the edit.
    void BeginObjectBatch();
    void EndObjectBatch();
    // Puts the selection in order within an open batch (no entry of a
    // destroyed object left), before events are let through.
    void SettleObjectBatch();
    bool ObjectBatchOpen() const { return m_objectBatch > 0; }
    class ObjectBatch {
    public:
        explicit ObjectBatch(CVzfDoc &doc) : m_doc(doc) { m_doc.BeginObjectBatch(); }
        ~ObjectBatch() { m_doc.EndObjectBatch(); }
        ObjectBatch(const ObjectBatch &) = delete;
        ObjectBatch &operator=(const ObjectBatch &) = delete;

    private:
        CVzfDoc &m_doc;
    };

    // History log.
    void WriteHistory(const QString &text);
    // Edit/Annotate History with the typed text: trimmed of blanks, tabs and
    // line ends; nothing is written when nothing is left.
    void AnnotateHistory(const QString &text);

    // Undo ring.
    int SaveUndoImage();
    // True when the model was read again from the neighbouring image.
    bool ReadUndoImage(int step);
    void DeleteUndoFiles();
    bool UndoSlotFileName(QString &out);
    QString UndoSlotPath(int slot);
    bool CanUndo() const;
    // The slot of the image Undo (step -1) or Redo (+1) reads, -1 when none.
    int NeighbourImage(int step) const;
    bool CanRedo() const;
    // True while Undo and Redo must wait: a create or edit is pending or an
    // animation runs (its Stop window is up).
    bool ReloadBlocked() const;
    // True while the user moves objects live: a mouse drag, a keyboard
    // nudge or a value edit in the profile bar (each one change, written
    // when it ends). Reloading the model from its edited text would drop
    // the change under way.
    bool LiveEditUnderway() const { return m_dragInProgress || m_nudging || m_trapErrors; }
    void OnEditUndo();
    void OnEditRedo();
    int UndoAge(int slot) const { return m_undoAge[slot]; }
    int UndoLayer(int slot) const { return m_undoLayer[slot]; }
    int CurrentLevel() const { return current_level; }
    bool UndoEnabled() const { return m_undoEnabled != 0; }

    // Kernel events reaching the document.
    void OnObjectError(kx_OBJ object);
    // A syntax report of the model reader: its code and the line it names.
    void AddHeaderError(int code, int line = 0);
    int ReportHeaderErrors();
    // The number of errors in the header of the file the model was opened
    // from (its settings that could not be read keep their defaults).
    int HeaderErrorsAtOpen() const { return m_headerErrorsAtOpen; }
    // The message of a failed read: the result code with the kernel's text,
    // then each report of the read with its line and text.
    static QString LoadFailureText(int rc, const std::vector<std::pair<int, int>> &reports);
    // The refusal of a file whose first line is no model header, in the
    // words File, Open and Edit, Model File both use.
    static QString NotAModelText(const QString &path);
    void OnObjectDestroyed(kx_OBJ object);
    void OnObjectReplaced(kx_OBJ oldObject, kx_OBJ newObject);
    void OnObjectCreated(kx_OBJ object);
    void AddReadErrorLine(int code, const char *typeName, const char *objectName);
    // The code of the first record error reported since the last call (0
    // when none), which clears it: why a record given to the kernel was
    // refused.
    int TakeRecordError() { return std::exchange(m_recordError, 0); }

    // Temporary objects (objects of the document, not of the model) and the
    // files the document itself created for them.
    void AddTempObject(kx_OBJ object, const QString &createdFile = {});
    void DestroyTempObjects();
    // The temporary objects; an entry whose object was deleted is null.
    const HandleList &TempObjects() const { return m_tempObjects; }
    // The temporary objects by name, so that a model replaced by a reload
    // finds them again (the weight schedule and the editor's remembered
    // supports keep names themselves).
    struct HeldNames {
        QStringList temps;
    };
    HeldNames RememberHeldObjects();
    // In the model now loaded; a name that is missing (or whose object has
    // a syntax error) leaves a null temporary entry and drops the others.
    void FindHeldObjects(const HeldNames &names);

    int SetCurrentLayer(int layer);
    int CurrentLayer() const { return m_currentLayer; }

    kx_MODEL Model() const { return m_model; }
    int ChangeCounter() const { return m_changeCounter; }
    bool SavedSinceOpen() const { return m_savedSinceOpen != 0; }
    double HomeTwist() const { return m_homeTwist; }
    bool ShowErrors() const { return m_showErrors != 0; }
    HandleList &Selection() { return m_selection; }
    // The settings and the host of the program around the document.
    DocEnvironment &Env() const;
    DocHost &Host() const;
    // Creating and editing objects, support picks, Show, Hide and Delete.
    ObjectEditor &Editor();
    kx_OBJ LastEdited() const { return m_lastEdited; }
    void SetLastEdited(kx_OBJ object) { m_lastEdited = object; }
    kx_OBJ CurrentObject() const { return m_currentObject; }
    void SetCurrentObject(kx_OBJ object) { m_currentObject = object; }
    // While the views are told of a replacement (hint 16, whose object is
    // the new one): the object it replaced; null otherwise.
    kx_OBJ ReplacedObject() const { return m_replacedObject; }
    // Tells the views that newObject takes oldObject's place (hint 16): the
    // kernel's replacements, and Edit/Replace handing over the dependents.
    void RefreshViewsForReplacement(kx_OBJ oldObject, kx_OBJ newObject);
    // The text that names an object in messages and history lines.
    static QString ObjectTypeAndName(kx_OBJ object);

    // Selection sets and filters (general set, supports set of a pending
    // support pick; the primitives work on the current one).
    void SetCurrentSelectionSet(int which);
    HandleList *GetCurrentSelectionSet() { return m_currentSet; }
    int GetCurrentSelectionSetSize() const { return int(m_currentSet->size()); }
    bool SupportsSetIsCurrent() const { return m_supportsSet && m_currentSet == m_supportsSet; }
    HandleList *SupportsSet() { return m_supportsSet; }
    void ClearSelection();
    int AppendToSelection(kx_OBJ object);
    int SelectObject(kx_OBJ object, int force);
    int RemoveFromSelection(kx_OBJ object);
    kx_OBJ GetSelectedObject(int index) const;
    int IsSelected(kx_OBJ object) const;
    int GetSelectionArray(HandleList &out, int leaveOutSyntaxErrors, int keepDuplicates) const;
    int SetSelectionFromArray(const HandleList &list);
    int AddArrayToSelection(const HandleList &list);
    int GetSupportsSetArray(HandleList &out) const;
    int PassesFilters(kx_OBJ object, int testLayers) const;
    uint32_t CurrentFilterWord() const { return *m_currentFilter; }
    uint32_t GeneralFilterWord() const { return m_generalFilter; }
    void SetCurrentFilterWord(uint32_t word) { *m_currentFilter = word; }
    kx_OBJ LastSelected() const { return m_lastSelected; }
    kx_OBJ LastPicked() const { return m_lastPicked; }
    void SetLastPicked(kx_OBJ object) { m_lastPicked = object; }
    // Commands of the Select menu.
    void OnSelectAll();
    void OnClearSelection();
    void OnInvertSelection();
    void OnToggleFilter(uint32_t bit);
    void OnResetFilters();
    void OnUseGeneralSet();
    void OnUseSupportSet();
    // Objects whose names match a pattern with "?" and "*", in model order.
    int FindObjectsByWildcard(const QString &pattern, int applyFilters, int enabledLayersOnly, HandleList &out) const;
    // Select/By Name and Select/By Layer applied with the dialogs' values
    // (option 0 replace, 1 add, 2 remove).
    void ApplySelectByName(const QString &names, int option, bool ignoreFilters, bool ignoreLayers);
    void ApplySelectByLayer(const QString &layers, int option, bool ignoreFilters);
    const QStringList &RecentSelectNames() const { return m_recentNames; }
    QString LayerSelectText() const { return m_layerSelectText; }
    bool SelectNameIgnoreFilters() const { return m_nameIgnoreFilters; }
    bool SelectNameIgnoreLayers() const { return m_nameIgnoreLayers; }
    bool SelectLayerIgnoreFilters() const { return m_layerIgnoreFilters; }
    // The locked points a model transform would move (0: go on).
    int CheckLockedObjects(int transformCommand, int wholeModel);
    // Support picks.
    using SupportCallback = void (*)(CVzfDoc *doc, kx_OBJ object, int result, kx_OBJ working, int field,
                                     int creating, HandleList *picked, const double *location);
    void PushSupportRequest(SupportCallback callback, kx_OBJ object, kx_OBJ working, int field, char letter,
                            int several, int creating, HandleList *list, const double *location,
                            const QString &label);
    int IsSupportPickPending() const { return m_callbackChain != nullptr; }
    int CanAcceptSupports() const;
    int IsIllegalSupportPick(kx_OBJ object) const;
    int IsExcludedSupport(kx_OBJ object) const;
    kx_OBJ PendingSupportObject() const;
    void UpdateExcludedSupports();
    void CollectExcludedSupports(kx_OBJ object);
    void UpdatePickPrompt();
    void ShowPickPrompt(int show);
    QString PickPrompt() const { return m_pickPrompt; }
    void ShowStatusMessage(const QString &text) { Host().Status(text); }
    void OnAcceptSupportsSet();
    void OnCancelSupportsSet();
    // Takes the request whose supports set is `list` off the chain without
    // calling it back (its edit went away).
    void DropSupportRequest(const HandleList *list);
    // Dragging and nudging state, the nudge step of the model and the text
    // of a change of parameters.
    bool Dragging() const { return m_dragInProgress != 0; }
    void SetDragging(bool on) { m_dragInProgress = on ? 1 : 0; }
    bool Nudging() const { return m_nudging; }
    void SetNudging(bool on) { m_nudging = on; }
    // A value edit of the profile bar under way (from the first Ctrl+arrow
    // to the release of Ctrl): like a nudge, it holds a change that no undo
    // image has yet, so Undo waits for its end.
    bool ValueEditing() const { return m_valueEditing; }
    void SetValueEditing(bool on) { m_valueEditing = on; }
    void TrapObjectErrors(int on) {
        m_trapErrors = on;
        if (on) m_errorTrapped = false;
    }
    bool ObjectErrorTrapped() const { return m_errorTrapped; }
    void SetNudgeStep(double step);
    double GetNudgeStep() const;
    static QString FormatParameterChange(const QString &subject, const QString &verb,
                                         const QStringList &intNames, const std::vector<int> &ints,
                                         const QStringList &realNames, const std::vector<double> &reals,
                                         int places);

    // Edit/Model File, Settings/Model, Settings/Layers and the options of
    // a new model (model_file_edit.cpp, model_settings.cpp).
    bool CanEditModelFile() const;
    ModelEditResult OnEditModelFile(const std::function<bool(ModelTextEdit &)> &prompt);
    bool AskNewModelOptions();
    void ApplyModelSettings(const ModelOptions &was, const ModelOptions &now);
    void ApplyLayerSettings(const LayerSettings &settings);
    double SpecificWeight() const { return m_specificWeight; }
    QString EditorSearchText() const { return m_editSearch; }
    QString EditorReplacementText() const { return m_editReplace; }
    // Has the window side bring up the Errors view of this model.
    void ShowErrorView();
    // The warnings report after an open (open_warnings.cpp).
    void ReportOpenWarnings();
    // The pattern letter of the pending support request (0 when none).
    int PendingSupportLetter() const;
    // Transforms, extents and the evaluation mode (transform_commands.cpp).
    // Applies a transform to the whole model or to the selection after the
    // locked-objects check; a change invalidates every object, updates the
    // extents and registers one undo step with the history line; no change
    // is reported. The result: 1 when objects changed, else 0.
    int ApplyTransform(int commandId, const s_XForm &xform, bool wholeModel, const QString &history = {});
    // Recomputes the extents; with show, tells them and their extreme objects.
    void UpdateExtents(bool show);
    void UseTableEvaluation();
    // Switches between accurate (1) and table (63) evaluation, asking first
    // when ask is set and accurate evaluation is chosen.
    void ToggleAccurateEvaluation(bool ask);
    bool AccurateEvaluation() const;
    void SetViewAlongOptions(int a, int b, int c) { m_viewAlong = {a, b, c}; }
    void GetViewAlongOptions(int &a, int &b, int &c) const {
        a = m_viewAlong[0];
        b = m_viewAlong[1];
        c = m_viewAlong[2];
    }
    // Components (component_io.cpp): File/Component/Save and Load, and the
    // load that the command language also calls (a result code).
    void OnComponentSave();
    bool CanSaveComponent();
    void OnComponentLoad();
    int LoadComponent(const ComponentLoadRequest &request);
    QString LastComponentMessage() const { return m_componentMessage; }
    // The Freeze Fit choices remembered while the model is open.
    int FreezeIndexBase() const { return m_freezeChoices[0]; }
    int FreezeUseExisting() const { return m_freezeChoices[1]; }
    int FreezeKind() const { return m_freezeChoices[2]; }
    void SetFreezeChoices(int base, int useExisting, int kind) { m_freezeChoices = {base, useExisting, kind}; }
    // The Create/Copies choices: specify names, take display settings.
    bool CopiesSpecifyNames() const { return m_copiesChoices[0] != 0; }
    bool CopiesTakeDisplay() const { return m_copiesChoices[1] != 0; }
    void SetCopiesChoices(bool specifyNames, bool takeDisplay) { m_copiesChoices = {specifyNames, takeDisplay}; }

signals:
    void titleChanged();
    // An undo or a model file edit is about to replace the model (its
    // objects are still there): tools that find their objects again by name
    // take the names now.
    void aboutToReplaceModel();
    void modelReplaced();
    // The kernel destroyed or replaced an object of the model (after the
    // document's own lists let go of it): the tools that hold handles follow.
    // The arguments are kx_OBJ handles (an opaque type the meta-object
    // system cannot name).
    void objectDestroyed(void *object);
    void objectReplaced(void *oldObject, void *newObject);
    // A file is about to be written from the model, and has been: a tool
    // that moves objects for show only (the parameter animation) puts them
    // where the model keeps them for the write and takes them up again
    // after it, so that the file holds the model as it stays.
    void aboutToWriteModel();
    void modelWritten();
    // The model was closed (not reloaded by an undo): tools that hold its
    // objects by name let go of them.
    void contentsDeleted();
    void errorViewWanted();

private:
    void ReadHomeTwist();
    void StartHistory(const QString &name, bool create);
    bool StartUndoRingFromFile(const QString &file);
    bool StartUndoRingFromModel();
    void DisableUndoWithMessage(const QString &image);
    QString PickUntitledTitle();

    DocList *m_list = nullptr;
    kx_MODEL m_model = nullptr;
    double m_homeTwist = 0.0;
    HandleList m_selection;
    kx_OBJ m_lastEdited = nullptr;
    kx_OBJ m_lastSelected = nullptr;
    int m_changeCounter = 0;
    std::array<int, kUndoSlots> m_undoAge;
    std::vector<int> m_headerErrors;
    int m_headerErrorsAtOpen = 0;
    // The history of an untitled model until its first save writes it out.
    bool m_historyInMemory = false;
    QByteArray m_pendingHistory;
    void WritePendingHistory();
    // A private folder for the undo images of an untitled model, or of one
    // whose side files another program holds.
    std::unique_ptr<QTemporaryDir> m_privateFolder;
    // The lock beside the model's file while this program owns its side
    // files; see SideFilesOfAnotherProgram.
    std::unique_ptr<ModelLock> m_lock;
    bool m_sideFilesElsewhere = false;
    // Takes the lock beside the model at path; false when another running
    // program holds it.
    bool TakeModelLock(const QString &path);
    std::vector<std::pair<int, int>> m_readReports; // code and line, of the last read
    int m_recordError = 0;
    std::array<int, kUndoSlots> m_undoLayer;
    int current_level = -1;
    int m_dragInProgress = 0;
    QString m_historyFile;
    QString m_currentFolder;
    int m_errorDuringLoad = 0;
    int m_loading = 0;
    // Object errors and read reports that come while a model is read into
    // a new model that may yet be thrown away (an undo image, an edited
    // model text): their history lines and beeps wait until the new model
    // replaces the old.
    struct HeldObjectError {
        QString line;
        bool inError;
    };
    bool m_holdObjectErrors = false;
    int m_heldRecordError = 0;
    std::vector<HeldObjectError> m_heldObjectErrors;
    void HoldObjectErrors();
    // Writes the held errors when the new model was taken, drops them when
    // it was thrown away.
    void ReleaseHeldObjectErrors(bool taken);
    double m_specificWeight = 0.0;
    int m_undoEnabled = 1;
    int m_updating = 0;
    // The open object batch: its depth, and the objects destroyed in it
    // (their entries of the selection are nulled as they go, through the
    // positions found once, and compacted at its end).
    int m_objectBatch = 0;
    std::unordered_set<kx_OBJ> m_batchDestroyed;
    std::unordered_map<kx_OBJ, std::vector<size_t>> m_batchSelectionAt;
    bool m_batchSelectionIndexed = false;
    int m_savedSinceOpen = 0;
    kx_OBJ m_currentObject = nullptr;
    kx_OBJ m_replacedObject = nullptr;
    int m_showErrors = 0;
    // Temporary objects: a deleted one leaves a null entry, a replaced one
    // its successor, and a reload finds them again by name.
    HandleList m_tempObjects;
    QStringList m_tempFiles;
    // The name of each temporary object, kept while it is deleted: an undo
    // that brings it back finds it again by this name.
    QStringList m_tempNames;
    int m_currentLayer = 0;
    QString m_pathName;
    QString m_title;
    bool m_modified = false;
    bool m_closingUnsaved = false;
    std::vector<CDocView *> m_views;
    std::unique_ptr<DocObjectWatcher> m_editor; // the ObjectEditor, made on first use
    // Selection sets, filter words and pending support picks.
    void FreeSupportRequests();
    // Takes a destroyed object out of the pending picks and the excluded
    // supports.
    void ForgetPickedObject(kx_OBJ object);
    // Puts a replacing object in the replaced one's place there.
    void FollowReplacedPick(kx_OBJ oldObject, kx_OBJ newObject);
    // Lists the supports picked so far again in the pick dialog.
    void RefillPickDialog();
    HandleList *m_currentSet = &m_selection;
    HandleList *m_supportsSet = nullptr;
    uint32_t m_generalFilter = 0;
    uint32_t m_supportsFilter = 0;
    uint32_t *m_currentFilter = &m_generalFilter;
    SupportRequest *m_callbackChain = nullptr;
    HandleList m_excludedSupports;
    QString m_pickPrompt;
    kx_OBJ m_lastPicked = nullptr;
    QStringList m_recentNames;
    QString m_layerSelectText;
    bool m_nameIgnoreFilters = false, m_nameIgnoreLayers = false, m_layerIgnoreFilters = false;
    bool m_nudging = false;
    bool m_valueEditing = false;
    int m_trapErrors = 0;
    bool m_errorTrapped = false;
    QString m_editSearch, m_editReplace;
    // Transforms and extents.
    std::array<int, 3> m_viewAlong{2, 0, 1};
    QString m_componentMessage;
    std::array<int, 3> m_freezeChoices{0, 0, 0};
    std::array<int, 2> m_copiesChoices{0, 1};
};

// The kernel's date-and-time text ("%d-%b-%Y  %H:%M:%S", C locale).
QString KernelDateTime();
// The history line of a text at a given local time: "%2d:%02d:%02d %s".
QString HistoryLine(int hour, int minute, int second, const QString &text);
// Copies src over dst through a temporary file beside dst; false on failure.
// Whether the source of a copy may be a link: the user's own file may; a
// side file of a model (a backup) may not, so that a link planted beside
// the model cannot have a file from elsewhere copied in beside it.
enum class SourceLinks { Follow, Refuse };
bool CopyFileOver(const QString &src, const QString &dst, SourceLinks links = SourceLinks::Follow);

// Tells the document's tools that a file is written from the model while
// it lives (see aboutToWriteModel).
class ModelWriteScope {
public:
    explicit ModelWriteScope(CVzfDoc &doc) : m_doc(doc) { emit m_doc.aboutToWriteModel(); }
    ~ModelWriteScope() { emit m_doc.modelWritten(); }
    ModelWriteScope(const ModelWriteScope &) = delete;
    ModelWriteScope &operator=(const ModelWriteScope &) = delete;

private:
    CVzfDoc &m_doc;
};
