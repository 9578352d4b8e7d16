// The model document: creation, names of the files beside a model, views
// and refresh, object errors, open, save and close. The undo ring and the
// history log are in their own files.
#include "document/vzf_doc.h"

#include <kxkernel/hydrostatics.h>
#include "document/selection_filter.h"

#include "document/atomic_file.h"
#include "document/doc_list.h"
#include "document/doc_view.h"
#include "document/error_texts.h"
#include "document/model_lock.h"
#include "document/pending_edits.h"
#include "document/regular_file.h"
#include "document/utility_texts.h"

#include <kxkernel/access.h>
#include <kxkernel/attributes.h>
#include <kxkernel/components.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/hydrostatics.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/object_naming.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <unordered_map>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// The error last written to the history for each object of a document's
// model. An object in error that is evaluated again with nothing changed
// (its support still in error) reports the same error again: that is no news
// for the history. A change clears the object's error first, so that an
// error it then brings is written again.
std::unordered_map<const CVzfDoc *, std::unordered_map<kx_OBJ, int>> &ReportedErrors() {
    static std::unordered_map<const CVzfDoc *, std::unordered_map<kx_OBJ, int>> reported;
    return reported;
}

} // namespace

namespace {

// Why a file is not read as a model, in the words of its first line: a
// model begins with a header line such as "Vesmar 1.34".
QString HeaderRefusal(const QString &path) {
    QFile f(path);
    if (!OpenRegularRead(f)) return QStringLiteral("the file cannot be read.");
    const QByteArray head = f.read(200);
    if (head.isEmpty()) return QStringLiteral("the file is empty.");
    QByteArray line = head.left(head.indexOf('\n') < 0 ? head.size() : head.indexOf('\n'));
    if (line.endsWith('\r')) line.chop(1);
    QString shown;
    for (char c : line.left(60))
        shown += (c >= 32 && c < 127) ? QChar::fromLatin1(c) : QChar(u'?');
    if (line.size() > 60) shown += QStringLiteral("...");
    return QStringLiteral("line 1 should be the model header, a name and the language version from "
                          "1.00 to 1.99 such as \"Vesmar 1.34\", but it reads \"%1\".")
        .arg(shown);
}


// Text after the last "." (the whole name when there is none).
QString Extension(const QString &path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

// The path up to its last "." (the whole path when it has none).
// True when the folder of path takes no new file.
bool ReadOnlyFolder(const QString &path) { return !QFileInfo(QFileInfo(path).absolutePath()).isWritable(); }

QString StemOf(const QString &path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

int SaveWrite(void *context, const void *bytes, size_t count) {
    return static_cast<AtomicFile *>(context)->write(bytes, count) ? 1 : 0;
}

// Tracked components stand in a saved model as their ObjectList alone, its
// members replaced by the invalid object; such a list is expanded from its
// component file again. A list whose members are still there is left alone:
// expanding it would insert the component a second time.
bool IsContractedComponent(kx_MODEL m, kx_OBJ o) {
    s_AttributeDef *file = nullptr;
    if (kx_GetObjectType(o) != kx_GetTypeNo("ObjectList")) return false;
    if (kx_FindAttribute(m, "KXK_COMPfile", &file) != 0 || !file || !kx_GetStringAttributePtr(o, file))
        return false;
    for (int i = 0; i < kx_NSupports(o); ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(o, i, &s);
        if (s && !kx_IsSystemObject(s)) return false;
    }
    return true;
}

// Expands every contracted component of the model; the number expanded.
int ExpandContractedComponents(kx_MODEL m) {
    if (!m || !kx_GetKernelSwitch(0)) return 0;
    std::vector<kx_OBJ> lists;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (IsContractedComponent(m, o)) lists.push_back(o);
    int n = 0;
    for (kx_OBJ o : lists) {
        kx_OBJ l = o;
        if (kx_ExpandComponent(&l) == 0) ++n;
    }
    return n;
}

} // namespace

bool CopyFileOver(const QString &src, const QString &dst, SourceLinks links) {
    QFile in(src);
    if (!(links == SourceLinks::Follow ? OpenRegularRead(in) : OpenSideFileRead(in))) return false;
    AtomicFile out(dst);
    if (!out.open()) return false;
    char buf[65536];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        if (!out.write(buf, static_cast<size_t>(n))) return false;
    }
    return out.commit();
}

CVzfDoc::CVzfDoc(DocList *list) : m_list(list) {
    m_undoAge.fill(-1);
    m_undoLayer.fill(0);
    m_undoEnabled = Env().settings.disableUndo ? 0 : 1;
    m_currentObject = kx_DEFAULTOBJECT;
    m_generalFilter = DefaultSelectionFilter() & ~uint32_t(FILTER_LEGAL_SUPPORTS);
    if (m_list) m_list->AddDocument(this);
}

void DetachFromList(CVzfDoc *doc) { doc->m_list = nullptr; }

DocEnvironment &CVzfDoc::Env() const { return m_list ? m_list->Env() : DocEnvironment::Default(); }

DocHost &CVzfDoc::Host() const { return Env().Host(); }

bool CVzfDoc::TakeModelLock(const QString &path) {
    auto lock = std::make_unique<ModelLock>();
    const ModelLock::State state = lock->Take(ModelLock::PathFor(path));
    // In a folder that no program can write into (a read-only folder or
    // disk) no program makes side files beside the model, so none can be
    // shared: the undo images and history are tried there and given up
    // with their own messages.
    if (state == ModelLock::State::Unknown && !QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
        m_lock.reset();
        m_sideFilesElsewhere = false;
        return true;
    }
    if (state != ModelLock::State::Owned) {
        // Held by another program, or not to be made at all: either way the
        // files beside the model may be another program's, and none of
        // them is touched.
        m_lock.reset();
        m_sideFilesElsewhere = true;
        const QString lockFile = QDir::toNativeSeparators(lock->Path());
        QString text;
        if (state == ModelLock::State::Held) {
            text =
                path +
                QStringLiteral("\nThis model is open in another Vesmar program (%1).\n").arg(lock->Holder());
            if (lock->HeldByOtherHost())
                text +=
                    QStringLiteral("A program on another computer cannot be checked from here: if none has "
                                   "the model open any more, remove the lock file %1 and open the model "
                                   "again.\n")
                        .arg(lockFile);
        } else {
            text = path + QStringLiteral("\nThe lock file %1 could not be made (%2), so it cannot be told "
                                         "whether another Vesmar program has this model open.\n")
                              .arg(lockFile, lock->Reason());
        }
        text += state == ModelLock::State::Held
                    ? QStringLiteral("Its undo, backup and history files belong to that program and are left "
                                     "as they are")
                    : QStringLiteral("The undo, backup and history files beside it are left as they are");
        Host().Ask(text +
                       QStringLiteral(": here the undo files are kept apart, and no backups or history are "
                                      "written."),
                   QString(), kAskWarning);
        return false;
    }
    m_lock = std::move(lock);
    m_sideFilesElsewhere = false;
    return true;
}

CVzfDoc::~CVzfDoc() {
    ReportedErrors().erase(this);
    FreeSupportRequests();
    m_selection.clear();
    DestroyTempObjects();
    if (m_model) {
        kx_DestroyModel(m_model);
        m_model = nullptr;
    }
    if (m_list) m_list->Leave(this);
    m_lock.reset();
}

QString CVzfDoc::ObjectTypeAndName(kx_OBJ object) {
    if (!object) return QString();
    if (kx_IsSystemObject(object)) return QString::fromLatin1(kx_SystemObjectName(object));
    const char *type = kx_GetTypeName(kx_GetObjectType(object));
    const char *name = kx_GetObjectName(object);
    return QString::fromLatin1(type ? type : "") + QLatin1Char(' ') + QString::fromLatin1(name ? name : "");
}

void CVzfDoc::SetPathName(const QString &path) {
    m_pathName = path;
    m_title = QFileInfo(path).fileName();
    emit titleChanged();
}

QString CVzfDoc::PickUntitledTitle() {
    static int counter = 0;
    return QStringLiteral("Model%1").arg(++counter);
}

QString CVzfDoc::MakeModelSiblingPath(const QString &ext) {
    if (!m_pathName.isEmpty()) return StemOf(m_pathName) + ext;
    if (m_currentFolder.isEmpty()) m_currentFolder = QDir::currentPath();
    QString base = m_title.left(8);
    const int cut = base.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
    if (cut >= 0) base = base.left(cut);
    return m_currentFolder + QLatin1Char('/') + base + ext;
}

QString CVzfDoc::MakePrivateSiblingPath(const QString &ext) {
    if (!m_pathName.isEmpty()) return MakeModelSiblingPath(ext);
    const QString folder = PrivateDataFolder();
    if (folder.isEmpty()) return QString();
    QString base = m_title.left(8);
    const int cut = base.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
    if (cut >= 0) base = base.left(cut);
    return folder + QLatin1Char('/') + base + ext;
}

int CVzfDoc::GetTitleBase(QString &out) const {
    out = m_title;
    const int dot = out.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) out = out.left(dot);
    return static_cast<int>(out.size());
}

