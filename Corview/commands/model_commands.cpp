// The commands the model side carries out: saving, undo and redo, the
// history annotation, and the model settings, reads and exports that
// automation offers. Every change of a model goes through one edit
// transaction; a read answers through the call's result.
#include "commands/command_errors.h"
#include "commands/command_table.h"
#include "commands/object_commands.h"
#include "document/object_edit.h"

#include "document/edit_transaction.h"
#include "document/offsets.h"
#include "document/vzf_doc.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>

#include <QRegularExpression>
#include <algorithm>

namespace {

void Refuse(CommandCall &call, int number) { call.Fail(number, CommandErrorText(number)); }

// The history line of an automation change: the member and its value.
QString ChangeLine(const char *member, const QString &value) {
    return QStringLiteral("Model.%1 = %2").arg(QLatin1String(member), value);
}

void FileSave(CommandCall &call) {
    CVzfDoc *doc = call.doc;
    if (!call.quiet) {
        if (!doc->OnFileSave()) call.Fail(1);
        return;
    }
    // A caller that cannot answer a file prompt needs a model with a name.
    if (doc->GetPathName().isEmpty()) return Refuse(call, 11000);
    if (!doc->DoSave(doc->GetPathName(), true)) call.Fail(11001, CommandErrorText(11001, doc->GetPathName()));
}

void FileSaveAs(CommandCall &call) {
    CVzfDoc *doc = call.doc;
    if (call.words.isEmpty()) {
        if (call.quiet) return Refuse(call, 11000);
        if (!doc->OnFileSaveAs()) call.Fail(1);
        return;
    }
    if (call.words[0].metaType().id() != QMetaType::QString) return Refuse(call, 11000);
    const QString name = call.Text(0);
    if (name.isEmpty() || !doc->DoSave(name, true)) call.Fail(11001, CommandErrorText(11001, name));
}

void AnnotateHistory(CommandCall &call) {
    CVzfDoc *doc = call.doc;
    if (!doc->HasHistory()) return;
    QStringList words;
    for (const QVariant &w : call.words)
        words << w.toString();
    QString text = words.join(QLatin1Char(' '));
    if (call.words.isEmpty()) {
        if (call.quiet || !doc->Host().AskText(QStringLiteral("Annotate History"), text)) return;
    }
    doc->AnnotateHistory(text);
}

// The kernel's 8-bit texts.
QString FromKernel(const char *s) { return QString::fromLocal8Bit(s ? s : ""); }

QString FullName(CommandCall &call) {
    char buf[300] = {0};
    kx_GetModelFilename(call.doc->Model(), buf);
    return FromKernel(buf);
}

// Where the folder of a file name ends: its last separator, either kind.
int LastSeparator(const QString &s) {
    return std::max(s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/')));
}

void ReadFullName(CommandCall &call) { call.result = FullName(call); }

void ReadName(CommandCall &call) {
    const QString full = FullName(call);
    call.result = full.mid(LastSeparator(full) + 1);
}

void ReadPath(CommandCall &call) {
    const QString full = FullName(call);
    const int cut = LastSeparator(full);
    call.result = cut >= 0 ? full.left(cut) : QString();
}

void ReadIsSymmetric(CommandCall &call) {
    const int32_t *sym = kx_GetModelSymmetry(call.doc->Model());
    call.result = sym && sym[0] != 0;
}

void ExportGap(CommandCall &call) {
    OffsetsState &st = OffsetsStateOf(call.doc);
    if (call.words.isEmpty()) {
        call.result = static_cast<double>(st.gap);
        return;
    }
    st.gap = call.words[0].toFloat();
}

// A switch of the offsets options: read without a word, set with one.
void OffsetsSwitch(CommandCall &call, bool OffsetsState::*which) {
    OffsetsState &st = OffsetsStateOf(call.doc);
    if (call.words.isEmpty())
        call.result = st.*which;
    else
        st.*which = call.words[0].toBool();
}

void ReadExportTolerance(CommandCall &call) { call.result = 0.0005 * kx_GetModelSize(call.doc->Model()); }

void CurrentLayer(CommandCall &call) {
    CVzfDoc *doc = call.doc;
    if (call.words.isEmpty()) {
        call.result = doc->CurrentLayer();
        return;
    }
    const int layer = call.words[0].toInt();
    if (layer < 0 || layer > 255) return Refuse(call, 11007);
    if (!kx_GetLayerState(doc->Model(), layer))
        return call.Fail(11008, CommandErrorText(11008, QString::number(layer)));
    // The current layer is the document's, not the model's: no undo image
    // and no history line, only the views told.
    doc->SetCurrentLayer(layer);
    doc->UpdateViewsAndItems(nullptr, HINT_LAYERS, nullptr);
}

void SetUnits(CommandCall &call) {
    if (call.words.isEmpty()) {
        call.result = kx_GetModelUnits(call.doc->Model());
        return;
    }
    const int units = call.words[0].toInt();
    // Every code the model can hold is set as it is read (7 mm-g and 8
    // cm-g too).
    if (units < 0 || units > 8) return Refuse(call, 11004);
    EditTransaction change(*call.doc, ChangeLine("Units", QString::number(units)));
    change.SetUndoable(call.registerChanges);
    kx_SetModelUnits(change.Model(), units);
    // Every length and weight the objects derive is read again.
    change.TouchAll();
    change.Commit();
}

void SetDivMult(CommandCall &call) {
    if (call.words.isEmpty()) {
        call.result = kx_GetModelDivMult(call.doc->Model());
        return;
    }
    const int mult = call.words[0].toInt();
    if (mult < 0 || mult > 10) return Refuse(call, 11005);
    EditTransaction change(*call.doc, QString());
    change.SetUndoable(call.registerChanges);
    kx_SetModelDivMult(change.Model(), mult); // refuses 0 and keeps the old value
    change.SetHistory(QStringLiteral("Divs. Multiplier -> %1").arg(kx_GetModelDivMult(change.Model())));
    change.TouchAll();
    change.Commit();
}

void SetSymmetry(CommandCall &call) {
    if (call.words.isEmpty()) {
        const int32_t *sym = kx_GetModelSymmetry(call.doc->Model());
        QVariantList values;
        for (int i = 0; i < 6; ++i)
            values.push_back(sym ? static_cast<int>(sym[i]) : 0);
        call.result = values;
        return;
    }
    const QVariantList v = call.words[0].toList();
    if (v.size() != 6) return Refuse(call, 11006);
    int s[6];
    for (int i = 0; i < 6; ++i)
        s[i] = v[i].toInt();
    const bool anyOn = s[1] || s[2] || s[3] || s[4];
    const bool ok = (s[1] == 0 || s[1] == 1) && (s[2] == 0 || s[2] == 1) && (s[3] == 0 || s[3] == 1) &&
                    s[4] >= 0 && s[4] <= 3 && (s[4] == 0 ? s[5] == 0 : s[5] >= 0 && s[5] < kx_SYMMETRY_COPIES_MAX) &&
                    s[0] == (anyOn ? 1 : 0);
    if (!ok) return Refuse(call, 11006);
    EditTransaction change(
        *call.doc,
        ChangeLine(
            "Symmetry",
            QStringLiteral("%1 %2 %3 %4 %5 %6").arg(s[0]).arg(s[1]).arg(s[2]).arg(s[3]).arg(s[4]).arg(s[5])));
    change.SetUndoable(call.registerChanges);
    kx_SetModelSymmetry(change.Model(), s[0], s[1], s[2], s[3], s[4], s[5]);
    change.Commit();
}

bool LayerWord(CommandCall &call, int &layer) {
    layer = call.words[0].toInt();
    if (layer < 0 || layer > 255) {
        Refuse(call, 11007);
        return false;
    }
    return true;
}

void SetLayerName(CommandCall &call) {
    int layer = 0;
    if (!LayerWord(call, layer)) return;
    if (call.words.size() == 1) {
        char buf[kx_LAYERNAME_SIZE + 1] = {0};
        kx_GetLayerName(call.doc->Model(), layer, buf);
        call.result = FromKernel(buf);
        return;
    }
    if (call.words[1].metaType().id() != QMetaType::QString) return Refuse(call, 13);
    const QString name = call.Text(1);
    // The model file keeps a layer name between double quotes on one line.
    if (name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('\r')) ||
        name.contains(QLatin1Char('\n')))
        return call.Fail(11029,
                         QStringLiteral("A layer name cannot hold a double quote or a line break. Layer "
                                        "name not changed."));
    EditTransaction change(*call.doc, QString(), HINT_LAYERS);
    change.SetUndoable(call.registerChanges);
    if (!kx_SetLayerName(change.Model(), layer, name.toLocal8Bit().constData())) return Refuse(call, 11019);
    // The history names the layer as the model keeps it (cut and trimmed).
    char kept[kx_LAYERNAME_SIZE + 1] = {0};
    kx_GetLayerName(change.Model(), layer, kept);
    change.SetHistory(ChangeLine("LayerName", QStringLiteral("%1 %2").arg(layer).arg(FromKernel(kept))));
    change.Commit();
}

void SetLayerState(CommandCall &call) {
    int layer = 0;
    if (!LayerWord(call, layer)) return;
    if (call.words.size() == 1) {
        call.result = kx_GetLayerState(call.doc->Model(), layer) != 0;
        return;
    }
    const bool on = call.words[1].toBool();
    EditTransaction change(
        *call.doc, ChangeLine("LayerState", QStringLiteral("%1 %2").arg(layer).arg(on ? "on" : "off")),
        HINT_LAYERS);
    change.SetUndoable(call.registerChanges);
    kx_SetLayerState(change.Model(), layer, on ? 1 : 0);
    change.Commit();
}

void AddComment(CommandCall &call) {
    if (call.words.isEmpty()) {
        // The lines joined with CR LF, none after the last.
        QStringList lines;
        for (int i = 0, n = kx_NModelComments(call.doc->Model()); i < n; ++i)
            lines << FromKernel(kx_GetModelComment(call.doc->Model(), i));
        call.result = lines.join(QStringLiteral("\r\n"));
        return;
    }
    if (call.words[0].metaType().id() != QMetaType::QString) return Refuse(call, 13);
    // Each piece as the model keeps it: its first 73 characters.
    QStringList pieces = call.Text(0).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (QString &piece : pieces)
        piece.truncate(73);
    // Only line breaks: nothing is added, so nothing is logged.
    if (pieces.isEmpty()) return;
    // Comments are kept without an undo image and without a redraw; the
    // history line records them.
    EditTransaction change(*call.doc, ChangeLine("Comment", pieces.join(QLatin1Char(' '))), kNoRefresh);
    change.SetUndoable(false);
    for (const QString &piece : pieces)
        kx_AddModelComment(change.Model(), piece.toLocal8Bit().constData());
    change.Commit();
}

void RegisterModelChange(CommandCall &call) {
    // The caller changed the model through other members: one undo step
    // for what it did.
    EditTransaction change(*call.doc, QStringLiteral("Model.RegisterModelChange"), kNoRefresh);
    change.Commit();
}

void ExportOffsetFile(CommandCall &call) {
    // The OFE layout, every station; the file is replaced through a
    // temporary file beside it. No redraw and no history line.
    const QString name = call.words[0].metaType().id() == QMetaType::QString ? call.Text(0) : QString();
    if (name.isEmpty() || SaveOffsetsFile(call.doc, name, static_cast<double>(OffsetsStateOf(call.doc).gap),
                                          1, false, nullptr) != 0)
        call.Fail(11013, CommandErrorText(11013, name));
}

} // namespace

