#include "views/offsets_view.h"

#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/animation.h"
#include "views/kx_gl_draw.h"
#include "views/report_view.h"
#include "views/view_host.h"

#include <platform/message_box.h>

#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/offsets.h>
#include <kxkernel/tabulated.h>

#include <GL/gl.h>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Pen code of a suspect station's lines in the station file. A line is
// drawn in the palette colour of its pen: 3 for good stations, 12 (red) for
// suspect ones.
constexpr int kSuspectPen = 12;

} // namespace

// ---------------------------------------------------------------- view

COffsetsView::COffsetsView(QWidget *parent) : CKXWireView(parent) {
    if (ViewHost *app = ViewHost::Current()) m_blitInterval = app->Settings().wfRepaint;
    m_savedBlitInterval = m_blitInterval;
}

COffsetsView::~COffsetsView() {
    FreeStations();
    if (CVzfDoc *doc = m_doc.data()) {
        doc->RemoveView(this);
        SetDocument(nullptr);
        HandOver(doc, this);
        doc->RefreshAllViews(nullptr, HINT_OFFSETS_CLOSED, nullptr);
    }
    // The file is this view's own: another offsets view of the model has
    // its own, which the document now names.
    if (!m_fileName.isEmpty()) QFile::remove(m_fileName);
}

void COffsetsView::Publish() {
    CVzfDoc *doc = m_doc.data();
    if (!doc) return;
    OffsetsState &st = OffsetsStateOf(doc);
    st.fileName = m_fileName;
    st.stationEnds = m_stationEnds;
    st.knuckles = m_knuckles;
    st.badStations = m_badStations;
    st.badX = m_badX;
    st.viewOpen = true;
    // The hydrostatics report is of the document's stations, whichever
    // view made them last.
    for (CDocView *v : doc->Views())
        if (auto *report = dynamic_cast<CFixedEditView *>(v)) report->StationsChanged();
}

void COffsetsView::HandOver(CVzfDoc *doc, const COffsetsView *leaving) {
    OffsetsState &st = OffsetsStateOf(doc);
    for (CDocView *v : doc->Views())
        if (auto *other = dynamic_cast<COffsetsView *>(v);
            other && other != leaving && !other->m_closed && other->m_doc == doc && other->m_stations) {
            other->Publish();
            return;
        }
    st.viewOpen = false;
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
    else if (code == KX_ERR_EVALUATION_STOPPED)
        text =
            QStringLiteral("The computation was stopped before it finished.\n Creation of offsets aborted.");
    else if (code == KX_ERR_DISK_WRITE)
        text = QStringLiteral("Could not write file %1 whole; the disk may be full.\n Creation of offsets aborted.")
                   .arg(fileName);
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

bool COffsetsView::Rebuild(bool telling) {
    FreeStations();
    CVzfDoc *doc = m_doc.data();
    if (!doc || !doc->Model()) return false;
    OffsetsState &st = OffsetsStateOf(doc);
    // The station file is the one the options step made for this view;
    // another offsets view of the document has its own.
    if (m_fileName.isEmpty()) m_fileName = st.fileName;
    // A file that cannot be written is reported like a failed cut, and the
    // view closes.
    OffsetsStations made;
    int bits = 0;
    int rc = KX_ERR_OPEN_FILE;
    {
        platform::WaitCursor wait;
        rc = WriteOffsetsStationFile(doc, m_fileName, made, bits);
    }
    m_stationEnds = std::move(made.stationEnds);
    m_knuckles = std::move(made.knuckles);
    m_badStations = std::move(made.badStations);
    m_badX = std::move(made.badX);
    if (rc == 0 && !LoadStations()) rc = KX_ERR_OPEN_FILE;

    if (rc != 0) {
        // No box in the middle of a live drag: the view closes quietly. Nor
        // while the document tells its views: the box would run events of
        // its own under the telling, the box comes after it.
        QString message;
        if (st.automation)
            st.result = rc;
        else if (!doc->Dragging())
            message = FailureText(rc, st.hydrostaticsDepends, m_fileName);
        if (!message.isEmpty() && !telling) {
            platform::MessageBox(message);
            message.clear();
        }
        m_warning.clear();
        CloseSelf(message);
        return false;
    }
    if (st.automation) {
        st.result = 0;
        st.problems = bits;
    } else if (bits && !Spinning() && !doc->Dragging() && !CAnimation::Instance().Running()) {
        // A live drag or a running animation rebuilds the stations at every
        // step: the warning waits for a rebuild outside them.
        m_warning = WarningText(bits, static_cast<int>(m_stationEnds.size()), m_badStations, m_badX);
    }
    // The document's station set is the file just made with its lists, so
    // that the exports and the hydrostatics read the two together.
    Publish();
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
        TableChain *node = kx_NewTableChainNode(&m_stations, 3, points > 0 ? 1 : 0, points);
        if (!node) return false;
        std::copy(lines[i].begin(), lines[i].end(), node->points);
        m_lineColours.push_back(pens[i] % 16);
        if (points > 0) node->line[0] = {1, m_lineColours.back() + 1};
    }
    return true;
}

void COffsetsView::CloseSelf(const QString &message) {
    m_closed = true;
    CVzfDoc *doc = m_doc.data();
    if (doc) HandOver(doc, this);
    if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
    QWidget *frame = parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow *>(frame))
        frame = frame->parentWidget();
    if (!frame) return;
    // The frame goes once the current work is done; the view leaves the
    // document at once so that nothing draws it any more.
    if (doc) doc->RemoveView(this);
    SetDocument(nullptr);
    QPointer<QWidget> f(frame), owner(frame->window());
    QTimer::singleShot(0, QCoreApplication::instance(), [f, owner, message] {
        if (!message.isEmpty()) platform::MessageBox(message, QString(), platform::MB_OK, owner);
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
        Rebuild(true);
        break;
    case HINT_SETTINGS:
        if (ViewHost *app = ViewHost::Current()) m_spinPeriod = app->Settings().spinPeriod;
        RebuildPalette();
        break;
    case HINT_ABOUT_TO_RELOAD:
        if (ViewHost *app = ViewHost::Current()) app->RemoveFromRedrawQueue(this);
        break;
    default:
        break;
    }
}

void COffsetsView::PreScene() {
    const auto &bg = m_colours[16];
    glClearColor(bg[0] / 255.f, bg[1] / 255.f, bg[2] / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawGridAndAxes();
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
            platform::MessageBox(text, {}, platform::MB_ICONWARNING, self);
        }
    });
}

// ---------------------------------------------------------------- offsets files

void OnFileSaveOffsets(COffsetsView *view, int layout) {
    CVzfDoc *doc = view ? view->GetDocument() : nullptr;
    if (!doc) return;
    SaveOffsetsFromStations(
        doc, {view->FileName(), view->StationEnds(), view->Knuckles(), view->BadStations(), view->BadX()}, layout);
}