void CVzfDoc::AddView(CDocView *view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
    view->SetDocument(this);
}

void CVzfDoc::RemoveView(CDocView *view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CVzfDoc::UpdateViewsAndItems(CDocView *sender, int hint, kx_OBJ object) {
    // The views as they are when the telling starts; one that left the
    // document meanwhile (closed by what an earlier view did) is not told:
    // its pointer may be that of a view already gone.
    const std::vector<CDocView *> views = m_views;
    for (CDocView *v : views)
        if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(sender, hint, object);
    // The pick dialog lists the supports picked so far by type and name:
    // a rename or a replacement shows there too.
    RefillPickDialog();
}

int CVzfDoc::RefreshAllViews(CDocView *sender, int hint, kx_OBJ object) {
    m_updating = 1;
    UpdateViewsAndItems(sender, hint, object);
    Host().CommandStateChanged();
    m_updating = 0;
    return 0;
}

void CVzfDoc::ReadHomeTwist() {
    m_homeTwist = 0.0;
    s_AttributeDef *def = nullptr;
    if (m_model && kx_FindAttribute(m_model, "Home_Twist", &def) == 0 && def) {
        double v = 0.0;
        if (kx_GetDoubleAttribute(nullptr, def, &v) == 0) m_homeTwist = v;
    }
}

void CVzfDoc::DisableUndoWithMessage(const QString &image) {
    Host().Ask(QStringLiteral("Couldn't make autosave file\n") + image +
                   QStringLiteral("\nDisabling Undo..."),
               QString(), kAskWarning);
    m_undoEnabled = 0;
}

bool CVzfDoc::StartUndoRingFromModel() {
    DeleteUndoFiles();
    const QString name = UndoSlotPath(0);
    // In full precision, as every later image (SaveUndoImage).
    if (kx_SaveModelToFile(QFile::encodeName(name).constData(), m_model, 0, 0) != 0) {
        DisableUndoWithMessage(name);
        return false;
    }
    current_level = 10;
    m_undoAge[0] = 10;
    m_undoLayer[0] = 0;
    return true;
}

bool CVzfDoc::StartUndoRingFromFile(const QString &file) {
    DeleteUndoFiles();
    const QString name = UndoSlotPath(0);
    if (!CopyFileOver(file, name)) {
        DisableUndoWithMessage(name);
        return false;
    }
    QFile::setPermissions(name, QFile::permissions(name) | QFileDevice::WriteOwner);
    current_level = 10;
    m_undoAge[0] = 10;
    m_undoLayer[0] = 0;
    return true;
}

bool CVzfDoc::OnNewDocument() {
    m_changeCounter = 0;
    if (m_title.isEmpty()) m_title = PickUntitledTitle();
    if (Env().settings.startedEmbedded) return true;
    m_model = kx_CreateModel("Vesmar", this);
    if (!m_model) return false;
    // The home view looks at the model from above.
    kx_SetModelLat(m_model, 30);
    kx_SetModelLon(m_model, 60);
    kx_SetModelFilename(m_model, "");
    kx_SetAllLayers(m_model, 1);
    // A model made for automation shows no dialog and keeps no undo ring;
    // otherwise the user gives the model options, and Cancel makes no model.
    if (Env().settings.automationCreation) {
        m_undoEnabled = 0;
    } else if (!AskNewModelOptions()) {
        DeleteContents();
        return false;
    }
    kx_SetUseEvalTable(m_model, 63);
    // Sea water's specific weight in the model's units, for a model made
    // for automation too.
    m_specificWeight = kx_SpecificWeight(kx_GetModelUnits(m_model), 1.025);
    if (m_undoEnabled) StartUndoRingFromModel();
    ReadHomeTwist();
    // No file is made for the history of an untitled model: its lines wait
    // in memory for the first save, which writes them beside the model.
    m_historyFile.clear();
    m_historyInMemory = Env().settings.history;
    m_pendingHistory.clear();
    WriteHistory(QString(55, QLatin1Char('=')));
    WriteHistory(KernelDateTime().left(11) + QStringLiteral(" new model ") + m_title);
    return true;
}

void CVzfDoc::StartHistory(const QString &name, bool create) {
    if (create) {
        QFile f(name);
        if (OpenRegularAppend(f)) f.close();
    }
    m_historyFile = name;
}

void CVzfDoc::AddTempObject(kx_OBJ object, const QString &createdFile) {
    m_tempObjects.push_back(object);
    m_tempFiles << createdFile;
    m_tempNames << QString::fromLatin1(object ? kx_GetObjectName(object) : "");
}

CVzfDoc::HeldNames CVzfDoc::RememberHeldObjects() {
    emit aboutToReplaceModel();
    auto nameOf = [](kx_OBJ o) { return o ? QString::fromLatin1(kx_GetObjectName(o)) : QString(); };
    HeldNames held;
    for (size_t i = 0; i < m_tempObjects.size(); ++i) {
        if (m_tempObjects[i]) m_tempNames[qsizetype(i)] = nameOf(m_tempObjects[i]);
        held.temps << m_tempNames.value(qsizetype(i));
    }
    return held;
}

void CVzfDoc::FindHeldObjects(const HeldNames &held) {
    auto find = [this](const QString &n) -> kx_OBJ {
        if (n.isEmpty() || !m_model) return nullptr;
        kx_OBJ o = kx_GetObjectFromName(m_model, n.toLatin1().constData());
        return (o && !kx_HasSyntaxError(o)) ? o : nullptr;
    };
    // A temporary object missing from the new model keeps its place (its
    // file is still deleted when the model closes) with no handle.
    for (size_t i = 0; i < m_tempObjects.size(); ++i)
        m_tempObjects[i] = find(held.temps.value(int(i)));
}

void CVzfDoc::DestroyTempObjects() {
    for (qsizetype i = 0; i < qsizetype(m_tempObjects.size()); ++i) {
        // Only a file that the document made itself is deleted: the first
        // string of a WireFrame read from the user's file names that file.
        const QString created = i < m_tempFiles.size() ? m_tempFiles[i] : QString();
        if (!created.isEmpty()) QFile::remove(created);
        // A temporary object deleted by other means left a null entry; one
        // that other objects have come to rest on stays in the model.
        if (m_tempObjects[i] && kx_NDependents(m_tempObjects[i]) == 0) kx_ObjectDestroy(m_tempObjects[i]);
    }
    m_tempObjects.clear();
    m_tempFiles.clear();
    m_tempNames.clear();
}

void CVzfDoc::DeleteContents() {
    DestroyTempObjects();
    ReportedErrors().erase(this);
    if (m_model) {
        kx_MODEL model = m_model;
        m_model = nullptr;
        kx_DestroyModel(model);
    }
    m_changeCounter = 0;
    FreeSupportRequests();
    m_selection.clear();
    m_lastEdited = m_lastSelected = nullptr;
    m_currentObject = kx_DEFAULTOBJECT;
    if (m_editor) m_editor->OnContentsDeleted();
    emit contentsDeleted();
    DeleteUndoFiles();
    if (!m_historyFile.isEmpty())
        WriteHistory(m_modified || m_closingUnsaved ? QStringLiteral("File/Close WITHOUT SAVE")
                                                    : QStringLiteral("File/Close"));
    m_historyFile.clear();
    m_closingUnsaved = false;
}

void CVzfDoc::OnObjectError(kx_OBJ object) {
    // During a drag the errors are caught and reported once at its end.
    if (m_trapErrors) {
        m_errorTrapped = true;
        return;
    }
    const int code = kx_GetObjectError(object);
    const QString line = QStringLiteral("Error %1 %2 %3")
                             .arg(kx_GetErrorNumber(code))
                             .arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(object))))
                             .arg(QString::fromLatin1(kx_GetObjectName(object)));
    // The kernel also reports an error that clears: the views hear of it
    // (an open Errors view drops its line), but nothing comes up or beeps.
    const bool inError = code != 0;
    if (inError) m_errorDuringLoad = 1;
    std::unordered_map<kx_OBJ, int> &reported = ReportedErrors()[this];
    if (inError) {
        const auto [it, fresh] = reported.try_emplace(object, code);
        if (!fresh && it->second == code) return;
        it->second = code;
    } else {
        reported.erase(object);
    }
    if (m_holdObjectErrors) {
        m_heldObjectErrors.push_back({line, inError});
        return;
    }
    WriteHistory(line);
    if (!m_loading) {
        if (inError) emit errorViewWanted();
        RefreshAllViews(nullptr, HINT_SHOW_ERROR, object);
    }
    if (inError && Env().settings.beepOnError) Host().Beep(kAskWarning);
}

