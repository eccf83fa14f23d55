#include "pages/catalogue/PurchaseManager.h"

#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/text/ColourText.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "core/xml/XML.h"
#include "course/catalogue/CatalogueFile.h"
#include "course/catalogue/LanguageCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "net/soap/SimpleSoap.h"
#include "pages/handlers/FormRequests.h"
#include "shell/forms/WebFormHandler.h"

namespace
{

// The new-language screen's introduction to its list, and its button that takes the choice.
const wchar_t* const newLanguageIntro = L"id=\"new_learning_intro\"";
const wchar_t* const newLanguageButton = L"id=\"new_learning_button\"";

Tesk::ErrorInfo* NoDataFolder()
{
    return Tesk::MakeErrorInfo(Tesk::String(L"No data folder for the catalogue files"));
}

/** Whether the record holds at least one level in any of its grades. */
bool HasLevels(const Tesk::CatalogueCombo& record)
{
    for (std::uint64_t i = 0; i < record.grades.GetCount(); ++i)
        if (record.grades.GetValue(i).levels.GetCount() > 0)
            return true;
    return false;
}

} // namespace

PurchaseManager::PurchaseManager(const Tesk::String& dataFolder) : folder(dataFolder) {}

PurchaseManager::~PurchaseManager() = default;

Tesk::String PurchaseManager::GetFolder() const
{
    if (!folder.IsEmpty())
        return folder;
    return host != nullptr ? host->GetDataFolderPath() : Tesk::String();
}

void PurchaseManager::Replace(const Tesk::String& pairKey, const Tesk::SafeItem<Tesk::CatalogueCombo>& record)
{
    Tesk::CritSectionLock lock(comboSection);
    // Add does not look for the key, so the old entry goes first; its handle is released here,
    // while copies held by readers keep the old record alive.
    const int index = combos.Find(pairKey);
    if (index >= 0)
        combos.RemoveAt(static_cast<std::uint64_t>(index));
    combos.Add(pairKey, record);
}

void PurchaseManager::Remove(const Tesk::String& pairKey)
{
    Tesk::CritSectionLock lock(comboSection);
    const int index = combos.Find(pairKey);
    if (index >= 0)
        combos.RemoveAt(static_cast<std::uint64_t>(index));
}

Tesk::ErrorInfo* PurchaseManager::LoadCombo(const Tesk::String& pairKey)
{
    Tesk::CritSectionLock fileLock(fileSection);
    {
        Tesk::CritSectionLock lock(comboSection);
        if (combos.Find(pairKey) >= 0)
            return nullptr;
    }

    // ReadCatalogueFile refuses a key that is not two course languages before it makes a path.
    const Tesk::String dataFolder = GetFolder();
    if (dataFolder.IsEmpty())
        return NoDataFolder();
    Tesk::SafeItem<Tesk::CatalogueCombo> record;
    if (Tesk::ErrorInfo* error = Tesk::ReadCatalogueFile(dataFolder, pairKey, record))
        return error;

    Replace(pairKey, record);
    return nullptr;
}

Tesk::ErrorInfo* PurchaseManager::UpdateCombos(Tesk::XMLTag* combo)
{
    if (combo == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No catalogue record in the reply"));
    if (!(combo->name == L"Combo") || combo->attributes.GetCount() < 2)
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a catalogue record with its two languages:"),
                                   combo->name);

    // The languages come from the server and become a file name: nothing happens unless both are
    // course languages, so "..", "" or a name holding "_" or "/" replaces and deletes nothing.
    const Tesk::String& learning = combo->attributes[0].value;
    const Tesk::String& native = combo->attributes[1].value;
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a language pair for a catalogue:"),
                                   learning + L"_" + native);
    const Tesk::String pairKey = learning + L"_" + native;

    // A record the reader refuses (no "Grades") is no word from the server that the pair has
    // gone, so it changes nothing; a record whose grades hold no level is.
    Tesk::SafeItem<Tesk::CatalogueCombo> record = Tesk::CatalogueCombo::ReadXML(combo);
    if (record.IsNull())
        return Tesk::MakeErrorInfo(Tesk::String(L"No readable catalogue record for"), pairKey);

    Tesk::CritSectionLock fileLock(fileSection);
    const Tesk::String dataFolder = GetFolder();
    if (!HasLevels(*record))
    {
        Remove(pairKey);
        if (dataFolder.IsEmpty())
            return NoDataFolder();
        // Nothing left at the path is all that matters; a file that was never there is no fault.
        Tesk::DeleteFile(Tesk::GetCatalogueFilePath(dataFolder, pairKey));
        return nullptr;
    }

    Replace(pairKey, record);
    if (dataFolder.IsEmpty())
        return NoDataFolder();
    return Tesk::WriteCatalogueFile(dataFolder, *record);
}

