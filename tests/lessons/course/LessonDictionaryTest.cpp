/*
 * Checks how a lesson's word pairs are gathered from course elements, entered into a
 * learning-to-native and a native-to-learning dictionary, and read back. The tests follow the path
 * of the data: CollectWordPairs and CollectNounPhrases fill plain pair lists, AddWordPair and
 * AddNounPhrase turn pairs into dictionary entries, and the Take calls cut phrases off the front
 * of a word list while looking them up. Expected results are flat strings, so order, joined
 * alternatives and duplicates are compared at once. Table-driven tests build a new CourseManager
 * per case, while the others work on the fixture's course. The verb tables are static, so the test
 * that fills them also empties them.
 */
#include "course/model/Item.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/verbs/VerbPair.h"
#include "tests/lessons/course/LessonWordsSupport.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace LessonDictionaryTestCases
{

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

// Keeps the list's order and its duplicates, so a test can check both: two entries for "house"
// come out as "casa|house;hogar|house;". An empty list gives an empty string.
std::string DumpPairs(const CourseManager::WordPairList& pairs)
{
    std::string text;
    for (std::uint64_t i = 0; i < pairs.GetCount(); ++i)
        text += pairs[i].first.ToStdString() + "|" + pairs[i].second.ToStdString() + ";";
    return text;
}

//==============================================================================
TEST_F(LessonWordsTest, CollectingWalksPhrasesChoicesGroupCallsAndVerbsInScriptOrder)
{
    // The selection comes first because the topic is read from it; the pointer is asserted since
    // the loops below dereference it.
    Select(0);
    Tesk::Topic* topic = course.GetLearningTopic();
    ASSERT_NE(topic, nullptr);
    CourseManager::WordPairList pairs;
    for (unsigned long i = 0; i < topic->GetItemCount(); ++i)
        for (unsigned long e = 0; e < topic->GetItem(i)->GetElementCount(); ++e)
            course.CollectWordPairs(topic->GetItem(i)->GetElement(e), pairs);
    // The gender marker is kept here, duplicates of a native word are kept, a sentence break adds
    // nothing.
    EXPECT_EQ(DumpPairs(pairs),
              "el alumno-MALE/FEMALE-la alumna|the pupil;casa|house;hogar|house;rojo|red;azul|blue;"
              "hablar|speak;");

    // Both calls reuse the filled list. Collecting appends, so a count still at the six pairs
    // above shows that neither call added or cleared anything.
    course.CollectWordPairs(nullptr, pairs);
    Tesk::GroupCallElement unknown(&spanish, nullptr, String(L"NoSuchGroup"));
    course.CollectWordPairs(&unknown, pairs);
    EXPECT_EQ(pairs.GetCount(), 6u) << "a null element and an unknown group add nothing";
}

// Persons count from 1 and are walked outside the tenses. After the infinitives, person 1 gives
// "tengo" and "tendré", person 3 gives "tiene" but has no future form, the repeated 1 adds
// nothing, and 4 is past the end of each list. Person 2 is not listed, so "tienes" and "tendrás"
// stay out although the learning table has them.
TEST_F(LessonWordsTest, AVerbGivesItsInfinitivesAndEachFormItsLineAllows)
{
    // The tables as a language load leaves them: person forms by tense.
    const auto conjugation =
        [](std::initializer_list<const char*> present, std::initializer_list<const char*> future)
    {
        Tesk::Conjugation forms;
        const std::pair<Tense, std::initializer_list<const char*>> tenses[] = {{Present, present},
                                                                               {Future, future}};
        for (const auto& [tense, persons] : tenses)
        {
            Tesk::PersonForms list;
            // The position in the list is the person: the first form added belongs to person 1.
            for (const char* form : persons)
                list.Add(String(form));
            forms.Add(tense, list);
        }
        return forms;
    };
    // The tables are keyed by infinitive, and the texts must equal those given to the VerbPair
    // below, or no forms are found.
    Tesk::VerbPair::learningVerbs.Add(String(L"tener"),
                                      conjugation({"tengo", "tienes", "tiene"}, {"tendré", "tendrás"}));
    Tesk::VerbPair::nativeVerbs.Add(String(L"have"),
                                    conjugation({"I have", "you have", "he has"}, {"I will have"}));

    Tesk::SVArray<int, int> persons;
    for (int person : {1, 3, 1, 4})
        persons.Append(person);
    Tesk::SVArray<Tense, Tense> tenses;
    tenses.Append(Present);
    tenses.Append(Future);
    Tesk::VerbPair verb(&spanish, String(L"tener"), String(L"have"), persons, tenses);
    CourseManager::WordPairList pairs;
    course.CollectWordPairs(&verb, pairs);
    // The tables are static and would otherwise carry over into other tests; the second collection
    // below also needs them empty.
    Tesk::VerbPair::learningVerbs.RemoveAll();
    Tesk::VerbPair::nativeVerbs.RemoveAll();
    // Each form once; a person or a tense that a table lacks gives nothing.
    EXPECT_EQ(DumpPairs(pairs), "tener|have;tengo|I have;tendré|I will have;tiene|he has;");

    // The same verb object now gives fewer pairs, which shows that the forms are looked up at
    // collecting time and not stored when the verb is built.
    pairs.RemoveAll();
    course.CollectWordPairs(&verb, pairs);
    EXPECT_EQ(DumpPairs(pairs), "tener|have;") << "without tables only the infinitives";
}

TEST_F(LessonWordsTest, AGroupThatCallsItselfEndsTheWalk)
{
    // The compiler refuses such a group; a module built by hand must not recurse without end.
    auto* group = new Tesk::SharedTranslationGroup(&spanish);
    // The group must be registered under the same name that its own inner call uses, since that
    // name is what closes the loop.
    spanish.AddSharedGroup(group, String(L"Loop"));
    Tesk::Item* item = group->AddFirstElement(
        Tesk::SafeItem<Tesk::Element>(new Tesk::FixedElement(&spanish, String(L"uno"), String(L"one"))));
    ASSERT_NE(item, nullptr);
    item->AddElement(
        Tesk::SafeItem<Tesk::Element>(new Tesk::GroupCallElement(&spanish, item, String(L"Loop"))));

    Tesk::GroupCallElement call(&spanish, nullptr, String(L"Loop"));
    CourseManager::WordPairList pairs;
    course.CollectWordPairs(&call, pairs);
    // Each pass through the group adds one "uno" pair before calling itself again, so the number
    // of pairs equals the number of nested calls made before the limit stops the walk.
    EXPECT_EQ(pairs.GetCount(), static_cast<std::uint64_t>(Tesk::GroupCallElement::maxCallDepth));
    EXPECT_EQ(pairs[0].first, String(L"uno"));
}

//==============================================================================
struct AddCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> entered; // (learning, native)
    // Expected dump as "key=translation;" in key order, not entry order; several translations of
    // one key are joined by "+" in the order they were entered.
    const char* learningToNative;
    const char* nativeToLearning;
};

