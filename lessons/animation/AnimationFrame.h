#pragma once

#include "core/text/String.h"

class AnimationSequence;

/**
    One frame of a lesson's animation: a whole HTML page, shown in the browser while its text is
    spoken, then a pause. The lesson page builder derives each frame from the one before by
    changing the content of one division of the page with the operations below, and may set the
    open fields directly (pauseAfterMs, a replaced pageText, an emptied spokenText).

    The kind of a frame is its dynamic type alone: a plain AnimationFrame is shown; a SkipFrame
    starts a section and is where Skip and Back land; a PauseFrame waits for the user; a
    ConversationFrame ends the explanation with the course help page.

    Finding a division: the first "<div id=\"" + divId of the page, with no closing quote, so an id
    that begins another id matches whichever division comes first; its opening tag ends at the
    first ">" after that, its content at the first "</div>" after the tag. Without the division or
    its ">" an operation changes nothing; those that append or replace also need the "</div>".

    A span is CR LF, "<span style=\"" + style + "\"> ", the text, "</span>" and "<br />" with a line
    break; its style is "background-color:" + colour + ";" for a colour, then " font-size:1.25em;"
    for the large ones.

    Escaping: the spoken operations take plain text (a word or a sentence of the course); they show
    it HTML-escaped and store and speak it as it is. Every other operation takes HTML, because the
    page builder composes bold headings, blanks and saved tables into what it passes: outside text
    in it must be escaped by the caller before that markup is added. Plain text without "&", "<",
    ">" and quotes therefore gives the same markup either way.

    Every operation but SetDivText turns each "-" of the text into a blank first, in the caller's
    String itself, and the spoken ones store that changed text.

    Threads: built on the form-query thread before the sequence starts; afterwards read only by
    the sequence's task. Owned by its sequence.
*/
class AnimationFrame
{
public:
    AnimationFrame(AnimationSequence* owner, const Tesk::String& page);
    virtual ~AnimationFrame();

    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;

    /** Replaces the division's content by content, unchanged (HTML; hyphens kept). */
    void SetDivText(const Tesk::String& content, const Tesk::String& divId);
    /** A large span after the division's content. */
    void AppendSpanLarge(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour, bool lineBreak,
                         const Tesk::String& mute);
    /** A span without font size after the division's content. */
    void AppendSpan(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour, bool lineBreak,
                    const Tesk::String& mute);
    /** A large span in place of the division's content. */
    void ReplaceSpan(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour, bool lineBreak,
                     const Tesk::String& mute);
    /** CR LF and the text before the division's content, in a coloured span (with a blank before
        its ">") only when a colour is given; never a font size. Needs no "</div>". */
    void PrependSpan(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour, bool lineBreak,
                     const Tesk::String& mute);
    /** A large span of the escaped text after the division's content; the frame speaks text in
        language. */
    void AppendSpokenSpan(const Tesk::String& language, Tesk::String& text, const Tesk::String& divId,
                          const Tesk::String& colour, bool lineBreak);
    /** A large span of the escaped text in place of the division's content; the frame speaks
        text in language. */
    void ReplaceSpokenSpan(const Tesk::String& language, Tesk::String& text, const Tesk::String& divId,
                           const Tesk::String& colour, bool lineBreak);

    /** Writes the page as a new temporary page "Animate" + n + ".htm" and shows it, then speaks
        the frame (unless muted) and sleeps pauseAfterMs. The page is written and posted under the
        sequence's lock after a test of its stop request, so once RequestStop has returned no
        frame replaces the page shown next. Called by the sequence's task. */
    void Show();

    int pauseAfterMs = 0;
    Tesk::String muteText;       // not empty: shown without speech
    Tesk::String spokenText;     // empty: silent
    Tesk::String spokenLanguage; // the course language of spokenText
    Tesk::String pageText;       // the whole page
    AnimationSequence* owner;    // not owned

private:
    void PlaceSpan(const Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour, bool lineBreak,
                   bool large, bool replace);
};

/** Starts a section: the target of Skip and Back; shows the page as its section began. */
class SkipFrame : public AnimationFrame
{
public:
    using AnimationFrame::AnimationFrame;
};

/** Waits for the user (Next, Skip, Back or Stop); its page is not shown. */
class PauseFrame : public AnimationFrame
{
public:
    using AnimationFrame::AnimationFrame;
};

/** Ends the explanation: the course help page follows. */
class ConversationFrame : public AnimationFrame
{
public:
    using AnimationFrame::AnimationFrame;
};
