// The scan behind the translation inventory. The program's English texts reach the translation
// in four ways, and each has its rule here:
// - a literal (or a file constant holding one) handed to Tesk::Translate;
// - a literal handed to a wrapper: a function of the same file that passes one of its
//   `const wchar_t*` parameters on to Translate or to another wrapper (found by the scan itself);
// - a table of texts whose rows are translated in a loop (listed below, with the field taken);
// - the page templates that the page translation (FormatablePage::Translate) is applied to,
//   whose looked-up texts come from FormatablePage itself.
// A Translate call that none of these explains is reported, so that a new kind of call cannot
// slip past the inventory; the calls known to take a text made at run time are listed below with
// the rule that covers their texts.

#include "tests/content/support/TextInventory.h"

#include "core/text/String.h"
#include "pages/text/FormatablePage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace Tesk::Testing
{

namespace
{

//==============================================================================
// What the scan cannot see for itself

/** A table whose rows the program translates: every string at position field of its rows (field
    -1: every string in the table, its rows braced or bare texts). */
struct TableRule
{
    const char* file;
    const char* table;
    int field;
};

const TableRule tables[] = {
    {"shell/forms/CountryList.cpp", "countries", 0},        // the 248 country names
    {"lessons/actions/ActionFormHandler.cpp", "rows", 0},   // the button labels compared
    {"speech/tts/TTSImp.cpp", "localeTable", 0},            // language names (voices page)
    {"speech/tts/TTSImp.cpp", "localeTable", 1},            // voice regions
    {"speech/voices/VoiceManager.h", "engineVariants", -1}, // the variants of engine voices
};

/** A function whose call's every string is translated (a list of sentences), or whose body's
    every string is (a loop over a braced list). */
struct CallRule
{
    const char* file;
    const char* function;
    bool body; // the strings of its definition's body, else those of its calls
};

const CallRule calls[] = {
    {"app/metrics/HintEngine.cpp", "Sentences", false}, // hint bodies
    {"app/DovrelApp.cpp", "SetTabNames", true},         // the tab names ProxyApp translates
};

/** Translate calls with a text made at run time: file, argument, and why their texts are covered. */
struct KnownCall
{
    const char* file;
    const char* argument;
};

const KnownCall knownCalls[] = {
    {"app/metrics/HintEngine.cpp", "sentence"},                // Sentences' list
    {"shell/app/ProxyApp.cpp", "tabNames[i]"},                 // DovrelApp::SetTabNames
    {"shell/forms/CountryList.cpp", "country.name"},           // countries
    {"lessons/actions/ActionFormHandler.cpp", "row.decision"}, // rows
    {"speech/voices/VoiceManager.cpp", "voice.region"},        // regions of localeTable
    {"speech/voices/VoiceManager.cpp", "variant"},             // engineVariants
    {"pages/handlers/HomeFormHandlers.cpp", "message"},        // extra texts below
    {"lessons/forms/CourseFormHandler.cpp", "message"},        // extra texts below
};

/** Texts the program composes before translating them, as they are looked up. */
const char* const composedTexts[] = {
    // The out-of-date module message, with the product's web address inside it.
    "Current language learning module requires a more up to date version of Velnora. Please go to "
    "www.velnora.example to update your software, free of charge.",
    // The reminder notification's text; the alarm time follows it.
    "Velnora Lesson Reminder for ",
};

/** The templates the page translation is applied to (home page, play pages), as name patterns
    of resources/Local Web: an exact name or a prefix ending in '*'. */
const char* const translatedTemplates[] = {"home.htm", "play*"};

/** Lines of those templates that the page builder replaces by paragraphs of its own (already
    translated) before it translates the page: they stand as empty paragraphs in the scan. */
const char* const replacedLines[] = {"<p id=\"subtitle-title\" >", "<p id=\"subtitle-text\" >"};

/** Texts of those templates that the page builder replaces before it translates the page. */
const char* const replacedBeforeTranslation[] = {"Learning_Native", "Native_Learning",
                                                 "Alternating_Languages", "Level"};

/** Folders whose sources the program is built from. */
const char* const sourceFolders[] = {"app", "core", "course", "lessons", "net", "pages", "shell", "speech"};

/** The declaration of Translate itself, and the page class whose member has the same name. */
bool IsTranslationItself(const std::string& file)
{
    return file.rfind("core/text/Translate.", 0) == 0 || file.rfind("pages/text/FormatablePage.", 0) == 0;
}

//==============================================================================
// A small C++ tokenizer: enough for literals, names and brackets.

enum class Kind
{
    name,
    text, // a wide or narrow string literal, decoded; adjacent ones joined
    punct,
    other
};

struct Token
{
    Kind kind;
    std::string text;
    int line;
};

void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

/** Decodes the literal body starting at i (just after the opening quote); i ends after the closing one. */
std::string DecodeLiteral(const std::string& s, std::size_t& i, int& line)
{
    std::string out;
    while (i < s.size() && s[i] != '"')
    {
        if (s[i] == '\n')
            ++line;
        if (s[i] != '\\' || i + 1 >= s.size())
        {
            out += s[i++];
            continue;
        }
        const char e = s[i + 1];
        i += 2;
        switch (e)
        {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u':
        case 'U':
        case 'x':
        {
            const std::size_t digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
            std::uint32_t c = 0;
            std::size_t n = 0;
            while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) &&
                   (digits == 0 || n < digits))
            {
                c = c * 16 + static_cast<std::uint32_t>(std::stoul(std::string(1, s[i]), nullptr, 16));
                ++i;
                ++n;
            }
            AppendUtf8(out, c);
            break;
        }
        default:
            out += e;
            break; // \" \\ \'
        }
    }
    ++i;
    return out;
}

