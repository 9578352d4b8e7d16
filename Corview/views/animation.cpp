#include "views/animation.h"

#include "commands/command_table.h"
#include "dialogs/animation_dlg.h"
#include "dialogs/command_dlgs.h"
#include "document/number_fields.h"
#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/model_view.h"
#include "views/polar_view.h"
#include "views/view_host.h"

#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>
#include <kxkernel/undo.h>
#include <platform/message_box.h>

#include <QApplication>
#include <QLocale>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <cmath>
#include <map>

namespace {

std::map<CVzfDoc *, AnimationState> &States() {
    static std::map<CVzfDoc *, AnimationState> states;
    return states;
}

bool IsAnimatable(kx_OBJ o) {
    if (!o) return false;
    const int type = kx_GetObjectType(o);
    return type == KX_TYPE_ABSBEAD || type == KX_TYPE_ABSRING;
}

const char *const kPrefix = "Animate";

// The user set the animation up: an object it lets go of is named in the
// history and on the status bar.
void TellLetGo(CVzfDoc *doc, const QString &what) {
    const QString text = QStringLiteral("Tools/Animate -- ") + what;
    doc->WriteHistory(text);
    doc->ShowStatusMessage(text);
}

} // namespace

AnimationState &AnimationOf(CVzfDoc *doc) {
    auto it = States().find(doc);
    if (it == States().end()) {
        it = States().emplace(doc, AnimationState{}).first;
        QObject::connect(doc, &QObject::destroyed, [doc] { States().erase(doc); });
        // The lists follow their objects: a destroyed one leaves them (with
        // its period and start) and the user is told, a replaced one is
        // followed, and across a reload they find their objects again by
        // name; when one is missing they let go of all and say which.
        QObject::connect(doc, &CVzfDoc::objectDestroyed, doc, [doc](void *gone) {
            const kx_OBJ o = static_cast<kx_OBJ>(gone);
            AnimationState &st = States()[doc];
            for (size_t i = st.objects.size(); i-- > 0;)
                if (st.objects[i] == o) {
                    const char *n = kx_GetObjectName(o);
                    TellLetGo(doc, QStringLiteral("%1 is no longer in the model; it was taken out of the animation")
                                       .arg(QString::fromLatin1(n ? n : "")));
                    st.objects.erase(st.objects.begin() + std::ptrdiff_t(i));
                    if (i < st.periods.size()) st.periods.erase(st.periods.begin() + std::ptrdiff_t(i));
                    if (i < st.starts.size()) st.starts.erase(st.starts.begin() + std::ptrdiff_t(i));
                }
            st.refresh.erase(std::remove(st.refresh.begin(), st.refresh.end(), o), st.refresh.end());
        });
        QObject::connect(doc, &CVzfDoc::objectReplaced, doc, [doc](void *oldObject, void *newObject) {
            const kx_OBJ was = static_cast<kx_OBJ>(oldObject), now = static_cast<kx_OBJ>(newObject);
            AnimationState &st = States()[doc];
            std::replace(st.objects.begin(), st.objects.end(), was, now);
            std::replace(st.refresh.begin(), st.refresh.end(), was, now);
        });
        QObject::connect(doc, &CVzfDoc::aboutToReplaceModel, doc, [doc] {
            AnimationState &st = States()[doc];
            st.heldText.clear();
            for (size_t i = 0; i < st.objects.size(); ++i) {
                const char *n = kx_GetObjectName(st.objects[i]);
                st.heldText += QString::fromLatin1(n ? n : "") +
                               QString::asprintf(" %.17g ", i < st.periods.size() ? st.periods[i] : 0.0);
            }
        });
        QObject::connect(doc, &CVzfDoc::modelReplaced, doc, [doc] {
            AnimationState &st = States()[doc];
            const QString held = std::exchange(st.heldText, QString());
            if (!held.isEmpty()) {
                const int r = ParseAnimation(doc->Model(), held, st);
                if (r == 0) return;
                if (r > 0) {
                    const QStringList words = held.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    QStringList missing;
                    for (int i = 0; i < 31 && 2 * i < words.size(); ++i)
                        if (r & (1 << i)) missing << words[2 * i];
                    TellLetGo(doc, QStringLiteral("%1 no longer in the model; the animation let go of its objects")
                                       .arg(missing.join(QStringLiteral(", ")) +
                                            (missing.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))));
                }
            }
            st.objects.clear();
            st.refresh.clear();
            st.periods.clear();
            st.starts.clear();
        });
    }
    return it->second;
}

