#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/** Checks an e-mail address that a user typed into a form. A fixed sequence of textual tests
    on the address trimmed of white space at both ends (not a parser of the address grammar):
    the first test that fails decides the reason, one sentence addressed to the user. The four
    last reasons (a role address, spaces, "&" or "+", a comma) are translated.

    Returns null when the address is acceptable, otherwise a new error object holding the reason,
    owned by the caller. Nothing is logged or thrown; the caller's text is not changed. Any thread. */
[[nodiscard]] ErrorInfo* ValidateEmailAddress(String address);

} // namespace Tesk
