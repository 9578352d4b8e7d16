// Message boxes of the program, titled "Flotan".
#pragma once

#include <QString>

class QWidget;

namespace flotan {

// A message box with one OK button; icon is a QMessageBox::Icon.
void ShowFlotanMessage(QWidget *parent, const QString &text, int icon);

} // namespace flotan
