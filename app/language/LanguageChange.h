#pragma once

#include "core/text/String.h"

class ContentManager;
class CourseStart;
class DisplayWait;
class LanguagePair;
class Navigator;
class PhrasePlayer;
class PurchaseManager;
class StyleSheet;
class VoiceManager;

namespace Tesk
{
class ProxyApp;
}

/** The move to another pair of learning and native language, with its voice checks: the
    languages stored, the style sheet and translations of the new pair, its course files and
    language pack, its module loaded and its voices readied; then the page that follows (the home
    page, or the level choice screen of the new pair). A pair whose voices are missing or not
    chosen ends on the voices-needed or the voice choice page instead, and keeps the old pair.

    Owned by the application, which hands it to the voice handlers' glue and to the More pages,
    the two callers of a move; it holds the frame (the configuration store and the ask box), the
    language pair, the navigator (the home page), the style sheet, the course start that loads the
    new pair's module, the please-wait page and the managers it calls. Called on the form-query
    thread, which the move's ask box and please-wait page keep waiting.
*/
class LanguageChange
{
public:
    LanguageChange(Tesk::ProxyApp& frame, LanguagePair& pair, Navigator& navigator, StyleSheet& styleSheet,
                   CourseStart& courseStart, DisplayWait& wait, ContentManager& content, VoiceManager& voices,
                   PurchaseManager& catalogue, PhrasePlayer& player);

    LanguageChange(const LanguageChange&) = delete;
    LanguageChange& operator=(const LanguageChange&) = delete;

    /** Moves to another pair of learning and native language (English names), with its voice
        checks, and shows the page that follows: the home page, the voices-needed page or the
        voice choice page. A name other than the six course languages is logged and ignored. */
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native);
    /** The level choice screen of the pair of learning and the native language, after a move to
        that pair as ChangeLanguages makes it when it is not the current one; when the move shows a
        page of its own instead (voices to install or to choose, or a refused language), that page
        stays. On the form-query thread. */
    void ShowLevelChoiceFor(const Tesk::String& learning);

private:
    /** The move to another pair, without the page that follows it: true when the pair is the
        current one now (or was already), false when another page was shown in its place or the
        names were refused. */
    bool ChangeToPair(const Tesk::String& learning, const Tesk::String& native);
    /** Whether both languages have a voice installed and chosen. When not, the please-wait page
        is closed and the voices-needed page, or the note and the voice choice page, shown. */
    bool HasVoices(const Tesk::String& learning, const Tesk::String& native,
                   const Tesk::String& currentNative);
    /** Stores the languages that change, each with the one it replaces. */
    void StoreLanguages(const Tesk::String& learning, const Tesk::String& native,
                        const Tesk::String& currentLearning, const Tesk::String& currentNative);
    /** The pair's translations, course files and language pack; then its module and voices. */
    void LoadPair(const Tesk::String& learning, const Tesk::String& native);

    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    Navigator& navigator;
    StyleSheet& styleSheet;
    CourseStart& courseStart;
    DisplayWait& displayWait;
    ContentManager& contentManager;
    VoiceManager& voiceManager;
    PurchaseManager& purchaseManager;
    PhrasePlayer& phrasePlayer;
};
