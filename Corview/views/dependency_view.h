// The dependency view: one object with the objects it is built from (its
// supports) and the objects built from it (its dependents). Double-clicking
// an entry walks the graph; the three buttons add the shown object, its
// supports or its dependents to the selection set.
#pragma once

#include "document/doc_view.h"

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CDependencyView : public QWidget, public CDocView {
    Q_OBJECT
public:
    explicit CDependencyView(QWidget *parent = nullptr);
    ~CDependencyView() override;

    // Takes the one selected object of the document; false (after the
    // report) when the selection does not hold exactly one object.
    bool OnInitialUpdate();
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    void ShowObject();

    kx_OBJ Object() const { return m_object; }
    bool Frozen() const { return m_frozen; }
    // True once the view asked its frame to close (its object went away).
    bool Closed() const { return m_closed; }
    QListWidget *SupportsList() const { return m_supports; }
    QListWidget *DependentsList() const { return m_dependents; }
    QLabel *ObjectText() const { return m_text; }
    QPushButton *SupportsButton() const { return m_addSupports; }
    QPushButton *ObjectButton() const { return m_addObject; }
    QPushButton *DependentsButton() const { return m_addDependents; }

    // The entry of support i (counted from 1) of an object, as the supports
    // list shows it.
    static QString SupportEntry(kx_OBJ object, int i, kx_OBJ support);

    void OnAddSupports();
    void OnAddObject();
    void OnAddDependents();
    void OnSupportDoubleClicked(QListWidgetItem *item);
    void OnDependentDoubleClicked(QListWidgetItem *item);

    QString m_title;

private:
    // Finds the shown object again by its name; within one model (sameModel)
    // also by its handle, when it was renamed.
    void FindAgain(bool sameModel);
    void CloseFrame();

    kx_OBJ m_object = nullptr;
    QString m_objectName;
    bool m_frozen = false;
    bool m_closed = false;
    QLabel *m_text;
    QListWidget *m_supports;
    QListWidget *m_dependents;
    QPushButton *m_addSupports;
    QPushButton *m_addObject;
    QPushButton *m_addDependents;
};
