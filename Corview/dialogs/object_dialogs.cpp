/*
 * Carries out the documents' edit requests by running a modal dialog for each and turning its
 * result into the edit codes. InstallObjectDialogs() hands out one static instance, so the pointer
 * given to SetObjectEditUi() stays valid after it returns, and a further call merely swaps the
 * callback.
 */
#include "dialogs/object_dialogs.h"

#include "dialogs/formula_dlg.h"
#include "dialogs/object_edit_dlg.h"
#include "dialogs/point_edit_dlg.h"
#include "dialogs/range_prompts.h"
#include "dialogs/variable_dlg.h"
#include "document/object_edit.h"

#include <platform/message_box.h>

#include <memory>

namespace {

class ProgramObjectDialogs : public ObjectEditUi {
public:
    std::function<bool()> interactive;
    // An empty callback counts as interactive.
    bool Interactive() const override { return !interactive || interactive(); }
    SingleEditOutcome EditSingle(CVzfDoc &doc, kx_OBJ working, bool creating, int, const EditLocation &) override {
        std::unique_ptr<CGenericEditDlg> dlg;
        if (CPointEditDlg::UsesPointDialog(working)) dlg = std::make_unique<CPointEditDlg>(doc, working, creating);
        else dlg = std::make_unique<CGenericEditDlg>(doc, working, creating);
        const int r = dlg->exec();
        SingleEditOutcome out;
        // Level and pick field are read after exec() while the dialog still exists.
        out.level = dlg->ChangeLevel();
        // kEditPickSupports is a third way out: the dialog closed itself so that supports can be
        // picked, and PickField() tells for which line. Any other result counts as Cancel.
        out.result = r == QDialog::Accepted ? kEditOk : r == kEditPickSupports ? kEditPickSupports : kEditCancel;
        out.field = dlg->PickField();
        return out;
    }
    int EditVariable(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields) override {
        CVariableDlg dlg(doc, variable, creating, fields);
        return dlg.exec() == QDialog::Accepted ? kEditOk : kEditCancel;
    }
    int EditFormula(CVzfDoc &doc, kx_OBJ formula, bool creating, FormulaFields &fields) override {
        CFormulaDlg dlg(doc, formula, creating, fields);
        return dlg.exec() == QDialog::Accepted ? kEditOk : kEditCancel;
    }
    int EditMultiple(CVzfDoc &doc, const std::vector<kx_OBJ> &copies, std::vector<int> &levels) override {
        CMultipleEditDlg dlg(doc, copies, levels);
        return dlg.exec() == QDialog::Accepted ? kEditOk : kEditCancel;
    }
    int ShowList(const QString &caption, const QString &message, const QString &lines, bool disableCancel) override {
        return ShowListMessageBox(caption, message, lines, disableCancel) == platform::IDOK ? kAnswerOk : kAnswerCancel;
    }
};

} // namespace

void InstallObjectDialogs(std::function<bool()> interactive) {
    static ProgramObjectDialogs dialogs;
    dialogs.interactive = std::move(interactive);
    SetObjectEditUi(&dialogs);
}
