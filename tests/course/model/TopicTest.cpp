/*
 * Checks the way from a topic's items to finished sentences. Generation joins the item texts,
 * applies the topic's filters, cleans up each sentence and appends it to a learning and a native
 * list. The first tests call the clean-up functions and filters on plain strings; the next ones
 * generate whole topics and check how named choices agree. In the paired tests a second topic
 * follows the picks of the first, and its learning texts take the place of the native ones.
 */
#include "course/model/Topic.h"

#include "tests/course/model/ModelBuilder.h"

#include <gtest/gtest.h>

#include <set>

namespace TopicTestCases
{

using namespace CourseModelTest;
using Tesk::String;
using Tesk::Topic;

namespace
{

struct CleanUpCase
{
    const wchar_t* text;
    const wchar_t* expected;
};

TEST(TopicCleanUpTest, FinishSentence)
{
    // Length is judged after trimming: "  abc  " has three characters left and gets neither
    // capital nor full stop, while "ab ." has four and becomes "Ab.". A capital follows a full
    // stop but not a question or exclamation mark, and a closing full stop is added where no end
    // mark stands.
    const CleanUpCase cases[] = {
        {L"  abc  ", L"abc"}, // three characters or fewer: only trimmed
        {L"ab .", L"Ab."},
        {L"uno. dos. tres", L"Uno. Dos. Tres."},
        {L"\u00BF qu\u00E9 tal ?", L"\u00BFQu\u00E9 tal?"},
        {L"\u00A1 hola !", L"\u00A1Hola!"},
        {L"\u00BF  d\u00F3nde", L"\u00BFD\u00F3nde."},
        {L"\u00BF ab", L"\u00BFAb."}, // the blank goes while four characters remain
        // The first "¿" decides: a text opening with "¡" and asking later keeps the blank after its "¡".
        {L"\u00A1 hola, \u00BF qu\u00E9 tal ?", L"\u00A1 Hola, \u00BF Qu\u00E9 tal?"},
        {L"3 gatos", L"3 gatos."}, // a digit takes the capital's place
        {L"hola? adi\u00F3s! fin", L"Hola? adi\u00F3s! fin."},
        {L"fin...", L"Fin..."},
        {L"\u00E9lan vital", L"\u00E9lan vital."}, // capitals only for ASCII letters
        {L"hola  .", L"Hola."},
        {L"no  ?  !", L"No?!"},
        {L"", L""},
        {L" \t ", L""},
    };
    for (const auto& c : cases)
    {
        // FinishSentence changes its argument in place, so it works on a copy and the case keeps
        // its input for the message.
        String text(c.text);
        Topic::FinishSentence(text);
        EXPECT_EQ(W(text), c.expected) << "from \"" << W(String(c.text)).size() << "\" chars";
    }
}

TEST(TopicCleanUpTest, JoinTildesAndCommas)
{
    // A tilde takes at most one following blank with it. "a ~ b" therefore keeps the blank before
    // the tilde, and "~~  x" loses two tildes and two blanks.
    const CleanUpCase tildes[] = {
        {L"des~ hacer ", L"deshacer "}, {L"a ~ b", L"a b"}, {L"a~b~", L"ab"}, {L"~~  x", L"x"},
        {L"sin tilde", L"sin tilde"},
    };
    for (const auto& c : tildes)
    {
        String text(c.text);
        Topic::JoinTildes(text);
        EXPECT_EQ(W(text), c.expected) << W(String(c.text));
    }
    // Any run of blanks before a comma goes, but none is added after it: "a,b" stays as it is.
    const CleanUpCase commas[] = {
        {L"uno , dos  , tres", L"uno, dos, tres"},
        {L" ,", L","},
        {L"a,b", L"a,b"},
    };
    for (const auto& c : commas)
    {
        String text(c.text);
        Topic::RemoveBlankBeforeComma(text);
        EXPECT_EQ(W(text), c.expected) << W(String(c.text));
    }
}

// The first argument of a Filter picks the language: false for learning, true for native. Both
// strings hold "de el", so a filter that touched the wrong one would show.
TEST(FilterTest, ReplacesEveryOccurrenceInItsOwnLanguageOnly)
{
    String learning(L"de el uno a de el otro");
    String native(L"de el");
    Tesk::Filter learningFilter(false, L"de el", L"del");
    learningFilter.Apply(learning, native);
    EXPECT_EQ(W(learning), L"del uno a del otro");
    EXPECT_EQ(W(native), L"de el");

    Tesk::Filter nativeFilter(true, L"de el", L"of the");
    nativeFilter.Apply(learning, native);
    EXPECT_EQ(W(native), L"of the");
    EXPECT_EQ(W(learning), L"del uno a del otro");
}

TEST(FilterTest, FiltersThatWouldNeverStopStillEnd)
{
    String learning(L"banana");
    String native;
    // The replacement contains the searched text, so a search that started again inside it would
    // find "a" without end. It has to go on behind the inserted text: the three "a" of "banana"
    // are each doubled once.
    Tesk::Filter growing(false, L"a", L"aa");
    growing.Apply(learning, native);
    EXPECT_EQ(W(learning), L"baanaanaa");

    // An empty search text would match at any position, so such a filter must leave the text
    // unchanged.
    Tesk::Filter empty(false, L"", L"x");
    empty.Apply(learning, native);
    EXPECT_EQ(W(learning), L"baanaanaa");
}

class TopicTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }

