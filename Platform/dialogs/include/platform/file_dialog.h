// File-open and file-save prompts. Filters are pairs of a description and
// a pattern list ("*.VZ2;*.VZF"); patterns match without regard to case.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace platform {

using FileFilter = std::pair<QString, QString>;

// The chosen path, or an empty string on Cancel.
QString GetOpenFileName(QWidget *parent, const QString &title, const std::vector<FileFilter> &filters,
                        const QString &defaultExt);
QString GetSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                        const std::vector<FileFilter> &filters, const QString &defaultExt);
// Lets a test answer the prompts (title in, path or empty out).
void SetFileDialogHook(std::function<QString(const QString &title, const QString &suggested)> hook);
// True while a hook answers the prompts.
bool HasFileDialogHook();

} // namespace platform
