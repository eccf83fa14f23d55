#include "app/home/HomePage.h"

#include "app/content/ContentManager.h"
#include "app/language/LanguagePair.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/model/Module.h"
#include "pages/catalogue/PurchaseManager.h"
#include "pages/text/FormatablePage.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"

#include <climits>
#include <cmath>
#include <exception>

namespace
{

using Tesk::CrLf;
using Tesk::String;

const wchar_t* const subtitleMarker = L"<p id=\"subtitle-text\">";
const wchar_t* const selectEndMarker = L"</select>";
const wchar_t* const topicsMarker = L"<h3>Select one or more topics</h3>";
const wchar_t* const learningNativeMarker = L"Learning_Native";
const wchar_t* const nativeLearningMarker = L"Native_Learning";
const wchar_t* const alternatingMarker = L"Alternating_Languages";
const wchar_t* const changeLevelMarker = L"Change Level";
const wchar_t* const levelHeading = L"<h3>Level</h3>";

/** Replaces the first occurrence of marker in text by replacement; false when there is none. */
bool ReplaceFirst(String& text, const String& marker, const String& replacement)
{
    const int at = text.Find(marker);
    if (at < 0)
        return false;
    const unsigned long start = static_cast<unsigned long>(at);
    text = text.Left(start) + replacement + text.Mid(start + marker.Length());
    return true;
}

/** Whether a level's title only says its grade again: the grade's name, case aside, is the title
    or one of its words ("Beginners", "Voor beginners" under Beginners). */
bool NamesItsGrade(const String& title, const String& grade)
{
    const String words = String(L" ") + title.ToLower() + L" ";
    const String name = grade.ToLower();
    return !name.IsEmpty() && words.Find(String(L" ") + name + L" ") >= 0;
}

void LogText(const String& text, const String& more)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(text, more);
    Tesk::LogError(error);
}

/** What the home page shows of the pair's catalogue and the loaded module; filled before the
    template is read, so that a catalogue without the current module costs only its own parts of
    the page. */
struct HomeData
{
    Tesk::SafeItem<Tesk::CatalogueCombo> combo; // kept alive while the page is built
    int module = 0;
    int grade = 0;
    int level = 0;
    int levelCount = 0;                                  // levels of the current grade
    String heading;                                      // "Beginners Level 2"
    const Tesk::CatalogueLevel* levelRecord = nullptr;   // null when the catalogue lacks it
    const Tesk::CatalogueModule* moduleRecord = nullptr; // null when the level lacks it
    Tesk::Module* loaded = nullptr;                      // the loaded module, when it is the current one
    bool withoutCourse = false;                          // no catalogue: heading holds the notice
};

/** The option lines of the level's modules, in ascending module number. */
String MakeModuleOptions(const HomeData& data)
{
    String options;
    if (data.levelRecord == nullptr)
        return options;
    const Tesk::Map<Tesk::CatalogueModule, int>& modules = data.levelRecord->modules;
    for (std::uint64_t i = 0; i < modules.GetCount(); ++i)
    {
        const int number = modules.GetKey(i);
        options << L"\t\t\t\t<option style=\"height: 50px;\" "
                   L"value=\"http://module_placeholder.htm?src=home.htm&Module="
                << number << L"\"";
        if (number == data.module)
            options << L" selected";
        options << L" >&nbsp;&nbsp;&nbsp;" << data.level << L"-" << static_cast<int>(i + 1) << L": "
                << Tesk::EscapeHtml(modules.GetValue(i).nativeTitle) << L"&nbsp;&nbsp;&nbsp;</option>"
                << CrLf;
    }
    return options;
}

/** Pieces 3 to 9 of a topic box: label is its (escaped) text, index its field value. */
void AppendBoxTail(String& out, const String& label, int index, bool ticked)
{
    out << L"&nbsp;<input type=\"checkbox\" class=\"large-checkbox\" name=\"" << label
        << L"\" onclick=\"checkTopicChange('http://topic_placeholder.htm?src=home.htm&Index=" << index
        << L"')\"";
    if (ticked)
        out << L" CHECKED ";
    out << L" /> &nbsp;" << CrLf;
}

/** The topic boxes of the current module, wrapped at charsPerLine; an empty selection ticks the
    first topic and selects it in the loaded module (in memory). */
