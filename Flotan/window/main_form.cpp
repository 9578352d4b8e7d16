// Construction of the main window: menus, toolbar, mode check boxes, the
// three tabs and their controls, and the host interface the engine calls.
#include "main_form.h"
#include "help_topics.h"
#include "message_boxes.h"

#include "dialog_background_color.h"
#include "graph_control.h"
#include "report_commands.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "dialog_commands.h"
#include "hull_view.h"

namespace flotan {

namespace {

// These tables are indexed by the value of Input, so their order must stay that of the
// enumeration. The names here form the object names of boxes and sliders, such as "TxtSink" and
// "SldrSink".
const char *kInputNames[kInputCount] = {"Sink", "Trim", "Heel", "XCG", "YCG", "ZCG", "Displ"};
// What the user reads; it differs from kInputNames only in the last entry.
const char *kLabelCaptions[kInputCount] = {"Sink", "Trim", "Heel", "XCG", "YCG", "ZCG", "Displ't"};
const char *kLabelNames[kInputCount] = {"lblSink", "lblTrim", "lblHeel", "lblXCG",
                                        "lblYCG",  "lblZCG",  "lblDisp"};
// Object names of the panels that hold each input's label and box, in the same order as the tables
// above.
const char *kPanelNames[kInputCount] = {"SSPanel5",  "SSPanel2",  "SSPanel12", "SSPanel9",
                                        "SSPanel15", "SSPanel11", "SSPanel13"};

// Watches a slider for the release of a mouse button or a key: each
// release applies the slider's value once.
class SliderWatcher : public QObject {
public:
    // The parent is the watched slider, which therefore deletes its watcher. There is one watcher
    // per slider, each bound to one input.
    SliderWatcher(MainForm &form, Input input, QObject *parent)
        : QObject(parent), form_(form), input_(input) {}

protected:
    // No event is consumed: every path returns what QObject::eventFilter returns, which is false,
    // so the slider still receives it.
    bool eventFilter(QObject *obj, QEvent *e) override {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease) {
            // Holding an arrow key down sends repeated release events marked as auto-repeat.
            // Skipping them leaves one recalculation for the real release. The cast holds because
            // the event type has just been checked.
            if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->isAutoRepeat())
                return QObject::eventFilter(obj, e);
            // Valid because BuildOffsetsViewTab installs this filter on sliders only. A disabled
            // slider applies nothing.
            QSlider *s = static_cast<QSlider *>(obj);
            if (s->isEnabled()) {
                // Let the slider finish the release first, then apply.
                const bool r = QObject::eventFilter(obj, e);
                form_.ApplyFromSlider(input_);
                return r;
            }
        }
        return QObject::eventFilter(obj, e);
    }

private:
    MainForm &form_;
    Input input_;
};

// The frame starts without a parent; it gets one when it is put into a page's layout, and is
// deleted with that page.
QFrame *Panel(const char *name) {
    auto *f = new QFrame;
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Width of a line edit that shows the text whole, frame and margins
// included.
int LineEditWidthFor(const QLineEdit *e, const QString &text) {
    // The option describes the box to the style, which then adds its own frame to the content
    // size. For a text 72 pixels wide and no text margins, w is 72 + 4 + 1 = 77 before the style's
    // share.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QFontMetrics fm(e->font());
    const QMargins m = e->textMargins();
    // Two pixels each side inside the frame, and one for the caret.
    const int w = fm.horizontalAdvance(text) + 4 + 1 + m.left() + m.right();
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, fm.height()), e).width();
}

// A box wide enough for chars digits.
void FitBox(QLineEdit *e, int chars) {
    // Measures a row of zeros: chars = 9 gives the width of "000000000" in the box's own font. The
    // width is fixed, so a font set later needs a new call.
    e->setFixedWidth(LineEditWidthFor(e, QString(chars, QLatin1Char('0'))));
}

// A tab page that scrolls where the window is smaller than its content, so
// that no control is ever squeezed below the room its text needs.
QScrollArea *Scrolled(QWidget *page) {
    // The area takes ownership of the page. As the widget is resizable, the page grows with the
    // window, and scroll bars appear only below its minimum size. The page's object name must be
    // set before this call, since the area's name is made from it.
    auto *area = new QScrollArea;
    area->setObjectName(page->objectName() + "Scroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

// A result of the Hydrostatics tab: it keeps room for a number of its
// mask's length, and asks for more whenever its text is longer, so that
// the layout (or, where the window is too small, the page's scrolling)
// shows the text whole and never clips it.
class ResultLabel : public QLabel {
public:
    explicit ResultLabel(int reserve) : reserve_(reserve) {}
    // The wider of the text and the reserve wins: with a reserve of 80 pixels, a text of 60 asks
    // for 80 and one of 95 asks for 95.
    QSize minimumSizeHint() const override {
        const QSize s = QLabel::minimumSizeHint();
        return {std::max(s.width(), reserve_), s.height()};
    }
    // Follows the same rule as the minimum, so that the preferred width never falls below the
    // reserve either.
    QSize sizeHint() const override {
        const QSize s = QLabel::sizeHint();
        return {std::max(s.width(), reserve_), s.height()};
    }

private:
    // In pixels, not characters; the caller measures it in the label's font.
    int reserve_;
};

// Checkable by itself, but not exclusive; the button groups in BuildOffsetsViewTab make each pair
// release one another.
QToolButton *ViewButton(const char *name, const char *text) {
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return b;
}

} // namespace

// ---- Host interface -----------------------------------------------------------

void WindowHost::ShowMessage(const std::string &text, MessageKind kind) {
    // Only an exclamation gets the warning icon; every other kind is shown without one.
    ShowFlotanMessage(&form_, QString::fromStdString(text),
                      kind == MessageKind::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
}

// Anything but a click on Yes counts as no, including closing the box.
bool WindowHost::AskYesNo(const std::string &text, const std::string &title) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, &form_);
    box.setObjectName("FlotanQuestion");
    return box.exec() == QMessageBox::Yes;
}