int ParseAnimation(kx_MODEL model, const QString &text, AnimationState &st) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int entries = int((words.size() + 1) / 2);
    if (entries == 0) return -1;
    int mask = 0;
    std::vector<kx_OBJ> objects;
    std::vector<double> periods, starts;
    for (int i = 0; i < entries; ++i) {
        const QByteArray name = words[2 * i].toLatin1();
        kx_OBJ o = model ? kx_GetObjectFromName(model, name.constData()) : nullptr;
        if (!IsAnimatable(o)) {
            if (i < 31) mask |= 1 << i;
            continue;
        }
        double period = 0.0;
        if (2 * i + 1 < words.size() && !ParseStrictReal(words[2 * i + 1], period)) period = 0.0;
        double start = 0.0;
        kx_GetObjectReal(o, 0, &start);
        objects.push_back(o);
        periods.push_back(period);
        starts.push_back(start);
    }
    if (mask) return mask;
    st.objects = objects;
    st.periods = periods;
    st.starts = starts;
    st.refresh = objects;
    SDAH deps{0, nullptr};
    for (kx_OBJ o : objects)
        kx_GetAllDependents(o, &deps);
    for (int i = 0; i < deps.count; ++i)
        if (std::find(st.refresh.begin(), st.refresh.end(), deps.data[i]) == st.refresh.end())
            st.refresh.push_back(deps.data[i]);
    kx_RedimSDAH(&deps, 0);
    return 0;
}

QString AnimationText(const std::array<QString, 5> &names, const std::array<double, 5> &periods) {
    QString s;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].isEmpty()) {
            // Two decimals when they hold the period whole ("5.00"); a
            // period they would round (0.004, 0.125) is written in full.
            QString text = QString::asprintf("%.2f", periods[i]);
            if (text.toDouble() != periods[i]) text = QString::number(periods[i], 'g', QLocale::FloatingPointShortest);
            s += names[i] + QLatin1Char(' ') + text + QLatin1Char(' ');
        }
    return s;
}

double AnimatedParameter(double start, double period, double elapsed) {
    double t = period != 0.0 ? elapsed / period + start : start;
    return t - std::floor(t);
}

QString BadAnimationNames(const QString &text, int mask) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int bad = 0;
    for (int i = 0; i < 31; ++i)
        if (mask & (1 << i)) ++bad;
    QString s = bad == 1 ? QStringLiteral("The following name does not designate\nan AbsBead or AbsRing in this model:\n")
                         : QStringLiteral("The following names do not designate\nAbsBeads or AbsRings in this model:\n");
    for (int i = 0; i < 31; ++i)
        if ((mask & (1 << i)) && 2 * i < words.size())
            s += QStringLiteral("%1. %2\n").arg(i + 1).arg(words[2 * i]);
    return s;
}

CAnimation &CAnimation::Instance() {
    static CAnimation animation;
    return animation;
}

CAnimation::CAnimation() {
    runDialog = [](CAnimateDlg &dlg) { return dlg.exec(); };
    // The animation advances about sixty times a second while it runs.
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] { Step(CurrentTimeSeconds()); });
}

void CAnimation::SetAnimatingFlag(bool value) {
    if (ViewHost *host = ViewHost::Current())
        for (CVzfDoc *d : host->Documents())
            AnimationOf(d).animating = value;
}

