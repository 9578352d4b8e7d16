// The application's side of the automation host: the program as the
// automation objects see it, answered from the application object and its
// main frame.
#pragma once

#include "automation/automation_host.h"

class CCorviewApp;

// The program as automation sees it.
class CProgramAutomationApp : public corview::automation::AutomationApp {
public:
    explicit CProgramAutomationApp(CCorviewApp &app) : m_app(app) {}
    QMainWindow *MainWindow() override;
    QMdiArea *ChildWindows() override;
    CVzfDoc *ActiveDocument() override;
    void ActivateDocument(CVzfDoc *doc) override;
    std::vector<CVzfDoc *> Documents() const override;
    int GetDocumentCount() const override;
    void SetAutomationCreation(bool on) override;
    int NurbsFixup() const override;
    void EndAfterInternalError() override;

private:
    CCorviewApp &m_app;
};
