// The profile bar under the wireframe view: a graph of one object's
// profile along its parameter (screen curvature, velocity, graph or relabel
// values, tangency, clearance), sampled by the view, with the porcupine
// switch; for graphs and relabels also an editor of the control values.
// The frame helper puts the bar along the bottom of the view's child frame.
#pragma once

#include <kxkernel/array.h>
#include <kxkernel/kxbase.h>

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class CVzfDoc;
class CWireView;
class QMdiSubWindow;
class QPushButton;
class QScrollBar;

class CCurvProfile : public QWidget {
    Q_OBJECT
public:
    explicit CCurvProfile(QWidget *parent = nullptr);
    ~CCurvProfile() override;

    kx_OBJ m_objects[2] = {nullptr, nullptr};
    int m_kind = 0;
    QPointer<CWireView> m_view;
    int m_currentControl = 0;
    std::vector<int> m_controlPositions; // x, y pairs of the drawn controls
    int m_objectsValid = 1;
    QByteArray m_names[2];
    int m_failed = 0;
    int m_editing = 0;
    int m_changed = 0;
    // The document whose Undo waits while the value edit is under way.
    QPointer<CVzfDoc> m_editDoc;
    int m_n = 200;
    kx::ScopedArray m_table, m_breakParams, m_breakCodes;
    double m_minimum = 0, m_maximum = 0;
    int m_reversed = 0;
    int m_zoom = 0;
    // The scale bar's label as last drawn (none for relabels).
    QString m_scaleLabel;
    int m_recompute = 1;
    int m_height = 100;
    // A click into the bar takes the nudge keys from the view until the
    // next click into the view.
    bool m_holdsKeys = false;

    QPushButton *CloseButton() const { return m_close; }
    QPushButton *PorcButton() const { return m_porc; }
    QScrollBar *ScrollBar() const { return m_scroll; }
    void Recompute();
    // Ctrl+arrow edits (commands 33120 to 33126) of a graph or relabel.
    void EditProfileValue(int command);
    void ChangeValue(double delta);
    void EndProfileEdit();
    // Drops a value edit without recording it: its object is gone or the
    // model is about to be reloaded. Object errors are reported again.
    void AbandonEdit();
    void SaveProfileObjects();
    void RestoreProfileObjects();
    QSize sizeHint() const override;

signals:
    void closeRequested();
    void porcupineToggled();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    // After a click the bar has the nudge keys: Ctrl+arrows edit the
    // current control value, releasing Ctrl ends the edit as one change.
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    friend class CWireframeFrame;
    void OnScroll(int position);
    QPushButton *m_close = nullptr;
    QPushButton *m_porc = nullptr;
    QScrollBar *m_scroll = nullptr;
};

class CWireframeFrame : public QObject {
    Q_OBJECT
public:
    CWireframeFrame(QMdiSubWindow *frame, CWireView *view);
    ~CWireframeFrame() override;
    CCurvProfile *Bar() const { return m_bar; }
    void ShowProfile(kx_OBJ a, kx_OBJ b, int kind, CWireView *view);
    // Command 12: hides the bar and turns the porcupine off.
    void OnClose();
    // Command 13: the porcupine on or off.
    void OnPorcupine();
    void MarkProfileChanged();
    void SaveProfileObjects();
    void RestoreProfileObjects();
    void ForgetProfileObject(kx_OBJ object, kx_OBJ replacement);
    void EditProfileValue(int command);
    void EndProfileEdit();
    // A click into the view: when the bar holds the nudge keys, its value
    // edit ends (kept as one change) and the keys go back to the view.
    void TakeKeysBack();
    // True from a click into the bar until the next click into the view,
    // while the bar is shown.
    bool HoldsKeys() const;
    bool BarShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();
    QMdiSubWindow *m_frame;
    QPointer<CWireView> m_view;
    CCurvProfile *m_bar;
};
