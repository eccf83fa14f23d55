// The course controller's two catalogue pages: the first lesson (title) page and the course index.

#include "lessons/course/CoursePages.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/text/ColourText.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/model/Module.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CourseKeys.h"
#include "lessons/course/CourseManager.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"

using Tesk::String;

namespace
{

using CourseKeys::courseTab;
using CourseKeys::pageBaseName;
using CourseKeys::ThrowMissingItem;

// The title page's heading holds five element children of the template's and seven fixed ones
// of ours before the word spans; the fade-in rules count every child of the heading.
constexpr int fixedHeadingChildren = 12;

/** The position of what in page at or after from; -1 when from is -1 or nothing is found. */
int FindFrom(const String& page, const wchar_t* what, int from)
{
    if (from < 0)
        return -1;
    return page.Find(String(what), static_cast<unsigned long>(from));
}

/** Puts text into page before position; a marker that was not found (-1) inserts nothing. */
void InsertAt(String& page, int position, const String& text)
{
    if (position < 0)
        return;
    const auto at = static_cast<unsigned long>(position);
    page = page.Left(at) + text + page.Mid(at);
}

/** Appends one span per word of text (split at blanks, tabs and line ends), each word escaped;
    returns how many. */
int AppendWordSpans(const String& text, String& out)
{
    Tesk::TextTokenizer words(text);
    String word;
    int count = 0;
    while (words.GetNextToken(word))
    {
        out << L"<span>" << Tesk::EscapeHtml(word) << L"</span>" << Tesk::CrLf;
        ++count;
    }
    return count;
}

/** The fade-in rules of the heading's children 1 ... count: child i starts i tenths of a second
    after the page shows. The delay is written from whole tenths, so it is exact at any count. */
String MakeFadeInRules(int count)
{
    String rules;
    rules << Tesk::CrLf;
    for (int i = 1; i <= count; ++i)
    {
        rules << L"span:nth-child(" << i << L") {" << Tesk::CrLf;
        rules << Tesk::Tab << L"animation: fade-in 0.8s " << i / 10 << L"." << i % 10
              << L"s forwards cubic-bezier(0.11, 0, 0.5, 0);" << Tesk::CrLf;
        rules << L"}" << Tesk::CrLf << Tesk::CrLf;
    }
    return rules;
}

/** The template page + native + ".htm", filled with no values. */
String LoadCoursePage(const wchar_t* page, const String& native)
{
    String name(page);
    name << native << L".htm";
    return Tesk::WebFormHandler::LoadPage(name, Tesk::WebFormHandler::FieldMap(), String());
}

} // namespace

//==============================================================================
CoursePages::CoursePages(CourseManager& manager, CourseHost& courseHost) : course(manager), host(courseHost)
{
}

void CoursePages::ShowFirstLesson()
{
    // The very first time, the course starts at its beginning and the timed course anew.
    Tesk::AppConfig* config = host.GetCourseConfig();
    const String request = config != nullptr
                               ? Tesk::ReadSetting(*config, Tesk::Settings::courseFirstLessonRequest)
                               : String(Tesk::Settings::courseFirstLessonRequest.defaultValue);
    if (request != Tesk::Settings::courseFirstLessonRequest.off)
    {
        if (config != nullptr)
            // Not stored, the first lesson is asked for again next time.
            Tesk::IgnoreError(Tesk::WriteSetting(*config, Tesk::Settings::courseFirstLessonRequest,
                                                 String(Tesk::Settings::courseFirstLessonRequest.off)));
        course.SelectFirstLesson();
        host.GetPlayer().SetCourseEndTime(0);
    }

    String page = LoadCoursePage(L"course_skeleton1_", host.GetNativeLanguage());

    Tesk::SafeItem<Tesk::CatalogueCombo> combo = course.GetCombo();
    if (combo.IsNull())
        ThrowMissingItem();
    const int number = course.GetSelectedModule();
    int gradeNumber = 0, levelNumber = 0;
    Tesk::SplitModuleNumber(number, gradeNumber, levelNumber);
    const Tesk::CatalogueLevel& level = combo.Peek()->grades[gradeNumber].levels[levelNumber]; // throws
    const Tesk::CatalogueModule& module = level.modules[number];                               // throws

    // The grade's name in the heading's first span, the level number in the span after "Level".
    const int heading = page.Find(String(L"<h2>"));
    InsertAt(page, FindFrom(page, L"</span>", heading), Tesk::EscapeHtml(host.GetLevelName(gradeNumber)));
    const int levelWord = page.Find(String(L"Level"));
    const int levelEnd = FindFrom(page, L"</span>", levelWord);
    String levelText;
    levelText << levelNumber << L":";
    InsertAt(page, FindFrom(page, L"</span>", levelEnd < 0 ? -1 : levelEnd + 7), levelText);

    // The words of the level, module and topic titles, one span each.
    String words;
    words << Tesk::CrLf;
    int children = fixedHeadingChildren;
    children += AppendWordSpans(level.nativeTitle, words);
    const int modulePosition = level.modules.Find(number);
    words << L"<br />" << Tesk::CrLf << L"<br />" << Tesk::CrLf << L"<span>Module</span>" << Tesk::CrLf;
    words << L"<span>" << modulePosition + 1 << L":</span>" << Tesk::CrLf;
    children += AppendWordSpans(module.nativeTitle, words);
    const int topic = course.GetSelectedTopic();
    words << L"<br />" << Tesk::CrLf << L"<br />" << Tesk::CrLf;
    words << L"<span>Topic " << topic << L":</span>" << Tesk::CrLf;
    // A stored topic past the module's catalogue topics shows no topic words.
    if (topic >= 1 && static_cast<std::uint64_t>(topic) <= module.topics.GetCount())
        children += AppendWordSpans(module.topics[static_cast<std::uint64_t>(topic - 1)].second, words);
    InsertAt(page, page.Find(String(L"</h2>")), words);

    InsertAt(page, page.Find(String(L"</style>")), MakeFadeInRules(children));

    Tesk::WebFormHandler::ShowPage(pageBaseName, page, true);
    host.SetDisabledTab(courseTab);
}