void CAnimation::Start(CVzfDoc *doc, CVZGLView *view, QWidget *parent) {
    // Another model's animation ends first, putting its objects, the copy
    // intervals and the undo journal back: only one model animates.
    if (m_running) Stop();
    if (ViewHost *host = ViewHost::Current()) {
        ProgramSettings &s = host->ChangeableSettings();
        m_savedWFRepaint = s.wfRepaint;
        m_savedBltGranularity = s.renderBltGranularity;
        s.wfRepaint = 0;
        s.renderBltGranularity = 0;
    }
    m_view = view;
    m_doc = doc;
    m_holdDepth = 0;
    m_holdConnection = connect(doc, &CVzfDoc::aboutToWriteModel, this, [this] { HoldForWrite(); });
    m_resumeConnection = connect(doc, &CVzfDoc::modelWritten, this, [this] { ResumeAfterWrite(); });
    // The objects that depend on the animated ones may go into error and
    // out of it at every step: they are told once, when the animation
    // stops, not by a history line and a beep at each step.
    doc->TrapObjectErrors(1);
    doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    AnimationState &st = AnimationOf(doc);
    st.startTime = CurrentTimeSeconds();
    // The moves of the beads are not changes a user undoes one by one.
    m_undoWasSuspended = kx_UndoSuspend(1);
    // The program's one Stop dialog: the one up already (a spin's), or a
    // new one on the corner of the active view; Stop ends the animation.
    (void)parent;
    if (!m_stopDlg) {
        m_stopDlg = CStopDlg::Current();
        if (!m_stopDlg && qobject_cast<QApplication *>(QCoreApplication::instance()))
            m_stopDlg = new CStopDlg;
        if (m_stopDlg) {
            m_stopPressed = connect(m_stopDlg, &QDialog::rejected, this, [this] {
                // Pressed while a computation shares the dialog (one that a
                // step's drawing started): the beads go back once it has
                // ended.
                if (CommandTable::Program().Busy())
                    CommandTable::Program().WhenIdle(this, [this] {
                        if (m_running) Stop();
                    });
                else if (m_running)
                    Stop();
            });
            m_stopDlg->FollowView();
        }
    }
    SetAnimatingFlag(false);
    st.animating = true;
    m_running = true;
    if (ViewHost *host = ViewHost::Current()) host->UpdateCommandUI();
    m_timer.start();
}

void CAnimation::Step(double now) {
    // No step moves a bead under a computation (one that a step's drawing
    // started lets the timer through); the first step after it catches up.
    if (!m_running || CommandTable::Program().Busy()) return;
    if (!m_view || !m_doc) {
        // The animated view or its model went: no further steps, and the
        // Stop window goes with them.
        Stop();
        return;
    }
    AnimationState &st = AnimationOf(m_doc.data());
    const double e = now - st.startTime;
    for (size_t i = 0; i < st.objects.size(); ++i)
        kx_SetObjectReal(st.objects[i], 0, AnimatedParameter(st.starts[i], st.periods[i], e));
    InvalidateRefreshList();
    m_doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    if (ViewHost *host = ViewHost::Current()) host->RunPendingIdleWork();
}

void CAnimation::InvalidateRefreshList() {
    if (!m_doc) return;
    SDAH list{0, nullptr};
    for (kx_OBJ o : AnimationOf(m_doc.data()).refresh)
        if (o) kx_AppendToSDAH(&list, o);
    kx_InvalidateObjects(&list);
    kx_RedimSDAH(&list, 0);
}

void CAnimation::HoldForWrite() {
    if (!m_doc || m_holdDepth++ > 0) return;
    AnimationState &st = AnimationOf(m_doc.data());
    m_shownParameters.assign(st.objects.size(), 0.0);
    for (size_t i = 0; i < st.objects.size(); ++i)
        if (st.objects[i]) {
            kx_GetObjectReal(st.objects[i], 0, &m_shownParameters[i]);
            kx_SetObjectReal(st.objects[i], 0, st.starts[i]);
        }
    InvalidateRefreshList();
}

void CAnimation::ResumeAfterWrite() {
    if (!m_doc || m_holdDepth == 0 || --m_holdDepth > 0) return;
    AnimationState &st = AnimationOf(m_doc.data());
    for (size_t i = 0; i < st.objects.size() && i < m_shownParameters.size(); ++i)
        if (st.objects[i]) kx_SetObjectReal(st.objects[i], 0, m_shownParameters[i]);
    InvalidateRefreshList();
}

QDialog *CAnimation::StopDialog() const { return m_stopDlg; }

