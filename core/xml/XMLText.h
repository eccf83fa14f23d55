#pragma once

#include "core/text/String.h"

namespace Tesk
{

class XMLTag;

/** The texts of the system's XML dialect hold exactly the characters of the input (the reader
    decodes nothing), so what a writer escaped to keep a text on its line stays escaped in the tree.
    These turn such a text into what was meant and back.

    DecodeXMLText decodes "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric references;
    anything else, a broken reference included, stays as it is. The server escapes what a user
    typed or what a catalogue holds (markup, line breaks, the "!" of a comment opener) this way.
    Any thread. */
String DecodeXMLText(const String& text);

/** DecodeXMLText of a child's text; an empty text for a null child. */
String XMLChildText(const XMLTag* child);

/** The text escaped so that it reads back the same through DecodeXMLText and holds no markup:
    "&", "<" and ">" become references. (A tag trims its text, so blanks at either end are lost
    as before.) Any thread. */
String EncodeXMLText(const String& text);

} // namespace Tesk
