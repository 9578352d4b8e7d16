#include "language/command_context.h"

#include "document/vzf_doc.h"


const std::string &CommandContext::Word(int i) const
{
    static const std::string empty;
    return i >= 0 && i < static_cast<int>(words.size()) ? words[static_cast<size_t>(i)] : empty;
}

QByteArray CommandContext::NameBytes(const std::string &word)
{
    return QString::fromStdString(word).toLatin1();
}

kx_OBJ CommandContext::ObjectNamed(const std::string &word) const
{
    return model ? kx_GetObjectFromName(model, NameBytes(word).constData()) : nullptr;
}

bool CommandContext::NeedModel()
{
    if (doc)
        return true;
    result = 2;
    return false;
}
