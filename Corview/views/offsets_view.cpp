#include "views/offsets_view.h"

#include "app/corview_app.h"
#include "app/main_frame.h"
#include "dialogs/file_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/atomic_file.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/offsets.h>
#include <kxkernel/tabulated.h>

#include <GL/gl.h>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Pen code of a suspect station's lines in the station file. A line is
// drawn in the palette colour of its pen: 3 for good stations, 12 (red) for
// suspect ones.
constexpr int kSuspectPen = 12;

// A kernel list copied out.
std::vector<int> Copy(const SDAI &a) { return std::vector<int>(a.data, a.data + a.count); }
std::vector<float> Copy(const SDAF &a) {
    std::vector<float> out;
    for (int i = 0; i < a.count; ++i)
        out.push_back(static_cast<float>(a.data[i]));
    return out;
}

SDAI ToKernel(const std::vector<int> &v) {
    SDAI a{0, nullptr};
    for (int x : v)
        kx_AppendToSDAI(&a, x);
    return a;
}

// The text a file stream writes into memory, for writers that take a FILE.
class MemoryStream {
public:
    MemoryStream() : m_file(open_memstream(&m_data, &m_size)) {}
    ~MemoryStream() {
        if (m_file) std::fclose(m_file);
        std::free(m_data);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;
    FILE *file() const { return m_file; }
    // Closes the stream; false when its text could not be kept.
    bool finish() {
        const bool ok = m_file && std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    FILE *m_file;
};

// Writes the offsets table of a station file to the target through a
// temporary file beside it. The kernel's code, KX_ERR_DISK_WRITE when the
// target cannot be replaced.
int WriteOffsetsTable(kx_MODEL model, FILE *wireframe, const SDAI &ends, const SDAI &knuckles,
                      const SDAI *omit, const QString &target, int layout, int &stations, int &maxPoints,
                      int &total, int &ratioFlag, double *ratioPlace) {
    MemoryStream text;
    if (!text.file()) return KX_ERR_DISK_WRITE;
    char title[300] = {0};
    kx_GetModelTitle(model, title);
    std::rewind(wireframe);
    const int rc =
        kx_SaveOffsets(model, wireframe, &ends, &knuckles, omit, text.file(), kx_GetModelPlaces(model), title,
                       layout, &stations, &maxPoints, &total, &ratioFlag, ratioPlace);
    if (!text.finish()) return KX_ERR_DISK_WRITE;
    if (rc != 0) return rc;
    AtomicFile out(target);
    if (!out.open() || !out.write(text.data(), text.size()) || !out.commit()) return KX_ERR_DISK_WRITE;
    return 0;
}

QString RatioWarning(double x) {
    return QString::asprintf("WARNING: The X-intervals fail the 4:1 ratio rule\nfor PIAS offsets. "
                             "The problem is around X = %.3f",
                             x);
}

} // namespace

// ---------------------------------------------------------------- view

COffsetsView::COffsetsView(QWidget *parent) : CKXWireView(parent) {
    if (CCorviewApp *app = CCorviewApp::Instance()) m_blitInterval = app->m_settings.wfRepaint;
    m_savedBlitInterval = m_blitInterval;
}

COffsetsView::~COffsetsView() {
    FreeStations();
    if (CVzfDoc *doc = m_doc.data()) {
        doc->RemoveView(this);
        SetDocument(nullptr);
        OffsetsStateOf(doc).viewOpen = false;
        doc->RefreshAllViews(nullptr, HINT_OFFSETS_CLOSED, nullptr);
    }
    if (!m_fileName.isEmpty()) QFile::remove(m_fileName);
}

int COffsetsView::PolylineCount() const {
    int n = 0;
    for (const TableChain *t = m_stations; t; t = t->next)
        ++n;
    return n;
}

int COffsetsView::SuspectPolylineCount() const {
    return static_cast<int>(std::count(m_lineColours.begin(), m_lineColours.end(), kSuspectPen));
}

void COffsetsView::OnInitialUpdate() {
    m_doc = GetDocument();
    if (!Rebuild()) return;
    CKXWireView::OnInitialUpdate();
}

QString COffsetsView::WarningText(int bits, int stations, const std::vector<int> &bad,
                                  const std::vector<float> &badX) {
    if (bits == 0) return {};
    QString text = QStringLiteral("WARNING!  Problems detected making Offsets:\n");
    unsigned n = 0;
    if (bits & 1) text += QString::asprintf("(%1u) Fewer than 10 stations. (%d found)\n", ++n, stations);
    if (bits & 2)
        text += QString::asprintf("(%1u) Maximum station spacing greater than 10%% overall length.\n", ++n);
    if (bits & 4)
        text += QString::asprintf("(%1u) First station more than 2%% overall length from end.\n", ++n);
    if (bits & 8)
        text += QString::asprintf("(%1u) Last station more than 2%% overall length from end.\n", ++n);
    if (bits & 16) {
        const int count = static_cast<int>(bad.size());
        text += QString::asprintf("(%1u) %d stations have loops with zero enclosed area:\n", ++n, count);
        const int shown = std::min(count, 15);
        for (int i = 0; i < shown; ++i) {
            const double x = i < static_cast<int>(badX.size()) ? badX[size_t(i)] : 0.0;
            text += QString::asprintf("#%d X=%7.3f;  ", bad[size_t(i)], x);
            if ((i + 1) % 3 == 0 || i == shown - 1) text += QLatin1Char('\n');
        }
        if (shown < count) text += QStringLiteral("  --more--\n");
        text += QStringLiteral("Stations displayed in RED COLOR are suspect.");
    }
    return text;
}

QString COffsetsView::FailureText(int code, bool hydrostaticsDepends, const QString &fileName) {
    QString text;
    if (code == 1)
        text = QStringLiteral("No visible X-contours, transverse CvContours or transverse Contours.");
    else if (code == 2)
        text = QStringLiteral(
            "No X-contours, transverse CvContours or transverse Contours \nwhich cut surfaces.");
    else
        text = QStringLiteral("Can't open file %1 for output.\n Creation of offsets aborted.").arg(fileName);
    text += hydrostaticsDepends ? QStringLiteral("\nClosing Offsets view and hydrostatics.")
                                : QStringLiteral("\nClosing Offsets view.");
    return text;
}

void COffsetsView::FreeStations() {
    kx_FreeTableChain(m_stations);
    m_stations = nullptr;
    m_lineColours.clear();
}

bool COffsetsView::Rebuild() {
    FreeStations();
    CVzfDoc *doc = m_doc.data();
    if (!doc || !doc->Model()) return false;
    OffsetsState &st = OffsetsStateOf(doc);
    // The station file is the one the options step made for this view;
    // another offsets view of the document has its own.
    if (m_fileName.isEmpty()) m_fileName = st.fileName;
    kx_MODEL model = doc->Model();
    const double gap = st.gap > 0 ? double(st.gap) : 0.001 * kx_GetModelSize(model);
    SDAI ends{0, nullptr}, bad{0, nullptr}, knuckles{0, nullptr};
    SDAF badX{0, nullptr};
    int bits = 0;
    int rc = KX_ERR_OPEN_FILE;
    // The station file is the one the options step made for this view; a
    // file that cannot be opened is reported like a failed cut, and the
    // view closes.
    if (FILE *f =
            m_fileName.isEmpty() ? nullptr : std::fopen(QFile::encodeName(m_fileName).constData(), "w")) {
        plat::WaitCursor wait;
        rc = kx_Make3DAofOffsets(model, gap, st.addDeck ? 1 : 0, st.addBottom ? 1 : 0, f, &ends, &bits, &bad,
                                 &badX, &knuckles);
        if (std::fclose(f) != 0 && rc == 0) rc = KX_ERR_DISK_WRITE;
    }
    m_stationEnds = Copy(ends);
    m_knuckles = Copy(knuckles);
    m_badStations = Copy(bad);
    st.stationEnds = m_stationEnds;
    st.knuckles = m_knuckles;
    st.badStations = m_badStations;
    st.badX = Copy(badX);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&bad, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAF(&badX, 0);
    if (rc == 0 && !LoadStations()) rc = KX_ERR_OPEN_FILE;

    if (rc != 0) {
        if (st.automation)
            st.result = rc;
        else
            plat::MessageBox(FailureText(rc, st.hydrostaticsDepends, m_fileName));
        m_warning.clear();
        CloseSelf();
        return false;
    }
    if (st.automation) {
        st.result = 0;
        st.problems = bits;
    } else if (bits && !Spinning()) {
        m_warning = WarningText(bits, static_cast<int>(st.stationEnds.size()), st.badStations, st.badX);
    }
    st.viewOpen = true;
    RestartDrawing();
    return true;
}

bool COffsetsView::LoadStations() {
    s_3DNodeLink *list = nullptr;
    int count = 0;
    if (kx_Read3DA(QFile::encodeName(m_fileName).constData(), 0, 0, nullptr, nullptr, &list, &count) != 0) {
        kx_Free3DNodes(list);
        return false;
    }
    // Records in file order; a move (kind 0) begins a polyline, and takes
    // the pen of the line that follows it.
    std::vector<std::vector<double>> lines;
    std::vector<int> pens;
    s_3DNode r;
    while (list) {
        list = kx_Get3DNode(list, &r);
        if (r.kind == 0 || lines.empty()) {
            lines.emplace_back();
            pens.push_back(r.pen);
        }
        lines.back().insert(lines.back().end(), {r.x, r.y, r.z});
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const int points = static_cast<int>(lines[i].size() / 3);
        TableChain *node = kx_NewTableChainNode(&m_stations, points, 0, points);
        if (!node) return false;
        std::copy(lines[i].begin(), lines[i].end(), node->points);
        m_lineColours.push_back(pens[i] % 16);
    }
    return true;
}

void COffsetsView::CloseSelf() {
    m_closed = true;
    CVzfDoc *doc = m_doc.data();
    if (doc) OffsetsStateOf(doc).viewOpen = false;
    if (CCorviewApp *app = CCorviewApp::Instance()) app->RemoveFromRedrawQueue(this);
    QWidget *frame = parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow *>(frame))
        frame = frame->parentWidget();
    if (!frame) return;
    // The frame goes once the current work is done; the view leaves the
    // document at once so that nothing draws it any more.
    if (doc) doc->RemoveView(this);
    SetDocument(nullptr);
    QPointer<QWidget> f(frame);
    QTimer::singleShot(0, frame, [f] {
        if (f) f->deleteLater();
    });
}

