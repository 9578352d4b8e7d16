// The IGES import: its options dialog (the entity types to keep), the
// modeless progress dialog with its Stop button, and the command that reads
// an IGES file into the open model under them.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class CVzfDoc;
namespace platform {
class Profile;
}

// The types offered: bit n of the mask stands for the n-th row.
struct IgesTypeRow {
    int id;
    int bit;
    const char *label;
};
extern const IgesTypeRow kIgesTypeRows[20];
inline constexpr uint32_t kIgesCurveTypes = 0x3516F;
inline constexpr uint32_t kIgesSurfaceTypes = 0xCAE90;
inline constexpr int kIgesDefaultTypes = 12288;

class CIGESOptDlg : public QDialog {
    Q_OBJECT
public:
    // The mask starts from the profile ("Display", "IgesTypesToKeep"); OK
    // writes it back.
    CIGESOptDlg(platform::Profile &profile, QWidget *parent = nullptr);

    int m_typesMask = kIgesDefaultTypes;
    int m_useLightweight = 0;

    void SelectAll() { SetMask(-1); }
    void ClearAll() { SetMask(0); }
    void SelectCurves() { SetMask(m_typesMask | int(kIgesCurveTypes)); }
    void SelectSurfaces() { SetMask(m_typesMask | int(kIgesSurfaceTypes)); }
    QCheckBox *TypeBox(int bit) const { return m_boxes[bit]; }
    QCheckBox *LightweightBox() const { return m_lightweight; }

    void accept() override;

private:
    void SetMask(int mask);
    void UpdateChecks();
    platform::Profile &m_profile;
    QCheckBox *m_boxes[20] = {};
    QCheckBox *m_lightweight = nullptr;
};

class ComputationScope;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    // caption: the window title (a blank when empty).
    explicit CProgressDlg(const QString &caption = QString());
    ~CProgressDlg() override;

    // Shows the dialog over the parent and disables the parent while it
    // lives; false when it cannot be shown.
    bool CreateModeless(QWidget *parent);
    void SetStatusText(const QString &text);
    void SetLineText(const QString &text);
    // Handles the waiting events (the Stop button among them), steps the
    // bar (wrapping at its upper bound) and shows the text, or the
    // percentage when that is on; returns the bar's previous position.
    int StepAndShow(const QString *text);
    // Handles the waiting events, moves the bar to the given fraction of its
    // range (never back) and shows the text; returns the bar's previous
    // position.
    int ShowProgress(double fraction, const QString *text);
    // Moves the bar to its end without handling events: the work is done
    // and the dialog about to close.
    void Complete();
    // Enables the owner again and closes.
    void DestroyWindow();
    // Whether a report is to be shown now. A long read reports every
    // entry; only the first report and then at most one every m_interval
    // milliseconds of m_clock are shown (and the events, the Stop button
    // among them, handled then), so a stop still takes effect within that
    // time.
    bool Due();

    qint64 m_interval = 200;
    // Milliseconds; the dialog's own steady clock when empty.
    std::function<qint64()> m_clock;

    int m_lower = 0, m_upper = 100, m_step = 10;
    bool m_showPercent = false;
    int m_stopRequest = 0;
    // Asks whether to stop; the default asks "Are you sure you want to stop ?".
    std::function<bool()> m_confirmStop;

    QPushButton *StopButton() const { return m_stop; }
    QProgressBar *Bar() const { return m_bar; }
    QString LineText() const;
    int Steps() const { return m_steps; }

private:
    void OnStop();
    // Handles the waiting events (a showing of the dialog) and counts it.
    void HandleWaitingEvents();
    QProgressBar *m_bar;
    QLabel *m_line, *m_status;
    QPushButton *m_stop;
    QWidget *m_owner = nullptr;
    bool m_disabledOwner = false;
    // The program is busy while the dialog is up: the events it lets
    // through start nothing that changes or closes the model.
    std::unique_ptr<ComputationScope> m_busy;
    int m_steps = 0;
    QElapsedTimer m_elapsed;
    qint64 m_lastShown = 0;
};

// The result of an IGES read into a document.
struct IgesImportResult {
    int code = 0;            // kx_ReadIges's result
    bool stopped = false;    // the user stopped it
    bool kept = false;       // the objects made stay (one undo step, one history line)
    int made = 0;            // objects made (0 after a stop or a failure: they are removed)
    bool errors = false;     // entity errors were logged
    bool fatalShown = false; // the reader's fatal error was shown already
    int unsupported = 0, unwanted = 0;
    QString logPath; // empty when no log could be written
};

// How far a read has come, from the reader's progress reports: the lines of
// the Start, Global, Directory and Parameter sections and the Terminate
// line, then one step per element made, all in one run that only grows.
// The section sizes come from the file's Terminate line (estimated from
// the file's size when it has none).
class IgesProgressPlan {
public:
    explicit IgesProgressPlan(const QString &igesPath);
    // The fraction done after the report (kind letter, number), 0 to 1.
    double Advance(int kind, int number);
    long Total() const { return m_s + m_g + m_d + m_p + 1 + m_entities; }

private:
    long m_s = 0, m_g = 0, m_d = 0, m_p = 0, m_entities = 0;
    long m_gSeen = 0, m_made = 0;
    double m_done = 0;
};

// The name of an IGES version flag (Global parameter 23) as the log
// writes it.
QString IgesVersionName(int flag);

// The log beside the IGES file: the file name's own suffix replaced by
// "rpt" (".rpt" added to a name without one).
QString IgesLogPath(const QString &igesPath);

// Reads the file into the document's model under the progress dialog (may
// be null). A stopped or failed read removes every object it made, so the
// model is as before, and registers nothing; otherwise the objects are kept
// as one change with the history line "IGES Import of file: <file>".
IgesImportResult RunIgesImport(CVzfDoc &doc, const QString &path, int typesMask, int lightweight,
                               CProgressDlg *progress, bool blackBackground);

// File/Import/IGES: prompts for the file and the options, reads it, tells
// the summary and offers the log (opened by the desktop's handler).
void OnFileImportIges(CVzfDoc &doc, QWidget *mainWindow, platform::Profile &profile);