bool PurchaseManager::HasCombos()
{
    Tesk::CritSectionLock lock(comboSection);
    return combos.GetCount() > 0;
}

Tesk::SafeItem<Tesk::CatalogueCombo> PurchaseManager::GetCombo(const Tesk::String& pairKey)
{
    Tesk::CritSectionLock lock(comboSection);
    return combos.GetItem(pairKey);
}

Tesk::CatalogueModule& PurchaseManager::FindModule(Tesk::SafeItem<Tesk::CatalogueCombo>& record, int module)
{
    const Tesk::String pairKey = GetPairKey();
    {
        Tesk::CritSectionLock lock(comboSection);
        record = combos[pairKey]; // throws for a pair not held; the lock goes with the scope
    }
    int grade = 0;
    int level = 0;
    Tesk::SplitModuleNumber(module, grade, level);
    return record->grades[grade].levels[level].modules[module];
}

Tesk::String PurchaseManager::GetPairKey() const
{
    if (host == nullptr)
        return Tesk::String();
    return host->GetLearningLanguage() + L"_" + host->GetNativeLanguage();
}

bool PurchaseManager::IsModuleVersionSupported(int module)
{
    Tesk::SafeItem<Tesk::CatalogueCombo> record; // keeps the module alive while it is read
    return FindModule(record, module).version < 4;
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> PurchaseManager::GetModuleTopicNames(int module)
{
    Tesk::SafeItem<Tesk::CatalogueCombo> record;
    const Tesk::CatalogueModule& found = FindModule(record, module);
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> names;
    names.growStep = found.topics.GetCount() > 0 ? found.topics.GetCount() : 1;
    for (std::uint64_t i = 0; i < found.topics.GetCount(); ++i)
        names.Add(found.topics[i].second);
    return names;
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> PurchaseManager::GetModuleTopicNamesOrNone(int module)
{
    try
    {
        return GetModuleTopicNames(module);
    }
    catch (Tesk::ErrorInfo* error)
    {
        delete error;
        return Tesk::NonSortableVArray<Tesk::String, Tesk::String>();
    }
}

Tesk::String PurchaseManager::GetModuleNativeTitle(int module)
{
    const Tesk::SafeItem<Tesk::CatalogueCombo> record = GetCombo(GetPairKey());
    if (record.IsNull())
        return Tesk::String();
    int grade = 0;
    int level = 0;
    Tesk::SplitModuleNumber(module, grade, level);
    const Tesk::CatalogueGrade* foundGrade = record->grades.FindValue(grade);
    const Tesk::CatalogueLevel* foundLevel =
        foundGrade != nullptr ? foundGrade->levels.FindValue(level) : nullptr;
    const Tesk::CatalogueModule* found =
        foundLevel != nullptr ? foundLevel->modules.FindValue(module) : nullptr;
    return found != nullptr ? found->nativeTitle : Tesk::String();
}

bool PurchaseManager::ListsModule(int module)
{
    // Module 0 is "no module": a catalogue never offers it to be stored or played.
    if (module == 0)
        return false;
    const Tesk::SafeItem<Tesk::CatalogueCombo> record = GetCombo(GetPairKey());
    if (record.IsNull())
        return false;
    int grade = 0;
    int level = 0;
    Tesk::SplitModuleNumber(module, grade, level);
    const Tesk::CatalogueGrade* foundGrade = record->grades.FindValue(grade);
    if (foundGrade == nullptr)
        return false;
    const Tesk::CatalogueLevel* foundLevel = foundGrade->levels.FindValue(level);
    return foundLevel != nullptr && foundLevel->modules.FindValue(module) != nullptr;
}

//==============================================================================
// The level choice screen

namespace
{

/** A level's place in the course: grade, then level, in ascending order. */
struct LevelKey
{
    int grade = 0;
    int level = 0;
    bool operator<(const LevelKey& other) const
    {
        return grade != other.grade ? grade < other.grade : level < other.level;
    }
};

/** One row of the level choice screen; the texts are the catalogue's, not yet escaped. */
struct LevelInfo
{
    LevelKey key;
    Tesk::String title;
    Tesk::String description;
};

/** A translated label, escaped: translations are downloaded text like the catalogue's. */
Tesk::String Label(const wchar_t* english)
{
    return Tesk::EscapeHtml(Tesk::Translate(Tesk::String(english)));
}

void Line(Tesk::String& page, const Tesk::String& line)
{
    page << line << Tesk::CrLf;
}

void AppendCancelForm(Tesk::String& page)
{
    Line(page, L"<form method=\"get\" action=\"http://anysource_placeholder.htm\">");
    Line(page, L"<input type=\"hidden\" name=\"src\" value=\"changelevel.htm\" />");
    Line(page, Tesk::String(L"<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"") +
                   Label(L"Cancel Change") + L"\" /><br />");
    Line(page, L"</form>");
}

void AppendGradeHeading(Tesk::String& page, const Tesk::String& gradeName)
{
    Line(page, L"<tr>");
    Line(page, L"<td colspan=\"5\" style=\"width:90%;vertical-align:middle;text-align:center\">");
    Line(page, Tesk::String(L"<p><br />") + Tesk::EscapeHtml(gradeName) + L"<br /><br /></p>");
    Line(page, L"</td>");
    Line(page, L"</tr>");
}

void AppendLevelRow(Tesk::String& page, const LevelInfo& info)
{
    Tesk::String text;
    Line(page, L"<tr>");
    Line(page, L"<td style=\"width:6%\"></td>");
    Line(page, L"<td style=\"width:30%;vertical-align:middle;text-align:center\">");
    text << L"<p>" << Label(L"Level ") << info.key.level << L":<br />" << Tesk::EscapeHtml(info.title)
         << L"</p>";
    Line(page, text);
    Line(page, L"<form method=\"get\" action=\"http://anysource_placeholder.htm\">");
    Line(page, L"<input type=\"hidden\" name=\"src\" value=\"changelevel.htm\" />");
    text.Clear();
    text << L"<input type=\"hidden\" name=\"grade\" value=\"" << info.key.grade << L"\"/>";
    Line(page, text);
    text.Clear();
    text << L"<input type=\"hidden\" name=\"level\" value=\"" << info.key.level << L"\"/>";
    Line(page, text);
    Line(page, Tesk::String(L"<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"") +
                   Label(L"Go To Level") + L"\" />");
    Line(page, L"</form>");
    Line(page, L"</td>");
    Line(page, L"<td style=\"width:6%\"></td>");
    Line(page, L"<td style=\"width:52%;vertical-align:middle;text-align:center\">");
    Line(page, Tesk::String(L"<p>") + Tesk::EscapeHtml(info.description) + L"</p><p>&nbsp;</p>");
    Line(page, L"</td>");
    Line(page, L"<td style=\"width:6%\"></td>");
    Line(page, L"</tr>");
}

} // namespace

Tesk::String PurchaseManager::LevelChoiceBlock(const Tesk::CatalogueCombo* record,
                                               const std::function<Tesk::String(int)>& gradeName)
{
    Tesk::VArray<LevelInfo, LevelKey> levels;
    if (record != nullptr)
        for (std::uint64_t g = 0; g < record->grades.GetCount(); ++g)
        {
            const Tesk::CatalogueGrade& grade = record->grades.GetValue(g);
            for (std::uint64_t l = 0; l < grade.levels.GetCount(); ++l)
            {
                const Tesk::CatalogueLevel& level = grade.levels.GetValue(l);
                levels.Add(LevelInfo{LevelKey{grade.number, level.number}, level.nativeTitle,
                                     level.nativeDescription});
            }
        }

    // The inserted block is the same wherever it goes: built once.
    Tesk::String block;
    AppendCancelForm(block);
    Line(block, L"<table style=\"width:100%\">");
    Line(block, L"<tbody>");
    int previousGrade = 0;
    for (std::uint64_t i = 0; i < levels.GetCount(); ++i)
    {
        const LevelInfo& info = levels[i];
        if (info.key.grade != previousGrade)
            AppendGradeHeading(block, gradeName(info.key.grade));
        previousGrade = info.key.grade;
        AppendLevelRow(block, info);
    }
    Line(block, L"</tbody>");
    Line(block, L"</table>");
    return block;
}

void PurchaseManager::ShowLevelChoiceScreen()
{
    if (host == nullptr)
        return;
    const Tesk::String pageFolder = host->GetPageFolderPath();
    if (pageFolder.IsEmpty())
        return;
    const Tesk::String learning = host->GetLearningLanguage();
    const Tesk::String native = host->GetNativeLanguage();

    // The native language names the template file: only a course language may.
    if (!Tesk::IsCourseLanguage(native))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"No level choice screen for the native language:"), native);
        Tesk::LogError(error);
        return;
    }

    Tesk::LineParsableFile file(pageFolder + Tesk::GetPathSeparator() + L"changelevel_" + native + L".htm");
    if (Tesk::ErrorInfo* error = file.Open())
    {
        Tesk::LogError(error);
        return;
    }

    // What the server offers now: a level of a course just begun, or one added since the start.
    Tesk::ErrorInfo* refreshError = host->RefreshCourseFiles();
    Tesk::LogError(refreshError);

    // The handle keeps the record alive without the catalogue's lock, which no page waits under.
    const Tesk::SafeItem<Tesk::CatalogueCombo> record = GetCombo(learning + L"_" + native);
    const Tesk::String block =
        LevelChoiceBlock(record.Peek(), [this](int grade) { return host->GetLevelName(grade); });

    host->ShowWait(Tesk::Translate(Tesk::String(L"Listing available lesson levels")));
    Tesk::String page;
    Tesk::String line;
    Tesk::ErrorInfo* error = nullptr;
    while (file.GetNextLine(line, error) != 0)
    {
        Line(page, line);
        if (line.Find(L"<div style=\"background") >= 0)
            page << block;
    }
    host->EndWait();
    if (error != nullptr)
    {
        // A template read only in part would show a broken screen: nothing is shown.
        Tesk::LogError(error);
        return;
    }

    const Tesk::String colour = host->GetSecondFlagColour(learning);
    const int placeholder = page.Find(L"#080808");
    if (placeholder >= 0 && Tesk::IsHexColour(colour))
        page = page.Left(static_cast<unsigned long>(placeholder)) + colour +
               page.Mid(static_cast<unsigned long>(placeholder) + 7);

    Tesk::WebFormHandler::ShowPage(L"tmp", page, true);
}

//==============================================================================
// The new-language screen

namespace
{

/** Whether the learner has the course of language for speakers of native already. */
bool IsInstalled(const Tesk::VArray<Tesk::String, Tesk::String>& installed, const Tesk::String& language,
                 const Tesk::String& native)
{
    return installed.Find(language + L"_" + native) >= 0;
}

/** A language's name in the native language, or its English name when there is none. */
Tesk::String LocalName(CatalogueHost& host, const Tesk::String& language, const Tesk::String& native)
{
    try
    {
        const Tesk::String name = host.GetLocalLanguageName(language, native);
        return name.IsEmpty() ? language : name;
    }
    catch (Tesk::ErrorInfo* error)
    {
        delete error;
        return language;
    }
}

/** Asks the server which languages are taught to speakers of native; request holds the reply. */
[[nodiscard]] Tesk::ErrorInfo* AskLanguagesTaught(CatalogueHost& host, const Tesk::String& learning,
                                                  const Tesk::String& native,
                                                  Tesk::SafeItem<Tesk::SimpleSoap>& request)
{
    request = Tesk::SafeItem<Tesk::SimpleSoap>(new Tesk::SimpleSoap(L"php/purchasesquery.php", 0, L"0"));
    request->AddField(L"Rg", host.GetEmail());
    request->AddField(L"ID", host.GetDeviceID());
    request->AddField(L"Db", host.GetDatabaseName());
    request->AddField(L"Learning", learning);
    request->AddField(L"Native", native);
    return FormRequests::Send(host, request);
}

/** The languages of the reply's list: every one taught into taughtHere, and those to offer into
    offered. The reply's names become page options and, once chosen, configuration entries: only
    the six course languages are taken, and neither of the pair's own; any other entry is passed
    over alone. A course the learner has already is reached by switching languages, not offered. */
void ReadLanguagesTaught(const Tesk::XMLTag& reply, const Tesk::VArray<Tesk::String, Tesk::String>& installed,
                         const Tesk::String& learning, const Tesk::String& native,
                         Tesk::VArray<Tesk::String, Tesk::String>& taughtHere,
                         Tesk::VArray<Tesk::String, Tesk::String>& offered)
{
    const Tesk::XMLTag* list = reply.FindChild(L"LearningLanguages", nullptr);
    if (list == nullptr)
        return;
    for (std::uint64_t i = 0; i < list->children.GetCount(); ++i)
    {
        const Tesk::XMLTag* child = list->children[i];
        if (child->name != L"Language" || !Tesk::IsCourseLanguage(child->text))
            continue;
        if (taughtHere.Find(child->text) < 0)
            taughtHere.Add(child->text);
        if (!(child->text == learning) && !(child->text == native) &&
            !IsInstalled(installed, child->text, native) && offered.Find(child->text) < 0)
            offered.Add(child->text);
    }
}

/** The list's options: each language on offer, named in the native language. */
Tesk::String LanguageOptions(CatalogueHost& host, const Tesk::VArray<Tesk::String, Tesk::String>& languages,
                             const Tesk::String& native)
{
    Tesk::String options;
    for (std::uint64_t i = 0; i < languages.GetCount(); ++i)
        Line(options, Tesk::String(L"<option value=\"") + languages[i] + L"\">" +
                          Tesk::EscapeHtml(LocalName(host, languages[i], native)) + L"</option>");
    return options;
}

/** Takes the template's lines into a screen with nothing on offer: it says so in place of the
    introduction and the list, and offers only the way back, as a button to take an empty choice
    would do nothing. */
class NothingOnOfferPage
{
public:
    explicit NothingOnOfferPage(Tesk::String& screen) : page(screen) {}

    /** Takes the template's next line. */
    void Add(const Tesk::String& line)
    {
        const bool skippedBreak = afterButton && line.Find(L"<br />") >= 0;
        afterButton = false;
        if (line.Find(newLanguageIntro) >= 0 || skippedBreak)
            return;
        if (line.Find(newLanguageButton) >= 0)
        {
            afterButton = true;
            return;
        }
        if (line.Find(L"<select") >= 0)
            inList = true;
        if (inList)
        {
            if (line.Find(L"</select>") >= 0)
            {
                inList = false;
                Line(page, none);
            }
            return;
        }
        Line(page, line);
    }

private:
    Tesk::String& page;
    const Tesk::String none = Tesk::String(L"\t<p>") +
                              Label(L"No other language is taught to speakers of your language yet.") +
                              L"</p>";
    bool inList = false;      // between the list's start and its end, which are left out
    bool afterButton = false; // the line before was the button, whose line break goes with it
};

/** The new-language screen from its template at path: the options go in ahead of the list's end,
    or with none the screen says that nothing is on offer. A template read only in part is an
    error, as it would show a broken screen. */
[[nodiscard]] Tesk::ErrorInfo* ComposeNewLanguagePage(const Tesk::String& path, const Tesk::String& options,
                                                      bool nothingOnOffer, Tesk::String& page)
{
    Tesk::LineParsableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open())
        return error;
    NothingOnOfferPage withoutList(page);
    Tesk::String line;
    Tesk::ErrorInfo* error = nullptr;
    while (file.GetNextLine(line, error) != 0)
    {
        if (nothingOnOffer)
        {
            withoutList.Add(line);
            continue;
        }
        if (line.Find(L"</select>") >= 0)
            page << options;
        Line(page, line);
    }
    Tesk::IgnoreError(file.Close()); // the template is read
    return error;
}

} // namespace

