// The top-level windows of a process on the test's X server, read with
// the X utilities: what a user would see come and go.
#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The top-level windows {id, title} of process pid on the X server. A
// window counts only when its _NET_WM_PID names this process (the test's
// own windows are on the same server).
inline QList<QPair<QString, QString>> TopWindows(qint64 pid) {
    QProcess x;
    x.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!x.waitForFinished(30000)) ADD_FAILURE() << "xwininfo did not answer within 30 s";
    QList<QPair<QString, QString>> windows;
    const QByteArray own = "_NET_WM_PID(CARDINAL) = " + QByteArray::number(pid);
    for (const QString &line : QString::fromLocal8Bit(x.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1Char('"'))) continue;
        const QString id = line.trimmed().section(QLatin1Char(' '), 0, 0);
        QProcess prop;
        prop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")});
        if (!prop.waitForFinished(30000)) ADD_FAILURE() << "xprop did not answer within 30 s";
        if (prop.readAllStandardOutput().trimmed() == own)
            windows.append({id, line.section(QLatin1Char('"'), 1, 1)});
    }
    return windows;
}

// Their titles.
inline QStringList TopWindowTitles(qint64 pid) {
    QStringList titles;
    for (const auto &w : TopWindows(pid))
        titles << w.second;
    return titles;
}