std::vector<Token> Tokenize(const std::string& s)
{
    std::vector<Token> tokens;
    int line = 1;
    bool lineStart = true;
    std::size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        if (c == '\n')
        {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        if (lineStart && c == '#')
        {
            // A preprocessor line (with its continuations) holds no translated text.
            while (i < s.size() && !(s[i] == '\n' && s[i - 1] != '\\'))
                ++i;
            continue;
        }
        lineStart = false;
        if (s.compare(i, 2, "//") == 0)
        {
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0)
        {
            const std::size_t end = s.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? s.size() : end + 2;
            line += static_cast<int>(
                std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(stop), '\n'));
            i = stop;
            continue;
        }
        const bool wide = (c == 'L' || c == 'u' || c == 'U') && i + 1 < s.size() && s[i + 1] == '"';
        if (c == '"' || wide)
        {
            i += wide ? 2 : 1;
            const int at = line;
            std::string text = DecodeLiteral(s, i, line);
            if (!tokens.empty() && tokens.back().kind == Kind::text)
                tokens.back().text += text;
            else
                tokens.push_back({Kind::text, std::move(text), at});
            continue;
        }
        if (c == '\'')
        {
            ++i;
            while (i < s.size() && s[i] != '\'')
                i += s[i] == '\\' ? 2 : 1;
            ++i;
            tokens.push_back({Kind::other, "'", line});
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            const std::size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
            tokens.push_back({Kind::name, s.substr(start, i - start), line});
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)))
        {
            const std::size_t start = i;
            while (i < s.size() &&
                   (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == '\''))
                ++i;
            tokens.push_back({Kind::other, s.substr(start, i - start), line});
            continue;
        }
        if (s.compare(i, 2, "::") == 0 || s.compare(i, 2, "->") == 0)
        {
            tokens.push_back({Kind::punct, s.substr(i, 2), line});
            i += 2;
            continue;
        }
        tokens.push_back({Kind::punct, std::string(1, c), line});
        ++i;
    }
    return tokens;
}

bool Is(const std::vector<Token>& t, std::size_t i, const char* text)
{
    return i < t.size() && t[i].text == text && t[i].kind != Kind::text;
}

/** Index of the bracket closing the one at open, or t.size(). */
std::size_t Closing(const std::vector<Token>& t, std::size_t open)
{
    const std::string opening = t[open].text;
    const std::string closing = opening == "(" ? ")" : opening == "{" ? "}" : "]";
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i)
    {
        if (t[i].kind != Kind::punct)
            continue;
        if (t[i].text == "(" || t[i].text == "{" || t[i].text == "[")
            ++depth;
        else if (t[i].text == ")" || t[i].text == "}" || t[i].text == "]")
        {
            if (--depth == 0)
                return t[i].text == closing ? i : t.size();
        }
    }
    return t.size();
}

