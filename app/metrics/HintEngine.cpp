#include "app/metrics/MetricEvent.h"

#include "app/DovrelApp.h"
#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/time/TimeSpan.h"

#include <algorithm>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <vector>

// The "Did you know" hint engine: one pass over the usage diary decides, kind by kind, whether a
// kind is retired, gives the next tip or passes; the popup takes the tip and queues the next pass.

namespace
{

using Records = std::vector<const MetricEvent*>;

enum class Verdict
{
    pass,
    retire,
    hint
};

/** What a rule decided, and whether the kind's records leave the diary afterwards. */
struct Outcome
{
    Verdict verdict = Verdict::pass;
    bool purge = false;
};

const wchar_t* const paragraphBreak = L"<br /> <br />";

/** The sentences translated and joined by the paragraph break. */
Tesk::String Sentences(std::initializer_list<const wchar_t*> sentences)
{
    Tesk::String body;
    bool first = true;
    for (const wchar_t* sentence : sentences)
    {
        if (!first)
            body << paragraphBreak;
        body << Tesk::Translate(sentence);
        first = false;
    }
    return body;
}

/** How many different value texts the records hold; an int's text is its one decimal form, so
    equal texts are equal numbers. */
std::size_t DistinctValues(const Records& records)
{
    std::set<Tesk::String> values;
    for (const MetricEvent* record : records)
    {
        Tesk::String kind;
        values.insert(record->GetValue(kind));
    }
    return values.size();
}

bool HasValue(const Records& records, const wchar_t* value)
{
    for (const MetricEvent* record : records)
    {
        Tesk::String kind;
        if (record->GetValue(kind) == value)
            return true;
    }
    return false;
}

/** Records in runs of consecutive records stamped on the same day of the month. */
std::size_t DayRuns(const Records& records)
{
    std::size_t runs = 0;
    int lastDay = -1;
    for (const MetricEvent* record : records)
    {
        const int day = record->GetTime().GetDay();
        if (day != lastDay)
            ++runs;
        lastDay = day;
    }
    return runs;
}

Tesk::String ButtonPressBody(bool hasReady, bool hasRepeat)
{
    Tesk::String body = Tesk::Translate(L"Did you know:");
    body << L" " << paragraphBreak;
    if (!hasReady)
    {
        body << Tesk::Translate(L"You can press the Ready button to immediately move on to the translation, "
                                L"instead of waiting for it.")
             << L"<br />"
             << Tesk::Translate(L"And you can also use the Ready button to immediately move to the next "
                                L"exercise, without waiting.")
             << paragraphBreak;
    }
    if (!hasRepeat)
        body << Tesk::Translate(
            L"The Repeat button can be used in some screens to repeat the previous audio, "
            L"so you can practise it as many times as you wish.");
    return body;
}

/** The tip of kind, its body on one line; empty for a name that is no kind. */
Tesk::String HintBody(const Tesk::String& kind, const Records& records)
{
    if (kind == L"FAQ")
        return Sentences(
            {L"The More tab, Faq button, shows many useful questions and answers which will help "
             L"you understand how to use Velnora more effectively."});
    if (kind == L"VoiceChange")
        return Sentences(
            {L"The More tab, Choose Voices button allows you to change the audio voice for both the "
             L"language you are learning and your native language.",
             L"Depending on the voices provided with your device you may be able to change voices "
             L"between male and female and different regional accents."});
    if (kind == L"Account")
        return Sentences(
            {L"The More tab, Account Details button allows you to personalise Velnora for your "
             L"gender and age.",
             L"You can also choose whether you wish the app to show adverts for our other products."});
    if (kind == L"Play")
        return Sentences(
            {L"For maximum progress, it is recommended to run the Velnora app audio lessons in short "
             L"sessions of 10 - 20 minutes each day.",
             L"Long sessions of an hour or more with gaps of many days between them will not be "
             L"productive.",
             L"It is the constant daily exposure to the language that will give you the best results "
             L"and the greatest confidence in speaking it."});
    if (kind == L"LessonChange")
        return Sentences(
            {L"For maximum progress, it is recommended to try a different Velnora app audio lesson or "
             L"topic each day.",
             L"Spending too long on a single translation exercise will feel both boring and "
             L"frustrating.",
             L"Better to revisit the earlier lesson later on, when your general language speaking "
             L"skills have improved."});
    if (kind == L"ButtonPress")
        return ButtonPressBody(HasValue(records, L"Ready"), HasValue(records, L"Repeat"));
    if (kind == L"TabChange")
        return Sentences({L"The function of the tabs at the top of the screen.",
                          L"- Changing between regular audio playback and a guided course",
                          L"- Getting help on the current language topic.",
                          L"- Making miscellaneous changes in the More tab."});
    if (kind == L"SpeakingSpeed")
        return Sentences(
            {L"Did you know a wide range of speaking speeds are available for the language audio?",
             L"In the audio playback screens, use the Spoken Slower and Spoken Faster buttons to "
             L"change the speed a small amount at a time, from very slow, to fast.",
             L"The spoken speed of your native language will not be affected."});
    if (kind == L"ThinkingTime")
        return Sentences(
            {L"Did you know a wide range of thinking times are available for the language audio?",
             L"In the audio playback screens, use the More Thinking Time and Less Thinking Time "
             L"buttons to increase or decrease the pause time for you to think and give your answer "
             L"before the app does.",
             L"Matching thinking time to your current level of progress will give you a more relaxed "
             L"and productive learning environment, not too rushed, not too slow."});
    if (kind == L"GetHelp")
        return Sentences(
            {L"Click/Tap the Help tab or Get Help buttons to get help on the current audio exercise.",
             L"The help includes a diary of words used and a colour graphic showing how the language "
             L"words are ordered relative to your native language."});
    if (kind == L"SpeakingOrder")
        return Sentences(
            {L"In the Module and Topic selection screen you can specify whether to translate (1) to "
             L"your native language (2) from your native language (3) alternating the translation "
             L"direction phrase by phrase.",
             L"It's a good idea to to get practise at translating in both directions."});
    return Tesk::String();
}

Outcome Decide(bool retire)
{
    return {retire ? Verdict::retire : Verdict::hint, false};
}

/** The rule of kind over its records, in diary order. */
Outcome ApplyRule(const Tesk::String& kind, const Records& records)
{
    const std::size_t count = records.size();
    if (kind == L"FAQ")
        return Decide(DistinctValues(records) >= 10);
    if (kind == L"VoiceChange")
        return Decide(DistinctValues(records) >= 3);
    if (kind == L"Account")
        return Decide(count >= 2);
    if (kind == L"TabChange")
        return Decide(DistinctValues(records) == 4);
    if (kind == L"SpeakingSpeed" || kind == L"ThinkingTime")
        return Decide(DistinctValues(records) >= 4);
    if (kind == L"Play")
    {
        if (count == 0)
            return {};
        // Few plays a day on average is the habit the tip argues against.
        const bool few = count / DayRuns(records) < 50;
        return {few ? Verdict::hint : Verdict::pass, true};
    }
    if (kind == L"LessonChange")
    {
        if (count < 2)
            return {};
        const std::int64_t hours = (records.back()->GetTime() - records.front()->GetTime()).GetHours();
        if (hours < 24) // out of order too
            return {};
        const bool stuck = static_cast<std::int64_t>(count) < hours / 24;
        return {stuck ? Verdict::hint : Verdict::pass, true};
    }
    if (kind == L"ButtonPress")
        return {HasValue(records, L"Ready") && HasValue(records, L"Repeat") ? Verdict::pass : Verdict::hint,
                false};
    if (kind == L"GetHelp")
        return {count == 0 ? Verdict::hint : Verdict::pass, false};
    if (kind == L"SpeakingOrder")
        return {count < 2 ? Verdict::hint : Verdict::pass, false};
    return {};
}

/** The hint block the popup places and the reflow breaks: the body on a line of its own. */
Tesk::String HintBlock(const Tesk::String& body)
{
    Tesk::String block;
    block << L"<div id=\"formatable\" class=\"phrase\">" << Tesk::CrLf << body << Tesk::CrLf << L"<br />"
          << Tesk::CrLf << L"</div>" << Tesk::CrLf;
    return block;
}

void MakeHintTaskThread(void* argument)
{
    MetricEvent::MakeHint();
    delete static_cast<char*>(argument);
}

} // namespace