void BindModelCommands(CommandTable &table) {
    BindObjectCommands(table);
    BindDocumentModelCommands(table);
    table.Bind(QStringLiteral("File/Save"), FileSave);
    table.Bind(QStringLiteral("File/Save As"), FileSaveAs);
    table.Bind(QStringLiteral("Edit/Undo"), [](CommandCall &call) { call.doc->OnEditUndo(); });
    table.Bind(QStringLiteral("Edit/Redo"), [](CommandCall &call) { call.doc->OnEditRedo(); });
    table.Bind(QStringLiteral("Edit/Annotate History"), AnnotateHistory);
    table.Bind(QStringLiteral("Model.FullName"), ReadFullName);
    table.Bind(QStringLiteral("Model.Name"), ReadName);
    table.Bind(QStringLiteral("Model.Path"), ReadPath);
    table.Bind(QStringLiteral("Model.IsSymmetric"), ReadIsSymmetric);
    table.Bind(QStringLiteral("Model.ExportGap"), ExportGap);
    table.Bind(QStringLiteral("Model.ExportTolerance"), ReadExportTolerance);
    table.Bind(QStringLiteral("Views.AddBottomForOffsets"),
               [](CommandCall &call) { OffsetsSwitch(call, &OffsetsState::addBottom); });
    table.Bind(QStringLiteral("Views.AddDeckForOffsets"),
               [](CommandCall &call) { OffsetsSwitch(call, &OffsetsState::addDeck); });
    table.Bind(QStringLiteral("Model.CurrentLayer"), CurrentLayer);
    table.Bind(QStringLiteral("Model.Units"), SetUnits);
    table.Bind(QStringLiteral("Model.DivMult"), SetDivMult);
    table.Bind(QStringLiteral("Model.Symmetry"), SetSymmetry);
    table.Bind(QStringLiteral("Model.LayerName"), SetLayerName);
    table.Bind(QStringLiteral("Model.LayerState"), SetLayerState);
    table.Bind(QStringLiteral("Model.Comment"), AddComment);
    table.Bind(QStringLiteral("Model.RegisterModelChange"), RegisterModelChange);
    table.Bind(QStringLiteral("Model.ExportOffsetFile"), ExportOffsetFile);
    BindAutomationObjectCommands(table);
}
