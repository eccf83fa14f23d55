/*
 * Lets the phrase player ask about the application's modules, topics, voices and speaking order,
 * passing each question to the object that holds the answer. It keeps no copies and takes no lock
 * of its own: every call reads the state of that moment, so the threading rules are those of the
 * object called.
 */
#include "app/player/PlayerHostGlue.h"

#include "app/content/ContentManager.h"
#include "app/home/HomePage.h"
#include "app/language/InterfaceTexts.h"
#include "app/language/LanguagePair.h"
#include "app/language/SpeakingOrder.h"
#include "lessons/course/CourseManager.h"
#include "pages/catalogue/PurchaseManager.h"
#include "shell/app/ProxyApp.h"
#include "speech/voices/VoiceManager.h"

// Binds the references and calls nothing on them; each object must outlive this one.
PlayerHostGlue::PlayerHostGlue(const Parts& parts, ContentManager& content, CourseManager& course,
                               PurchaseManager& catalogue, HomePage& home, SpeakingOrder& order,
                               VoiceManager& voices, Tesk::ThreadPool& pool, InterfaceTexts& interfaceTexts)
    : AppHostGlue(parts), contentManager(content), courseManager(course), purchaseManager(catalogue),
      homePage(home), speakingOrder(order), voiceManager(voices), threadPool(pool), texts(interfaceTexts)
{
}

bool PlayerHostGlue::IsBadAccentPractice(bool course)
{
    // The flag picks whose current lesson or module is judged; the other manager is not consulted.
    return course ? courseManager.IsBadAccentLesson() : contentManager.IsBadAccentModule();
}

int PlayerHostGlue::GetCurrentModuleNumber()
{
    return contentManager.GetCurrentModuleNumber();
}

Tesk::SVArray<int, int> PlayerHostGlue::GetSelectedTopicPositions()
{
    return contentManager.GetSelectedTopicPositions();
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> PlayerHostGlue::GetModuleTopicTitles(int module)
{
    return purchaseManager.GetModuleTopicNamesOrNone(module);
}

bool PlayerHostGlue::GetCourseTopic(int& module, int& position)
{
    // The caller's variables go straight through, so test the result before relying on them.
    return courseManager.FindLessonPosition(module, position);
}

Tesk::String PlayerHostGlue::GetModuleNativeTitle(int module)
{
    return purchaseManager.GetModuleNativeTitle(module);
}

int PlayerHostGlue::GetCharsPerLine()
{
    return homePage.GetCharsPerLine();
}

Tesk::String PlayerHostGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                  const Tesk::String& nativeLanguage)
{
    return pair.GetLocalLanguageName(englishName, nativeLanguage);
}

void PlayerHostGlue::TranslatePage(Tesk::String& text)
{
    // Works in place: a caller that still needs the untranslated page must copy it first.
    texts.TranslatePage(text);
}

//==============================================================================
// The play chain's part.

Tesk::TTS* PlayerHostGlue::GetSpeaker(const Tesk::String& language)
{
    // May be null: CourseStart::ApplyVoices tests the same call before speaking.
    return voiceManager.GetSpeaker(language);
}

int PlayerHostGlue::GetSpeakingOrder() const
{
    return speakingOrder.Get();
}

void PlayerHostGlue::SetSpeakingOrder(int order)
{
    speakingOrder.Set(order);
}

void PlayerHostGlue::RestoreSpeakingOrder()
{
    speakingOrder.Restore();
}

void PlayerHostGlue::GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native)
{
    // Borrowed pointers, set by CourseStart::LoadSelectedModule. Either can be null after a failed
    // load, and being two separate reads they match only while no load is replacing them.
    learning = contentManager.currentLearningModule;
    native = contentManager.currentNativeModule;
}

void PlayerHostGlue::GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native)
{
    // Same shape as GetPracticeModules, but answered from the course instead of the selected
    // module.
    learning = courseManager.GetLearningTopic();
    native = courseManager.GetNativeTopic();
}

Tesk::ThreadPool& PlayerHostGlue::GetThreadPool()
{
    return threadPool;
}

int PlayerHostGlue::AskUser(const Tesk::String& text, bool okOnly)
{
    return frame.AskBox(text, okOnly);
}
