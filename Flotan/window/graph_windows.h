// The result windows of the hydrostatics program: the curves of form (graph,
// form-curves table, Bonjean table), the stability curve (graph and table)
// and the section-area curve. They compute nothing: the engine's series
// fill them, and they show, copy and print what they hold.
#pragma once

#include <QDialog>

#include <array>

#include "flotan/series.h"
#include "graph_control.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace flotan {

class FormHost;

// A result table shown in a grid: row 0 of the table becomes the grid's
// heading row.
void FillGrid(QTableWidget *grid, const ResultTable &table);
// Every cell of the grid, heading row first, cells separated by a tab and
// rows by a carriage return, texts unchanged.
QString GridText(const QTableWidget *grid);
// The grid as a table of texts again (row 0 the headings).
ResultTable GridTable(const QTableWidget *grid);

// Base of the result windows: "Close" hides the window and keeps its state;
// closing from the title bar unloads it. Each showing turns to the first
// tab.
class ResultWindow : public QDialog {
public:
    ResultWindow(FormHost &form, const char *name, const QString &caption);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Runs the background chooser and gives the graph the colour chosen.
    bool ChooseBackground(GraphControl *graph);
    FormHost &form_;
    QTabWidget *tabs_ = nullptr;
};

class CurvesWindow : public ResultWindow {
public:
    explicit CurvesWindow(FormHost &form);
    void Fill(const FormCurvesResult &result);

    void PrintGraph();
    void PrintFormTable();
    void PrintBonjeanTable();
    void Copy(QTableWidget *grid);

    QPushButton *CmdOk, *CmdPrintGraph, *CmdBGColor, *CmdPrintFormTable, *CmdCopy, *CmdPrintBonjeanTable,
        *Cmd_CopyBonjeanTable;
    QTabWidget *SSTab1;
    GraphControl *Graph1;
    std::array<QLabel *, 12> GraphLabel{};
    QLabel *NoValueNote = nullptr; // under the form-curves table: why a cell is a dash
    QCheckBox *Check1;
    QTableWidget *MSFlexGrid1, *MSFlexGrid2;

private:
    void PrintTable(QTableWidget *grid, bool bonjean);
};

class StabCurveWindow : public ResultWindow {
public:
    explicit StabCurveWindow(FormHost &form);
    void Fill(const ResultTable &table);
    // Draws the graph from the table with the quantity selected.
    void DrawGraph();
    // 0 "Righting Moment", 1 "Righting Arm".
    int GraphOption() const;

    void PrintGraph();
    void PrintTable();
    void Copy();

    QPushButton *CmdOk, *CmdPrintGraph, *CmdBGColor, *CmdPrintTable, *CmdCopy;
    QTabWidget *SSTab1;
    GraphControl *Graph1;
    std::array<QRadioButton *, 2> OptStabCurve{};
    QCheckBox *ChkSymbols;
    QTableWidget *MSFlexGrid1;
};

class SectAreaCurveWindow : public ResultWindow {
public:
    explicit SectAreaCurveWindow(FormHost &form);
    void Fill(const GraphData &graph);
    void PrintGraph();

    QPushButton *CmdOk, *CmdPrintGraph, *CmdBGColor;
    GraphControl *Graph1;
};

} // namespace flotan
