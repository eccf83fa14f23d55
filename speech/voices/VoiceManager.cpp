#include "speech/voices/VoiceManager.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/languages/LanguageSentence.h"
#include "shell/forms/CountryList.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/tts/TTSImp.h"

#include <vector>

using Tesk::CrLf;
using Tesk::String;
using Tesk::Tab;

namespace
{

const wchar_t* const hiddenMarker = L"<input type=\"hidden\"";
const wchar_t* const selectMarker = L"</select>";
const wchar_t* const contentMarker = L"<div class=\"content\">";
// The voice page's heading that names the language whose voices it lists.
const wchar_t* const languageHeading = L"<h2 id=\"voice-language\">";

// The sentences about a language, each translated whole (see Tesk::NameLanguagesIn).
const wchar_t* const voicesInSentence = L"Voices in {language}";
const wchar_t* const notInstalledSentence = L"{Language}. Voices not installed.";
const wchar_t* const installOneSentence = L"You need to install text-to-speech voices: {Language}.";
const wchar_t* const installTwoSentence =
    L"You need to install text-to-speech voices: {Language} + {Language 2}.";

void StoreVoice(VoiceLanguages& host, const String& language, const String& voiceName)
{
    if (Tesk::AppConfig* config = host.GetConfigStore())
        Tesk::IgnoreError(
            Tesk::WriteSetting(*config, Tesk::Settings::voice, voiceName, language)); // not reported
}

String TemplatePath(VoiceLanguages& host, const String& baseName, const String& native)
{
    String path = host.GetPageFolderPath();
    path << L"/" << baseName << native << L".htm";
    return path;
}

/** Reads the template's lines into lines; false (logged) when it cannot be opened. A read error
    part-way ends the lines there and is handed back in readError. */
bool ReadTemplate(const String& path, Tesk::NonSortableVArray<String, String>& lines,
                  Tesk::ErrorInfo*& readError)
{
    Tesk::LineParsableFile file(path);
    Tesk::ErrorInfo* error = file.Open();
    if (error != nullptr)
    {
        Tesk::LogError(error);
        return false;
    }
    String line;
    while (file.GetNextLine(line, readError) != 0)
        lines.Add(line);
    return true;
}

String HiddenField(const wchar_t* name, const String& value)
{
    String field;
    field << L"<input type=\"hidden\" name=\"" << name << L"\" value=\"" << Tesk::EscapeHtml(value)
          << L"\" />";
    return field;
}

/** The language's name in native; empty (logged) when native has no names to give. */
String LocalName(VoiceLanguages& languages, const String& language, const String& native)
{
    try
    {
        return languages.GetLocalLanguageName(language, native);
    }
    catch (Tesk::ErrorInfo* error)
    {
        Tesk::LogError(error);
        return String();
    }
}

/** What the voice page shows besides its template. */
struct VoicePageValues
{
    // The languages go with the form, so that its buttons know which voices they are about.
    String languageField;
    String alternateField;
    String voicesIn;      // the heading: "Voices in Spanish"
    String otherVoicesIn; // the other language's button, whose click opens its voices
    String stored;        // the voice chosen before, selected in the list
    Tesk::NonSortableVArray<String, String> shown; // each voice as the list shows it
    String notInstalled;                           // without a voice: what the page says instead
    String site;                                   // without a voice: where help is found
};

String VoicesIn(const String& native, const String& of)
{
    return Tesk::NameLanguagesIn(voicesInSentence, Tesk::Translate(voicesInSentence), native, of);
}

/** The country of a locale code ("ES" of "es-ES"). */
String CountryOf(const String& localeCode)
{
    const int dash = localeCode.Find(L"-");
    return dash < 0 ? String() : localeCode.Mid(static_cast<unsigned long>(dash) + 1).ToUpper();
}

/** The parts of the variant of a voice's engine name: what its last brackets hold, split at its
    commas ("America, New York City" gives "America" and "New York City"); a name without brackets
    is its own variant. */
std::vector<String> VariantParts(const String& name)
{
    String variant = name;
    const int open = name.ReverseFind(L"(");
    if (open >= 0 && name.Right(1) == L")")
        variant = name.Mid(static_cast<unsigned long>(open) + 1,
                           name.Length() - static_cast<unsigned long>(open) - 2);
    std::vector<String> parts;
    for (int comma = variant.Find(L","); comma >= 0; comma = variant.Find(L","))
    {
        String part = variant.Left(static_cast<unsigned long>(comma));
        part.TrimLeft();
        part.TrimRight();
        parts.push_back(part);
        variant = variant.Mid(static_cast<unsigned long>(comma) + 1);
    }
    variant.TrimLeft();
    variant.TrimRight();
    parts.push_back(variant);
    return parts;
}

/** A variant part as the reader's language writes it. */
String VariantText(const String& part)
{
    for (const wchar_t* variant : VoiceManager::engineVariants)
        if (part == variant)
            return Tesk::Translate(variant);
    return part;
}

/** Each voice by its language and its locale's country in the reader's language, as the engine's
    own names are English. Voices of one region also carry the variant that tells them apart: the
    parts of their engine names' variants that are not the region itself and not common to them
    all ("English (United Kingdom, Scotland)", and "English (United States)" beside "English
    (United States, New York City)"). Voices that would still read alike are numbered. */
Tesk::NonSortableVArray<String, String> NameVoices(const Tesk::TTSImpInterface::VoiceList& voices,
                                                   const String& localName)
{
    const std::uint64_t count = voices.GetCount();
    std::vector<std::vector<String>> variants(count);
    for (std::uint64_t v = 0; v < count; ++v)
        for (const String& part : VariantParts(voices[v].name))
            if (!part.IsEmpty() && !(part == voices[v].region))
                variants[v].push_back(part);
    // The leading parts that all the voices of a region share tell none of them apart.
    std::vector<size_t> shared(count, 0);
    for (std::uint64_t v = 0; v < count; ++v)
    {
        size_t common = variants[v].size();
        bool alone = true;
        for (std::uint64_t w = 0; w < count; ++w)
        {
            if (w == v || !(voices[w].region == voices[v].region))
                continue;
            alone = false;
            size_t same = 0;
            while (same < common && same < variants[w].size() && variants[w][same] == variants[v][same])
                ++same;
            common = same;
        }
        shared[v] = alone ? variants[v].size() : common;
    }

    Tesk::NonSortableVArray<String, String> plain;
    Tesk::NonSortableVArray<String, String> shown;
    for (std::uint64_t v = 0; v < count; ++v)
    {
        const Tesk::TTSImpInterface::VoiceInfo& voice = voices[v];
        // The country of the voice's locale, as the country list names it; a region without one
        // by the region's own name.
        String inBrackets = GetCountryName(CountryOf(voice.localeCode));
        if (inBrackets.IsEmpty() && !voice.region.IsEmpty())
            inBrackets = Tesk::Translate(voice.region);
        for (size_t part = shared[v]; part < variants[v].size(); ++part)
        {
            if (!inBrackets.IsEmpty())
                inBrackets << L", ";
            inBrackets << VariantText(variants[v][part]);
        }
        String text = localName;
        if (!inBrackets.IsEmpty())
            text << L" (" << inBrackets << L")";
        int alike = 0;
        for (std::uint64_t w = 0; w < v; ++w)
            if (plain[w] == text)
                ++alike;
        plain.Add(text);
        if (alike > 0)
            text << L" " << alike + 1;
        shown.Add(text);
    }
    return shown;
}

/** The template with the voices as options of its list, the heading naming the language and,
    after its hidden field, both languages and the other language's button. */
String FillVoiceList(const Tesk::NonSortableVArray<String, String>& lines,
                     const Tesk::TTSImpInterface::VoiceList& voices, const VoicePageValues& values)
{
    String page;
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        String line = lines[i];
        const bool hidden = line.Find(hiddenMarker) >= 0;
        if (!hidden && line.Find(selectMarker) >= 0)
        {
            for (std::uint64_t v = 0; v < voices.GetCount(); ++v)
            {
                const String voiceName = voices[v].GetVoiceName();
                page << L"<option value=\"" << Tesk::EscapeHtml(voiceName) << L"\"";
                if (voiceName == values.stored)
                    page << L" selected";
                page << L">" << Tesk::EscapeHtml(values.shown[v]) << L"</option>" << CrLf;
            }
        }
        const int heading = line.Find(languageHeading);
        if (heading >= 0)
        {
            const auto at = static_cast<unsigned long>(heading) + String(languageHeading).Length();
            line = line.Left(at) + Tesk::EscapeHtml(values.voicesIn) + line.Mid(at);
        }
        page << line << CrLf;
        if (hidden)
        {
            page << values.languageField << CrLf;
            page << values.alternateField << CrLf;
            page << L"<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\""
                 << Tesk::EscapeHtml(values.otherVoicesIn) << L"\" />" << CrLf;
            page << L"<br /><br />" << CrLf;
        }
    }
    return page;
}

