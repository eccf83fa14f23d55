#include "app/language/LanguagePair.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "course/languages/CourseLanguages.h"
#include "shell/app/ProxyApp.h"

namespace
{

/** The cached name, filled by making it when empty; a name that cannot be made (a native
    language without built-in data) is logged and stays empty, to be tried again next time. The
    caller holds the cache's lock. */
template <typename Make>
Tesk::String CachedName(Tesk::String& cache, Make make)
{
    if (cache.IsEmpty())
    {
        try
        {
            cache = make();
        }
        catch (Tesk::ErrorInfo* error)
        {
            Tesk::LogError(error);
        }
    }
    return cache;
}

} // namespace

LanguagePair::LanguagePair(Tesk::ProxyApp& appFrame,
                           const Tesk::Map<HardCodedLanguageData, Tesk::String>& table)
    : frame(appFrame), languageData(table)
{
}

Tesk::String LanguagePair::GetNativeLanguage()
{
    Tesk::CritSectionLock lock(languageSection);
    return nativeLanguage;
}

Tesk::String LanguagePair::GetLearningLanguage()
{
    Tesk::CritSectionLock lock(languageSection);
    return learningLanguage;
}

void LanguagePair::SetNativeLanguage(const Tesk::String& language)
{
    StoreLanguage(false, language);
}

void LanguagePair::SetLearningLanguage(const Tesk::String& language)
{
    StoreLanguage(true, language);
}

void LanguagePair::StoreLanguage(bool learning, const Tesk::String& language)
{
    // It names page templates, the style sheet's colours and configuration keys: only the six
    // course languages are taken.
    if (!Tesk::IsCourseLanguage(language))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"Not a course language:"), Tesk::EscapeHtml(language));
        Tesk::LogError(error);
        return;
    }
    {
        Tesk::CritSectionLock lock(languageSection);
        (learning ? learningLanguage : nativeLanguage) = language;
    }
    if (Tesk::AppConfig* store = frame.GetConfig())
    {
        const wchar_t* key =
            learning ? Tesk::Settings::learningLanguage.key : Tesk::Settings::nativeLanguage.key;
        Tesk::ErrorInfo* error = store->SetValue(Tesk::Settings::applicationSection, key, language);
        Tesk::LogError(error);
    }
}

void LanguagePair::KeepStoredLanguages(const Tesk::String& native, const Tesk::String& learning)
{
    Tesk::CritSectionLock lock(languageSection);
    nativeLanguage = native;
    learningLanguage = learning;
}

//==============================================================================
Tesk::String LanguagePair::GetLocalLanguageName(const Tesk::String& englishName,
                                                const Tesk::String& native) const
{
    const HardCodedLanguageData& data = languageData[native];
    for (std::uint64_t i = 0; i < data.GetCount(); ++i)
        if (data.GetValue(i) == englishName)
            return Tesk::String(data.GetKey(i));
    return Tesk::String();
}

Tesk::String LanguagePair::GetLocalLearningLanguage()
{
    // The languages are read before the cache's lock is taken: their own lock is never taken
    // inside it.
    const Tesk::String learning = GetLearningLanguage();
    const Tesk::String native = GetNativeLanguage();
    Tesk::CritSectionLock lock(localNameSection);
    return CachedName(localLearningName, [&]
                      { return native == L"English" ? learning : GetLocalLanguageName(learning, native); });
}

Tesk::String LanguagePair::GetLocalNativeLanguage()
{
    const Tesk::String native = GetNativeLanguage();
    Tesk::CritSectionLock lock(localNameSection);
    return CachedName(localNativeName,
                      [&] { return native == L"English" ? native : GetLocalLanguageName(native, native); });
}

void LanguagePair::ClearLocalNames()
{
    Tesk::CritSectionLock lock(localNameSection);
    localLearningName.Clear();
    localNativeName.Clear();
}
