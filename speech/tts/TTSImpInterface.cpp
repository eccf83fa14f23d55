/*
 * Orders voices by region, then name, both for sorting the list and for finding a voice by its
 * combined name.
 */
#include "speech/tts/TTSImpInterface.h"

namespace Tesk
{

namespace
{

int Order(const String& a, const String& b)
{
    if (a < b)
        return -1;
    return b < a ? 1 : 0;
}

} // namespace

int TTSImpInterface::VoiceList::KeyCompare(const void* key, const void* element) const
{
    const String& voiceName = *static_cast<const String*>(key);
    const VoiceInfo& voice = **static_cast<VoiceInfo* const*>(element);
    // "UK,Anna, Junior" splits into "UK" and "Anna, Junior"; without a comma the whole key is the
    // region and the name is empty.
    const int comma = voiceName.Find(L",");
    const String region = comma < 0 ? voiceName : voiceName.Left(static_cast<unsigned long>(comma));
    const String name = comma < 0 ? String() : voiceName.Mid(static_cast<unsigned long>(comma) + 1);
    const int byRegion = Order(region, voice.region);
    return byRegion != 0 ? byRegion : Order(name, voice.name);
}

// Must give the same order as KeyCompare, or lookups would miss voices that are listed.
int TTSImpInterface::VoiceList::DataCompare(const void* a, const void* b) const
{
    const VoiceInfo& x = **static_cast<VoiceInfo* const*>(a);
    const VoiceInfo& y = **static_cast<VoiceInfo* const*>(b);
    const int byRegion = Order(x.region, y.region);
    return byRegion != 0 ? byRegion : Order(x.name, y.name);
}

} // namespace Tesk
