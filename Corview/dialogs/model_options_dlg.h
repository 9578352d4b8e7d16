// The Model Options dialog (symmetry, units, decimal places, home view,
// divisions multiplier, comment) and the three Edit Divisions dialogs.
// The caller seeds the fields, runs exec() and reads them after OK.
#pragma once

#include "dialogs/field_binders.h"
#include "document/model_settings.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CModelOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CModelOptionsDlg(QWidget *parent = nullptr);
    ModelOptions m_options;
    // What "Update Extents" does (the button is enabled by the field and
    // when this is set).
    std::function<void()> m_updateExtents;

    int exec() override;
    void ReapplySymmetryRules();
    void OnMirror(int plane); // 0 x, 1 y, 2 z
    void OnRotation(int axis); // 0 x, 1 y, 2 z, 3 none

    QCheckBox *Mirror(int plane) const { return m_mirror[plane]; }
    QRadioButton *Rotation(int axis) const { return m_rotation[axis]; }
    QRadioButton *Units(int code) const { return m_units[code]; }
    QLineEdit *Copies() const { return m_copies; }
    QLineEdit *Places() const { return m_places; }
    QLineEdit *Latitude() const { return m_lat; }
    QLineEdit *Longitude() const { return m_lon; }
    QLineEdit *DivMult() const { return m_divMult; }
    QCheckBox *Ortho() const { return m_ortho; }
    QPlainTextEdit *Comment() const { return m_comment; }
    QPushButton *UpdateExtentsButton() const { return m_extents; }

protected:
    void accept() override;

private:
    std::array<QCheckBox *, 3> m_mirror;
    std::array<QRadioButton *, 4> m_rotation;
    std::array<QRadioButton *, 9> m_units;
    QLineEdit *m_copies, *m_places, *m_lat, *m_lon, *m_divMult;
    QLabel *m_copiesLabel;
    QCheckBox *m_ortho;
    QPlainTextEdit *m_comment;
    QPushButton *m_extents;
    int m_placesAtOpening = 0;
    FieldBinders m_binders;
    ModelOptions m_work;
};

// Edit Divisions for one, two or three parameter directions: each count a
// whole number of at least 1, typed as text.
class CDivisionsDlg : public QDialog {
    Q_OBJECT
public:
    // directions: 1 curve, 2 surface, 3 solid.
    explicit CDivisionsDlg(int directions, QWidget *parent = nullptr);
    // divisions and subdivisions per direction, as texts ("%i").
    std::vector<QString> m_texts;
    int exec() override;
    QLineEdit *Edit(int i) const { return m_edits[std::size_t(i)]; }

protected:
    void accept() override;

private:
    std::vector<QLineEdit *> m_edits;
};
