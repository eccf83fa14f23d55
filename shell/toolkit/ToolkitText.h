#pragma once

#include "core/text/String.h"

#include <juce_core/juce_core.h>

namespace Tesk
{

// Texts cross between our strings and the toolkit's through their wide characters (one code point
// each on this platform), so nothing is re-encoded on the way.

juce::String ToJuceString(const String& text);
String FromJuceString(const juce::String& text);

/** The address the embedded browser is sent to for a page or an address. An absolute file path
    ("/…/Local Web/home.htm") becomes a file:// address with its path escaped ("Local%20Web"), since
    the browser cannot load a bare path; anything else is handed on unchanged. */
juce::String ToBrowserAddress(const juce::String& pageOrAddress);

} // namespace Tesk
