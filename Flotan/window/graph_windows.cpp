// The result windows: curves of form, stability curve, section-area curve.
#include "graph_windows.h"
#include "flotan/series.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <platform/printer.h>

#include "form_host.h"
#include "print_command.h"
#include "report_graphs.h"
#include "report_tables.h"

namespace flotan {

namespace {

// The files a printed page names in its heading.
QString PageSource(const Hull &h) {
    return SourceLine(QString::fromStdString(h.OffsetFileTitle), QString::fromStdString(h.SettingsFileTitle));
}

// Sizes of the design in twips, shown at 15 twips a pixel.
int Px(int twips) { return twips / 15; }

// The button is made without a parent; it gets its owner when the row it joins is laid out on a
// page or window. The object name is separate from the caption, which repeats: several buttons
// read "Print Table" or "Copy Table".
QPushButton *Button(const char *name, const QString &caption) {
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    // In a dialog, push buttons are auto-default unless told otherwise, and one with the focus
    // then takes over as the default. Switching that off leaves only the button marked with
    // setDefault for Enter to find in keyPressEvent.
    b->setAutoDefault(false);
    return b;
}

QTableWidget *Grid(const char *name) {
    auto *g = new QTableWidget;
    g->setObjectName(name);
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(8.25);
    g->setFont(f);
    // The text in the grid is what gets printed, copied and, for the stability curve, drawn again,
    // so the user must not be able to type over it.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

// The "Close" button "CmdOk" in a row of its own at the right of the top.
QPushButton *CloseRow(QVBoxLayout *top) {
    QPushButton *ok = Button("CmdOk", "Close");
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    top->addLayout(row);
    return ok;
}

// The pages of a result window, "SSTab1", below the close row.
QTabWidget *Pages(QVBoxLayout *top) {
    auto *tabs = new QTabWidget;
    tabs->setObjectName("SSTab1");
    top->addWidget(tabs);
    return tabs;
}

// The graph "Graph1" of the design's size (in twips) on the background kept
// in the preferences.
GraphControl *Graph(int widthTwips, int heightTwips, int background) {
    auto *g = new GraphControl;
    g->setObjectName("Graph1");
    // A minimum, so the layout may give the graph more. The design sizes are divided down by Px:
    // 11400 by 5460 twips become 760 by 364 pixels, the same size GraphControl::Picture falls back
    // to for a graph not yet laid out.
    g->setMinimumSize(Px(widthTwips), Px(heightTwips));
    // An index outside 0..15 in the preferences is clamped by the graph, so a stray stored value
    // still gives a colour of the palette.
    g->SetBackgroundIndex(background);
    return g;
}

// A row of buttons at the left, then the widgets given at the right.
QHBoxLayout *ButtonRow(std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right = {}) {
    auto *row = new QHBoxLayout;
    for (QWidget *w : left)
        row->addWidget(w);
    // The stretch takes up the spare width and so pushes the second group to the right edge; with
    // no second group it just keeps the buttons at the left.
    row->addStretch();
    for (QWidget *w : right)
        row->addWidget(w);
    return row;
}

// A data page: the grid above its print and copy buttons.
QWidget *TablePage(QTableWidget *grid, QPushButton *print, QPushButton *copy) {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    // The stretch factor 1 gives spare height to the grid, while the row of buttons keeps its own
    // height.
    l->addWidget(grid, 1);
    l->addLayout(ButtonRow({print, copy}));
    return page;
}

} // namespace

// Row 0 of the table becomes the column headings and table row r becomes grid row r - 1, so a
// table of 10 rows fills 9 grid rows. GridTable undoes this shift; the two must change together.
void FillGrid(QTableWidget *grid, const ResultTable &t) {
    // Drops the items and headings of the previous run, so that a window filled a second time
    // shows nothing left over from the first.
    grid->clear();
    grid->setColumnCount(t.Cols);
    // A table without rows has no heading row to take off, and the count must not become -1.
    grid->setRowCount(t.Rows > 0 ? t.Rows - 1 : 0);
    QStringList headings;
    for (int c = 0; c < t.Cols; ++c)
        headings << QString::fromStdString(t.Cell(0, c));
    grid->setHorizontalHeaderLabels(headings);
    for (int r = 1; r < t.Rows; ++r)
        for (int c = 0; c < t.Cols; ++c)
            grid->setItem(r - 1, c, new QTableWidgetItem(QString::fromStdString(t.Cell(r, c))));
    grid->resizeColumnsToContents();
}

// Reads the grid back into a table with the headings as row 0 again. The grid serves as the
// window's store of the results: printing, copying and drawing the stability graph start from
// here, and so see the texts as shown, at their displayed precision.
ResultTable GridTable(const QTableWidget *grid) {
    ResultTable t;
    t.Resize(grid->rowCount() + 1, grid->columnCount());
    for (int c = 0; c < t.Cols; ++c) {
        const QTableWidgetItem *h = grid->horizontalHeaderItem(c);
        // A heading or cell that was never set has no item in the grid; it is read as an empty
        // text.
        t.Cell(0, c) = h ? h->text().toStdString() : std::string();
        for (int r = 1; r < t.Rows; ++r) {
            const QTableWidgetItem *i = grid->item(r - 1, c);
            t.Cell(r, c) = i ? i->text().toStdString() : std::string();
        }
    }
    return t;
}

// Gives the headings and all rows with a tab between cells and a carriage return between rows, and
// neither at the end. Headings A and B over the values 1 and 2 give A, tab, B, return, 1, tab, 2.
QString GridText(const QTableWidget *grid) {
    const ResultTable t = GridTable(grid);
    QString text;
    for (int r = 0; r < t.Rows; ++r) {
        if (r > 0) text += QChar(13);
        for (int c = 0; c < t.Cols; ++c) {
            if (c > 0) text += QChar(9);
            text += QString::fromStdString(t.Cell(r, c));
        }
    }
    return text;
}

// ---- Common ------------------------------------------------------------------

ResultWindow::ResultWindow(FormHost &form, const char *name, const QString &caption)
    : QDialog(form.Window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(name);
    setWindowTitle(caption);
    // While a result window is open the user cannot edit the main window. The print commands rely
    // on the form for the hull's values and the identification text, which they read when the
    // button is pressed, not when the results were filled in.
    setModal(true);
}

// Each showing starts at the first page, also when the window was only hidden by its Close button
// and comes back with its old page selected. The section-area window has no pages and leaves tabs_
// unset, hence the test.
void ResultWindow::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (tabs_) tabs_->setCurrentIndex(0);
}

void ResultWindow::closeEvent(QCloseEvent *e) {
    // Closing from the title bar unloads the window: the next run starts
    // from the stored settings again.
    QDialog::closeEvent(e);
    // Deletion waits for the event loop, since the window is still handling its own event here. A
    // pointer kept to the window is dead after that, whereas the Close button only hides the
    // window and leaves it usable with its settings.
    deleteLater();
}

void ResultWindow::keyPressEvent(QKeyEvent *e) {
    // The windows have no cancel button: Esc does nothing.
    if (e->key() == Qt::Key_Escape) {
        // Passed on to QDialog, the key would reject the dialog and so close it.
        e->accept();
        return;
    }
    // Enter presses the window's default button also while the page that
    // holds it is not showing (the dialog's own rule asks for a visible
    // one). A button with the focus has taken its Enter before this.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The search goes by the default flag alone and covers all pages. In the curves window it
        // finds the print button of the Bonjean page, in the other two the Close button.
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->isDefault()) {
                // A disabled default button is not pressed, but the key still counts as handled
                // and goes no further.
                if (b->isEnabled()) b->click();
                e->accept();
                return;
            }
    }
    QDialog::keyPressEvent(e);
}

