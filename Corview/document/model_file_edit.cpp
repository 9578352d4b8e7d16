// Edit/Model File. The model is written to a private temporary file, the
// user edits its text, and the edited text goes back through that file to
// the kernel's reader. The old model stays until the new one has been read
// whole; a refused text is offered again with the reader's report.
#include "document/model_file_edit.h"

#include "document/error_texts.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

bool ReadWhole(const QString &path, QByteArray &out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool WriteWhole(const QString &path, const QByteArray &data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(data) == data.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

} // namespace

bool CVzfDoc::CanEditModelFile() const { return m_model && !ReloadBlocked() && !LiveEditUnderway(); }

ModelEditResult CVzfDoc::OnEditModelFile(const ModelTextPrompt &prompt) {
    // Not while an edit waits for supports or a drag runs: the model would
    // go under them.
    if (!CanEditModelFile() || !prompt) return ModelEditResult::Failed;
    BusyScope wait(Host());
    // A file of our own (mode 0600, a name no other process can take), gone
    // when this scope ends, whatever happens; none when the private folder
    // cannot be made (never the root folder an empty name would give).
    const QString folder = PrivateTempFolder();
    QTemporaryFile temp(folder + QStringLiteral("/~VZFXXXXXX"));
    if (folder.isEmpty() || !temp.open()) {
        wait.restore();
        Host().Ask(QStringLiteral("Can't open the ~VZF for Save"));
        return ModelEditResult::Failed;
    }
    temp.close();
    const QString name = temp.fileName();
    const QByteArray cname = QFile::encodeName(name);
    int written = 0;
    {
        ModelWriteScope atRest(*this);
        written = kx_SaveModelToFile(cname.constData(), m_model, 1, 0);
    }
    if (written != 0) {
        wait.restore();
        Host().Ask(QStringLiteral("Can't open the ~VZF for Save"));
        return ModelEditResult::Failed;
    }
    char fileName[1024] = {0};
    kx_GetModelFilename(m_model, fileName);
    UpdateViewsAndItems(nullptr, HINT_EDITOR_STARTS, nullptr);

    ModelTextEdit edit;
    edit.search = m_editSearch;
    edit.replacement = m_editReplace;
    {
        char title[512] = {0};
        kx_GetModelTitle(m_model, title);
        edit.title = QString::fromLatin1(title);
    }
    QByteArray bytes;
    if (!ReadWhole(name, bytes)) {
        wait.restore();
        Host().Ask(QStringLiteral("Can't read the ~VZF file:\n%1").arg(name));
        UpdateViewsAndItems(nullptr, HINT_EDITOR_ENDS, nullptr);
        return ModelEditResult::Failed;
    }
    edit.text = QString::fromLatin1(bytes);

    bool accepted = false;
    QStringList selected;
    QString lastEdited, lastSelected, current;
    HeldNames held;
    for (;;) {
        wait.restore();
        if (!prompt(edit)) break;
        BusyScope reading(Host());
        if (!WriteWhole(name, edit.text.toLatin1())) {
            reading.restore();
            Host().Ask(QStringLiteral("Can't write the ~VZF file:\n%1").arg(name), QString(), kAskError);
            continue;
        }
        // The text must pass the header check of File, Open: a first line
        // that is no model header is refused in the same words, and the
        // model stays.
        double version = 0.0;
        if (!kx_IsFileKXK(cname.constData(), 1, &version)) {
            edit.refusal = NotAModelText(name);
            reading.restore();
            Host().Ask(edit.refusal);
            continue;
        }
        m_headerErrors.clear();
        m_readReports.clear();
        m_errorDuringLoad = 0;
        m_loading = 1;
        HoldObjectErrors();
        kx_MODEL fresh = nullptr;
        const int rc = kx_LoadModelFromFile(cname.constData(), this, &fresh);
        m_loading = 0;
        if (rc != 0) {
            // The old model stays; the user corrects the text or cancels.
            // The object errors of the refused text are not the model's.
            if (fresh) kx_DestroyModel(fresh);
            ReleaseHeldObjectErrors(false);
            m_headerErrors.clear();
            QString report = QStringLiteral("Error #%1 reading file. Please correct the error or cancel the edit.")
                                 .arg(rc);
            const QString reader = LoadFailureText(rc, m_readReports);
            report += QLatin1Char('\n') + reader.mid(reader.indexOf(QLatin1Char(':')) + 2);
            edit.refusal = report;
            reading.restore();
            Host().Ask(report);
            continue;
        }
        ReleaseHeldObjectErrors(true);
        ReportHeaderErrors();
        SetCurrentSelectionSet(0);
        // Remember by name what must survive the replacement.
        auto nameOf = [](kx_OBJ o) { return o ? QString::fromLatin1(kx_GetObjectName(o)) : QString(); };
        for (kx_OBJ o : m_selection)
            selected << nameOf(o);
        lastEdited = nameOf(m_lastEdited);
        lastSelected = nameOf(m_lastSelected);
        current = (m_currentObject && !kx_IsSystemObject(m_currentObject)) ? nameOf(m_currentObject) : QString();
        held = RememberHeldObjects();
        RefreshAllViews(nullptr, HINT_ABOUT_TO_RELOAD, nullptr);
        m_selection.clear();
        m_lastEdited = m_lastSelected = m_lastPicked = nullptr;
        m_currentObject = kx_DEFAULTOBJECT;
        kx_MODEL old = m_model;
        m_model = fresh;
        kx_DestroyModel(old);
        m_headerErrors.clear();
        kx_SetModelFilename(m_model, fileName);
        kx_SetUseEvalTable(m_model, 63);
        if (m_errorDuringLoad) m_showErrors = 1;
        accepted = true;
        break;
    }
    m_editSearch = edit.search;
    m_editReplace = edit.replacement;
    if (accepted) {
        auto find = [this](const QString &n) -> kx_OBJ {
            if (n.isEmpty()) return nullptr;
            kx_OBJ o = kx_GetObjectFromName(m_model, n.toLatin1().constData());
            return (o && !kx_HasSyntaxError(o)) ? o : nullptr;
        };
        for (const QString &n : selected)
            if (kx_OBJ o = find(n)) m_selection.push_back(o);
        m_lastEdited = find(lastEdited);
        m_lastSelected = find(lastSelected);
        if (kx_OBJ o = find(current)) m_currentObject = o;
        FindHeldObjects(held);
        emit modelReplaced();
        SaveUndoImage();
        RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
        WriteHistory(QStringLiteral("Edit/ Model File"));
    }
    UpdateViewsAndItems(nullptr, HINT_EDITOR_ENDS, nullptr);
    return accepted ? ModelEditResult::Accepted : ModelEditResult::Cancelled;
}