void CVzfDoc::HoldObjectErrors() {
    // Another model is read: its objects' errors are all news.
    ReportedErrors().erase(this);
    m_heldObjectErrors.clear();
    m_heldRecordError = m_recordError;
    m_holdObjectErrors = true;
}

void CVzfDoc::ReleaseHeldObjectErrors(bool taken) {
    m_holdObjectErrors = false;
    std::vector<HeldObjectError> held;
    held.swap(m_heldObjectErrors);
    if (!taken) {
        ReportedErrors().erase(this);
        m_recordError = m_heldRecordError;
        return;
    }
    for (const HeldObjectError &e : held) {
        WriteHistory(e.line);
        if (e.inError && Env().settings.beepOnError) Host().Beep(kAskWarning);
    }
}

void CVzfDoc::ShowErrorView() {
    m_showErrors = 0;
    emit errorViewWanted();
    RefreshAllViews(nullptr, HINT_SHOW_ERROR, nullptr);
}

void CVzfDoc::AddHeaderError(int code, int line) {
    m_headerErrors.push_back(code);
    m_readReports.emplace_back(code, line);
}

QString CVzfDoc::NotAModelText(const QString &path) {
    return QStringLiteral("Not a valid model file: ") + HeaderRefusal(path);
}

QString CVzfDoc::LoadFailureText(int rc, const std::vector<std::pair<int, int>> &reports) {
    QString text = QStringLiteral("Failed to load file; error %1: %2").arg(rc).arg(GetKernelErrorText(rc));
    // The reader's own reports say where the text went wrong; a long list
    // is cut after its first ten.
    const size_t shown = std::min<size_t>(reports.size(), 10);
    for (size_t i = 0; i < shown; ++i) {
        const auto &[code, line] = reports[i];
        text += QStringLiteral("\nLine %1: error %2: %3").arg(line).arg(code).arg(GetKernelErrorText(code));
    }
    if (shown < reports.size()) text += QStringLiteral("\n...");
    return text;
}