void COffsetsView::OnUpdate(CDocView *sender, int hint, kx_OBJ object) {
    CVZGLView::OnUpdate(sender, hint, object);
    switch (hint) {
    case 0:
    case 3:
    case 5:
    case 12:
    case 15:
        Rebuild();
        break;
    case HINT_SETTINGS:
        RebuildPalette();
        break;
    case HINT_ABOUT_TO_RELOAD:
        if (CCorviewApp *app = CCorviewApp::Instance()) app->RemoveFromRedrawQueue(this);
        break;
    default:
        break;
    }
}

void COffsetsView::PreScene() {
    const auto &bg = m_colours[16];
    glClearColor(bg[0] / 255.f, bg[1] / 255.f, bg[2] / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawGrid();
    double mn[3], mx[3];
    if (m_axesShown && ModelBox(mn, mx)) {
        kx_gl_Index(17);
        DrawAxes(mn, mx);
    }
}

void COffsetsView::DrawStations() {
    CVzfDoc *doc = m_doc.data();
    if (!doc || !doc->Model()) return;
    const bool points = OffsetsStateOf(doc).displayPoints;
    const int32_t *sym = kx_GetModelSymmetry(doc->Model());
    kx_gl_SetSymmetry(m_symmetryImages);
    size_t i = 0;
    for (const TableChain *t = m_stations; t; t = t->next, ++i)
        kx_gl_DrawTable(t, 0, points ? 3 : 1, sym, m_lineColours[i]);
}

int COffsetsView::DrawOneElement() {
    DrawStations();
    if (!m_warning.isEmpty()) ShowWarningLater();
    return 0;
}

void COffsetsView::DrawSceneAtOnce() { DrawStations(); }

void COffsetsView::ShowWarningLater() {
    // The box comes once the picture is on the screen, outside the drawing
    // step, so that the stations show behind it.
    const QString text = m_warning;
    m_warning.clear();
    QPointer<COffsetsView> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self) {
            QWidget *grabber = QWidget::mouseGrabber();
            if (grabber) grabber->releaseMouse();
            plat::MessageBox(text, {}, plat::MB_ICONWARNING, self);
        }
    });
}

