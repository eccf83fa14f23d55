#pragma once

#include "course/model/ChoiceElement.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/model/Topic.h"

namespace Tesk
{

class Level;

/** The compiled form of one module's course script: its topics in script order, its shared groups by name and
   its named random choices by name.

    The script compiler fills the module once; afterwards only generation changes what its elements hold. The
    module owns its topics and holds its shared groups through their handles; the named choices belong to
   their items and enter and leave the map themselves, so a name refers to the choice made last under it. The
   level is not owned. Elements keep a pointer to their module and must not outlive it. */
class Module
{
public:
    Module(Level* owner, int number);
    /** Deletes every topic, then releases the shared groups. */
    ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    /** Compiles the module's "script.txt" at path into this module, unless it already holds a topic; errors
       go to the error log. Defined with the script compiler, in course/script/ScriptParser.cpp, not in
       Module.cpp. */
    void LoadScript(const String& path);

    /** Appends a topic in script order; the module takes ownership. */
    void AddTopic(Topic* topic);
    const SVArray<Topic*, Topic*>& GetTopics() const { return topics; }

    /** Enters group, wrapped in a new handle, under name. The compiler refuses a second group of one name
     * first. */
    void AddSharedGroup(SharedTranslationGroup* group, const String& name);
    /** The group under exactly name, or an empty handle. */
    SafeItem<SharedTranslationGroup> FindSharedGroup(const String& name);

    /** Named random choices by name; a lookup of a missing name throws the map's ErrorInfo*. */
    Map<RandomChoiceElement*, String>& GetNamedChoices() { return namedChoices; }
    /** The choice under name, or null. */
    RandomChoiceElement* FindNamedChoice(const String& name);
    /** Enters choice under name, replacing the entry of an earlier choice of that name. */
    void RegisterNamedChoice(const String& name, RandomChoiceElement* choice);
    /** Removes the entry under name while it still points to choice. */
    void UnregisterNamedChoice(const String& name, RandomChoiceElement* choice);

    /** The user's choice of topics: 0-based positions into the topic list, ascending and each
        once. The content manager fills it when it loads the module and changes it on the home
        page's check boxes; the module itself never looks at it. */
    const SVArray<int, int>& GetSelectedTopics() const { return selectedTopics; }
    void SetSelectedTopics(const SVArray<int, int>& selection) { selectedTopics = selection; }
    bool IsTopicSelected(int index) const { return selectedTopics.Find(index) != -1; }

    int GetNumber() const { return number; }
    Level* GetOwner() const { return owner; }

private:
    SVArray<Topic*, Topic*> topics;
    SVArray<int, int> selectedTopics;
    Map<SafeItem<SharedTranslationGroup>, String> sharedGroups;
    Map<RandomChoiceElement*, String> namedChoices;
    int number;
    Level* owner;
};

/** The distinct (learning, native) sentence pairs that topic topicIndex of topics can produce, for the word
   lists of the lesson pages: the topic's choices are stepped through their options like the digits of a
   counter instead of being chosen at random. Appends the pairs, ordered by their joined "learning=native"
   texts, to variants and returns their number. limit bounds every choice's option indexes (-1: none);
   maxCount ends the enumeration once that many pairs are found (-1: none). Of pairs with one native sentence
   only the first found is listed.

    Takes GenerationSection(). An error that an element throws is logged and ends the enumeration with no
   pair; on every way out the choices' forcedIndex and indexLimit and the topic's filtersSuspended are put
   back. */
int ListTopicVariants(const SVArray<Topic*, Topic*>& topics, int topicIndex,
                      NonSortableVArray<pair<String, String>, pair<String, String>>& variants, int limit,
                      int maxCount);

} // namespace Tesk
