// The generic object dialog: the fields of one object as a list of lines
// (name, layer, colour, visibility, then every line of the type's field
// template), each edited by its kind through "&Edit Attribute" or a
// double-click. Every accepted edit goes into the working object at once
// and raises the change level; asking for a support closes the dialog with
// kEditPickSupports so that the document can let the user pick it.
#pragma once

#include "document/object_edit.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QListWidget;
class QLabel;

class CGenericEditDlg : public QDialog {
    Q_OBJECT
public:
    CGenericEditDlg(CVzfDoc &doc, kx_OBJ working, bool creating, QWidget *parent = nullptr);

    int ChangeLevel() const { return m_level; }
    // The template line of the selected list line (-1 for a line of the
    // dialog's own fields).
    int PickField() const { return m_pickField; }
    QListWidget *List() const { return m_list; }
    // Edits the field of a list line with a typed text; the refusal in
    // words, empty when the value was taken.
    QString EditLine(int row, const QString &text);
    // The text of a field as the prompt shows it first.
    QString LineValue(int row) const;

    // Prompts for a value; tests replace it.
    static std::function<bool(QWidget *, const QString &label, QString &text)> &Prompt();

private:
    struct Line {
        char code;     // '0' name, 'L' layer, 'C' colour, 'V' visibility, 'D' divisions, or the template letter
        int field;     // template line, -1 for the dialog's own
        int index;     // value index in its store (real, integer, support, string)
        QString label;
    };
    void Rebuild();
    QString Text(const Line &line) const;
    void OnEditAttribute();
    void accept() override;

    CVzfDoc &m_doc;
    kx_OBJ m_object;
    bool m_creating;
    int m_places;
    int m_level = kNoChange;
    int m_pickField = -1;
    std::vector<Line> m_lines;
    QListWidget *m_list;
    QCheckBox *m_locked;
    QLabel *m_error;
};

// Installs the program's object dialogs for the documents' edits.
void InstallObjectDialogs(std::function<bool()> interactive = {});
