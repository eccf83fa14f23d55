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

    /** Writes one help text per "Topic*" sub-folder of sourceFolder (in listing order) into
        assembledFolder, named after the sub-folder ("Topic3.txt", UTF-8 and one NUL byte), from
        its "help.txt" (an HTML fragment, required), "special.txt" (an HTML note, optional) and
        the two line files learning + ".txt" and native + ".txt" (required): examples up to the
        first empty line, then the word list, line for line.

        The help and the note are the authors' markup and go in as they stand; the example, the
        translation and the word lines are plain text and are HTML-escaped. learning and native
        must be course languages, since they name files. A missing source folder, or one without
        "Topic*" sub-folders, assembles nothing and is no error. The first error (a missing or
        unreadable "help.txt" or language file, a folder or file that cannot be made) ends the
        assembly; files written before stay. Keeps no state: any thread, no lock. */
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
