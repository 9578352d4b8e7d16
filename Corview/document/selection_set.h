// The selection filter word, the tests that decide which objects a pick may
// take, and the pending support pick of an object edit.
#pragma once

#include "document/selection_filter.h"
#include "document/vzf_doc.h"

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The class bit of an object for the filter word; 0 when no bit lets it pass.
uint32_t FilterClassBit(kx_OBJ object);
// 1 for an object that is not a system object, whose type is not 0 and
// whose error is none, "name in use" or past the syntax errors.
int IsObjectSelectable(kx_OBJ object);
// 1 for exactly two entries, each the default object or a point.
int IsTwoPointSelection(const HandleList &list);

// One pending support pick of an object edit.
struct SupportRequest {
    SupportRequest *next = nullptr;
    CVzfDoc::SupportCallback callback = nullptr;
    int letter = 0;
    int several = 0;
    int field = 0;
    int creating = 0;
    kx_OBJ object = nullptr;
    kx_OBJ working = nullptr;
    HandleList *savedSupportsSet = nullptr;
    uint32_t savedSupportsFilter = 0;
    double location[4] = {0, 0, 0, 0};
    QString label;
    HandleList *picked = nullptr;
};

// ---------------------------------------------------------------- pick dialog

// The modeless window that lists the supports picked for the newest pending
// support request, with OK (accept) and Cancel. The window side installs the
// implementation; without one (batch runs, the model side's tests) no
// window exists and the calls below do nothing.
class PickDialogUi {
public:
    virtual ~PickDialogUi() = default;
    // Makes the document's dialog of a kind (1 one support, 2 a list),
    // replacing any it had; the caption is the document's pick prompt and
    // the label the newest request's label.
    virtual void Create(CVzfDoc &doc, int kind, const QString &label) = 0;
    virtual void Destroy(CVzfDoc &doc) = 0;
    // 0 none, 1 one support, 2 a list.
    virtual int Kind(const CVzfDoc &doc) const = 0;
    virtual void Fill(CVzfDoc &doc, const QStringList &lines, bool okEnabled) = 0;
    virtual void Show(CVzfDoc &doc, bool show) = 0;
    virtual bool Visible(const CVzfDoc &doc) const = 0;
    // True while the frame's active view is the document's selection-set
    // view (which has its own Accept and Cancel buttons).
    virtual bool SelectionSetViewActive(const CVzfDoc &doc) const = 0;
};
void SetPickDialogUi(PickDialogUi *ui);
PickDialogUi *GetPickDialogUi();

// The dialog's kind (0 when the document has none).
int PickDialogKind(const CVzfDoc &doc);
// Refills the dialog's list with the supports set (type and name, or a
// system object's name), OK enabled only when the set is not empty.
void FillPickDialogList(CVzfDoc &doc);
void ShowPickDialog(CVzfDoc &doc, bool show);
void DestroyPickDialog(CVzfDoc &doc);

// ---------------------------------------------------------------- Select menu

// Select/Supports and Select/Dependents: the objects that the selected ones
// stand on (or that stand on them), shown for confirmation and then added
// to the general selection set.
void SelectSupports1stGeneration(CVzfDoc &doc);
void SelectSupportsAllGenerations(CVzfDoc &doc);
void SelectDependents1stGeneration(CVzfDoc &doc);
void SelectDependentsAllGenerations(CVzfDoc &doc);
// Lists the entries of a list that are not in the current set and, on OK,
// appends them; the number of such entries.
int ConfirmSelectionAdditions(CVzfDoc &doc, const HandleList &list);
// Select/Expand ObjectLists: each selected object list is replaced by its
// members (by theirs too for all generations).
void ExpandSelectedObjectLists(CVzfDoc &doc, int allGenerations);
// True when a selected object (syntax errors left out) is an object list.
bool SelectionHasObjectList(CVzfDoc &doc);
// Select/Visible, Hidden and Both; the toolbar's Invert Class Filters; the
// class bits of the Class Filters dialog written back on OK (bit 0x80000 is
// not in the dialog and keeps its value).
void OnSelectVisible(CVzfDoc &doc);
void OnSelectHidden(CVzfDoc &doc);
void OnSelectBoth(CVzfDoc &doc);
void OnInvertClassFilters(CVzfDoc &doc);
void ApplyClassFilters(CVzfDoc &doc, bool ok, uint32_t classBits);

// The check boxes of the Class Filters dialog in their order, with bits.
struct ClassFilterBox {
    const char *label;
    uint32_t bit;
};
const std::vector<ClassFilterBox> &ClassFilterBoxes();

// The Select menu's commands on the document: identifier, name in the
// command table, and the rules that enable and check them.
struct SelectCommand {
    int id;
    const char *name;
    void (*run)(CVzfDoc &doc);
    bool (*enabled)(CVzfDoc &doc);
    // Null when the item carries no mark.
    bool (*checked)(CVzfDoc &doc);
};
// The commands the model side runs (not By Name, By Layer, Class Filters,
// which open dialogs on the window side).
const std::vector<SelectCommand> &SelectCommands();
