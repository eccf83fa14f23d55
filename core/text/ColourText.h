#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** Whether colour reads "#" and six hexadecimal digits (either case): the only colour text that
    may stand in a page's style as it is. */
bool IsHexColour(const String& colour);

} // namespace Tesk
