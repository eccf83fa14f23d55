#pragma once

#include "core/containers/Map.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

class Identity;
class InterfaceTexts;
class LanguagePair;

namespace Tesk
{
class ProxyApp;
}

/** The personal-details page, for the first run and for the More page: the user's details as the
    server holds them for this installation, filled into the native language's template with the
    country list.

    Owned by the application, which forwards its personal-details members here; it holds nothing
    but the frame (the request queue, the server link and the pages), the interface texts (the
    country list, refilled when it is empty), the language pair (the native language), the
    identity the request sends and the template's line the countries follow. Called on the
    start-up task and the form-query thread, which wait for the server's answer; never on the
    message thread.
*/
class PersonalDetailsPage
{
public:
    PersonalDetailsPage(Tesk::ProxyApp& frame, InterfaceTexts& texts, LanguagePair& pair, Identity& identity,
                        const Tesk::String& countryMarker);

    PersonalDetailsPage(const PersonalDetailsPage&) = delete;
    PersonalDetailsPage& operator=(const PersonalDetailsPage&) = delete;

    /** The country code offered first to a speaker of language: the language's main country
        ("DE" for German, "GB" for English); "US" for any other name. */
    static Tesk::String GetMainCountry(const Tesk::String& language);
    /** Asks the server for the details and fills the template into page (see
        DovrelApp::MakePersonalDetailsPage). */
    [[nodiscard]] Tesk::ErrorInfo* Make(Tesk::String& page, bool customising);
    /** Makes the page, writes it as a temporary page and shows it; the error of Make, and then no
        page is shown. */
    [[nodiscard]] Tesk::ErrorInfo* Show(bool customising);
    /** The template's line the country options follow. */
    const Tesk::String& GetCountryMarker() const { return countryMarker; }

private:
    Tesk::ProxyApp& frame;
    InterfaceTexts& texts;
    LanguagePair& pair;
    Identity& identity;
    const Tesk::String& countryMarker;
};
