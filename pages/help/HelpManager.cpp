#include "pages/help/HelpManager.h"
#include "pages/help/HelpHost.h"

#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/catalogue/LanguageCombo.h"

#include <filesystem>
#include <system_error>

namespace
{

using Tesk::CrLf;
using Tesk::ErrorInfo;
using Tesk::String;
using Tesk::Tab;

String Join(const String& folder, const String& name)
{
    return folder + Tesk::GetPathSeparator() + name;
}

/** Whether folder holds an entry named exactly name that is no folder, as a listing of its files
    would show it: a link counts by what it points to, and a link that points nowhere counts as a
    file. One status query on the name, where a listing would read the whole folder. */
bool HoldsFile(const String& folder, const wchar_t* name)
{
    namespace fs = std::filesystem;
    const fs::path path(Join(folder, String(name)).ToStdString());
    std::error_code ignored;
    const fs::file_type target = fs::status(path, ignored).type();
    if (target == fs::file_type::directory)
        return false;
    if (target != fs::file_type::not_found && target != fs::file_type::none)
        return true;
    const fs::file_type entry = fs::symlink_status(path, ignored).type();
    return entry != fs::file_type::not_found && entry != fs::file_type::none;
}

[[nodiscard]] ErrorInfo* ReadWhole(const String& path, String& text)
{
    Tesk::ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
        return error;
    ErrorInfo* error = file.ReadText(text);
    return Tesk::CombineErrors(error, file.Close());
}

/** Appends EscapeHtml(line) to text. */
String& AppendEscaped(String& text, const String& line)
{
    return text << Tesk::EscapeHtml(line);
}

/** Ends the paragraph and the division of an example or word-list block. */
void CloseParagraphAndBlock(String& text)
{
    Tab(text) << L"</p>";
    CrLf(text);
    Tab(text) << L"</div>";
    CrLf(text);
}

/** The note goes in at the explanation's last paragraph end, behind a label of its own; an
    explanation without a paragraph end gets no note. */
String WithNote(const String& help, const String& special)
{
    const String paragraphEnd(L"</p>");
    const int at = help.ReverseFind(paragraphEnd);
    if (at < 0)
        return help;
    const unsigned long position = static_cast<unsigned long>(at);
    String text = help.Left(position);
    text << L" <br />  <br />" << Tesk::Translate(String(L"Note: ")) << paragraphEnd;
    CrLf(text);
    text << special << help.Mid(position + paragraphEnd.Length());
    return text;
}

/** The next line of file into line; false at the end or on a read error (then in error). */
bool NextLine(Tesk::LineParsableFile& file, String& line, ErrorInfo*& error)
{
    return file.GetNextLine(line, error) != 0;
}

/** Builds the assembled text of one topic folder into text. */
[[nodiscard]] ErrorInfo* AssembleTopic(const String& topicFolder, const String& learning,
                                       const String& native, String& text)
{
    text << L"<div id=\"page1\">";
    CrLf(text);
    Tab(text) << L"<div class=\"content\">";
    CrLf(text);

    String help;
    if (ErrorInfo* error = ReadWhole(Join(topicFolder, String(L"help.txt")), help))
        return error;

    if (HoldsFile(topicFolder, L"special.txt"))
    {
        String special;
        if (ErrorInfo* error = ReadWhole(Join(topicFolder, String(L"special.txt")), special))
            Tesk::LogError(error); // the topic is still worth its help without the note
        else
            help = WithNote(help, special);
    }
    text << help;
    CrLf(text);

    Tesk::LineParsableFile learningFile(Join(topicFolder, learning + L".txt"));
    Tesk::LineParsableFile nativeFile(Join(topicFolder, native + L".txt"));
    if (ErrorInfo* error = Tesk::CombineErrors(learningFile.Open(), nativeFile.Open()))
        return error;

    // The example and translation block is opened by whichever of its two halves has a line and
    // closed once, so that an author's file without one of them still gives balanced markup.
    ErrorInfo* error = nullptr;
    bool blockOpen = false;
    String line;
    while (NextLine(learningFile, line, error))
    {
        line.Trim();
        if (line.IsEmpty())
            break;
        if (!blockOpen)
        {
            CrLf(text);
            Tab(text) << L"<div class=\"translation\">";
            CrLf(text);
            Tab(text) << L"<p>";
            CrLf(text);
            Tab(text) << Tesk::Translate(String(L"Example:")) << L"<br />";
            CrLf(text);
            blockOpen = true;
        }
        AppendEscaped(text, line);
        CrLf(text);
    }
    if (error != nullptr)
        return error;

    // nativeLine keeps the last native line read: a native word list shorter than the learning
    // one repeats its last line for the remaining words.
    String nativeLine;
    bool translationsStarted = false;
    while (NextLine(nativeFile, nativeLine, error))
    {
        String translation = nativeLine;
        translation.Trim();
        if (translation.IsEmpty())
            break;
        if (!translationsStarted)
        {
            if (blockOpen)
            {
                Tab(text) << L"</p>";
                CrLf(text);
            }
            else
            {
                CrLf(text);
                Tab(text) << L"<div class=\"translation\">";
                CrLf(text);
                blockOpen = true;
            }
            Tab(text) << L"<p>";
            CrLf(text);
            Tab(text) << Tesk::Translate(String(L"Translation:")) << L"<br />";
            CrLf(text);
            translationsStarted = true;
        }
        AppendEscaped(text, translation);
        CrLf(text);
    }
    if (error != nullptr)
        return error;
    if (blockOpen)
        CloseParagraphAndBlock(text);
    text << L"</div>";
    CrLf(text);

    bool wordListStarted = false;
    while (NextLine(learningFile, line, error))
    {
        if (!NextLine(nativeFile, nativeLine, error) && error != nullptr)
            return error;
        if (!wordListStarted)
        {
            Tab(text) << L"<div class=\"form\">";
            CrLf(text);
            Tab(text) << L"<h2>" << Tesk::Translate(String(L"Useful Words and Phrases")) << L"</h2>";
            CrLf(text);
            Tab(text) << L"<p>";
            CrLf(text);
            wordListStarted = true;
        }
        line.Trim();
        if (!line.IsEmpty())
            AppendEscaped(AppendEscaped(text, line) << L" = ", nativeLine);
        text << L" <br />";
        CrLf(text);
    }
    if (error != nullptr)
        return error;
    if (wordListStarted)
        CloseParagraphAndBlock(text);
    text << L"</div>";
    CrLf(text);
    return nullptr;
}

/** Writes one assembled text; the folder is made (with its missing parents) before the first one,
    and folderMade tells that it has been. */
[[nodiscard]] ErrorInfo* WriteAssembled(const String& assembledFolder, bool& folderMade, const String& name,
                                        const String& text)
{
    if (!folderMade)
    {
        // A folder that resolves has folders at all its levels, so that Create would make nothing:
        // one status query stands for its walk of every level.
        std::error_code ignored;
        if (!std::filesystem::is_directory(std::filesystem::path(assembledFolder.ToStdString()), ignored))
        {
            if (ErrorInfo* error =
                    Tesk::DiscDirectory(assembledFolder, Tesk::Directory::filesOnly, L"*.*").Create())
                return error;
        }
        folderMade = true;
    }
    Tesk::FormatableTextFile file(Join(assembledFolder, name + L".txt"));
    if (ErrorInfo* error = file.Open(false))
        return error;
    file << text;
    return file.Close(); // with the NUL byte that ends every assembled text
}

} // namespace