Tesk::ErrorInfo* PurchaseManager::ShowNewLanguageScreen()
{
    if (host == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No application for the new-language screen"));
    const Tesk::String pageFolder = host->GetPageFolderPath();
    if (pageFolder.IsEmpty())
        return Tesk::MakeErrorInfo(Tesk::String(L"No page folder for the new-language screen"));
    const Tesk::String learning = host->GetLearningLanguage();
    const Tesk::String native = host->GetNativeLanguage();
    // The native language names the template file: only a course language may.
    if (!Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"No new-language screen for the native language:"), native);

    Tesk::SafeItem<Tesk::SimpleSoap> request;
    if (Tesk::ErrorInfo* error = AskLanguagesTaught(*host, learning, native, request))
        return error;
    Tesk::VArray<Tesk::String, Tesk::String> taughtHere;
    Tesk::VArray<Tesk::String, Tesk::String> languages;
    ReadLanguagesTaught(*request->top, host->GetInstalledPairKeys(), learning, native, taughtHere, languages);
    NoteLanguagesTaught(native, taughtHere);
    {
        Tesk::CritSectionLock lock(comboSection);
        offered = languages;
    }

    Tesk::String page;
    if (Tesk::ErrorInfo* error = ComposeNewLanguagePage(
            pageFolder + Tesk::GetPathSeparator() + L"newlanguage_" + native + L".htm",
            LanguageOptions(*host, languages, native), languages.GetCount() == 0, page))
        return error;
    Tesk::WebFormHandler::ShowPage(L"tmp", page, true);
    return nullptr;
}