// The marker splits a text into two forms. With a marker on one side only, both forms go with the
// whole other text: "yo" with "I-MALE/FEMALE-me" gives yo=I+me, I=yo and me=yo. With markers on
// both sides, first goes with first and second with second, so "el gato" never gets "the she-cat".
// Alternatives are compared as whole texts: "ein" is joined after "einen+eine" although both
// contain it, and the second "ein" adds nothing.
TEST_F(LessonWordsTest, EnteringPairsSplitsGenderFormsAndJoinsAlternatives)
{
    const AddCase cases[] = {
        {"both gender forms of the learning text reach both dictionaries",
         {{"el alumno-MALE/FEMALE-la alumna", "the pupil"}},
         "el alumno=the pupil;la alumna=the pupil;",
         "the pupil=el alumno+la alumna;"},
        {"a woman's form of a word is in the native words too",
         {{"fatigué-MALE/FEMALE-fatiguée", "tired"}},
         "fatigué=tired;fatiguée=tired;",
         "tired=fatigué+fatiguée;"},
        {"gender forms of the native text only", {{"yo", "I-MALE/FEMALE-me"}}, "yo=I+me;", "I=yo;me=yo;"},
        {"gender forms on both sides pair up",
         {{"el gato-MALE/FEMALE-la gata", "the tomcat-MALE/FEMALE-the she-cat"}},
         "el gato=the tomcat;la gata=the she-cat;",
         "the she-cat=la gata;the tomcat=el gato;"},
        {"two learning words for one native word",
         {{"casa", "house"}, {"hogar", "house"}},
         "casa=house;hogar=house;",
         "house=casa+hogar;"},
        {"a text inside another one is a text of its own",
         {{"einen", "a"}, {"eine", "a"}, {"ein", "a"}, {"ein", "a"}},
         "ein=a;eine=a;einen=a;",
         "a=einen+eine+ein;"},
        {"the same pair twice", {{"casa", "house"}, {"casa", "house"}}, "casa=house;", "house=casa;"},
        {"a female key already present gets the new text joined",
         {{"la gata", "the cat"}, {"el gato-MALE/FEMALE-la gata", "the tomcat-MALE/FEMALE-the she-cat"}},
         "el gato=the tomcat;la gata=the cat+the she-cat;",
         "the cat=la gata;the she-cat=la gata;the tomcat=el gato;"},
        {"an empty form is not entered", {{"-MALE/FEMALE-ella", "she"}}, "ella=she;", "she=ella;"},
        {"keys differing in case are two entries",
         {{"Casa", "House"}, {"casa", "house"}},
         "Casa=House;casa=house;",
         "House=Casa;house=casa;"},
    };
    for (const AddCase& c : cases)
    {
        // A new manager for each case, so entries of one case cannot show up in the dumps of the
        // next.
        CourseManager fresh(host);
        for (const auto& pair : c.entered)
            fresh.GetLessonWords().AddWordPair(String(pair.first), String(pair.second));
        EXPECT_EQ(Dump(fresh.GetLearningToNativeWords()), c.learningToNative) << c.name;
        EXPECT_EQ(Dump(fresh.GetNativeToLearningWords()), c.nativeToLearning) << c.name;
    }
}