    Tesk::Module spanish{nullptr, 1};
    // Used by the paired tests derived from this fixture.
    Tesk::Module german{nullptr, 1};
};

// The filter text "a el" spans the first two items, so filters have to run on the joined sentence,
// not item by item. The clean-up then turns "parque ," into "parque," and "des~ pués" into
// "después".
TEST_F(TopicTest, GenerateFiltersAndCleansEachSentence)
{
    Topic* topic = AddTopic(spanish);
    AddItem(*topic, L"1", L"1", {Phrase(&spanish, L"voy a", L"I am going to")});
    AddItem(*topic, L"2", L"2", {Phrase(&spanish, L"el parque ,", L"the park ,")});
    AddItem(*topic, L"3", L"3", {Phrase(&spanish, L"des~", L"un~")});
    AddItem(*topic, L"4", L"4", {Phrase(&spanish, L"pu\u00E9s", L"well")});
    topic->AddFilter(new Tesk::Filter(false, L"a el", L"al"));
    topic->AddFilter(new Tesk::Filter(true, L"going to", L"off to"));

    Sentences s = Generate(*topic);
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"Voy al parque, despu\u00E9s."}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"I am off to the park, unwell."}));

    // Suspended filters: the clean-up still runs.
    topic->filtersSuspended = true;
    s = Generate(*topic);
    topic->filtersSuspended = false;
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"Voy a el parque, despu\u00E9s."}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"I am going to the park, unwell."}));

    // ApplyFilters alone does no clean-up: "off to" gets neither a capital nor a full stop.
    String learning(L"a el");
    String native(L"going to");
    topic->ApplyFilters(learning, native);
    EXPECT_EQ(W(learning), L"al");
    EXPECT_EQ(W(native), L"off to");
}

// The parts are finished one by one, not as a joined text. That is why the second loses the blank
// after its "¿", which stays when the mark stands inside a longer sentence.
TEST_F(TopicTest, SpeakGivesSeparatelyFinishedSentences)
{
    Topic* topic = AddTopic(spanish);
    AddItem(*topic, L"1", L"1", {Phrase(&spanish, L"buenos d\u00EDas", L"good morning")});
    AddItem(*topic, L"2", L"2", {Speak(&spanish)});
    AddItem(*topic, L"3", L"3", {Phrase(&spanish, L"\u00BF c\u00F3mo est\u00E1s ?", L"how are you ?")});
    Sentences s = Generate(*topic);
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"Buenos d\u00EDas.", L"\u00BFC\u00F3mo est\u00E1s?"}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"Good morning.", L"How are you?"}));
}

