#include "server/ContentLibrary.h"

#include <Poco/Base64Encoder.h>
#include <Poco/DateTime.h>
#include <Poco/Zip/Compress.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace Tesk::Server
{

namespace
{

const char* const endLine = "-- END OF FILE --";

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** Whether entry is a folder itself, not a link to one. */
bool IsRealFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    return fs::is_directory(entry.symlink_status(error));
}

/** The regular files below folder, by their paths relative to it with "/" between the parts, in
    name order. Symbolic links are passed over, to files and to folders alike: a link could hand
    out a file from outside the folder, or one from inside under another name. */
std::vector<std::string> ListFiles(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return found;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (fs::is_regular_file(it->symlink_status(error)))
            found.push_back(fs::relative(it->path(), folder, error).generic_string());
    std::sort(found.begin(), found.end());
    return found;
}

/** Splits "<L><N>" into two course languages. */
bool SplitPairFolder(const std::string& name, std::string& learning, std::string& native)
{
    for (const std::string& first : CourseLanguages())
        if (name.compare(0, first.size(), first) == 0 && IsCourseLanguage(name.substr(first.size())))
        {
            learning = first;
            native = name.substr(first.size());
            return true;
        }
    return false;
}

/** The module number a course file belongs to, or empty for the language pack. */
std::string ModuleOf(const std::string& relative)
{
    std::vector<std::string> parts;
    std::stringstream in(relative);
    for (std::string part; std::getline(in, part, '/');)
        parts.push_back(part);
    auto moduleNumber = [](const std::string& part) -> std::string
    {
        if (part.size() <= 6 || part.compare(0, 6, "Module") != 0)
            return {};
        const std::string digits = part.substr(6);
        return digits.find_first_not_of("0123456789") == std::string::npos ? digits : std::string();
    };
    if (parts.size() >= 4 && parts[0] == "Scripts")
        return moduleNumber(parts[2]);
    if (parts.size() >= 3 && parts[0] == "Help")
        for (std::size_t i = 1; i + 1 < parts.size(); ++i)
            if (std::string n = moduleNumber(parts[i]); !n.empty())
                return n;
    return {};
}

/** The lines between a catalogue file's top element and its end. */
std::string ComboLines(const std::string& catalogue)
{
    std::vector<std::string> lines;
    std::stringstream in(catalogue);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(line);
    }
    if (lines.size() < 4 || lines[0].find("<?xml") == std::string::npos)
        return {};
    std::string combo;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i)
        combo += lines[i] + "\n";
    return combo.find("<Combo") != std::string::npos ? combo : std::string();
}

/** Reads the "Combo" element of every pair's catalogue in folder/catalogue into combos, keyed
    learning_native; files not named after two course languages are passed over. A failure text
    for a catalogue without the element, empty on success. */
std::string ReadCatalogues(const fs::path& folder, std::map<std::string, std::string>& combos)
{
    for (const std::string& name : ListFiles(folder / "catalogue"))
    {
        const std::string::size_type bar = name.find('_');
        if (name.find('/') != std::string::npos || bar == std::string::npos || name.size() < 5 ||
            name.compare(name.size() - 4, 4, ".xml") != 0)
            continue;
        const std::string learning = name.substr(0, bar);
        const std::string native = name.substr(bar + 1, name.size() - 4 - bar - 1);
        if (!IsCourseLanguage(learning) || !IsCourseLanguage(native))
            continue;
        const std::string combo = ComboLines(ReadWhole(folder / "catalogue" / name));
        if (combo.empty())
            return "catalogue without a Combo element: " + name;
        combos[learning + "_" + native] = combo;
    }
    return {};
}

using Sources = std::vector<std::pair<std::string, std::string>>; // path in the bundle, content

/** A course folder's files as the bundles take them: the language pack's, and each module's by
    its number. */
struct CourseSources
{
    Sources pack;
    std::map<int, Sources> modules;
};

/** Reads the files of the course folder pairPath (named pairFolder) into sources. A module folder
    whose number is too large is passed over with a note; a failure text for a file that holds the
    bundle's end marker, empty on success. */
std::string ReadCourseSources(const fs::path& pairPath, const std::string& pairFolder,
                              const std::function<void(const std::string&)>& note, CourseSources& sources)
{
    std::set<std::string> passedOver;
    for (const std::string& relative : ListFiles(pairPath))
    {
        std::string content = ReadWhole(pairPath / relative);
        if (content.find(endLine) != std::string::npos)
            return "a course file holds the bundle's end marker: " + pairFolder + "/" + relative;
        const std::string module = ModuleOf(relative);
        int number = 0;
        if (!module.empty())
        {
            // Module numbers have a few digits; a longer one is no module of a course.
            const auto digits = module.find_first_not_of('0');
            if (digits == std::string::npos || module.size() - digits > 9)
            {
                if (note && passedOver.insert(module).second)
                    note("passed over the files of Module" + module + " in " + pairFolder +
                         ": not a module number");
                continue;
            }
            number = std::stoi(module);
        }
        auto& target = module.empty() ? sources.pack : sources.modules[number];
        target.emplace_back(pairFolder + "/" + relative, std::move(content));
    }
    return {};
}

/** Appends the packed language pack of the pair base (learning_native), then its module bundles
    in number order, to files. */
