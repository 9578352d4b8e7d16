// The IGES import under its options and progress dialogs. The read is one
// change of the model: when the user stops it, or the reader fails, every
// object it made is removed again and nothing is registered (no history
// line, no undo image), so no half-imported file stays in the model.
#include "dialogs/import_iges_dlg.h"
#include "document/regular_file.h"

#include "commands/command_table.h"
#include "document/doc_host.h"
#include "document/edit_transaction.h"
#include "document/error_texts.h"
#include "document/vzf_doc.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/iges.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>

#include <platform/file_viewer_dlg.h>
#include <platform/message_box.h>
#include <platform/profile.h>
#include <platform/vector_state.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <vector>

// Runs the IGES import from the file prompt to the zoom that follows it. OnFileImportIges takes a
// type mask from CIGESOptDlg, opens CProgressDlg and hands both to RunIgesImport, which calls the
// kernel reader with two callbacks. ProgressCallback turns the reader's reports into a fraction
// through IgesProgressPlan and hands back the Stop flag; ReportCallback fills the log and the
// counts. The records behind both callbacks are locals of RunIgesImport, so they last as long as
// the read. The bit numbers in this table tie together the type mask, the check boxes and the
// stored setting.
const IgesTypeRow kIgesTypeRows[20] = {
    {1416, 0, "100 - Circular Arc"},
    {1417, 1, "102 - Composite Curve"},
    {1418, 2, "104 - Conic Arc"},
    {1419, 3, "106 - Copious Data"},
    {1420, 4, "108 - Plane"},
    {1428, 5, "110 - Line"},
    {1429, 6, "112 - Parametric Spline Curve"},
    {1423, 7, "114 - Parametric Spline Surface"},
    {1430, 8, "116 - Point"},
    {1421, 9, "118 - Ruled Surface"},
    {1422, 10, "120 - Surface Of Revolution"},
    {1433, 11, "122 - Tabulated Cylinder"},
    {1431, 12, "126 - Rational B-Spline Curve"},
    {1434, 13, "128 - Rational B-Spline Surface"},
    {1432, 14, "130 - Offset Curve"},
    {1435, 15, "140 - Offset Surface"},
    {1438, 16, "141 - Boundary"},
    {1439, 17, "142 - Curve On Parametric Surface"},
    {1436, 18, "143 - Bounded Surface"},
    {1437, 19, "144 - Trimmed Surface"},
};

namespace {
const QString kDisplay = QStringLiteral("Display");
// The constructor of CIGESOptDlg reads the mask under this key and accept writes it back. The bits
// of kIgesTypeRows are therefore a stored format: renumbering them would change the meaning of
// masks already saved.
const QString kTypesKey = QStringLiteral("IgesTypesToKeep");
const QString kImportCaption = QStringLiteral("Import IGES File");
} // namespace

// ---- Options ----

