#pragma once

// What a play or lesson page shows and what the null sink heard, for the window tests that
// compare the two.

#include "speech/audio/NullAudioSink.h"

#include <string>
#include <vector>

namespace Tesk::Testing
{

/** The text heard after "Language: " in the page, or "(none)". It takes the place of a template
    line, so the paragraph's closing tag follows it on the same line. */
inline std::string Shown(const std::string& page, const std::string& language)
{
    const std::string start = "\t" + language + ": ";
    const size_t at = page.find(start);
    if (at == std::string::npos)
        return "(none)";
    const size_t text = at + start.size();
    std::string shown = page.substr(text, page.find_first_of("\r\n<", text) - text);
    while (!shown.empty() && shown.back() == '\t')
        shown.pop_back();
    return shown;
}

/** A shown text as it is spoken: without the gender and number marks the page may keep. */
inline std::string AsSpoken(std::string text)
{
    for (const char* mark : {" (M)", " (F)", " (S)", " (P)", " (PL!)"})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, std::char_traits<char>::length(mark));
    return text;
}

/** An utterance as the null sink recorded it, in plain text for the reader of a failure. */
struct Spoken
{
    std::string text;
    std::string identifier;
    int volume = 0;
};

/** The utterances the null sink recorded from its record first on. */
inline std::vector<Spoken> SpokenSince(size_t first)
{
    std::vector<Spoken> spoken;
    const std::vector<UtteranceRecord> records = NullAudioSink::GetRecords();
    for (size_t i = first; i < records.size(); ++i)
        spoken.push_back(
            {records[i].text.ToStdString(), records[i].identifier.ToStdString(), records[i].volume});
    return spoken;
}

inline std::string Describe(const std::vector<Spoken>& spoken)
{
    std::string text;
    for (const Spoken& s : spoken)
        text += "\n  \"" + s.text + "\" in " + s.identifier + " at " + std::to_string(s.volume);
    return text.empty() ? "\n  (nothing)" : text;
}

} // namespace Tesk::Testing