void CVzfDoc::AddReadErrorLine(int code, const char *typeName, const char *objectName) {
    if (m_recordError == 0) m_recordError = code;
    const QString line = QStringLiteral(" Read error %1 %2 %3")
                             .arg(kx_GetErrorNumber(code))
                             .arg(QString::fromLatin1(typeName ? typeName : "NULL"))
                             .arg(QString::fromLatin1(objectName ? objectName : "NULL"));
    if (m_holdObjectErrors)
        m_heldObjectErrors.push_back({line, false});
    else
        WriteHistory(line);
}

int CVzfDoc::ReportHeaderErrors() {
    const int n = static_cast<int>(m_headerErrors.size());
    if (n == 0) return 0;
    QString text = QStringLiteral("%1 error%2 detected in model file header:\n").arg(n).arg(n > 1 ? "s" : "");
    for (int code : m_headerErrors)
        text += QString::asprintf("%3d. ", code) + GetKernelErrorText(code) + QLatin1Char('\n');
    Host().Ask(text, QString(), kAskWarning);
    return n;
}

void CVzfDoc::OnObjectCreated(kx_OBJ) {}

void CVzfDoc::OnObjectDestroyed(kx_OBJ object) {
    if (auto it = ReportedErrors().find(this); it != ReportedErrors().end()) it->second.erase(object);
    if (m_objectBatch > 0) {
        // The entries go at the batch's end; meanwhile they hold no handle.
        if (!m_batchSelectionIndexed) {
            m_batchSelectionAt.clear();
            for (size_t i = 0; i < m_selection.size(); ++i)
                if (m_selection[i]) m_batchSelectionAt[m_selection[i]].push_back(i);
            m_batchSelectionIndexed = true;
        }
        m_batchDestroyed.insert(object);
        if (const auto at = m_batchSelectionAt.find(object); at != m_batchSelectionAt.end())
            for (size_t i : at->second)
                if (i < m_selection.size() && m_selection[i] == object) m_selection[i] = nullptr;
    } else {
        m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), object), m_selection.end());
    }
    ForgetPickedObject(object);
    if (m_lastEdited == object) m_lastEdited = nullptr;
    if (m_lastSelected == object) m_lastSelected = nullptr;
    if (m_currentObject == object) m_currentObject = nullptr;
    // A temporary object keeps its entry, so that the file made for it still
    // goes when the model closes; only the handle is dropped.
    for (size_t i = 0; i < m_tempObjects.size(); ++i)
        if (m_tempObjects[i] == object) {
            m_tempNames[qsizetype(i)] = QString::fromLatin1(kx_GetObjectName(object));
            m_tempObjects[i] = nullptr;
        }
    if (m_editor) m_editor->OnObjectDestroyed(object);
    emit objectDestroyed(object);
    if (!m_model) return;
    if (m_objectBatch > 0) {
        // The views drop what they hold of the object; the menus and bars
        // catch up once, at the batch's end.
        m_updating = 1;
        UpdateViewsAndItems(nullptr, HINT_OBJECT_DESTROYED, object);
        m_updating = 0;
        return;
    }
    RefreshAllViews(nullptr, HINT_OBJECT_DESTROYED, object);
}

