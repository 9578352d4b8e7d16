// The selection-set view: the document's current selection set as an
// ordered list beside the objects that may be added to it; buttons add,
// remove, move up and down, reverse the set and edit one object.
#pragma once

#include "document/doc_view.h"

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class CSelectionSetView : public QWidget, public CDocView {
    Q_OBJECT
public:
    explicit CSelectionSetView(QWidget *parent = nullptr);
    ~CSelectionSetView() override;

    void OnInitialUpdate();
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    // The line of an object (empty: it gets none).
    static QString ObjectLine(kx_OBJ object);

    void OnAddToSet();
    void OnRemoveFromSet();
    void OnMoveUp();
    void OnMoveDown();
    void OnReverseSet();
    void OnEditCurrent();
    void UpdateButtons();

    int SelectedRow() const { return m_selectedRow; }
    QListWidget *SelectedList() const { return m_selected; }
    QListWidget *AvailableList() const { return m_available; }
    QLabel *SelectedCaption() const { return m_selectedCaption; }
    QLabel *AvailableCaption() const { return m_availableCaption; }
    QPushButton *Button(const char *name) const;

private:
    void Refill();
    int m_selectedRow = -1;
    bool m_supportsSet = false;
    int m_availableTop = -1;
    QListWidget *m_selected, *m_available;
    QLabel *m_selectedCaption, *m_availableCaption;
    QRadioButton *m_general, *m_supports;
    QPushButton *m_accept, *m_cancel, *m_clear, *m_add, *m_up, *m_down, *m_remove, *m_reverse, *m_edit;
};
