// The warnings report written after a model is opened ("%vzfwarn.txt" in
// the model's folder): objects that loaded but deserve a second look.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>
#include <functional>

class CVzfDoc;

// The text of an object's warning; empty when it deserves none.
QString DescribeOpenWarning(kx_OBJ object);

// Writes the report of a model to `out` (text, "\n" line ends); the
// number of warnings. Without `all` only objects on a layer that is on and
// that are shown (or of a type that is never shown) are looked at.
int WriteOpenWarnings(QByteArray &out, kx_MODEL model, const QString &modelName, const QString &dateTime,
                      bool all);

// How the window side shows a report file to the user (a text view).
using ReportFileViewer = std::function<void(CVzfDoc *doc, const QString &title, const QString &path)>;
void SetOpenWarningsViewer(ReportFileViewer viewer);
const ReportFileViewer &GetOpenWarningsViewer();