bool PurchaseManager::IsOnOffer(const Tesk::String& language)
{
    Tesk::CritSectionLock lock(comboSection);
    return offered.Find(language) >= 0;
}

void PurchaseManager::NoteLanguagesTaught(const Tesk::String& native,
                                          const Tesk::VArray<Tesk::String, Tesk::String>& languages)
{
    Tesk::VArray<Tesk::String, Tesk::String> kept;
    for (std::uint64_t i = 0; i < languages.GetCount(); ++i)
        if (Tesk::IsCourseLanguage(languages[i]) && kept.Find(languages[i]) < 0)
            kept.Add(languages[i]);
    Tesk::CritSectionLock lock(comboSection);
    taughtNative = native;
    taught = kept;
}

bool PurchaseManager::IsNothingElseTaught(const Tesk::String& learning, const Tesk::String& native)
{
    // Asked before the lock is taken: the host's own locks are never taken inside it.
    const Tesk::VArray<Tesk::String, Tesk::String> installed =
        host != nullptr ? host->GetInstalledPairKeys() : Tesk::VArray<Tesk::String, Tesk::String>();
    Tesk::CritSectionLock lock(comboSection);
    if (native.IsEmpty() || !(native == taughtNative))
        return false;
    for (std::uint64_t i = 0; i < taught.GetCount(); ++i)
        if (!(taught[i] == learning) && !(taught[i] == native) && !IsInstalled(installed, taught[i], native))
            return false;
    return true;
}
