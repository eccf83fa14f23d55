#pragma once

// The course controller's tests share a stand-in for the application: a scratch configuration
// store, modules built on first load, a catalogue per pair key, the grade names, the language
// colours and a phrase player, and a record of the calls the controller makes.

#include "core/config/AppConfig.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationHost.h"
#include "lessons/course/CourseHost.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/speech/support/QuietPlayerHost.h"
#include "tests/support/ScratchFolder.h"

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace CourseTest
{

using Tesk::String;

inline Tesk::CatalogueLevel MakeLevel(int number, std::initializer_list<int> modules)
{
    Tesk::CatalogueLevel level;
    level.number = number;
    for (int moduleNumber : modules)
    {
        Tesk::CatalogueModule module;
        module.number = moduleNumber;
        level.modules.Add(moduleNumber, module);
    }
    return level;
}

/** The application as the controller sees it: a scratch configuration store, modules of two
    topics built on first load (one object for a pair with English, two otherwise), a catalogue
    per pair key, grade names and language colours that a test may change, a phrase player, and
    a record of the calls the controller makes. The frame's services (the tabs, the pages, the
    window) are those of the test's application, when it has made one. */
class FakeCourseHost : public CourseHost, public Tesk::Testing::OnTestApplication
{
public:
    FakeCourseHost() : config(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text())
    {
        player.SetHost(&playerHost);
    }

    String GetLearningLanguage() override { return learning; }
    String GetNativeLanguage() override { return native; }
    Tesk::AppConfig* GetCourseConfig() override { return &config; }

    Tesk::ErrorInfo* EnsureModuleSelected(const String& key) override
    {
        ensuredKeys.push_back(key.ToStdString());
        if (ensureFails)
            return Tesk::MakeErrorInfo(String(L"no module installed"));
        if (config.ReadValue(String(L"Application"), key).IsEmpty())
            delete config.SetValue(String(L"Application"), key, String(L"1001"));
        return nullptr;
    }

    void LoadModule(int number, Tesk::Module*& learningModule, Tesk::Module*& nativeModule) override
    {
        ++loads;
        learningModule = nullptr;
        nativeModule = nullptr;
        if (unloadable.count(number) != 0)
            return;
        auto given = provided.find(number);
        if (given != provided.end())
        {
            learningModule = given->second.first;
            nativeModule = given->second.second;
            return;
        }
        const std::string pair = learning.ToStdString() + "_" + native.ToStdString();
        auto& modules = built[{pair, number}];
        if (!modules.first)
        {
            const int topics = topicless.count(number) != 0 ? 0 : 2;
            modules.first = MakeModule(number, topics);
            if (learning != String(L"English") && native != String(L"English"))
                modules.second = MakeModule(number, topics);
        }
        learningModule = modules.first.get();
        nativeModule = modules.second ? modules.second.get() : learningModule;
    }

    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const String& pairKey) override
    {
        auto found = combos.find(pairKey.ToStdString());
        return found != combos.end() ? found->second : Tesk::SafeItem<Tesk::CatalogueCombo>();
    }

    void LoadTopicsHelp(Tesk::Module* module, int mode) override { helpLoads.emplace_back(module, mode); }
    void ShowHelp(int step, int mode) override { shownHelp.emplace_back(step, mode); }

    String GetLevelName(int grade) override
    {
        auto found = levelNames.find(grade);
        return String(found != levelNames.end() ? found->second.c_str() : "Advanced");
    }
    String GetSecondFlagColour(const String& language) override
    {
        auto found = colours.find(language.ToStdString());
        return found != colours.end() ? String(found->second.c_str()) : String();
    }
    PhrasePlayer& GetPlayer() override { return player; }
    int GetCharsPerLine() override { return charsPerLine; }

    void ShowHomePage() override { ++homePages; }
    String MakeLessonHelpHtml() override
    {
        ++lessonHelps;
        return String(L"<p>lesson</p>");
    }
    String GetLessonPageTail() override { return lessonPageTail; }
    AnimationHost& GetLessonAnimationHost() override
    {
        return animationHost != nullptr ? *animationHost : silentAnimation;
    }
    Tesk::ThreadPool* GetAnimationPool() override { return pool; }
    void RetryQuit() override { ++quitRetries; }

    /** The stored text of a course entry of the current pair, "(none)" without a file. */
    std::string Stored(const char* prefix) const
    {
        const std::string path = config.GetRoot().ToStdString() + "/Application/" + prefix +
                                 learning.ToStdString() + native.ToStdString() + ".cfg";
        if (!std::filesystem::exists(path))
            return "(none)";
        String key(prefix);
        key << learning << native;
        return config.ReadValue(String(L"Application"), key).ToStdString();
    }

    String learning{L"Spanish"};
    String native{L"English"};
    std::map<std::string, Tesk::SafeItem<Tesk::CatalogueCombo>> combos;
    std::set<int> unloadable;
    std::set<int> topicless;
    /** Modules a test built itself (from a script, say), by number: learning side, native side. */
    std::map<int, std::pair<Tesk::Module*, Tesk::Module*>> provided;
    bool ensureFails = false;
    std::map<int, std::string> levelNames{{1, "Beginners"}, {2, "Intermediate"}};
    std::map<std::string, std::string> colours{{"Spanish", "#C60B1E"}, {"German", "#DD0000"}};
    /** The player's own side of the application: the test's application's store and tabs. */
    Tesk::Testing::QuietPlayerHost playerHost;
    PhrasePlayer player;
    int charsPerLine = 80;

    /** The lesson page base the help manager would keep; none unless a test gives one. */
    String lessonPageTail;
    /** The side a lesson page's animation runs on; a silent one without a pool unless a test
        gives one. */
    AnimationHost* animationHost = nullptr;

    /** The pool of the quit's stop task; none unless a test gives one. */
    Tesk::ThreadPool* pool = nullptr;
    int homePages = 0;
    int lessonHelps = 0;
    std::atomic<int> quitRetries{0};

    int loads = 0;
    std::vector<std::string> ensuredKeys;
    std::vector<std::pair<Tesk::Module*, int>> helpLoads;
    std::vector<std::pair<int, int>> shownHelp;
    Tesk::Testing::ScratchFolder scratch{"velnora-course"};
    mutable Tesk::AppConfig config;

private:
    /** Records nothing and has no pool: a lesson page built on it is never run. */
    class SilentAnimationHost : public AnimationHost, public Tesk::Testing::OnTestApplication
    {
    public:
        Tesk::ThreadPool* GetAnimationPool() override { return nullptr; }
        String GetNativeLanguage() override { return L"English"; }
        Tesk::TTS* GetSpeaker(const String&) override { return nullptr; }
        void ShowCourseHelp() override {}
    };
    SilentAnimationHost silentAnimation;

    static std::unique_ptr<Tesk::Module> MakeModule(int number, int topics)
    {
        auto module = std::make_unique<Tesk::Module>(nullptr, number);
        for (int i = 0; i < topics; ++i)
            module->AddTopic(new Tesk::Topic(module.get()));
        return module;
    }

    std::map<std::pair<std::string, int>,
             std::pair<std::unique_ptr<Tesk::Module>, std::unique_ptr<Tesk::Module>>>
        built;
};

} // namespace CourseTest