/** No voice: the template's head, then what to do about it. */
String FillNoVoicePage(const Tesk::NonSortableVArray<String, String>& lines, const VoicePageValues& values)
{
    String page;
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        const String& line = lines[i];
        page << line << CrLf;
        // The language goes with the form, so that Try Again reloads this language.
        if (line.Find(hiddenMarker) >= 0)
            page << values.languageField << CrLf << values.alternateField << CrLf;
        if (line.Find(contentMarker) >= 0)
            break;
    }
    page << L"<p>" << Tesk::EscapeHtml(values.notInstalled) << L"</p>" << CrLf;
    page << L"<p>" << Tesk::Translate(L"Refer to device manual for speech installation instructions.")
         << L"<br />" << Tesk::Translate(L"Afterwards, press Try Again.") << L"</p>";
    page << Tab << L"</div>" << CrLf;
    page << Tab << L"<div  class=\"form\">" << CrLf;
    page << Tab << L"<br /><br />" << CrLf;
    page << Tab << L"<input class = \"standardbutton\" type = \"submit\" name=\"Decision\" value=\""
         << Tesk::Translate(L"Try Again") << L"\" />" << CrLf;
    page << Tab << L"<br /><br />" << CrLf;
    page << Tab << L"<input class = \"standardbutton\" type = \"submit\" name=\"Decision\" value=\""
         << Tesk::Translate(L"Quit App") << L"\" />" << CrLf;
    page << Tab << L"<br /><br />" << CrLf;
    page << Tab << L"</div>" << CrLf;
    page << Tab << L"</form>" << CrLf;
    page << Tab << L"<p>&nbsp; </p>" << CrLf;
    page << Tab << L"<p>&nbsp; </p>" << CrLf;
    page << Tab << L"<div id = \"footer\">" << Tesk::Translate(L"Info and help at: ") << values.site
         << L"</div>" << CrLf;
    page << L"</body>" << CrLf;
    page << L"</html>" << CrLf;
    return page;
}

