// The course settings page: the guided course's entry page.

#include "lessons/course/CourseSettings.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/util/PlatformAnswers.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CourseKeys.h"
#include "lessons/course/CourseManager.h"
#include "shell/forms/WebFormHandler.h"

#include <cstdint>

using Tesk::String;

namespace
{

using CourseKeys::courseTab;
using CourseKeys::pageBaseName;
using CourseKeys::ThrowMissingItem;

// The subtitle goes directly behind this text, and the search is an exact one, so it has to match
// the template character for character.
const wchar_t* const subtitleMarker = L"<p id=\"subtitle-title\">";
const wchar_t* const reminderBlockStart = L"<div id=\"Reminder\">";

/** The stored text of a setting, its default when there is no store or nothing stored. */
String ReadSetting(Tesk::AppConfig* config, const Tesk::Setting& setting)
{
    // With no store the default stands in, so Show can fill its form without checking config
    // itself.
    return config != nullptr ? Tesk::ReadSetting(*config, setting) : String(setting.defaultValue);
}

} // namespace

//==============================================================================
CourseSettings::CourseSettings(CourseManager& manager, CourseHost& courseHost)
    : course(manager), host(courseHost)
{
}

// The order matters: the module is loaded and the topic settled first, then the form values are
// gathered, the catalogue entry looked up, and only then is the page loaded, completed and shown.
void CourseSettings::Show()
{
    // This is where a run first loads the course: the other course pages expect it loaded.
    Tesk::IgnoreError(course.LoadSelectedModule()); // it logs its own failure
    const int topic = course.GetSelectedTopic();
    // Topics count from 1 here: a stored 0 becomes 1, while 3 is selected again as 3.
    course.SetSelectedTopic(topic < 1 ? 1 : topic);

    Tesk::AppConfig* config = host.GetCourseConfig();
    Tesk::WebFormHandler::FieldMap values;
    values.Add(String(L"Minutes"), ReadSetting(config, Tesk::Settings::courseMinutes));
    const String reminder = ReadSetting(config, Tesk::Settings::courseReminder);
    // Unless the reminder is on, neither its field nor the alarm time is among the values the
    // template is filled with.
    if (reminder == Tesk::Settings::courseReminder.on)
    {
        values.Add(String(L"Reminder"), reminder);
        values.Add(String(L"AlarmTime"), ReadSetting(config, Tesk::Settings::courseAlarmTime));
    }

    // Where the user stands; a selection the catalogue lacks shows no page.
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = course.GetCombo();
    if (combo.IsNull())
        ThrowMissingItem();
    const int number = course.GetSelectedModule();
    int gradeNumber = 0, levelNumber = 0;
    Tesk::SplitModuleNumber(number, gradeNumber, levelNumber);
    // The keys are the numbers themselves, not positions. A throw here comes before any page is
    // loaded, but the topic selected above stays selected. Both references point into the
    // catalogue, so combo has to stay in scope until the subtitle is written.
    const Tesk::CatalogueLevel& level = combo.Peek()->grades[gradeNumber].levels[levelNumber]; // throws
    const Tesk::CatalogueModule& module = level.modules[number];                               // throws

    String name(L"course_");
    name << host.GetNativeLanguage() << L".htm";
    String page = Tesk::WebFormHandler::LoadPage(name, values, String());

    const int marker = page.Find(String(subtitleMarker));
    if (marker >= 0)
    {
        // The text closes the marker's paragraph itself and leaves the subtitle-text paragraph
        // open, relying on the template's own closing tag to end it.
        String subtitle;
        subtitle << Tesk::EscapeHtml(Tesk::Translate(L"Course level")) << L" " << level.number << L"<br />"
                 << Tesk::EscapeHtml(Tesk::Translate(L"Module")) << L": "
                 << Tesk::EscapeHtml(module.nativeTitle) << L"</p>" << Tesk::CrLf
                 << L"\t\t<p id=\"subtitle-text\">" << Tesk::EscapeHtml(module.nativeDescription)
                 << L"<br />";
        // The marker is 23 characters long, so one found at 100 gives 123: the left part ends with
        // the marker and the subtitle follows it.
        const auto at = static_cast<unsigned long>(marker) + String(subtitleMarker).Length();
        page = page.Left(at) + subtitle + page.Mid(at);
    }

    if (Tesk::IsReminderSuppressed())
        RemoveReminderBlock(page);

    Tesk::WebFormHandler::ShowPage(pageBaseName, page, true);
    host.SetDisabledTab(courseTab);
}

// Works line by line on a copy and replaces page only at the end, so a block that turns out to be
// unclosed costs nothing.
void CourseSettings::RemoveReminderBlock(String& page)
{
    Tesk::TextTokenizer lines(page);
    lines.lineMode = true;
    String kept;
    String line;
    bool inBlock = false;
    bool closed = false;
    while (lines.GetNextToken(line))
    {
        // Tested before the line is dropped, so the start line goes too; closed limits the removal
        // to the first block.
        if (!inBlock && !closed && line.Find(String(reminderBlockStart)) >= 0)
            inBlock = true;
        if (inBlock)
        {
            // The start line may close the block itself.
            if (line.Find(String(L"</div>")) >= 0)
            {
                // The first closing tag ends the block, so it must hold no inner div.
                inBlock = false;
                closed = true;
            }
            continue;
        }
        kept << line << Tesk::CrLf;
    }
    // A block that never closes would take the rest of the page with it: then nothing goes.
    if (!inBlock)
        page = kept;
}

//==============================================================================
bool CourseSettings::IsCatalogueLesson(int number, int topicIndex)
{
    if (topicIndex < 0)
        return false;
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = course.GetCombo();
    if (combo.IsNull())
        return false;
    int gradeNumber = 0, levelNumber = 0;
    Tesk::SplitModuleNumber(number, gradeNumber, levelNumber);
    // FindValue gives null for an unknown key, where the lookups in Show throw, so each step tests
    // the one before.
    const Tesk::CatalogueGrade* grade = combo.Peek()->grades.FindValue(gradeNumber);
    const Tesk::CatalogueLevel* level = grade != nullptr ? grade->levels.FindValue(levelNumber) : nullptr;
    const Tesk::CatalogueModule* module = level != nullptr ? level->modules.FindValue(number) : nullptr;
    // The index is 0-based, unlike the selected topic: with four topics, 0 to 3 pass and 4 fails.
    return module != nullptr && static_cast<std::uint64_t>(topicIndex) < module->topics.GetCount();
}
