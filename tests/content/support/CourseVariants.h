#pragma once

// The sentences that the shipped courses make: every course that the content server ships
// (each course language learnt from English, and English learnt from it), each module script
// compiled with the course's verb files, and every variant of every topic, for a male and for a
// female learner.
//
// Variants. A topic's choices are stepped through their options like the digits of a counter, the
// way the lesson pages list a topic's sentences, but with the filters applied as in every real
// generation. A verb element draws its person and tense at random, so the counter steps the verbs
// too: for each person and tense a verb allows, its two verb-table entries are pinned to that
// form while the choices run through theirs. Where that cannot be done (two verb elements of one
// topic share an infinitive, so one pin would hold both) or the variants are too many to step
// through, the topic is generated with fixed seeds until a long run brings no new pair.
//
// Used by the content tests only, on one thread: generation and the verb tables are process-wide.

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tesk
{
class Module;
class Topic;
} // namespace Tesk

namespace Tesk::Testing
{

/** The server's course folders, and the lists of the content tests beside them. */
extern const std::string shippedCoursesFolder;
extern const std::string courseListsFolder;

/** One course: a learning language taught to speakers of a native language. */
struct PairCourse
{
    std::string folder;   // "SpanishEnglish"
    std::string learning; // "Spanish"
    std::string native;   // "English"
    std::string script;   // the language of its script: the learning one, or the native one when
                          // English is learnt
};

void PrintTo(const PairCourse& course, std::ostream* out);

/** The courses to ship: every course language learnt from English, and English learnt from it. */
std::vector<PairCourse> ShippedCourses();

/** The module scripts of a course, by module number. */
std::map<int, std::string> ModuleScripts(const PairCourse& course);

using SentencePair = std::pair<std::wstring, std::wstring>;

std::string Utf8(const std::wstring& text);

/** The pairs a topic generates with the learner's gender as it is set, and how they were found. */
struct TopicVariants
{
    std::set<SentencePair> pairs;
    bool sampled = false;
    std::string failure; // empty when every pair was found
};

TopicVariants ListVariants(Tesk::Topic& topic);

/** Adds every pair that a lesson's listing of the module's topic at topicIndex (from 0) gives, for
    the learner's gender as it is set, with no bound on options or pairs, filtered the way a lesson
    filters a finished sentence before it shows or speaks it. */
void ListLesson(Tesk::Module& module, int topicIndex, std::set<SentencePair>& listed);

/** One topic of a course, as generated for both genders. */
struct GeneratedTopic
{
    int module = 0;
    std::uint64_t index = 0; // in its module, from 0
    std::string name;        // "SpanishEnglish module 1001 topic 1"
    std::set<SentencePair> pairs;
    bool sampled = false;
    /** What a lesson of the topic lists, with the topic's filters applied as the lesson applies
        them to what it shows and speaks: every pair of the full listing. */
    std::set<SentencePair> listed;
};

/** Compiles every module of the course with its verb files and generates every variant of each
    topic for a male and for a female learner, appending the topics in module order. Returns a
    failure text, empty on success. Leaves the learner's gender unset and the verb tables empty. */
std::string GenerateCourse(const PairCourse& course, std::vector<GeneratedTopic>& topics);

/** What GenerateCourse gives for a course. */
struct GeneratedCourse
{
    std::string failure;
    std::vector<GeneratedTopic> topics;
};

/** The course as GenerateCourse makes it, made once in a process and kept: the checks of one
    course share its generation, which is the costly part. */
const GeneratedCourse& GenerateCourseOnce(const PairCourse& course);

} // namespace Tesk::Testing
