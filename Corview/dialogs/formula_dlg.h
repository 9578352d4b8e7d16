// The Formula dialog: name, lock, user data, layer, unit dimensions and the
// expression with its keypad and pickers (variables and formulas,
// functions, objects for the argument at the caret). OK and Apply check the
// expression by letting the kernel build a trial Formula: an error is shown
// in words and OK keeps the dialog open.
#pragma once

#include <vector>

#include "document/formula_edit.h"

#include <QDialog>

class CEditLayer;
class CEditName;
class CEditUnits;
class CEditUserData;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class CFormulaDlg : public QDialog {
    Q_OBJECT
public:
    // Cancel: leaving the name does not check it.
    void reject() override;
    CFormulaDlg(CVzfDoc &doc, kx_OBJ formula, bool creating, FormulaFields &fields, QWidget *parent = nullptr);

    // The checks of OK and Apply; false with the message shown.
    bool Validate();
    QLineEdit *Expression() const { return m_expression; }
    QListWidget *VariablesList() const { return m_varList; }
    QListWidget *FunctionsList() const { return m_funcList; }
    QListWidget *ObjectsList() const { return m_objList; }
    QPushButton *ObjectsButton() const { return m_objButton; }
    QLabel *CurrentValue() const { return m_current; }
    QLabel *InitialValue() const { return m_initial; }
    CEditUnits *Units() const { return m_units; }
    CEditLayer *Layer() const { return m_layer; }
    // The values shown take the decimals of the new units.
    void OnUnitsChanged();
    // Inserts a picked entry at the caret.
    void InsertAtCaret(const QString &text);
    // Refills the objects list for the function argument at the caret.
    void UpdateArgumentContext();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void accept() override;
    void ShowList(QListWidget *list, QPushButton *button);
    void FillObjects(int kind);
    void ReadBack();

    CVzfDoc &m_doc;
    kx_OBJ m_formula;
    FormulaFields &m_fields;
    CEditName *m_name;
    CEditUserData *m_userData;
    CEditUnits *m_units;
    QLineEdit *m_expression;
    CEditLayer *m_layer;
    QLabel *m_error;
    int m_decimals = 6;
    double m_initialValue = 0.0, m_currentValue = 0.0;
    bool m_hasInitial = false, m_hasCurrent = false;
    QCheckBox *m_locked;
    QLabel *m_initial, *m_current;
    std::vector<QWidget *> m_valueWidgets; // the value captions and texts
    QListWidget *m_varList, *m_funcList, *m_objList;
    QPushButton *m_objButton;
};
