#include "app/DovrelApp.h"

#include "core/errors/ErrorInfo.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "pages/text/FormatablePage.h"

// The phrase player's view of the application for its play pages: each forwards to the content
// manager, the course controller or the catalogue, and answers empty where they hold nothing.

bool DovrelApp::IsBadAccentPractice(bool course)
{
    Tesk::Topic* topic = nullptr;
    if (course)
    {
        topic = courseManager.GetLearningTopic();
    }
    else
    {
        // The module's first topic decides for the whole module, whichever topic plays.
        Tesk::Module* module = contentManager.currentLearningModule;
        if (module != nullptr && module->GetTopics().GetCount() > 0)
            topic = module->GetTopics()[0];
    }
    return dynamic_cast<Tesk::BadAccentTopic*>(topic) != nullptr;
}

Tesk::SVArray<int, int> DovrelApp::GetSelectedTopicPositions()
{
    Tesk::Module* module = contentManager.currentLearningModule;
    return module != nullptr ? module->GetSelectedTopics() : Tesk::SVArray<int, int>();
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> DovrelApp::GetModuleTopicTitles(int module)
{
    try
    {
        return purchaseManager.GetModuleTopicNames(module);
    }
    catch (Tesk::ErrorInfo* error)
    {
        // A module the catalogue lacks has no titles to show; the page is built every few
        // seconds during play, so this is not logged each time.
        delete error;
        return Tesk::NonSortableVArray<Tesk::String, Tesk::String>();
    }
}

bool DovrelApp::GetCourseTopic(int& module, int& position)
{
    Tesk::Module* learningModule = courseManager.GetLearningModule();
    Tesk::Topic* topic = courseManager.GetLearningTopic();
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

Tesk::String DovrelApp::GetModuleNativeTitle(int module)
{
    const Tesk::SafeItem<Tesk::CatalogueCombo> record =
        purchaseManager.GetCombo(GetLearningLanguage() + L"_" + GetNativeLanguage());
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

void DovrelApp::TranslatePage(Tesk::String& text)
{
    // The pages are written in English.
    if (GetNativeLanguage() == L"English")
        return;
    FormatablePage page(text);
    page.Translate(translations);
    text = page.text;
}

//==============================================================================
// The play chain's part.

Tesk::TTS* DovrelApp::GetSpeaker(const Tesk::String& language)
{
    return voiceManager.GetSpeaker(language);
}

void DovrelApp::GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native)
{
    learning = contentManager.currentLearningModule;
    native = contentManager.currentNativeModule;
}

void DovrelApp::GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native)
{
    learning = courseManager.GetLearningTopic();
    native = courseManager.GetNativeTopic();
}

int DovrelApp::AskUser(const Tesk::String& text, bool okOnly)
{
    return AskBox(text, okOnly);
}