CIGESOptDlg::CIGESOptDlg(platform::Profile &profile, QWidget *parent) : QDialog(parent), m_profile(profile) {
    setWindowTitle(QStringLiteral("Import IGES - Options"));
    m_typesMask = profile.getInt(kDisplay, kTypesKey, kIgesDefaultTypes);
    auto *layout = new QVBoxLayout(this);
    auto *types = new QGroupBox(QStringLiteral("Entity types"), this);
    auto *grid = new QGridLayout(types);
    // The bit of a row serves three times: as the position in the mask, in m_boxes and in a grid
    // of ten rows by two columns. Bit 13 gives mask value 8192, grid row 3 and column 1. The bits
    // must cover 0 to 19 without a gap, since UpdateChecks uses every entry of m_boxes.
    for (const IgesTypeRow &row : kIgesTypeRows) {
        auto *box = new QCheckBox(QString::fromLatin1(row.label), types);
        box->setObjectName(QStringLiteral("type%1").arg(row.id));
        grid->addWidget(box, row.bit % 10, row.bit / 10);
        m_boxes[row.bit] = box;
        const int bit = row.bit;
        // The clicked signal comes from the user and not from setChecked, so UpdateChecks can set
        // the boxes without changing the mask it is reading.
        connect(box, &QCheckBox::clicked, this, [this, bit](bool on) {
            if (on)
                m_typesMask |= (1 << bit);
            else
                m_typesMask &= ~(1 << bit);
        });
    }
    layout->addWidget(types);
    auto *buttons = new QHBoxLayout;
    const std::pair<const char *, void (CIGESOptDlg::*)()> actions[] = {
        {"Select All", &CIGESOptDlg::SelectAll},
        {"Clear All", &CIGESOptDlg::ClearAll},
        {"Select Curves", &CIGESOptDlg::SelectCurves},
        {"Select Surfaces", &CIGESOptDlg::SelectSurfaces}};
    for (const auto &[label, action] : actions) {
        auto *b = new QPushButton(QString::fromLatin1(label), this);
        b->setObjectName(QString::fromLatin1(label));
        // Without this a focused action button could become the dialog's default, and Enter would
        // run it instead of OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    m_lightweight = new QCheckBox(QStringLiteral("Use Lightweight NURBS"), this);
    layout->addWidget(m_lightweight);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    // Has to come after the loop above, which fills m_boxes.
    UpdateChecks();
}

void CIGESOptDlg::SetMask(int mask) {
    m_typesMask = mask;
    UpdateChecks();
}

// Copies the mask to the boxes, one way only; the click handlers carry changes in the other
// direction.
void CIGESOptDlg::UpdateChecks() {
    for (int bit = 0; bit < 20; ++bit)
        m_boxes[bit]->setChecked((m_typesMask >> bit) & 1);
}

// The mask is already current from the clicks, while the lightweight box is read only here. Only
// the mask goes to the profile, and only on OK, so Cancel leaves the stored choice as it was.
void CIGESOptDlg::accept() {
    m_useLightweight = m_lightweight->isChecked() ? 1 : 0;
    m_profile.writeInt(kDisplay, kTypesKey, m_typesMask);
    QDialog::accept();
}

// ---- Progress ----

CProgressDlg::CProgressDlg(const QString &caption) : QDialog(nullptr) {
    m_elapsed.start();
    setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
    auto *layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    // The digits are a measuring text: their width becomes the label's minimum, so that the dialog
    // does not change size as short progress texts come and go. The label is then emptied.
    m_line = new QLabel(QStringLiteral("012345678901234567890123456789012345678901"), this);
    m_line->setMinimumWidth(m_line->sizeHint().width());
    m_line->clear();
    m_status = new QLabel(this);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("Stop"));
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(m_line);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    connect(m_stop, &QPushButton::clicked, this, &CProgressDlg::OnStop);
    // The question is held in a callable so that it can be replaced. It is asked from inside the
    // event handling of a progress report, so the read waits until it is answered.
    m_confirmStop = [this] {
        return platform::MessageBox(QStringLiteral("Are you sure you want to stop ?"), windowTitle(),
                                    platform::MB_YESNO | platform::MB_ICONQUESTION, this) == platform::IDYES;
    };
}

// Covers a dialog destroyed without DestroyWindow: the owner would otherwise stay disabled. After
// DestroyWindow m_disabledOwner is false and m_busy is empty, so nothing happens twice.
CProgressDlg::~CProgressDlg() {
    if (m_disabledOwner && m_owner) m_owner->setEnabled(true);
    m_busy.reset();
}

// Shows the dialog without a modal loop, so the caller goes on with its work, and blocks the owner
// by disabling its window instead. False means that the dialog did not become visible; the owner
// is then enabled again and no computation scope is held.
bool CProgressDlg::CreateModeless(QWidget *parent) {
    m_owner = parent ? parent->window() : nullptr;
    // An owner that is already disabled belongs to someone else's block. It is left alone and
    // m_disabledOwner stays false, so closing this dialog does not enable it too early.
    if (m_owner && m_owner->isEnabled()) {
        m_owner->setEnabled(false);
        m_disabledOwner = true;
    }
    m_bar->setRange(m_lower, m_upper);
    m_bar->setValue(m_lower);
    setModal(false);
    show();
    if (!isVisible()) {
        if (m_disabledOwner && m_owner) m_owner->setEnabled(true);
        m_disabledOwner = false;
        return false;
    }
    // The scope is held until DestroyWindow or the destructor; a second call keeps the one it has.
    // The command UI is refreshed after the scope exists, so that it can take the busy state into
    // account.
    if (!m_busy) {
        m_busy = std::make_unique<ComputationScope>();
        if (DocHost *host = DocHost::Program()) host->UpdateCommandUI();
    }
    // The work the dialog follows starts clear of the painting done here.
    platform::ClearUpperVectorState();
    return true;
}

