#pragma once

#include "app/HardCodedLanguageData.h"
#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

namespace Tesk
{
class ProxyApp;
}

/** The pair of languages the user works with: the native language and the language being learnt
    (English names, each empty until known), their stored entries (Tesk::Settings::nativeLanguage
    and learningLanguage), and the two names as the user reads them, which a change of pair makes
    stale: the learning language named in the native language, the native language in itself.

    Owned by the application, which hands it to every part that reads or changes the languages. It
    holds the frame (the configuration store) and the built-in language table, which the
    application fills on the start-up thread before any name is looked up and which is read-only
    afterwards.

    Threads and locks: every member may be called on any thread. "languageSection" guards the two
    names; "localNameSection" guards the names as read, and is never held while the other is
    taken: the languages are read before it.
*/
class LanguagePair
{
public:
    LanguagePair(Tesk::ProxyApp& frame, const Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData);

    LanguagePair(const LanguagePair&) = delete;
    LanguagePair& operator=(const LanguagePair&) = delete;

    Tesk::String GetNativeLanguage();
    Tesk::String GetLearningLanguage();
    /** Keeps the language and stores it in its setting; any name but the six course languages is
        logged and ignored. */
    void SetNativeLanguage(const Tesk::String& language);
    void SetLearningLanguage(const Tesk::String& language);
    /** Keeps both languages as start-up read them from the store, without storing them again as
        the setters would. On the start-up thread, before any reader. */
    void KeepStoredLanguages(const Tesk::String& native, const Tesk::String& learning);

    /** The language englishName as written in nativeLanguage, from the built-in data of
        nativeLanguage; empty when it names no such language. A native language without built-in
        data throws the keyed-map error. */
    Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                      const Tesk::String& nativeLanguage) const;
    /** The learning language named in the native language, and the native language named in
        itself; cached until ClearLocalNames. A name that cannot be made is logged and empty, to
        be tried again next time. */
    Tesk::String GetLocalLearningLanguage();
    Tesk::String GetLocalNativeLanguage();
    /** Empties the cached names: the languages changed. */
    void ClearLocalNames();

private:
    /** Keeps language as the learning language (learning) or the native one, and stores it. */
    void StoreLanguage(bool learning, const Tesk::String& language);

    Tesk::ProxyApp& frame;
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData;
    Tesk::CritSection languageSection{"languageSection"};
    Tesk::String learningLanguage GUARDED_BY(languageSection);
    Tesk::String nativeLanguage GUARDED_BY(languageSection);
    Tesk::CritSection localNameSection{"localNameSection"};
    Tesk::String localLearningName GUARDED_BY(localNameSection);
    Tesk::String localNativeName GUARDED_BY(localNameSection);
};
