#pragma once

// Reading the lines of a form page, shared by the field checks and the page helpers.

#include "core/text/String.h"

namespace Tesk
{

/** The text between the first occurrence of attribute (which ends in its opening quote, as in
    value=") on the line and the next quote; false, with text untouched, when either is missing. */
bool QuotedAttribute(const String& line, const wchar_t* attribute, String& text);

} // namespace Tesk
