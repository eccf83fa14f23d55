/*
 * Works out which sentence pairs the topics of a course can produce, by generating them and by
 * asking for the lesson listing. GenerateCourse loads the verb tables of a course, parses its
 * module scripts and, for each topic and both genders, calls ListVariants for the generated pairs
 * and ListLesson for the listed ones. ListVariants first tries to step through all combinations of
 * choices and verb forms, and falls back on random sampling when that is impossible or too long.
 * The verb tables in VerbPair, the gender in FixedElement and the random seed are shared by the
 * whole program, so courses must be generated one after another.
 */
#include "tests/content/support/CourseVariants.h"

#include "core/util/Random.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/ChoiceElement.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/script/ScriptParser.h"
#include "course/verbs/VerbPair.h"
#include "tests/support/ErrorText.h"

#include <algorithm>
#include <filesystem>

namespace Tesk::Testing
{

namespace fs = std::filesystem;

// The root macro must expand to a string literal, since it is joined to the path during
// compilation.
const std::string shippedCoursesFolder = VELNORA_SOURCE_ROOT "/server/content/courses";
const std::string courseListsFolder = VELNORA_SOURCE_ROOT "/tests/content/courses";

namespace
{

// A topic whose counter would need more generations than this is sampled instead.
constexpr long mostStepped = 200000;
// Sampling ends after this many generations in a row bring no new pair...
constexpr long quietRun = 20000;
// ...and fails when it has not settled after this many.
constexpr long mostSampled = 4000000;

/** What a topic's generation draws from: the choices that the counter steps (as the lesson pages'
    listing collects them) and the verb elements. */
struct Digits
{
    // Pointers into the topic, valid only as long as the topic lives. The order counts:
    // StepChoices turns the last choice fastest.
    std::vector<Element*> choices;
    std::vector<VerbPair*> verbs;
};

// Declared ahead because the two functions call each other: an element can call a group, whose
// items hold elements again.
void CollectGroup(TranslationGroup& group, std::vector<Element*>& choices, std::vector<VerbPair*>& verbs);

void CollectElement(Element* element, std::vector<Element*>& choices, std::vector<VerbPair*>& verbs)
{
    if (auto* verb = dynamic_cast<VerbPair*>(element))
        verbs.push_back(verb);
    else if (auto* preset = dynamic_cast<PresetChoiceElement*>(element))
        choices.push_back(preset);
    else if (auto* choice = dynamic_cast<RandomChoiceElement*>(element))
    {
        // The choice goes in before whatever its options contain, so nested choices turn faster
        // than the one around them. All options are searched, also those that a given sentence
        // does not use; forcedIndexUsed later tells which choices took part.
        choices.push_back(choice);
        for (int k = 0; k < choice->GetOptionCount(); ++k)
            CollectElement(choice->GetOption(k), choices, verbs);
    }
    else if (auto* call = dynamic_cast<GroupCallElement*>(element))
    {
        // A call without a shared group adds nothing. Otherwise the group's elements are collected
        // at the place of the call, as if they stood there.
        SafeItem<SharedTranslationGroup> copy = call->GetSharedCopy();
        if (!copy.IsNull())
            CollectGroup(*copy.GetItem(), choices, verbs);
    }
}

/** The elements of the group's items, in the order generation builds them: the learning order. */
void CollectGroup(TranslationGroup& group, std::vector<Element*>& choices, std::vector<VerbPair*>& verbs)
{
    auto& items = group.GetLearningOrderMap();
    for (std::uint64_t i = 0; i < items.GetCount(); ++i)
    {
        Item* item = items.GetValue(i).GetItem();
        for (unsigned long e = 0; e < item->GetElementCount(); ++e)
            CollectElement(item->GetElement(e), choices, verbs);
    }
}

Digits CollectDigits(Topic& topic)
{
    std::vector<Element*> collected;
    Digits digits;
    CollectGroup(topic, collected, digits.verbs);
    // A named choice that an earlier "Choose" of its name drives takes its index from that one.
    for (std::size_t i = 0; i < collected.size(); ++i)
    {
        auto* choice = dynamic_cast<RandomChoiceElement*>(collected[i]);
        bool driven = false;
        // Only presets before the choice count, hence j < i. With a preset for "x" at 0 and a
        // choice named "x" at 1, the choice is driven and only the preset becomes a digit; the
        // other way round both do. Choices without a name are never driven, and for a preset the
        // cast gives null, so the loop does not run.
        for (std::size_t j = 0; choice != nullptr && !choice->GetName().IsEmpty() && j < i && !driven; ++j)
        {
            auto* preset = dynamic_cast<PresetChoiceElement*>(collected[j]);
            driven = preset != nullptr && preset->GetPresetName() == choice->GetName();
        }
        if (!driven)
            digits.choices.push_back(collected[i]);
    }
    return digits;
}

/** One verb element's persons and tenses, each combination once, in the line's order. */
std::vector<std::pair<int, Tense>> Forms(const VerbPair& verb)
{
    // Persons 1, 3, 1 with a single tense give two forms, as the second 1 is already there. The
    // result is empty when the line has no person or no tense, which ListVariants reports as a
    // failure.
    std::vector<std::pair<int, Tense>> forms;
    for (std::uint64_t p = 0; p < verb.GetPersons().GetCount(); ++p)
        for (std::uint64_t t = 0; t < verb.GetTenses().GetCount(); ++t)
        {
            const std::pair<int, Tense> form(verb.GetPersons()[p], verb.GetTenses()[t]);
            if (std::find(forms.begin(), forms.end(), form) == forms.end())
                forms.push_back(form);
        }
    return forms;
}

/** Gives every tense of the verb's line, in both tables, the one form of person and tense, so that
    whatever the element draws it yields that form; the tables' entries come from the originals.
    Throws the tables' error for a verb or tense they lack, as generation would. */
void Pin(const VerbPair& verb, int person, Tense tense, const VerbTable& learningOriginal,
         const VerbTable& nativeOriginal)
{
    // References to the live table, its original and the infinitive for each side, so that one
    // loop serves both languages.
    const struct
    {
        VerbTable& table;
        const VerbTable& original;
        const String& infinitive;
    } sides[] = {{VerbPair::learningVerbs, learningOriginal, verb.GetLearningInfinitive()},
                 {VerbPair::nativeVerbs, nativeOriginal, verb.GetNativeInfinitive()}};
    for (const auto& side : sides)
    {
        // Read from the original and not from the live table, which still holds the form pinned in
        // an earlier step.
        const PersonForms& forms = side.original[side.infinitive][tense];
        // Persons count from 1 and the forms from 0, so person 2 takes forms[1]. A person outside
        // the table's range gives an empty form.
        const String form = person >= 1 && static_cast<std::uint64_t>(person) <= forms.GetCount()
                                ? forms[static_cast<std::uint64_t>(person - 1)]
                                : String();
        Conjugation& conjugation = side.table[side.infinitive];
        for (std::uint64_t t = 0; t < verb.GetTenses().GetCount(); ++t)
        {
            // All person entries are overwritten but their number stays the same, so any person
            // the element draws within that range meets the pinned form.
            PersonForms& pinned = conjugation[verb.GetTenses()[t]];
            for (std::uint64_t i = 0; i < pinned.GetCount(); ++i)
                pinned[i] = form;
        }
    }
}

/** One generation into pairs; false, with the failure set, when it throws or its lists disagree. */
bool GenerateInto(Topic& topic, TopicVariants& variants, bool& grew)
{
    SentenceList learning;
    SentenceList native;
    try
    {
        topic.GenerateOrThrow(learning, native, nullptr);
    }
    catch (ErrorInfo* error)
    {
        variants.failure = "generation failed: " + ErrorText(error);
        return false;
    }
    // The two lists belong together by index. More native entries than learning ones are accepted
    // as long as the extra ones are empty; both checks come before any pair is stored, so a failed
    // generation adds none.
    if (native.GetCount() < learning.GetCount())
    {
        variants.failure = "fewer native sentences than learning ones";
        return false;
    }
    for (unsigned long i = learning.GetCount(); i < native.GetCount(); ++i)
        if (!native[i].IsEmpty())
        {
            variants.failure = "a native sentence without its learning one: " + native[i].ToStdString();
            return false;
        }
    // grew is only ever switched on here, when the set did not yet hold the pair; the caller must
    // set it to false beforehand.
    for (unsigned long i = 0; i < learning.GetCount(); ++i)
        grew |= variants.pairs.emplace(learning[i].CStr(), native[i].CStr()).second;
    return true;
}

/** Runs the counter of the topic's choices through every combination once, generating at each;
    false when that would take more than budget generations (then the pairs are incomplete). Every
    combination is generated: a lesson lists them all, so each must be one that generation makes. */
bool StepChoices(Topic& topic, const std::vector<Element*>& choices, TopicVariants& variants, long& budget)
{
    // Clears what an earlier run left in the elements, since the same choices are stepped again
    // for each combination of verb forms.
    for (Element* choice : choices)
    {
        choice->forcedIndex = 0;
        choice->indexLimit = -1;
        choice->forcedIndexUsed = false;
        choice->cycled = false;
    }
    bool complete = false;
    // budget belongs to the caller and goes down across calls, so it limits the topic as a whole
    // and not one combination of verb forms. When generation fails the loop is left with complete
    // still false.
    while (!complete && budget > 0 && variants.failure.empty())
    {
        --budget;
        bool grew = false;
        if (!GenerateInto(topic, variants, grew))
            break;
        // Works like an odometer from the last choice backwards: when NextVariant returns true the
        // turn is carried to the choice before, and false ends it.
        for (std::size_t d = choices.size(); d > 0; --d)
            if (!choices[d - 1]->NextVariant())
                break;
        // Only the choices that the sentence used count: the enumeration ends once each has
        // gone round.
        complete =
            std::none_of(choices.begin(), choices.end(),
                         [](const Element* choice) { return choice->forcedIndexUsed && !choice->cycled; });
        // Cleared for the next generation, so that the test for the end looks only at choices used
        // by the latest sentence. With no choices at all that test is true at once and a single
        // generation is enough.
        for (Element* choice : choices)
            choice->forcedIndexUsed = false;
    }
    // Takes the forcing off again, because sampling and ListLesson work with the same elements
    // afterwards.
    for (Element* choice : choices)
    {
        choice->forcedIndex = -1;
        choice->indexLimit = -1;
    }
    return complete;
}

/** Whether two of the verb elements share an infinitive on either side, so that pinning one
    would pin the other too. */
bool VerbsShareAnInfinitive(const std::vector<VerbPair*>& verbs)
{
    // An insert that finds its infinitive already present means two elements would be pinned
    // through the same table entry, and their forms could not be stepped independently.
    // ListVariants then goes straight to sampling.
    std::set<std::wstring> learning;
    std::set<std::wstring> native;
    for (const VerbPair* verb : verbs)
        if (!learning.insert(verb->GetLearningInfinitive().CStr()).second ||
            !native.insert(verb->GetNativeInfinitive().CStr()).second)
            return true;
    return false;
}

} // namespace

// topicIndex counts from 0 and must be a valid index of the module's topics. The pairs are added
// to listed, so GenerateCourse can gather both genders in one set.
void ListLesson(Module& module, int topicIndex, std::set<SentencePair>& listed)
{
    NonSortableVArray<pair<String, String>, pair<String, String>> variants;
    ListTopicVariants(module.GetTopics(), topicIndex, variants, -1, -1);
    Topic* topic = module.GetTopics()[static_cast<std::uint64_t>(topicIndex)];
    for (std::uint64_t i = 0; i < variants.GetCount(); ++i)
    {
        // The filters are applied to local strings, and what is stored is their content after
        // ApplyFilters has run.
        String learning = variants[i].first;
        String native = variants[i].second;
        topic->ApplyFilters(learning, native);
        listed.emplace(learning.CStr(), native.CStr());
    }
}

// GoogleTest finds this function through the namespace of its argument and uses it to show a
// course in test output, here by its folder.
void PrintTo(const PairCourse& course, std::ostream* out)
{
    *out << course.folder;
}

std::vector<PairCourse> ShippedCourses()
{
    std::vector<PairCourse> courses;
    for (const CourseLanguage& language : courseLanguages)
    {
        const std::string name = String(language.name).ToStdString();
        if (name == "English")
            continue;
        // Each language other than English gives two courses, one for each direction. A language
        // named Dutch would give "DutchEnglish" and "EnglishDutch", both with "Dutch" as the last
        // value.
        courses.push_back({name + "English", name, "English", name});
        courses.push_back({"English" + name, "English", name, name});
    }
    return courses;
}

std::map<int, std::string> ModuleScripts(const PairCourse& course)
{
    // Keyed by module number, so the modules are later handled in numeric order, with 10 after 2,
    // whatever order the file system gives.
    std::map<int, std::string> scripts;
    const fs::path folder = fs::path(shippedCoursesFolder) / course.folder / "Scripts" / course.script;
    std::error_code error;
    // With an error code a missing folder does not throw but leaves the map empty, which
    // GenerateCourse turns into its own failure text.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // "Module12" gets the key 12, provided it contains a script.txt. What follows "Module"
        // must begin with a number, as std::stoi throws otherwise.
        if (name.compare(0, 6, "Module") == 0 && fs::exists(it->path() / "script.txt"))
            scripts[std::stoi(name.substr(6))] = (it->path() / "script.txt").string();
    }
    return scripts;
}

