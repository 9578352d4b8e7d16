// The Drag Settings dialog of a wireframe view: the six snap switches with
// their increments (x, y, z, t, u, v), ortho dragging, the prompt after a
// drag and the model's nudge step. The caller fills the fields, runs the
// dialog and reads the fields after OK; Use As Default hands the checked
// values to a callback and leaves the dialog open.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;

class CDragSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDragSettingsDlg(QWidget *parent = nullptr);

    // Fields, in the order X, Y, Z, T, U, V.
    std::array<int, 6> m_snap{};
    std::array<QString, 6> m_incText;
    std::array<double, 6> m_inc{};
    int m_ortho = 0;
    int m_promptAfterDrag = 0;
    double m_nudge = 0.1;

    // Use As Default: called with the dialog's checked values (m_snap,
    // m_incText, m_inc, m_ortho, m_promptAfterDrag are current then).
    std::function<void(const CDragSettingsDlg &)> m_onUseAsDefault;

    // The controls (tests drive them).
    QCheckBox *SnapBox(int k) const { return m_boxes[size_t(k)]; }
    QLineEdit *IncrementEdit(int k) const { return m_edits[size_t(k)]; }
    QCheckBox *OrthoBox() const { return m_orthoBox; }
    QCheckBox *PromptBox() const { return m_promptBox; }
    QLineEdit *NudgeEdit() const { return m_nudgeEdit; }

    int exec() override;
    void accept() override;
    void OnSetAll();
    void OnClearAll();
    void OnUseAsDefault();

    // The snap increment as text in the dialog's format.
    static QString IncrementText(double value);

private:
    // Controls to fields (with the checks; false, after the message, when
    // a field is refused) and fields to controls.
    bool SaveFields();
    void LoadFields();

    std::array<QCheckBox *, 6> m_boxes{};
    std::array<QLineEdit *, 6> m_edits{};
    QCheckBox *m_orthoBox = nullptr;
    QCheckBox *m_promptBox = nullptr;
    QLineEdit *m_nudgeEdit = nullptr;
};