// Calls with true may be nested, and one call with false ends them all: after true, true, false
// the loop restores two cursors. The count keeps it from popping override cursors set elsewhere,
// and a further false does nothing.
void WindowHost::SetBusyCursor(bool busy) {
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (busyDepth_ > 0) {
            --busyDepth_;
            QApplication::restoreOverrideCursor();
        }
    }
}

// Starts a run at zero. A maximum of 0 gives Qt's range 0 to 0, which shows a busy bar without a
// percentage.
void WindowHost::ShowProgress(const std::string &caption, int maximum) {
    form_.LblProgress->setText(QString::fromStdString(caption));
    form_.LblProgress->setVisible(true);
    form_.ProgressBar1->setRange(0, maximum);
    form_.ProgressBar1->setValue(0);
    form_.ProgressBar1->setVisible(true);
    // repaint draws at once, while update would wait for the event loop, which does not run during
    // a calculation that holds this thread.
    form_.repaint();
}

// Values outside the range set by ShowProgress have no effect.
void WindowHost::SetProgress(int value) { form_.ProgressBar1->setValue(value); }

// Only hides the two controls; the caption and value stay until the next ShowProgress resets them.
void WindowHost::HideProgress() {
    form_.LblProgress->setVisible(false);
    form_.ProgressBar1->setVisible(false);
}

std::string WindowHost::IDMsgText() { return form_.IDMsg->text().toStdString(); }

void WindowHost::SetIDMsgText(const std::string &text) { form_.IDMsg->setText(QString::fromStdString(text)); }

// Returns false and leaves chosen untouched when the user cancels.
bool WindowHost::ChooseOpenFile(const std::string &filter, const std::string &initialName,
                                std::string &chosen) {
    QFileDialog dlg(&form_, QStringLiteral("Flotan"));
    dlg.setObjectName("CommonDialog1");
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    const QString f = QString::fromStdString(filter);
    // Only the part before the first "|" is used: "Offsets (*.ofe)|*.ofe" becomes "Offsets
    // (*.ofe)", the form in which Qt reads the pattern from the parentheses.
    dlg.setNameFilter(f.section('|', 0, 0));
    // The dialog opens in the program's own folder, not in the window's DefaultPath.
    dlg.setDirectory(QCoreApplication::applicationDirPath());
    dlg.selectFile(QString::fromStdString(initialName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    chosen = dlg.selectedFiles().first().toStdString();
    return true;
}

void WindowHost::RepaintHullViews() { form_.RepaintViews(); }
void WindowHost::ShowHydrostatics() { form_.ShowHydrostatics(); }
void WindowHost::ShowPosition() { form_.ShowPosition(); }
void WindowHost::ShowSectionList() { form_.ShowSectionList(); }

// ---- The window -----------------------------------------------------------------

MainForm::MainForm() : host_(std::make_unique<WindowHost>(*this)) {
    setObjectName("MainForm");
    setWindowTitle("Flotan");
    move(4, 76);

    // The menus must come first: the toolbar's buttons are connected to the menu actions, which
    // have to exist by then.
    BuildMenus();
    BuildToolbar();

    auto *central = new QWidget;
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(3, 3, 3, 3);
    outer->setSpacing(3);

    auto *modes = new QHBoxLayout;
    ChkFixedPosition = new QCheckBox("Fixed Position Mode");
    ChkFixedPosition->setObjectName("ChkFixedPosition");
    ChkTrimFree = new QCheckBox("Trim Free");
    ChkTrimFree->setObjectName("ChkTrimFree");
    ChkHeelFree = new QCheckBox("Heel Free");
    ChkHeelFree->setObjectName("ChkHeelFree");
    for (QCheckBox *c : {ChkFixedPosition, ChkTrimFree, ChkHeelFree}) {
        // Blue captions while usable; a disabled box keeps the grey text
        // that tells the user so.
        QPalette pal = c->palette();
        // The Disabled group is left out of the loop, which is what keeps the grey.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            pal.setColor(g, QPalette::WindowText, Qt::blue);
        c->setPalette(pal);
        modes->addWidget(c);
        modes->addSpacing(24);
    }
    modes->addStretch(1);
    LblProgress = new QLabel("Calculating curves of form");
    LblProgress->setObjectName("LblProgress");
    LblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblProgress->setVisible(false);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setFixedWidth(183);
    ProgressBar1->setVisible(false);
    modes->addWidget(LblProgress);
    modes->addWidget(ProgressBar1);
    outer->addLayout(modes);

    SSTab1 = new QTabWidget;
    SSTab1->setObjectName("SSTab1");
    // The order of the three addTab calls gives the tab indices that TabSwitched and ToolsEnabling
    // compare with TabOffsetsView, TabHydrostatics and TabSectionData. The first and third areas
    // are kept by name for the size calculation below.
    QScrollArea *offsets = Scrolled(BuildOffsetsViewTab());
    SSTab1->addTab(offsets, "Offsets View");
    SSTab1->addTab(Scrolled(BuildHydrostaticsTab()), "Hydrostatics");
    QScrollArea *sections = Scrolled(BuildSectionDataTab());
    SSTab1->addTab(sections, "Section Data");
    outer->addWidget(SSTab1, 1);
    setCentralWidget(central);

    // The window's smallest size is its design size (twips / 15); a page
    // whose controls need more room scrolls. It starts at its design size,
    // grown so that the first page and the section list show whole without
    // scrolling, and no larger than the screen.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(794, 568)));
    // The section list counts with its width: its columns show whole.
    offsets->setMinimumSize(offsets->widget()->minimumSizeHint());
    // Only the width counts for the list; a height of 0 sets no demand, as the list scrolls its
    // own rows.
    sections->setMinimumSize(sections->widget()->minimumSizeHint().width(), 0);
    // The page under the tabs is as wide as the tab control; the window
    // adds its own margins around it.
    const int chrome = central->contentsMargins().left() + central->contentsMargins().right() +
                       outer->contentsMargins().left() + outer->contentsMargins().right();
    // expandedTo takes the larger value in each direction separately, so the start size is the
    // largest width and the largest height among the four candidates.
    QSize start = minimumSizeHint()
                      .expandedTo(QSize(SSTab1->minimumSizeHint().width() + chrome, 0))
                      .expandedTo(QSize(786, 519))
                      .expandedTo(minimumSize());
    // The two minimums served only to measure the start size. Left in place, they would stop the
    // pages from shrinking and scrolling in a smaller window.
    offsets->setMinimumSize(0, 0);
    sections->setMinimumSize(0, 0);
    // The screen limits the size first and the window's minimum has the last word. With a minimum
    // of 794 by 568, a start of 1100 by 900 on a screen with 1024 by 740 free becomes 1024 by 740;
    // on an 700 by 500 screen it stays 794 by 568.
    if (const QScreen *s = screen()) start = start.boundedTo(s->availableSize()).expandedTo(minimumSize());
    resize(start);

    // The mode check boxes act on clicks by the user and on values set by
    // the program alike.
    connect(ChkFixedPosition, &QCheckBox::stateChanged, this, [this] { FixedPositionClicked(); });
    // The flag follows the box whoever changes it; this is how unticking by FixedPositionClicked
    // also reaches the hull state.
    connect(ChkTrimFree, &QCheckBox::stateChanged, this, [this] {
        hull.TrimFree = ChkTrimFree->checkState() != Qt::Unchecked;
        EnableControls();
    });
    connect(ChkHeelFree, &QCheckBox::stateChanged, this, [this] {
        hull.HeelFree = ChkHeelFree->checkState() != Qt::Unchecked;
        EnableControls();
    });
    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int t) { TabSwitched(t); });
}

