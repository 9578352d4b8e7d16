// The main toolbar, the Create palette and the floating camera palette.
// The buttons of the main toolbar and of the camera palette are rows of a
// fixed table of 68 commands, chosen by lists of row numbers in the
// profile; the Create palette's eleven buttons each pop up a submenu of
// the Create menu.
#pragma once

#include <QString>
#include <QDialog>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QGridLayout;
class QListWidget;
class QIcon;
class QMenuBar;
namespace platform {
class Profile;
}

struct ToolbarRow {
    int command; // 0: separator
    const char *text;
};
// The 68 rows (0 and 67 are separators).
const std::vector<ToolbarRow> &ToolbarTable();
// The 72 commands whose pictures the main toolbar carries, in order.
const std::vector<int> &MainToolbarCommands();
// The picture of a command (16 x 15), drawn.
QIcon CommandIcon(int command);

// Reads a button list ("Entries" of the section); false (after its
// message) when the list is empty.
bool ReadButtonList(const platform::Profile &profile, const QString &section, const QString &defaultText,
                    const QString &label, std::vector<int> &list);

// A bar whose layout the user can change; its layout is kept in the
// registry under its name.
class CVZFToolBar : public QToolBar {
    Q_OBJECT
public:
    CVZFToolBar(const QString &name, const QString &caption, QWidget *parent = nullptr);
    const QString &Name() const { return m_name; }
    // The commands of the buttons shown, 0 for a separator.
    std::vector<int> Layout() const;
    void SaveLayout() const;
    // False when no layout is saved.
    bool RestoreLayout();
    // Gives the bar one button per entry (command 0: a separator).
    void SetButtons(const std::vector<int> &commands);
    // The action of a command's button (null when the bar has none).
    QAction *ActionOf(int command) const;
    std::function<void(int)> onCommand;
    std::function<QString(int)> textOf;
    // The buttons the customisation offers (as loaded), in order.
    std::vector<int> m_savedButtons;
    // The customisation dialog: the layout is saved when it opens, and its
    // Reset goes back to that layout.
    void OnCustomize();

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    QString m_name;
};

// The toolbar's customisation dialog: the buttons offered, the bar's
// buttons in order, and Add, Remove, Move Up, Move Down, Separator, Reset.
class CToolbarCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CToolbarCustomizeDlg(CVZFToolBar *bar, QWidget *parent = nullptr);
    QListWidget *Available() const { return m_available; }
    QListWidget *Current() const { return m_current; }

private:
    void Apply();
    void Fill(const std::vector<int> &layout);
    CVZFToolBar *m_bar;
    QListWidget *m_available, *m_current;
};

// The floating camera palette: a grid of buttons in a fixed number of
// columns.
class CPaletteBar : public QWidget {
    Q_OBJECT
public:
    explicit CPaletteBar(QWidget *parent = nullptr);
    void SetButtons(const std::vector<int> &rows, int columns);
    std::vector<QAction *> Actions() const { return m_actions; }
    std::function<void(int)> onCommand;
    // The user closed the palette (its close button).
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent *e) override;
    // The prompt of the button under the mouse goes to the main window's
    // status bar (the palette is a window of its own).
    bool event(QEvent *e) override;

private:
    QGridLayout *m_grid;
    std::vector<QAction *> m_actions;
};

// The Create palette's buttons: identifier, picture text, submenu path of
// the Create menu ("&Create/Curve"), and whether the first item is left
// out (the surface button leaves the Lofted Surface submenu out).
struct CreatePaletteButton {
    int id;
    const char *text;
    const char *menu;
    bool dropLoftedSubmenu;
};
const std::vector<CreatePaletteButton> &CreatePaletteButtons();