String MakeTopicBoxes(const HomeData& data, int charsPerLine)
{
    String boxes;
    if (data.moduleRecord == nullptr || data.loaded == nullptr)
        return boxes;
    const Tesk::CatalogueTopics& topics = data.moduleRecord->topics;
    const int count = static_cast<int>(topics.GetCount());
    if (count == 0)
        return boxes;

    Tesk::SVArray<int, int> selection = data.loaded->GetSelectedTopics();
    const bool noneSelected = selection.GetCount() == 0;
    if (noneSelected)
    {
        selection.AddSorted(0);
        data.loaded->SetSelectedTopics(selection);
    }

    long running = 0;
    int onLine = 0;
    for (int i = 0; i < count; ++i)
    {
        // A topic's text is its native title; the length counts what the user reads.
        const String& text = topics[static_cast<std::uint64_t>(i)].second;
        const long width = static_cast<long>(text.Length()) + 6;
        running += width;
        if (onLine >= 1 && running > charsPerLine)
        {
            boxes << L"<br />";
            running = width;
            onLine = 1;
        }
        else
            ++onLine;
        const String shown = Tesk::EscapeHtml(text);
        boxes << L"\t\t&nbsp;&nbsp;" << shown;
        AppendBoxTail(boxes, shown, i, noneSelected ? i == 0 : selection.Find(i) != -1);
    }

    if (count >= 2)
    {
        const String label = Tesk::Translate(L"Practise All");
        if (static_cast<long>(label.Length()) + running + 6 > charsPerLine)
            boxes << L"<br />\t\t";
        else
            boxes << L"\t\t&nbsp;&nbsp;";
        const String shown = Tesk::EscapeHtml(label);
        boxes << shown;
        AppendBoxTail(boxes, shown, count, static_cast<int>(selection.GetCount()) == count);
        if (count % 2 == 1)
            boxes << L"<br />";
    }
    return boxes;
}

} // namespace

HomePage::HomePage(Tesk::ProxyApp& appFrame, LanguagePair& languages, PurchaseManager& catalogue,
                   ContentManager& content, PhrasePlayer& player,
                   const Tesk::Map<Tesk::String, Tesk::String>& texts)
    : frame(appFrame), pair(languages), purchaseManager(catalogue), contentManager(content),
      phrasePlayer(player), translations(texts)
{
}

//==============================================================================
namespace
{

/** What the home page shows of the pair's catalogue and of the loaded module. Whatever the
    catalogue lacks is logged and left out. */
HomeData GatherHomeData(PurchaseManager& catalogue, ContentManager& content, HomePage& home,
                        const String& pairKey)
{
    HomeData data;
    data.combo = catalogue.GetCombo(pairKey);
    data.module = content.GetSelectedModule();
    Tesk::SplitModuleNumber(data.module, data.grade, data.level);
    // The grade's name opens the heading; the level follows it after a comma, written as it is inside
    // a phrase ("Débutants, niveau 1"), not with the capital the word takes alone.
    data.heading << home.GetLevelName(data.grade) << L", " << Tesk::Translate(L"level") << L" " << data.level;
    if (data.combo.IsNull())
    {
        // An older configuration or a withdrawn course: the page says so where the level
        // would be, rather than show an empty level as if it were one.
        LogText(L"No catalogue for the language pair", pairKey);
        data.heading =
            String(L"<p class=\"notice\">") +
            Tesk::EscapeHtml(Tesk::Translate(L"Velnora has no course yet for this pair of languages.")) +
            L"</p>";
        data.withoutCourse = true;
    }
    else
    {
        const Tesk::CatalogueGrade* grade = data.combo->grades.FindValue(data.grade);
        if (grade != nullptr)
        {
            data.levelCount = static_cast<int>(grade->levels.GetCount());
            data.levelRecord = grade->levels.FindValue(data.level);
        }
        if (data.levelRecord == nullptr)
            LogText(L"The catalogue lists no grade and level of module", String() << data.module);
        else
        {
            data.moduleRecord = data.levelRecord->modules.FindValue(data.module);
            if (data.moduleRecord == nullptr)
                LogText(L"The catalogue does not list module", String() << data.module);
        }
    }
    if (data.moduleRecord != nullptr)
    {
        Tesk::Module* loaded = content.currentLearningModule;
        if (loaded != nullptr && loaded->GetNumber() == data.module)
            data.loaded = loaded;
        else
            LogText(L"No loaded module for the home page's topics: module", String() << data.module);
    }
    return data;
}

/** The home template with the learning language, the module options, the topic boxes and the
    direction choices filled in; as far as it was read when the template cannot be read. */
String FillHomeTemplate(const String& path, const HomeData& data, HomePage& home, LanguagePair& pair)
{
    const String learningName = pair.GetLocalLearningLanguage();
    const String nativeName = pair.GetLocalNativeLanguage();

    String page;
    Tesk::LineParsableFile file(path);
    Tesk::ErrorInfo* error = file.Open();
    if (error != nullptr)
    {
        Tesk::LogError(error);
        return page;
    }
    String line;
    while (file.GetNextLine(line, error) != 0)
    {
        const int subtitleAt = line.Find(subtitleMarker);
        if (subtitleAt >= 0)
        {
            const unsigned long end =
                static_cast<unsigned long>(subtitleAt) + String(subtitleMarker).Length();
            line = String(L"<br />") + line.Left(end) + learningName + line.Mid(end);
        }
        else if (line.Find(selectEndMarker) >= 0)
            line = MakeModuleOptions(data) + line;
        else if (line.Find(topicsMarker) >= 0)
        {
            // The boxes end their own lines.
            page << line << CrLf << MakeTopicBoxes(data, home.GetCharsPerLine());
            continue;
        }
        else if (!ReplaceFirst(line, learningNativeMarker, learningName + L" => " + nativeName) &&
                 !ReplaceFirst(line, nativeLearningMarker, nativeName + L" => " + learningName) &&
                 !ReplaceFirst(line, alternatingMarker, Tesk::Translate(L"Alternating Languages")) &&
                 line.Find(changeLevelMarker) >= 0 && data.levelCount <= 1)
            line.Clear(); // no other level to choose: no button
        page << line << CrLf;
    }
    // A read error ends the page where it happened.
    delete error;
    Tesk::IgnoreError(file.Close()); // the page is read
    return page;
}

/** The level's heading, or the notice that the pair has no course. */
String MakeLevelHeading(const HomeData& data, HomePage& home)
{
    if (data.withoutCourse)
        return data.heading;
    String heading;
    heading << L"<h3>" << data.heading;
    // A level titled like its grade ("Beginners") is not named twice.
    if (data.levelRecord != nullptr &&
        !NamesItsGrade(data.levelRecord->nativeTitle, home.GetLevelName(data.grade)))
        heading << L", " << Tesk::EscapeHtml(data.levelRecord->nativeTitle);
    heading << L"</h3>";
    return heading;
}

/** Writes the page, fills its direction control with the stored choice (the default, written
    back, when none is stored) and shows it as the current page. */
void ShowWithStoredMode(Tesk::ProxyApp& frame, const String& page)
{
    String name;
    String path;
    frame.WriteTempPage(page, L"tmp", name, path);
    if (path.IsEmpty())
        return;

    // The direction control shows the stored choice: the written page is read back filled.
    Tesk::AppConfig* store = frame.GetConfig();
    const Tesk::Setting& setting = Tesk::Settings::translationMode;
    const String mode = store != nullptr ? Tesk::ReadSetting(*store, setting) : String(setting.defaultValue);
    Tesk::WebFormHandler::FieldMap values;
    values.Add(setting.key, mode);
    frame.WriteTempPage(Tesk::WebFormHandler::LoadPage(name, values, String()), L"tmp", name, path);
    Tesk::WebFormHandler::SetCurrentPage(path);
    frame.DisplayTempPage(path);
}

} // namespace