void CVzfDoc::BeginObjectBatch() {
    if (m_objectBatch++ > 0) return;
    m_batchDestroyed.clear();
    m_batchSelectionAt.clear();
    m_batchSelectionIndexed = false;
}

void CVzfDoc::SettleObjectBatch() {
    if (m_objectBatch <= 0 || (m_batchDestroyed.empty() && !m_batchSelectionIndexed)) return;
    // Entries nulled as their objects went, and any entry of a destroyed
    // object put in the selection after the positions were found.
    m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                     [this](kx_OBJ o) { return !o || m_batchDestroyed.count(o) != 0; }),
                      m_selection.end());
    // The positions are found again when the next object goes.
    m_batchSelectionAt.clear();
    m_batchSelectionIndexed = false;
}

void CVzfDoc::EndObjectBatch() {
    if (m_objectBatch <= 0) return;
    if (m_objectBatch > 1) {
        --m_objectBatch;
        return;
    }
    const bool any = !m_batchDestroyed.empty();
    SettleObjectBatch();
    m_objectBatch = 0;
    m_batchDestroyed.clear();
    if (any) Host().CommandStateChanged();
}

void CVzfDoc::OnObjectReplaced(kx_OBJ oldObject, kx_OBJ newObject) {
    std::replace(m_selection.begin(), m_selection.end(), oldObject, newObject);
    FollowReplacedPick(oldObject, newObject);
    if (m_lastEdited == oldObject) m_lastEdited = newObject;
    if (m_lastSelected == oldObject) m_lastSelected = newObject;
    if (m_currentObject == oldObject) m_currentObject = newObject;
    std::replace(m_tempObjects.begin(), m_tempObjects.end(), oldObject, newObject);
    if (m_editor) m_editor->OnObjectReplaced(oldObject, newObject);
    emit objectReplaced(oldObject, newObject);
    RefreshViewsForReplacement(oldObject, newObject);
}

void CVzfDoc::RefreshViewsForReplacement(kx_OBJ oldObject, kx_OBJ newObject) {
    // The views get both handles: the new one as the hint's object, the old
    // one from ReplacedObject() while they are told.
    const kx_OBJ outer = m_replacedObject;
    m_replacedObject = oldObject;
    RefreshAllViews(nullptr, HINT_OBJECT_REPLACED, newObject);
    m_replacedObject = outer;
}

int CVzfDoc::SetCurrentLayer(int layer) {
    if (layer >= 256 || layer < 0) return 0;
    m_currentLayer = layer;
    return 1;
}

// ---------------------------------------------------------------- open