// ---------------------------------------------------------------- opening

COffsetsView *OpenOffsetsView(CMainFrame *frame, CVzfDoc *doc) {
    if (!frame || !doc) return nullptr;
    if (PrepareOffsetsView(doc) != 0) return nullptr;
    auto *view = new COffsetsView;
    doc->AddView(view);
    auto *child = new CMDIChildWndT(doc, view, QStringLiteral("Offsets "));
    frame->MdiArea()->addSubWindow(child);
    const QRect area = frame->MdiArea()->viewport()->rect();
    child->setGeometry(0, 0, area.width(), static_cast<int>(area.height() * 0.96));
    frame->RenumberFrames(doc);
    child->show();
    frame->MdiArea()->setActiveSubWindow(child);
    QPointer<COffsetsView> guard(view);
    view->OnInitialUpdate();
    if (!guard || view->Closed()) return nullptr;
    frame->UpdateCommandUINow();
    return view;
}

// ---------------------------------------------------------------- offsets files

QString OffsetsLimitsText(int stations, int maxPoints, int total) {
    if (stations <= 60 && maxPoints <= 60 && total <= 2999) return {};
    QString text =
        QStringLiteral("The offsets file exceeds the OFE limits of older hydrostatics programs:\n");
    if (stations > 60) text += QString::asprintf(" %d stations (limit 60)\n", stations);
    if (maxPoints > 60) text += QString::asprintf(" %d points per station (limit 60)\n", maxPoints);
    if (total > 2999) text += QString::asprintf(" %d total points + stations (limit 2999)\n", total);
    return text;
}

