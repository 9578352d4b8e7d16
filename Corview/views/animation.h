// Parameter animation: up to five AbsBeads and AbsRings run along their
// hosts, each with its own period, while the view that started it redraws.
// The setup is kept in the model as the post line beginning "Animate".
// While an animation runs the kernel's undo journal is suspended and the
// errors of the objects that follow are held; when it stops, every
// animated object goes back to where it started, what is then in error is
// told once, and the copy intervals of the views (WFRepaint,
// RenderBltGranularity) get their values back. A file written from the
// model while it runs (a save, an undo image) holds the objects where they
// started, as the model has them once stopped. One model animates at a
// time.
#pragma once

#include <kxkernel/kxbase.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class CAnimateDlg;
class CVZGLView;
class CVzfDoc;
class QDialog;
class QWidget;

// The animation state a model document keeps.
struct AnimationState {
    QString text; // the record without its "Animate " prefix
    std::vector<kx_OBJ> objects;
    std::vector<kx_OBJ> refresh; // the objects, then all their dependents
    std::vector<double> periods;
    std::vector<double> starts;
    // The objects and periods by name while the model is read again.
    QString heldText;
    bool animating = false;
    double startTime = 0.0;
};

// The animation state of a document (made on first use, dropped with the
// document).
AnimationState &AnimationOf(CVzfDoc *doc);

// Reads a record: -1 when it holds no entry; otherwise a mask with bit i-1
// set for every entry i (from 1) that names no AbsBead or AbsRing of the
// model, 0 when all are good (and only then are the lists rebuilt).
int ParseAnimation(kx_MODEL model, const QString &text, AnimationState &st);
// The record text (without prefix) of the dialog's non-empty names.
QString AnimationText(const std::array<QString, 5> &names, const std::array<double, 5> &periods);
// The parameter of an object `elapsed` seconds after the start.
double AnimatedParameter(double start, double period, double elapsed);
// The warning for a nonzero mask of ParseAnimation.
QString BadAnimationNames(const QString &text, int mask);

class CStopDlg;
class CAnimation : public QObject {
    Q_OBJECT
public:
    static CAnimation &Instance();

    // Tools/Animation/Setup, Go and Stop on the view's document.
    void Setup(CVzfDoc *doc, CVZGLView *view, QWidget *parent);
    void Go(CVzfDoc *doc, CVZGLView *view, QWidget *parent);
    void Stop();
    // One step at the given time (seconds since the epoch).
    void Step(double now);

    bool Running() const { return m_running; }
    // The program's Stop dialog the animation runs under (shared with a
    // spin or a computation that was under way, or made for it).
    QDialog *StopDialog() const;
    CVZGLView *AnimatedView() const { return m_view; }
    CVzfDoc *AnimatedDocument() const { return m_doc.data(); }

    // Runs the setup dialog; tests put their own in its place.
    std::function<int(CAnimateDlg &)> runDialog;

private:
    CAnimation();
    void Start(CVzfDoc *doc, CVZGLView *view, QWidget *parent);
    void SetAnimatingFlag(bool value);
    // While a file is written from the animated model its objects stand
    // where they started (where Stop puts them), and then go on.
    void HoldForWrite();
    void ResumeAfterWrite();
    void InvalidateRefreshList();

    bool m_running = false;
    QPointer<CStopDlg> m_stopDlg;
    QMetaObject::Connection m_stopPressed;
    QPointer<CVZGLView> m_view;
    QPointer<CVzfDoc> m_doc;
    int m_savedWFRepaint = 0;
    int m_savedBltGranularity = 0;
    int m_undoWasSuspended = 0;
    QTimer m_timer;
    QMetaObject::Connection m_holdConnection, m_resumeConnection;
    std::vector<double> m_shownParameters; // where the steps had put them
    int m_holdDepth = 0;
};