/** The top-level comma-separated items of the bracket at open, as token ranges. */
std::vector<std::pair<std::size_t, std::size_t>> Items(const std::vector<Token>& t, std::size_t open)
{
    std::vector<std::pair<std::size_t, std::size_t>> items;
    const std::size_t close = Closing(t, open);
    std::size_t start = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i)
    {
        const std::string& x = t[i].text;
        if (t[i].kind == Kind::punct && (x == "(" || x == "{" || x == "["))
            ++depth;
        else if (t[i].kind == Kind::punct && (x == ")" || x == "}" || x == "]"))
            --depth;
        else if (depth == 0 && Is(t, i, ","))
        {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < close)
        items.emplace_back(start, close);
    return items;
}

std::string Spelled(const std::vector<Token>& t, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += t[i].kind == Kind::text ? "\"" + t[i].text + "\"" : t[i].text;
    return out;
}

/** An argument stripped of the conversions around it: Tesk::String(x), String(x), and Tesk:: on names. */
std::pair<std::size_t, std::size_t> Unwrapped(const std::vector<Token>& t,
                                              std::pair<std::size_t, std::size_t> r)
{
    for (;;)
    {
        if (Is(t, r.first, "Tesk") && Is(t, r.first + 1, "::"))
            r.first += 2;
        else if (Is(t, r.first, "String") && Is(t, r.first + 1, "(") &&
                 Closing(t, r.first + 1) + 1 == r.second)
            r = {r.first + 2, r.second - 1};
        else
            return r;
    }
}

struct Function
{
    std::string name;
    std::vector<std::string> parameters; // the names of its `const wchar_t*` parameters, else ""
    std::size_t bodyOpen;
    std::size_t bodyClose;
};

/** Function definitions: name ( parameters ) [const] { body }. */
std::vector<Function> Definitions(const std::vector<Token>& t)
{
    std::vector<Function> found;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
    {
        if (t[i].kind != Kind::name || !Is(t, i + 1, "("))
            continue;
        const std::size_t close = Closing(t, i + 1);
        std::size_t next = close + 1;
        if (Is(t, next, "const") || Is(t, next, "override"))
            ++next;
        if (!Is(t, next, "{"))
            continue;
        Function f{t[i].text, {}, next, Closing(t, next)};
        for (const auto& item : Items(t, i + 1))
        {
            const bool wideText = item.second - item.first >= 4 && Is(t, item.first, "const") &&
                                  Is(t, item.first + 1, "wchar_t") && Is(t, item.first + 2, "*");
            f.parameters.push_back(wideText ? t[item.second - 1].text : std::string());
        }
        found.push_back(std::move(f));
    }
    return found;
}

struct FileScan
{
    std::string path; // relative to the root
    std::vector<Token> tokens;
    std::map<std::string, std::string> constants; // name = literal
    std::map<std::string, std::size_t> wrappers;  // function -> index of its translated parameter
};

/** Whether the argument range is exactly one of the named parameters. */
bool IsParameter(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> r, const std::string& name)
{
    return !name.empty() && r.second == r.first + 1 && t[r.first].text == name;
}

void FindWrappers(FileScan& scan)
{
    const std::vector<Token>& t = scan.tokens;
    const std::vector<Function> functions = Definitions(t);
    for (bool grown = true; grown;)
    {
        grown = false;
        for (const Function& f : functions)
        {
            if (scan.wrappers.count(f.name) != 0)
                continue;
            for (std::size_t i = f.bodyOpen; i < f.bodyClose && scan.wrappers.count(f.name) == 0; ++i)
            {
                if (t[i].kind != Kind::name || !Is(t, i + 1, "(") ||
                    (i > 0 && (Is(t, i - 1, ".") || Is(t, i - 1, "->"))))
                    continue;
                std::size_t taken = 0;
                if (t[i].text == "Translate")
                    taken = 0;
                else if (scan.wrappers.count(t[i].text) != 0)
                    taken = scan.wrappers[t[i].text];
                else
                    continue;
                const auto items = Items(t, i + 1);
                if (taken >= items.size())
                    continue;
                const auto argument = Unwrapped(t, items[taken]);
                for (std::size_t p = 0; p < f.parameters.size(); ++p)
                    if (IsParameter(t, argument, f.parameters[p]))
                    {
                        scan.wrappers[f.name] = p;
                        grown = true;
                    }
            }
        }
    }
}