// The Choose element adds no text of its own. It picks an index for "Person", and both later
// choices of that name take it, so index 1 gives "tú" with "hablas". It must come before them in
// the build.
TEST_F(TopicTest, ChooseMakesItemsAgree)
{
    Topic* topic = AddTopic(spanish);
    AddItem(*topic, L"1", L"1", {Choose(&spanish, L"Person")});
    AddItem(*topic, L"2", L"2",
            {Choice(&spanish, L"Person",
                    {Phrase(&spanish, L"yo", L"I"), Phrase(&spanish, L"t\u00FA", L"you"),
                     Phrase(&spanish, L"ella", L"she")})});
    AddItem(*topic, L"3", L"3",
            {Choice(&spanish, L"Person",
                    {Phrase(&spanish, L"hablo", L"speak"), Phrase(&spanish, L"hablas", L"speak"),
                     Phrase(&spanish, L"habla", L"speaks")})});
    const std::set<std::wstring> agreeing = {L"Yo hablo.=I speak.", L"T\u00FA hablas.=You speak.",
                                             L"Ella habla.=She speaks."};
    std::set<std::wstring> seen;
    for (int i = 0; i < 40; ++i)
    {
        Sentences s = Generate(*topic);
        ASSERT_EQ(s.learning.size(), 1u);
        std::wstring joined = s.learning[0] + L"=" + s.native[0];
        EXPECT_EQ(agreeing.count(joined), 1u) << joined;
        seen.insert(joined);
    }
    EXPECT_EQ(seen, agreeing);
}

// The phrase publishes index 2, counted from zero, under the name "Verb", which selects "es". A
// free pick among three forms would hardly give "Ella es." five times running.
TEST_F(TopicTest, APhraseCanPublishTheIndexThatAChoiceTakes)
{
    Topic* topic = AddTopic(spanish);
    AddItem(*topic, L"1", L"1", {Phrase(&spanish, L"ella", L"she", L"Verb", 2)});
    AddItem(*topic, L"2", L"2",
            {Choice(&spanish, L"Verb",
                    {Phrase(&spanish, L"soy", L"am"), Phrase(&spanish, L"eres", L"are"),
                     Phrase(&spanish, L"es", L"is")})});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Generate(*topic).learning, (std::vector<std::wstring>{L"Ella es."}));
}

TEST_F(TopicTest, RecordedChoicesReplayInOrderAndTheLastRepeats)
{
    Topic* topic = AddTopic(spanish);
    // Gives each item its own Choice under the shared name. One-digit texts keep every pick at a
    // fixed place in the sentence.
    auto colours = [this]
    {
        return Choice(&spanish, L"Colour",
                      {Phrase(&spanish, L"0", L"0"), Phrase(&spanish, L"1", L"1"),
                       Phrase(&spanish, L"2", L"2"), Phrase(&spanish, L"3", L"3")});
    };
    const int record = Tesk::PresetChoiceElement::RecordMode;
    const int replay = Tesk::PresetChoiceElement::ReplayMode;
    const int modes[] = {record, record, record, replay, replay, replay, replay};
    int label = 0;
    for (int mode : modes)
    {
        ++label;
        AddItem(*topic, std::to_wstring(label).c_str(), std::to_wstring(label).c_str(),
                {Choose(&spanish, L"Colour", mode), colours()});
    }
    // A new round must record afresh: picks left over from the round before would be replayed in
    // place of the new ones.
    for (int round = 0; round < 20; ++round)
    {
        Sentences s = Generate(*topic);
        ASSERT_EQ(s.learning.size(), 1u);
        const std::wstring& t = s.learning[0]; // "a b c a b c c."
        // Seven digits, six blanks and the full stop make 14 characters, which puts pick i at
        // position 2 * i.
        ASSERT_EQ(t.size(), 14u) << t;
        wchar_t r[7];
        for (int i = 0; i < 7; ++i)
            r[i] = t[2 * i];
        // Recorded picks must not repeat one another. The first three replays return them in
        // order, and the fourth, with nothing left to replay, gives the third again.
        EXPECT_TRUE(r[0] != r[1] && r[1] != r[2] && r[0] != r[2]) << t;
        EXPECT_EQ(std::wstring(r + 3, 3), std::wstring(r, 3)) << t;
        EXPECT_EQ(r[6], r[2]) << t;
    }
}

