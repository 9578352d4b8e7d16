// The small dialogs that edit an object's type attribute (a numbered
// choice, or the four edge-tangency flags of a blend surface) and its
// visibility word (a hidden flag and the display bits of its class).
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;

class CBlendSurfTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBlendSurfTypeDlg(int flags, QWidget *parent = nullptr);
    // edge 4, edge 2, edge 1, edge 3 (the boxes' order); edge k is bit k-1.
    int m_edge4 = 0, m_edge2 = 0, m_edge1 = 0, m_edge3 = 0;
    int GetFlags() const { return m_edge1 + 2 * m_edge2 + 4 * m_edge3 + 8 * m_edge4; }
    int exec() override;
    QCheckBox *EdgeBox(int edge) const { return m_boxes[std::size_t(edge - 1)]; }

protected:
    void accept() override;

private:
    std::array<QCheckBox *, 4> m_boxes; // by edge number - 1
};

// "1, 3" for the set edges, "NONE" when none is set.
QString EdgeTangencyText(int flags);

class CGenericTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGenericTypeDlg(QWidget *parent = nullptr);
    QString m_typeName;
    QString m_chosen;  // the chosen line after OK
    QString m_choices; // lines "N. description\n"
    int m_value = 0;
    int exec() override;
    QComboBox *List() const { return m_list; }

protected:
    void accept() override;

private:
    QComboBox *m_list;
};

// The visibility dialogs, one per class of object; the boxes in the
// order of their fields. "hidden" is the separate hidden flag.
enum class VisKind { Surface, Curve, WireFrame, TriMesh, Generic, Solid };

class CVisibilityDlg : public QDialog {
    Q_OBJECT
public:
    CVisibilityDlg(VisKind kind, int type, QWidget *parent = nullptr);
    struct Box {
        int bit; // 0 for the hidden flag
        const char *label;
    };
    // The fields in table order: the hidden flag and one per bit.
    std::vector<int> m_fields;
    // Convenience: the display bits set, and the hidden flag.
    int Bits() const;
    int Hidden() const;
    void SetBits(int bits, int hidden);
    int exec() override;
    QCheckBox *BoxOfBit(int bit) const; // bit 0: hidden
    const std::vector<Box> &Boxes() const { return m_table; }

protected:
    void accept() override;

private:
    VisKind m_kind;
    int m_type;
    std::vector<Box> m_table;
    std::vector<QCheckBox *> m_boxes;
};
