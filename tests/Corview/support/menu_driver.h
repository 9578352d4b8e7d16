// Finding menu items and dialog buttons by the text a user reads on them.
#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

// A menu or button text without its accelerator marks and trailing dots.
inline QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

// The action of a menu path such as "Create/Curve/BCurve" in bar; every menu
// on the way is told it is about to show, so that it fills itself. Null when
// a step of the path is missing.
inline QAction *MenuItem(QMenuBar *bar, const QString &path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QList<QAction *> actions = bar->actions();
    for (int i = 0; i < parts.size(); ++i) {
        QAction *found = nullptr;
        for (QAction *a : actions)
            if (Plain(a->text()) == parts[i]) found = a;
        if (!found) return nullptr;
        if (i + 1 == parts.size()) return found;
        if (!found->menu()) return nullptr;
        emit found->menu()->aboutToShow();
        actions = found->menu()->actions();
    }
    return nullptr;
}

// The first push button of a dialog with the given plain text, or null.
inline QPushButton *ButtonByText(QWidget *dlg, const QString &text) {
    for (QPushButton *b : dlg->findChildren<QPushButton *>())
        if (Plain(b->text()) == text) return b;
    return nullptr;
}
