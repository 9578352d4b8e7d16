/*
 * Adapts the application object to the interface automation uses by forwarding calls to it or its
 * main frame; it holds just a reference, so the application must outlive it.
 */
#include "app/program_hosts.h"

#include "app/corview_app.h"
#include "app/kernel_callbacks.h"
#include "app/main_frame.h"

#include <QMdiArea>

// ---------------------------------------------------------------- automation

QMainWindow *CProgramAutomationApp::MainWindow() { return m_app.MainFrame(); }

QMdiArea *CProgramAutomationApp::ChildWindows() {
    // The frame is fetched anew at each call, and without one the answer is null.
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->MdiArea() : nullptr;
}

CVzfDoc *CProgramAutomationApp::ActiveDocument() {
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->ActiveDocument() : nullptr;
}

void CProgramAutomationApp::ActivateDocument(CVzfDoc *doc) {
    if (CMainFrame *frame = m_app.MainFrame()) frame->ActivateDocument(doc);
}

std::vector<CVzfDoc *> CProgramAutomationApp::Documents() const { return m_app.Documents(); }

int CProgramAutomationApp::GetDocumentCount() const { return m_app.GetDocumentCount(); }

void CProgramAutomationApp::SetAutomationCreation(bool on) { m_app.SetAutomationCreation(on); }

int CProgramAutomationApp::NurbsFixup() const { return m_app.m_nurbsFixup; }

// The leading :: is needed: without it the name would find this member and recurse without end.
void CProgramAutomationApp::EndAfterInternalError() { ::EndAfterInternalError(); }