void CProgressDlg::SetStatusText(const QString &text) { m_status->setText(text); }
void CProgressDlg::SetLineText(const QString &text) { m_line->setText(text); }
QString CProgressDlg::LineText() const { return m_line->text(); }

// Lets the dialog paint and the Stop button react while the work holds the thread. Handlers run
// inside this call, so m_stopRequest may have changed when it returns.
void CProgressDlg::HandleWaitingEvents() {
    {
        ComputationScope busy;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // The work resumes clear of the painting the events did.
    platform::ClearUpperVectorState();
    // Due looks at this count to let reports through until the events have been handled once.
    ++m_steps;
}

// Moves the bar by one step for work of unknown length and returns the position before the step.
// Past the upper end it starts over with the excess: with a range of 0 to 100, a step of 10 and
// the bar at 95, 105 becomes 5.
int CProgressDlg::StepAndShow(const QString *text) {
    HandleWaitingEvents();
    const int old = m_bar->value();
    int pos = old + m_step;
    if (pos > m_upper) pos = m_lower + (pos - m_upper);
    m_bar->setValue(pos);
    if (text) {
        SetLineText(*text);
    } else if (m_showPercent && m_upper > m_lower) {
        const int percent = (pos - m_lower) * 100 / (m_upper - m_lower);
        const QString shown = QStringLiteral("%1%").arg(percent == 100 ? 100 : percent % 100);
        // Setting the label only when the text differs spares a repaint for steps within the same
        // percent.
        if (shown != m_line->text()) m_line->setText(shown);
    }
    return old;
}

// Places the bar by a fraction of the whole and returns the position before the call. A null text
// leaves the line as it is, while an empty one clears it.
int CProgressDlg::ShowProgress(double fraction, const QString *text) {
    HandleWaitingEvents();
    const int old = m_bar->value();
    const double f = std::clamp(fraction, 0.0, 1.0);
    // The fraction is rounded down, and the bar never moves back here: in a range of 0 to 100,
    // 0.257 gives 25, but a bar already at 30 stays at 30.
    const int pos = std::max(old, m_lower + int(std::floor(f * (m_upper - m_lower))));
    if (pos != old) m_bar->setValue(pos);
    if (text) SetLineText(*text);
    return old;
}

void CProgressDlg::Complete() {
    // A progress bar paints itself at once when its value changes; the
    // dialog closes next, so the full bar waits for the next painting.
    m_bar->setUpdatesEnabled(false);
    m_bar->setValue(m_upper);
    m_bar->setUpdatesEnabled(true);
}

// Limits how often the dialog is updated. A true answer also starts the next interval, so it
// should be asked once for each report. With an interval of 100 and a report shown at 30, one at
// 90 is refused and one at 130 passes. The clock can be replaced through m_clock.
bool CProgressDlg::Due() {
    const qint64 now = m_clock ? m_clock() : m_elapsed.elapsed();
    if (m_steps > 0 && now - m_lastShown < m_interval) return false;
    m_lastShown = now;
    return true;
}

// Only a confirmed stop sets the flag; a refusal, or an empty m_confirmStop, gives 0 and the work
// goes on. Nothing is interrupted here: ProgressCallback passes the flag to the reader.
void CProgressDlg::OnStop() { m_stopRequest = m_confirmStop && m_confirmStop() ? 1 : 0; }

void CProgressDlg::DestroyWindow() {
    // The owner is enabled before the dialog closes, because a disabled window cannot take the
    // focus back.
    if (m_disabledOwner && m_owner) m_owner->setEnabled(true);
    m_disabledOwner = false;
    close();
    if (m_busy) {
        // The scope ends before the refresh, otherwise the commands would be updated while the
        // program still counts as busy.
        m_busy.reset();
        if (DocHost *host = DocHost::Program()) host->UpdateCommandUI();
    }
}

// ---- The import ----

QString IgesLogPath(const QString &igesPath) {
    // Only the last extension is replaced, and the folder part is kept as it was written:
    // "/a/part.v2.igs" gives "/a/part.v2.rpt". A name without a dot just gains the extension.
    const QFileInfo info(igesPath);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString folder = igesPath.left(igesPath.size() - name.size());
    return folder + base + QStringLiteral(".rpt");
}

// Estimates the length of the read before it starts, so that Advance can turn the reader's reports
// into a fraction.
IgesProgressPlan::IgesProgressPlan(const QString &igesPath) {
    // The Terminate line, the file's last, counts the lines of the other
    // sections: "S0000001G0000003D0000040P0000060".
    // Only a regular file is looked at (a FIFO would block, a device never
    // end), and no more than its last 400 bytes are read.
    QFile f(igesPath);
    qint64 size = 0;
    if (OpenRegularRead(f)) {
        size = f.size();
        f.seek(std::max<qint64>(0, size - 400));
        const QList<QByteArray> lines = f.read(400).split('\n');
        // Searched from the end, because the file may close with a newline, which leaves an empty
        // last piece, or with other short lines. The section letter of an IGES line stands in
        // column 73, which is index 72.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            QByteArray l = *it;
            if (l.endsWith('\r')) l.chop(1);
            if (l.size() < 73 || l.at(72) != 'T') continue;
            long *counts[4] = {&m_s, &m_g, &m_d, &m_p};
            const char letters[4] = {'S', 'G', 'D', 'P'};
            // Each count takes eight characters, a letter and seven digits that may be padded with
            // blanks. In the example above the four fields give 1, 3, 40 and 60. A field with
            // another letter in its place leaves its count unchanged.
            for (int k = 0; k < 4; ++k) {
                const int at = k * 8;
                if (l.size() >= at + 8 && l.at(at) == letters[k])
                    *counts[k] = l.mid(at + 1, 7).trimmed().toLong();
            }
            break;
        }
    }
    if (m_d <= 0 && m_p <= 0) {
        // No Terminate line: about one entity to every four lines of 81
        // characters, two of them in the directory.
        const long lines = long(size / 81);
        // A file of 8100 bytes counts as 100 lines: 50 for the directory, 50 for the parameters
        // and so 25 entities. A file that could not be opened has size 0 and gives no lines.
        m_d = lines / 2;
        m_p = lines - m_d;
    }
    // A directory entry takes two lines. The minimum of 1 keeps Advance from dividing by zero when
    // there are no directory lines.
    m_entities = std::max(1L, m_d / 2);
}