bool CVzfDoc::OnOpenDocument(const QString &path) {
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        Host().Ask(QStringLiteral("Illegal filename:\n%1").arg(path));
        return false;
    }
    const QString stem = StemOf(path);

    // The undo images, backups and history beside the model belong to the
    // program that opened it first; the crash-recovery question is asked
    // only when no running program owns them.
    const bool own = TakeModelLock(path);
    for (int d = 0; d <= 9 && own; ++d) {
        if (QFile::exists(stem + QStringLiteral(".AS%1").arg(d))) {
            Host().Beep(kAskWarning);
            const QString text =
                path + QStringLiteral("\nWARNING: One or more Autosave files with this\n"
                                      "filename are present. This indicates that Vesmar\n"
                                      "terminated abnormally the last time you were working\n"
                                      "with this model. Autosave files permit you to recover\n"
                                      "work you had in progress.\n\n"
                                      "If you proceed with opening this file its associated\n"
                                      "Autosave files will be deleted and lost!\n\n"
                                      "For help, see 'Assertions' under Program Operation.");
            if (Host().Ask(text, QString(), kAskOkCancel | kAskWarning) == kAnswerCancel) {
                m_lock.reset();
                return false;
            }
            break;
        }
    }
    m_changeCounter = 0;
    m_modified = false;

    const QString ext = Extension(path);
    QString name = path;
    if (ext.compare(QLatin1String("VZF"), Qt::CaseInsensitive) == 0)
        name = stem + QStringLiteral(".VZ2");
    else if (ext.compare(QLatin1String("VC2"), Qt::CaseInsensitive) == 0)
        Host().Ask(QStringLiteral("The file you are opening is a Component. File/Save will be disabled. "
                                  "File/SaveAs will only let you save as a model file (.VZ2), which is "
                                  "different from a Component file.To save as a Component file (.VC2), use "
                                  "File/Component/Save."),
                   QString(), kAskWarning);
    SetPathName(name);

    // Only a regular file is read: a FIFO or a device would block or never end.
    if (!CanReadRegularFile(path)) {
        Host().Ask(QStringLiteral("Error opening file ") + path + QStringLiteral("."), QString(), kAskWarning);
        return false;
    }
    DeleteContents();
    BusyScope wait(Host());

    // The history's lines of the open wait in memory: a file that is not
    // read as a model leaves no history (and no backups) beside it.
    m_historyFile.clear();
    m_historyInMemory = Env().settings.history;
    m_pendingHistory.clear();
    WriteHistory(QString(55, QLatin1Char('=')));
    WriteHistory(KernelDateTime().left(11) + QStringLiteral(" File/Open ") + path);

    const QByteArray cpath = QFile::encodeName(path);
    double version = 0.0;
    if (kx_IsFileKXK(cpath.constData(), 0, &version)) {
        // Older format: read, then write the current format beside it.
        m_errorDuringLoad = 0;
        m_loading = 1;
        int lines = 0;
        kx_MODEL model = nullptr;
        int rc = kx_ReadRep(&model, cpath.constData(), &lines, this);
        m_loading = 0;
        m_model = model;
        if (rc == KX_ERR_NAME_BAD_CHARACTER && m_model) {
            // Names the name rule forbids are repaired; the model opens when
            // every one of them could be.
            int renamed = 0;
            if (kx_RenameIllegalObjectNames(m_model, &renamed) == 0) {
                rc = 0;
                Host().Ask(QStringLiteral("%1 object names were changed,\n replacing illegal characters.")
                               .arg(renamed));
            }
        }
        if (rc != 0) {
            wait.restore();
            Host().Ask(
                QStringLiteral("Failed to load file.\nError %1: %2").arg(rc).arg(GetKernelErrorText(rc)));
            return false;
        }
        if (m_errorDuringLoad) m_showErrors = 1;
        kx_SetModelFilename(m_model, cpath.constData());
        if (name.compare(path, Qt::CaseInsensitive) != 0) {
            if (QFile::exists(name)) {
                Host().Ask(QStringLiteral("Filename %1 changed on load to %2, which already exists.\n"
                                          "Please select a new filename, or choose to overwrite.")
                               .arg(path, name));
                const QString chosen =
                    Host().ChooseFile({true,
                                       QStringLiteral("Save As"),
                                       name,
                                       {{QStringLiteral("Models"), QStringLiteral("*.VZ2")}},
                                       QStringLiteral("VZ2")});
                if (chosen.isEmpty() || RefuseNameOfOpenModel(chosen)) return false;
                SetPathName(chosen);
                name = chosen;
                // The undo images and history are made beside the chosen
                // name: its lock is the one another program must meet.
                if (ModelLock::PathFor(chosen) != ModelLock::PathFor(path)) TakeModelLock(chosen);
            } else {
                Host().Ask(QStringLiteral("Filename %1 changed on load to %2.").arg(path, name));
            }
        }
        kx_SetAllLayers(m_model, 1);
        const QByteArray cname = QFile::encodeName(name);
        if (const int rc = kx_SaveModelToFile(cname.constData(), m_model, 1, 0); rc != 0) {
            // The older file is read only by way of the new one: the user
            // must learn what stopped it and where the model can be opened.
            const QString why =
                ReadOnlyFolder(name)
                    ? QStringLiteral(
                          "\n\nThe folder %1 is read-only. Copy %2 to a folder you can write to and "
                          "open it there.")
                          .arg(QFileInfo(name).absolutePath(), path)
                    : QStringLiteral("\n\nError %1: %2").arg(rc).arg(GetKernelErrorText(rc));
            Host().Ask(QStringLiteral("Couldn't make .VZ2 file:\n") + name +
                           QStringLiteral("\nAborting File/Open.") + why,
                       QString(), kAskWarning);
            return false;
        }
        kx_SetModelFilename(m_model, cname.constData());
        if (m_undoEnabled) StartUndoRingFromModel();
    } else {
        if (!kx_IsFileKXK(cpath.constData(), 1, &version)) {
            Host().Ask(NotAModelText(path));
            return false;
        }
        m_headerErrors.clear();
        if (std::lround(version * 100.0) > 134)
            Host().Ask(QString::asprintf("WARNING: File language version (%.2f) is later\nthan program "
                                         "language version (%.2f).\nIncompatibilities may be present.",
                                         version, 1.34),
                       QString(), kAskWarning);
        m_errorDuringLoad = 0;
        m_readReports.clear();
        m_loading = 1;
        kx_MODEL model = nullptr;
        const int rc = kx_LoadModelFromFile(cpath.constData(), this, &model);
        m_loading = 0;
        if (rc != 0) {
            // A model read only in part must not stand for the file.
            if (model) kx_DestroyModel(model);
            wait.restore();
            Host().Beep(kAskWarning);
            Host().Ask(LoadFailureText(rc, m_readReports));
            m_headerErrors.clear();
            return false;
        }
        m_model = model;
        m_headerErrorsAtOpen = ReportHeaderErrors();
        if (m_errorDuringLoad) m_showErrors = 1;
        kx_SetModelFilename(m_model, cpath.constData());
        // Components saved contracted come back whole; the undo ring then
        // starts from the model as it now stands, not from the file.
        const int expanded = ExpandContractedComponents(m_model);
        if (m_undoEnabled) {
            if (expanded > 0) StartUndoRingFromModel();
            else StartUndoRingFromFile(path);
        }
        kx_SetLayerState(m_model, 0, 1);
        m_headerErrors.clear();
    }
    // A model was read: the first backup moves to the second, the file to
    // the first, and the history goes on in its file. The side files of a
    // model another program has open are that program's.
    if (m_sideFilesElsewhere) {
        m_historyInMemory = false;
        m_pendingHistory.clear();
    } else {
        CopyFileOver(stem + QStringLiteral(".BK1"), stem + QStringLiteral(".BK2"), SourceLinks::Refuse);
        CopyFileOver(path, stem + QStringLiteral(".BK1"));
    }
    const QString hist = MakeModelSiblingPath(QStringLiteral(".HST"));
    if (!m_sideFilesElsewhere) {
        QFile f(hist);
        if (OpenRegularAppend(f)) {
            f.close();
            m_historyFile = hist;
            WritePendingHistory();
        } else {
            m_historyInMemory = false;
            m_pendingHistory.clear();
            Host().Ask(QStringLiteral("Couldn't make History file\n") + hist +
                           QStringLiteral("\nDisabling History..."),
                       QString(), kAskWarning);
        }
    }
    kx_SetUseEvalTable(m_model, 63);
    ReadHomeTwist();
    m_specificWeight = kx_SpecificWeight(kx_GetModelUnits(m_model), 1.025);

    const QFileInfo info(m_pathName);
    if (info.exists() && !info.isWritable()) {
        if (Host().Ask(QStringLiteral("This file is read-only.\nMake writable?\n(This will allow you to save "
                                      "changes and keep the same filename)."),
                       QString(), kAskYesNo) == kAnswerYes) {
            // On a read-only disk, or for a file of another owner, the mark
            // stays: the user is told so instead of meeting it at the save.
            QFile::setPermissions(m_pathName, QFile::permissions(m_pathName) | QFileDevice::WriteOwner);
            if (!QFileInfo(m_pathName).isWritable())
                Host().Ask(
                    QStringLiteral("%1 could not be made writable%2.\n\nTo keep your changes, save the "
                                   "model under another name or in another folder with File/Save As.")
                        .arg(m_pathName, ReadOnlyFolder(m_pathName)
                                             ? QStringLiteral(": its folder is read-only")
                                             : QString()),
                    QString(), kAskWarning);
        }
    }
    ReportOpenWarnings();
    wait.restore();
    Host().AddToRecentFileList(m_pathName);
    return true;
}

