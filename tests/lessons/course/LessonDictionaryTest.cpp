#include "course/model/Item.h"
#include "course/model/SharedTranslationGroup.h"
#include "tests/lessons/course/LessonWordsSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace LessonDictionaryTestCases
{

namespace
{

using CourseTest::LessonWordsTest;
using Tesk::String;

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

    course.CollectWordPairs(nullptr, pairs);
    Tesk::GroupCallElement unknown(&spanish, nullptr, String(L"NoSuchGroup"));
    course.CollectWordPairs(&unknown, pairs);
    EXPECT_EQ(pairs.GetCount(), 6u) << "a null element and an unknown group add nothing";
}

TEST_F(LessonWordsTest, AGroupThatCallsItselfEndsTheWalk)
{
    // The compiler refuses such a group; a module built by hand must not recurse without end.
    auto* group = new Tesk::SharedTranslationGroup(&spanish);
    spanish.AddSharedGroup(group, String(L"Loop"));
    Tesk::Item* item = group->AddFirstElement(
        Tesk::SafeItem<Tesk::Element>(new Tesk::FixedElement(&spanish, String(L"uno"), String(L"one"))));
    ASSERT_NE(item, nullptr);
    item->AddElement(
        Tesk::SafeItem<Tesk::Element>(new Tesk::GroupCallElement(&spanish, item, String(L"Loop"))));

    Tesk::GroupCallElement call(&spanish, nullptr, String(L"Loop"));
    CourseManager::WordPairList pairs;
    course.CollectWordPairs(&call, pairs);
    EXPECT_EQ(pairs.GetCount(), static_cast<std::uint64_t>(Tesk::GroupCallElement::maxCallDepth));
    EXPECT_EQ(pairs[0].first, String(L"uno"));
}

//==============================================================================
struct AddCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> entered; // (learning, native)
    const char* learningToNative;
    const char* nativeToLearning;
};

TEST_F(LessonWordsTest, EnteringPairsSplitsGenderFormsAndJoinsAlternatives)
{
    const AddCase cases[] = {
        {"gender forms of the learning text",
         {{"el alumno-MALE/FEMALE-la alumna", "the pupil"}},
         "el alumno=the pupil;la alumna=the pupil;",
         "the pupil=el alumno;"},
        {"gender forms of the native text only", {{"yo", "I-MALE/FEMALE-me"}}, "yo=I;", "I=yo;me=yo;"},
        {"two learning words for one native word",
         {{"casa", "house"}, {"hogar", "house"}},
         "casa=house;hogar=house;",
         "house=casa+hogar;"},
        {"a value that already holds the text",
         {{"casas", "house"}, {"casa", "house"}},
         "casa=house;casas=house;",
         "house=casas;"},
        {"the same pair twice", {{"casa", "house"}, {"casa", "house"}}, "casa=house;", "house=casa;"},
        {"a female key already present keeps its first value",
         {{"la gata", "the cat"}, {"el gato-MALE/FEMALE-la gata", "the tomcat-MALE/FEMALE-the she-cat"}},
         "el gato=the tomcat;la gata=the cat;",
         "the cat=la gata;the she-cat=la gata;the tomcat=el gato;"},
        {"a text that begins with the marker", {{"-MALE/FEMALE-ella", "she"}}, "=she;ella=she;", "she=;"},
        {"keys differing in case are two entries",
         {{"Casa", "House"}, {"casa", "house"}},
         "Casa=House;casa=house;",
         "House=Casa;house=casa;"},
    };
    for (const AddCase& c : cases)
    {
        CourseManager fresh(host);
        for (const auto& pair : c.entered)
            fresh.AddWordPair(String(pair.first), String(pair.second));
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
    bool native;
    const char* taken; // "phrase=translation;" for each call of the caller's loop
};

TEST_F(LessonWordsTest, TakingPhrasesFindsTheShortestKnownLeadingPhrase)
{
    const TakeCase cases[] = {
        {"an inverted mark is dropped and the lower-case retry finds the phrase",
         {{"dónde está", "where is"}, {"estación", "station"}},
         "¿Dónde está la estación?",
         false,
         "Dónde está=where is;la=;estación=station;"},
        {"one closing mark only is dropped",
         {{"hola", "hello"}},
         "¡Hola! hola!!",
         false,
         "Hola=hello;hola!!=;"},
        {"a one-letter phrase is not retried in lower case", {{"y", "and"}}, "Y y", false, "Y=;y=and;"},
        {"an unknown word keeps its punctuation",
         {{"gato", "cat"}},
         "perro, gato.",
         false,
         "perro,=;gato=cat;"},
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
        {"a native sentence keeps its inverted marks",
         {{"dónde está", "where is"}, {"estación", "station"}},
         "¿Where is the station?",
         true,
         "¿Where=;is=;the=;station=estación;"},
        {"a native phrase by the lower-case retry",
         {{"dónde está", "where is"}},
         "Where is it?",
         true,
         "Where is=dónde está;it?=;"},
    };
    for (const TakeCase& c : cases)
    {
        CourseManager fresh(host);
        for (const auto& pair : c.entered)
            fresh.AddWordPair(String(pair.first), String(pair.second));
        CourseManager::WordList words = Words(c.sentence);
        std::string taken;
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
    course.AddWordPair(String("dónde está"), String(L"where is"));
    CourseManager::WordList words = Words("¿Dónde está la estación?");
    CourseManager::WordPair result;
    course.TakeLearningPhrase(0, words, result);
    ASSERT_EQ(words.GetCount(), 2u);
    EXPECT_EQ(words[0], String(L"la"));
}

TEST_F(LessonWordsTest, AnEmptyListOrACountPastItTakesNothingUnsafe)
{
    course.AddWordPair(String(L"casa"), String(L"house"));
    CourseManager::WordList words;
    CourseManager::WordPair result(String(L"old"), String(L"old"));
    course.TakeLearningPhrase(0, words, result);
    EXPECT_TRUE(result.first.IsEmpty());
    EXPECT_TRUE(result.second.IsEmpty());

    words = Words("casa grande");
    course.TakeLearningPhrase(5, words, result);
    EXPECT_EQ(result.first, String(L"casa"));
    EXPECT_TRUE(result.second.IsEmpty());
    EXPECT_EQ(words.GetCount(), 1u);
}

} // namespace

} // namespace LessonDictionaryTestCases