// Translates a report into a place on one scale that runs through the S, G, D and P lines, the end
// mark and then the created objects. With the counts 1, 3, 40 and 60, directory entry 10 is at 1 +
// 3 + 20 = 24, parameters of entry 10 at 44 + 60 * 10 / 20 = 74, the end mark at 105 and the first
// object at 106.
double IgesProgressPlan::Advance(int kind, int number) {
    const double total = double(Total());
    double at = m_done * total;
    switch (kind) {
    case 'S':
        at = number;
        break;
    case 'G':
        // Global reports are counted here and their number is not used, as with the created
        // objects below. Every report must therefore reach this method, or these counts fall
        // behind.
        at = m_s + ++m_gSeen;
        break;
    case 'D':
        at = m_s + m_g + 2.0 * number;
        break;
    case 'P':
        at = m_s + m_g + m_d + double(m_p) * number / double(m_entities);
        break;
    case 'T':
        at = m_s + m_g + m_d + m_p + 1;
        break;
    case '+':
        at = m_s + m_g + m_d + m_p + 1 + ++m_made;
        break;
    // An unknown kind keeps the place reached so far.
    default:
        break;
    }
    // The estimate can be wrong, so the fraction is kept from falling and from passing 1.
    m_done = std::clamp(std::max(m_done, at / total), 0.0, 1.0);
    return m_done;
}