HelpManager::HelpManager(HelpHost& helpHost) : host(helpHost) {}

HelpManager::~HelpManager() = default;

Tesk::ErrorInfo* HelpManager::AssembleTopicHelp(const Tesk::String& sourceFolder,
                                                const Tesk::String& assembledFolder,
                                                const Tesk::String& learning, const Tesk::String& native)
{
    if (!Tesk::IsLanguageName(learning) || !Tesk::IsLanguageName(native))
        return Tesk::MakeErrorInfo(String(L"Topic help for languages that are not course languages:"),
                                   learning + L" " + native);

    // The listing checks the folder's levels before it reads it, and that check is the only way it
    // fails: a module without help sources has nothing to assemble.
    Tesk::DiscDirectory source(sourceFolder, Tesk::Directory::foldersOnly, L"Topic*");
    String topic;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* listError = nullptr;
    bool more = source.GetFirstEntry(topic, date, size, listError);
    if (listError != nullptr)
    {
        delete listError;
        return nullptr;
    }
    bool assembledFolderMade = false;
    for (; more; more = source.GetNextEntry(topic, date, size, listError))
    {
        String text;
        if (ErrorInfo* error = AssembleTopic(Join(sourceFolder, topic), learning, native, text))
            return error;
        if (ErrorInfo* error = WriteAssembled(assembledFolder, assembledFolderMade, topic, text))
            return error;
    }
    return listError;
}

// Placeholders until the help pages are written: nothing to split, load or show.
void HelpManager::SplitHelpPages(const Tesk::String&, PageList&)
{
    topicHelpIndex = 0;
}

void HelpManager::ShowHelp(int, int) {}

void HelpManager::ShowHelpFromStart(int page, int mode)
{
    topicHelpIndex = 0;
    ShowHelp(page, mode);
}

void HelpManager::ShowAppHelpPage(int) {}

void HelpManager::LoadTopicsHelp(Tesk::Module*, int) {}

Tesk::String HelpManager::MakeLessonHelpHtml()
{
    return Tesk::String();
}

Tesk::String HelpManager::GetLessonPageTail()
{
    Tesk::CritSectionLock hold(helpSection);
    return lessonPageBase;
}
