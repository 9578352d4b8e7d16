// The View Along and View Normal To dialog: the axis (or plane) of a frame,
// whether the view direction is reversed and whether the camera zooms to
// the picked objects. The caller sets the fields, runs exec() and reads
// them after OK.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;

class CViewAlongDlg : public QDialog {
    Q_OBJECT
public:
    // normal: the Normal To form (the axis group becomes "Plane").
    explicit CViewAlongDlg(bool normal, QWidget *parent = nullptr);
    int m_axis = 0;             // 0 x (y-z), 1 y (z-x), 2 z (x-y)
    int m_reverse = 0;          // Reverse view direction
    int m_zoom = 0;             // Zoom to fit/center
    bool m_axisEnabled = false; // the axis choice only means something for a frame
    int exec() override;

private:
    void accept() override;
    QGroupBox *m_axisGroup = nullptr;
    QButtonGroup *m_axes = nullptr;
    QCheckBox *m_reverseBox = nullptr;
    QCheckBox *m_zoomBox = nullptr;
};
