#include "language/command_context.h"

#include "document/vzf_doc.h"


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
