// The Colors dialog: the sixteen palette colours as numbered swatches, the
// current one framed; press and release on a swatch to choose it, double
// click the current one to accept; the code can also be typed (0 to 255).
#pragma once

#include <QDialog>
#include <QRect>

class QLineEdit;

class CColorPickDlg : public QDialog {
    Q_OBJECT
public:
    explicit CColorPickDlg(QWidget *parent = nullptr);
    int m_color = -1;

    int exec() override;
    // Swatch i in client pixels (25 by 20), and the swatch at a point (-1).
    static QRect SwatchRect(int i);
    static int SwatchAt(const QPoint &p);
    static QColor SwatchColor(int i);
    QLineEdit *CodeEdit() const { return m_code; }
    int PressedSwatch() const { return m_pressed; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void accept() override;

private:
    QLineEdit *m_code;
    int m_pressed = -1;
    bool m_onPressed = false;
};