// The flag counts from 1, so 8 is names[7], "5.0". Values outside 1 to 10 get a text of their own
// and never index the table.
QString IgesVersionName(int flag) {
    static const char *const names[10] = {
        "1.0", "ANSI Y14.26M - 1981", "2.0", "3.0", "ASME/ANSI Y14.26M - 1987",
        "4.0", "ASME Y14.26M - 1989", "5.0", "5.1", "5.2"};
    if (flag < 1) return QStringLiteral("Invalid number (<=0)");
    if (flag > 10) return QStringLiteral("Posterior to IGES 5.2");
    return QString::fromLatin1(names[flag - 1]);
}

namespace {

// The user data of ProgressCallback. The dialog may be null, in which case the callback answers 0
// and the import runs without a way to stop it.
struct ProgressRecord {
    CProgressDlg *dialog;
    IgesProgressPlan plan;
};

// The user data of ReportCallback, filled during the read and copied into the result after it.
// fatalShown tells the command that the user has already seen a message, so that no second one
// follows.
struct ImportRecord {
    QString fileName;
    QFile *log = nullptr;
    bool errors = false;
    bool fatalShown = false;
    // Indexed by the IGES entity type number, which is why ReportCallback checks for 0 to 599
    // before it counts.
    std::array<uint16_t, 600> unwanted{}, unsupported{};
    int unwantedTotal = 0, unsupportedTotal = 0;
    // Does nothing without an open log, so the import also runs where the log cannot be created.
    void write(const QString &text) {
        if (log && log->isOpen()) log->write(text.toUtf8());
    }
};

int ProgressCallback(int kind, int number, void *user) {
    auto *rec = static_cast<ProgressRecord *>(user);
    if (!rec || !rec->dialog) return 0;
    // The plan follows every report; the dialog is told only now and then
    // (telling it handles the waiting events, which costs far more than
    // reading an entry).
    const double fraction = rec->plan.Advance(kind, number);
    // A report that is not shown still returns the flag, so a stop is not held up by the interval.
    if (!rec->dialog->Due()) return rec->dialog->m_stopRequest;
    // Stays empty for the other kinds, which clears the line in the dialog.
    QString text;
    if (kind == '+')
        text = QStringLiteral("Creating element number %1.").arg(number);
    else if (kind == 'D')
        text = QStringLiteral("Reading directory entry number %1.").arg(number);
    else if (kind == 'P')
        text = QStringLiteral("Reading parameters for entry number %1.").arg(number);
    rec->dialog->ShowProgress(fraction, &text);
    // Read again after ShowProgress, whose event handling may just have run OnStop; the stop then
    // takes effect with this same report.
    return rec->dialog->m_stopRequest;
}

// The words of a message carry either numbers or pointers to text, depending on its kind. Use this
// only for a word that holds text; a null pointer gives an empty string.
QString Word(const tagKX_IGES_MESSAGE *m, int i) {
    const char *s = reinterpret_cast<const char *>(m->words[i]);
    return s ? QString::fromLatin1(s) : QString();
}

void ReportCallback(const tagKX_IGES_MESSAGE *m) {
    auto *rec = static_cast<ImportRecord *>(m->user);
    if (!rec) return;
    switch (m->kind) {
    case IGESMSG_GLOBAL:
        rec->write(QStringLiteral("\n\tSource file: %1").arg(Word(m, 0)) +
                   QStringLiteral("\n\tSending system: %1").arg(Word(m, 1)) +
                   QStringLiteral("\n\tIGES preprocessor version: %1").arg(Word(m, 2)) +
                   QStringLiteral("\n\tUnits: %1").arg(Word(m, 3)) +
                   QStringLiteral("\n\tAuthor: %1").arg(Word(m, 4)) +
                   QStringLiteral("\n\tOrganization: %1").arg(Word(m, 5)) +
                   QStringLiteral("\n\tIGES version: %1\n\n").arg(IgesVersionName(int(m->words[6]))));
        break;
    // A line error is shown to the user at once and is not written to the log. An entity error,
    // below, goes to the log and only sets a flag for the closing summary.
    case IGESMSG_LINE: {
        const int code = int(m->words[0]);
        const QString text = QStringLiteral("%1\n\nError number %2:\n%3\n\nLine %4:\n \"%5\"")
                                 .arg(rec->fileName)
                                 .arg(kx_GetErrorNumber(code))
                                 .arg(GetKernelErrorText(code))
                                 .arg(qlonglong(m->words[1]))
                                 .arg(Word(m, 2));
        rec->fatalShown = true;
        platform::MessageBox(text, kImportCaption, platform::MB_OK | platform::MB_ICONERROR);
        break;
    }
    case IGESMSG_ENTITY: {
        const int code = int(m->words[0]);
        rec->write(QStringLiteral("\n* Error %1, entity type %2 at sequence %3P:\n\t%4")
                       .arg(kx_GetErrorNumber(code), 4)
                       .arg(qlonglong(m->words[2]), 3)
                       .arg(qlonglong(m->words[1]))
                       .arg(GetKernelErrorText(code)));
        rec->errors = true;
        break;
    }
    case IGESMSG_UNWANTED:
    case IGESMSG_UNSUPPORTED: {
        const intptr_t type = m->words[1];
        // A type outside the tables is left out of the total as well, so the total in the log
        // agrees with the list below it.
        if (type < 0 || type >= 600) break;
        if (m->kind == IGESMSG_UNWANTED) {
            ++rec->unwanted[size_t(type)];
            ++rec->unwantedTotal;
        } else {
            ++rec->unsupported[size_t(type)];
            ++rec->unsupportedTotal;
        }
        break;
    }
    default:
        break;
    }
}

// Writes the total and then a line for each type that occurred, in ascending order of type number.
// Twelve entities of type 406 give "Entity type: 406, count:   12".
void WriteTypeList(ImportRecord &rec, int total, const std::array<uint16_t, 600> &counts, const char *what) {
    rec.write(
        QStringLiteral("\n\n %1 entities of %2 types encountered:\n").arg(total).arg(QLatin1String(what)));
    for (size_t t = 0; t < counts.size(); ++t)
        if (counts[t])
            rec.write(QStringLiteral("\n\tEntity type: %1, count: %2").arg(int(t), 3).arg(counts[t], 4));
}

} // namespace