void PackCourse(const std::string& base, const std::string& pairFolder, const CourseSources& sources,
                std::vector<PackedFile>& files)
{
    files.push_back({base + ".dat", ZipAsBase64(base + ".txt", MakeTextBundle(sources.pack))});
    for (const auto& [number, entries] : sources.modules)
    {
        const std::string moduleBase = base + "_Module" + std::to_string(number);
        // A module bundle leads with its script; its help sources follow in listing order.
        auto ordered = entries;
        std::stable_partition(ordered.begin(), ordered.end(),
                              [&](const auto& entry)
                              { return entry.first.compare(pairFolder.size() + 1, 8, "Scripts/") == 0; });
        files.push_back({moduleBase + ".dat", ZipAsBase64(moduleBase + ".txt", MakeTextBundle(ordered))});
    }
}

/** Reads the files of the translation folder languagePath into entries; a failure text for a file
    that holds the bundle's end marker, empty on success. */
std::string ReadTranslationSources(const fs::path& languagePath, const std::string& language,
                                   Sources& entries)
{
    for (const std::string& relative : ListFiles(languagePath))
    {
        std::string content = ReadWhole(languagePath / relative);
        if (content.find(endLine) != std::string::npos)
            return "a translation file holds the bundle's end marker: " + language + "/" + relative;
        entries.emplace_back(relative, std::move(content));
    }
    return {};
}

} // namespace

const std::vector<std::string>& CourseLanguages()
{
    static const std::vector<std::string> languages{"Dutch",  "English", "French",
                                                    "German", "Italian", "Spanish"};
    return languages;
}

bool IsCourseLanguage(const std::string& name)
{
    const auto& languages = CourseLanguages();
    return std::find(languages.begin(), languages.end(), name) != languages.end();
}

std::string MakeTextBundle(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string bundle;
    for (const auto& [path, content] : files)
    {
        bundle += path + "\n";
        std::size_t start = 0;
        // Skip a UTF-8 mark: the bundle has one encoding, without a mark.
        if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
            start = 3;
        while (start < content.size())
        {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos)
                end = content.size();
            std::string line = content.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            bundle += line + "\n";
            start = end + 1;
        }
        bundle += std::string(endLine) + "\n";
    }
    return bundle;
}

std::string ZipAsBase64(const std::string& entryName, const std::string& content)
{
    std::ostringstream zipped;
    {
        Poco::Zip::Compress compress(zipped, true);
        std::istringstream in(content);
        compress.addFile(in, Poco::DateTime(2024, 1, 1), Poco::Path(entryName),
                         Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_NORMAL);
        compress.close();
    }
    std::ostringstream text;
    Poco::Base64Encoder encoder(text);
    encoder.rdbuf()->setLineLength(0);
    encoder << zipped.str();
    encoder.close();
    return text.str();
}

std::string ContentLibrary::Load(const std::string& folderText,
                                 const std::function<void(const std::string&)>& note)
{
    const fs::path folder(folderText);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return "no content folder " + folderText;
    if (std::string failure = ReadCatalogues(folder, combos); !failure.empty())
        return failure;

    // The parts of the content folder are folders of their own, never links to elsewhere.
    auto partFolder = [&](const char* name)
    { return fs::is_directory(fs::symlink_status(folder / name, error)) ? folder / name : fs::path(); };
    for (fs::directory_iterator it(partFolder("courses"), error), end; !error && it != end;
         it.increment(error))
    {
        std::string learning;
        std::string native;
        const std::string pairFolder = it->path().filename().string();
        if (!IsRealFolder(*it) || !SplitPairFolder(pairFolder, learning, native))
            continue;
        CourseSources sources;
        if (std::string failure = ReadCourseSources(it->path(), pairFolder, note, sources); !failure.empty())
            return failure;
        const std::string base = learning + "_" + native;
        PackCourse(base, pairFolder, sources, courseFiles[base]);
    }
    error.clear();

    for (fs::directory_iterator it(partFolder("translations"), error), end; !error && it != end;
         it.increment(error))
    {
        const std::string language = it->path().filename().string();
        if (!IsRealFolder(*it) || !IsCourseLanguage(language))
            continue;
        Sources entries;
        if (std::string failure = ReadTranslationSources(it->path(), language, entries); !failure.empty())
            return failure;
        translations[language] = {language + ".dat", ZipAsBase64(language + ".txt", MakeTextBundle(entries))};
    }
    return {};
}

std::string ContentLibrary::GetCombo(const std::string& learning, const std::string& native) const
{
    const auto found = combos.find(learning + "_" + native);
    return found == combos.end() ? std::string() : found->second;
}

const std::vector<PackedFile>& ContentLibrary::GetCourseFiles(const std::string& learning,
                                                              const std::string& native) const
{
    static const std::vector<PackedFile> none;
    const auto found = courseFiles.find(learning + "_" + native);
    return found == courseFiles.end() ? none : found->second;
}

bool ContentLibrary::GetTranslations(const std::string& language, PackedFile& file) const
{
    const auto found = translations.find(language);
    if (found == translations.end())
        return false;
    file = found->second;
    return true;
}

bool ContentLibrary::HasPair(const std::string& learning, const std::string& native) const
{
    return combos.count(learning + "_" + native) != 0;
}

} // namespace Tesk::Server
