/*
 * Edits a frame's own copy of a page as plain text, then shows it, speaks its text and pauses. The
 * placing methods find a division by its id, change its content and note what to speak or whether
 * to stay silent; they must run before Show, which uses the result. Reached is the entry for each
 * kind of frame: a plain frame shows itself, a pause frame waits for an answer, and a conversation
 * frame opens the course help. The owning sequence provides the lock, stop flag, host, speaking
 * rate and voice that its frames share.
 */
#include "lessons/animation/AnimationFrame.h"

#include "core/text/HtmlEscape.h"
#include "core/threads/CritSection.h"
#include "core/threads/Thread.h"
#include "lessons/animation/AnimationSequence.h"

using Tesk::String;

namespace
{

const wchar_t* const tempPageBaseName = L"Animate";
const wchar_t* const closingTag = L"</div>";

// Native speech is slower and quieter than the lesson's learning-side speech.
constexpr int nativeRate = 100;
constexpr int nativeVolume = 80;
constexpr int lessonVolume = 100;

/** Where divId's content lies in page: from contentStart up to contentEnd (the "</div>", -1 when
    needEnd is false or it was not looked for). False when the division or its ">" is missing, or
    its "</div>" when needEnd is set. */
bool FindDivision(const String& page, const String& divId, bool needEnd, unsigned long& contentStart,
                  int& contentEnd)
{
    // For a page that opens with a division whose only attribute is the id "a" and whose content
    // is "x", the marker is 10 characters long, the tag ends at 11, contentStart is 12 and
    // contentEnd is 13.
    String marker(L"<div id=\"");
    marker << divId;
    const int at = page.Find(marker);
    if (at < 0)
        return false;
    // Searching from behind the marker allows further attributes after the id.
    const int tagEnd = page.Find(String(L">"), static_cast<unsigned long>(at) + marker.Length());
    if (tagEnd < 0)
        return false;
    contentStart = static_cast<unsigned long>(tagEnd) + 1;
    contentEnd = -1;
    if (!needEnd)
        return true;
    // The first closing tag after the start is taken, so a division edited this way must not
    // contain another division.
    contentEnd = page.Find(String(closingTag), contentStart);
    return contentEnd >= 0;
}

/** Every "-" of text becomes a blank; a text without one is left unshared. */
void BlankHyphens(String& text)
{
    // Reading goes through the const reference, so the writable index is used only where a hyphen
    // is really replaced.
    const String& reading = text;
    for (unsigned long i = 0; i < reading.Length(); ++i)
    {
        if (reading[i] == L'-')
            text[i] = L' ';
    }
}

/** Whether text opens with a mark that closes the words before it ("." after a highlighted last
    word): its span follows them with no blank between, or the reader would see "blanco .". */
bool FollowsWithoutBlank(const String& text)
{
    // Needed before the first character is read; an empty text counts as not joined.
    if (text.IsEmpty())
        return false;
    const wchar_t first = text[0];
    return first == L'.' || first == L',' || first == L'?' || first == L'!' || first == L';' || first == L':';
}

// A word such as "casa" gets a line break before its span and a blank inside it, which set it
// apart from the text before. A text such as "." gets neither. An empty colour leaves out the
// background. The text goes in as it is, so a caller with plain text must escape it first.
String MakeSpan(const String& text, const String& colour, bool lineBreak, bool large)
{
    const bool joined = FollowsWithoutBlank(text);
    String span;
    if (!joined)
        span << Tesk::CrLf;
    span << L"<span style=\"";
    if (!colour.IsEmpty())
        span << L"background-color:" << colour << L";";
    if (large)
        span << L" font-size:1.25em;";
    span << (joined ? L"\">" : L"\"> ") << text << L"</span>";
    if (lineBreak)
        span << L"<br />";
    return span;
}

} // namespace

AnimationFrame::AnimationFrame(AnimationSequence* sequence, const String& page)
    : pageText(page), owner(sequence)
{
}

AnimationFrame::~AnimationFrame() = default;

//==============================================================================
void AnimationFrame::PlaceSpan(const String& text, const String& divId, const String& colour, bool lineBreak,
                               bool large, bool replace)
{
    unsigned long start = 0;
    int end = -1;
    // An unknown division leaves the page as it was, without any message.
    if (!FindDivision(pageText, divId, true, start, end))
        return;
    const auto close = static_cast<unsigned long>(end);
    const String span = MakeSpan(text, colour, lineBreak, large);
    // With content from 12 to 13, replacing keeps the page up to 12 and from 13 on, dropping the
    // old content. Appending keeps everything up to 13 and puts the span just before the closing
    // tag.
    if (replace)
        pageText = pageText.Left(start) + span + pageText.Mid(close);
    else
        pageText = pageText.Left(close) + span + pageText.Mid(close);
}

// Puts the content in without a span and leaves the spoken and mute texts alone.
void AnimationFrame::SetDivText(const String& content, const String& divId)
{
    unsigned long start = 0;
    int end = -1;
    if (!FindDivision(pageText, divId, true, start, end))
        return;
    pageText = pageText.Left(start) + content + pageText.Mid(static_cast<unsigned long>(end));
}

