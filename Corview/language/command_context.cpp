#include "language/command_context.h"

#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/buffered_view.h"

const std::string &CommandContext::Word(int i) const
{
    static const std::string empty;
    return i >= 0 && i < static_cast<int>(words.size()) ? words[static_cast<size_t>(i)] : empty;
}

bool CommandContext::NeedModel()
{
    if (doc)
        return true;
    result = 2;
    return false;
}

bool CommandContext::NeedView(bool present, const char *kind)
{
    if (present)
        return true;
    // Nothing is done; the line fails and says why.
    const QString text = CDIBBufferedView::OpenGLUsable()
                             ? QStringLiteral("%1 needs an active %2 view; nothing was done.")
                             : QStringLiteral("%1 needs a %2 view, and none can be opened: this display "
                                              "offers no OpenGL. Nothing was done.");
    message = text.arg(verbName, QLatin1String(kind));
    if (interp)
        interp->ReportFailure(*this);
    return false;
}
