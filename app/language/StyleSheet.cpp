/*
 * Recolours the page folder's style sheet for a language and then makes the browser fetch it.
 * Update checks that the language has colours, has RewriteSheet replace the background rules, and
 * only after that succeeds lets VersionPages raise the number in each page's link. Both steps read
 * a whole file into memory, close it and write it back through one helper. MakeBackgroundStyle and
 * VersionStyleSheetLink work on text alone, so they also serve pages built elsewhere.
 */
#include "app/language/StyleSheet.h"

#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "shell/app/ProxyApp.h"

#include <cstdint>

namespace
{

// It stops before the closing quote of the href, so it matches a plain link and one that already
// carries a version query.
const wchar_t* const styleSheetLink = L"<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css";

// Page files that keep the style-sheet link they ship with.
bool KeepsItsStyleSheetLink(const Tesk::String& name)
{
    // The two parts of names match anywhere in the name, while the two full names must be the
    // whole entry.
    return name.Find(L"_placeholder") >= 0 || name == L"native.htm" || name == L"learning.htm" ||
           name.Find(L"course_skeleton") >= 0;
}

// Writes text over the file at path as UTF-8 with its terminating NUL.
Tesk::ErrorInfo* WriteWholeText(const Tesk::String& path, const Tesk::String& text)
{
    Tesk::WriteableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open(false))
        return error;
    Tesk::ErrorInfo* error = file.WriteText(text, true, Tesk::BaseFile::utf8);
    // Closing runs even when the write failed, and both results are joined, so an error that only
    // shows up on closing still reaches the caller.
    return Tesk::CombineErrors(error, file.BaseFile::Close());
}

} // namespace

StyleSheet::StyleSheet(Tesk::ProxyApp& appFrame, const Tesk::Map<HardCodedLanguageData, Tesk::String>& table)
    : frame(appFrame), languageData(table)
{
}

void StyleSheet::MakeBackgroundStyle(const Tesk::String& language, bool contentRule, Tesk::String& out) const
{
    // The lookup throws for a language without data, before anything has been appended to out.
    const HardCodedLanguageData& data = languageData[language];
    const Tesk::String colour = contentRule ? data.GetFirstHsla() : data.GetSecondHsla();
    Tesk::String stops;
    // Each ending closes the gradient's parenthesis too, so the loop below adds only the line end.
    if (contentRule)
        stops << L" 0%, hsla(67, 87%, 82%, 1) 100%); ";
    else
        stops << L" 31%, hsla(68, 48%, 68%, 1) 100%); ";

    // One plain colour and three gradients make four lines, the number RewriteSheet drops for each
    // rule; change both together. The plain colour comes first because a later declaration wins in
    // CSS: a browser that knows none of the gradients keeps the colour.
    out << L"\tbackground: " << colour << L"; " << Tesk::CrLf;
    for (const wchar_t* prefix : {L"", L"-moz-", L"-webkit-"})
        out << L"\tbackground: " << prefix << L"linear-gradient(270deg, " << colour << stops << Tesk::CrLf;
}

void StyleSheet::VersionStyleSheetLink(Tesk::String& page, const Tesk::String& language) const
{
    // Returning here leaves the page untouched, line ends included.
    if (language.IsEmpty() || languageData.Find(language) < 0)
        return;

    const Tesk::String link(styleSheetLink);
    const Tesk::String version(L"?v=");
    Tesk::TextTokenizer lines(page);
    lines.lineMode = true;
    Tesk::String rebuilt;
    Tesk::String line;
    while (lines.GetNextToken(line))
    {
        const int at = line.Find(link);
        if (at >= 0)
        {
            // The first character after "styles.css": a quote in a plain link, a question mark in
            // a versioned one.
            const unsigned long afterLink = static_cast<unsigned long>(at) + link.Length();
            if (line.Mid(afterLink, version.Length()) == version)
            {
                const unsigned long numberStart = afterLink + version.Length();
                // Without a closing quote the end of the number is unknown, and the line stays as
                // it is.
                const int quote = line.Find(L"\"", numberStart);
                if (quote >= 0)
                {
                    int number = 0;
                    line.Mid(numberStart, static_cast<unsigned long>(quote) - numberStart).ConvertTo(number);
                    // For styles.css?v=9" the text up to and including "?v=" is kept, 9 + 1 gives
                    // 10, and the rest follows from the quote on: styles.css?v=10".
                    Tesk::String changed = line.Left(numberStart);
                    changed << number + 1 << line.Mid(static_cast<unsigned long>(quote));
                    line = changed;
                }
            }
            else
            {
                // A link without a version gets its first one before the quote: styles.css"
                // becomes styles.css?v=1".
                Tesk::String changed = line.Left(afterLink);
                changed << version << 1 << line.Mid(afterLink);
                line = changed;
            }
        }
        rebuilt << line << Tesk::CrLf;
    }
    page = rebuilt;
}