// Reads the file and either registers the result as one change or takes everything back. progress
// may be null. The steps depend on their order: the model's state is noted before the read, the
// log is closed before the caller may show it, and the transaction comes only after success.
IgesImportResult RunIgesImport(CVzfDoc &doc, const QString &path, int typesMask, int lightweight,
                               CProgressDlg *progress, bool blackBackground) {
    IgesImportResult result;
    kx_MODEL model = doc.Model();
    if (!model) {
        result.code = KX_ERR_IGES_OPEN_FILE;
        return result;
    }
    // Only a regular file is read: a FIFO would block the program for
    // ever, a device such as /dev/zero never end. Nothing is written then.
    if (!CanReadRegularFile(path)) {
        result.code = KX_ERR_IGES_OPEN_FILE;
        return result;
    }
    ImportRecord rec;
    rec.fileName = path;
    // The log beside the file is a regular file written in place, never
    // through a link (which could overwrite a file elsewhere) and never a
    // FIFO (which would block the program).
    const QString logPath = IgesLogPath(path);
    QFile log(logPath);
    // If the log cannot be opened, logPath stays empty, and the command then gives a plain warning
    // instead of offering to show the log.
    if (OpenRegularWrite(log)) {
        rec.log = &log;
        result.logPath = logPath;
    }
    ProgressRecord progressRecord{progress, IgesProgressPlan(path)};
    tagKX_IGES_PROGRESS prog{ProgressCallback, &progressRecord};
    tagKX_IGES_REPORT report{ReportCallback, &rec};
    tagKX_IGES_IMPORT options{};
    options.progress = &prog;
    options.report = &report;
    options.typeMask = uint32_t(typesMask);
    options.flags = 0;
    const int32_t layers[4] = {254, 253, 252, 251};
    std::copy(layers, layers + 4, options.layers);
    // The colour table follows the IGES colour numbers: 0 for none, 1 for black, then 2 for red up
    // to 8 for white. The first two take this foreground index, 15 on a black background and 0 on
    // others, so that black entities do not vanish against the background.
    const int fg = blackBackground ? 15 : 0;
    const tagKX_IGES_COLOR colours[9] = {{fg, 0, 0, 0, 0},     {fg, 0, 0, 0, 0},     {12, 255, 0, 0, 0},
                                         {2, 0, 255, 0, 0},    {9, 0, 0, 255, 0},    {14, 255, 255, 0, 0},
                                         {13, 255, 0, 255, 0}, {11, 0, 255, 255, 0}, {15, 255, 255, 255, 0}};
    std::copy(colours, colours + 9, options.colorMap);
    options.lightweightNurbs = lightweight;

    // What the model holds before: everything else is the import's own.
    std::unordered_set<kx_OBJ> before;
    // Remembers the objects themselves and not just their number, because the removal below must
    // tell the import's objects from those that were there.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        before.insert(o);
    // Noted for the way back only: a stopped or failed read restores both layer states and the
    // tolerance, while a successful one leaves them as they are after the read.
    const int layerState[2] = {kx_GetLayerState(model, 254), kx_GetLayerState(model, 253)};
    const double tolerance = kx_GetModelTolerance(model, 0);
    kx_SetLayerState(model, 254, 0);
    kx_SetLayerState(model, 253, 0);

    char stamp[22] = "";
    kx_DateTime(22, stamp);
    rec.write(QStringLiteral("Vesmar IGES 5.2 translator.\n") +
              QStringLiteral("\n* Translation started at %1\n").arg(QLatin1String(stamp)));
    {
        platform::WaitCursor wait;
        result.code = kx_ReadIges(path.toLocal8Bit().constData(), model, &options);
    }
    // The user's flag decides, whatever code the reader returned. A stop confirmed during the last
    // report therefore still takes the import back, even if the read itself succeeded.
    result.stopped = progress && progress->m_stopRequest;
    // The last reports may not have been shown: the bar ends full.
    if (progress && !result.stopped && !result.code) progress->Complete();
    if (rec.unsupportedTotal) {
        WriteTypeList(rec, rec.unsupportedTotal, rec.unsupported, "unsupported");
        rec.write(
            QStringLiteral("\n\n%1\n")
                .arg(QStringLiteral("Entities of unsupported types (such as Drawing View and Subfigures) may "
                                    "carry transformation "
                                    "matrices, so some elements may be misplaced, mostly in 2D files.")));
    }
    if (rec.unwantedTotal) WriteTypeList(rec, rec.unwantedTotal, rec.unwanted, "unwanted");
    kx_DateTime(22, stamp);
    // The log says that nothing was imported before the objects are removed below; the two
    // conditions must stay the same for this text to be true.
    if (result.stopped)
        rec.write(QStringLiteral("\n\n* Translation stopped by the user; nothing was imported."));
    else if (result.code)
        rec.write(QStringLiteral("\n\n* Translation failed (error %1); nothing was imported.")
                      .arg(kx_GetErrorNumber(result.code)));
    rec.write(QStringLiteral("\n\n* Translation ended at %1\n").arg(QLatin1String(stamp)));
    log.close();

    result.errors = rec.errors;
    result.fatalShown = rec.fatalShown;
    result.unsupported = rec.unsupportedTotal;
    result.unwanted = rec.unwantedTotal;
    if (result.stopped || result.code) {
        // The objects are collected first and destroyed afterwards, since destroying them during
        // the walk would pull the list from under kx_GetObjectNextObj.
        std::vector<kx_OBJ> made;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (!before.count(o)) made.push_back(o);
        // Later objects may depend on earlier ones: the last made goes first.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            kx_ObjectDestroy(*it);
        kx_SetLayerState(model, 254, layerState[0]);
        kx_SetLayerState(model, 253, layerState[1]);
        kx_SetModelTolerance(model, 0, tolerance);
        doc.RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
        return result;
    }
    // The read only adds objects.
    result.made = kx_NObjects(model) - int(before.size());
    // The read evaluated every object it made and touched none of the
    // model's others: nothing is invalidated (the views would evaluate the
    // whole import again at their next redraw).
    EditTransaction change(doc, QStringLiteral("IGES Import of file: %1").arg(path), HINT_MODEL_CHANGED);
    // Reached only after a complete read; the stopped and failed cases have returned above without
    // a transaction.
    change.Commit();
    result.kept = true;
    return result;
}

