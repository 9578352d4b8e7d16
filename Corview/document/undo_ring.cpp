// The undo ring of whole-model images: ten slot files beside the model,
// each with an age (10 the newest) and the current layer when written.
#include "document/error_texts.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/stat.h>

QString CVzfDoc::UndoSlotPath(int slot) {
    const QString ext = QStringLiteral(".AS%1").arg(slot);
    if (!m_pathName.isEmpty() && !m_sideFilesElsewhere) return MakeModelSiblingPath(ext);
    // An untitled model keeps its images in a private folder of its own,
    // not in whatever folder the program was started from; so does a model
    // whose images beside it belong to another program, which are never
    // deleted, overwritten or read from here.
    if (!m_privateFolder) m_privateFolder = std::make_unique<QTemporaryDir>();
    if (!m_privateFolder->isValid())
        return m_sideFilesElsewhere ? QString() : MakeModelSiblingPath(ext);
    return m_privateFolder->filePath(QStringLiteral("untitled") + ext);
}

void CVzfDoc::DeleteUndoFiles() {
    for (int i = 0; i < kUndoSlots; ++i) {
        QFile::remove(UndoSlotPath(i));
        m_undoAge[i] = -1;
        m_undoLayer[i] = 0;
    }
    current_level = -1;
}

bool CVzfDoc::UndoSlotFileName(QString &out) {
    for (int i = 0; i < kUndoSlots; ++i)
        if (m_undoAge[i] == current_level && current_level != -1) {
            out = UndoSlotPath(i);
            return true;
        }
    return false;
}

int CVzfDoc::SaveUndoImage() {
    ++m_changeCounter;
    m_modified = true;
    if (!m_undoEnabled) return 0;
    if (current_level == -1) {
        // The ring was emptied (its first image failed): start it again.
        if (!StartUndoRingFromModel()) return m_undoEnabled;
        return m_undoEnabled;
    }
    if (current_level != 10) {
        for (int i = 0; i < kUndoSlots; ++i) {
            if (m_undoAge[i] > current_level) {
                QFile::remove(UndoSlotPath(i));
                m_undoAge[i] = -1;
                m_undoLayer[i] = 0;
            }
        }
        for (int i = 0; i < kUndoSlots; ++i)
            if (m_undoAge[i] != -1) m_undoAge[i] += 10 - current_level;
        current_level = 10;
    }
    int chosen = 0;
    int smallest = 1 << 30;
    for (int i = 0; i < kUndoSlots; ++i) {
        if (m_undoAge[i] == -1) {
            chosen = i;
            break;
        }
        if (m_undoAge[i] < smallest) {
            smallest = m_undoAge[i];
            chosen = i;
        }
    }
    for (int i = 0; i < kUndoSlots; ++i)
        if (m_undoAge[i] != -1) --m_undoAge[i];
    m_undoAge[chosen] = 10;
    m_undoLayer[chosen] = m_currentLayer;
    const QString name = UndoSlotPath(chosen);
    int rc = 0;
    {
        ModelWriteScope atRest(*this);
        // Every real in full: Undo and Redo bring back the model as it was in
        // memory, not rounded to the places the model file shows.
        rc = kx_SaveModelToFile(QFile::encodeName(name).constData(), m_model, 0, 0);
    }
    if (rc != 0) {
        // The slot holds no usable image: empty it, so that Undo goes back to
        // the newest image that was written and Redo never reaches this one.
        // Only a file is removed: a FIFO, a device or a folder in the slot's
        // place was refused and stays.
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            QFile::remove(name);
        m_undoAge[chosen] = -1;
        m_undoLayer[chosen] = 0;
        // Either way the image's file is named: the user can see which
        // folder takes no file (or holds a folder of that name).
        Host().Ask(
            rc == 8 ? QStringLiteral("Can't open the file for Undo Save\n%1\nThis change cannot be undone to; "
                                     "earlier changes can.")
                          .arg(name)
                    : QStringLiteral("Can't write the file for Undo Save:\n%1\nThis change cannot be undone "
                                     "to; earlier changes can.")
                          .arg(name));
    }
    return m_undoEnabled;
}

bool CVzfDoc::ReloadBlocked() const {
    // A pending create or edit holds objects of the model in memory, and a
    // running animation steps them: neither may see the model reloaded.
    if (m_callbackChain) return true;
    if (m_editor && static_cast<const ObjectEditor &>(*m_editor).CountPendingEdits() > 0) return true;
    return Host().StopWindowOpen();
}

bool CVzfDoc::CanUndo() const {
    // A nudge is a drag made with the keys, and a value edit of the profile
    // bar one of its values: both end when Ctrl is released.
    if (!m_undoEnabled || m_dragInProgress || m_nudging || m_valueEditing || current_level == -1 ||
        ReloadBlocked() || Host().StopDialogUp())
        return false;
    return NeighbourImage(-1) >= 0;
}

bool CVzfDoc::CanRedo() const {
    // A mouse drag holds its objects until the button comes up: a model
    // read from an image would leave it moving an object that is gone.
    if (!m_undoEnabled || m_dragInProgress || current_level == 10 || current_level == -1 || ReloadBlocked() ||
        Host().StopDialogUp())
        return false;
    return NeighbourImage(+1) >= 0;
}

