#include "language/command_context.h"

std::span<const VerbHandlerRow> ObjectLayerVerbs()
{
    return {};
}