void AnimationFrame::AppendSpanLarge(String& text, const String& divId, const String& colour, bool lineBreak,
                                     const String& mute)
{
    // This changes the caller's own string, not a copy. The mute text is stored even if the
    // division is then not found, and a non-empty one silences Show.
    BlankHyphens(text);
    muteText = mute;
    PlaceSpan(text, divId, colour, lineBreak, true, false);
}

void AnimationFrame::AppendSpan(String& text, const String& divId, const String& colour, bool lineBreak,
                                const String& mute)
{
    BlankHyphens(text);
    muteText = mute;
    // Differs from AppendSpanLarge only in the font size.
    PlaceSpan(text, divId, colour, lineBreak, false, false);
}

void AnimationFrame::ReplaceSpan(String& text, const String& divId, const String& colour, bool lineBreak,
                                 const String& mute)
{
    BlankHyphens(text);
    muteText = mute;
    // The replacing span is always the large one.
    PlaceSpan(text, divId, colour, lineBreak, true, true);
}

void AnimationFrame::PrependSpan(String& text, const String& divId, const String& colour, bool lineBreak,
                                 const String& mute)
{
    BlankHyphens(text);
    muteText = mute;
    unsigned long start = 0;
    int end = -1;
    // The text goes in right behind the opening tag, so the closing tag is not looked for.
    if (!FindDivision(pageText, divId, false, start, end))
        return;
    String inserted;
    inserted << Tesk::CrLf;
    // Without a colour there is no span at all, only the bare text.
    if (!colour.IsEmpty())
        inserted << L"<span style=\"background-color:" << colour << L";\" >";
    inserted << text;
    if (!colour.IsEmpty())
        inserted << L"</span>";
    if (lineBreak)
        inserted << L"<br />";
    pageText = pageText.Left(start) + inserted + pageText.Mid(start);
}

void AnimationFrame::AppendSpokenSpan(const String& language, String& text, const String& divId,
                                      const String& colour, bool lineBreak)
{
    BlankHyphens(text);
    spokenLanguage = language;
    // The voice gets the unescaped text and only the page gets the escaped one; otherwise an
    // ampersand would be spoken as its escape sequence. A frame holds one spoken text, so a later
    // call replaces it.
    spokenText = text;
    PlaceSpan(Tesk::EscapeHtml(text), divId, colour, lineBreak, true, false);
}

void AnimationFrame::ReplaceSpokenSpan(const String& language, String& text, const String& divId,
                                       const String& colour, bool lineBreak)
{
    BlankHyphens(text);
    spokenLanguage = language;
    spokenText = text;
    PlaceSpan(Tesk::EscapeHtml(text), divId, colour, lineBreak, true, true);
}

//==============================================================================
void AnimationFrame::Show()
{
    {
        // The lock covers the stop test and the showing of the page, so no other holder of the
        // lock can come between them. It is released before speech and pause, which may take long.
        Tesk::CritSectionLock hold(owner->lock);
        if (owner->stopRequested)
            return;
        // A page that could not be written was logged by the writer; a refused name has no path.
        const String path = owner->host.WriteNewTempPage(pageText, tempPageBaseName);
        // Without a path the previous page stays visible, but speech and pause still follow, so
        // the sequence keeps its pace.
        if (!path.IsEmpty())
            owner->host.ShowTempPage(path);
    }

    if (muteText.IsEmpty() && !spokenText.IsEmpty())
    {
        // Native text uses the fixed rate and volume; every other language uses the sequence's
        // current rate at full lesson volume.
        if (spokenLanguage == owner->host.GetNativeLanguage())
            owner->Speak(spokenText, spokenLanguage, nativeRate, nativeVolume);
        else
            owner->Speak(spokenText, spokenLanguage, owner->speakingRate, lessonVolume);
    }

    // The test also keeps a negative pause from becoming a huge unsigned sleep.
    if (pauseAfterMs > 0)
        Tesk::Thread::Sleep(static_cast<unsigned int>(pauseAfterMs));
}

bool AnimationFrame::Reached(std::uint64_t)
{
    // The result is true even if Show returned early because of a stop request.
    Show();
    return true;
}

bool AnimationFrame::StartsSection() const
{
    // The default for frames; SkipFrame overrides it with true.
    return false;
}

AnimationHost& AnimationFrame::GetHost() const
{
    return owner->host;
}

void AnimationFrame::AwaitAnswer(std::uint64_t index) const
{
    owner->AwaitAnswer(index);
}

//==============================================================================
bool SkipFrame::StartsSection() const
{
    return true;
}

bool PauseFrame::Reached(std::uint64_t index)
{
    // Does not call Show, so a page or spoken text set on a pause frame is not presented.
    AwaitAnswer(index);
    return true;
}

bool ConversationFrame::Reached(std::uint64_t)
{
    // The frame's own page is not shown either. This is the one Reached here that returns false.
    GetHost().ShowCourseHelp();
    return false;
}
