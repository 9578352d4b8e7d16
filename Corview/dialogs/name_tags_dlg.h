// The Nametags dialog: one check box per object class whose objects get
// their names written into the wireframe picture, and Make Default, which
// stores the boxes as the defaults of new views at once (Cancel afterwards
// keeps the new defaults but leaves the view as it was).
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;

class CNameTagsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNameTagsDlg(QWidget *parent = nullptr);
    // Bits: 1 points, 2 curves, 4 surfaces, 8 solids, 16 contours, 32
    // frames, 64 planes.
    void SetBits(int bits);
    int Bits() const;
    QCheckBox *Box(int bit) const { return m_boxes[bit]; }
    // Called by Make Default with the boxes' bits.
    std::function<void(int)> m_onMakeDefault;
    void OnMakeDefault();

private:
    QCheckBox *m_boxes[7] = {};
};

// The profile keys of the bits in section "NameTags", in bit order.
extern const char *const kNameTagKeys[7];
