// The main frame's menus: built from the menu table, every item a command
// of the command table whose window-side handler the frame binds while it
// lives.
#include "app/main_frame.h"
#include "commands/command_table.h"

#include "support/fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

class MainFrameTest : public CorviewFixture {};

QList<QAction *> AllItems(QMenuBar *bar) {
    QList<QAction *> items;
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator())
                items << a;
        }
    };
    for (QAction *a : bar->actions())
        if (a->menu()) walk(a->menu());
    return items;
}

TEST_F(MainFrameTest, MenusAreTheMenuTableAndRunTheCommandTable) {
    StartApp();
    CMainFrame *frame = app->CreateMainFrame();
    const CommandTable &table = CommandTable::Program();
    const auto rows = CMainFrame::MenuItems();
    std::vector<int> commands;
    for (const auto &[path, id] : rows) {
        if (id == 0) continue; // separator
        const CommandRow *row = table.Find(id);
        ASSERT_NE(row, nullptr) << path.toStdString();
        EXPECT_TRUE(table.Bound(*row)) << path.toStdString();
        commands.push_back(id);
    }
    // One action a row, in the table's order, under its menu path.
    const QList<QAction *> items = AllItems(frame->menuBar());
    ASSERT_EQ(items.size(), static_cast<qsizetype>(commands.size()));
    EXPECT_EQ(items.front()->text(), QStringLiteral("&New"));
    EXPECT_EQ(items.front()->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    // Every window-side command has its handler while the frame lives.
    for (const CommandRow &r : table.Rows())
        EXPECT_TRUE(table.Bound(r)) << r.name;

    // Without a model the model's commands are disabled; the status-bar
    // item toggles the bar through its command.
    frame->UpdateCommandUINow();
    for (QAction *a : items) {
        if (a->text() == QLatin1String("&Save") || a->text() == QLatin1String("&Undo")) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    QAction *status = nullptr;
    for (QAction *a : items)
        if (a->text() == QLatin1String("&Status Bar")) status = a;
    ASSERT_NE(status, nullptr);
    frame->show();
    const bool shown = frame->statusBar()->isVisible();
    status->trigger();
    EXPECT_NE(frame->statusBar()->isVisible(), shown);
    CommandCall call;
    EXPECT_TRUE(table.Run(59393, call));
    EXPECT_EQ(frame->statusBar()->isVisible(), shown);

    // With the frame gone its handlers go too.
    app->ExitInstance();
    app.reset();
    for (const CommandRow &r : table.Rows())
        EXPECT_EQ(table.Bound(r), !(r.flags & kWindowSide)) << r.name;
}

} // namespace