TEST_F(TopicTest, AnErrorInsideGenerationIsCaughtAndYieldsNoSentence)
{
    Topic* topic = AddTopic(spanish);
    AddItem(*topic, L"1", L"1", {Phrase(&spanish, L"antes", L"before")});
    AddItem(*topic, L"2", L"2", {Choose(&spanish, L"Nobody")});
    Tesk::SentenceList learning;
    Tesk::SentenceList native;
    learning.Add(L"kept");
    native.Add(L"kept too");
    // Item 1 is built before item 2 fails, yet "Antes" must not appear as half a sentence, and
    // entries already in the lists must survive. Topic::Generate catches the error itself, whereas
    // TranslationGroup::Generate lets it through.
    topic->Generate(learning, native, nullptr);
    EXPECT_EQ(W(learning), (std::vector<std::wstring>{L"kept"}));
    EXPECT_EQ(W(native), (std::vector<std::wstring>{L"kept too"}));

    // The topic still works once the cause is gone.
    SafeItem<Element> nobody = Choice(&spanish, L"Nobody", {Phrase(&spanish, L"x", L"x")});
    // The new Choice belongs to no item; creating it for the module is enough for the name to be
    // found. The lists are emptied because Generate appends.
    learning.RemoveAll();
    native.RemoveAll();
    topic->Generate(learning, native, nullptr);
    EXPECT_EQ(W(learning), (std::vector<std::wstring>{L"Antes."}));
}

class PairedTopicTest : public TopicTest
{
protected:
    /** Spanish and German courses for English speakers: the German topic rebuilds the Spanish topic's
     * English. */
    void SetUp() override
    {
        // The base reset has to come first, before the topics are made.
        TopicTest::SetUp();
        first = AddTopic(spanish);
        second = AddTopic(german);
    }

    Topic* first = nullptr;
    Topic* second = nullptr;
};

// The German forms stand in another order, so the index cannot be carried over. If Spanish picks
// index 1, "el gato", its native text "the cat" leads to German index 0, "die Katze".
TEST_F(PairedTopicTest, ThePairedTopicFindsItsFormsByTheFirstTopicsNativeTexts)
{
    AddItem(*first, L"1", L"1",
            {Choice(&spanish, L"",
                    {Phrase(&spanish, L"el perro", L"the dog"), Phrase(&spanish, L"el gato", L"the cat"),
                     Phrase(&spanish, L"el p\u00E1jaro", L"the bird")})});
    AddItem(*first, L"2", L"2", {Phrase(&spanish, L"duerme", L"sleeps")});
    AddItem(*second, L"1", L"1",
            {Choice(&german, L"",
                    {Phrase(&german, L"die Katze", L"the cat"), Phrase(&german, L"der Vogel", L"the bird"),
                     Phrase(&german, L"der Hund", L"the dog")})});
    AddItem(*second, L"2", L"2", {Phrase(&german, L"schl\u00E4ft", L"sleeps")});

    const std::set<std::wstring> agreeing = {L"El perro duerme.=Der Hund schl\u00E4ft.",
                                             L"El gato duerme.=Die Katze schl\u00E4ft.",
                                             L"El p\u00E1jaro duerme.=Der Vogel schl\u00E4ft."};
    std::set<std::wstring> seen;
    for (int i = 0; i < 30; ++i)
    {
        Sentences s = Generate(*first, second);
        ASSERT_EQ(s.learning.size(), 1u);
        ASSERT_EQ(s.native.size(), 1u);
        std::wstring joined = s.learning[0] + L"=" + s.native[0];
        EXPECT_EQ(agreeing.count(joined), 1u) << joined;
        seen.insert(joined);
    }
    EXPECT_EQ(seen, agreeing);
}