/** The language's first voice: the one of the learner's country where the language has one,
    else the one of its own main country (Spain's for Spanish), else the first of the list. */
String FirstVoice(const Tesk::TTSImpInterface::VoiceList& voices, const String& language,
                  const String& country)
{
    const Tesk::CourseLanguage* found = Tesk::FindCourseLanguage(language);
    for (const String& wanted : {country, found != nullptr ? String(found->mainCountry) : String()})
        for (std::uint64_t v = 0; v < voices.GetCount() && !wanted.IsEmpty(); ++v)
            if (CountryOf(voices[v].localeCode) == wanted)
                return voices[v].GetVoiceName();
    return voices[0].GetVoiceName();
}

/** A stored voice name that the list no longer holds may name a voice that another row of the
    same locale now lists (a Spanish voice stored under "Modern" is listed under "Spain"): that
    row's name for it; empty when there is none. */
String SameVoiceUnderAnotherRow(const Tesk::TTSImpInterface::VoiceList& voices, const String& language,
                                const String& stored)
{
    const int comma = stored.Find(L",");
    if (comma < 0)
        return String();
    const String region = stored.Left(static_cast<unsigned long>(comma));
    const String name = stored.Mid(static_cast<unsigned long>(comma) + 1);
    int rowCount = 0;
    const Tesk::LocaleRow* rows = Tesk::GetLocaleTable(rowCount);
    for (int r = 0; r < rowCount; ++r)
    {
        if (!(language == rows[r].language) || !(region == rows[r].region))
            continue;
        for (std::uint64_t v = 0; v < voices.GetCount(); ++v)
            if (voices[v].localeCode == rows[r].localeCode && voices[v].name == name)
                return voices[v].GetVoiceName();
    }
    return String();
}

} // namespace

//==============================================================================
VoiceManager::VoiceManager(VoiceLanguages& languagesIn) : languages(languagesIn) {}

VoiceManager::~VoiceManager()
{
    for (std::uint64_t i = 0; i < speakers.GetCount(); ++i)
    {
        delete speakers.GetValue(i).speaker;
        speakers.GetValue(i).speaker = nullptr;
    }
}

bool VoiceManager::Accept(const String& language, const wchar_t* operation)
{
    if (IsCourseLanguage(language))
        return true;
    String text(L"VoiceManager::");
    text << operation << L": not a course language:";
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(text, Tesk::EscapeHtml(language));
    Tesk::LogError(error);
    return false;
}

String VoiceManager::GetSampleSentence(const String& language)
{
    const Tesk::CourseLanguage* found = Tesk::FindCourseLanguage(language);
    return found != nullptr ? String(found->sampleSentence) : String();
}

//==============================================================================
void VoiceManager::LoadVoices(const String& language)
{
    if (!Accept(language, L"LoadVoices"))
        return;
    Tesk::CritSectionLock lock(section);
    LoadVoicesLocked(language);
}

