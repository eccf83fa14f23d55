#include "app/player/PlayerHostGlue.h"

#include "app/DovrelApp.h"
#include "core/errors/ErrorInfo.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"

bool PlayerHostGlue::IsBadAccentPractice(bool course)
{
    Tesk::Topic* topic = nullptr;
    if (course)
    {
        topic = app.GetCourseManager().GetLearningTopic();
    }
    else
    {
        // The module's first topic decides for the whole module, whichever topic plays.
        Tesk::Module* module = app.GetContentManager().currentLearningModule;
        if (module != nullptr && module->GetTopics().GetCount() > 0)
            topic = module->GetTopics()[0];
    }
    return dynamic_cast<Tesk::BadAccentTopic*>(topic) != nullptr;
}

int PlayerHostGlue::GetCurrentModuleNumber()
{
    return app.GetCurrentModuleNumber();
}

Tesk::SVArray<int, int> PlayerHostGlue::GetSelectedTopicPositions()
{
    Tesk::Module* module = app.GetContentManager().currentLearningModule;
    return module != nullptr ? module->GetSelectedTopics() : Tesk::SVArray<int, int>();
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> PlayerHostGlue::GetModuleTopicTitles(int module)
{
    try
    {
        return app.GetPurchaseManager().GetModuleTopicNames(module);
    }
    catch (Tesk::ErrorInfo* error)
    {
        // A module the catalogue lacks has no titles to show; the page is built every few
        // seconds during play, so this is not logged each time.
        delete error;
        return Tesk::NonSortableVArray<Tesk::String, Tesk::String>();
    }
}

bool PlayerHostGlue::GetCourseTopic(int& module, int& position)
{
    CourseManager& course = app.GetCourseManager();
    Tesk::Module* learningModule = course.GetLearningModule();
    Tesk::Topic* topic = course.GetLearningTopic();
    if (learningModule == nullptr || topic == nullptr)
        return false;
    const auto& topics = learningModule->GetTopics();
    for (std::uint64_t i = 0; i < topics.GetCount(); ++i)
        if (topics[i] == topic)
        {
            module = learningModule->GetNumber();
            position = static_cast<int>(i);
            return true;
        }
    return false;
}

Tesk::String PlayerHostGlue::GetModuleNativeTitle(int module)
{
    const Tesk::SafeItem<Tesk::CatalogueCombo> record =
        app.GetPurchaseManager().GetCombo(GetLearningLanguage() + L"_" + GetNativeLanguage());
    if (record.IsNull())
        return Tesk::String();
    int grade = 0;
    int level = 0;
    Tesk::SplitModuleNumber(module, grade, level);
    const Tesk::CatalogueGrade* foundGrade = record->grades.FindValue(grade);
    const Tesk::CatalogueLevel* foundLevel =
        foundGrade != nullptr ? foundGrade->levels.FindValue(level) : nullptr;
    const Tesk::CatalogueModule* found =
        foundLevel != nullptr ? foundLevel->modules.FindValue(module) : nullptr;
    return found != nullptr ? found->nativeTitle : Tesk::String();
}

int PlayerHostGlue::GetCharsPerLine()
{
    return app.GetCharsPerLine();
}

Tesk::String PlayerHostGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                  const Tesk::String& nativeLanguage)
{
    return app.GetLocalLanguageName(englishName, nativeLanguage);
}

void PlayerHostGlue::TranslatePage(Tesk::String& text)
{
    app.TranslatePage(text);
}

//==============================================================================
// The play chain's part.

Tesk::TTS* PlayerHostGlue::GetSpeaker(const Tesk::String& language)
{
    return app.GetSpeaker(language);
}

int PlayerHostGlue::GetSpeakingOrder() const
{
    return app.GetSpeakingOrder();
}

void PlayerHostGlue::SetSpeakingOrder(int order)
{
    app.SetSpeakingOrder(order);
}

void PlayerHostGlue::RestoreSpeakingOrder()
{
    app.RestoreSpeakingOrder();
}

void PlayerHostGlue::GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native)
{
    const ContentManager& content = app.GetContentManager();
    learning = content.currentLearningModule;
    native = content.currentNativeModule;
}

void PlayerHostGlue::GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native)
{
    CourseManager& course = app.GetCourseManager();
    learning = course.GetLearningTopic();
    native = course.GetNativeTopic();
}

Tesk::ThreadPool& PlayerHostGlue::GetThreadPool()
{
    return app.GetThreadPool();
}

int PlayerHostGlue::AskUser(const Tesk::String& text, bool okOnly)
{
    return app.AskBox(text, okOnly);
}
