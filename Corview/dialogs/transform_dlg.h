// The transform dialogs of Edit/Transform: the scale factors, the shifts or
// the rotation angle, and whether the whole model or the selection set is
// transformed. The caller sets the fields, runs exec() and reads the fields
// after OK; the command handlers that run them are bound here too.
#pragma once

#include "dialogs/field_binders.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class CommandTable;
class CVzfDoc;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

// What the three dialogs share: the selection size (set by the caller) and
// the objects choice, 0 "Entire Model" or 1 "Selection Set only" (-1 at
// construction).
class CXformDlgBase : public QDialog {
    Q_OBJECT
public:
    int m_nSelSetSize = 0;
    int m_nObjects = -1;

    int exec() override;
    void accept() override;
    QRadioButton *EntireModel() const { return m_entire; }
    QRadioButton *SelectionOnly() const { return m_selection; }
    QLineEdit *Edit(int i) const { return m_edits[size_t(i)]; }

protected:
    CXformDlgBase(const QString &title, const QString &group, QWidget *parent);
    // Adds an edit of a float field beside its label.
    void AddFloat(const QString &label, float &field);
    virtual void OnInitDialog();
    FieldBinders m_binders;
    std::array<QLineEdit *, 3> m_edits{};
    int m_nEdits = 0;

private:
    QRadioButton *m_entire;
    QRadioButton *m_selection;
    class QFormLayout *m_form;
};

class CXformScaleDlg : public CXformDlgBase {
    Q_OBJECT
public:
    explicit CXformScaleDlg(QWidget *parent = nullptr);
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f, m_fScaleZ = 1.0f;
};

class CXformShiftDlg : public CXformDlgBase {
    Q_OBJECT
public:
    explicit CXformShiftDlg(QWidget *parent = nullptr);
    float m_fShiftX = 0.0f, m_fShiftY = 0.0f, m_fShiftZ = 0.0f;

protected:
    void OnInitDialog() override;
};

class CRotnAngleDlg : public CXformDlgBase {
    Q_OBJECT
public:
    explicit CRotnAngleDlg(QWidget *parent = nullptr);
    QString m_strAxis;
    float m_fAngle = 0.0f;
    QLabel *AxisLabel() const { return m_axis; }

protected:
    void OnInitDialog() override;

private:
    QLabel *m_axis;
};

// Binds Edit/Transform/Scale, Shift and Rotate (X, Y, Z axis and Line) to
// handlers that run the dialogs over the active document and apply their
// values.
void BindTransformCommands(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent);
