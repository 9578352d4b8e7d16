#include "language/command_context.h"

std::span<const VerbHandlerRow> SelectionVerbs()
{
    return {};
}
