#pragma once

#include "core/text/String.h"

namespace Tesk
{

class XMLTag;

/** The text of a reply child as the user gave it: the server escapes what a user typed (markup,
    line breaks, the "!" of a comment opener) as character references so that it keeps to its
    line, and the system's XML reader hands them over undecoded. Decodes "&amp;", "&lt;", "&gt;",
    "&quot;", "&apos;" and numeric references; anything else, a broken reference included, stays
    as it is. An empty text for a null child. Any thread. */
String ReplyText(const XMLTag* child);

/** The same for a text on its own. */
String DecodeReplyText(const String& text);

} // namespace Tesk
