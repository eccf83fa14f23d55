#pragma once

#include "app/AppHostGlue.h"
#include "speech/player/PlayerHost.h"

class ContentManager;
class CourseManager;
class HomePage;
class InterfaceTexts;
class PurchaseManager;
class SpeakingOrder;
class VoiceManager;

/** The phrase player's view of the application: for its play pages, the module and topics being
    practised as the content manager, the course controller and the catalogue hold them (empty
    where they hold nothing), the page width, the language names and the page translation; for
    its play chain, the speakers, the speaking order, the modules or course topics to generate
    from, the pool and the ask box.

    Owned by the application, which hands it to its phrase player; it outlives the player and the
    pool, so that no play task outlives it. It holds the objects that answer (the content manager,
    the course controller, the catalogue, the home page's metrics, the speaking order, the
    voice manager, the pool and the interface texts) and calls them directly. Called on the threads PlayerHost
   names. */
class PlayerHostGlue final : public PlayerHost, public AppHostGlue
{
public:
    PlayerHostGlue(const Parts& parts, ContentManager& content, CourseManager& course,
                   PurchaseManager& catalogue, HomePage& home, SpeakingOrder& order, VoiceManager& voices,
                   Tesk::ThreadPool& pool, InterfaceTexts& texts);

    bool IsBadAccentPractice(bool course) override;
    int GetCurrentModuleNumber() override;
    Tesk::SVArray<int, int> GetSelectedTopicPositions() override;
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> GetModuleTopicTitles(int module) override;
    bool GetCourseTopic(int& module, int& position) override;
    Tesk::String GetModuleNativeTitle(int module) override;
    int GetCharsPerLine() override;
    Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                      const Tesk::String& nativeLanguage) override;
    void TranslatePage(Tesk::String& text) override;

    Tesk::TTS* GetSpeaker(const Tesk::String& language) override;
    int GetSpeakingOrder() const override;
    void SetSpeakingOrder(int order) override;
    void RestoreSpeakingOrder() override;
    void GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native) override;
    void GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native) override;
    Tesk::ThreadPool& GetThreadPool() override;
    int AskUser(const Tesk::String& text, bool okOnly) override;

private:
    ContentManager& contentManager;
    CourseManager& courseManager;
    PurchaseManager& purchaseManager;
    HomePage& homePage;
    SpeakingOrder& speakingOrder;
    VoiceManager& voiceManager;
    Tesk::ThreadPool& threadPool;
    InterfaceTexts& texts;
};