void VoiceManager::LoadVoicesLocked(const String& language)
{
    Tesk::TTSImpInterface::VoiceList voices = Tesk::TTS::GetVoiceList(language);
    if (SpeakerInfo* entry = speakers.FindValue(language))
        entry->voices = voices;
    else
    {
        SpeakerInfo info;
        info.voices = voices;
        speakers.Add(language, info);
    }
}

String VoiceManager::LearnersCountry()
{
    Tesk::AppConfig* config = languages.GetConfigStore();
    const String stored =
        config != nullptr ? config->ReadValue(Tesk::Settings::country.section, Tesk::Settings::country.key)
                          : String();
    if (stored.Length() == 2)
        return stored.ToUpper();
    // Details never given on this device: the native language's main country.
    const Tesk::CourseLanguage* native = Tesk::FindCourseLanguage(languages.GetNativeLanguage());
    return native != nullptr ? String(native->mainCountry) : String();
}

Tesk::TTS* VoiceManager::GetSpeaker(const String& language)
{
    if (!Accept(language, L"GetSpeaker"))
        return nullptr;
    Tesk::CritSectionLock lock(section);
    return GetSpeakerLocked(language);
}

Tesk::TTS* VoiceManager::GetSpeakerLocked(const String& language)
{
    SpeakerInfo* entry = speakers.FindValue(language);
    if (entry == nullptr)
        return nullptr;
    if (entry->speaker != nullptr)
        return entry->speaker;

    auto* speaker = new Tesk::TTS(language);
    entry->speaker = speaker;

    Tesk::AppConfig* config = languages.GetConfigStore();
    String voiceName = config != nullptr
                           ? config->ReadValue(Tesk::Settings::voice.section,
                                               Tesk::SettingKey(Tesk::Settings::voice, language))
                           : String();
    if (entry->voices.GetCount() > 0)
    {
        if (voiceName.IsEmpty() || entry->voices.Find(voiceName) < 0)
        {
            // None chosen yet, or one no longer listed under its name: the same voice under
            // another row of its locale, else the language's first voice; stored.
            const String standIn = SameVoiceUnderAnotherRow(entry->voices, language, voiceName);
            voiceName = !standIn.IsEmpty() ? standIn : FirstVoice(entry->voices, language, LearnersCountry());
            StoreVoice(languages, language, voiceName);
        }
        Tesk::ErrorInfo* error = speaker->SelectVoice(voiceName);
        Tesk::LogError(error);
    }

    if (language == languages.GetNativeLanguage())
        speaker->SetRateRange(100, 100);
    else
        speaker->SetRateRange(Tesk::TTS::GetMinimumRate(), Tesk::TTS::GetMaximumRate());
    return speaker;
}

String VoiceManager::GetVoice(const String& language)
{
    Tesk::AppConfig* config = languages.GetConfigStore();
    if (config == nullptr || !IsCourseLanguage(language))
        return String();
    return Tesk::ReadSetting(*config, Tesk::Settings::voice, language);
}

void VoiceManager::SetVoice(const String& voiceName, const String& language)
{
    if (voiceName.IsEmpty() || !Accept(language, L"SetVoice"))
        return;
    StoreVoice(languages, language, voiceName);
    Tesk::CritSectionLock lock(section);
    SpeakerInfo* entry = speakers.FindValue(language);
    if (entry != nullptr && entry->speaker != nullptr)
    {
        Tesk::ErrorInfo* error = entry->speaker->SelectVoice(voiceName);
        Tesk::LogError(error);
    }
}

void VoiceManager::SpeakSample(const String& language)
{
    const String sentence = GetSampleSentence(language);
    Tesk::TTS* speaker = GetSpeaker(language); // takes and releases the lock
    if (speaker == nullptr)
        return;
    const int volume = language == languages.GetNativeLanguage() ? 75 : 100;
    speaker->Speak(sentence, 100, volume);
}