MainForm::~MainForm() = default;

// Looks up a label by its object name and gives nullptr for an unknown one. The map is filled
// while the Hydrostatics and Section Data tabs are built; the labels themselves belong to their
// pages.
QLabel *MainForm::Result(const char *name) const {
    const auto it = results_.find(QString::fromLatin1(name));
    return it == results_.end() ? nullptr : it->second;
}

// Creates the actions, then connects them. Actions kept in members are also used by the toolbar
// and by the code that enables and disables commands.
void MainForm::BuildMenus() {
    auto add = [](QMenu *m, const char *caption, const char *name) {
        QAction *a = m->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    QMenu *file = menuBar()->addMenu("&File");
    file->setObjectName("MnuFile");
    MnuFileOpen = add(file, "&Open", "MnuFileOpen");
    MnuFileOpen->setShortcut(QKeySequence("Ctrl+O"));
    MnuFileSave = add(file, "&Save Settings", "MnuFileSave");
    MnuFileSave->setShortcut(QKeySequence("Ctrl+S"));
    MnuFileSaveAs = add(file, "Save Settings &As", "MnuFileSaveAs");
    file->addSeparator();
    MnuFilePrint = add(file, "&Print...", "MnuFilePrint");
    MnuFilePrint->setShortcut(QKeySequence("Ctrl+P"));
    file->addSeparator();
    MnuFileExit = add(file, "E&xit", "MnuFileExit");
    // Entry 0 of the array is the separator above the recent files. It stays hidden with them
    // until ShowRecentFiles finds a stored list.
    MnuRecentFile[0] = file->addSeparator();
    MnuRecentFile[0]->setObjectName("MnuRecentFile0");
    MnuRecentFile[0]->setVisible(false);
    for (int i = 1; i <= 4; ++i) {
        // The temporary Latin-1 bytes live until the end of this statement, which is long enough
        // because add copies the name into the action.
        MnuRecentFile[size_t(i)] = add(file, "", QString("MnuRecentFile%1").arg(i).toLatin1().constData());
        MnuRecentFile[size_t(i)]->setText(QString("RecentFile%1").arg(i));
        MnuRecentFile[size_t(i)]->setVisible(false);
        // Only the index is captured. OpenRecentFile reads the entry's text at the click, so the
        // captions can change without new connections.
        connect(MnuRecentFile[size_t(i)], &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
    }

    QMenu *edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("MnuEdit");
    MnuEditUnits = add(edit, "&Units...", "MnuEditUnits");
    MnuEditOrientation = add(edit, "&Orientation...", "MnuEditOrientation");
    MnuEditCritPts = add(edit, "Critical &Points...", "MnuEditCritPts");
    edit->addSeparator();
    MnuEditPreferences = add(edit, "&Preferences...", "MnuEditPreferences");
    edit->addSeparator();
    MnuEditAddWt = add(edit, "&Add Weight...", "MnuEditAddWt");

    QMenu *curves = menuBar()->addMenu("&Curves");
    curves->setObjectName("MnuCurves");
    MnuCurvesForm = add(curves, "&Form...", "MnuCurvesForm");
    MnuCurvesStability = add(curves, "&Stability...", "MnuCurvesStability");
    MnuCurvesSection = add(curves, "S&ection...", "MnuCurvesSection");

    MnuTools = menuBar()->addMenu("&Tools");
    MnuTools->setObjectName("MnuTools");
    MnuToolsZCGfromRMPD = add(MnuTools, "&ZCG from RMPD...", "MnuToolsZCGfromRMPD");
    // A double ampersand shows as a single one; the single "&" before the F marks the access key.
    MnuToolsFreeboards = add(MnuTools, "Sink && Trim from &Freeboards...", "MnuToolsFreeboards");
    MnuToolsDrafts = add(MnuTools, "Sink && Trim from &Drafts...", "MnuToolsDrafts");
    // The state is worked out when the menu opens, so a change of heel, tab or mode needs no call
    // of its own.
    connect(MnuTools, &QMenu::aboutToShow, this, [this] { ToolsEnabling(); });

    QMenu *help = menuBar()->addMenu("&Help");
    help->setObjectName("MnuHelp");
    QAction *topics = add(help, "&Help Topics", "MnuHelpTopics");
    topics->setShortcut(QKeySequence("F1"));
    help->addSeparator();
    add(help, "&About Flotan", "MnuHelpAbout");

    connect(MnuFileOpen, &QAction::triggered, this, [this] { FileOpen(); });
    connect(MnuFileSave, &QAction::triggered, this, [this] { SaveSettings(); });
    connect(MnuFileSaveAs, &QAction::triggered, this, [this] { SaveSettingsAs(); });
    connect(MnuFileExit, &QAction::triggered, this, [this] { ExitFlotan(); });
    // Must follow the creation of the menu actions; it is handed the whole window.
    ConnectDialogCommands(*this);
    connect(topics, &QAction::triggered, this, [this] { ShowHelpTopics(this); });
    ConnectReportCommands(*this);
    // The result windows' background colour comes from the one chooser.
    SetBackgroundChooser([](QWidget *owner) {
        // The chooser starts from index 15. A false answer is passed on as -1, which leaves every
        // index from 0 upwards free as a result.
        int16_t index = 15;
        return ChooseGraphBackground(owner, index) ? int(index) : -1;
    });
}

void MainForm::BuildToolbar() {
    QToolBar *bar = addToolBar("Toolbar1");
    bar->setObjectName("Toolbar1");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Button {
        const char *key;
        const char *text;
        const char *tip;
        // The menu action that the button stands for.
        QAction *command;
    };
    auto button = [&](const Button &b) {
        QAction *a = bar->addAction(b.text);
        a->setObjectName(QString("Toolbar1_") + b.key);
        a->setToolTip(b.tip);
        // Kept by key, so that other code can reach a button; TabSwitched uses "Print" to switch
        // it on and off.
        ToolbarButtons[b.key] = a;
        // The button sets off the menu action instead of a handler of its own, so menu, shortcut
        // and toolbar run the same code. Triggering a disabled action does nothing, so a disabled
        // menu entry also blocks its button.
        connect(a, &QAction::triggered, b.command, &QAction::trigger);
    };
    bar->addSeparator();
    button({"OpenFile", "Open", "Open an offset or settings file", MnuFileOpen});
    button({"SaveFile", "Save", "Save settings file", MnuFileSave});
    bar->addSeparator();
    auto *lbl = new QLabel(" ID ");
    lbl->setObjectName("LblID");
    lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(lbl);
    IDMsg = new QLineEdit;
    IDMsg->setObjectName("IDMsg");
    IDMsg->setToolTip("Identifying message");
    // The box takes the toolbar's free width (at most 320 pixels), so that
    // every button still fits at the window's smallest size.
    IDMsg->setMinimumWidth(160);
    IDMsg->setMaximumWidth(320);
    // Expanding makes the box take the free width between the two limits set above.
    IDMsg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(IDMsg);
    bar->addSeparator();
    button({"Print", "Print", "Print data", MnuFilePrint});
    bar->addSeparator();
    button({"Units", "Units", "Edit units", MnuEditUnits});
    button({"Orientation", "Orient", "Edit orientation", MnuEditOrientation});
    button({"CritPts", "CritPts", "Edit critical points", MnuEditCritPts});
    bar->addSeparator();
    button({"FormCurves", "Form", "View curves of form", MnuCurvesForm});
    button({"StabilityCurve", "Stab", "View stability curve", MnuCurvesStability});
    button({"SectionAreaCurve", "Sect", "View section area curve", MnuCurvesSection});
}

// Works in two steps: first all labels, boxes, sliders, views and buttons are made without a
// parent, then they are placed in a grid of five rows and five columns. Adding them to the layouts
// gives them their parents.
QWidget *MainForm::BuildOffsetsViewTab() {
    auto *page = new QWidget;
    page->setObjectName("OffsetsViewPage");
    auto *g = new QGridLayout(page);
    g->setContentsMargins(4, 4, 4, 4);
    g->setSpacing(1);

    // Sliders and boxes of the seven inputs.
    for (int i = 0; i < kInputCount; ++i) {
        Panels[size_t(i)] = Panel(kPanelNames[i]);
        BoxLabels[size_t(i)] = new QLabel(kLabelCaptions[i]);
        BoxLabels[size_t(i)]->setObjectName(kLabelNames[i]);
        Boxes[size_t(i)] = new NumberBox(*this, Input(i), TabOffsetsView, nullptr);
        Boxes[size_t(i)]->setObjectName(QString("Txt") + kInputNames[i]);
        // Room for the longest text of the box's mask and a sign.
        FitBox(Boxes[size_t(i)], i == int(Input::Displ) ? 12 : i == int(Input::Heel) ? 8 : 9);
        // The last input, the displacement, has a box but no slider, so its place in Sliders is
        // not filled here.
        if (i < 6) {
            const bool vertical = i == int(Input::Sink) || i == int(Input::Trim) || i == int(Input::ZCG);
            auto *s = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal);
            s->setObjectName(QString("Sldr") + kInputNames[i]);
            // The minimum of a vertical slider is at its top.
            if (vertical) s->setInvertedAppearance(true);
            s->setTickPosition(QSlider::TicksBothSides);
            s->setToolTip(QString("Adjusts ") + kLabelCaptions[i]);
            Sliders[size_t(i)] = s;
            const Input in = Input(i);
            // This signal comes from the user's actions, not from setValue, so positions set by
            // the program do not come back as input. When it is emitted the slider's position is
            // already new but its value is not, hence sliderPosition.
            connect(s, &QSlider::actionTriggered, this, [this, s, in](int) {
                if (s->isEnabled()) SliderMoved(in, s->sliderPosition());
            });
            // While the slider moves, SliderMoved gets each position; the watcher applies the
            // input at the release. The slider is passed as parent and so owns the watcher.
            s->installEventFilter(new SliderWatcher(*this, in, s));
        }
    }

    // Lays out the panel of one input: label, then slider or empty space, then box. It gives the
    // panel its layout, so it must be called once per input. The vertical sliders stand in narrow
    // panels beside the views, and their inputs pass false.
    auto hpanel = [&](Input in, bool withSlider) {
        QFrame *p = Panels[size_t(in)];
        auto *l = new QHBoxLayout(p);
        l->setContentsMargins(4, 1, 4, 1);
        l->addWidget(BoxLabels[size_t(in)]);
        if (withSlider)
            l->addWidget(Sliders[size_t(in)], 1);
        else
            l->addStretch(1);
        l->addWidget(Boxes[size_t(in)]);
        return p;
    };

    // The three views.
    Views[0] = new HullView(*this, ViewCode::Profile, nullptr);
    Views[0]->setObjectName("ProfilePicture");
    Views[1] = new HullView(*this, ViewCode::Plan, nullptr);
    Views[1]->setObjectName("PlanPicture");
    Views[2] = new HullView(*this, ViewCode::Body, nullptr);
    Views[2]->setObjectName("BodyPicture");
    for (HullView *v : Views)
        v->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    BtnTop = ViewButton("BtnTop", "Top");
    BtnBottom = ViewButton("BtnBottom", "Btm");
    BtnBottom->setToolTip("Plan seen from below");
    BtnTop->setToolTip("Plan seen from above");
    BtnPort = ViewButton("BtnPort", "Port");
    BtnStarbd = ViewButton("BtnStarbd", "Starbd");
    BtnStern = ViewButton("BtnStern", "Stern");
    BtnBow = ViewButton("BtnBow", "Bow");
    // Each pair gets its own exclusive group, so pressing one button raises its partner, and a
    // pressed button cannot be raised by clicking it again.
    for (auto pair :
         {std::pair{BtnTop, BtnBottom}, std::pair{BtnPort, BtnStarbd}, std::pair{BtnStern, BtnBow}}) {
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }
    for (QToolButton *b : {BtnTop, BtnBottom, BtnPort, BtnStarbd, BtnStern, BtnBow})
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            // Changing a pair emits toggled twice, once for the button that goes up and once for
            // the one that goes down. Passing on only the latter gives one call per change.
            if (down) ViewButtonPressed(b);
        });

    // Row 0: XCG over the plan view, heel over the body view.
    g->addWidget(hpanel(Input::XCG, true), 0, 0, 1, 3);
    g->addWidget(hpanel(Input::Heel, true), 0, 3, 1, 2);
    // Rows 1 and 2: the plan view with its buttons; YCG, then the body view.
    QFrame *p3 = Panel("SSPanel3");
    p3->setFixedWidth(33);
    {
        auto *l = new QVBoxLayout(p3);
        l->setContentsMargins(2, 4, 2, 4);
        l->addWidget(BtnTop, 1);
        l->addSpacing(6);
        l->addWidget(BtnBottom, 1);
        BtnTop->setFixedWidth(28);
        BtnBottom->setFixedWidth(28);
    }
    g->addWidget(p3, 1, 0, 2, 1);
    g->addWidget(Views[1], 1, 1, 2, 1);
    QFrame *p7 = Panel("SSPanel7");
    p7->setFixedWidth(35);
    // An empty strip that fills the column between the plan and body views; the sink slider stands
    // in the same column one row below.
    g->addWidget(p7, 1, 2, 2, 1);
    g->addWidget(hpanel(Input::YCG, true), 1, 3, 1, 2);
    // The body view spans rows 2 and 3 and so begins below the YCG panel, while the plan view
    // begins beside it in row 1.
    g->addWidget(Views[2], 2, 3, 2, 1);
    QFrame *p10 = Panel("SSPanel10");
    p10->setFixedWidth(35);
    {
        auto *l = new QVBoxLayout(p10);
        l->setContentsMargins(1, 9, 1, 3);
        l->addWidget(Sliders[size_t(Input::ZCG)], 0, Qt::AlignHCenter);
    }
    // The ZCG slider covers the same two rows as the body view it stands next to.
    g->addWidget(p10, 2, 4, 2, 1);
    // Row 3: trim slider, profile view, sink slider.
    QFrame *p1 = Panel("SSPanel1");
    p1->setFixedWidth(33);
    {
        auto *l = new QVBoxLayout(p1);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(Sliders[size_t(Input::Trim)], 0, Qt::AlignHCenter);
    }
    // Column 0 holds the plan buttons above and the trim slider here, both in panels 33 pixels
    // wide, so the two views in column 1 line up.
    g->addWidget(p1, 3, 0);
    g->addWidget(Views[0], 3, 1);
    QFrame *p6 = Panel("SSPanel6");
    p6->setFixedWidth(35);
    {
        auto *l = new QVBoxLayout(p6);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(Sliders[size_t(Input::Sink)], 0, Qt::AlignHCenter);
    }
    g->addWidget(p6, 3, 2);
    // Row 4: the boxes of trim, displacement and sink with the side
    // buttons; under the body view the end buttons and ZCG.
    auto *bottomLeft = new QHBoxLayout;
    bottomLeft->setSpacing(1);
    bottomLeft->addWidget(hpanel(Input::Trim, false));
    bottomLeft->addWidget(hpanel(Input::Displ, false), 1);
    QFrame *p4 = Panel("SSPanel4");
    {
        auto *l = new QHBoxLayout(p4);
        l->setContentsMargins(4, 1, 4, 1);
        l->addWidget(BtnPort);
        l->addWidget(BtnStarbd);
    }
    bottomLeft->addWidget(p4, 1);
    // Sink and trim show only label and box here, since their sliders stand at the two sides of
    // the profile view above.
    bottomLeft->addWidget(hpanel(Input::Sink, false));
    g->addLayout(bottomLeft, 4, 0, 1, 3);
    auto *bottomRight = new QHBoxLayout;
    bottomRight->setSpacing(1);
    QFrame *p8 = Panel("SSPanel8");
    {
        auto *l = new QHBoxLayout(p8);
        l->setContentsMargins(4, 1, 4, 1);
        l->addWidget(BtnStern);
        l->addWidget(BtnBow);
    }
    bottomRight->addWidget(p8, 1);
    bottomRight->addWidget(hpanel(Input::ZCG, false));
    g->addLayout(bottomRight, 4, 3, 1, 2);

    // The plan and profile views share the height growth half and half,
    // and the widths keep the design proportion of 6180 to 3885.
    g->setRowStretch(2, 1);
    g->setRowStretch(3, 1);
    // The stretches add up to 10065, so column 1 gets about 61 percent of the width to share out
    // and column 3 about 39.
    g->setColumnStretch(1, 6180);
    g->setColumnStretch(3, 3885);
    return page;
}

