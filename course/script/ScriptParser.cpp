/*
 * Compiles a course script, line by line, into topics, shared groups, items and elements of a
 * Module. ParseText splits each line into words and CompileLine picks the method for its first
 * word; INCLUDE calls ParseText again for the included text, with the same parser members. Those
 * members are the cursor of the parse: the open topic, shared group, item and random choice decide
 * where AddElement puts the next element, so a line means something only after the lines before
 * it. Every step returns null on success or an ErrorInfo that passes to the caller, and the first
 * error ends the parse.
 */
#include "course/script/ScriptParser.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/TextTokenizer.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/ChoiceElement.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/model/Topic.h"
#include "course/script/ScriptWords.h"
#include "course/verbs/VerbPair.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

namespace Tesk
{

namespace
{
bool Is(const String& word, const wchar_t* keyword)
{
    // The comparison is exact, so keywords are case-sensitive: "item" is not "Item" and would be
    // looked up as the name of a shared group.
    return std::wcscmp(word.CStr(), keyword) == 0;
}

ErrorInfo* Fail(const wchar_t* message)
{
    return MakeErrorInfo(String(message));
}

ErrorInfo* Fail(const wchar_t* message, const String& detail)
{
    return MakeErrorInfo(String(message), detail);
}

// "LANGUAGE must be Dutch, English, ... or Spanish, not", naming every course language.
String LanguageRefusal()
{
    String text(L"LANGUAGE must be ");
    for (int i = 0; i < courseLanguageCount; ++i)
    {
        // The last name is joined with " or ", the others with commas: three names give "A, B or
        // C". The refused word itself follows as the detail of the error.
        if (i > 0)
            text << (i + 1 < courseLanguageCount ? L", " : L" or ");
        text << courseLanguages[i].name;
    }
    text << L", not";
    return text;
}

// Whether name can only stand for a file of its own folder: no folder part, no way up.
bool IsPlainFileName(const String& name)
{
    // The test for ".." looks anywhere in the name, so "a..b" is refused too. A single "." passes
    // here and is left to the include resolvers.
    return !name.IsEmpty() && name.Find(String(L"/")) < 0 && name.Find(String(L"\\")) < 0 &&
           name.Find(String(L"..")) < 0;
}

// Whether the file at path, when it exists, is an entry of folder once links are resolved. A
// missing file passes: opening it then fails with the file layer's own message.
bool ResolvesInside(const String& path, const String& folder)
{
    namespace fs = std::filesystem;
    // The error-code overloads are used so that a path that cannot be resolved gives a result here
    // instead of an exception.
    std::error_code error;
    const fs::path file = fs::canonical(fs::path(path.ToStdString()), error);
    if (error)
        return true;
    // A folder that cannot be resolved counts as outside, unlike a file that cannot. Only a direct
    // entry passes: the file's parent must be the folder itself, not a folder further up.
    const fs::path parent = fs::canonical(fs::path(folder.ToStdString()), error);
    return !error && file.parent_path() == parent;
}

// The whole text of the file at path, decoded by its byte-order mark.
ErrorInfo* ReadFileText(const String& path, String& text)
{
    ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
        return error;
    return file.ReadText(text);
}
} // namespace

ErrorInfo* DiscIncludes::ReadInclude(const String& folder, const String& name, String& text)
{
    const String path = folder + GetPathSeparator() + name;
    // A plain name can still be a link that leads elsewhere, so the resolved place is compared as
    // well. The name "." also fails here: it resolves to the folder itself, whose parent is
    // another folder.
    if (!ResolvesInside(path, folder))
        return Fail(L"INCLUDE file lies outside the includes folder:", name);
    return ReadFileText(path, text);
}

void MemoryIncludes::Add(const String& folder, const String& name, const String& text)
{
    // The key is joined in the same way as in ReadInclude, and the two must stay alike or no text
    // is found. Adding the same folder and name again replaces the text.
    files[(folder + GetPathSeparator() + name).CStr()] = text;
}

ErrorInfo* MemoryIncludes::ReadInclude(const String& folder, const String& name, String& text)
{
    // CompileInclude lets "." through, and no file is resolved here, so the name is refused by
    // hand with the message that DiscIncludes gives.
    if (name == String(L"."))
        return Fail(L"INCLUDE file lies outside the includes folder:", name);
    // The texts of the file layer for a file that cannot be opened and for an empty one.
    const String path = folder + GetPathSeparator() + name;
    const auto file = files.find(path.CStr());
    if (file == files.end())
        return Fail(L"Couldn't open to read, file", path);
    if (file->second.IsEmpty())
        return Fail(L"Unexpected end of file when reading from", path);
    text = file->second;
    return nullptr;
}

void Module::LoadScript(const String& path)
{
    // A module that already has topics counts as loaded, so a repeated call does not compile its
    // script twice.
    if (GetTopics().GetCount() > 0)
        return;
    ErrorInfo* error = nullptr;
    {
        // The parser lives only in this block: a topic left open by an error is deleted before the
        // error is logged.
        ScriptParser parser;
        error = parser.ParseScript(path, this);
    }
    LogError(error);
}

ScriptParser::ScriptParser() = default;

// Only the address is kept, so the resolver must outlive every parse made with this parser.
ScriptParser::ScriptParser(IncludeResolver& givenIncludes) : includes(&givenIncludes) {}

ScriptParser::~ScriptParser()
{
    // A topic that never reached its End-Topic never reaches the module either.
    delete currentTopic;
}

ErrorInfo* ScriptParser::ParseScript(const String& path, Module* targetModule)
{
    String text;
    if (ErrorInfo* error = ReadFileText(path, text))
        return error;
    return ParseText(path, text, targetModule, false);
}

ErrorInfo* ScriptParser::ParseScriptText(const String& path, const String& text, Module* targetModule)
{
    // The file layer's message for an empty file, so that a script given as text fails like one
    // read from disc. INCLUDE lines still go through the resolver.
    if (text.IsEmpty())
        return Fail(L"Unexpected end of file when reading from", path);
    return ParseText(path, text, targetModule, false);
}

// Runs once for the main script and again, nested, for each INCLUDE. The tokenizer, line counter
// and words are local to each run, so the including file continues at its own next line; the open
// topic, group and item are members and carry over from one file to the other.
ErrorInfo* ScriptParser::ParseText(const String& path, const String& text, Module* targetModule, bool include)
{
    chooseNames.RemoveAll();
    inBlockComment = false;
    module = targetModule;
    // Zero stands for "not declared". An include file must not reset it, or the main script's
    // VERSION line would be forgotten by the time EndOfFileChecks looks for it.
    if (!include)
        version = 0;

    TextTokenizer lines(text);
    lines.lineMode = true;

    // The including file goes on with its own path once this one is done.
    const String includingPath = currentPath;
    currentPath = path;

    int lineCounter = 0;
    String line;
    Words words;
    while (lines.GetNextToken(line, 0))
    {
        // Counted before any line is skipped, so empty lines and comments count and the number in
        // an error is the line's place in the file.
        ++lineCounter;
        line.Trim();
        if (line.IsEmpty())
            continue;
        SplitScriptWords(line, words);
        // A line of a lone double quote holds no word; it counts as empty.
        if (words.empty())
            continue;
        if (inBlockComment)
        {
            if (Is(words[0], L"*/"))
                inBlockComment = false;
            continue;
        }
        if (Is(words[0], L"#"))
            continue;
        if (Is(words[0], L"/*"))
        {
            inBlockComment = true;
            continue;
        }
        if (ErrorInfo* error = CompileLine(words, lineCounter, include))
        {
            String suffix(L" at line ");
            suffix << lineCounter;
            error->Append(suffix);
            currentPath = includingPath;
            return error;
        }
    }
    currentPath = includingPath;
    return EndOfFileChecks(include);
}

ErrorInfo* ScriptParser::CompileLine(const Words& words, int lineNumber, bool include)
{
    const String& keyword = words[0];

    if (!include && lineNumber == 1)
    {
        if (words.size() != 2 || !Is(keyword, L"LANGUAGE"))
            return Fail(L"First line must be: LANGUAGE name");
        // The language names the include folder, so only a language of the system is taken.
        if (!IsCourseLanguage(words[1]))
            return MakeErrorInfo(LanguageRefusal(), words[1]);
        language = words[1];
        return nullptr;
    }
    // In an include file VERSION is not a keyword, so the line falls through to CompileGroupCall
    // and is taken as the name of a shared group.
    if (!include && Is(keyword, L"VERSION"))
    {
        if (words.size() != 2)
            return Fail(L"VERSION needs version number");
        // A word without digits leaves 0, which EndOfFileChecks then reports as a missing version.
        int number = 0;
        words[1].ConvertTo(number);
        version = number;
        return nullptr;
    }
    if (Is(keyword, L"LEVEL") || Is(keyword, L"LEVEL-MANIFEST") || Is(keyword, L"MODULE") ||
        Is(keyword, L"MANIFEST"))
        return CompileHeadKeyword(words, include);
    if (Is(keyword, L"INCLUDE"))
        return CompileInclude(words, currentPath);
    if (Is(keyword, L"Shared"))
        return CompileShared(words);
    if (Is(keyword, L"Speak"))
        return CompileSpeak();
    if (Is(keyword, L"Start-Topic"))
        return CompileStartTopic(words);
    if (Is(keyword, L"End-Topic"))
        return CompileEndTopic();
    if (Is(keyword, L"Item"))
        return CompileItem(words);
    if (Is(keyword, L"Start-Choices"))
        return CompileStartChoices(words);
    if (Is(keyword, L"End-Choices"))
        return CompileEndChoices();
    if (Is(keyword, L"Choose"))
        return CompileChoose(words);
    if (Is(keyword, L"Phrase"))
        return CompilePhrase(words);
    if (Is(keyword, L"Sorter"))
        return CompileSorter(words);
    if (Is(keyword, L"Filter"))
        return CompileFilter(words);
    if (Is(keyword, L"GenderDependencyOf"))
        return CompileGenderDependency(words);
    if (Is(keyword, L"Verb"))
        return CompileVerb(words);
    // Any other first word must name a shared group. The keywords are tested first, so a group
    // whose name is a keyword could be declared but never called.
    return CompileGroupCall(words);
}

ErrorInfo* ScriptParser::EndOfFileChecks(bool include)
{
    // Also holds for include files: a topic must not be open when an included text ends, whether
    // that text or the including file started it.
    if (currentTopic != nullptr)
        return Fail(L"Closing topic has no End-Topic keyword");
    if (include)
        return nullptr;

    ErrorInfo* versionError = nullptr;
    if (version == 0)
        versionError = Fail(L"Minimum software version number must be declared with VERSION keyword. It is "
                            L"absent from the file.");
    // Runs even when the version is missing, and wins over it.
    for (std::uint64_t i = 0; i < chooseNames.GetCount(); ++i)
    {
        if (module->FindNamedChoice(chooseNames[i]) == nullptr)
        {
            // Only one error can be returned, so the pending one is deleted here or it would leak.
            delete versionError;
            return Fail(L"No Start-Choices uses preset name:", chooseNames[i]);
        }
    }
    return versionError;
}

ErrorInfo* ScriptParser::CompileHeadKeyword(const Words& words, bool include)
{
    const String& keyword = words[0];
    if (include)
        return Fail(L"Use in include file of forbidden keyword:", keyword);

    // The head lines are only checked for their shape; nothing of them is kept.
    if (Is(keyword, L"LEVEL"))
    {
        if (words.size() != 4)
            return Fail(L"Level number, English text and Learning language text needed after keyword",
                        keyword);
        // Equal texts are taken to mean that the translation has not been written yet.
        // LEVEL-MANIFEST and MANIFEST are tested in the same way, MODULE is not.
        if (words[2] == words[3])
            return Fail(L"Needing translation from English for: ", words[2]);
        return nullptr;
    }
    if (Is(keyword, L"LEVEL-MANIFEST"))
    {
        if (words.size() != 3)
            return Fail(L"English text and Learning language text needed after keyword", keyword);
        if (words[1] == words[2])
            return Fail(L"Needing translation from English for: ", words[1]);
        return nullptr;
    }
    if (Is(keyword, L"MODULE"))
    {
        if (words.size() != 3)
            return Fail(L"Line must be: MODULE English-title <learning language>-title");
        return nullptr;
    }
    // Only MANIFEST is left at this point, since CompileLine sends no more than these four
    // keywords here.
    if (words.size() != 3)
        return Fail(L"English phrase and Learning language translation needed after keyword", keyword);
    if (words[1] == words[2])
        return Fail(L"MANIFEST needing translation from English: ", words[1]);
    return nullptr;
}

ErrorInfo* ScriptParser::CompileInclude(const Words& words, const String& path)
{
    if (words.size() != 2)
        return Fail(L"INCLUDE needs file name");
    if (language.IsEmpty() || module == nullptr)
        return Fail(L"INCLUDE cannot be called before LANGUAGE and MODULE keywords used");
    const String& name = words[1];
    if (!IsPlainFileName(name))
        return Fail(L"INCLUDE needs a plain file name of the includes folder, not", name);
    // The folder follows from the path of the file being read and the language, so the LANGUAGE
    // line must have been taken first.
    const String folder = IncludeFolderFor(path, language);
    String text;
    if (ErrorInfo* error = includes->ReadInclude(folder, name, text))
        return error;
    return ParseText(folder + GetPathSeparator() + name, text, module, true);
}

ErrorInfo* ScriptParser::CompileShared(const Words& words)
{
    // An open Start-Choices would otherwise stay the target of AddElement, and the new group's
    // elements would land in the old group's choice.
    if (choicesDepth != 0)
        return Fail(L"Start-Choices not closed by End-Choices in a previous Shared");
    if (words.size() != 2)
        return Fail(L"Needs shared element name and no other word after keyword Shared");
    // The group and its name change together, here and at each topic boundary: CompileGroupCall
    // uses the name as the caller whenever the group is set. Clearing the item lets the first
    // element line make the new group's item "1".
    currentSharedGroup = nullptr;
    currentSharedGroupName.Clear();
    currentItem = nullptr;
    const String& name = words[1];
    if (!module->FindSharedGroup(name).IsNull())
        return Fail(L"There already exists (maybe in an include file) the shared element of name ", name);
    // Registered before its items are read, so any later line can call it.
    auto* group = new SharedTranslationGroup(module);
    module->AddSharedGroup(group, name);
    currentSharedGroup = group;
    currentSharedGroupName = name;
    return nullptr;
}

ErrorInfo* ScriptParser::CompileSpeak()
{
    if (currentTopic == nullptr)
        return Fail(L"No topic for SPEAK");
    if (currentItem == nullptr)
        return Fail(L"No item for SPEAK");
    if (currentRandomChoice != nullptr)
        return Fail(L"Cannot add SPEAK to current radom choice");
    if (currentSharedGroup != nullptr)
        return Fail(L"Cannot add SPEAK to current shared translation group");
    // TranslationGroup closes a sentence only where an item's whole trimmed text equals the
    // marker, so text from another element in the same item would keep the marker from being
    // recognised.
    if (currentItem->GetElementCount() > 0)
        return Fail(L"SPEAK must be the sole element of an item");
    currentItem->AddElement(SafeItem<Element>(new SpeakElement(module)));
    return nullptr;
}

ErrorInfo* ScriptParser::CompileStartTopic(const Words& words)
{
    if (currentTopic != nullptr)
        return Fail(L"Previous topic not yet concluded with an End-Topic declaration");
    if (words.size() < 3)
        return Fail(L"New topic requires quoted descriptions");
    // The descriptions are required but the catalogue, not the script, titles the topic.
    Topic* topic = nullptr;
    // The option counts only on a line of exactly four words: the keyword, two descriptions and
    // the option.
    if (words.size() == 4 && Is(words[3], L"BadAccent"))
        topic = new BadAccentTopic(module);
    else
    {
        topic = new Topic(module);
        topic->skipTuition = words.size() == 4 && Is(words[3], L"SkipTuition");
    }
    // choicesDepth is not reset with the rest: a Start-Choices left open before this line makes
    // the next Item or Shared line fail.
    currentTopic = topic;
    currentSharedGroup = nullptr;
    currentSharedGroupName.Clear();
    currentItem = nullptr;
    currentRandomChoice = nullptr;
    return nullptr;
}

ErrorInfo* ScriptParser::CompileEndTopic()
{
    if (currentTopic == nullptr)
        return Fail(L"No topic started for an End-Topic declaration to conclude");
    module->AddTopic(currentTopic);
    // The module has the topic now. Without this line the destructor would delete it a second
    // time, and the next Start-Topic would be refused.
    currentTopic = nullptr;
    currentSharedGroup = nullptr;
    currentSharedGroupName.Clear();
    currentItem = nullptr;
    currentRandomChoice = nullptr;
    return nullptr;
}

ErrorInfo* ScriptParser::CompileItem(const Words& words)
{
    if (choicesDepth != 0)
        return Fail(
            L"Previous item does not have a matching number of Start-Choices and End-Choices declarations");
    if (currentSharedGroup == nullptr && currentTopic == nullptr)
        return Fail(L"A topic or shared translation group must be started before you can use keyword Item");
    if (words.size() < 3)
        return Fail(L"Needs learning language and English language ordering numbers after keyword \"Item\"");
    currentRandomChoice = nullptr;
    // A shared group wins over an open topic: after a Shared line inside a topic, items go to the
    // shared group until End-Topic clears it.
    TranslationGroup* group = currentSharedGroup != nullptr
                                  ? static_cast<TranslationGroup*>(currentSharedGroup)
                                  : static_cast<TranslationGroup*>(currentTopic);
    // The learning label comes first on the line: "Item 2 1" puts the item second in the learning
    // sentence and first in the native one.
    const AlphaNumericLabel englishLabel(words[2]);
    // A group's items come in increasing English order; the learning order is free.
    const AlphaNumericLabel& lastLabel = group->GetLastLabel();
    // The first item of a group finds an empty last label and may start anywhere. After label 3,
    // both 3 and 2 are refused and 4 passes.
    if (!lastLabel.IsEmpty() && englishLabel <= lastLabel)
        return Fail(L"Item label out of sequence, or possible duplicate");
    auto* item = new Item(group, englishLabel);
    currentItem = item;
    // The handle shares the item with the group, which keeps it alive behind the plain currentItem
    // pointer. A learning label used twice in the group fails here.
    if (ErrorInfo* error = group->AddItem(SafeItem<Item>(item), words[1]))
        return error;
    group->SetLastLabel(englishLabel);
    return nullptr;
}

ErrorInfo* ScriptParser::CompileStartChoices(const Words& words)
{
    if (ErrorInfo* error = CheckElementContext(words[0]))
        return error;
    if (words.size() >= 3)
        return Fail(L"Too many options");
    const String name = words.size() == 2 ? words[1] : String();
    // A named choice enters the module's named choices as it is made.
    auto* choice = new RandomChoiceElement(module, currentRandomChoice, name);
    // Must come before currentRandomChoice changes: the new choice belongs to the enclosing choice
    // or item, and after the change it would be added as an option of itself.
    if (ErrorInfo* error = AddElement(SafeItem<Element>(choice)))
        return error;
    currentRandomChoice = choice;
    ++choicesDepth;
    return nullptr;
}

ErrorInfo* ScriptParser::CompileEndChoices()
{
    if (currentRandomChoice == nullptr)
        return Fail(L"End-Choices without matching Start-Choices");
    if (currentRandomChoice->GetOptionCount() == 0)
        return Fail(L"No options added to random choice being ended");
    // The parent is null for an outermost choice, so the elements that follow go to the item
    // again. choicesDepth falls in step: closing the inner of two nested choices takes it from 2
    // to 1, and Item is refused until it is 0.
    currentRandomChoice = currentRandomChoice->GetParent();
    --choicesDepth;
    return nullptr;
}

ErrorInfo* ScriptParser::CompileChoose(const Words& words)
{
    if (words.size() != 2 && words.size() != 3)
        return Fail(L"No preset choice name, or too many options given");
    // Checked against the module's named choices when the script ends.
    chooseNames.Add(words[1]);
    auto* preset = new PresetChoiceElement(module, words[1]);
    // The handle owns the element from here on, so the return for a wrong type releases it.
    SafeItem<Element> handle(preset);
    if (words.size() == 3)
    {
        if (Is(words[2], L"Record"))
            preset->SetMode(PresetChoiceElement::RecordMode);
        else if (Is(words[2], L"Replay"))
            preset->SetMode(PresetChoiceElement::ReplayMode);
        else
            return Fail(L"Wrong preset choice type given");
    }
    return AddElement(handle);
}

ErrorInfo* ScriptParser::CompilePhrase(const Words& words)
{
    if (ErrorInfo* error = CheckElementContext(words[0]))
        return error;
    // Three words are a plain phrase, five add a choice name and the value that goes with it. A
    // name without its value gives four words and is refused.
    if (words.size() != 3 && words.size() != 5)
        return Fail(
            L"Learning language phrase and English translation phrase needed after keyword, and choice name "
            L"if used must have following choice value",
            words[0]);
    Element* phrase = nullptr;
    if (words.size() == 3)
        phrase = new FixedElement(module, words[1], words[2]);
    else
    {
        int value = 0;
        words[4].ConvertTo(value);
        phrase = new FixedElement(module, words[1], words[2], words[3], value);
    }
    return AddElement(SafeItem<Element>(phrase));
}

ErrorInfo* ScriptParser::CompileSorter(const Words& words)
{
    // At least two ordering labels are needed because the sorter only exchanges places among the
    // items it names; with a single one nothing could move.
    if (words.size() < 5)
        return Fail(L"Sorter requires trigger learning-language label, plus trigger phrase plus at least two "
                    L"learning-language ordering labels",
                    words[0]);
    if (currentTopic == nullptr)
        return Fail(L"Sorter", String(L"needs an open topic: put it between Start-Topic and End-Topic"));
    // In the order written: VArray::Add would sort them.
    VArray<AlphaNumericLabel, AlphaNumericLabel> orderLabels;
    for (std::size_t i = 3; i < words.size(); ++i)
        orderLabels.AppendPointer(new AlphaNumericLabel(words[i]));
    // For "Sorter 3 phrase 5 4" the ordering labels are 5 and 4: when item 3 built exactly that
    // phrase, item 5 takes the place of item 4 and item 4 that of item 5. The topic takes
    // ownership, and it gets the sorter even while a shared group is current.
    currentTopic->AddSorter(new ComponentSorter(AlphaNumericLabel(words[1]), words[2], orderLabels));
    return nullptr;
}

ErrorInfo* ScriptParser::CompileFilter(const Words& words)
{
    if (words.size() != 4)
        return Fail(
            L"Filter",
            String(L"requires Native/Learning, plus phrase to search for, plus phrase to substitute"));
    if (currentTopic == nullptr)
        return Fail(L"Filter", String(L"needs an open topic: put it between Start-Topic and End-Topic"));
    // Either filter would replace for ever: an empty text is found everywhere, and a replacement
    // that holds its search text brings the text back with every replacement.
    const String& search = words[2];
    const String& replacement = words[3];
    if (search.IsEmpty())
        return Fail(L"Filter needs a text to search for");
    // Replacing "a" by "ba" would find a new "a" after every step. A replacement equal to the
    // search text is refused by the same test.
    if (replacement.Find(search) >= 0)
        return Fail(L"Filter replacement must not contain the text it replaces:", search);
    currentTopic->AddFilter(new Filter(Is(words[1], L"Native"), search, replacement));
    return nullptr;
}

ErrorInfo* ScriptParser::CompileGenderDependency(const Words& words)
{
    if (words.size() != 2)
        return Fail(L"GenderDependencyOf",
                    String(L"requires learning order item number on which this item is gender dependent"));
    if (currentItem == nullptr)
        return Fail(L"GenderDependencyOf", String(L"needs to be declared for an Item"));
    // Only the label is stored, so the item it names may also come later in the script.
    // TranslationGroup applies the dependency in paired generation alone.
    currentItem->SetGenderDependency(AlphaNumericLabel(words[1]));
    return nullptr;
}

ErrorInfo* ScriptParser::CompileVerb(const Words& words)
{
    if (words.size() != 5)
        return Fail(L"Verb", String(L"requires infinitives, person list and tenses lists"));

    SVArray<int, int> persons;
    // scratchEntries is shared by both lists of the line, so the persons must be turned into
    // numbers before the tenses are split into it.
    SplitAtCommas(words[3], scratchEntries);
    for (const String& entry : scratchEntries)
    {
        int person = 0;
        entry.ConvertTo(person);
        persons.Append(person);
    }
    // A person outside 1 to 6 (a word without digits reads as 0) could never pick a form.
    bool personsValid = persons.GetCount() > 0;
    for (std::uint64_t i = 0; i < persons.GetCount(); ++i)
        personsValid = personsValid && persons[i] >= 1 && persons[i] <= 6;
    // The list is refused as a whole: "1,7" fails although 1 is valid, and so does a list without
    // entries.
    if (!personsValid)
        return Fail(L"Verb person list must hold numbers from 1 to 6, not", words[3]);

    // A misspelt tense stays in the list and fails only when a sentence draws it.
    SVArray<Tense, Tense> tenses;
    SplitAtCommas(words[4], scratchEntries);
    for (const String& entry : scratchEntries)
        tenses.Append(TenseFromName(entry));
    if (tenses.GetCount() == 0)
        return Fail(L"Verb tense list names no tense:", words[4]);

    return AddElement(SafeItem<Element>(new VerbPair(module, words[1], words[2], persons, tenses)));
}

ErrorInfo* ScriptParser::CompileGroupCall(const Words& words)
{
    const String& name = words[0];
    if (module->FindSharedGroup(name).IsNull())
        return Fail(L"Unrecognised keyword (possibly mis-spelt shared group name?)", name);
    // The element is made with the current item, so a call cannot be the first element of a shared
    // group without an Item line: another element has to create item "1" before it.
    if (currentItem == nullptr)
        return Fail(L"No current item to add shared group element of name", name);
    // Every call generates from a fresh copy of the group, so a group that reaches itself
    // through its calls would copy without end.
    if (currentSharedGroup != nullptr)
    {
        const std::wstring caller(currentSharedGroupName.CStr());
        const std::wstring callee(name.CStr());
        // If A calls B and B calls C, a line in C that calls A is refused, because the walk from A
        // reaches C through B. Equality is tested separately, since CallReaches does not compare
        // its starting group.
        if (callee == caller || CallReaches(callee, caller))
            return Fail(L"Shared group calls itself, directly or through other groups:", name);
        // Recorded only after the check, so the recorded calls never form a ring. Calls from a
        // topic's own items are not recorded, as a topic cannot be called by name.
        groupCalls[caller].insert(callee);
    }
    return AddElement(SafeItem<Element>(new GroupCallElement(module, currentItem, name)));
}

bool ScriptParser::CallReaches(const std::wstring& to, const std::wstring& from) const
{
    // Walks the recorded calls from "to", with pending as a stack of groups still to be opened. A
    // group enters it only when seen takes its name for the first time, so one reached by two ways
    // is opened once and the walk ends.
    std::vector<std::wstring> pending{to};
    std::set<std::wstring> seen{to};
    while (!pending.empty())
    {
        // A copy, because pop_back destroys the string that back refers to.
        const std::wstring group = pending.back();
        pending.pop_back();
        const auto calls = groupCalls.find(group);
        if (calls == groupCalls.end())
            continue;
        for (const std::wstring& callee : calls->second)
        {
            if (callee == from)
                return true;
            if (seen.insert(callee).second)
                pending.push_back(callee);
        }
    }
    return false;
}

ErrorInfo* ScriptParser::AddElement(SafeItem<Element> element)
{
    // The innermost open container takes the element: a random choice before its item, and the
    // item before the group. The order matters because an item stays current while a choice inside
    // it is open.
    if (currentRandomChoice != nullptr)
    {
        currentRandomChoice->AddOption(element);
        return nullptr;
    }
    if (currentItem != nullptr)
    {
        currentItem->AddElement(element);
        return nullptr;
    }
    if (currentSharedGroup != nullptr)
    {
        // A shared group whose element lines start without an "Item" line gets its item "1".
        if (Item* first = currentSharedGroup->AddFirstElement(element))
        {
            // The elements on the next lines must join this item: the group now has one, so
            // AddFirstElement would return null for them.
            currentItem = first;
            return nullptr;
        }
    }
    // Reached, for example, when a topic is open but has no Item yet: CheckElementContext accepts
    // that state, but an element cannot belong to a topic directly.
    return Fail(L"No random choice, item or translation group to add to");
}

ErrorInfo* ScriptParser::CheckElementContext(const String& keyword)
{
    if (currentTopic == nullptr && currentSharedGroup == nullptr && currentItem == nullptr)
        return Fail(L"A topic, item or shared item must be declared before you can use keyword", keyword);
    return nullptr;
}

String ScriptParser::IncludeFolderFor(const String& filePath, const String& language)
{
    const String separator = GetPathSeparator();
    String prefix = filePath;
    // With "/" as separator and Dutch as language, "C/Modules/Food.txt" gives
    // "C/Modules/DutchIncludes", inside the folder, while "C/Module7/Food.txt" gives
    // "C/DutchIncludes", beside it. "Modules" must be tested first, since it begins with "Module"
    // as well.
    const int fileStart = filePath.ReverseFind(separator);
    if (fileStart > 0)
    {
        const String folder = filePath.Left(static_cast<unsigned long>(fileStart));
        const int folderStart = folder.ReverseFind(separator);
        const String folderName = folder.Mid(static_cast<unsigned long>(folderStart + 1));
        if (Is(folderName, L"Modules"))
            prefix = folder + separator;
        else if (folderName.Find(String(L"Module")) == 0)
            prefix = folder.Left(static_cast<unsigned long>(folderStart + 1));
    }
    return prefix + language + L"Includes";
}

} // namespace Tesk
