#pragma once

#include "core/containers/VarArray.h"
#include "core/text/String.h"
#include "shell/app/AppHost.h"

namespace Tesk
{
class Module;
class ThreadPool;
class Topic;
class TTS;
} // namespace Tesk

/** What the phrase player's play pages need of the application: whether the practice is a bad-
    accent one, the module and topics being practised and their catalogue titles, the page width,
    the language names and the page translation; and what its play chain needs: the speakers, the
    speaking order, the modules or course topics to generate from, the pool, the ask box, the usage
    diary and the home page; and of the frame's services (AppHost) the configuration store the
    player's settings are kept in, the tabs and the window side's wish for short pauses. A glue
    class of the application implements it; tests give a stand-in. Any thread that builds a play
    page may ask (the form-query thread and the play chain's pool tasks).

    Texts handed back are as the catalogue and the course hold them: the player escapes them where
    they enter a page. None of the operations throws. */
class PlayerHost : public virtual AppHost
{
public:
    virtual ~PlayerHost() = default;

    /** In the timed course (course true), whether the course's current learning-side topic is a
        bad-accent topic; otherwise whether the first topic of the current learning module is one.
        False when there is no such topic. */
    virtual bool IsBadAccentPractice(bool course) = 0;

    /** The number of the learning module loaded for phrase practice; -1 when none is loaded. */
    virtual int GetCurrentModuleNumber() = 0;
    /** The positions (0-based) of that module's selected topics; empty when none is loaded. */
    virtual Tesk::SVArray<int, int> GetSelectedTopicPositions() = 0;
    /** The native-language titles of module's topics in the current pair's catalogue, in
        catalogue order; empty when the catalogue lacks the module. */
    virtual Tesk::NonSortableVArray<Tesk::String, Tesk::String> GetModuleTopicTitles(int module) = 0;

    /** The timed course's current learning-side topic: the number of its module and its position
        (0-based) among that module's topics. False when there is no topic or it is not among its
        module's topics. */
    virtual bool GetCourseTopic(int& module, int& position) = 0;
    /** The native-language title of module's record in the current pair's catalogue; empty when
        the catalogue lacks the record. */
    virtual Tesk::String GetModuleNativeTitle(int module) = 0;

    /** The characters that fit one line of the browser. */
    virtual int GetCharsPerLine() = 0;
    /** The language englishName written in nativeLanguage; empty when it has no such name. May
        throw the keyed-map error for a native language without built-in data. */
    virtual Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                              const Tesk::String& nativeLanguage) = 0;

    /** Replaces the visible English texts of the page text by their translations into the native
        language; in English nothing changes. */
    virtual void TranslatePage(Tesk::String& text) = 0;

    //==============================================================================
    // The play chain's needs

    /** The speaker of a course language, owned by the application; null when it has none. */
    virtual Tesk::TTS* GetSpeaker(const Tesk::String& language) = 0;

    /** The speaking order: 0 learning language first, 1 native language first, 2 alternating. */
    virtual int GetSpeakingOrder() const = 0;
    virtual void SetSpeakingOrder(int order) = 0;
    /** Goes back to the order before the last SetSpeakingOrder. */
    virtual void RestoreSpeakingOrder() = 0;

    /** The learning and native modules of phrase practice (one object when one language of the
        pair is English); null when none is loaded. Their selected topics choose the phrase. */
    virtual void GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native) = 0;
    /** The timed course's current learning-side and native-side topics; null when there is none. */
    virtual void GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native) = 0;

    /** The pool the chain's steps run on. */
    virtual Tesk::ThreadPool& GetThreadPool() = 0;
    /** Asks the user and blocks until the answer: 1 OK or Yes, 0 No, -1 when the application
        quits. Never on the message thread. */
    virtual int AskUser(const Tesk::String& text, bool okOnly) = 0;
};
