// The Variable dialog: name, lock, user data, layer, the value and the two
// limits (each a number or a real-valued object chosen from the list; an
// empty limit is no limit) and the unit dimensions. OK checks the three
// fields against each other and the units and stays open on a refusal.
#pragma once

#include "document/variable_edit.h"

#include <QDialog>

class CEditLayer;
class CEditName;
class CEditUnits;
class CEditUserData;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CVariableDlg : public QDialog {
    Q_OBJECT
public:
    // Cancel: leaving the name does not check it.
    void reject() override;
    CVariableDlg(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields, QWidget *parent = nullptr);
    QComboBox *Value() const { return m_value; }
    QComboBox *Low() const { return m_low; }
    QComboBox *High() const { return m_high; }
    CEditUnits *Units() const { return m_units; }
    CEditName *Name() const { return m_name; }
    CEditLayer *Layer() const { return m_layer; }
    QLabel *ErrorText() const { return m_error; }
    // The value and limits take the decimals of the new units.
    void OnUnitsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void accept() override;
    void ReadBack();
    QComboBox *MakeCombo(const QString &text);
    // The checks made when the focus leaves a field for another control of
    // the dialog: the value against its limits and the units, a limit for
    // itself; a refusal is told and the focus goes back.
    void LeaveField(QComboBox *box, QWidget *to);
    bool CheckValue(QWidget *to);
    bool ReadLimit(QComboBox *box, QWidget *to, double &limit);
    bool FitsUnits(kx_OBJ object) const;
    void Refuse(const QString &message, QComboBox *back);

    CVzfDoc &m_doc;
    kx_OBJ m_variable;
    VariableFields &m_fields;
    CEditName *m_name;
    CEditUserData *m_userData;
    CEditUnits *m_units;
    CEditLayer *m_layer;
    QLabel *m_error;
    QCheckBox *m_locked;
    QComboBox *m_value, *m_low, *m_high;
    QStringList m_items, m_names;
    bool m_suppress = false;   // Cancel: leaving a field checks nothing
    bool m_validating = false; // a check is running (its box moves the focus)
    bool m_refocusing = false; // the focus is going back to a refused field
};