//==============================================================================
void CoursePages::ShowCourseIndex()
{
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = course.GetCombo();
    if (combo.IsNull())
        ThrowMissingItem();
    const Tesk::CatalogueCombo& catalogue = *combo.Peek();
    {
        // Only checks that the catalogue knows the current module: the lookups throw otherwise.
        const int current = course.GetCurrentModuleNumber();
        int gradeNumber = 0, levelNumber = 0;
        Tesk::SplitModuleNumber(current, gradeNumber, levelNumber);
        (void)catalogue.grades[gradeNumber].levels[levelNumber].modules[current];
    }
    const String colour = host.GetSecondFlagColour(host.GetLearningLanguage());
    if (!Tesk::IsHexColour(colour))
        ThrowMissingItem();

    String page = LoadCoursePage(L"courseindex_", host.GetNativeLanguage());

    const int selected = course.GetSelectedModule();
    String index;
    for (std::uint64_t g = 0; g < catalogue.grades.GetCount(); ++g)
    {
        const Tesk::CatalogueGrade& grade = catalogue.grades.GetValue(g);
        index << L"<h1>" << Tesk::EscapeHtml(host.GetLevelName(grade.number)) << L"</h1>" << Tesk::CrLf;
        for (std::uint64_t l = 0; l < grade.levels.GetCount(); ++l)
        {
            const Tesk::CatalogueLevel& level = grade.levels.GetValue(l);
            index << L"<h2>" << level.number << L". " << Tesk::EscapeHtml(level.nativeTitle) << L"</h2>"
                  << Tesk::CrLf;
            for (std::uint64_t m = 0; m < level.modules.GetCount(); ++m)
            {
                const Tesk::CatalogueModule& module = level.modules.GetValue(m);
                const bool isSelected = module.number == selected;
                if (isSelected)
                    index << L"<div id=\"target\">" << Tesk::CrLf;
                index << L"<h3>" << static_cast<int>(m + 1) << L". " << Tesk::EscapeHtml(module.nativeTitle)
                      << L"</h3>" << Tesk::CrLf;
                if (isSelected)
                    index << L"</div>" << Tesk::CrLf;
                for (std::uint64_t t = 0; t < module.topics.GetCount(); ++t)
                {
                    const int topicIndex = static_cast<int>(t);
                    index << L"<p><a href=\"http://coursehandler_placeholder.htm?Decision=Goto&Module="
                          << module.number << L"&TopicIndex=" << topicIndex << L"&src=course.htm\">"
                          << topicIndex + 1 << L". " << Tesk::EscapeHtml(module.topics[t].second)
                          << L" </a></p>" << Tesk::CrLf;
                }
            }
        }
    }

    // The index goes after the first line break of the coloured block; without both, nowhere.
    const int block = page.Find(String(L"<div style=\"background"));
    const int lineBreak = FindFrom(page, L"<br />", block);
    InsertAt(page, lineBreak < 0 ? -1 : lineBreak + 6, index);

    const int placeholderColour = page.Find(String(L"#080808"));
    if (placeholderColour >= 0)
    {
        const auto at = static_cast<unsigned long>(placeholderColour);
        page = page.Left(at) + colour + page.Mid(at + 7);
    }

    Tesk::WebFormHandler::ShowPage(pageBaseName, page, true);
}