int CVzfDoc::NeighbourImage(int step) const {
    // The next image older (step -1) or newer (+1) than the model in memory.
    // The levels run without a gap unless an image could not be written:
    // its slot was emptied, and the step goes past it to the image beyond.
    int slot = -1;
    for (int i = 0; i < kUndoSlots; ++i) {
        const int age = m_undoAge[i];
        if (age == -1 || (step < 0 ? age >= current_level : age <= current_level)) continue;
        if (slot < 0 || (step < 0 ? age > m_undoAge[slot] : age < m_undoAge[slot])) slot = i;
    }
    return slot;
}

bool CVzfDoc::ReadUndoImage(int step) {
    const int slot = NeighbourImage(step);
    if (slot < 0 || !m_model) return false;
    BusyScope wait(Host());
    const int tableMode = kx_GetUseEvalTable(m_model, 0);
    char fileName[260] = {0};
    kx_GetModelFilename(m_model, fileName);

    // Load the image into a new model first; the model in memory is kept
    // when the image cannot be read back.
    const QString name = UndoSlotPath(slot);
    const std::vector<int> savedHeaderErrors = m_headerErrors;
    m_headerErrors.clear();
    const int savedErrorDuringLoad = m_errorDuringLoad;
    m_loading = 1;
    m_errorDuringLoad = 0;
    HoldObjectErrors();
    kx_MODEL fresh = nullptr;
    const int rc = kx_LoadModelFromFile(QFile::encodeName(name).constData(), this, &fresh);
    m_loading = 0;
    if (rc != 0) {
        // The errors of the unread image are not the model's.
        if (fresh) kx_DestroyModel(fresh);
        ReleaseHeldObjectErrors(false);
        m_errorDuringLoad = savedErrorDuringLoad;
        m_headerErrors = savedHeaderErrors;
        wait.restore();
        Host().Ask(
            QStringLiteral("Failed to read undo file, error #%1.\nPlease save this model and the AS0-AS9 "
                           "files, and contact Norvane for assistance.\n")
                .arg(rc) +
            QStringLiteral("The model in memory was kept as it was.\n"));
        return false;
    }
    current_level = m_undoAge[slot];
    RefreshAllViews(nullptr, HINT_ABOUT_TO_RELOAD, nullptr);

    // Remember by name what must survive the reload.
    auto nameOf = [](kx_OBJ o) { return o ? QString::fromLatin1(kx_GetObjectName(o)) : QString(); };
    QStringList selected;
    for (kx_OBJ o : m_selection)
        selected << nameOf(o);
    const QString lastEdited = nameOf(m_lastEdited);
    const QString lastSelected = nameOf(m_lastSelected);
    // The object a double click edits is found again too: its handle is
    // of the model that goes.
    const QString lastPicked = nameOf(m_lastPicked);
    m_lastPicked = nullptr;
    const bool currentIsSystem = m_currentObject == nullptr || kx_IsSystemObject(m_currentObject);
    const QString current = currentIsSystem ? QString() : nameOf(m_currentObject);
    const HeldNames held = RememberHeldObjects();
    SetCurrentSelectionSet(0);
    m_selection.clear();

    kx_MODEL old = m_model;
    m_model = fresh;
    kx_DestroyModel(old);
    ReleaseHeldObjectErrors(true);
    kx_SetModelFilename(m_model, fileName);
    kx_SetUseEvalTable(m_model, tableMode);

    auto find = [this](const QString &n) -> kx_OBJ {
        if (n.isEmpty()) return nullptr;
        kx_OBJ o = kx_GetObjectFromName(m_model, n.toLatin1().constData());
        return (o && !kx_HasSyntaxError(o)) ? o : nullptr;
    };
    // Selected again as a click would select them: the selection filters
    // of the moment apply.
    for (const QString &n : selected)
        if (kx_OBJ o = find(n)) SelectObject(o, 0);
    m_lastEdited = find(lastEdited);
    m_lastSelected = find(lastSelected);
    m_lastPicked = find(lastPicked);
    kx_OBJ cur = find(current);
    m_currentObject = cur ? cur : kx_DEFAULTOBJECT;
    FindHeldObjects(held);

    m_currentLayer = m_undoLayer[slot];
    kx_SetLayerState(m_model, m_currentLayer, 1);
    emit modelReplaced();
    RefreshAllViews(nullptr, HINT_RELOADED, nullptr);
    m_changeCounter += step;
    m_modified = m_changeCounter != 0;
    // The box runs the event loop: it comes up only once every view holds
    // the objects of the model just read, never those of the one destroyed.
    ReportHeaderErrors();
    m_headerErrors.clear();
    return true;
}

void CVzfDoc::OnEditUndo() {
    // An image that could not be read back changed nothing: no line.
    if (CanUndo() && ReadUndoImage(-1)) WriteHistory(QStringLiteral("Edit/Undo"));
}

void CVzfDoc::OnEditRedo() {
    if (CanRedo() && ReadUndoImage(+1)) WriteHistory(QStringLiteral("Edit/Redo"));
}
