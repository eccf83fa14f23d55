/*
 * Converts texts through null-terminated pointers, so each crosses only up to its first null
 * character, and turns slash-led paths into file addresses.
 */
#include "shell/toolkit/ToolkitText.h"

namespace Tesk
{

juce::String ToJuceString(const String& text)
{
    return juce::String(text.CStr());
}

String FromJuceString(const juce::String& text)
{
    return String(text.toWideCharPointer());
}

juce::String ToBrowserAddress(const juce::String& pageOrAddress)
{
    if (pageOrAddress.startsWithChar('/'))
        return juce::URL(juce::File(pageOrAddress)).toString(false);
    return pageOrAddress;
}

} // namespace Tesk