// ---------------------------------------------------------------- save

bool CVzfDoc::OnSaveDocument(const QString &path) {
    const QString ext = Extension(path);
    if (ext.compare(QLatin1String("VC2"), Qt::CaseInsensitive) == 0) return DoSave(QString(), true);
    if (ext.compare(QLatin1String("VZ2"), Qt::CaseInsensitive) != 0) {
        Host().Ask(QStringLiteral("Can't save with extension other than VZ2."));
        return false;
    }
    BusyScope wait(Host());
    // The model goes to a temporary file beside the target, which is flushed
    // to disk and then renamed over it: a failed save leaves the old file.
    // A file marked read-only is not replaced (the user kept the mark when
    // the model was opened); nor is one in a folder that takes no file.
    AtomicFile file(path);
    const QFileInfo target(path);
    const bool fileProtected = target.exists() && !target.isWritable();
    if (fileProtected || !file.open()) {
        const int error = fileProtected ? EACCES : file.error();
        const bool denied = error == EACCES || error == EPERM || error == EROFS;
        QString why;
        if (denied && ReadOnlyFolder(path))
            why = QStringLiteral("\n\nThe folder %1 is read-only.").arg(target.absolutePath());
        else if (denied)
            why = QStringLiteral("\n\nFile is write-protected.");
        else if (error != 0)
            why = QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
        wait.restore();
        Host().Ask(QStringLiteral("Can't open the file for Save:\n%1").arg(path) + why +
                   QStringLiteral("\n\nThe model has not been saved and stays open: save it under another "
                                  "name or in another folder with File/Save As."));
        return false;
    }
    // The temporary objects stay out of the file, and are destroyed only
    // once it is saved: a save that fails keeps them (the writer leaves out
    // an object that is not formatted and that nothing rests on, which is
    // the kind DestroyTempObjects destroys).
    std::vector<kx_OBJ> leftOut;
    for (kx_OBJ o : m_tempObjects)
        if (o && kx_NDependents(o) == 0 && kx_GetObjectFormatted(o)) {
            kx_SetObjectFormatted(o, 0);
            leftOut.push_back(o);
        }
    KXStreamWriter writer{&file, &SaveWrite};
    int ok = 0;
    if (m_model) {
        ModelWriteScope atRest(*this);
        ok = kx_WriteModel(&writer, m_model, 1, 1);
    }
    for (kx_OBJ o : leftOut)
        kx_SetObjectFormatted(o, 1);
    // The writer contracted the tracked components for the file; the
    // document keeps them whole.
    ExpandContractedComponents(m_model);
    if (!ok || !file.commit()) {
        const QString reason = file.errorString();
        file.cancel();
        wait.restore();
        Host().Ask(QStringLiteral(
                       "Can't write the file for Save:\n%1\n\n%2\nThe model was not saved; the file "
                       "on disk is as it was.\n\nThe model stays open: make room on the disk and save again, "
                       "or save it in another folder with File/Save As.")
                       .arg(path, reason),
                   QString(), kAskError);
        return false;
    }
    DestroyTempObjects();
    m_changeCounter = 0;
    m_modified = false;
    m_savedSinceOpen = 1;
    return true;
}

bool CVzfDoc::OnFileSave() {
    if (m_pathName.isEmpty() || Extension(m_pathName).compare(QLatin1String("VZ2"), Qt::CaseInsensitive) != 0)
        return DoSave(QString(), true);
    return DoSave(m_pathName, true);
}

bool CVzfDoc::RefuseNameOfOpenModel(const QString &name) {
    if (!m_list) return false;
    // The undo images and log are named by the path up to its extension, so
    // a model of the same name with another extension (a component file)
    // would lose them too.
    for (CVzfDoc *other : m_list->Documents()) {
        if (other == this) continue;
        const QString otherName = other->m_pathName.isEmpty()
                                      ? other->MakeModelSiblingPath(QStringLiteral(".vz2"))
                                      : other->m_pathName;
        if (StemOf(otherName).compare(StemOf(name), Qt::CaseInsensitive) == 0) {
            Host().Ask(QStringLiteral("Vesmar cannot replace a model\nwhile it is open."), QString(),
                       kAskWarning);
            return true;
        }
    }
    return false;
}

