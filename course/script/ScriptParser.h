#pragma once

// The course-script compiler. A module's "script.txt", with the include files it names,
// compiles line by line into the module's topics, shared groups, items and elements. The first
// word of a line is its keyword, the others its arguments; "#" and "/*" ... "*/" make comments.
//
// A failing line ends the whole compilation; its message ends in " at line " and the line's
// number, after one blank (so two blanks stand before "at"), and an error inside an included
// file carries one such suffix per including level. What was built before the failing line
// stays in the module: the topics ended by then and the shared groups and named choices
// registered by then.
//
// Scripts and include files arrive in downloaded bundles. So the LANGUAGE name must be one of
// the six languages, an INCLUDE name must be a plain file name that resolves inside the
// "<LANGUAGE>Includes" folder, and filters that would never stop replacing and shared groups
// that call themselves are refused here, each with the line's number.
//
// A script is read from disc (ParseScript) or from a text in memory (ParseScriptText); either
// way its lines go through the one line tokenizer. Include files come from an IncludeResolver:
// the disc by default, or a folder held in memory for the fuzzer and the tests. The messages are
// the same for both.
//
// One parser serves one top-level script and every file it includes, on one thread. The module
// is not owned; the topic under construction is owned by the parser until its "End-Topic"
// hands it to the module, and is deleted with the parser when the compilation stopped first.
// The compiler does not generate, so it takes no lock; the module must not be generated from
// while it is being compiled.

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "course/model/Element.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tesk
{

class Item;
class Module;
class RandomChoiceElement;
class SharedTranslationGroup;
class Topic;

// Where a compilation finds the texts of the files that its INCLUDE lines name. The compiler has
// already refused a name that is not a plain file name; folder is the includes folder that
// ScriptParser::IncludeFolderFor gave for the including file.
class IncludeResolver
{
public:
    virtual ~IncludeResolver() = default;

    // Sets text to the text of the file name in folder; none on success.
    [[nodiscard]] virtual ErrorInfo* ReadInclude(const String& folder, const String& name, String& text) = 0;
};

// The includes folders on disc. A file that resolves, once links are resolved, to somewhere
// other than an entry of its folder fails with "INCLUDE file lies outside the includes folder:"
// and the name; a file that cannot be read fails with the file layer's message (an empty file
// with "Unexpected end of file when reading from" and its path).
class DiscIncludes : public IncludeResolver
{
public:
    [[nodiscard]] ErrorInfo* ReadInclude(const String& folder, const String& name, String& text) override;
};

// Includes folders held in memory: texts by folder and file name. Entries are exact names, so
// only "." (the folder itself, on disc) lies outside its folder. A missing file and an empty text
// fail with the messages that the disc gives for a missing and an empty file.
class MemoryIncludes : public IncludeResolver
{
public:
    // Puts text in folder under name, replacing an earlier text of that name.
    void Add(const String& folder, const String& name, const String& text);

    [[nodiscard]] ErrorInfo* ReadInclude(const String& folder, const String& name, String& text) override;

private:
    std::map<std::wstring, String> files; // by folder, path separator and name
};

class ScriptParser
{
public:
    // Includes come from the disc.
    ScriptParser();
    // Includes come from includes, which must outlive the parser.
    explicit ScriptParser(IncludeResolver& includes);
    ~ScriptParser();

    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    // Compiles the top-level script at path on disc into module; none on success.
    [[nodiscard]] ErrorInfo* ParseScript(const String& path, Module* module);
    // Compiles a top-level script held in text into module, as if read from path, which decides
    // its includes folder and nothing else: the disc is not read for it. An empty text fails as
    // an empty file does.
    [[nodiscard]] ErrorInfo* ParseScriptText(const String& path, const String& text, Module* module);

    // Puts a new element in its place: the current random choice's options, else the current
    // item, else the first item of a current shared group that has none yet.
    [[nodiscard]] ErrorInfo* AddElement(SafeItem<Element> element);
    // Fails unless a topic is open, a shared group is current or an item is current.
    [[nodiscard]] ErrorInfo* CheckElementContext(const String& keyword);

    // The folder where a file's INCLUDE lines look for their files: beside the module folders,
    // named after the language with "Includes" appended. Only the folder that holds the file
    // decides (a script in ".../Scripts/Spanish/Module3/" includes from
    // ".../Scripts/Spanish/SpanishIncludes"), so a data folder whose path happens to contain
    // "Module" does not matter. A file outside a module folder (an include file) gets a folder
    // that does not exist, so its own INCLUDE lines find nothing.
    static String IncludeFolderFor(const String& filePath, const String& language);

private:
    using Words = std::vector<String>;

    // Compiles the text of one file into module, line by line; include is set for a file named
    // by an INCLUDE line, which may not hold the head keywords and gets only the open-topic check
    // at its end.
    [[nodiscard]] ErrorInfo* ParseText(const String& path, const String& text, Module* module, bool include);

    [[nodiscard]] ErrorInfo* CompileLine(const Words& words, int lineNumber, bool include);
    [[nodiscard]] ErrorInfo* EndOfFileChecks(bool include);

    [[nodiscard]] ErrorInfo* CompileHeadKeyword(const Words& words, bool include);
    [[nodiscard]] ErrorInfo* CompileInclude(const Words& words, const String& path);
    [[nodiscard]] ErrorInfo* CompileShared(const Words& words);
    [[nodiscard]] ErrorInfo* CompileSpeak();
    [[nodiscard]] ErrorInfo* CompileStartTopic(const Words& words);
    [[nodiscard]] ErrorInfo* CompileEndTopic();
    [[nodiscard]] ErrorInfo* CompileItem(const Words& words);
    [[nodiscard]] ErrorInfo* CompileStartChoices(const Words& words);
    [[nodiscard]] ErrorInfo* CompileEndChoices();
    [[nodiscard]] ErrorInfo* CompileChoose(const Words& words);
    [[nodiscard]] ErrorInfo* CompilePhrase(const Words& words);
    [[nodiscard]] ErrorInfo* CompileSorter(const Words& words);
    [[nodiscard]] ErrorInfo* CompileFilter(const Words& words);
    [[nodiscard]] ErrorInfo* CompileGenderDependency(const Words& words);
    [[nodiscard]] ErrorInfo* CompileVerb(const Words& words);
    [[nodiscard]] ErrorInfo* CompileGroupCall(const Words& words);

    // Whether the group named to can reach the group named from through calls already made.
    bool CallReaches(const std::wstring& to, const std::wstring& from) const;

    DiscIncludes disc;
    IncludeResolver* includes = &disc; // not owned

    // The compiler state that every file of one compilation shares.
    String language;
    Module* module = nullptr;
    NonSortableVArray<String, String> chooseNames;
    SharedTranslationGroup* currentSharedGroup = nullptr;
    Item* currentItem = nullptr;
    RandomChoiceElement* currentRandomChoice = nullptr;
    Topic* currentTopic = nullptr; // owned until End-Topic
    int choicesDepth = 0;
    bool inBlockComment = false;

    // The top-level script's VERSION number.
    int version = 0;
    // The path of the file whose line is being compiled, for INCLUDE lines.
    String currentPath;
    // The name of the current shared group, and which groups each group's items call.
    String currentSharedGroupName;
    std::map<std::wstring, std::set<std::wstring>> groupCalls;
    // Reused for every line, so that a line costs no new word list.
    std::vector<String> scratchEntries;
};

} // namespace Tesk
