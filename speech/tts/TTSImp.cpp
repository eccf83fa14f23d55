/*
 * Finds the installed voices of a course language and passes utterances to the platform speech
 * functions. Building an object walks the locale table, asks the bridge once per matching row and
 * keeps the parsed answers as its sorted voice list. SelectVoice looks a name up in that list and
 * stores the identifier, which Speak later copies and sends along with the text. Only that
 * identifier changes after construction, so it alone is guarded by the lock.
 */
#include "speech/tts/TTSImp.h"

#include "core/text/TextTokenizer.h"
#include "speech/tts/SpeechBridge.h"

#include <string>
#include <vector>

namespace Tesk
{

namespace
{

// "Luxemborg" is spelt as the stored voice names have always carried it.
const LocaleRow localeTable[] = {
    {L"Dutch", L"Netherlands", L"nl-NL", L"0413"},
    {L"Dutch", L"Belgium", L"nl-BE", L"0813"},
    {L"English", L"USA", L"en-US", L"0409"},
    {L"English", L"UK", L"en-GB", L"0809"},
    {L"English", L"Australia", L"en-AU", L"0c09"},
    {L"English", L"Canada", L"en-CA", L"1009"},
    {L"English", L"New Zealand", L"en-NZ", L"1409"},
    {L"English", L"Ireland", L"en-IE", L"1809"},
    {L"English", L"South Africa", L"en-ZA", L"1c09"},
    {L"English", L"Jamaica", L"en-JM", L"2009"},
    {L"Spanish", L"Spain", L"es-ES", L"40a"},
    {L"Spanish", L"Mexico", L"es-MX", L"80a"},
    {L"Spanish", L"Modern", L"es-ES", L"c0a"},
    {L"Spanish", L"Guatemala", L"es-GT", L"100a"},
    {L"Spanish", L"Costa Rica", L"es-CR", L"140a"},
    {L"Spanish", L"Panama", L"es-PA", L"180a"},
    {L"Spanish", L"Dominican Republic", L"es-DO", L"1c0a"},
    {L"Spanish", L"Venezuela", L"es-VE", L"200a"},
    {L"Spanish", L"Colombia", L"es-CO", L"240a"},
    {L"Spanish", L"Peru", L"es-PE", L"280a"},
    {L"Spanish", L"Argentina", L"es-AR", L"2c0a"},
    {L"Spanish", L"Ecuador", L"es-EC", L"300a"},
    {L"Spanish", L"Chile", L"es-CL", L"340a"},
    {L"Spanish", L"Uruguay", L"es-UY", L"380a"},
    {L"Spanish", L"Paraguay", L"es-PY", L"3c0a"},
    {L"Spanish", L"Bolivia", L"es-BO", L"400a"},
    {L"Spanish", L"El Salvador", L"es-SV", L"440a"},
    {L"Spanish", L"Honduras", L"es-HN", L"480a"},
    {L"Spanish", L"Nicaragua", L"es-NI", L"4c0a"},
    {L"Spanish", L"Puerto Rico", L"es-PR", L"500a"},
    {L"Italian", L"Italian (Standard)", L"it-IT", L"410"},
    {L"Italian", L"Italian (Swiss)", L"it-CH", L"810"},
    {L"French", L"France", L"fr-FR", L"40c"},
    {L"French", L"French (Belgian)", L"fr-BE", L"80c"},
    {L"French", L"French (Canadian)", L"fr-CA", L"c0c"},
    {L"French", L"French (Luxemborg)", L"fr-LU", L"140c"},
    {L"French", L"French (Swiss)", L"fr-CH", L"100c"},
    {L"German", L"German", L"de-DE", L"407"},
    {L"German", L"German (Swiss)", L"de-CH", L"807"},
    {L"German", L"German (Austrian)", L"de-AT", L"c07"},
    {L"German", L"German (Luxemborg)", L"de-LU", L"1007"},
    {L"German", L"German (Liechtenstein)", L"de-LI", L"1407"},
};

constexpr int localeRowCount = static_cast<int>(sizeof(localeTable) / sizeof(localeTable[0]));
// Adding or removing a row stops the build here until the stated count is changed too.
static_assert(localeRowCount == 42, "the locale table has 42 rows");

std::string ToUTF8(const String& text)
{
    return text.ToStdString();
}

/** Whether the list holds the voice already, from another row of its locale. */
bool IsListed(const TTSImpInterface::VoiceList& list, const TTSImpInterface::VoiceInfo& voice)
{
    // A plain scan, because the list is ordered by region and name and cannot be searched by
    // identifier. A voice listed under "Spain" is found here when the "Modern" row, also es-ES,
    // returns it again; the lookup by voice name misses it because the regions differ.
    for (std::uint64_t v = 0; v < list.GetCount(); ++v)
        if (list[v].identifier == voice.identifier && list[v].localeCode == voice.localeCode)
            return true;
    return false;
}

} // namespace

// The table is static: callers read rowCount rows from the pointer and never free it.
const LocaleRow* GetLocaleTable(int& rowCount)
{
    rowCount = localeRowCount;
    return localeTable;
}

// The list is built from the parameter, not the member language, which is declared after voices
// and so is not yet constructed at this point.
TTSImp::TTSImp(const String& languageName) : voices(GetVoiceList(languageName)), language(languageName) {}

TTSImp::~TTSImp() = default;

TTSImpInterface* TTSImp::Create(const String& languageName)
{
    return new TTSImp(languageName);
}

TTSImpInterface::VoiceList TTSImp::GetVoiceList(const String& languageName)
{
    VoiceList list;
    std::vector<char> answer(static_cast<size_t>(answerBufferSize));
    for (const LocaleRow& row : localeTable)
    {
        if (!(languageName == row.language))
            continue;
        const std::string code = ToUTF8(String(row.localeCode));
        // The buffer is shared by all rows, so it is emptied first: a call that writes nothing
        // then reads as no voices, not as the previous row's answer.
        answer[0] = '\0';
        SpeechClassGetVoiceNamesForCode(code.c_str(), answer.data(), answerBufferSize);
        // Ends the text inside the buffer even if the answer filled it completely.
        answer[answer.size() - 1] = '\0';
        const String text(answer.data());
        if (text.IsEmpty())
            continue;

        TextTokenizer tokens(text);
        tokens.quoteMode = true;
        String token;
        while (tokens.GetNextToken(token))
        {
            // Each token is an identifier and a display name, split at the first comma: "abc,Anna"
            // gives "abc" and "Anna", and later commas stay in the name. A token without a comma
            // is skipped.
            const int comma = token.Find(L",");
            if (comma < 0)
                continue;
            auto* voice = new VoiceInfo;
            voice->region = row.region;
            voice->localeCode = row.localeCode;
            voice->identifier = token.Left(static_cast<unsigned long>(comma));
            voice->name = token.Mid(static_cast<unsigned long>(comma) + 1);
            // Two rows of one locale (Spain's and the "Modern" one) answer with the same
            // voices: each is listed once, under the first row.
            if (list.Find(voice->GetVoiceName()) >= 0 || IsListed(list, *voice))
                delete voice;
            else
                list.AddOwned(voice);
        }
    }
    return list;
}

ErrorInfo* TTSImp::SelectVoice(const String& voiceName)
{
    // Searches the list read at construction, so a voice installed since then is not found. On
    // failure the current voice stays as it was.
    const int found = voices.Find(voiceName);
    if (found < 0)
        return MakeErrorInfo(String(L"Voice not available:"), voiceName);
    const String identifier = voices[static_cast<std::uint64_t>(found)].identifier;
    CritSectionLock lock(voiceSection);
    currentVoiceId = identifier;
    return nullptr;
}

String TTSImp::GetCurrentVoiceId()
{
    CritSectionLock lock(voiceSection);
    return currentVoiceId;
}

void TTSImp::Speak(const String& text, int rate, int volume, int pauseMs)
{
    // Named locals keep both UTF-8 buffers alive during the call. The voice lock is already
    // released by then, so SelectVoice never waits for the synthesiser.
    const std::string utf8Text = ToUTF8(text);
    const std::string identifier = ToUTF8(GetCurrentVoiceId());
    SpeechClassSpeak(utf8Text.c_str(), identifier.c_str(), rate, volume, pauseMs);
}

} // namespace Tesk
