#pragma once

#include "core/text/String.h"
#include "speech/player/PhrasePlayer.h"

/** The phrase player's play pages: the template for the mode and for the speaking rate and
    thinking time at their limits, the subtitle box naming what is practised (the selected topics,
    or the course's lesson), and the texts heard so far in place of the template's placeholders.
    Every page is written as a new temporary page and shown.

    The builder keeps nothing of a page: the player remembers what it last showed and hands the
    texts, its state and the exercise's kind to each call.

    Ownership: a member of its PhrasePlayer, made and destroyed with it. It asks the player's host
    (not owned) for the course, the catalogue titles, the language names and the translation, and
    reads templates through the form dispatcher's page helpers, so that a player without a host
    still builds and shows its pages.

    Threads and lock: called wherever the player builds a page, on a handler's thread or a chain
    step's pool thread, one call at a time for a chain. It holds no state of its own and no lock;
    it reads the rate and thinking time through the player's locked accessor, and never holds the
    player's lock while it asks the host or shows a page.
*/
class PlayPageBuilder
{
public:
    explicit PlayPageBuilder(const PhrasePlayer& owner) : player(owner) {}

    PlayPageBuilder(const PlayPageBuilder&) = delete;
    PlayPageBuilder& operator=(const PlayPageBuilder&) = delete;

    /** The name of the play template for the state's mode and the current rate and thinking
        time; a bad-accent practice has its own. */
    Tesk::String ChooseTemplate(const PhrasePlayer::PlayerState& state) const;
    /** The template's text with its subtitle box filled for the state's mode and every visible
        text translated; empty (and logged) when the template cannot be read. */
    Tesk::String BuildSubtitles(const Tesk::String& templateName,
                                const PhrasePlayer::PlayerState& state) const;
    /** Writes and shows the play page with the first text in place of the first placeholder and
        the second in place of the second, each after its language's name; a bad-accent exercise
        announces itself, then asks for the correct phrase. In mode 0 a shown second text turns
        "Ready" into "Play". The texts are prepared for display and escaped here. */
    void ShowTexts(const PhrasePlayer::PlayerState& state, bool badAccent, const Tesk::String& firstText,
                   const Tesk::String& secondText, const Tesk::String& firstLanguage,
                   const Tesk::String& secondLanguage) const;
    /** Shows the play page before play starts: placeholders kept, "Ready" as "Play". */
    void ShowReady(const PhrasePlayer::PlayerState& state) const;

private:
    const PhrasePlayer& player;
};