// Cancelling the file prompt or the options ends the command before the model or the log is
// touched. A stop ends it without a message, since the user asked for it.
void OnFileImportIges(CVzfDoc &doc, QWidget *mainWindow, platform::Profile &profile) {
    FileChoice choice;
    choice.save = false;
    choice.title = QStringLiteral("Select a file");
    choice.suggested = QStringLiteral("*.igs");
    choice.filters = {{QStringLiteral("IGES files"), QStringLiteral("*.IGS;*.igs;*.iges;*.IGES")}};
    choice.defaultExt = QStringLiteral("IGS");
    const QString path = doc.Host().ChooseFile(choice);
    if (path.isEmpty()) return;
    CIGESOptDlg options(profile, mainWindow);
    if (options.exec() != QDialog::Accepted) return;

    // Reads one background channel, stored as a fraction, and scales it to 0 to 255. A missing or
    // unreadable value counts as 0. Rounding makes 0.001 black (0.255 gives 0), but not 0.002
    // (0.51 gives 1).
    auto channel = [&profile](const char *key) {
        bool ok = false;
        const double v =
            profile.getString(QStringLiteral("Display"), QLatin1String(key), QStringLiteral("0.0"))
                .toDouble(&ok);
        return ok ? int(std::lround(v * 255)) : 0;
    };
    const bool black =
        channel("BackgroundRed") == 0 && channel("BackgroundGreen") == 0 && channel("BackgroundBlue") == 0;
    CProgressDlg progress(kImportCaption);
    // If the dialog cannot be shown the import still runs, with a null progress and so without a
    // Stop button.
    const bool shown = progress.CreateModeless(mainWindow);
    progress.SetStatusText(path);
    const IgesImportResult r = RunIgesImport(doc, path, options.m_typesMask, options.m_useLightweight,
                                             shown ? &progress : nullptr, black);
    // Comes before the messages below, which have the main window as their parent: it must be
    // enabled again and the progress dialog gone.
    progress.DestroyWindow();

    if (r.code && !r.stopped) {
        // A fatal line error was shown by the reader's report already.
        if (!r.fatalShown)
            platform::MessageBox(QStringLiteral("%1\n\nError number %2:\n%3\n\nNothing was imported.")
                                     .arg(path)
                                     .arg(kx_GetErrorNumber(r.code))
                                     .arg(GetKernelErrorText(r.code)),
                                 kImportCaption, platform::MB_OK | platform::MB_ICONERROR, mainWindow);
        return;
    }
    if (r.stopped) return;
    // Only errors and unsupported types are worth a message here. Entities counted as unwanted
    // appear in the log alone.
    QString summary;
    if (r.errors) summary = QStringLiteral("Errors occurred in the translation of IGES entities.");
    if (r.unsupported) {
        if (!summary.isEmpty()) summary += QLatin1Char('\n');
        summary += QStringLiteral("IGES entities of types unsupported by the translator were encountered.");
    }
    if (!summary.isEmpty() && !r.logPath.isEmpty()) {
        summary += QStringLiteral("\n\n") + QStringLiteral("View translation log %1 ?").arg(r.logPath);
        if (platform::MessageBox(summary, kImportCaption, platform::MB_YESNO | platform::MB_ICONQUESTION,
                                 mainWindow) == platform::IDYES)
            CFileViewerDlg::Show(r.logPath, CFileViewerDlg::kPlainText,
                                 QStringLiteral("IGES translation log"), {}, mainWindow);
    } else if (!summary.isEmpty()) {
        platform::MessageBox(summary, kImportCaption, platform::MB_OK | platform::MB_ICONWARNING, mainWindow);
    }
    // View/Zoom All once the dialog has gone.
    QTimer::singleShot(0, mainWindow, [] {
        // Runs from the event loop after this function has returned. The timer is tied to
        // mainWindow, so it is dropped if that window is destroyed first.
        CommandCall call;
        CommandTable::Program().Run(32940, call);
    });
}