int SaveOffsetsFile(CVzfDoc *doc, const QString &fileName, double gap, int layout, bool leaveOutBad,
                    QString *warning) {
    if (warning) warning->clear();
    if (!doc || !doc->Model() || fileName.isEmpty()) return KX_ERR_OPEN_FILE;
    kx_MODEL model = doc->Model();
    const OffsetsState &st = OffsetsStateOf(doc);
    if (!(gap > 0)) gap = 0.001 * kx_GetModelSize(model);
    // The station file is private to this call (an anonymous temporary
    // file), so that no caller reaches another's file through its name.
    FILE *wireframe = std::tmpfile();
    if (!wireframe) return KX_ERR_OPEN_FILE;
    SDAI ends{0, nullptr}, bad{0, nullptr}, knuckles{0, nullptr};
    SDAF badX{0, nullptr};
    int bits = 0;
    int rc = kx_Make3DAofOffsets(model, gap, st.addDeck ? 1 : 0, st.addBottom ? 1 : 0, wireframe, &ends,
                                 &bits, &bad, &badX, &knuckles);
    if (rc == 0) {
        int stations = 0, maxPoints = 0, total = 0, ratioFlag = 0;
        double ratioPlace[3] = {0, 0, 0}; // the writer gives a whole point
        rc = WriteOffsetsTable(model, wireframe, ends, knuckles, leaveOutBad ? &bad : nullptr, fileName,
                               layout, stations, maxPoints, total, ratioFlag, ratioPlace);
        if (rc == 0 && warning && ratioFlag == 1) *warning = RatioWarning(ratioPlace[0]);
    }
    std::fclose(wireframe);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&bad, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAF(&badX, 0);
    return rc;
}