std::string Utf8(const std::wstring& text)
{
    return String(text.c_str()).ToStdString();
}

TopicVariants ListVariants(Topic& topic)
{
    TopicVariants variants;
    const Digits digits = CollectDigits(topic);
    // Copies taken before any pinning. Pin reads the true forms from them, and the live tables are
    // restored from them at the end of the stepping.
    const VerbTable learningOriginal = VerbPair::learningVerbs;
    const VerbTable nativeOriginal = VerbPair::nativeVerbs;
    // A fixed seed makes a run repeatable in whatever is still drawn at random.
    SeedRandom(20240601);

    bool stepped = !VerbsShareAnInfinitive(digits.verbs);
    if (stepped)
    {
        std::vector<std::vector<std::pair<int, Tense>>> forms;
        for (const VerbPair* verb : digits.verbs)
        {
            forms.push_back(Forms(*verb));
            // Such a verb would leave its wheel of the counter without a position. Returning here
            // is possible without restoring the tables, since nothing has been pinned yet.
            if (forms.back().empty())
            {
                variants.failure =
                    "a verb without a person or a tense: " + verb->GetLearningInfinitive().ToStdString();
                return variants;
            }
        }
        // The current form of each verb, as an index into the list at the same position in forms.
        std::vector<std::size_t> at(forms.size(), 0);
        // One budget for all combinations together: 6 verb forms with 10 choice combinations each
        // use 60 of the 200000 generations.
        long budget = mostStepped;
        try
        {
            // The verbs' counter outside, the choices' inside.
            for (bool more = true; more && stepped && variants.failure.empty();)
            {
                // All verbs are pinned again at each step, always from the originals, so nothing
                // of the previous combination remains.
                for (std::size_t v = 0; v < digits.verbs.size(); ++v)
                    Pin(*digits.verbs[v], forms[v][at[v]].first, forms[v][at[v]].second, learningOriginal,
                        nativeOriginal);
                stepped = StepChoices(topic, digits.choices, variants, budget);
                more = false;
                // Carries from the last verb backwards. With 2 and 3 forms the positions run 0 0,
                // 0 1, 0 2, 1 0, 1 1, 1 2; after that both return to 0, more stays false and the
                // loop ends after 6 rounds. Without verbs there is one round, for the choices
                // alone.
                for (std::size_t v = forms.size(); v > 0 && !more; --v)
                {
                    if (++at[v - 1] < forms[v - 1].size())
                        more = true;
                    else
                        at[v - 1] = 0;
                }
            }
        }
        catch (ErrorInfo* error)
        {
            variants.failure = "a verb of the script is missing from its table: " + ErrorText(error);
        }
        // Placed after the catch so that it also runs when a verb was missing; sampling,
        // ListLesson and the next topic need the real tables.
        VerbPair::learningVerbs = learningOriginal;
        VerbPair::nativeVerbs = nativeOriginal;
    }
    // A failure also leaves stepped false, so it has to be tested as well; otherwise a topic that
    // cannot be generated would go on to sampling.
    if (stepped || !variants.failure.empty())
        return variants;

    // The pairs from stepping that ran out of budget are dropped, so a sampled result consists of
    // sampled pairs only.
    variants.sampled = true;
    variants.pairs.clear();
    SeedRandom(20240602);
    long quiet = 0;
    // The end is judged by silence: a new pair sets quiet back to 0. A topic whose only new pair
    // comes in the first generation stops after 20001 generations. One that keeps bringing new
    // pairs fails after 4000000.
    for (long run = 0; quiet < quietRun; ++run)
    {
        if (run == mostSampled)
        {
            variants.failure = "no end to new sentences after " + std::to_string(run) + " generations";
            break;
        }
        bool grew = false;
        if (!GenerateInto(topic, variants, grew))
            break;
        quiet = grew ? 0 : quiet + 1;
    }
    return variants;
}

