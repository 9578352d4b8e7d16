// The parameter slider panel "Edit Model Parameters": one row per Variable
// with its name, a value box, a slider between the Variable's limits, boxes
// for the two limits, undo and redo of the value and a Locked box. Every
// change of a value goes into the kernel object at once and invalidates its
// dependents, so that the model follows the slider. The panel is modeless;
// it hears the document's update hints as one of its views. Its rows sit in
// a scrolling area, so it takes any number of Variables.
#pragma once

#include "document/doc_view.h"
#include "document/pending_edits.h"

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class CVzfDoc;
class CParamDlg;

// A Variable the panel can move: value, lower and upper limit are literal
// constants that read without error, both limits are finite and
// lower <= upper.
bool IsSliderVariable(kx_OBJ object);

// One row of the panel; the slider itself is the base.
class CParamSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int kSliderMin = 0;
    static constexpr int kSliderMax = 100;

    CParamSlider(CVzfDoc *doc, CParamDlg *panel);
    // Builds the row's controls into a row widget of the panel.
    QWidget *CreateRow(kx_OBJ variable, int rowId);
    void LoadFromObject();
    // The typed texts: false when the text was refused (message shown, the
    // box restored).
    bool ApplyValueText();
    bool ApplyLowerText();
    bool ApplyUpperText();
    // A slider move to a position; `end` closes the move (one history entry).
    void TrackToValue(bool end);
    void Undo();
    void Redo();
    void SetValue(double v);
    void OnLockClicked(bool checked);
    bool RestoreOpening();
    void Rebind(kx_OBJ variable);
    int Decimals() const;

    kx_OBJ Variable() const { return m_variable; }
    QWidget *Row() const { return m_row; }
    QLineEdit *ValueBox() const { return m_value; }
    QLineEdit *LowerBox() const { return m_lower; }
    QLineEdit *UpperBox() const { return m_upper; }
    QToolButton *UndoButton() const { return m_undo; }
    QToolButton *RedoButton() const { return m_redo; }
    QCheckBox *LockedBox() const { return m_locked; }
    const std::vector<double> &History() const { return m_history; }
    int HistoryPosition() const { return m_position; }
    QString Format(double v) const;

    int ValueToPosition(double v, double lower, double upper) const;
    double PositionToValue(int position, double lower, double upper) const;

    bool m_valueDirty = false, m_lowerDirty = false, m_upperDirty = false;

private:
    void PushHistory(double v);
    void SetEnabledFromLock(bool locked);
    bool ReadLimits(double &value, double &lower, double &upper) const;
    void Refuse(QLineEdit *box, const QString &text, const QString &restore);

    CVzfDoc *m_doc;
    CParamDlg *m_panel;
    kx_OBJ m_variable = nullptr;
    QWidget *m_row = nullptr;
    QLabel *m_name = nullptr;
    QLineEdit *m_value = nullptr;
    QLineEdit *m_lower = nullptr;
    QLineEdit *m_upper = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QCheckBox *m_locked = nullptr;
    int m_decimals = 6;
    double m_lowerAtOpening = 0.0, m_upperAtOpening = 0.0;
    QString m_lowerText, m_upperText;
    std::vector<double> m_history;
    int m_position = -1;
};

class CParamDlg : public QDialog, public CDocView, public CPendingEdits {
    Q_OBJECT
public:
    CParamDlg(CVzfDoc *doc, const std::vector<kx_OBJ> &variables, QWidget *parent = nullptr);
    ~CParamDlg() override;

    // Builds the rows and shows the panel; the document's open panel is this
    // one until it closes.
    bool Create();
    // The document's open panel, or null.
    static CParamDlg *PanelOf(const CVzfDoc *doc);

    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    int RowCount() const { return int(m_rows.size()); }
    CParamSlider *RowAt(int i) const { return m_rows[size_t(i)]; }
    void RemoveRow(int i);
    void TellRowGone(int i);
    // Finds the rows' Variables again: by handle while the handles are
    // good (no reload under way), otherwise by name.
    void RebindRows(bool byHandle = false);
    void RefreshIfUpdating();
    bool UpdateAllViews() const { return m_updateAll; }
    bool Suspended() const { return m_suspended; }
    QScrollArea *Rows() const { return m_scroll; }
    QCheckBox *UpdateAllBox() const { return m_updateAllBox; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }
    void OnOK();
    void reject() override;

    // Slider drags trap kernel object errors until the drag ends.
    void BeginDrag();
    void EndDrag();
    // Destroys the panel's window; the document's pointer is cleared.
    void Close();
    // Applies a typed box of a row (leaving it, or Enter).
    void ApplyBox(CParamSlider *row, QLineEdit *box);
    // A row changed its Variable in the model (a slider step, a value
    // undone or redone, Locked): the document has changes to save.
    void MarkModelChanged();
    // Before the document decides on saving: the boxes typed and not yet
    // applied are applied.
    void ApplyPendingEdits() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;


private:

    // The document may go first (the program closing): the panel then
    // closes with it.
    QPointer<CVzfDoc> m_doc;
    std::vector<kx_OBJ> m_objects;
    QStringList m_names;
    std::vector<CParamSlider *> m_rows;
    bool m_updateAll = true;
    bool m_suspended = false;
    bool m_dragging = false;
    bool m_closed = false;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QCheckBox *m_updateAllBox = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Edit/Model Parameters/Selection Set: every selected object must be a
// Variable the panel can move; the panel of the document, or null.
CParamDlg *OpenParameterPanel(CVzfDoc *doc, QWidget *parent);
