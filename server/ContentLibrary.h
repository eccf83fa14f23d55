#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tesk::Server
{

/** The six course languages, by their English names. */
const std::vector<std::string>& CourseLanguages();
bool IsCourseLanguage(const std::string& name);

/** One file the server hands out: its name and its content as Base64 text on one line. */
struct PackedFile
{
    std::string fileName;
    std::string data;
};

/** A text bundle: each file's path line (relative to the client's data folder, "/" between the
    parts), its lines, and an end line. Lines end in LF. */
std::string MakeTextBundle(const std::vector<std::pair<std::string, std::string>>& files);

/** A ZIP archive holding one entry, entryName, with content; then Base64 on one line. */
std::string ZipAsBase64(const std::string& entryName, const std::string& content);

/** The content folder, read and packed once: the catalogue of each pair, the module bundles and
    language pack of each pair's course, and the translation archive of each language.

    Folder layout: catalogue/<L>_<N>.xml (a catalogue file whose top element holds the pair's
    "Combo"); courses/<L><N>/ in data-folder shape, where Scripts/<any>/Module<n>/… and
    Help/…/Module<n>/… make module bundle <L>_<N>_Module<n> and every other file the language pack
    <L>_<N>; translations/<Language>/… make <Language>.dat. Names that are not course languages are
    skipped, so no name from a request ever reaches a path. Only regular files are served, and no
    symbolic link is followed, so nothing outside the folder is handed out and nothing inside it
    under a second name; a module folder whose number is too large is passed over with a note.

    Read-only after Load: any number of request threads may read it at once.
*/
class ContentLibrary
{
public:
    /** Reads and packs folder; a failure text, empty on success. A missing part (no translations,
        say) is not a failure; what is passed over is told to note, when given. */
    std::string Load(const std::string& folder, const std::function<void(const std::string&)>& note = {});

    /** The "Combo" element of the pair's catalogue, in dialect lines; empty when there is none. */
    std::string GetCombo(const std::string& learning, const std::string& native) const;
    /** The pair's packed files, language pack first, then its modules in number order. */
    const std::vector<PackedFile>& GetCourseFiles(const std::string& learning,
                                                  const std::string& native) const;
    /** The language's translation archive; false when there is none. */
    bool GetTranslations(const std::string& language, PackedFile& file) const;
    /** Whether a catalogue exists for the pair. */
    bool HasPair(const std::string& learning, const std::string& native) const;

private:
    std::map<std::string, std::string> combos;                  // key learning_native
    std::map<std::string, std::vector<PackedFile>> courseFiles; // key learning_native
    std::map<std::string, PackedFile> translations;             // key language
};

} // namespace Tesk::Server
