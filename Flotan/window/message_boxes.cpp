/*
 * Shows a modal message box and returns only once the user dismisses it.
 */
#include "message_boxes.h"

#include <QMessageBox>

namespace flotan {

void ShowFlotanMessage(QWidget *parent, const QString &text, int icon) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), QStringLiteral("Flotan"), text, QMessageBox::Ok,
                    parent);
    box.setObjectName("FlotanMessage");
    // The result is dropped because OK is the only button.
    box.exec();
}

} // namespace flotan