void FindConstants(FileScan& scan)
{
    const std::vector<Token>& t = scan.tokens;
    for (std::size_t i = 0; i + 2 < t.size(); ++i)
        if (t[i].kind == Kind::name && Is(t, i + 1, "=") && t[i + 2].kind == Kind::text &&
            (Is(t, i + 3, ";") || Is(t, i + 3, ",")))
            scan.constants[t[i].text] = t[i + 2].text;
}

/** The text an argument stands for: a literal or a constant of the file; false otherwise. */
bool Resolve(const FileScan& scan, std::pair<std::size_t, std::size_t> r, std::string& text)
{
    const std::vector<Token>& t = scan.tokens;
    r = Unwrapped(t, r);
    if (r.second != r.first + 1)
        return false;
    if (t[r.first].kind == Kind::text)
    {
        text = t[r.first].text;
        return true;
    }
    const auto found = scan.constants.find(t[r.first].text);
    if (t[r.first].kind != Kind::name || found == scan.constants.end())
        return false;
    text = found->second;
    return true;
}

/** The two texts of a choice "condition ? text : text"; false when the argument is no such choice. */
bool Choices(const FileScan& scan, std::pair<std::size_t, std::size_t> r, std::vector<std::string>& texts)
{
    const std::vector<Token>& t = scan.tokens;
    std::size_t question = r.second;
    std::size_t colon = r.second;
    for (std::size_t i = r.first; i < r.second; ++i)
    {
        if (Is(t, i, "?") && question == r.second)
            question = i;
        else if (Is(t, i, ":") && question != r.second)
            colon = i;
    }
    std::string first;
    std::string second;
    if (colon == r.second || !Resolve(scan, {question + 1, colon}, first) ||
        !Resolve(scan, {colon + 1, r.second}, second))
        return false;
    texts = {first, second};
    return true;
}

/** Whether the call at i (a name followed by its bracket) passes a parameter of the wrapper it stands in. */
bool InsideWrapperPassingParameter(const FileScan& scan, const std::vector<Function>& functions,
                                   std::size_t i, std::pair<std::size_t, std::size_t> argument)
{
    for (const Function& f : functions)
    {
        if (i <= f.bodyOpen || i >= f.bodyClose || scan.wrappers.count(f.name) == 0)
            continue;
        for (const std::string& p : f.parameters)
            if (IsParameter(scan.tokens, Unwrapped(scan.tokens, argument), p))
                return true;
    }
    return false;
}

bool IsKnownCall(const std::string& file, const std::string& argument)
{
    for (const KnownCall& known : knownCalls)
        if (file == known.file && argument == known.argument)
            return true;
    return false;
}

void ScanCalls(const FileScan& scan, std::set<std::string>& texts, std::vector<std::string>& unresolved)
{
    const std::vector<Token>& t = scan.tokens;
    const std::vector<Function> functions = Definitions(t);
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
    {
        if (t[i].kind != Kind::name || !Is(t, i + 1, "("))
            continue;
        const bool member = i > 0 && (Is(t, i - 1, ".") || Is(t, i - 1, "->"));
        std::size_t taken = 0;
        if (t[i].text == "Translate" && !member)
            taken = 0;
        else if (scan.wrappers.count(t[i].text) != 0 && !member)
            taken = scan.wrappers.at(t[i].text);
        else
            continue;
        // A definition's own parameter list is no call.
        const std::size_t close = Closing(t, i + 1);
        if (Is(t, close + 1, "{") || Is(t, close + 1, "const"))
            continue;
        const auto items = Items(t, i + 1);
        if (taken >= items.size())
            continue;
        std::string text;
        std::vector<std::string> choices;
        if (Resolve(scan, items[taken], text))
            texts.insert(text);
        else if (Choices(scan, items[taken], choices))
            texts.insert(choices.begin(), choices.end());
        else if (!InsideWrapperPassingParameter(scan, functions, i, items[taken]))
        {
            const std::string argument = Spelled(t, items[taken].first, items[taken].second);
            if (!IsKnownCall(scan.path, argument))
                unresolved.push_back(scan.path + ":" + std::to_string(t[i].line) + ": " + t[i].text + "(" +
                                     argument + ")");
        }
    }
}

