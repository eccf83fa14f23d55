// The More, language-switch and problem templates as the build ships them, in every native
// language: the lines the page builders and the form machinery look for, and the buttons' labels.

#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace MoreTemplatesTestCases
{

namespace
{

// Splits one shipped template into its lines. Blank lines are kept, so two neighbouring entries
// are neighbouring lines of the file, which the check of the problem page's form relies on. A
// newline at the very end adds no empty entry.
std::vector<std::string> Lines(const std::string& page)
{
    std::istringstream text(Tesk::Testing::ReadBytes(AppTest::ShippedTemplates() + "/" + page));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line))
    {
        // getline takes off only the '\n', so a file with CRLF endings would leave a '\r' on each
        // line. The substring counts would still pass, but the whole-line comparisons in the test
        // would fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Counts the lines that hold part, not its occurrences: a line with it twice still adds 1.
size_t Count(const std::vector<std::string>& lines, const std::string& part)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

/** The Decision values of the page's submit buttons, in page order. */
std::vector<std::string> Decisions(const std::vector<std::string>& lines)
{
    // The attributes must stand in exactly this order and spacing. A button written otherwise is
    // passed over and then shows up as a missing label when the lists are compared.
    const std::string start = "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"";
    std::vector<std::string> values;
    for (const std::string& line : lines)
    {
        const size_t at = line.find(start);
        if (at == std::string::npos)
            continue;
        const size_t begin = at + start.size();
        // begin is just past the opening quote and the value runs up to the next one, so
        // value="Switch" gives Switch. At most one button is read from a line.
        values.push_back(line.substr(begin, line.find('"', begin) - begin));
    }
    return values;
}

// The expected labels, in page order: they are compared as whole lists, so a missing, additional
// or moved button fails as well as a wrong text.
struct Labels
{
    // Also the middle part of the file names: "Dutch" leads to customise_Dutch.htm,
    // switch_Dutch.htm and problem_Dutch.htm.
    const char* language;
    std::vector<std::string> more;    // Learn Another Language, App Help, FAQs, Choose Voices, Account
                                      // Details, Report Bad Translation
    std::vector<std::string> change;  // Switch, Cancel
    std::vector<std::string> problem; // Report To Velnora, Cancel
};

// Letters outside ASCII are written as their UTF-8 bytes, since the pages are compared byte for
// byte; \xc3\xa9 is an e with an acute accent. The German literal is split after \x9c because a
// hex escape takes in every hex digit that follows, and the b and e of the next word are such
// digits.
const std::vector<Labels> labels = {
    {"Dutch",
     {"Een andere taal leren", "App-hulp", "Veelgestelde vragen", "Stemmen kiezen", "Accountgegevens",
      "Foute vertaling melden"},
     {"Wisselen", "Annuleren"},
     {"Melden aan Velnora", "Annuleren"}},
    {"English",
     {"Learn Another Language", "App Help", "FAQs", "Choose Voices", "Account Details",
      "Report Bad Translation"},
     {"Switch", "Cancel"},
     {"Report To Velnora", "Cancel"}},
    {"French",
     {"Apprendre une autre langue", "Aide de l'application", "FAQ", "Choisir les voix",
      "D\xc3\xa9tails du compte", "Signaler une mauvaise traduction"},
     {"Changer", "Annuler"},
     {"Signaler \xc3\xa0 Velnora", "Annuler"}},
    {"German",
     {"Eine weitere Sprache lernen", "App-Hilfe", "H\xc3\xa4ufige Fragen", "Stimmen w\xc3\xa4hlen",
      "Kontodaten",
      "Falsche \xc3\x9c"
      "bersetzung melden"},
     {"Wechseln", "Abbrechen"},
     {"An Velnora melden", "Abbrechen"}},
    {"Italian",
     {"Impara un'altra lingua", "Guida dell'app", "Domande frequenti", "Scegli le voci", "Dati dell'account",
      "Segnala una traduzione errata"},
     {"Cambia", "Annulla"},
     {"Segnala a Velnora", "Annulla"}},
    {"Spanish",
     {"Aprender otro idioma", "Ayuda de la aplicaci\xc3\xb3n", "Preguntas frecuentes", "Elegir voces",
      "Datos de la cuenta", "Informar de una traducci\xc3\xb3n incorrecta"},
     {"Cambiar", "Cancelar"},
     {"Informar a Velnora", "Cancelar"}},
};

} // namespace

TEST(MoreTemplates, EachLanguagesPagesPostToTheirHandlersWithTheirFieldsAndLabels)
{
    // The checks are EXPECTs, so a fault in one language does not hide those in the next; the
    // trace puts the language's name into each failure.
    for (const Labels& l : labels)
    {
        SCOPED_TRACE(l.language);
        const std::string language = l.language;

        const auto more = Lines("customise_" + language + ".htm");
        EXPECT_EQ(Count(more, "<form action=\"http://customisetarget_placeholder.htm/\""), 1u);
        // Taken with the count before it, this says that the form's line is the only one naming
        // the address; a mention on another line would make it 2.
        EXPECT_EQ(Count(more, "customisetarget_placeholder.htm"), 1u); // the switch button goes there
        EXPECT_EQ(Count(more, "<input type=\"hidden\" name=\"src\" value=\"customise.htm\" />"), 1u);
        EXPECT_EQ(Decisions(more), l.more);

        const auto change = Lines("switch_" + language + ".htm");
        EXPECT_EQ(Count(change, "<form action=\"http://customise_placeholder.htm/\""), 1u);
        EXPECT_EQ(Count(change, "<input type=\"hidden\" name=\"src\" value=\"switch.htm\" />"), 1u);
        EXPECT_EQ(Count(change, "<select name=\"languages\""), 1u);
        // The options go before the closing line, which holds nothing else.
        EXPECT_EQ(Count(change, "</select>"), 1u);
        EXPECT_EQ(Count(change, "<option"), 0u);
        // The count finds the closing tag on one line; this comparison then allows that line no
        // indentation and no other tag.
        for (const std::string& line : change)
            EXPECT_TRUE(line.find("</select>") == std::string::npos || line == "</select>") << line;
        EXPECT_EQ(Decisions(change), l.change);

        // A refused report's message is placed at the source field: it must open the form.
        const auto problem = Lines("problem_" + language + ".htm");
        EXPECT_EQ(Count(problem, "<form action=\"http://action_placeholder.htm/\""), 1u);
        EXPECT_EQ(Count(problem, "name=\"src\""), 1u);
        // The bound is written as i + 1 < size() so that problem[i + 1] exists, and so that an
        // empty page runs no round, where size() - 1 would wrap around to a huge number.
        for (size_t i = 0; i + 1 < problem.size(); ++i)
            EXPECT_TRUE(problem[i].find("<form ") == std::string::npos ||
                        problem[i + 1] == "<input type=\"hidden\" name=\"src\" value=\"problem.htm\" />");
        EXPECT_EQ(Count(problem, "<input type=\"text\" name=\"Original\""), 1u);
        EXPECT_EQ(Count(problem, "<input type=\"text\" name=\"Correct\""), 1u);
        EXPECT_EQ(Decisions(problem), l.problem);
    }
}

} // namespace MoreTemplatesTestCases