void StyleSheet::Update(const Tesk::String& language)
{
    // The background rules would throw half-way through the sheet for a language without colours.
    if (languageData.Find(language) < 0)
    {
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(L"No style sheet colours for language:"),
                                                     Tesk::EscapeHtml(language));
        Tesk::LogError(error);
        return;
    }
    if (Tesk::ErrorInfo* error = RewriteSheet(language))
    {
        // The pages keep their versions: a new one would only make the browser fetch the old sheet.
        Tesk::LogError(error);
        return;
    }
    VersionPages(language);
}

// Builds the new sheet in memory and returns the first step's error instead of logging it, so that
// Update can decide whether the pages are versioned.
Tesk::ErrorInfo* StyleSheet::RewriteSheet(const Tesk::String& language)
{
    const Tesk::String sheetPath = frame.GetPageFolder() + Tesk::GetPathSeparator() + L"styles.css";
    // Each rewritten rule: its opening line, the four new declarations in place of the four old
    // ones, then one empty line.
    Tesk::String rewritten(L"", 7168);
    Tesk::ErrorInfo* error = nullptr;
    {
        Tesk::LineParsableFile sheet(sheetPath);
        if ((error = sheet.Open()) == nullptr)
        {
            Tesk::String line;
            while (sheet.GetNextLine(line, error) != 0)
            {
                // A line holding ".content {" takes the first flag colour and one holding ".form
                // {" the second; the content test wins if a line holds both.
                const bool contentRule = line.Find(L".content {") >= 0;
                if (contentRule || line.Find(L".form {") >= 0)
                {
                    rewritten << line << Tesk::CrLf;
                    MakeBackgroundStyle(language, contentRule, rewritten);
                    Tesk::String dropped;
                    // The old declarations are read and thrown away; the loop ends early if the
                    // sheet does.
                    for (int i = 0; i < 4 && sheet.GetNextLine(dropped, error) != 0; ++i)
                    {
                    }
                    if (error != nullptr)
                        break;
                    // The opening line has already been written, so the shared append below now
                    // adds the empty line that ends the block.
                    line.Clear();
                }
                rewritten << line << Tesk::CrLf;
            }
        }
    } // closed before it is written over
    // After a failed read the text is incomplete, so the sheet on disc is left alone.
    if (error == nullptr)
        error = WriteWholeText(sheetPath, rewritten);
    return error;
}

void StyleSheet::VersionPages(const Tesk::String& language)
{
    const Tesk::String separator = Tesk::GetPathSeparator();
    Tesk::DiscDirectory folder(frame.GetPageFolder(), Tesk::Directory::filesOnly, L"*.htm");
    // The names are gathered first and the files written afterwards, so no page is rewritten while
    // the folder is still being listed.
    Tesk::VArray<Tesk::String, Tesk::String> pages;
    Tesk::String entry;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    Tesk::ErrorInfo* listError = nullptr;
    for (bool more = folder.GetFirstEntry(entry, date, size, listError); more;
         more = folder.GetNextEntry(entry, date, size, listError))
    {
        Tesk::LogError(listError);
        if (!KeepsItsStyleSheetLink(entry))
            pages.AppendPointer(new Tesk::String(entry));
    }
    // The call that ends the listing can set an error too, and the loop body never sees that one.
    Tesk::LogError(listError);

    // Each page stands alone: an error is logged and the next page still gets its turn. A page
    // without the link is written back as well, with its lines ending in CR LF.
    for (std::uint64_t i = 0; i < pages.GetCount(); ++i)
    {
        const Tesk::String path = frame.GetPageFolder() + separator + pages[i];
        Tesk::String page;
        Tesk::ErrorInfo* error = nullptr;
        {
            Tesk::ReadableFile file(path);
            if ((error = file.Open()) == nullptr)
                error = file.ReadText(page);
        } // closed before it is written over
        if (error == nullptr)
        {
            VersionStyleSheetLink(page, language);
            error = WriteWholeText(path, page);
        }
        Tesk::LogError(error);
    }
}

Tesk::String StyleSheet::GetSecondFlagColour(const Tesk::String& language) const
{
    // FindValue gives null for an unknown language where the index operator would throw, so
    // callers may ask about any name.
    const HardCodedLanguageData* data = languageData.FindValue(language);
    return data != nullptr ? data->secondFlagHex : Tesk::String();
}

bool StyleSheet::HasColours(const Tesk::String& language) const
{
    return languageData.Find(language) >= 0;
}
