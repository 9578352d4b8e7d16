// The members of the automation host that make and keep the program's own
// objects: the running Application object, new Application objects for a
// caller, the Model object of each document, and the letting go of a
// caller's objects when it leaves the bus.
#include "automation/auto_objects.h"
#include "automation/automation_host.h"

#include <QDBusServiceWatcher>

namespace corview::automation {

void AutomationHost::RegisterRunningApplication() {
    m_running_app = std::make_unique<CApplicationAuto>(*this);
    m_running_app->SetPath(QLatin1String(pa::kApplicationPath));
    m_paths[m_running_app->Path()] = m_running_app.get();
}

QVariant AutomationHost::NewApplication() {
    return Adopt(std::make_unique<CApplicationAuto>(*this), "Application");
}

CModelAuto &AutomationHost::ModelOf(CVzfDoc *doc) {
    const auto it = m_models.find(doc);
    if (it != m_models.end() && it->second->Open()) return *it->second;
    // A new document (or a new one at the address of one that closed).
    auto model = std::make_unique<CModelAuto>(*this, doc);
    CModelAuto *raw = model.get();
    const QString path = QStringLiteral("/Model/%1").arg(++m_serial);
    Keep(std::move(model), path);
    Keep(std::unique_ptr<AutoObject>(&raw->Views()), path + QStringLiteral("/Views"));
    m_models[doc] = raw;
    return *raw;
}

QVariant AutomationHost::ModelPath(CVzfDoc *doc) { return ObjectPath(ModelOf(doc).Path()); }

void AutomationHost::NoteHidden(bool hidden) {
    if (!hidden) {
        m_hiddenBy.clear();
        return;
    }
    m_hiddenBy = m_caller;
    WatchCaller(m_caller);
}

void AutomationHost::OnCallerGone(const QString &name) {
    if (m_watcher) m_watcher->removeWatchedService(name);
    m_trusted.erase(name);
    // The caller that hid the program has gone without showing it again:
    // the user gets it back rather than a program nobody can see.
    if (!m_hiddenBy.isEmpty() && m_hiddenBy == name) SetMainWindowVisible(*this, true);
    // So does a suppression of the Errors view it started.
    for (const auto &model : m_models)
        model.second->Views().EndSuppressionOf(name);
    const auto hold = m_holds.find(name);
    if (hold != m_holds.end()) {
        // The caller that took the program from the user has gone without
        // giving it back: its Application objects read TRUE again and, when
        // nobody else holds it, the user has the program again.
        for (CApplicationAuto *app : hold->second)
            app->m_interactive = true;
        m_holds.erase(hold);
        if (m_holds.empty()) SetWindowEnabled(true);
        UpdateMessageHook();
    }
    const auto owned = m_owned.find(name);
    if (owned != m_owned.end()) {
        for (const auto &object : owned->second) {
            m_paths.erase(object->Path());
            // Another caller may have put Interactive through this object.
            if (auto *app = dynamic_cast<CApplicationAuto *>(object.get()))
                for (auto &hold : m_holds)
                    hold.second.erase(app);
        }
        m_owned.erase(owned);
    }
}

} // namespace corview::automation