//==============================================================================
bool VoiceManager::CheckVoicesInstalled(const String& learning, const String& native, String* page)
{
    bool learningHas = false;
    bool nativeHas = false;
    {
        Tesk::CritSectionLock lock(section);
        for (const String* language : {&learning, &native})
            if (Accept(*language, L"CheckVoicesInstalled"))
                LoadVoicesLocked(*language);
        const SpeakerInfo* learningEntry = speakers.FindValue(learning);
        const SpeakerInfo* nativeEntry = speakers.FindValue(native);
        learningHas = learningEntry != nullptr && learningEntry->voices.GetCount() > 0;
        nativeHas = nativeEntry != nullptr && nativeEntry->voices.GetCount() > 0;
    }
    if (learningHas && nativeHas)
        return true;
    if (page == nullptr || !IsCourseLanguage(native))
        return false;

    Tesk::NonSortableVArray<String, String> lines;
    Tesk::ErrorInfo* readError = nullptr;
    if (!ReadTemplate(TemplatePath(languages, L"voicesneeded_", native), lines, readError))
        return false;

    // The heading says which voices are missing, in a sentence of its own in place of the
    // template's, written in the language of the translations.
    const String marker = Tesk::Translate(L"You need to install text-to-speech voices");
    const String reader = languages.GetNativeLanguage();
    String missing;
    if (!learningHas && !nativeHas)
        missing = Tesk::NameLanguagesIn(installTwoSentence, Tesk::Translate(installTwoSentence), reader,
                                        learning, native);
    else
        missing = Tesk::NameLanguagesIn(installOneSentence, Tesk::Translate(installOneSentence), reader,
                                        learningHas ? native : learning);

    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        String line = lines[i];
        const int at = line.Find(marker);
        if (at >= 0)
        {
            const unsigned long after = static_cast<unsigned long>(at) + marker.Length();
            line = line.Left(static_cast<unsigned long>(at)) + Tesk::EscapeHtml(missing) + line.Mid(after);
        }
        *page << line << CrLf;
    }
    Tesk::LogError(readError);
    return false;
}

//==============================================================================
void VoiceManager::ShowVoiceChoicePage(const String& language, const String& alternate, int purpose,
                                       bool reload)
{
    if (!Accept(language, L"ShowVoiceChoicePage") || !Accept(alternate, L"ShowVoiceChoicePage"))
        return;
    String page;
    {
        Tesk::CritSectionLock lock(section);
        pagePurpose = purpose;
        // The new language's page also shows the native language's voices (its alternate
        // button): the language to learn stays the one the page was first opened with.
        if (purpose == 3 && !(language == languages.GetNativeLanguage()))
            purposeLanguage = language;
        languages.SetDisabledTab(0);
        // A language never loaded is loaded now, as a reload would.
        if (reload || speakers.Find(language) < 0)
            LoadVoicesLocked(language);
        if (speakers.Find(alternate) < 0)
            LoadVoicesLocked(alternate);
        GetSpeakerLocked(language);
        GetSpeakerLocked(alternate);
        page = BuildVoicePage(language, alternate);
    }
    const String path = languages.WriteNewTempPage(page, L"tmp");
    Tesk::WebFormHandler::SetCurrentPage(path);
    languages.ShowTempPage(path);
}

String VoiceManager::BuildVoicePage(const String& language, const String& alternate)
{
    const Tesk::TTSImpInterface::VoiceList voices = speakers[language].voices;
    const String stored = GetVoice(language);
    const String native = languages.GetNativeLanguage();

    Tesk::NonSortableVArray<String, String> lines;
    Tesk::ErrorInfo* readError = nullptr;
    if (!IsCourseLanguage(native) ||
        !ReadTemplate(TemplatePath(languages, L"voices_", native), lines, readError))
        return String();
    delete readError; // the lines read so far are shown

    VoicePageValues values;
    values.languageField = HiddenField(L"language", language);
    values.alternateField = HiddenField(L"alternate", alternate);
    if (voices.GetCount() == 0)
    {
        values.notInstalled = Tesk::NameLanguagesIn(notInstalledSentence,
                                                    Tesk::Translate(notInstalledSentence), native, language);
        values.site = languages.GetProductWebSite();
        return FillNoVoicePage(lines, values);
    }
    values.voicesIn = VoicesIn(native, language);
    values.otherVoicesIn = VoicesIn(native, alternate);
    values.stored = stored;
    values.shown = NameVoices(voices, LocalName(languages, language, native));
    return FillVoiceList(lines, voices, values);
}

//==============================================================================
int VoiceManager::GetPagePurpose()
{
    Tesk::CritSectionLock lock(section);
    return pagePurpose;
}

String VoiceManager::GetPurposeLanguage()
{
    Tesk::CritSectionLock lock(section);
    return purposeLanguage;
}

void VoiceManager::SetPendingLanguages(const String& learning, const String& native)
{
    Tesk::CritSectionLock lock(section);
    pendingLearningLanguage = learning;
    pendingNativeLanguage = native;
}

String VoiceManager::GetPendingLearningLanguage()
{
    Tesk::CritSectionLock lock(section);
    return pendingLearningLanguage;
}

String VoiceManager::GetPendingNativeLanguage()
{
    Tesk::CritSectionLock lock(section);
    return pendingNativeLanguage;
}
