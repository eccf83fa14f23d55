// The voice pages shipped for each native language carry what the voice manager and the
// voice-choice form rely on: the markers it searches for and the fields and buttons the form posts.

#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VoiceTemplatesTestCases
{

namespace
{

struct ShippedLanguage
{
    const char* language;
    const char* testChoice;
    const char* doneChoosing;
    const char* needVoices;
};

const ShippedLanguage shipped[] = {
    {"Dutch", "Keuze testen", "Klaar met kiezen", "U moet tekst-naar-spraakstemmen installeren"},
    {"English", "Test Choice", "Done Choosing", "You need to install text-to-speech voices"},
    {"French", "Tester le choix", "Choix terminé", "Vous devez installer des voix de synthèse vocale"},
    {"German", "Auswahl testen", "Auswahl beenden", "Sie müssen Text-zu-Sprache-Stimmen installieren"},
    {"Italian", "Prova la scelta", "Scelta fatta", "Devi installare le voci di sintesi vocale"},
    {"Spanish", "Probar elección", "Terminar elección", "Necesitas instalar voces de texto a voz"},
};

std::vector<std::string> Lines(const std::string& name)
{
    const std::string text =
        Tesk::Testing::ReadBytes(std::string(VELNORA_RESOURCES_SOURCE "/Local Web/") + name);
    std::vector<std::string> lines;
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

/** The indexes of the lines that contain part. */
std::vector<size_t> LinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            found.push_back(i);
    return found;
}

/** One hidden line, the source field, before the content marker: the voice manager puts the
    language fields right after it and, without voices, keeps the page up to the content marker. */
void ExpectOneSourceLineBeforeTheContent(const std::vector<std::string>& lines, const std::string& source,
                                         const std::string& target)
{
    const auto hidden = LinesWith(lines, "<input type=\"hidden\"");
    const auto content = LinesWith(lines, "<div class=\"content\">");
    ASSERT_EQ(hidden.size(), 1u);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_LT(hidden[0], content[0]);
    EXPECT_NE(lines[hidden[0]].find("name=\"src\" value=\"" + source + "\""), std::string::npos)
        << lines[hidden[0]];
    EXPECT_EQ(LinesWith(lines, "<form action=\"http://" + target + "/\"").size(), 1u);
}

TEST(VoiceTemplates, EachVoicePageHasItsMarkersFieldsAndTranslatedButtons)
{
    for (const ShippedLanguage& page : shipped)
    {
        SCOPED_TRACE(page.language);
        const auto lines = Lines(std::string("voices_") + page.language + ".htm");
        ASSERT_FALSE(lines.empty());
        ExpectOneSourceLineBeforeTheContent(lines, "voices.htm", "home.htm");

        const auto select = LinesWith(lines, "<select name=\"voices\">");
        const auto selectEnd = LinesWith(lines, "</select>");
        ASSERT_EQ(select.size(), 1u);
        ASSERT_EQ(selectEnd.size(), 1u);
        EXPECT_EQ(lines[selectEnd[0]], "</select>"); // the options go before it, on lines of their own
        EXPECT_LT(select[0], selectEnd[0]);

        for (const char* label : {page.testChoice, page.doneChoosing})
            EXPECT_EQ(LinesWith(lines, std::string("name=\"Decision\" value=\"") + label + "\"").size(), 1u)
                << label;
    }
}

TEST(VoiceTemplates, EachVoicesNeededPageNamesItsNeedOnOneLineAndContinues)
{
    for (const ShippedLanguage& page : shipped)
    {
        SCOPED_TRACE(page.language);
        const auto lines = Lines(std::string("voicesneeded_") + page.language + ".htm");
        ASSERT_FALSE(lines.empty());
        ExpectOneSourceLineBeforeTheContent(lines, "voicesneeded.htm", "anysource_placeholder.htm");
        EXPECT_EQ(LinesWith(lines, page.needVoices).size(), 1u);
        EXPECT_EQ(LinesWith(lines, "<button type=\"submit\" name=\"Decision\" value=\"Continue\">").size(),
                  1u);
    }
}

} // namespace

} // namespace VoiceTemplatesTestCases