void HomePage::Show()
{
    // Runs on the message thread, the form-query thread and pool threads, none of which can
    // take an exception: whatever goes wrong is logged and the page is as far as it got.
    try
    {
        frame.DisableTab(Tesk::TabNumbers::speakTab);
        if (phrasePlayer.GetState().helpRequested)
        {
            phrasePlayer.ShowPlayPage();
            return;
        }

        const String native = pair.GetNativeLanguage();
        const String pairKey = pair.GetLearningLanguage() + L"_" + native;
        // The data keeps the catalogue record alive while the page is built, even if it is replaced.
        const HomeData data = GatherHomeData(purchaseManager, contentManager, *this, pairKey);
        String page = FillHomeTemplate(frame.GetPageFolder() + Tesk::GetPathSeparator() + L"home.htm", data,
                                       *this, pair);
        ReplaceFirst(page, levelHeading, MakeLevelHeading(data, *this));

        if (!(native == L"English"))
        {
            FormatablePage formatable(page);
            formatable.Translate(translations);
            page = formatable.text;
        }
        ShowWithStoredMode(frame, page);
    }
    catch (Tesk::ErrorInfo* error)
    {
        Tesk::LogError(error);
    }
    catch (const std::exception& thrown)
    {
        LogText(L"The home page failed:", String(thrown.what()));
    }
}

Tesk::String HomePage::GetLevelName(int grade)
{
    switch (grade)
    {
    case 1:
        return Tesk::Translate(L"Beginners");
    case 2:
        return Tesk::Translate(L"Intermediate");
    default:
        return Tesk::Translate(L"Advanced");
    }
}

int HomePage::GetCharsPerLine()
{
    double chars = 0.0;
    {
        Tesk::CritSectionLock lock(pageMetricsSection);
        chars = (browserWidth + (-100.0)) * 0.9 / charWidth;
    }
    // The metrics come from the page's script: a zero or broken character width must not make
    // the conversion undefined.
    if (std::isnan(chars))
        return 0;
    if (chars >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (chars <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(chars);
}

void HomePage::SetPageMetrics(int newBrowserWidth, double newCharWidth)
{
    Tesk::CritSectionLock lock(pageMetricsSection);
    charWidth = newCharWidth;
    browserWidth = newBrowserWidth;
}

void HomePage::SetBrowserWidth(int newBrowserWidth)
{
    Tesk::CritSectionLock lock(pageMetricsSection);
    browserWidth = newBrowserWidth;
}

int HomePage::GetBrowserWidth()
{
    Tesk::CritSectionLock lock(pageMetricsSection);
    return browserWidth;
}
