#pragma once

#include "core/text/String.h"

namespace Tesk
{

// Decoding of the query texts that the embedded browser hands over when a page's form is
// submitted, and the encoding of blanks for the addresses the application builds. Pure
// functions on short texts: no state, any thread.

/** Percent-decoding only: every "%" followed by two hexadecimal digits becomes the byte they
    give, and once anything was decoded the whole text is read as UTF-8 bytes (each character
    taken by its low 8 bits). A "+" is left alone. A "%" followed by a double quote, by fewer
    than two characters or by anything that is not two hexadecimal digits stays as it is. A
    text in which nothing was decoded is returned unchanged, characters above U+00FF included. */
String URLDecode(const String& text);

/** The decoding of a submitted form's field (application/x-www-form-urlencoded): every "+"
    becomes a blank, then the text is replaced by its URLDecode. */
void URLDecodeInPlace(String& text);

/** Replaces every blank of text itself by "+" and returns a copy of the changed text; nothing
    else is escaped. */
String URLEncode(String& text);

} // namespace Tesk