// Small helpers build the frames, and each appends its rows in the order of the calls. The inputs
// here are second boxes for the same quantities as on the Offsets View tab; results are read-only
// labels reached by name through Result.
QWidget *MainForm::BuildHydrostaticsTab() {
    auto *page = new QWidget;
    page->setObjectName("HydrostaticsPage");
    auto *grid = new QGridLayout(page);
    // Narrow margins and close rows, so that the whole page shows in the
    // window at its start size.
    grid->setContentsMargins(6, 6, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    // Every frame made here has a grid layout, and the casts in the helpers below depend on that.
    auto frame = [](const char *name, const char *caption) {
        auto *f = new QGroupBox(caption);
        f->setObjectName(name);
        auto *l = new QGridLayout(f);
        l->setContentsMargins(6, 2, 6, 4);
        l->setVerticalSpacing(0);
        l->setHorizontalSpacing(6);
        return f;
    };
    auto row = [](QGroupBox *f, const QString &caption, QWidget *value) {
        auto *l = static_cast<QGridLayout *>(f->layout());
        // rowCount is the first unused row once the grid has content, so each call lands below the
        // one before. An empty grid already counts one row, so row 0 stays empty.
        const int r = l->rowCount();
        l->addWidget(new QLabel(caption), r, 0);
        l->addWidget(value, r, 1);
    };
    // A heading over the rows that follow it, across the frame, so that
    // its length leaves the caption column narrow.
    auto heading = [](QGroupBox *f, const QString &caption) {
        auto *l = static_cast<QGridLayout *>(f->layout());
        // A column span of -1 reaches to the last column of the frame, whether it has two or
        // three.
        l->addWidget(new QLabel(caption), l->rowCount(), 0, 1, -1);
    };
    QFont mono("DejaVu Sans Mono");
    // The hint lets Qt choose another fixed-width font where the named one is not installed; the
    // widths counted in digits rely on that.
    mono.setStyleHint(QFont::Monospace);
    // A result label keeps room for its number at the mask's length, so
    // that the frames stand still while values of that length change; a
    // longer text (many digits, a long unit) widens it to show whole, and
    // the page scrolls only when the window cannot hold that.
    auto result = [&](const char *name, int chars) {
        // Turns a length in characters into pixels: 10 reserves the width of ten zeros in the same
        // font the label gets below.
        auto *l = new ResultLabel(QFontMetrics(mono).horizontalAdvance(QString(chars, QLatin1Char('0'))));
        l->setObjectName(name);
        l->setFont(mono);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The name is the key for Result and must be unique on both result tabs, which share this
        // map; a second label of the same name would replace the first.
        results_[name] = l;
        return l;
    };
    // Makes the second box of an input with its caption and unit, stored under the same index as
    // the first tab's box. The suffix "2" keeps the object names apart.
    auto twin = [&](Input in, const char *caption, const char *unitName, const char *unit) {
        const int i = int(in);
        Boxes2[size_t(i)] = new NumberBox(*this, in, TabHydrostatics, nullptr);
        Boxes2[size_t(i)]->setObjectName(QString("Txt") + kInputNames[i] + "2");
        FitBox(Boxes2[size_t(i)], in == Input::Displ ? 12 : 11);
        BoxLabels2[size_t(i)] = new QLabel(caption);
        BoxLabels2[size_t(i)]->setObjectName(QString(kLabelNames[i]) + "2");
        auto *u = new QLabel(unit);
        // The degree rows pass no name, as their unit is fixed text.
        if (unitName) u->setObjectName(unitName);
        // Room for the longest unit text expected here, so that a change from a short unit to a
        // long one does not move the boxes.
        u->setMinimumWidth(u->fontMetrics().horizontalAdvance(QStringLiteral("mm^3")));
        UnitLabels[size_t(i)] = u;
        return std::tuple{BoxLabels2[size_t(i)], Boxes2[size_t(i)], u};
    };
    auto twinRow = [&](QGroupBox *f, Input in, const char *caption, const char *unitName, const char *unit) {
        // All three widgets go into one new row; rowCount is read before the first is added, since
        // adding it would raise the count.
        auto [l, b, u] = twin(in, caption, unitName, unit);
        auto *gl = static_cast<QGridLayout *>(f->layout());
        const int r = gl->rowCount();
        gl->addWidget(l, r, 0);
        gl->addWidget(b, r, 1);
        gl->addWidget(u, r, 2);
    };

    QGroupBox *position = frame("Frame1", "Position");
    twinRow(position, Input::Sink, "Sink", "LblSinkUnits", "");
    twinRow(position, Input::Trim, "Trim", nullptr, "deg");
    twinRow(position, Input::Heel, "Heel", nullptr, "deg");
    QGroupBox *cg = frame("Frame3", "Center of Gravity");
    twinRow(cg, Input::XCG, "X", "LblXCGUnits", "");
    twinRow(cg, Input::YCG, "Y", "LblYCGUnits", "");
    twinRow(cg, Input::ZCG, "Z", "LblZCGUnits", "");
    QGroupBox *coeff = frame("Frame8", "Coefficients");
    row(coeff, "Waterplane", result("LblWaterplaneCoeff", 10));
    row(coeff, "Prismatic", result("LblPrismaticCoeff", 10));
    row(coeff, "Block", result("LblBlockCoeff", 10));
    row(coeff, "Midsection", result("LblMidsectionCoeff", 10));
    row(coeff, "Disp/L", result("LblDisplLength", 10));

    FrameInitial = frame("Frame9", "Initial Stability");
    {
        // These two frames have three columns, so they are filled by fixed row and column instead
        // of through the row helper.
        auto *l = static_cast<QGridLayout *>(FrameInitial->layout());
        l->addWidget(new QLabel("Transverse"), 0, 1, Qt::AlignRight);
        l->addWidget(new QLabel("Longitudinal"), 0, 2, Qt::AlignRight);
        l->addWidget(new QLabel("Moment of Inertia"), 1, 0);
        l->addWidget(result("LblInertiaMomT", 11), 1, 1);
        l->addWidget(result("LblInertiaMomL", 12), 1, 2);
        l->addWidget(new QLabel("Metacentric Height"), 2, 0);
        l->addWidget(result("LblGMT", 12), 2, 1);
        l->addWidget(result("LblGML", 13), 2, 2);
        // On two lines, so that the values of a big hull have room.
        l->addWidget(new QLabel("Righting Moment\nper deg"), 3, 0);
        l->addWidget(result("LblRMPDT", 11), 3, 1);
        l->addWidget(result("LblRMPDL", 12), 3, 2);
    }
    FrameHeeled = frame("Frame10", "Heeled Stability");
    {
        auto *l = static_cast<QGridLayout *>(FrameHeeled->layout());
        l->addWidget(new QLabel("Transverse"), 0, 1, Qt::AlignRight);
        l->addWidget(new QLabel("Longitudinal"), 0, 2, Qt::AlignRight);
        l->addWidget(new QLabel("Righting Arm"), 1, 0);
        l->addWidget(result("LblRAT", 12), 1, 1);
        l->addWidget(result("LblRAL", 13), 1, 2);
        l->addWidget(new QLabel("Righting Moment"), 2, 0);
        l->addWidget(result("LblRMT", 11), 2, 1);
        l->addWidget(result("LblRML", 12), 2, 2);
    }

    QGroupBox *displ = frame("Frame5", "Displacement");
    // The displacement is an input, so it gets a box with a unit, while the rows below it in this
    // frame are results.
    twinRow(displ, Input::Displ, "Displ't", "LblDispUnits", "");
    row(displ, "Volume", result("LblVolume", 11));
    row(displ, "LCB (%WL)", result("LblLCB", 11));
    heading(displ, "Center of Buoyancy");
    row(displ, "X", result("LblXCB", 10));
    row(displ, "Y", result("LblYCB", 10));
    row(displ, "Z", result("LblZCB", 10));
    QGroupBox *dims = frame("Frame4", "Dimensions");
    row(dims, "WL Length", result("LblWLLength", 10));
    row(dims, "WL Fwd X", result("LblWLFwdX", 10));
    row(dims, "WL Aft X", result("LblWLAftX", 10));
    row(dims, "WL Beam", result("LblWLBeam", 10));
    row(dims, "Draft", result("LblDraft", 10));
    QGroupBox *wp = frame("Frame6", "Waterplane");
    row(wp, "W.P. Area", result("LblWPArea", 11));
    row(wp, "LCF (%WL)", result("LblLCF", 12));
    heading(wp, "Center of Flotation");
    row(wp, "X", result("LblXCF", 10));
    row(wp, "Y", result("LblYCF", 10));
    row(wp, "Z", result("LblZCF", 10));
    QGroupBox *specWeight = frame("Frame2", "Specific Weight");
    static_cast<QGridLayout *>(specWeight->layout())->addWidget(result("LblSpecWt", 13), 0, 0);
    QGroupBox *crit = frame("Frame11", "Critical Points");
    {
        auto *l = static_cast<QGridLayout *>(crit->layout());
        l->addWidget(new QLabel("Height"), 0, 1, Qt::AlignRight);
        // Six pairs of labels, name and height, one row down because row 0 holds the heading. They
        // start empty.
        for (int i = 0; i < 6; ++i) {
            LblCritPt[size_t(i)] = new QLabel;
            LblCritPt[size_t(i)]->setObjectName(QString("LblCritPt%1").arg(i));
            LblCritPtHt[size_t(i)] = new QLabel;
            LblCritPtHt[size_t(i)]->setObjectName(QString("LblCritPtHt%1").arg(i));
            LblCritPtHt[size_t(i)]->setFont(mono);
            LblCritPtHt[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->addWidget(LblCritPt[size_t(i)], i + 1, 0);
            l->addWidget(LblCritPtHt[size_t(i)], i + 1, 1);
        }
    }
    QGroupBox *ws = frame("Frame7", "Wetted Surface");
    row(ws, "W.S. Area", result("LblWSArea", 11));
    heading(ws, "Center of W.S. Area");
    row(ws, "X", result("LblXWS", 10));
    row(ws, "Y", result("LblYWS", 10));
    row(ws, "Z", result("LblZWS", 10));

    // Four columns: the inputs and coefficients; displacement and
    // dimensions; waterplane and specific weight; wetted surface. The
    // critical points lie across the last two under the specific weight,
    // the stability frames across the first two under the coefficients.
    grid->addWidget(position, 0, 0);
    grid->addWidget(cg, 1, 0);
    grid->addWidget(coeff, 2, 0, 2, 1);
    grid->addWidget(displ, 0, 1, 2, 1);
    grid->addWidget(dims, 2, 1, 2, 1);
    grid->addWidget(wp, 0, 2, 2, 1);
    grid->addWidget(specWeight, 2, 2);
    grid->addWidget(ws, 0, 3, 2, 1);
    grid->addWidget(crit, 3, 2, 2, 2);
    // The two stability frames share one place.
    grid->addWidget(FrameInitial, 4, 0, 1, 2);
    // Same cell as the frame for initial stability, so only one of the two may be visible at a
    // time.
    grid->addWidget(FrameHeeled, 4, 0, 1, 2);
    // Why some values show a dash: they have no answer at this position.
    auto *noValue = new QLabel;
    noValue->setObjectName("LblNoValue");
    noValue->setWordWrap(true);
    // Stored with the results so that it can be found by name, though it is a plain wrapping label
    // without a reserve.
    results_["LblNoValue"] = noValue;
    grid->addWidget(noValue, 5, 0, 1, 4);
    // The empty row below the last one takes all spare height, which keeps the frames together at
    // the top.
    grid->setRowStretch(6, 1);
    // The page starts with the frame for initial stability on show.
    FrameHeeled->setVisible(false);
    return page;
}

QWidget *MainForm::BuildSectionDataTab() {
    auto *page = new QWidget;
    page->setObjectName("SectionDataPage");
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(24, 24, 24, 12);
    SectionList = new QTreeWidget;
    SectionList->setObjectName("SectionList");
    SectionList->setRootIsDecorated(false);
    // CopyTable and SortSectionList use the same fixed count of eight; a new column must be added
    // there and to the captions as well.
    SectionList->setColumnCount(8);
    SectionList->setHeaderLabels(
        {"Section", "X-Position", "Delta-X", "Area", "Y-Center", "Z-Center", "Girth", "Width"});
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    SectionList->setFont(mono);
    // Each column as wide as its caption (with room for the sort mark) or
    // its ten-character values, whichever is wider; the list asks for
    // room for all eight.
    {
        const QFontMetrics fm(mono);
        // Eleven digits: the ten characters of a value and one to spare.
        const int value = fm.horizontalAdvance(QString(11, QLatin1Char('0')));
        int total = 0;
        for (int c = 0; c < 8; ++c) {
            // With digits 8 pixels wide, value is 88. "X-Position" needs 80 + 28 = 108 and sets
            // its column's width, while "Area" needs only 32 + 28 = 60, so 88 applies.
            const int w = std::max(value, fm.horizontalAdvance(SectionList->headerItem()->text(c)) + 28);
            SectionList->header()->resizeSection(c, w);
            total += w;
        }
        // Besides the columns the list needs both frame edges and the vertical scroll bar; without
        // that room a long list would also get a horizontal bar.
        SectionList->setMinimumWidth(total + 2 * SectionList->frameWidth() +
                                     SectionList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    }
    // The header reports clicks only when its sections are clickable. The list's own automatic
    // sorting is not switched on here; a click goes through SortSectionList, which keeps the
    // direction of each column.
    SectionList->header()->setSectionsClickable(true);
    SectionList->header()->setSortIndicatorShown(true);
    connect(SectionList->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortSectionList(c); });
    l->addWidget(SectionList, 1);
    auto *copy = new QPushButton("Copy Table");
    copy->setObjectName("CmdCopy");
    CmdCopy = copy;
    connect(copy, &QPushButton::clicked, this, [this] { CopyTable(); });
    auto *units = new QLabel;
    units->setObjectName("LblSectionUnits");
    // Shares the map with the Hydrostatics results, so Result finds this label too.
    results_["LblSectionUnits"] = units;
    auto *row = new QHBoxLayout;
    row->addWidget(copy);
    row->addSpacing(24);
    row->addWidget(units);
    row->addStretch(1);
    l->addLayout(row);
    return page;
}

// Handles closing by the window's own controls. The folder is stored even when the user then
// cancels at the save question.
void MainForm::closeEvent(QCloseEvent *e) {
    // The default folder is stored on every way out.
    prefs::SaveDefaultPath(DefaultPath);
    // ExitFlotan has already run and the question has been answered, so the window closes without
    // asking again.
    if (exiting_) {
        e->accept();
        return;
    }
    // Ignoring the event keeps the window open after a cancelled question or a failed save.
    if (!ExitFlotan()) {
        e->ignore();
        return;
    }
    e->accept();
}

} // namespace flotan