//==============================================================================
struct TakeCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> entered; // (learning, native)
    const char* sentence;
    // Chooses the direction: true looks the sentence up among the native texts, false among the
    // learning texts.
    bool native;
    // The part before "=" keeps the sentence's own capitals even when the lower-case retry found
    // it; the part after it is empty for an unknown word.
    const char* taken; // "phrase=translation;" for each call of the caller's loop
};

// The search grows from one word upwards and stops at the first hit, so with "la" and "la casa"
// both entered, "la casa" yields "la=the" and leaves "casa" unknown. When no length matches, just
// the first word is taken, with an empty translation. In "¡Hola! hola!!" the first word matches
// after losing one closing mark, while the second still has a "!" at lookup and so comes back
// unknown.
TEST_F(LessonWordsTest, TakingPhrasesFindsTheShortestKnownLeadingPhrase)
{
    const TakeCase cases[] = {
        {"an inverted mark is dropped and the lower-case retry finds the phrase",
         {{"dónde está", "where is"}, {"estación", "station"}},
         "¿Dónde está la estación?",
         false,
         "Dónde está=where is;la=;estación=station;"},
        {"one closing mark only is dropped for the lookup; an unknown word loses them all",
         {{"hola", "hello"}},
         "¡Hola! hola!!",
         false,
         "Hola=hello;hola=;"},
        {"a one-letter phrase is not retried in lower case", {{"y", "and"}}, "Y y", false, "Y=;y=and;"},
        {"an unknown word comes without the marks around it",
         {{"gato", "cat"}, {"lo", "it"}},
         "perro, gato. Lo ¿quieres?",
         false,
         "perro=;gato=cat;Lo=it;quieres=;"},
        {"the longer phrase is tried only when the shorter one is unknown",
         {{"la", "the"}, {"la casa", "the house"}},
         "la casa",
         false,
         "la=the;casa=;"},
        {"a lone inverted question mark comes back as it is",
         {{"dónde está", "where is"}},
         "¿ dónde está?",
         false,
         "¿=;dónde está=where is;"},
        {"a lone inverted exclamation mark does not match an empty key",
         {{"", "nothing"}, {"hola", "hello"}},
         "¡ hola",
         false,
         "¡=;hola=hello;"},
        {"a Spanish native sentence loses its inverted mark too",
         {{"where is", "dónde está"}, {"station", "estación"}},
         "¿Dónde está la estación?",
         true,
         "Dónde está=where is;la=;estación=station;"},
        {"a native phrase by the lower-case retry",
         {{"dónde está", "where is"}},
         "Where is it?",
         true,
         "Where is=dónde está;it=;"},
    };
    for (const TakeCase& c : cases)
    {
        CourseManager fresh(host);
        for (const auto& pair : c.entered)
            fresh.GetLessonWords().AddWordPair(String(pair.first), String(pair.second));
        CourseManager::WordList words = Words(c.sentence);
        std::string taken;
        // The guard limits the loop to 20 calls, so a call that removed no word would end in a
        // failed comparison instead of a hang.
        for (int guard = 0; words.GetCount() > 0 && guard < 20; ++guard)
        {
            CourseManager::WordPair result;
            if (c.native)
                fresh.TakeNativePhrase(0, words, result);
            else
                fresh.TakeLearningPhrase(0, words, result);
            taken += result.first.ToStdString() + "=" + result.second.ToStdString() + ";";
        }
        EXPECT_EQ(taken, c.taken) << c.name;
    }
}

TEST_F(LessonWordsTest, APhraseFoundLeavesTheListWithoutItsWords)
{
    course.GetLessonWords().AddWordPair(String("dónde está"), String(L"where is"));
    CourseManager::WordList words = Words("¿Dónde está la estación?");
    CourseManager::WordPair result;
    course.TakeLearningPhrase(0, words, result);
    // Four words went in and the two-word phrase left, so "la" must now be at the front for the
    // next call.
    ASSERT_EQ(words.GetCount(), 2u);
    EXPECT_EQ(words[0], String(L"la"));
}

