/*
 * Turns one atomic flag into a failure text: in the caller's language, with the connection advice
 * otherwise, or in the pair's native language, with an empty string otherwise.
 */
#include "app/localserver/ConnectionFailure.h"

#include "app/HardCodedLanguageData.h"
#include "app/language/LanguagePair.h"

ConnectionFailure::ConnectionFailure(LanguagePair& languages) : pair(languages) {}

Tesk::String ConnectionFailure::GetConnectionErrorText(const Tesk::String& language) const
{
    return ownServerFailed.load() ? OwnServerFailureText(language) : ConnectionFailureText(language);
}

Tesk::String ConnectionFailure::GetOwnServerFailureText() const
{
    return ownServerFailed.load() ? OwnServerFailureText(pair.GetNativeLanguage()) : Tesk::String();
}