//==============================================================================
void MetricEvent::StartHintTask()
{
    DovrelApp* app = DovrelApp::GetApp();
    if (app == nullptr)
        return;
    char* dummy = new char(0);
    // A pass that cannot be queued prepares nothing; the user just sees no tip.
    if (Tesk::ErrorInfo* error =
            app->GetThreadPool().RunTask(L"MakeHintTaskThread", &MakeHintTaskThread, dummy, nullptr))
    {
        delete error;
        delete dummy;
    }
}

void MetricEvent::MakeHint()
{
    SharedMetrics& shared = GetSharedMetrics();
    Diary diary;
    LoadDiary(diary);

    // The walk uses its own copy: kinds retired meanwhile are still tried in this pass.
    std::vector<Tesk::String> walk;
    {
        Tesk::CritSectionLock held(shared.MetricSection());
        for (std::uint64_t i = 0; i < shared.candidateKinds.GetCount(); ++i)
            walk.push_back(shared.candidateKinds[i]);
    }

    // The records by kind, in diary order, sorted once. Each kind is a class of its own with a
    // fixed name, so the dynamic type tells the kind without a name string for every record.
    std::vector<std::pair<std::type_index, Records>> byType;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
    {
        const auto& record = *diary[i];
        const std::type_index type(typeid(record));
        auto group =
            std::find_if(byType.begin(), byType.end(), [&type](const auto& g) { return g.first == type; });
        if (group == byType.end())
            group = byType.insert(byType.end(), {type, Records()});
        group->second.push_back(diary[i]);
    }

    Tesk::String hint;
    Tesk::String lastKind;
    for (const Tesk::String& kind : walk)
    {
        lastKind = kind;
        Records records;
        for (auto& group : byType)
        {
            if (group.second.front()->GetTypeName() == kind)
            {
                records = group.second;
                break;
            }
        }

        const Outcome outcome = ApplyRule(kind, records);
        if (outcome.verdict == Verdict::hint)
            hint = HintBlock(HintBody(kind, records));
        else if (outcome.verdict == Verdict::retire)
            AddHintExclusion(kind);
        if (outcome.purge)
            RemoveKindFromDiary(kind);
        if (!hint.IsEmpty())
            break;
    }

    if (!hint.IsEmpty())
    {
        // The next pass starts with the kinds after the one just hinted.
        Tesk::CritSectionLock held(shared.MetricSection());
        for (std::uint64_t i = 0; i < shared.candidateKinds.GetCount(); ++i)
        {
            if (shared.candidateKinds[i] == lastKind)
            {
                shared.candidateKinds.AppendPointer(shared.candidateKinds.Detach(i));
                break;
            }
        }
    }

    DeleteDiary(diary);

    Tesk::CritSectionLock held(shared.MetricSection());
    shared.hintKind = lastKind;
    shared.hintText = hint;
}

Tesk::String MetricEvent::TakeHint(Tesk::String& kind)
{
    SharedMetrics& shared = GetSharedMetrics();
    Tesk::String text;
    {
        // Read and cleared in one holding, so that a hint is handed out once.
        Tesk::CritSectionLock held(shared.MetricSection());
        kind = shared.hintKind;
        text = shared.hintText;
        if (kind.IsEmpty() || text.IsEmpty())
            return Tesk::String();
        shared.hintText.Clear();
        shared.hintKind.Clear();
    }
    StartHintTask();
    return text;
}

void MetricEvent::ClearHint()
{
    SharedMetrics& shared = GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    // The kind may stay: without a text, TakeHint hands out nothing.
    shared.hintText.Clear();
}