void CAnimation::Stop() {
    m_timer.stop();
    m_running = false;
    disconnect(m_holdConnection);
    disconnect(m_resumeConnection);
    m_holdDepth = 0;
    CStopDlg *dlg = m_stopDlg;
    m_stopDlg = nullptr;
    disconnect(m_stopPressed);
    CVzfDoc *doc = m_doc.data();
    m_doc = nullptr;
    m_view = nullptr;
    if (doc) {
        AnimationState &st = AnimationOf(doc);
        st.animating = false;
        // Every animated object goes back to where it started, so that the
        // model is as it was saved and undone.
        for (size_t i = 0; i < st.objects.size(); ++i)
            kx_SetObjectReal(st.objects[i], 0, st.starts[i]);
        for (kx_OBJ o : st.objects)
            kx_InvalidateObjectAndDependencies(o);
        // What is in error where the objects came back to is told now.
        const bool trapped = doc->ObjectErrorTrapped();
        doc->TrapObjectErrors(0);
        if (trapped)
            for (kx_OBJ o : st.refresh)
                kx_InvalidateObjectAndDependencies(o);
    }
    kx_UndoSuspend(m_undoWasSuspended);
    if (ViewHost *host = ViewHost::Current()) {
        ProgramSettings &s = host->ChangeableSettings();
        s.wfRepaint = m_savedWFRepaint;
        s.renderBltGranularity = m_savedBltGranularity;
    }
    if (doc) {
        doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    // Stop from the menu takes the dialog down too (Stop in the dialog
    // has closed it already).
    if (dlg && CStopDlg::Current() == dlg) dlg->close();
    if (ViewHost *host = ViewHost::Current()) host->UpdateCommandUI();
}

void CAnimation::Go(CVzfDoc *doc, CVZGLView *view, QWidget *parent) {
    if (!doc) return;
    AnimationState &st = AnimationOf(doc);
    if (st.animating || st.text.isEmpty()) return;
    SetAnimatingFlag(false);
    const int r = ParseAnimation(doc->Model(), st.text, st);
    if (r != 0) {
        if (r > 0) platform::MessageBox(BadAnimationNames(st.text, r), QString(), platform::MB_OK | platform::MB_ICONWARNING);
        Setup(doc, view, parent);
        return;
    }
    Start(doc, view, parent);
}

void CAnimation::Setup(CVzfDoc *doc, CVZGLView *view, QWidget *parent) {
    if (!doc) return;
    if (m_running) Stop();
    AnimationState &st = AnimationOf(doc);
    kx_MODEL model = doc->Model();
    const char *post = kx_GetPostLine(model, kPrefix);
    if (post) st.text = QString::fromLatin1(post).mid(8);
    const QString kept = st.text;
    HandleList selection;
    doc->GetSelectionArray(selection, 0, 0);
    if (!selection.empty()) {
        QString fromSelection;
        int n = 0;
        for (kx_OBJ o : selection)
            if (IsAnimatable(o) && n < 5) {
                fromSelection += QString::fromLatin1(kx_GetObjectName(o)) + QStringLiteral(" 0 ");
                ++n;
            }
        if (n > 0) st.text = fromSelection;
    }
    QString entered = st.text;
    for (;;) {
        CAnimateDlg dlg(parent);
        const QStringList words = entered.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < 5 && 2 * i < words.size(); ++i) {
            dlg.m_names[size_t(i)] = words[2 * i];
            double p = 0.0;
            if (2 * i + 1 < words.size() && ParseStrictReal(words[2 * i + 1], p)) dlg.m_periods[size_t(i)] = p;
        }
        if (runDialog(dlg) != QDialog::Accepted) {
            st.text = kept;
            return;
        }
        entered = AnimationText(dlg.m_names, dlg.m_periods);
        const int r = ParseAnimation(model, entered, st);
        if (r == -1) {
            const int answer = platform::MessageBox(
                QStringLiteral("No animation entities have been entered.\n\nDo you want to return to the animation "
                               "setup dialog?\nIf you choose No, any existing animation settings will be deleted."),
                QString(), platform::MB_YESNO | platform::MB_ICONQUESTION);
            if (answer == platform::IDYES) continue;
            st.text.clear();
            kx_SetPostLine(model, kPrefix, "");
            doc->SaveUndoImage();
            doc->WriteHistory(QStringLiteral("Tools/Animate -- clearing setup data"));
            return;
        }
        if (r > 0) {
            platform::MessageBox(BadAnimationNames(entered, r), QString(), platform::MB_OK | platform::MB_ICONWARNING);
            continue;
        }
        st.text = entered;
        Start(doc, view, parent);
        const QString line = QStringLiteral("Animate ") + entered;
        const char *old = kx_GetPostLine(model, kPrefix);
        if (!old || QString::fromLatin1(old) != line) {
            kx_SetPostLine(model, kPrefix, line.toLatin1().constData());
            doc->SaveUndoImage();
            doc->WriteHistory(QStringLiteral("Tools/Animate -- storing setup data"));
        }
        return;
    }
}
