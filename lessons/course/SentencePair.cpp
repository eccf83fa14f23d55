#include "lessons/course/CourseManager.h"

#include "course/model/Topic.h"

using Tesk::String;

namespace
{

/** Removes every "{...}" note with its brackets, the text around it kept as it was. A "{" that no
    "}" follows opens a note that runs to the end: the rest of the text goes, so that a broken note
    is never shown or spoken. */
void RemoveNotes(String& text)
{
    const String open(L"{");
    const String close(L"}");
    for (int p = text.Find(open); p >= 0; p = text.Find(open))
    {
        const int q = text.Find(close, static_cast<unsigned long>(p));
        if (q < 0)
        {
            text.Truncate(static_cast<unsigned long>(p));
            return;
        }
        text = text.Left(static_cast<unsigned long>(p)) + text.Mid(static_cast<unsigned long>(q) + 1);
    }
}

} // namespace

void CourseManager::CleanSentencePair(const String& learning, const String& native, String& cleanLearning,
                                      String& cleanNative)
{
    cleanLearning = learning;
    cleanNative = native;
    RemoveNotes(cleanLearning);
    RemoveNotes(cleanNative);

    if (learningTopic != nullptr && learningTopic == nativeTopic)
    {
        learningTopic->ApplyFilters(cleanLearning, cleanNative);
        return;
    }
    // A separate native-side topic holds the native sentence as its own learning-language text;
    // the native side of each filter call gets a scratch text, so native filters act on nothing.
    if (learningTopic != nullptr)
    {
        String unused;
        learningTopic->ApplyFilters(cleanLearning, unused);
    }
    if (nativeTopic != nullptr)
    {
        String unused;
        nativeTopic->ApplyFilters(cleanNative, unused);
    }
}
