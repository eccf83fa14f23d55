#include "tests/content/support/Hunspell.h"

#include "core/text/String.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Tesk::Testing
{

namespace
{

const char* const dictionaryFolder = "/usr/share/hunspell";

bool IsApostrophe(wchar_t c)
{
    return c == L'\'' || c == L'\u2019';
}

bool SeparatesWords(wchar_t c)
{
    if (c < 0x80)
        return !((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'\'');
    // The marks of the course languages outside ASCII; every other character is a letter here.
    for (const wchar_t* mark =
             L"\u00bf\u00a1\u00ab\u00bb\u201c\u201d\u201e\u2018\u2013\u2014\u2026\u00b7\u00a0";
         *mark != 0; ++mark)
        if (c == *mark)
            return true;
    return false;
}

void AddWord(std::wstring word, std::set<std::string>& words)
{
    while (!word.empty() && IsApostrophe(word.front()))
        word.erase(word.begin());
    while (!word.empty() && IsApostrophe(word.back()))
        word.pop_back();
    if (!word.empty())
        words.insert(String(word.c_str()).ToStdString());
}

} // namespace

std::string HunspellDictionary(const std::string& language)
{
    static const struct
    {
        const char* language;
        const char* dictionary;
    } dictionaries[] = {{"Dutch", "nl_NL"},  {"English", "en_GB"}, {"French", "fr_FR"},
                        {"German", "de_DE"}, {"Italian", "it_IT"}, {"Spanish", "es_ES"}};
    for (const auto& entry : dictionaries)
        if (language == entry.language)
            return entry.dictionary;
    return {};
}

std::set<std::string> SpelledWords(const std::wstring& text)
{
    std::set<std::string> words;
    std::wstring word;
    for (const wchar_t c : text)
    {
        if (SeparatesWords(c))
        {
            AddWord(word, words);
            word.clear();
        }
        else
            word += c;
    }
    AddWord(word, words);
    return words;
}

std::string CheckSpelling(const std::string& dictionary, const std::set<std::string>& words,
                          std::map<std::string, std::set<std::string>>& rejected)
{
    namespace fs = std::filesystem;
    if (words.empty())
        return {};
    const fs::path dic = fs::path(dictionaryFolder) / (dictionary + ".dic");
    if (dictionary.empty() || !fs::exists(dic))
        return "no hunspell dictionary " + dic.string() +
               " (scripts/setup.sh installs the hunspell packages)";

    // The words go in through a file, since popen runs one way only: one line each, after "^",
    // which has the pipe mode take the rest of the line as text, never as a command.
    std::error_code error;
    const fs::path input = fs::temp_directory_path(error) /
                           ("velnora-spelling-" + std::to_string(::getpid()) + "-" + dictionary + ".txt");
    if (error || input.string().find('\'') != std::string::npos)
        return "no folder for temporary files";
    {
        std::ofstream out(input, std::ios::binary);
        for (const std::string& word : words)
            out << '^' << word << '\n';
        if (!out)
            return "cannot write " + input.string();
    }
    // The pipe mode answers each line with a line per word it found there, then an empty line:
    // "*", "+" or "-" for a word it takes, "&" or "#" and the word for one it rejects.
    const std::string command = "hunspell -a -i UTF-8 -d " + dictionary + " < '" + input.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        fs::remove(input, error);
        return "cannot run: " + command;
    }
    std::string answer;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        answer.append(buffer, read);
    const int status = ::pclose(pipe);
    fs::remove(input, error);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "\"" + command + "\" failed (exit status " +
               std::to_string(status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
               "; scripts/setup.sh installs hunspell)";

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = answer.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(answer.substr(start, end - start));
    // The first line names the program; then one block per word, in the order they were sent,
    // each ended by its empty line.
    auto word = words.begin();
    for (std::size_t i = 1; i < lines.size() && word != words.end(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty())
            ++word;
        else if (line[0] == '&' || line[0] == '#')
        {
            const std::size_t from = line.find(' ') + 1;
            rejected[*word].insert(line.substr(from, line.find(' ', from) - from));
        }
    }
    if (word != words.end())
        return "\"" + command + "\" answered for fewer words than it was asked about";
    return {};
}

} // namespace Tesk::Testing