void ScanTable(const FileScan& scan, const TableRule& rule, std::set<std::string>& texts)
{
    const std::vector<Token>& t = scan.tokens;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        if (t[i].text != rule.table || t[i].kind != Kind::name)
            continue;
        std::size_t open = i + 1;
        while (open < t.size() && !Is(t, open, "{") && !Is(t, open, ";"))
            ++open;
        if (!Is(t, open, "{"))
            continue;
        for (const auto& row : Items(t, open))
        {
            if (!Is(t, row.first, "{"))
            {
                // A table of bare texts, each a row of its own.
                std::string text;
                if (rule.field < 0 && Resolve(scan, row, text))
                    texts.insert(text);
                continue;
            }
            const auto fields = Items(t, row.first);
            for (std::size_t f = 0; f < fields.size(); ++f)
            {
                std::string text;
                if ((rule.field < 0 || static_cast<int>(f) == rule.field) && Resolve(scan, fields[f], text))
                    texts.insert(text);
            }
        }
        return;
    }
}

void ScanCallRule(const FileScan& scan, const CallRule& rule, std::set<std::string>& texts)
{
    const std::vector<Token>& t = scan.tokens;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
    {
        if (t[i].text != rule.function || t[i].kind != Kind::name || !Is(t, i + 1, "("))
            continue;
        const std::size_t close = Closing(t, i + 1);
        const bool definition = Is(t, close + 1, "{") || Is(t, close + 1, "const");
        if (definition != rule.body)
            continue;
        const std::size_t from = rule.body ? close + 1 : i + 1;
        const std::size_t to = Closing(t, from);
        for (std::size_t k = from; k < to; ++k)
            if (t[k].kind == Kind::text)
                texts.insert(t[k].text);
    }
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h";
}

bool MatchesTemplate(const std::string& name)
{
    for (const char* pattern : translatedTemplates)
    {
        const std::string p(pattern);
        if (!p.empty() && p.back() == '*'
                ? name.rfind(p.substr(0, p.size() - 1), 0) == 0 && name.size() > 4 &&
                      name.compare(name.size() - 4, 4, ".htm") == 0
                : name == p)
            return true;
    }
    return false;
}

std::set<std::string> TemplateTexts(const fs::path& folder)
{
    std::set<std::string> texts;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && MatchesTemplate(entry.path().filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        std::istringstream lines(ReadWhole(file));
        std::string bytes;
        for (std::string line; std::getline(lines, line);)
        {
            for (const char* replaced : replacedLines)
                if (line.find(replaced) != std::string::npos)
                    line = "<p></p>";
            bytes += line + "\n";
        }
        const FormatablePage page(Tesk::String::FromUTF8(bytes.data(), bytes.size()));
        for (const Tesk::String& text : page.TextsToTranslate())
            texts.insert(text.ToStdString());
    }
    for (const char* replaced : replacedBeforeTranslation)
        texts.erase(replaced);
    return texts;
}

} // namespace

TextInventory BuildTextInventory(const std::string& root)
{
    std::vector<std::string> files;
    for (const char* folder : sourceFolders)
    {
        const fs::path top = fs::path(root) / folder;
        if (!fs::is_directory(top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(top))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());

    TextInventory inventory;
    std::set<std::string> messages;
    for (const std::string& file : files)
    {
        if (IsTranslationItself(file))
            continue;
        FileScan scan{file, Tokenize(ReadWhole(fs::path(root) / file)), {}, {}};
        FindConstants(scan);
        FindWrappers(scan);
        ScanCalls(scan, messages, inventory.unresolvedCalls);
        for (const TableRule& rule : tables)
            if (file == rule.file)
                ScanTable(scan, rule, messages);
        for (const CallRule& rule : calls)
            if (file == rule.file)
                ScanCallRule(scan, rule, messages);
    }
    for (const char* text : composedTexts)
        messages.insert(text);

    const std::set<std::string> pages = TemplateTexts(fs::path(root) / "resources" / "Local Web");
    inventory.pageTexts.assign(pages.begin(), pages.end());
    for (const std::string& text : messages)
        if (pages.count(text) == 0)
            inventory.messageTexts.push_back(text);
    for (const std::vector<std::string>* list : {&inventory.pageTexts, &inventory.messageTexts})
        for (const std::string& text : *list)
            if (text.find_first_of("\"\r\n") != std::string::npos)
                inventory.unwritableTexts.push_back(text);
    return inventory;
}

std::string FormatReferenceFile(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        if (text.find_first_of("\"\r\n") == std::string::npos)
            out += "\"" + text + "\"\t\"" + text + "\"\n";
    return out;
}

} // namespace Tesk::Testing
