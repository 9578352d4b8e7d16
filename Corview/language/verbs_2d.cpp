#include "language/command_context.h"

std::span<const VerbHandlerRow> Drawing2DVerbs()
{
    return {};
}
