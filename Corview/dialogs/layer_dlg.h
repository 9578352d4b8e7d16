// The Layer Settings dialog and its Move Layer dialog. Every change is
// staged in the dialog: moves and inserts change the dialog's own copy of
// the names, states and object counts, and are handed back with the rest
// on OK, so that Cancel leaves the model untouched.
#pragma once

#include "document/model_settings.h"

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CLayerFiltersDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog reads the layers and counts the objects of the model; it
    // never changes the model.
    CLayerFiltersDlg(kx_MODEL model, int currentLayer, QWidget *parent = nullptr);

    // After OK: the staged steps, names, states and the current layer.
    LayerSettings m_settings;

    // The line of a layer in the list.
    static QString LayerLine(int layer, bool populated, const QString &name);
    bool Populated(int layer) const { return m_counts[std::size_t(layer)] > 0; }
    int SelectedLayer() const;
    void SelectLayer(int layer);
    bool RenameLayer();
    bool NameInUse(const QString &name, int layer) const;
    void OnMoveLayer();
    void OnInsertLayer();
    void OnMakeCurrent();
    void RefillList(int selected, int top);
    void SaveChecks();

    QListWidget *List() const { return m_list; }
    QLineEdit *CurrentEdit() const { return m_currentEdit; }
    QLabel *CurrentName() const { return m_currentName; }
    QLineEdit *NumberBox() const { return m_numberBox; }
    QLineEdit *NameBox() const { return m_nameBox; }
    QPushButton *RenameButton() const { return m_rename; }
    QPushButton *MoveButton() const { return m_move; }
    QPushButton *InsertButton() const { return m_insert; }
    QPushButton *MakeCurrentButton() const { return m_makeCurrent; }

protected:
    void accept() override;

private:
    void OnSelectionChanged();
    void OnCurrentEdited(const QString &text);
    void SetAllChecks(int mode); // 0 clear, 1 set, 2 invert
    bool CanInsertAt(int layer) const;

    std::array<int, 256> m_counts{};
    QListWidget *m_list;
    QLineEdit *m_currentEdit, *m_numberBox, *m_nameBox;
    QLabel *m_currentName;
    QPushButton *m_rename, *m_move, *m_insert, *m_makeCurrent;
};

class CMoveLayerDlg : public QDialog {
    Q_OBJECT
public:
    CMoveLayerDlg(const std::array<QString, 256> &names, int source, bool sourceOn, const QString &currentText,
                  QWidget *parent = nullptr);
    int m_destination = -1;
    bool m_moveName = true;
    bool m_moveState = true;

    void UpdateMoveState();
    QLineEdit *DestinationEdit() const { return m_dest; }
    QCheckBox *MoveNameBox() const { return m_nameBox; }
    QCheckBox *MoveStateBox() const { return m_stateBox; }
    QListWidget *NamedLayers() const { return m_named; }

protected:
    void accept() override;

private:
    const std::array<QString, 256> &m_names;
    int m_source;
    bool m_sourceOn;
    QString m_currentText;
    QLineEdit *m_dest;
    QLabel *m_destName;
    QListWidget *m_named;
    QCheckBox *m_nameBox, *m_stateBox;
};
