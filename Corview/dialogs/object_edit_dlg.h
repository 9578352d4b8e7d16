// The generic object dialog: the fields of one object as a list of lines
// (name, layer, colour, visibility, then every line of the type's field
// template), each edited by its kind through "&Edit Attribute" or a
// double-click. Every accepted edit goes into the working object at once
// and raises the change level; asking for a support closes the dialog with
// kEditPickSupports so that the document can let the user pick it. Each
// kind of field opens its own editor: the text, layer, integer and file
// prompts, the colour picker, the visibility dialog of the object's class,
// the divisions dialog, the choice list of a type attribute, and the table
// of reals for a real or a list of reals.
#pragma once

#include "document/object_edit.h"

#include <QDialog>
#include <functional>

class CEditRealDlg;
class QCheckBox;
class QVBoxLayout;
class QListWidget;
class QLabel;
class QPushButton;

class CGenericEditDlg : public QDialog {
    Q_OBJECT
public:
    CGenericEditDlg(CVzfDoc &doc, kx_OBJ working, bool creating, QWidget *parent = nullptr);

    int ChangeLevel() const { return m_level; }
    // The template line whose supports are to be picked (-2 for a curve's
    // relabel support, -1 for none).
    int PickField() const { return m_pickField; }
    QListWidget *List() const { return m_list; }
    // Edits the field of a list line with a typed text; the refusal in
    // words, empty when the value was taken.
    QString EditLine(int row, const QString &text);
    // The text of a field as the prompt shows it first.
    QString LineValue(int row) const;

protected:
    // The column under the buttons, where a derived dialog adds its own.
    QVBoxLayout *SideColumn() const { return m_side; }
    kx_OBJ Object() const { return m_object; }

private:
    // One line of the list. Own lines carry the codes '0' name, '1' user
    // data, '2' layer, '3' weight, '4' colour, '5' visibility, '6'
    // orientation, '7' to '9' divisions, 'v' relabel and '!' location;
    // template lines carry their letters.
    struct Line {
        QString code;
        QString label;
        int field = -1;       // template line, -1 for the dialog's own
        int index = 0;        // real, integer, support or string index (list number for a list header)
        bool inList = false;  // a template line inside a list (after a header)
        bool element = false; // one element of a list: shown, never edited
    };
    void BuildLines();
    void Rebuild();
    bool IsRealList(const Line &line) const;
    bool IsSupportLine(const Line &line) const;
    QString Text(const Line &line) const;
    QString RealText(const Line &line) const;
    QString LocationText() const;
    int WeightDecimals() const;

    // A typed edit of one field: the refusal in words, or the change level
    // it reached (kNoChange: the field kept its value; nothing redrawn).
    struct FieldEdit {
        QString refusal;
        int level = kNoChange;
        static FieldEdit Refuse(const QString &why) { return {why, kNoChange}; }
        static FieldEdit Changed(int level) { return {QString(), level}; }
    };
    FieldEdit EditOwnField(const Line &line, const QString &text);
    FieldEdit EditTemplateField(const Line &line, const QString &text);
    FieldEdit EditName(const QString &text);
    FieldEdit EditUserData(const QString &text);
    FieldEdit EditLayerOrColour(char code, const QString &text);
    FieldEdit EditWeight(const QString &text);
    FieldEdit EditVisibility(const QString &text);
    FieldEdit EditOrientation(const Line &line, const QString &text);
    FieldEdit EditDivisions(char code, const QString &text);
    FieldEdit EditLocation(const QString &text);
    FieldEdit EditSupportByName(const Line &line, const QString &text);
    FieldEdit EditTemplateInteger(const Line &line, const QString &text);
    // A name with one "*": the first free name with a number in its place
    // (the text as it is when there is none).
    QString ResolveStarName(const QString &text) const;
    static QString NameRefusal(const QString &name, int code);
    // Why an integer does not suit its template line; empty when it does.
    QString IntegerRefusal(const Line &line, int value) const;
    QString ContourLevelsRefusal(const Line &line, int value) const;
    // The questions before many divisions (No is the default answer): true
    // to keep the new counts. ConfirmTabulation returns the refusal of counts
    // over the limit.
    bool AskManyDivisions(const QString &question);
    bool ConfirmCurveDivisions(int32_t divisions, int32_t subdivisions);
    QString ConfirmTabulation(int n, const int32_t *counts, bool &keep);

    // Edit Attribute: the editor of the selected line's kind.
    void OnEditAttribute();
    void ShowMultipleListsMessage();
    void PickSupports(int row);
    // Runs a table of reals from real `first`; on OK its rows are written
    // back (`wholeList`: they become the object's whole list of reals).
    void RunRealTable(CEditRealDlg &table, int first, bool wholeList);
    void AskRealList(const Line &line);
    void AskListReals(const Line &line);
    void AskOwnField(int row);
    void AskTemplateField(int row);
    void AskText(int row, int maxLength);
    void AskInteger(int row);
    void AskLayer(int row);
    void AskWeight(int row);
    void AskColour(int row);
    void AskVisibility(int row);
    void AskDivisions(int row, int n);
    void AskLocation();
    void AskTypeIndex(int row);
    void AskFileName(int row);
    // Shows why a typed value was refused.
    void Refused(const QString &refusal);
    void accept() override;

    CVzfDoc &m_doc;
    kx_OBJ m_object;
    bool m_creating;
    int m_places;
    int m_numLocEntries = 0; // leading reals shown together as the Location line
    bool m_templated = true; // false for a type without a field template
    int m_level = kNoChange;
    int m_pickField = -1;
    std::vector<Line> m_lines;
    QListWidget *m_list;
    QCheckBox *m_locked;
    QLabel *m_error;
    QPushButton *m_edit = nullptr;
    QVBoxLayout *m_side = nullptr;
};

// The dialog of several objects: the properties they share, each shown
// with its common value or "(various)", set for all of them at once. Only
// the working copies change; each copy's change level is recorded.
class CMultipleEditDlg : public QDialog {
    Q_OBJECT
public:
    CMultipleEditDlg(CVzfDoc &doc, const std::vector<kx_OBJ> &copies, std::vector<int> &levels,
                     QWidget *parent = nullptr);
    QListWidget *List() const { return m_list; }
    // Sets the property of a line from a typed text; the refusal in words.
    QString EditLine(int row, const QString &text);
    int LastLine() const { return m_nLevel; }

private:
    void OnEditProperty();
    void Refresh();
    void accept() override;

    CVzfDoc &m_doc;
    std::vector<kx_OBJ> m_copies;
    std::vector<int> &m_levels;
    int m_nLevel = -1;
    int m_classMix = 0;
    bool m_anyVisible = false;
    int m_layer = 0;
    bool m_layerVarious = false;
    double m_weight = 0.0; // kept in double precision
    bool m_weightVarious = false;
    int m_colour = 0;
    bool m_colourVarious = false;
    int m_vis = 1;
    bool m_visVarious = false;
    int m_div[4] = {0, 0, 0, 0};
    bool m_divVarious = false;
    int m_orient = 0;
    bool m_orientVarious = false;
    bool m_changed[7] = {false, false, false, false, false, false, false};
    QListWidget *m_list;
    QCheckBox *m_locked;
    QLabel *m_count;
    QPushButton *m_edit;
};
