#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

#include <vector>

class HelpHost;

namespace Tesk
{
class Module;
}

/** The help and FAQ pages, and the assembly of each topic's help from its sources.

    A help text is HTML cut into pages at lines that contain `<div id="page`. The manager keeps
    the pages of the selected topics' help (topic help), of the guided course's current topic
    (course help) and of the application help, the FAQ texts, and the lesson page base that the
    lesson help slide leaves for the lesson page. Every page it shows is written as a temporary
    page "help", made the current page and displayed; its buttons post to the action handler.
    The texts go into their pages as they are written, and the browser breaks their paragraphs
    into lines for the box they stand in: lines counted in characters fit one font and one box,
    and the browser breaks them again wherever the letters are wider or the box is narrower.

    One manager, a member of the application object. The lock guards the lesson page base only;
    the other operations run on one thread at a time (the form-query thread or a pool task). */
class HelpManager
{
public:
    explicit HelpManager(HelpHost& host);
    ~HelpManager();

    HelpManager(const HelpManager&) = delete;
    HelpManager& operator=(const HelpManager&) = delete;

    using PageList = Tesk::NonSortableVArray<Tesk::String, Tesk::String>;

    /** Appends the pages of text to pages (the list is not cleared) and sets the topic-help page
        index to 0. */
    void SplitHelpPages(const Tesk::String& text, PageList& pages);

    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). The index stays inside its list; an empty list gives the page
        without text. When the template or the help text is missing, the message box and the
        More page after it run on a pool task, so a caller on the message thread never waits. */
    void ShowHelp(int step, int mode);
    /** Topic help (mode 1) opens at the page of the selected topic at position page, as the
        last LoadTopicsHelp recorded it: a topic without help gives the page without text, never
        another topic's help. Other modes: the index is set to 0, then ShowHelp(page, mode). */
    void ShowHelpFromStart(int page, int mode);
    /** Shows the application help page at index + step (index 0 when step is 0). */
    void ShowAppHelpPage(int step);
    /** Refills the topic-help pages (mode 1) or the course-help pages (mode 2) from module's
        selected topics (the course's topic in mode 2). module may be null. A saved selection that
        names a topic the module does not have (too large or negative) is reset to the first topic
        and saved. */
    void LoadTopicsHelp(Tesk::Module* module, int mode);
    /** Shows the lesson help slide of the course's topic and keeps the lesson page base; returns
        a copy of it, or an empty String on failure (nothing shown, the base unchanged). */
    Tesk::String MakeLessonHelpHtml();
    /** A copy of the lesson page base, taken under the lock; empty before the first lesson help. */
    Tesk::String GetLessonPageTail();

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

    /** Reloads the FAQ texts of the native language ("faq*.txt" of the page folder, or of its
        sub-folder named after a native language other than English). */
    void LoadFaqs();
    /** Disables the Help tab and shows the FAQ index page. */
    void ShowFaqIndex();
    /** Adds step to the FAQ page number and shows that FAQ. */
    void ShowFaqPage(int step);
    /** Sets the FAQ page number, then ShowFaqPage(0). */
    void ShowFaqPageNumber(int number);

private:
    /** ShowHelp; withoutText leaves out the topic-help text and its buttons (a topic without help). */
    void ShowHelpPage(int step, int mode, bool withoutText);
    /** Reads the application help into its pages once; false (reported) without its file. */
    bool LoadAppHelp();
    /** The modules-help template filled for course or topic help: the course's subtitle, and the
        buttons and help text at the marker. */
    Tesk::String FillModulesHelp(const std::vector<Tesk::String>& lines, bool course, bool withoutText);
    /** The topics whose help is loaded: the module's selection (a saved one naming a missing topic
        put back to the first), or for course help the course's topic alone. */
    Tesk::SVArray<int, int> ChooseHelpTopics(Tesk::Module& module, bool course);

    HelpHost& host;
    PageList topicHelpPages;
    PageList courseHelpPages;
    PageList appHelpPages;
    Tesk::Map<Tesk::String, Tesk::String> faqTexts; // first page of each FAQ file, by file name
    int topicHelpIndex = 0;
    std::vector<int> selectedTopicPages; // first topic-help page of each selected topic, -1 for none
    int appHelpIndex = 0;
    int faqPageNumber = 1;
    Tesk::String lessonPageBase GUARDED_BY(helpSection);
    Tesk::CritSection helpSection{"HelpManager::helpSection"};
};