// Returns true only when a colour was chosen and applied, so the caller can tell whether there is
// anything to store. Without an installed chooser, or when the user refuses (a negative index),
// the graph stays as it was.
bool ResultWindow::ChooseBackground(GraphControl *graph) {
    const BackgroundChooser &choose = CurrentBackgroundChooser();
    if (!choose) return false;
    const int index = choose(this);
    if (index < 0) return false;
    graph->SetBackgroundIndex(index);
    graph->Redraw();
    return true;
}

// ---- Curves of form ------------------------------------------------------------

CurvesWindow::CurvesWindow(FormHost &form) : ResultWindow(form, "Curves", "Curves of Form") {
    // Set on the window before its children are made, so they inherit it; the grids and graph
    // labels set fonts of their own.
    QFont courier("Courier New");
    courier.setPointSizeF(9.75);
    setFont(courier);
    auto *top = new QVBoxLayout(this);
    CmdOk = CloseRow(top);
    SSTab1 = Pages(top);
    tabs_ = SSTab1;

    auto *graphPage = new QWidget;
    auto *gl = new QVBoxLayout(graphPage);
    Graph1 = Graph(11400, 5460, form.prefs.FormCurvesBGColor);
    gl->addWidget(Graph1, 1);
    auto *labels = new QGridLayout;
    QFont times("Times New Roman");
    times.setPointSizeF(9.75);
    for (int i = 0; i < 12; ++i) {
        auto *l = new QLabel;
        l->setObjectName(QString("GraphLabel%1").arg(i));
        l->setFont(times);
        GraphLabel[size_t(i)] = l;
        // The twelve labels run down the columns, four to a column: label 5 goes to row 5 % 4 = 1
        // and column 5 / 4 = 1, label 11 to row 3 and column 2.
        labels->addWidget(l, i % 4, i / 4);
    }
    gl->addLayout(labels);
    CmdPrintGraph = Button("CmdPrintGraph", "Print Graph");
    CmdBGColor = Button("CmdBGColor", "Background Color");
    Check1 = new QCheckBox("Symbols");
    Check1->setObjectName("Check1");
    gl->addLayout(ButtonRow({CmdPrintGraph, CmdBGColor}, {Check1}));
    SSTab1->addTab(graphPage, "Graph");

    MSFlexGrid1 = Grid("MSFlexGrid1");
    MSFlexGrid2 = Grid("MSFlexGrid2");
    CmdPrintFormTable = Button("CmdPrintFormTable", "Print Table");
    CmdCopy = Button("CmdCopy", "Copy Table");
    CmdPrintBonjeanTable = Button("CmdPrintBonjeanTable", "Print Table");
    // This button sits on the last page, which is not showing when the window opens; Enter reaches
    // it through ResultWindow::keyPressEvent.
    CmdPrintBonjeanTable->setDefault(true);
    Cmd_CopyBonjeanTable = Button("Cmd_CopyBonjeanTable", "Copy Table");
    QWidget *formPage = TablePage(MSFlexGrid1, CmdPrintFormTable, CmdCopy);
    // Why a row shows dashes: its waterline has no answer for them.
    auto *noValue = new QLabel;
    noValue->setObjectName("LblNoValue");
    noValue->setWordWrap(true);
    // The cast holds because TablePage gives its page a QVBoxLayout. Position 1 lies between the
    // grid at 0 and the row of buttons; a change to the order in TablePage must be matched here.
    static_cast<QVBoxLayout *>(formPage->layout())->insertWidget(1, noValue);
    NoValueNote = noValue;
    SSTab1->addTab(formPage, "Curves of Form Data");
    SSTab1->addTab(TablePage(MSFlexGrid2, CmdPrintBonjeanTable, Cmd_CopyBonjeanTable), "Bonjean Curves Data");

    connect(CmdOk, &QPushButton::clicked, this, [this] { hide(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Graph1->SetLineStyle(Check1->isChecked() ? 5 : 4); });
    // Looked up once, while the window is built: a chooser installed later does not enable the
    // button of a window that already exists.
    CmdBGColor->setEnabled(static_cast<bool>(CurrentBackgroundChooser()));
    // The result is ignored, so the colour lasts as long as this window does and is not written to
    // the preferences.
    connect(CmdBGColor, &QPushButton::clicked, this, [this] { ChooseBackground(Graph1); });
    connect(CmdCopy, &QPushButton::clicked, this, [this] { Copy(MSFlexGrid1); });
    connect(Cmd_CopyBonjeanTable, &QPushButton::clicked, this, [this] { Copy(MSFlexGrid2); });
    connect(CmdPrintGraph, &QPushButton::clicked, this, [this] { PrintGraph(); });
    connect(CmdPrintFormTable, &QPushButton::clicked, this, [this] { PrintFormTable(); });
    connect(CmdPrintBonjeanTable, &QPushButton::clicked, this, [this] { PrintBonjeanTable(); });
}

void CurvesWindow::Fill(const FormCurvesResult &r) {
    FillGrid(MSFlexGrid2, r.Bonjean);
    FillGrid(MSFlexGrid1, r.FormTable);
    // A cell counts as a dash only if nothing but a single "-" follows its leading blanks: "   -"
    // counts, while "-1.25" and a blank cell do not.
    bool dashes = false;
    for (const std::string &cell : r.FormTable.Cells)
        if (cell.find_first_not_of(' ') != std::string::npos && cell.substr(cell.find_first_not_of(' ')) == "-")
            dashes = true;
    // The text is set on each filling, to nothing when there are no dashes, so a note from an
    // earlier run does not stay.
    NoValueNote->setText(dashes ? QStringLiteral("- : no value at that waterline: the hull displaces no water "
                                                 "there (no centre of buoyancy, no metacentric heights, no "
                                                 "coefficients) or does not reach it (no centre of flotation).")
                                : QString());
    Graph1->SetData(r.Graph);
    for (size_t i = 0; i < 12; ++i)
        GraphLabel[i]->setText(QString::fromStdString(r.GraphLabel[i]));
}

void CurvesWindow::Copy(QTableWidget *grid) {
    // The whole grid is copied with its headings, whatever cells are selected.
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(GridText(grid));
    grid->setCurrentCell(0, 2);
}

void CurvesWindow::PrintGraph() {
    FormGraphPrintout p;
    // The page is drawn from the data points rather than from a picture of the window; line style
    // and background are carried over so that paper matches screen.
    p.Graph = Graph1->Data();
    p.Style.Symbols = Graph1->LineStyle() == 5;
    p.Style.Background = GraphPaletteColor(Graph1->BackgroundIndex());
    p.Id = form_.IDMsg->text();
    p.Source = PageSource(form_.hull);
    p.Trim = form_.hull.Trim;
    p.ZCG = form_.hull.CG[2][0];
    p.LengthUnit = QString::fromStdString(form_.hull.LengthUnit);
    for (size_t i = 0; i < 12; ++i)
        p.Labels[i] = GraphLabel[i]->text();
    p.FontName = GraphLabel[0]->font().family();
    p.LabelSize = GraphLabel[0]->font().pointSizeF();
    // The function holds p by reference, and p lives only until this method returns, so
    // RunPrintCommand has to be done with it by then. The other print methods depend on the same.
    RunPrintCommand(this,
                    "CmdPrintGraph: ", [&](platform::PrintJob &job) { return PrintFormCurvesGraph(job, p); });
}

// Serves both data pages; the flag selects the report's layout and the command name handed to
// RunPrintCommand, and must agree with the grid passed in.
void CurvesWindow::PrintTable(QTableWidget *grid, bool bonjean) {
    FormTableReport rep = MakeFormTableReport(GridTable(grid), bonjean);
    rep.FontName = MSFlexGrid1->font().family();
    rep.Id = form_.IDMsg->text();
    rep.Source = PageSource(form_.hull);
    rep.Trim = form_.hull.Trim;
    rep.ZCG = form_.hull.CG[2][0];
    rep.LengthUnit = QString::fromStdString(form_.hull.LengthUnit);
    rep.Pens = {form_.prefs.LightLineWidth, form_.prefs.MediumLineWidth, form_.prefs.HeavyLineWidth};
    // The flotan:: in the call is needed: inside this class the plain name PrintFormTable finds
    // the member without arguments, which hides the free function.
    RunPrintCommand(this, bonjean ? "CmdPrintBonjeanTable: " : "CmdPrintFormTable: ",
                    [&](platform::PrintJob &job) { return flotan::PrintFormTable(job, rep); });
}

void CurvesWindow::PrintFormTable() { PrintTable(MSFlexGrid1, false); }
void CurvesWindow::PrintBonjeanTable() { PrintTable(MSFlexGrid2, true); }

// ---- Stability curve ----------------------------------------------------------------

StabCurveWindow::StabCurveWindow(FormHost &form) : ResultWindow(form, "StabCurve", "Stability Curve") {
    auto *top = new QVBoxLayout(this);
    CmdOk = CloseRow(top);
    CmdOk->setDefault(true);
    SSTab1 = Pages(top);
    tabs_ = SSTab1;

    auto *graphPage = new QWidget;
    auto *gl = new QVBoxLayout(graphPage);
    Graph1 = Graph(11235, 5910, form.prefs.StabCurveBGColor);
    // Used when the graph data bring no bottom title of their own.
    Graph1->SetBottomTitle("Heel Angle (degrees)");
    gl->addWidget(Graph1, 1);
    CmdPrintGraph = Button("CmdPrintGraph", "Print Graph");
    CmdBGColor = Button("CmdBGColor", "Background Color");
    OptStabCurve[0] = new QRadioButton("Righting Moment");
    OptStabCurve[0]->setObjectName("OptStabCurve0");
    OptStabCurve[0]->setChecked(true);
    OptStabCurve[1] = new QRadioButton("Righting Arm");
    OptStabCurve[1]->setObjectName("OptStabCurve1");
    ChkSymbols = new QCheckBox("Symbols");
    ChkSymbols->setObjectName("ChkSymbols");
    // Both radio buttons end up with the graph page as their parent, which is what makes them
    // exclude each other.
    gl->addLayout(ButtonRow({CmdPrintGraph, CmdBGColor, OptStabCurve[0], OptStabCurve[1]}, {ChkSymbols}));
    SSTab1->addTab(graphPage, "Graph");

    MSFlexGrid1 = Grid("MSFlexGrid1");
    CmdPrintTable = Button("CmdPrintTable", "Print Table");
    CmdCopy = Button("CmdCopy", "Copy Table");
    SSTab1->addTab(TablePage(MSFlexGrid1, CmdPrintTable, CmdCopy), "Data");

    connect(CmdOk, &QPushButton::clicked, this, [this] { hide(); });
    for (QRadioButton *o : OptStabCurve)
        connect(o, &QRadioButton::clicked, this, [this] { DrawGraph(); });
    connect(ChkSymbols, &QCheckBox::clicked, this,
            [this] { Graph1->SetLineStyle(ChkSymbols->isChecked() ? 5 : 4); });
    CmdBGColor->setEnabled(static_cast<bool>(CurrentBackgroundChooser()));
    connect(CmdBGColor, &QPushButton::clicked, this, [this] { ChooseBackground(Graph1); });
    connect(CmdCopy, &QPushButton::clicked, this, [this] { Copy(); });
    connect(CmdPrintGraph, &QPushButton::clicked, this, [this] { PrintGraph(); });
    connect(CmdPrintTable, &QPushButton::clicked, this, [this] { PrintTable(); });
}

int StabCurveWindow::GraphOption() const { return OptStabCurve[1]->isChecked() ? 1 : 0; }

void StabCurveWindow::Fill(const ResultTable &table) {
    // The grid must be filled first, because DrawGraph takes its numbers from it and not from the
    // table given here.
    FillGrid(MSFlexGrid1, table);
    DrawGraph();
}

void StabCurveWindow::DrawGraph() {
    // The engine draws the graph from the table with the option selected.
    struct OptionHost : FlotanHost {
        int option = 0;
        GraphData graph;
        int StabilityGraphOption() override { return option; }
        void DrawGraph(GraphWindow, const GraphData &g) override { graph = g; }
    } host;
    host.option = GraphOption();
    // The graph is read from the host right after this call, so the engine has to deliver it
    // before returning.
    Module1::DrawStabilityGraph(form_.hull, host, GridTable(MSFlexGrid1));
    Graph1->SetData(host.graph);
}

void StabCurveWindow::Copy() {
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(GridText(MSFlexGrid1));
    MSFlexGrid1->setCurrentCell(0, 1);
}

namespace {

// Collects what the stability pages print: the hull's inputs as they stand now, and the results as
// the grid shows them. The table's printout uses all of it, the graph's only the input lines made
// from it.
StabilityTableReport StabilityReport(FormHost &form, const QTableWidget *grid) {
    StabilityTableReport r;
    const Hull &h = form.hull;
    // The font follows the main window's section list, with a fixed choice for a form that has not
    // set that widget.
    r.FontName = form.SectionList ? form.SectionList->font().family() : QString("Courier New");
    r.Id = form.IDMsg->text();
    r.Source = PageSource(form.hull);
    r.Displ = h.Displ;
    r.SpecWt = h.SpecWt;
    for (int i = 0; i < 3; ++i)
        r.CG[i] = h.CG[i][0];
    r.LengthUnit = QString::fromStdString(h.LengthUnit);
    r.WeightUnit = QString::fromStdString(h.WeightUnit);
    r.TrimFree = h.TrimFree;
    for (size_t i = 0; i < 6; ++i)
        r.CritPtName[i] = QString::fromStdString(h.CritPtName[i]);
    const ResultTable t = GridTable(grid);
    // The heading row is included: a grid of 9 rows gives 10 here.
    r.Rows = t.Rows;
    r.Cols = t.Cols;
    for (const std::string &s : t.Cells)
        r.Cells.push_back(QString::fromStdString(s));
    r.Pens = {form.prefs.LightLineWidth, form.prefs.MediumLineWidth, form.prefs.HeavyLineWidth};
    return r;
}

} // namespace

void StabCurveWindow::PrintTable() {
    const StabilityTableReport rep = StabilityReport(form_, MSFlexGrid1);
    RunPrintCommand(
        this, "CmdPrintTable: ", [&](platform::PrintJob &job) { return PrintStabilityTable(job, rep); });
}

void StabCurveWindow::PrintGraph() {
    StabilityGraphPrintout p;
    p.Graph = Graph1->Data();
    p.Style.Symbols = Graph1->LineStyle() == 5;
    p.Style.Background = GraphPaletteColor(Graph1->BackgroundIndex());
    // Repeated for the page, since the title given to the graph control is not part of the data
    // that Data() returns.
    p.Style.BottomTitle = "Heel Angle (degrees)";
    p.Id = form_.IDMsg->text();
    p.Source = PageSource(form_.hull);
    p.Inputs = StabilityInputLines(StabilityReport(form_, MSFlexGrid1));
    RunPrintCommand(this,
                    "CmdPrintGraph: ", [&](platform::PrintJob &job) { return PrintStabilityGraph(job, p); });
}

// ---- Section-area curve ------------------------------------------------------------------

SectAreaCurveWindow::SectAreaCurveWindow(FormHost &form)
    : ResultWindow(form, "SectAreaCurve", "Section Area Curve") {
    QFont times("Times New Roman");
    times.setPointSizeF(8.25);
    setFont(times);
    auto *top = new QVBoxLayout(this);
    CmdOk = CloseRow(top);
    CmdOk->setDefault(true);
    Graph1 = Graph(8640, 5505, form.prefs.SectAreaBGColor);
    top->addWidget(Graph1, 1);
    CmdPrintGraph = Button("CmdPrintGraph", "Print Graph");
    CmdBGColor = Button("CmdBGColor", "Background Color");
    top->addLayout(ButtonRow({CmdPrintGraph, CmdBGColor}));
    connect(CmdOk, &QPushButton::clicked, this, [this] { hide(); });
    CmdBGColor->setEnabled(static_cast<bool>(CurrentBackgroundChooser()));
    connect(CmdBGColor, &QPushButton::clicked, this, [this] {
        // The colour chosen here is the one the program keeps.
        if (ChooseBackground(Graph1))
            form_.prefs.SectAreaBGColor = static_cast<int16_t>(Graph1->BackgroundIndex());
    });
    connect(CmdPrintGraph, &QPushButton::clicked, this, [this] { PrintGraph(); });
}

void SectAreaCurveWindow::Fill(const GraphData &graph) { Graph1->SetData(graph); }

void SectAreaCurveWindow::PrintGraph() {
    SectionAreaPrintout p;
    p.Graph = Graph1->Data();
    // This window has no box for symbols, so the style stays at lines only unless it is set on the
    // graph from elsewhere.
    p.Style.Symbols = Graph1->LineStyle() == 5;
    p.Style.Background = GraphPaletteColor(Graph1->BackgroundIndex());
    p.Id = form_.IDMsg->text();
    p.Source = PageSource(form_.hull);
    const Hull &h = form_.hull;
    // Sink, trim and heel are taken from the hull at the moment of printing; they are not stored
    // with the curve.
    p.Sink = h.Sink;
    p.Trim = h.Trim;
    p.Heel = h.Heel;
    p.LengthUnit = QString::fromStdString(h.LengthUnit);
    RunPrintCommand(
        this, "CmdPrintGraph: ", [&](platform::PrintJob &job) { return PrintSectionAreaGraph(job, p); });
}

} // namespace flotan
