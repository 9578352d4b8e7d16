// The Variable dialog: name, lock, user data, layer, the value and the two
// limits (each a number or a real-valued object chosen from the list; an
// empty limit is no limit) and the unit dimensions. OK checks the three
// fields against each other and the units and stays open on a refusal.
#pragma once

#include "document/variable_edit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CVariableDlg : public QDialog {
    Q_OBJECT
public:
    CVariableDlg(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields, QWidget *parent = nullptr);
    QComboBox *Value() const { return m_value; }
    QComboBox *Low() const { return m_low; }
    QComboBox *High() const { return m_high; }
    QLineEdit *Units() const { return m_units; }

private:
    void accept() override;
    void ReadBack();
    QComboBox *MakeCombo(const QString &text);

    CVzfDoc &m_doc;
    kx_OBJ m_variable;
    VariableFields &m_fields;
    QLineEdit *m_name, *m_userData, *m_units;
    QSpinBox *m_layer;
    QCheckBox *m_locked;
    QComboBox *m_value, *m_low, *m_high;
    QStringList m_items, m_names;
};
