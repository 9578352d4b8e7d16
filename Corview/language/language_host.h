// What the command language needs of the program around it beyond the
// views (reached through their host) and the command table: the open
// models and the main window's active one, opening and closing models, the
// command-queue file and its timed messages, and the program switches that
// verbs set. The application implements it; without a host the language
// runs on no model.
#pragma once

#include <QString>
#include <vector>

class CVzfDoc;
class CommandInterpreter;
class QWidget;
struct ProgramSettings;

class LanguageHost {
public:
    virtual ~LanguageHost() = default;

    // The open model documents, in the order they were opened.
    virtual std::vector<CVzfDoc *> Documents() const = 0;
    // The main window's interpreter, active model and the widget of its
    // active child window; none while there is no main window.
    virtual CommandInterpreter *FrameInterpreter() = 0;
    virtual bool HasFrame() const = 0;
    virtual CVzfDoc *ActiveDocument() = 0;
    virtual QWidget *ActiveViewWidget() = 0;

    // Opens a model file as File/Open does (null when it was not opened).
    // unattended: for a script or an outside program, which needs no view
    // of the model.
    virtual CVzfDoc *OpenDocumentFile(const QString &path, bool unattended) = 0;
    // Closes a model without a question: its windows, then the document.
    virtual void CloseDocument(CVzfDoc *doc) = 0;

    // The command-queue file: a new one (empty: none), the one before it,
    // and a message shown for some seconds.
    virtual void SetQueueFile(const QString &path) = 0;
    virtual void RestoreQueueFile() = 0;
    virtual void ShowTimedMessage(int seconds, const QString &text) = 0;

    // The program settings the switch verbs change, and their keeping in
    // the profile.
    virtual ProgramSettings &Settings() = 0;
    virtual void WriteSetting(const QString &section, const QString &key, bool value) = 0;
    // Every open model's views catch up with a change of the settings.
    virtual void RefreshAllDocuments(int hint) = 0;
    // The fix-up level of NURBS written by the exports (3 at start).
    virtual void SetNurbsFixup(int level) = 0;
    virtual int NurbsFixup() const { return 3; }
    // The views waiting in the redraw queue finish their drawing now.
    virtual void FinishRedraws() = 0;

    // The host of this process (null: none).
    static LanguageHost *Current();
    static void SetCurrent(LanguageHost *host);
};
