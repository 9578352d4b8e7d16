// The Errors view: the objects of a model that are in error, the message
// and details of the chosen one, selecting its object, and the error-list
// report saved as a text file.
#pragma once

#include "document/doc_view.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class CErrorView : public QWidget, public CDocView {
    Q_OBJECT
public:
    explicit CErrorView(QWidget *parent = nullptr);
    ~CErrorView() override;

    void OnInitialUpdate();
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    // The number of lines, -1 when the list is empty.
    int FillErrorList();
    void OnErrorListSelChange();
    void OnSelectObject();
    void OnShowAll();
    // Asks for a name and writes the report; false when cancelled or failed.
    bool OnSaveTextFile();

    int m_showAll = 0;
    QListWidget *List() const { return m_list; }
    QLabel *MessageText() const { return m_message; }
    QLabel *DetailsText() const { return m_details; }
    QPushButton *SelectButton() const { return m_select; }
    QPushButton *SaveButton() const { return m_save; }
    QCheckBox *ShowAllBox() const { return m_showAllBox; }

private:
    QListWidget *m_list;
    QLabel *m_message, *m_details;
    QCheckBox *m_showAllBox;
    QPushButton *m_select, *m_save;
};
