#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/files/PlatformServices.h"
#include "core/text/String.h"
#include "course/catalogue/LanguageCombo.h"

class ConnectionFailure;
struct ContentParts;
class Identity;
class InterfaceTexts;
class LanguagePair;
class StyleSheet;

namespace Tesk
{
class ProxyApp;
}

/** The application's languages as the content allows them: the move to a registered pair, the
    translations of the program's texts into the native language, and the server's answer to which
    languages are taught to a speaker of one.

    Translations arrive as a language's bundle in D/"Downloads" (D the data folder), unpacked into
    D/"ResStrings"; the server is asked only when the archive on disc does not install.

    A failure to install them tells the user, in the language asked for, what failed: the server
    not reached (or without translations for it), or a package that arrived damaged or would
    unpack to more than the unpack limit, which is refused and not stored.

    Ownership: the content manager owns it and lends it the registered pairs, which it only reads
    to find the pair nearest to the one asked for, and its unpack limit. Of the content's parts
    (ContentParts) it holds the frame (the data folder, the server link and the tab buttons), the
    language pair it changes, the style sheet and the interface texts a change refreshes, the
    identity sent with a request and the connection failure it tells, all the application's.

    Threads: the start-up task and the form-query thread, one operation at a time, so it takes no
    lock; AskCourseLanguages and a translation download wait for the server, never on the message
    thread.
*/
class Translations
{
public:
    Translations(const ContentParts& parts, Tesk::LanguageComboMap& registeredPairs,
                 const Tesk::UnpackLimit& limit);

    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    /** Moves the application to a registered pair near the one asked for (both names may change),
        installing the native language's translations when it changes. */
    [[nodiscard]] Tesk::ErrorInfo* ChangeLanguages(Tesk::String& learning, Tesk::String& native);
    /** Installs language's translations, from disc or from the server, and makes it the native
        language. On a failure the error's text is what the user is to be shown, in language: the
        connection failure, or the refusal of a damaged package. */
    [[nodiscard]] Tesk::ErrorInfo* DownloadTranslations(const Tesk::String& language);
    /** Asks the server, about the pair of learning and native, which languages its courses teach
        to speakers of native; offered gets them, course languages only, in the reply's order. An
        unanswered or malformed reply is the error, and offered stays empty. Waits for the reply:
        not on the message thread. */
    [[nodiscard]] Tesk::ErrorInfo* AskCourseLanguages(const Tesk::String& learning,
                                                      const Tesk::String& native,
                                                      Tesk::VArray<Tesk::String, Tesk::String>& offered);

private:
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    StyleSheet& styleSheet;
    InterfaceTexts& interfaceTexts;
    Identity& identity;
    ConnectionFailure& connectionFailure;
    Tesk::LanguageComboMap& pairs;
    const Tesk::UnpackLimit& unpackLimit;
};
