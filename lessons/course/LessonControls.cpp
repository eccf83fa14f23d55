#include "lessons/course/LessonControls.h"

#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/threads/ThreadPool.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/model/ChoiceElement.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/LessonAnimation.h"
#include "speech/tts/TTS.h"

using Tesk::String;

namespace
{

// The rate of the last level, the first of the series minimum, minimum + 14, ... that reaches
// 100, and the number of steps between the first and the last level.
constexpr int topLessonRate = 105;
constexpr int firstLevel = 1;
constexpr int lastLevel = 15;

/** A choice nested deeper than this is not searched: the compiler builds no such depth, and the
    bound keeps a malformed model from recursing without end. */
constexpr int maximumChoiceDepth = 64;

bool HoldsGroupCall(const Tesk::Element* element, int depth)
{
    if (element == nullptr || depth > maximumChoiceDepth)
        return false;
    if (dynamic_cast<const Tesk::GroupCallElement*>(element) != nullptr)
        return true;
    const auto* choice = dynamic_cast<const Tesk::RandomChoiceElement*>(element);
    if (choice == nullptr)
        return false;
    for (int i = 0; i < choice->GetOptionCount(); ++i)
    {
        if (HoldsGroupCall(choice->GetOption(i), depth + 1))
            return true;
    }
    return false;
}

/** Whether the lesson has an explanation to show, or only the course help (see StartLesson). */
bool HasExplanation(const Tesk::Topic& topic)
{
    if (dynamic_cast<const Tesk::BadAccentTopic*>(&topic) != nullptr || topic.skipTuition)
        return false;

    const unsigned long items = topic.GetItemCount();
    if (items == 0)
        return true;
    if (items == 1)
    {
        // A lesson of one item explains only what it calls on: a shared group.
        const Tesk::Item* item = topic.GetItem(0);
        for (unsigned long e = 0; item != nullptr && e < item->GetElementCount(); ++e)
        {
            if (HoldsGroupCall(item->GetElement(e), 0))
                return true;
        }
        return false;
    }
    // A conversation (a speak marker among the items' own elements) has no explanation.
    for (unsigned long i = 0; i < items; ++i)
    {
        const Tesk::Item* item = topic.GetItem(i);
        for (unsigned long e = 0; item != nullptr && e < item->GetElementCount(); ++e)
        {
            if (dynamic_cast<const Tesk::SpeakElement*>(item->GetElement(e)) != nullptr)
                return false;
        }
    }
    return true;
}

} // namespace

//==============================================================================
LessonControls::LessonControls(CourseHost& courseHost, LessonAnimation& lessonAnimation)
    : host(courseHost), animation(lessonAnimation)
{
}

void LessonControls::SkipExplanation()
{
    if (AnimationSequence* sequence = animation.Get())
        sequence->RequestSkip();
}

void LessonControls::RepeatExplanation()
{
    if (AnimationSequence* sequence = animation.Get())
        sequence->RequestBack();
}

void LessonControls::GetAnswer()
{
    if (AnimationSequence* sequence = animation.Get())
        sequence->RequestNext();
}

void LessonControls::StopAnimation()
{
    if (AnimationSequence* sequence = animation.Get())
        sequence->RequestStop();
}

void LessonControls::QuitCourse()
{
    if (AnimationSequence* sequence = animation.Get())
    {
        sequence->RequestStop();
        // The home page follows also when the task has not ended in time.
        Tesk::WaitUntilSet(animation.GetFinished(), LessonAnimation::endWaitMilliseconds);
    }
    host.ShowHomePage();
}

void LessonControls::StartLesson(const Tesk::Topic* learningTopic)
{
    // Reached only from a lesson page, which has a topic; without one the course help is the
    // page that still makes sense.
    if (learningTopic == nullptr || !HasExplanation(*learningTopic))
    {
        host.ShowHelp(0, CourseHost::courseHelpMode);
        return;
    }
    host.MakeLessonHelpHtml();
}

int LessonControls::GetLessonRate(const Tesk::Module* learningModule)
{
    const int minimum = Tesk::TTS::GetMinimumRate();
    int grade = 0, level = 0, number = 0;
    String name;
    name << (learningModule != nullptr ? learningModule->GetNumber() : 0);
    Tesk::ParseModuleName(name, grade, level, number);
    // Outside the course's levels the formula would give a rate below the minimum or above the
    // top; such a lesson is spoken at the nearer end instead.
    if (level < firstLevel)
        level = firstLevel;
    if (level > lastLevel)
        level = lastLevel;
    return minimum + ((level - firstLevel) * (topLessonRate - minimum)) / (lastLevel - firstLevel);
}

bool LessonControls::ContainsGroupCall(const Tesk::SafeItem<Tesk::Element>& element)
{
    return HoldsGroupCall(element.Get(), 0);
}

String LessonControls::MakeSkipButton()
{
    String button(
        L"<input class=\"roundbutton\" type=\"submit\" name=\"Decision\" autocorrect=\"off\" value=\"");
    button << Tesk::Translate(String(L"Skip")) << L"\" /> &nbsp;";
    return button;
}

//==============================================================================
bool LessonControls::StopAnimationForQuit()
{
    Tesk::CritSectionLock hold(animation.GetLock());
    if (animation.Get() == nullptr || animation.GetFinished().IsSet())
        return false;
    Tesk::Event& quitStopEnded = animation.GetQuitStopEnded();
    // A stop already under way reports back by itself.
    if (!quitStopEnded.IsSet())
        return true;
    Tesk::ThreadPool* pool = host.GetAnimationPool();
    if (pool == nullptr)
        return false;
    // Under the lock: the pool resets quitStopEnded before RunTask returns, so a deletion that
    // takes the pointer after this waits for the task.
    if (Tesk::ErrorInfo* error =
            pool->RunTask(String(L"AnimationStop"), &LessonControls::StopForQuit, this, &quitStopEnded))
    {
        Tesk::LogError(error);
        return false;
    }
    return true;
}

void LessonControls::StopForQuit(void* argument)
{
    auto& controls = *static_cast<LessonControls*>(argument);
    AnimationSequence* sequence = nullptr;
    {
        Tesk::CritSectionLock hold(controls.animation.GetLock());
        sequence = controls.animation.Get();
    }
    if (sequence == nullptr)
        return;
    // Blocks while an utterance is under way; the sequence is not deleted meanwhile, since every
    // deletion waits for this task first.
    sequence->RequestStop();
    if (Tesk::WaitUntilSet(controls.animation.GetFinished(), LessonAnimation::endWaitMilliseconds))
        controls.host.RetryQuit();
    else
    {
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(String(L"Lesson animation did not end for the quit"));
        Tesk::LogError(error);
    }
}