bool CVzfDoc::DoSave(const QString &pathIn, bool replace) {
    QString newName = pathIn;
    if (newName.isEmpty()) {
        newName = m_pathName;
        bool fromComponent = false;
        if (replace) {
            if (!newName.isEmpty()) {
                const QString ext = Extension(newName);
                if (ext.compare(QLatin1String("VZ2"), Qt::CaseInsensitive) != 0) {
                    fromComponent = ext.compare(QLatin1String("VC2"), Qt::CaseInsensitive) == 0;
                    newName = StemOf(newName) + QStringLiteral(".vz2");
                }
            } else {
                newName = m_title;
                const int cut = newName.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
                if (cut >= 0) newName = newName.left(cut);
                const int dot = newName.lastIndexOf(QLatin1Char('.'));
                if (dot >= 0) {
                    fromComponent =
                        newName.mid(dot + 1).compare(QLatin1String("VC2"), Qt::CaseInsensitive) == 0;
                    newName = newName.left(dot);
                }
                newName += QStringLiteral(".vz2");
            }
            if (fromComponent &&
                Host().Ask(
                    QStringLiteral("This model was opened from a Component file (.VC2). SaveAs will save it "
                                   "in model file (.VZ2) format, which does not make a Component. If you "
                                   "wish to save it as a Component (.VC2) file, use File/Component/Save."),
                    QString(), kAskOkCancel | kAskWarning) == kAnswerCancel)
                return false;
        }
        newName = Host().ChooseFile({true,
                                     replace ? QStringLiteral("Save As") : QStringLiteral("Save Copy As"),
                                     newName,
                                     {{QStringLiteral("Vesmar Models"), QStringLiteral("*.vz2")}},
                                     QStringLiteral("vz2")});
        if (newName.isEmpty()) return false;
    }
    // A name given by a command is held to the same rule as one chosen in
    // the prompt.
    if (RefuseNameOfOpenModel(newName)) return false;
    BusyScope wait(Host());
    // A copy leaves the document as it was: its changes are still unsaved
    // in its own file, so closing it must still ask.
    const bool wasModified = m_modified;
    const auto wasCounter = m_changeCounter;
    const auto wasSaved = m_savedSinceOpen;
    if (!OnSaveDocument(newName)) return false;
    if (!replace) {
        m_modified = wasModified;
        m_changeCounter = wasCounter;
        m_savedSinceOpen = wasSaved;
    }
    if (replace && newName != m_pathName) {
        // The side files go with the name: this program's images of the old
        // name go, and the new name's lock is taken (or found held by
        // another program, whose files beside it stay as they are).
        if (m_undoEnabled) DeleteUndoFiles();
        TakeModelLock(newName);
    }
    if (replace && m_undoEnabled && newName != m_pathName) {
        const QString image =
            m_sideFilesElsewhere ? UndoSlotPath(0) : StemOf(newName) + QStringLiteral(".AS0");
        // The image holds the model in memory with every real in full, not
        // the file, which keeps only the model's places: Undo after Save As
        // must give back the model as it was.
        if (kx_SaveModelToFile(QFile::encodeName(image).constData(), m_model, 0, 0) == 0) {
            current_level = 10;
            m_undoAge[0] = 10;
            m_undoLayer[0] = m_currentLayer;
        } else {
            DisableUndoWithMessage(image);
        }
    }
    const QString oldPath = m_pathName;
    if (replace) {
        SetPathName(newName);
        Host().AddToRecentFileList(newName);
        kx_SetModelFilename(m_model, QFile::encodeName(newName).constData());
        const QString hist = MakeModelSiblingPath(QStringLiteral(".HST"));
        if (m_sideFilesElsewhere) {
            m_historyFile.clear();
            m_historyInMemory = false;
            m_pendingHistory.clear();
        } else if (hist != m_historyFile) {
            QFile::remove(hist);
            m_historyFile = hist;
            WritePendingHistory();
            WriteHistory(QString(55, QLatin1Char('=')));
            WriteHistory(KernelDateTime().left(11) + QLatin1Char(' ') + m_title +
                         QStringLiteral(" created by File/Save As"));
            WriteHistory(QStringLiteral(" Original file was: ") + oldPath);
        } else {
            WriteHistory(QStringLiteral("File/Save: ") + newName);
        }
    }
    return true;
}

bool CVzfDoc::SaveModified() {
    // A change still held by a panel (a typed box not yet applied) is the
    // model's before the question is asked, so that it is saved or given up
    // with the rest, never dropped unasked.
    const std::vector<CDocView *> views = m_views;
    for (CDocView *v : views)
        if (std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            if (auto *pending = dynamic_cast<CPendingEdits *>(v)) pending->ApplyPendingEdits();
    if (!m_modified) return true;
    const int answer = Host().Ask(QStringLiteral("Save changes to %1?").arg(m_title), QString(),
                                  kAskYesNoCancel | kAskWarning);
    if (answer == kAnswerCancel) return false;
    if (answer == kAnswerNo) return true;
    return OnFileSave();
}

void CVzfDoc::OnCloseDocument() {
    if (!m_pathName.isEmpty() && !m_sideFilesElsewhere) {
        BusyScope wait(Host());
        const QString stem = StemOf(m_pathName);
        if (!m_savedSinceOpen)
            CopyFileOver(stem + QStringLiteral(".BK2"), stem + QStringLiteral(".BK1"), SourceLinks::Refuse);
        QFile::remove(stem + QStringLiteral(".BK2"));
    }
    DeleteContents();
    m_lock.reset();
}
