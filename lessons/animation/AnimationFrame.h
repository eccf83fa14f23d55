#pragma once

#include "core/text/String.h"

#include <cstdint>

class AnimationHost;
class AnimationSequence;

/**
    One frame of a lesson's animation: a whole HTML page, shown in the browser while its text is
    spoken, then a pause. The lesson page builder derives each frame from the one before by
    changing the content of one division of the page with the operations below, and may set the
    open fields directly (pauseAfterMs, a replaced pageText, an emptied spokenText).

    A frame's kind is its class, and the class carries what the kind does: Reached is what the
    sequence's task does when it comes to the frame (a plain AnimationFrame is shown, and so is a
    SkipFrame; a PauseFrame waits for the user; a ConversationFrame ends the explanation with the
    course help page), StartsSection whether Skip and Back land on it (a SkipFrame). A new kind is
    one class below and one Add... method of the sequence.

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
    void AppendSpanLarge(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour,
                         bool lineBreak, const Tesk::String& mute);
    /** A span without font size after the division's content. */
    void AppendSpan(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour, bool lineBreak,
                    const Tesk::String& mute);
    /** A large span in place of the division's content. */
    void ReplaceSpan(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour,
                     bool lineBreak, const Tesk::String& mute);
    /** CR LF and the text before the division's content, in a coloured span (with a blank before
        its ">") only when a colour is given; never a font size. Needs no "</div>". */
    void PrependSpan(Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour,
                     bool lineBreak, const Tesk::String& mute);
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

    /** What the sequence's task does when it comes to this frame, the index-th of the sequence:
        here, Show. False ends the task; true goes on to the next frame. Called by the sequence's
        task, outside the sequence's lock. */
    virtual bool Reached(std::uint64_t index);
    /** Whether the frame starts a section, where Skip and Back land; here, no. */
    virtual bool StartsSection() const;

    int pauseAfterMs = 0;
    Tesk::String muteText;       // not empty: shown without speech
    Tesk::String spokenText;     // empty: silent
    Tesk::String spokenLanguage; // the course language of spokenText
    Tesk::String pageText;       // the whole page
    AnimationSequence* owner;    // not owned

protected:
    /** For the kinds' Reached: the application behind the sequence, and the wait at a pause for
        the user's answer (Next, Skip, Back or Stop), with the host told which frame waits. */
    AnimationHost& GetHost() const;
    void AwaitAnswer(std::uint64_t index) const;

private:
    void PlaceSpan(const Tesk::String& text, const Tesk::String& divId, const Tesk::String& colour,
                   bool lineBreak, bool large, bool replace);
};

/** Starts a section: the target of Skip and Back; shows the page as its section began. */
class SkipFrame : public AnimationFrame
{
public:
    using AnimationFrame::AnimationFrame;
    bool StartsSection() const override;
};

/** Waits for the user (Next, Skip, Back or Stop); its page is not shown. */
class PauseFrame : public AnimationFrame
{
public:
    using AnimationFrame::AnimationFrame;
    bool Reached(std::uint64_t index) override;
};

/** Ends the explanation: the course help page follows. */
class ConversationFrame : public AnimationFrame
{
public:
    using AnimationFrame::AnimationFrame;
    bool Reached(std::uint64_t index) override;
};
