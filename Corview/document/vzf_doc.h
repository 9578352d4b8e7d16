// The model document: one kernel model, its undo ring of model images, its
// history log and the views on it.
#pragma once

#include "document/doc_host.h"

#include <kxkernel/kxbase.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class CDocView;
class QTemporaryDir;
class CVzfDocTemplate;
class ObjectEditor;

using HandleList = std::vector<kx_OBJ>;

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
    HINT_OBJECT_REPLACED = 16
};

class CVzfDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int kUndoSlots = 10;

    explicit CVzfDoc(CVzfDocTemplate *tmpl = nullptr);
    ~CVzfDoc() override;

    // Framework operations.
    bool OnNewDocument();
    bool OnOpenDocument(const QString &path);
    bool OnSaveDocument(const QString &path);
    bool DoSave(const QString &path, bool replace);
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
    int GetTitleBase(QString &out) const;
    QString GetHistoryFileName() const { return m_historyFile; }
    // True while history lines are kept: in the history file, or in memory
    // for a model that has not been saved yet.
    bool HasHistory() const { return !m_historyFile.isEmpty() || m_historyInMemory; }

    // Modified state.
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }

    // Views.
    void AddView(CDocView *view);
    void RemoveView(CDocView *view);
    const std::vector<CDocView *> &Views() const { return m_views; }
    void UpdateViewsAndItems(CDocView *sender, int hint, kx_OBJ object);
    int RefreshAllViews(CDocView *sender, int hint, kx_OBJ object);

    // History log.
    void WriteHistory(const QString &text);
    // Edit/Annotate History with the typed text: trimmed of blanks, tabs and
    // line ends; nothing is written when nothing is left.
    void AnnotateHistory(const QString &text);

    // Undo ring.
    int SaveUndoImage();
    void ReadUndoImage(int step);
    void DeleteUndoFiles();
    bool UndoSlotFileName(QString &out);
    QString UndoSlotPath(int slot);
    bool CanUndo() const;
    bool CanRedo() const;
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
    // The message of a failed read: the result code with the kernel's text,
    // then each report of the read with its line and text.
    static QString LoadFailureText(int rc, const std::vector<std::pair<int, int>> &reports);
    void OnObjectDestroyed(kx_OBJ object);
    void OnObjectReplaced(kx_OBJ oldObject, kx_OBJ newObject);
    void OnObjectCreated(kx_OBJ object);
    void AddReadErrorLine(int code, const char *typeName, const char *objectName);

    // Temporary objects (objects of the document, not of the model) and the
    // files the document itself created for them.
    void AddTempObject(kx_OBJ object, const QString &createdFile = {});
    void DestroyTempObjects();

    int SetCurrentLayer(int layer);
    int CurrentLayer() const { return m_currentLayer; }

    kx_MODEL Model() const { return m_model; }
    int ChangeCounter() const { return m_changeCounter; }
    bool SavedSinceOpen() const { return m_savedSinceOpen != 0; }
    double HomeTwist() const { return m_homeTwist; }
    bool ShowErrors() const { return m_showErrors != 0; }
    HandleList &Selection() { return m_selection; }
    CVzfDocTemplate *Template() const { return m_template; }
    // The settings and the host of the program around the document.
    DocEnvironment &Env() const;
    DocHost &Host() const;
    // Creating and editing objects, support picks, Show, Hide and Delete.
    ObjectEditor &Editor();
    kx_OBJ LastEdited() const { return m_lastEdited; }
    void SetLastEdited(kx_OBJ object) { m_lastEdited = object; }
    kx_OBJ CurrentObject() const { return m_currentObject; }
    void SetCurrentObject(kx_OBJ object) { m_currentObject = object; }
    // The text that names an object in messages and history lines.
    static QString ObjectTypeAndName(kx_OBJ object);

signals:
    void titleChanged();
    void modelReplaced();

private:
    void ReadHomeTwist();
    void StartHistory(const QString &name, bool create);
    bool StartUndoRingFromFile(const QString &file);
    bool StartUndoRingFromModel();
    void DisableUndoWithMessage(const QString &image);
    QString PickUntitledTitle();

    CVzfDocTemplate *m_template = nullptr;
    kx_MODEL m_model = nullptr;
    double m_homeTwist = 0.0;
    HandleList m_selection;
    kx_OBJ m_lastEdited = nullptr;
    kx_OBJ m_lastSelected = nullptr;
    int m_changeCounter = 0;
    std::array<int, kUndoSlots> m_undoAge;
    std::vector<int> m_headerErrors;
    // The history of an untitled model until its first save writes it out.
    bool m_historyInMemory = false;
    QByteArray m_pendingHistory;
    void WritePendingHistory();
    // A private folder for the undo images of an untitled model.
    std::unique_ptr<QTemporaryDir> m_privateFolder;
    std::vector<std::pair<int, int>> m_readReports; // code and line, of the last read
    std::array<int, kUndoSlots> m_undoLayer;
    int current_level = -1;
    int m_dragInProgress = 0;
    QString m_historyFile;
    QString m_currentFolder;
    int m_errorDuringLoad = 0;
    int m_loading = 0;
    double m_specificWeight = 0.0;
    int m_undoEnabled = 1;
    int m_updating = 0;
    int m_savedSinceOpen = 0;
    kx_OBJ m_currentObject = nullptr;
    int m_showErrors = 0;
    HandleList m_tempObjects;
    QStringList m_tempFiles;
    int m_currentLayer = 0;
    QString m_pathName;
    QString m_title;
    bool m_modified = false;
    std::vector<CDocView *> m_views;
    std::unique_ptr<ObjectEditor> m_editor;
};

// The kernel's date-and-time text ("%d-%b-%Y  %H:%M:%S", C locale).
QString KernelDateTime();
// The history line of a text at a given local time: "%2d:%02d:%02d %s".
QString HistoryLine(int hour, int minute, int second, const QString &text);
// Copies src over dst through a temporary file beside dst; false on failure.
bool CopyFileOver(const QString &src, const QString &dst);