void OnFileSaveOffsets(COffsetsView *view, int layout) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->Model() || layout < 1 || layout > 3) return;
    static const char *exts[3] = {"OFE", "OF4", "TXT"};
    static const char *filters[3] = {"Norvane OFE (*.OFE)", "Norvane OF4 (*.OF4)", "SARC ASCPIAS  (*.TXT)"};
    static const char *labels[3] = {"OFE: ", "OF4: ", "ASCPIAS: "};
    const QString ext = QLatin1String(exts[layout - 1]);

    bool leaveOut = false;
    const int badCount = static_cast<int>(view->BadStations().size());
    if (badCount > 0) {
        const QString q = QString::asprintf("There %s %d bad station%s in the offsets. Do you\n"
                                            "want to exclude bad stations from the exported file?\n",
                                            badCount == 1 ? "is" : "are", badCount, badCount == 1 ? "" : "s");
        leaveOut = plat::MessageBox(q, {}, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    }
    QString suggested = doc->GetPathName();
    if (!suggested.isEmpty())
        suggested = QFileInfo(suggested).path() + QLatin1Char('/') + QFileInfo(suggested).completeBaseName() +
                    QLatin1Char('.') + ext;
    const QString path =
        plat::GetSaveFileName(view, QStringLiteral("Save As"), suggested,
                              {{QLatin1String(filters[layout - 1]), QStringLiteral("*.") + ext}}, ext);
    if (path.isEmpty()) return;

    kx_MODEL model = doc->Model();
    FILE *wireframe = std::fopen(QFile::encodeName(view->FileName()).constData(), "r");
    if (!wireframe) {
        plat::MessageBox(QStringLiteral("Cannot open file %1 for reading.").arg(view->FileName()));
        return;
    }
    SDAI ends = ToKernel(view->StationEnds()), knuckles = ToKernel(view->Knuckles()),
         bad = ToKernel(view->BadStations());
    int stations = 0, maxPoints = 0, total = 0, ratioFlag = 0;
    double ratioPlace[3] = {0, 0, 0}; // the writer gives a whole point
    const int rc = WriteOffsetsTable(model, wireframe, ends, knuckles, leaveOut ? &bad : nullptr, path,
                                     layout, stations, maxPoints, total, ratioFlag, ratioPlace);
    std::fclose(wireframe);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAI(&bad, 0);
    if (rc != 0) {
        // Nothing was written: say so, never "saved".
        plat::MessageBox(
            QStringLiteral("Error occurred while saving offset file %1. File not saved.").arg(path), {},
            plat::MB_ICONERROR);
        return;
    }
    const QString limits = OffsetsLimitsText(stations, maxPoints, total);
    if (!limits.isEmpty()) plat::MessageBox(limits);
    if (ratioFlag == 1) {
        plat::Beep(plat::MB_ICONWARNING);
        plat::MessageBox(RatioWarning(ratioPlace[0]), {}, plat::MB_ICONWARNING);
    }
    doc->WriteHistory(QStringLiteral("Files/Save Offsets/Save ") + QLatin1String(labels[layout - 1]) + path);
    CCorviewApp *app = CCorviewApp::Instance();
    if (app && app->m_settings.saveDialogs) plat::MessageBox(QStringLiteral("File saved: ") + path);
}
