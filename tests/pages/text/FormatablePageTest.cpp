/*
 * Checks how FormatablePage rewrites a page's HTML, by comparing its public text with an expected
 * string. Constructing a page normalises the HTML into lines, Translate then replaces visible
 * texts from a dictionary, and Reflow breaks the paragraphs of formatable regions into lines of
 * similar length. Every test starts from the constructor, so the expected texts of translation and
 * reflow also contain the normalised layout, and a change to normalisation shows up in them too.
 * TextsToTranslate is checked as the read-only counterpart of Translate.
 */
#include "pages/text/FormatablePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FormatablePageTestCases
{

using Tesk::String;

namespace
{

// A row for the tests that need nothing but a page and its expected text. The name appears only in
// failure messages, through SCOPED_TRACE.
struct Case
{
    const char* name;
    const char* html;
    const char* expected;
};

// Lines that hold only white space disappear, vertical tabs included, and every line left ends in
// CR LF, so "a\rb" becomes "a\r\nb\r\n" while a blank page becomes an empty text.
TEST(FormatablePageTest, NormalisationPutsTagsOnLinesOfTheirOwn)
{
    // The white space before an opening tag, its run, is repeated on the lines split off from it:
    // two blanks before <p> also come before the paragraph's first text and before </p>. The run
    // is copied back to front, so blank-tab turns into tab-blank. A formatable division gets its
    // run twice, two blanks becoming four, and the text after it starts without any. Only "<br/>"
    // and "<br />" are breaks; "<br>" and upper-case tags are ordinary text.
    const Case cases[] = {
        {"empty html", "", ""},
        {"blank lines only", "  \r\n\t\r\n\r\n \x0b\n", ""},
        {"every line end becomes CR LF, a final one adds no line", "a\rb\nc\r\n\r\nd\r\ne",
         "a\r\nb\r\nc\r\nd\r\ne\r\n"},
        {"indented paragraph with a break", "  <p class=\"x\">Hello<br/>world</p>",
         "  <p class=\"x\">\r\n  Hello\r\n <br />\r\nworld\r\n  </p>\r\n"},
        {"only the first tag of each kind is split off", "<p>A</p><p>B</p>",
         "<p>\r\nA\r\n</p>\r\n<p>B</p>\r\n"},
        {"upper-case tags and a break without slash stay", "<P>Up</P><BR>x<br>", "<P>Up</P><BR>x<br>\r\n"},
        {"an opening tag closed on a later line stays", "<p class=\"a\"\r\n  title=\"b\">Text",
         "<p class=\"a\"\r\n  title=\"b\">Text\r\n"},
        {"<p matches pre", "<pre>code</pre>", "<pre>\r\ncode</pre>\r\n"},
        {"a cell's closing tag is not indented by the run", "\t<td>Cell</td>",
         "\t<td>\r\n\tCell\r\n</td>\r\n"},
        {"the run is carried in reverse order", " \t<div class=\"a\">x</div>",
         " \t<div class=\"a\">\r\n\t x\r\n\t </div>\r\n"},
        {"the formatable region keeps the rest of its line", "  <div id=\"formatable\"><p>Text</p></div>",
         "    <div id=\"formatable\">\r\n<p>\r\nText\r\n  </p>\r\n  </div>\r\n"},
        {"closing form tag without indentation", "<form action=\"x\">A</form>",
         "<form action=\"x\">A\r\n</form>\r\n"},
        {"a spaced break is wrapped once", "a<br />b", "a\r\n <br />\r\nb\r\n"},
        {"every break of a line", "a<br/>b<br/>c", "a\r\n <br />\r\nb\r\n <br />\r\nc\r\n"},
        {"the first html tag is no heading", "<html lang=\"en\"><head><title>T</title>",
         "<html lang=\"en\"><head><title>T</title>\r\n"},
        {"the first heading begins a line, the next stays", "<body><h1>Title</h1><hr />",
         "<body>\r\n<h1>Title</h1><hr />\r\n"},
        {"indentation of untouched lines stays", "\t\t<li>Item</li>\r\n", "\t\t<li>Item</li>\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatablePage(String(c.html)).text.ToStdString(), c.expected);
    }
}

// Has entries for texts that must stay untranslated as well, such as "home.htm" as a button value,
// "Greetings" on a checkbox and "Home" in an option or title. A row that leaves them alone thus
// proves the rule and not just a missing entry. The last key holds a line end and the indentation
// of its second line, because a paragraph of several lines is looked up with its inner white space
// unchanged.
Tesk::Map<String, String> FixtureDictionary()
{
    const char* const entries[][2] = {
        {"Hello", "Hallo"},
        {"world", "Welt"},
        {"A", "Ah"},
        {"Next Page", "Nächste Seite"},
        {"Decision", "Entscheidung"},
        {"Level", "Stufe"},
        {"Help", "Hilfe"},
        {"Home", "Start"},
        {"home.htm", "start.htm"},
        {"Greetings", "Grüße"},
        {"Email", "E-Mail"},
        {"Type here", "Hier tippen"},
        {"Your name", "Ihr Name"},
        {"Welcome to the course.", "Willkommen zum Kurs."},
        {"First line\r\n  second line", "Erste Zeile\r\n  zweite Zeile"},
    };
    Tesk::Map<String, String> dictionary;
    for (const auto& entry : entries)
        dictionary.Add(String(entry[0]), String(entry[1]));
    return dictionary;
}

// Paragraph text is held back until a break, a form control, the paragraph's end or the page's
// end, then looked up as one trimmed key and written trimmed whether it was found or not.
TEST(FormatablePageTest, TranslationReplacesVisibleTextsThatHaveEntries)
{
    // Headings and links are written as soon as they are met. With "Welcome to the course." held,
    // the lines for <h3> and <a> therefore come out first and "Willkommen zum Kurs." follows just
    // before </p>. An input's value is looked up without its outer blanks but keeps them, so "
    // Email " becomes " E-Mail ". On a line with a label only the label's text is translated, even
    // if the input beside it has a value with an entry.
    const Case cases[] = {
        {"empty html", "", ""},
        {"blank html", " \r\n\t\r\n", ""},
        {"paragraph pieces between breaks are looked up one by one", "  <p class=\"x\">Hello<br/>world</p>",
         "  <p class=\"x\">\r\nHallo\r\n <br />\r\nWelt\r\n  </p>\r\n"},
        {"a paragraph opened on the line of a closed one keeps its text", "<p>A</p><p>A</p>\r\nHello\r\n</p>",
         "<p>\r\nAh\r\n</p>\r\n<p>A</p>\r\nHallo\r\n</p>\r\n"},
        {"lookups are case-sensitive", "<p>\r\nhello\r\n</p>\r\n<H2>Level</H2>",
         "<p>\r\nhello\r\n</p>\r\n<H2>Level</H2>\r\n"},
        {"a paragraph of several lines is one key, trimmed at its ends only",
         "<p>\r\n   First line\r\n  second line   \r\n</p>",
         "<p>\r\nErste Zeile\r\n  zweite Zeile\r\n</p>\r\n"},
        {"an unknown paragraph loses only its outer white space", "<p>\r\n  Not known\r\n    here\r\n</p>",
         "<p>\r\nNot known\r\n    here\r\n</p>\r\n"},
        {"a button gets its translated value",
         "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Next Page\" />",
         "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Nächste Seite\" />\r\n"},
        {"the first occurrence of the value is replaced",
         "<input type=\"submit\" name=\"Decision\" value=\"Decision\" />",
         "<input type=\"submit\" name=\"Entscheidung\" value=\"Decision\" />\r\n"},
        {"a page name as value stays", "<input type=\"submit\" name=\"next\" value=\"home.htm\" />",
         "<input type=\"submit\" name=\"next\" value=\"home.htm\" />\r\n"},
        {"choices and hidden fields stay",
         "<input type=\"checkbox\" name=\"Greetings\" value=\"Greetings\" />\r\n"
         "<input type=\"radio\" name=\"TranslationMode\" value=\"Home\" />\r\n"
         "<input type=\"hidden\" placeholder=\"Type here\" value=\"Help\" />",
         "<input type=\"checkbox\" name=\"Greetings\" value=\"Greetings\" />\r\n"
         "<input type=\"radio\" name=\"TranslationMode\" value=\"Home\" />\r\n"
         "<input type=\"hidden\" placeholder=\"Type here\" value=\"Help\" />\r\n"},
        {"value and placeholder are both translated",
         "<input type=\"text\" name=\"mail\" value=\" Email \" placeholder=\"Type here\" />",
         "<input type=\"text\" name=\"mail\" value=\" E-Mail \" placeholder=\"Hier tippen\" />\r\n"},
        {"values without double quotes are not found",
         "<input type='submit' value='Next Page' />\r\n<input value=Help>",
         "<input type='submit' value='Next Page' />\r\n<input value=Help>\r\n"},
        {"a line with a label and a value follows the label",
         "<label for=\"n\">Your name</label><input type=\"text\" value=\"Email\" />",
         "<label for=\"n\">Ihr Name</label><input type=\"text\" value=\"Email\" />\r\n"},
        {"a label whose text is on the next line joins the paragraph text",
         "<p>\r\n<label for=\"x\">\r\nHello\r\n</p>", "<p>\r\n<label for=\"x\">\r\nHello\r\n</p>\r\n"},
        {"headings and links go out ahead of the held text",
         "<p>\r\nWelcome to the course.\r\n<h3>Level</h3>\r\n<a href=\"help.htm\">Help</a>\r\n</p>",
         "<p>\r\n<h3>Stufe</h3>\r\n<a href=\"help.htm\">Hilfe</a>\r\nWillkommen zum Kurs.\r\n</p>\r\n"},
        {"a heading runs to the line's end without a closing tag", "<h2> Level", "<h2> Stufe\r\n"},
        {"html and head lines have no heading text",
         "<html lang=\"en\">\r\n<head>\r\n<title>Home</title>\r\n</head>",
         "<html lang=\"en\">\r\n<head>\r\n<title>Home</title>\r\n</head>\r\n"},
        {"form controls end the held text, option texts stay",
         "<p>\r\nHello\r\n<select name=\"m\">\r\n<option>Home</option>\r\n</select>\r\n</p>",
         "<p>\r\nHallo\r\n<select name=\"m\">\r\n<option>Home</option>\r\n</select>\r\n</p>\r\n"},
        {"text in a div or a cell stays", "<div>Hello</div>\r\n<td>world</td>",
         "<div>\r\nHello\r\n</div>\r\n<td>\r\nworld\r\n</td>\r\n"},
        {"a paragraph open at the end is flushed", "<p>\r\n  Hello  ", "<p>\r\nHallo\r\n"},
    };
    // One constant dictionary serves all rows, so no row can influence a later one through it.
    const Tesk::Map<String, String> dictionary = FixtureDictionary();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each row, because Translate changes the page's own text.
        FormatablePage page{String(c.html)};
        page.Translate(dictionary);
        EXPECT_EQ(page.text.ToStdString(), c.expected);
    }
}

TEST(FormatablePageTest, AnEmptyDictionaryOnlyTrimsParagraphText)
{
    // The indentation that normalisation puts before "Hello" is gone afterwards, since held
    // paragraph text is trimmed even without an entry. The heading and the button, which have no
    // entry either, come out exactly as normalised.
    FormatablePage page{String("  <p class=\"x\">Hello<br/>world</p>\r\n<h2>Level</h2>\r\n"
                               "<input type=\"submit\" value=\"Next Page\" />")};
    page.Translate(Tesk::Map<String, String>());
    EXPECT_EQ(page.text.ToStdString(),
              "  <p class=\"x\">\r\nHello\r\n <br />\r\nworld\r\n  </p>\r\n<h2>Level</h2>\r\n"
              "<input type=\"submit\" value=\"Next Page\" />\r\n");
}

// The inventory of a page's translatable texts comes from the same walk as the translation.
TEST(FormatablePageTest, TextsToTranslateAreTheKeysTheTranslationLooksUp)
{
    // Several texts here must not be listed: "Email" because its line has a label, "Hello" because
    // it stands in a division, the hidden field's value, and "home.htm" because it is a page name.
    // "Help" is listed once, for the link. The page is const, so listing cannot go through a
    // member that alters it.
    const FormatablePage page{
        String("<p>\r\n  Welcome to the course.\r\n  Enjoy it.\r\n<h3>Level</h3>\r\n</p>\r\n"
               "<label for=\"n\">Your name</label><input type=\"text\" value=\"Email\" />\r\n"
               "<a href=\"help.htm\">Help</a>\r\n<div>Hello</div>\r\n"
               "<input type=\"submit\" value=\"Next Page\" placeholder=\"Type here\" />\r\n"
               "<input type=\"hidden\" name=\"src\" value=\"Help\" />\r\n"
               "<input type=\"submit\" value=\"home.htm\" />")};
    const String before = page.text;
    std::vector<std::string> texts;
    for (const String& text : page.TextsToTranslate())
        texts.push_back(text.ToStdString());
    // The order is that in which the translation would write the texts: "Level" precedes the
    // paragraph around it because the heading passes the held text. The paragraph's key keeps its
    // inner line end and indentation, and an input gives its value before its placeholder.
    EXPECT_EQ(texts, (std::vector<std::string>{"Level", "Welcome to the course.\r\n  Enjoy it.", "Your name",
                                               "Help", "Next Page", "Type here"}));
    EXPECT_EQ(page.text, before);
}

// A row for Reflow, which also needs a line width.
struct ReflowCase
{
    const char* name;
    const char* html;
    // The line length to aim for, in characters. It is a target, not a hard limit, and a negative
    // value means that no line is broken for length.
    int measure;
    const char* expected;
};

// The opening and closing lines of a formatable region around one paragraph.
#define REGION_OPEN "<div id=\"formatable\">\r\n<p>\r\n"
// As macros these join with the neighbouring literals at compile time, so a whole row stays a
// plain string that fits the const char* fields of ReflowCase.
#define REGION_CLOSE "</p>\r\n</div>\r\n"

// Only paragraphs opened by a plain <p> inside a division opened by exactly <div id="formatable">
// are touched. Nested divisions are counted, so their closing tag does not end the region, and a
// page may have several regions.
TEST(FormatablePageTest, ReflowBreaksParagraphsOfFormatableRegionsIntoBalancedLines)
{
    // Each word counts with one blank after it: "Hello world" needs 6 + 6 = 12, so a measure of 12
    // gives one line and 11 gives two. Sentence ends outweigh the measure: at 20, "mat." moves up
    // to finish its sentence, making a line of 23 characters. Source line ends count as blanks,
    // and each written line of words ends in " <br />". Three breaks in a row shrink to one
    // between texts but to two before the first text. At 10, the 12 letters of "abcdefghijkl" do
    // not fit, which leaves the first line empty.
    const ReflowCase cases[] = {
        {"a one-word sentence end moves up, the line may pass the measure",
         REGION_OPEN "The cat sat on the mat. It was happy.\r\n" REGION_CLOSE, 20,
         REGION_OPEN "The cat sat on the mat. <br />\r\nIt was happy. <br />\r\n" REGION_CLOSE},
        {"the first word of a new sentence moves down", REGION_OPEN "A b. Go to it\r\n" REGION_CLOSE, 10,
         REGION_OPEN "A b. <br />\r\nGo to it <br />\r\n" REGION_CLOSE},
        {"two balancing passes even the lines out", REGION_OPEN "aa bb\r\n  cc dd ee\r\n" REGION_CLOSE, 10,
         REGION_OPEN "aa <br />\r\nbb cc <br />\r\ndd ee <br />\r\n" REGION_CLOSE},
        {"a text as long as the measure still takes two lines", REGION_OPEN "Hello world\r\n" REGION_CLOSE,
         11, REGION_OPEN "Hello <br />\r\nworld <br />\r\n" REGION_CLOSE},
        {"one line when the words and their blanks fit (a region written on one source line)",
         "<div id=\"formatable\"><p>Hello world</p></div>", 12,
         REGION_OPEN "Hello world <br />\r\n" REGION_CLOSE},
        {"a first word longer than the target leaves an empty first line",
         REGION_OPEN "abcdefghijkl mn\r\n" REGION_CLOSE, 10,
         REGION_OPEN " <br />\r\nabcdefghijkl <br />\r\nmn <br />\r\n" REGION_CLOSE},
        {"a run of breaks gives one break line, two before the first text",
         REGION_OPEN
         " <br />\r\n <br />\r\n <br />\r\nFirst\r\n <br />\r\n <br />\r\n <br />\r\nSecond\r\n" REGION_CLOSE,
         20, REGION_OPEN " <br />\r\n <br />\r\nFirst <br />\r\n <br />\r\nSecond <br />\r\n" REGION_CLOSE},
        {"after a run of breaks an empty first line is written empty",
         REGION_OPEN " <br />\r\n <br />\r\n <br />\r\nabcdefghijkl mn\r\n" REGION_CLOSE, 10,
         REGION_OPEN " <br />\r\n <br />\r\n\r\nabcdefghijkl <br />\r\nmn <br />\r\n" REGION_CLOSE},
        {"a negative measure sets no limit", REGION_OPEN "aa bb cc dd ee\r\n" REGION_CLOSE, -1,
         REGION_OPEN "aa bb cc dd ee <br />\r\n" REGION_CLOSE},
        {"paragraphs outside a region and with attributes stay",
         "<p>\r\nOne two three four\r\n</p>\r\n"
         "<div id=\"formatable\">\r\n<p class=\"x\">\r\nOne two three four\r\n</p>\r\n</div>\r\n",
         5,
         "<p>\r\nOne two three four\r\n</p>\r\n"
         "<div id=\"formatable\">\r\n<p class=\"x\">\r\nOne two three four\r\n</p>\r\n</div>\r\n"},
        {"a nested division does not end the region, a second region reflows",
         "<div id=\"formatable\">\r\n<div class=\"box\">\r\n</div>\r\n<p>\r\naa bb\r\n</p>\r\n</div>\r\n"
         "<p>\r\naa bb\r\n</p>\r\n" REGION_OPEN "aa bb\r\n" REGION_CLOSE,
         3,
         "<div id=\"formatable\">\r\n<div class=\"box\">\r\n</div>\r\n<p>\r\n"
         "aa <br />\r\nbb <br />\r\n</p>\r\n</div>\r\n"
         "<p>\r\naa bb\r\n</p>\r\n" REGION_OPEN "aa <br />\r\nbb <br />\r\n" REGION_CLOSE},
        {"a paragraph without words writes nothing", REGION_OPEN REGION_CLOSE, 10, REGION_OPEN REGION_CLOSE},
        {"a span ends the reflow, the rest of its paragraph stays",
         REGION_OPEN "One two three\r\n"
                     "<span class=\"x\">Four five six</span>\r\nseven eight\r\n" REGION_CLOSE,
         8,
         REGION_OPEN "One two <br />\r\nthree <br />\r\n"
                     "<span class=\"x\">Four five six</span>\r\nseven eight\r\n" REGION_CLOSE},
        {"a paragraph open at the page's end is reflowed", REGION_OPEN "Hello world", 11,
         REGION_OPEN "Hello <br />\r\nworld <br />\r\n"},
        {"only the exact opening tag starts a region",
         "<div class=\"a\" id=\"formatable\">\r\n<p>\r\nHello world\r\n</p>\r\n</div>\r\n"
         "<div id='formatable'>\r\n<p>\r\nHello world\r\n</p>\r\n</div>\r\n",
         6,
         "<div class=\"a\" id=\"formatable\">\r\n<p>\r\nHello world\r\n</p>\r\n</div>\r\n"
         "<div id='formatable'>\r\n<p>\r\nHello world\r\n</p>\r\n</div>\r\n"},
    };
    for (const ReflowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Normalisation comes first, which is why a region written on one source line reflows like
        // one spread over several: its tags already stand on lines of their own when Reflow looks
        // for them.
        FormatablePage page{String(c.html)};
        page.Reflow(c.measure);
        EXPECT_EQ(page.text.ToStdString(), c.expected);
    }
}

#undef REGION_OPEN
#undef REGION_CLOSE

} // namespace

} // namespace FormatablePageTestCases