// The English labels 1 and 7 do not match, and neither do the native texts. The replayed index
// does the work: 0 gives "Hoy mismo" with "Heute". A bare "hoy" has three characters and would get
// neither capital nor full stop.
TEST_F(PairedTopicTest, ThePairedTopicReplaysTheChoosePicks)
{
    // The German item has no Spanish counterpart, so only the replayed "Choose" can make it agree.
    AddItem(*first, L"1", L"1",
            {Choose(&spanish, L"Time"), Choice(&spanish, L"Time",
                                               {Phrase(&spanish, L"hoy mismo", L"today"),
                                                Phrase(&spanish, L"ma\u00F1ana mismo", L"tomorrow")})});
    AddItem(*second, L"1", L"7",
            {Choose(&german, L"Time"),
             Choice(&german, L"Time",
                    {Phrase(&german, L"heute", L"(today)"), Phrase(&german, L"morgen", L"(tomorrow)")})});
    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i)
    {
        Sentences s = Generate(*first, second);
        std::wstring joined = s.learning[0] + L"=" + s.native[0];
        EXPECT_TRUE(joined == L"Hoy mismo.=Heute." || joined == L"Ma\u00F1ana mismo.=Morgen.") << joined;
        seen.insert(joined);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// The result's native side is German, made by the second topic with its own learning filter, so
// the first topic's "yes" filter leaves no trace. Unlike in a single topic, the blank before the
// comma stays.
TEST_F(PairedTopicTest, EachTopicAppliesItsOwnLearningFiltersAndCommasKeepTheirBlank)
{
    AddItem(*first, L"1", L"1", {Phrase(&spanish, L"s\u00ED , a el", L"yes , to the")});
    AddItem(*second, L"1", L"1", {Phrase(&german, L"ja , zu dem", L"yes , to the")});
    first->AddFilter(new Tesk::Filter(false, L"a el", L"al"));
    first->AddFilter(new Tesk::Filter(true, L"yes", L"no"));
    second->AddFilter(new Tesk::Filter(false, L"zu dem", L"zum"));
    Sentences s = Generate(*first, second);
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"S\u00ED , al."}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"Ja , zum."}));
}

// Both German forms of item 2 have the native text "is tall", so a search by that text cannot tell
// them apart. The dependency on item 1 supplies the index instead: "sie" is 1 and gives the "(f)"
// form. The two choices have different names, so a shared name cannot explain the agreement.
TEST_F(PairedTopicTest, GenderDependentItemsFollowTheirMasterInThePairedTopic)
{
    // English has no gender: the German adjective must follow the German subject, which the reverse lookup of
    // "tall" cannot tell.
    AddItem(
        *first, L"1", L"1",
        {Choice(&spanish, L"", {Phrase(&spanish, L"\u00E9l", L"he"), Phrase(&spanish, L"ella", L"she")})});
    AddItem(*first, L"2", L"2", {Phrase(&spanish, L"es alto", L"is tall")});
    AddItem(*second, L"1", L"1",
            {Choice(&german, L"SubjectGender",
                    {Phrase(&german, L"er", L"he"), Phrase(&german, L"sie", L"she")})});
    AddItem(*second, L"2", L"2",
            {Choice(&german, L"TallGender",
                    {Phrase(&german, L"ist gro\u00DF (m)", L"is tall"),
                     Phrase(&german, L"ist gro\u00DF (f)", L"is tall")})});
    second->GetItem(1)->SetGenderDependency(L"1");
    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i)
    {
        Sentences s = Generate(*first, second);
        std::wstring joined = s.learning[0] + L"=" + s.native[0];
        EXPECT_TRUE(joined == L"\u00E9l es alto.=Er ist gro\u00DF (m)." ||
                    joined == L"Ella es alto.=Sie ist gro\u00DF (f).")
            << joined;
        seen.insert(joined);
    }
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace

} // namespace TopicTestCases