std::string GenerateCourse(const PairCourse& course, std::vector<GeneratedTopic>& topics)
{
    const std::string pairFolder = shippedCoursesFolder + "/" + course.folder;
    // ErrorText gives noErrorText when the call succeeded, so comparing with it is the test for
    // success here and after parsing.
    const std::string verbs =
        ErrorText(ReloadVerbTables(String((pairFolder + "/Verbs/" + course.script).c_str()),
                                   String((pairFolder + "/Verbs/English").c_str())));
    std::string failure;
    if (verbs != noErrorText)
        failure = "the verb files of " + course.folder + ": " + verbs;
    const std::map<int, std::string> scripts = ModuleScripts(course);
    if (failure.empty() && scripts.empty())
        failure = "no course for " + course.learning + " from " + course.native + ": no module script in " +
                  pairFolder;

    // The first failure ends all loops through their conditions rather than by a return, so the
    // clean-up at the end still runs. Topics finished earlier stay in the result.
    for (auto script = scripts.begin(); failure.empty() && script != scripts.end(); ++script)
    {
        const auto& [number, path] = *script;
        // The module lives for one round only. Its topics are gone afterwards, so GeneratedTopic
        // keeps texts and numbers but no pointers to them.
        Module module(nullptr, number);
        ScriptParser parser;
        const std::string compiled = ErrorText(parser.ParseScript(String(path.c_str()), &module));
        if (compiled != noErrorText)
            failure = path + ": " + compiled;
        else if (module.GetTopics().GetCount() == 0)
            failure = path + ": no topic";
        for (std::uint64_t t = 0; failure.empty() && t < module.GetTopics().GetCount(); ++t)
        {
            GeneratedTopic topic;
            topic.module = number;
            topic.index = t;
            // The name counts topics from 1 while index counts from 0: index 0 is shown as "topic
            // 1".
            topic.name =
                course.folder + " module " + std::to_string(number) + " topic " + std::to_string(t + 1);
            for (const wchar_t* gender : {L"Male", L"Female"})
            {
                // The gender must be set before generating and listing, as both run under the same
                // setting. The pairs of the two genders are merged into one topic.
                FixedElement::SetGender(String(gender));
                const TopicVariants variants = ListVariants(*module.GetTopics()[t]);
                if (!variants.failure.empty())
                {
                    failure = topic.name + ", " + String(gender).ToStdString() + ": " + variants.failure;
                    // Leaves the gender loop only, so the topic is still added below with whatever
                    // it had gathered.
                    break;
                }
                topic.pairs.insert(variants.pairs.begin(), variants.pairs.end());
                // One sampled gender is enough to mark the whole topic as sampled, since its pairs
                // then no longer come from stepping alone.
                topic.sampled |= variants.sampled;
                ListLesson(module, static_cast<int>(t), topic.listed);
            }
            topics.push_back(std::move(topic));
        }
    }
    // Empties the shared tables and the gender, so that nothing of this course carries over into
    // code that runs later.
    VerbPair::learningVerbs.RemoveAll();
    VerbPair::nativeVerbs.RemoveAll();
    FixedElement::SetGender(String());
    return failure;
}

const GeneratedCourse& GenerateCourseOnce(const PairCourse& course)
{
    // Keeps results for the rest of the program, keyed by folder. Adding to a std::map does not
    // move its entries, so references handed out earlier stay valid.
    static std::map<std::string, GeneratedCourse> made;
    const auto found = made.find(course.folder);
    if (found != made.end())
        return found->second;
    GeneratedCourse& generated = made[course.folder];
    // A failure is kept like any other result: a later call for the same folder returns it without
    // trying again.
    generated.failure = GenerateCourse(course, generated.topics);
    return generated;
}

} // namespace Tesk::Testing
