// The play page templates carry what the page builder and the action form rely on: the markers
// it replaces line by line, one form whose Stop button produces exactly the address that stops
// play while a phrase is spoken, and the buttons of each mode, every one in its place on every
// page of the mode, the one that would have no effect at a speed or thinking-time limit disabled
// there. The templates are read from the build's copy, the files the program ships.

#include "core/util/WellKnownFolders.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace PlayTemplatesTestCases
{

namespace
{

using Lines = std::vector<std::string>;

const char* const stopAddress = "http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop";

const char* const titleMarker = "<p id=\"subtitle-title\" >";
const char* const textMarker = "<p id=\"subtitle-text\" >";
const char* const listenMarker = "- Listen to phrase -";
const char* const translateMarker = "- Try to translate it -";
const char* const pressPlayMarker = "Press Play to start";
const char* const translationMarker = "<div class=\"translation\">";

struct PlayTemplate
{
    const char* name;
    int mode;                         // 0 single phrase, 1 continuous, 2 timed course
    bool badAccent;                   // no speed or thinking buttons, other text markers
    std::vector<std::string> dropped; // of the speed and thinking pairs: disabled at the limit
};

const PlayTemplate templates[] = {
    {"play.htm", 0, false, {}},
    {"play_faster.htm", 0, false, {"Spoken Slower"}},
    {"play_slower.htm", 0, false, {"Spoken Faster"}},
    {"play_wait_longer.htm", 0, false, {"Less Thinking Time"}},
    {"play_faster_wait_longer.htm", 0, false, {"Spoken Slower", "Less Thinking Time"}},
    {"play_slower_wait_longer.htm", 0, false, {"Spoken Faster", "Less Thinking Time"}},
    {"play_wait_shorter.htm", 0, false, {"More Thinking Time"}},
    {"play_faster_wait_shorter.htm", 0, false, {"Spoken Slower", "More Thinking Time"}},
    {"play_slower_wait_shorter.htm", 0, false, {"Spoken Faster", "More Thinking Time"}},
    {"play_auto.htm", 1, false, {}},
    {"play_auto_faster.htm", 1, false, {"Spoken Slower"}},
    {"play_auto_slower.htm", 1, false, {"Spoken Faster"}},
    {"play_auto_wait_longer.htm", 1, false, {"Less Thinking Time"}},
    {"play_auto_faster_wait_longer.htm", 1, false, {"Spoken Slower", "Less Thinking Time"}},
    {"play_auto_slower_wait_longer.htm", 1, false, {"Spoken Faster", "Less Thinking Time"}},
    {"play_auto_wait_shorter.htm", 1, false, {"More Thinking Time"}},
    {"play_auto_faster_wait_shorter.htm", 1, false, {"Spoken Slower", "More Thinking Time"}},
    {"play_auto_slower_wait_shorter.htm", 1, false, {"Spoken Faster", "More Thinking Time"}},
    {"play_course.htm", 2, false, {}},
    {"play_course_faster.htm", 2, false, {"Spoken Slower"}},
    {"play_course_slower.htm", 2, false, {"Spoken Faster"}},
    {"play_course_wait_longer.htm", 2, false, {"Less Thinking Time"}},
    {"play_course_faster_wait_longer.htm", 2, false, {"Spoken Slower", "Less Thinking Time"}},
    {"play_course_slower_wait_longer.htm", 2, false, {"Spoken Faster", "Less Thinking Time"}},
    {"play_course_wait_shorter.htm", 2, false, {"More Thinking Time"}},
    {"play_course_faster_wait_shorter.htm", 2, false, {"Spoken Slower", "More Thinking Time"}},
    {"play_course_slower_wait_shorter.htm", 2, false, {"Spoken Faster", "More Thinking Time"}},
    {"play_badaccent.htm", 0, true, {}},
    {"play_auto_badaccent.htm", 1, true, {}},
};

const std::vector<std::string> modeButtons[] = {
    {"Repeat", "Stop", "Get Help"},
    {"Stop"},
    {"Repeat", "Stop", "Help", "Quit Course"},
};

const std::vector<std::string> speedAndThinking = {"Spoken Slower", "Spoken Faster", "More Thinking Time",
                                                   "Less Thinking Time"};

std::string PageFolder()
{
    return Tesk::GetResourcesFolder(L"").ToStdString() + "/" + Tesk::GetLocalWebFolderName().ToStdString();
}

Lines ReadLines(const std::string& name)
{
    const std::string text = Tesk::Testing::ReadBytes(PageFolder() + "/" + name);
    Lines lines;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::vector<size_t> LinesWith(const Lines& lines, const std::string& part)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            found.push_back(i);
    return found;
}

/** The text of the first attribute name="..." of line, or "" without one. */
std::string Attribute(const std::string& line, const std::string& name)
{
    const std::string start = " " + name + "=\"";
    const size_t at = line.find(start);
    if (at == std::string::npos)
        return "";
    const size_t from = at + start.size();
    const size_t end = line.find('"', from);
    return end == std::string::npos ? "" : line.substr(from, end - from);
}

/** The page builder finds each marker on a line by itself and replaces it there. */
void ExpectMarkerAlone(const Lines& lines, const char* marker)
{
    const auto found = LinesWith(lines, marker);
    ASSERT_EQ(found.size(), 1u) << marker;
    EXPECT_EQ(Trimmed(lines[found[0]]), marker);
}

void ExpectMarkerAbsent(const Lines& lines, const char* marker)
{
    EXPECT_TRUE(LinesWith(lines, marker).empty()) << marker;
}

std::vector<std::string> ExpectedButtons(const PlayTemplate& page)
{
    std::vector<std::string> buttons{"Ready"};
    const auto& own = modeButtons[page.mode];
    buttons.insert(buttons.end(), own.begin(), own.end());
    if (!page.badAccent)
        buttons.insert(buttons.end(), speedAndThinking.begin(), speedAndThinking.end());
    return buttons;
}

TEST(PlayTemplates, TheFolderShipsExactlyTheTwentyNinePlayPages)
{
    std::set<std::string> expected;
    for (const PlayTemplate& page : templates)
        expected.insert(page.name);
    std::set<std::string> shipped;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(PageFolder(), ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("play", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".htm") == 0)
            shipped.insert(name);
    }
    EXPECT_EQ(expected.size(), 29u);
    EXPECT_EQ(shipped, expected);
}

TEST(PlayTemplates, EachPageHasItsMarkersEachOnALineOfItsOwn)
{
    for (const PlayTemplate& page : templates)
    {
        SCOPED_TRACE(page.name);
        const Lines lines = ReadLines(page.name);
        ASSERT_FALSE(lines.empty());
        ExpectMarkerAlone(lines, titleMarker);
        ExpectMarkerAlone(lines, textMarker);
        if (page.badAccent)
        {
            ExpectMarkerAlone(lines, pressPlayMarker);
            ExpectMarkerAlone(lines, translationMarker);
            ExpectMarkerAbsent(lines, listenMarker);
            ExpectMarkerAbsent(lines, translateMarker);
        }
        else
        {
            ExpectMarkerAlone(lines, listenMarker);
            ExpectMarkerAlone(lines, translateMarker);
            ExpectMarkerAbsent(lines, pressPlayMarker);
            ExpectMarkerAbsent(lines, translationMarker);
        }
        EXPECT_LT(LinesWith(lines, titleMarker)[0], LinesWith(lines, textMarker)[0]);
    }
}

TEST(PlayTemplates, EachPageHasOneFormWhoseStopButtonSendsTheStopAddress)
{
    for (const PlayTemplate& page : templates)
    {
        SCOPED_TRACE(page.name);
        const Lines lines = ReadLines(page.name);
        const auto forms = LinesWith(lines, "<form");
        const auto formEnds = LinesWith(lines, "</form>");
        ASSERT_EQ(forms.size(), 1u);
        ASSERT_EQ(formEnds.size(), 1u);
        EXPECT_EQ(Attribute(lines[forms[0]], "method"), "get");

        // A browser sends a get form's fields in page order after the action and a "?": the
        // hidden source first, then the pressed button. Nothing else may join the address.
        std::vector<size_t> fields;
        for (const char* control : {"<input", "<select", "<textarea", "<button"})
            for (size_t at : LinesWith(lines, control))
                fields.push_back(at);
        std::sort(fields.begin(), fields.end());
        ASSERT_FALSE(fields.empty());
        for (size_t at : fields)
        {
            EXPECT_GT(at, forms[0]) << lines[at];
            EXPECT_LT(at, formEnds[0]) << lines[at];
        }
        const std::string& hidden = lines[fields[0]];
        ASSERT_EQ(Attribute(hidden, "type"), "hidden") << hidden;
        EXPECT_EQ(LinesWith(lines, "type=\"hidden\"").size(), 1u);
        for (size_t i = 1; i < fields.size(); ++i)
            EXPECT_EQ(Attribute(lines[fields[i]], "type"), "submit") << lines[fields[i]];

        const std::string address = Attribute(lines[forms[0]], "action") + "?" + Attribute(hidden, "name") +
                                    "=" + Attribute(hidden, "value") + "&Decision=Stop";
        EXPECT_EQ(address, stopAddress);
    }
}

TEST(PlayTemplates, EachPageHasTheButtonsOfItsModeInPlaceThoseThatDoNothingAtItsLimitsDisabled)
{
    // A button left out at a limit would move the others under the pointer: each page of a mode
    // has the same buttons on the same lines, and the limit's are disabled in their places.
    const std::string buttonStart =
        "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"";
    Lines modeLayout[3];
    for (const PlayTemplate& page : templates)
    {
        SCOPED_TRACE(page.name);
        const Lines lines = ReadLines(page.name);
        std::vector<std::string> buttons;
        std::vector<std::string> disabled;
        Lines layout;
        for (const std::string& line : lines)
            if (line.find("type=\"submit\"") != std::string::npos || Trimmed(line) == "<br /><br />")
            {
                std::string control = Trimmed(line);
                const size_t mark = control.find(" disabled=\"disabled\"");
                if (mark != std::string::npos)
                    control.erase(mark, std::string(" disabled=\"disabled\"").size());
                layout.push_back(control);
            }
        for (size_t at : LinesWith(lines, "type=\"submit\""))
        {
            const std::string line = Trimmed(lines[at]);
            ASSERT_EQ(line.rfind(buttonStart, 0), 0u) << line;
            const std::string value = Attribute(line, "value");
            if (line == buttonStart + value + "\" disabled=\"disabled\" />")
                disabled.push_back(value);
            else
                EXPECT_EQ(line, buttonStart + value + "\" />");
            buttons.push_back(value);
        }
        EXPECT_EQ(buttons, ExpectedButtons(page));
        EXPECT_EQ(disabled, page.dropped);
        if (!page.badAccent)
        {
            if (modeLayout[page.mode].empty())
                modeLayout[page.mode] = layout;
            EXPECT_EQ(layout, modeLayout[page.mode]);
        }
    }
}

TEST(PlayTemplates, TheTranslationFindsEveryVisibleTextAndValueAlone)
{
    // The page translation takes the first value= of a line, and "Ready" is renamed by its
    // first value=, so no element shares a line and no visible text holds a double quote.
    for (const PlayTemplate& page : templates)
    {
        SCOPED_TRACE(page.name);
        const Lines lines = ReadLines(page.name);
        for (const std::string& line : lines)
        {
            EXPECT_LE(Occurrences(line, "value=\""), 1u) << line;
            EXPECT_LE(Occurrences(line, "<input"), 1u) << line;
            const std::string text = Trimmed(line);
            if (!text.empty() && text[0] != '<')
            {
                EXPECT_EQ(text.find('"'), std::string::npos) << line;
            }
        }
        EXPECT_EQ(LinesWith(lines, "value=\"Ready\"").size(), 1u);
    }
}

} // namespace

} // namespace PlayTemplatesTestCases