//==============================================================================
TEST_F(LessonWordsTest, ANounComesWithTheArticleTheCourseGivesIt)
{
    Tesk::Module french(nullptr, 1);
    ASSERT_EQ(Compile("nouns.txt", french), "(no error)");
    // Asserted because the loop below indexes four topics, one for each row of the expected table.
    ASSERT_EQ(french.GetTopics().GetCount(), 4u);
    // One row per topic: the nouns with their articles, then the same nouns bare and in the same
    // order, so "un sac|a bag" stands opposite "sac|bag".
    const char* const expected[][2] = {
        // An article choice and the noun choice of its name, the colour between them skipped.
        {"un sac|a bag;une voiture|a car;", "sac|bag;voiture|car;"},
        // In the groups of one option of a choice, written as the filters write it.
        {"le marché|the market;l'école|the school;", "marché|market;école|school;"},
        // One fixed article for every noun of the choice after it.
        {"un livre|a book;un sac|a bag;", "livre|book;sac|bag;"},
        // No articles, or an article whose noun has another name.
        {"", ""},
    };
    for (std::uint64_t t = 0; t < 4; ++t)
    {
        CourseManager::WordPairList phrases, nouns;
        LessonDictionary::CollectNounPhrases(*french.GetTopics()[t], phrases, nouns);
        EXPECT_EQ(DumpPairs(phrases), expected[t][0]) << "topic " << t + 1;
        EXPECT_EQ(DumpPairs(nouns), expected[t][1]) << "topic " << t + 1;
    }
}

// The noun phrase replaces the bare noun in the displayed tables only: "sac=bag" gives way to "un
// sac=a bag", while phrase lookup still finds "sac".
TEST_F(LessonWordsTest, TheTablesShowANounWithItsArticleAndTheLookupsKnowItBare)
{
    LessonDictionary& words = course.GetLessonWords();
    words.AddWordPair(String(L"un"), String(L"a"));
    words.AddWordPair(String(L"sac"), String(L"bag"));
    words.AddWordPair(String(L"rouge"), String(L"red"));
    // The first pair is the text to show, the second the bare noun it stands in for; the second
    // must match the entry made above.
    words.AddNounPhrase({String(L"un sac"), String(L"a bag")}, {String(L"sac"), String(L"bag")});
    EXPECT_EQ(Dump(words.GetLearningTable()), "rouge=red;un=a;un sac=a bag;");
    EXPECT_EQ(Dump(words.GetNativeTable()), "a=un;a bag=un sac;red=rouge;");

    // A sentence parts the article from its noun: the bare noun is still glossed.
    CourseManager::WordList sentence = Words("un sac rouge");
    std::string taken;
    // There is no guard here: the loop ends because each call takes at least one word off the
    // list.
    while (sentence.GetCount() > 0)
    {
        CourseManager::WordPair result;
        course.TakeLearningPhrase(0, sentence, result);
        taken += result.first.ToStdString() + "=" + result.second.ToStdString() + ";";
    }
    EXPECT_EQ(taken, "un=a;sac=bag;rouge=red;");

    // Clearing must also drop the link between noun and phrase; if it survived, the "sac" entered
    // next would stay hidden from the table.
    words.RemoveAll();
    words.AddWordPair(String(L"sac"), String(L"bag"));
    EXPECT_EQ(Dump(words.GetLearningTable()), "sac=bag;") << "a new lesson shows its nouns again";
}

TEST_F(LessonWordsTest, AnEmptyListOrACountPastItTakesNothingUnsafe)
{
    course.GetLessonWords().AddWordPair(String(L"casa"), String(L"house"));
    CourseManager::WordList words;
    // Filled with "old" beforehand, so the empty texts below prove that the call clears the result
    // even when there is nothing to take.
    CourseManager::WordPair result(String(L"old"), String(L"old"));
    course.TakeLearningPhrase(0, words, result);
    EXPECT_TRUE(result.first.IsEmpty());
    EXPECT_TRUE(result.second.IsEmpty());

    words = Words("casa grande");
    // A count of 5 exceeds the two words in the list, so no phrase is matched: "casa" comes back
    // without "house" although it is in the dictionary. One word still leaves the list, which
    // keeps a caller's loop moving.
    course.TakeLearningPhrase(5, words, result);
    EXPECT_EQ(result.first, String(L"casa"));
    EXPECT_TRUE(result.second.IsEmpty());
    EXPECT_EQ(words.GetCount(), 1u);
}

} // namespace

} // namespace LessonDictionaryTestCases
