/*
 * Lets a HelpManager run without the real host behind it: a test sets the public fields before a
 * call and reads the counters and lists after it. SetSelectedCourseTopic writes the field that
 * GetSelectedCourseTopic reads, so a topic reset by the manager is seen by the test as well. Pool
 * work waits in a queue until RunPoolTasks, which lets a test check the state between the request
 * and its execution.
 */
#pragma once

#include "pages/help/HelpHost.h"
#include "tests/shell/support/OnTestApplication.h"

#include <functional>
#include <vector>

/** A help host that answers from its fields and records what the manager asked of it. */
class FakeHelpHost : public HelpHost, public Tesk::Testing::OnTestApplication
{
public:
    /* This pair and module 1001 belong together: the topic selection tests expect the saved list
       TopicsSelected_SpanishEnglish1001. */
    Tesk::String learning{L"Spanish"};
    Tesk::String native{L"English"};
    int messageAnswer = 0;
    bool hasPreviousLesson = false;
    bool hasNextLesson = false;
    int courseModule = 1001;
    int courseTopic = 1;
    Tesk::SafeItem<Tesk::CatalogueCombo> combo;

    int helpTabDisabled = 0;
    int allTabsDisabled = 0;
    int customisePagesShown = 0;
    std::vector<Tesk::String> messages;
    std::vector<std::pair<Tesk::String, Tesk::String>> usage;
    /** What RunOnPool was given, not yet run: the test runs it (RunPoolTasks), on a thread of its
        choice, so that it can see what the caller did before. */
    std::vector<std::function<void()>> poolTasks;

    Tesk::String GetLearningLanguage() override { return learning; }
    Tesk::String GetNativeLanguage() override { return native; }
    void DisableHelpTab() override { ++helpTabDisabled; }
    void DisableAllTabs() override { ++allTabsDisabled; }
    int ShowMessage(const Tesk::String& text) override
    {
        messages.push_back(text);
        return messageAnswer;
    }
    void ShowCustomisePage() override { ++customisePagesShown; }
    void RunOnPool(const Tesk::String&, std::function<void()> task) override
    {
        poolTasks.push_back(std::move(task));
    }
    void RunPoolTasks()
    {
        std::vector<std::function<void()>> tasks;
        /* The swap empties poolTasks before the first task runs, so a task that calls RunOnPool
           queues for the next round and doesn't grow the vector being walked. */
        tasks.swap(poolTasks);
        for (std::function<void()>& task : tasks)
            task();
    }
    void RecordUsage(const Tesk::String& kind, const Tesk::String& value) override
    {
        usage.emplace_back(kind, value);
    }
    bool HasPreviousLesson() override { return hasPreviousLesson; }
    bool HasNextLesson() override { return hasNextLesson; }
    int GetSelectedCourseModule() override { return courseModule; }
    int GetSelectedCourseTopic() override { return courseTopic; }
    void SetSelectedCourseTopic(int topic) override { courseTopic = topic; }
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String&) override { return combo; }
    Tesk::String GetLevelName(int grade) override
    {
        /* Any grade but 1 and 2 falls through to Advanced, 0 and negative ones included. */
        return grade == 1   ? Tesk::String(L"Beginners")
               : grade == 2 ? Tesk::String(L"Intermediate")
                            : Tesk::String(L"Advanced");
    }
};
