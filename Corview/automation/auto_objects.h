// The automation objects of the modelling program.
#pragma once

#include "automation/automation_host.h"

#include <QPointer>
#include <functional>


namespace corview::automation {

// Application: the running program.
class CApplicationAuto : public AutoObject {
public:
    explicit CApplicationAuto(AutomationHost &host);
    bool m_interactive = true;

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
};

// Models: the open models, in the order they were opened.
class CModelsAuto : public AutoObject {
public:
    explicit CModelsAuto(AutomationHost &host);

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;

private:
    QVariant Model(const QVariant &v);
    QVariant OpenX(const QVariantList &args);
};

// An enumerator over a list that it asks for afresh (Next, Skip, Reset,
// Clone); the items are object paths.
class CEnumAuto : public AutoObject {
public:
    using Source = std::function<QStringList()>;
    CEnumAuto(AutomationHost &host, Source source, std::function<void()> check = {});

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    Source m_source;
    std::function<void()> m_check;
    int m_position = 0;
};

class CModelViewAuto;
class CKXObjectsAuto;

// Views: the view windows of one model and its offsets options.
class CModelViewsAuto : public AutoObject {
public:
    CModelViewsAuto(AutomationHost &host, CModelAuto &model);
    // Brings the View wrappers in step with the document's views: wrappers
    // of views that went answer with an error from then on.
    void Refresh();
    std::vector<CModelViewAuto *> Live();
    // The model has closed: a suppression of the Errors view it started
    // ends, since no caller can reach this collection to end it.
    void EndSuppression();
    // A caller left the bus: the suppression it started ends.
    void EndSuppressionOf(const QString &caller) {
        if (m_suppress && m_suppressedBy == caller) EndSuppression();
    }
    bool m_suppress = false;
    int16_t m_offsetsResult = 0;
    int16_t m_offsetsProblems = 0;

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    QVariant ActiveView();
    QVariant Open(const QVariantList &args);
    CModelAuto &m_model;
    std::vector<std::unique_ptr<CModelViewAuto>> m_wrappers;
    int m_serial = 0;
    bool m_saved = false;
    void (*m_savedCallback)(void *) = nullptr;
    QString m_suppressedBy;
};

// View: one view window of a model.
class CModelViewAuto : public AutoObject {
public:
    CModelViewAuto(AutomationHost &host, CModelAuto &model, CDocView *view, QObject *widget);
    CDocView *View() const;
    QObject *Widget() const { return m_widget.data(); }
    bool Alive() const { return !m_closed && View() != nullptr; }
    void MarkClosed() { m_closed = true; }
    // The view type code of the view-types table.
    int Type() const;

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    CModelAuto &m_model;
    CDocView *m_view;
    QPointer<QObject> m_widget;
    bool m_closed = false;
};

// Model: one model document, and the document state only automation uses.
class CModelAuto : public AutoObject {
public:
    CModelAuto(AutomationHost &host, CVzfDoc *doc);
    ~CModelAuto() override;
    // The document while it is open; raises the closed-model error when it
    // has closed.
    CVzfDoc *Doc();
    bool Open() const;
    CModelViewsAuto &Views() { return *m_views; }
    // The model's KXObjects collection (made on first use).
    CKXObjectsAuto &Objects();

    bool m_exportSymmetric = false;
    bool m_registerChanges = true;
    double m_exportTolerance = -1.0;

protected:
    QVariant Call(int number, bool put, const QVariantList &args) override;
    void CheckAlive() override;

private:
    // Runs a command of the table on this model for the caller; answers
    // its result.
    QVariant RunModelCommand(const char *name, const QVariantList &words = {});
    QPointer<CVzfDoc> m_doc;
    CModelViewsAuto *m_views;
    CKXObjectsAuto *m_objects = nullptr;
};

// The Application object member calls that Model shares (Visible).
bool MainWindowVisible(AutomationHost &host);
void SetMainWindowVisible(AutomationHost &host, bool on);

} // namespace corview::automation
