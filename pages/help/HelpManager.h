#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

namespace Tesk
{
class Module;
}

/** The help and FAQ pages, and the assembly of each topic's help from its sources. */
class HelpManager
{
public:
    HelpManager();
    ~HelpManager();

    HelpManager(const HelpManager&) = delete;
    HelpManager& operator=(const HelpManager&) = delete;

    /** Writes one help text per "Topic*" sub-folder of sourceFolder into assembledFolder
        ("Topic3.txt"), from its "help.txt", optional "special.txt" and the two language files of
        examples and words. The first error ends the assembly; files written before stay. */
    [[nodiscard]] Tesk::ErrorInfo* AssembleTopicHelp(const Tesk::String& sourceFolder,
                                                     const Tesk::String& assembledFolder,
                                                     const Tesk::String& learning,
                                                     const Tesk::String& native);

    /** Reloads the FAQ texts of the native language. */
    void LoadFaqs();
    /** Refills the topic-help pages from module's topics: mode 1 phrase practice, 2 the course. */
    void LoadTopicsHelp(Tesk::Module* module, int mode);
    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). */
    void ShowHelp(int step, int mode);

private:
    Tesk::CritSection helpSection{"HelpManager::helpSection"};
};
