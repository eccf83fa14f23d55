/*
 * Tests the WebFormHandler path from a submitted address to a refilled page, first step by step
 * and then as a whole. ParseQuery turns the address into a field map, RunParamChecks sorts the
 * fields into accepted and failed ones, and RefillForm writes submitted values back into the lines
 * of a page. The RefusedForm tests send complete addresses through CheckUrl, wait for the page
 * that is displayed in answer and compare its text. They also look at the handler's record to see
 * whether a submission got as far as being handled.
 */
#include "tests/shell/forms/FormTestSupport.h"

#include "core/text/HtmlEscape.h"

#include <cctype>
#include <cstdio>

namespace FormFieldsTestCases
{

using namespace FormTest;
using Tesk::WebFormHandler;

namespace
{

// Builds a field map without going through ParseQuery, so the refill and check tests do not depend
// on the parser. The std::map holds each name once, so joined values such as "a/b" have to be
// given ready made.
WebFormHandler::FieldMap Values(const std::map<std::string, std::string>& values)
{
    WebFormHandler::FieldMap fields;
    for (const auto& [name, value] : values)
        fields.Add(Widen(name), Widen(value));
    return fields;
}

/** What the browser makes of a typed value in a GET form. */
std::string FormEncode(const std::string& text)
{
    std::string encoded;
    // The bytes are read as unsigned because isalnum is undefined for negative values, and a
    // negative char would be widened by %02X to more than two digits.
    for (unsigned char c : text)
    {
        // A typed "+" is not in this list and goes out as %2B, which keeps it apart from a blank,
        // sent as "+".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*')
            encoded += static_cast<char>(c);
        else if (c == ' ')
            encoded += '+';
        else
        {
            // Room for the percent sign, two hex digits and the terminating null.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

//==============================================================================
TEST(QueryParser, SplitsDecodesAndJoinsRepeatedNames)
{
    struct Case
    {
        const char* address;
        std::map<std::string, std::string> fields;
    };
    // Repeated names are joined with "/" in the order they arrive, so Index=1, 4 and 7 give
    // "1/4/7". Splitting comes before decoding: %26 ends up as "&" inside the value of typed and
    // does not start a new field. Blanks around names and values are dropped, and a last segment
    // without "=" yields no field.
    const Case cases[] = {
        {"x_placeholder.htm/?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"x?Index=1&Index=4&Index=7", {{"Index", "1/4/7"}}},
        // A segment without "=" is swallowed by the next name.
        {"x?a&b=c", {{"a&b", "c"}}},
        {"x?a=1&b", {{"a", "1"}}},
        {"x?a=", {{"a", ""}}},
        {"x? a = b ", {{"a", "b"}}},
        {"x", {}},
        {"x?name=John+Smith&typed=%2B%26%25%22", {{"name", "John Smith"}, {"typed", "+&%\""}}},
        {"x?caf%C3%A9=%E2%82%AC", {{"caf\xC3\xA9", "\xE2\x82\xAC"}}},
    };
    for (const Case& c : cases)
    {
        WebFormHandler::FieldMap fields;
        WebFormHandler::ParseQuery(Widen(c.address), fields);
        // Whole maps are compared, so a surplus field fails the row just as a missing one does.
        EXPECT_EQ(ToStd(fields), c.fields) << c.address;
    }
}

// A field sent as "Empty=" is present with an empty value and must not be replaced by the
// fallback. Without a second argument the fallback is the empty string.
TEST(QueryParser, ValueOrFallsBackOnlyForAFieldThatWasNotSent)
{
    WebFormHandler::FieldMap fields;
    WebFormHandler::ParseQuery(Widen("x?Name=Ana&Empty="), fields);
    EXPECT_EQ(Narrow(fields.ValueOr(L"Name", L"none")), "Ana");
    EXPECT_EQ(Narrow(fields.ValueOr(L"Empty", L"none")), "");
    EXPECT_EQ(Narrow(fields.ValueOr(L"Missing", L"none")), "none");
    EXPECT_EQ(Narrow(fields.ValueOr(L"Missing")), "");
}

//==============================================================================
TEST(RefillForm, PutsTheValueBackIntoEachKindOfControl)
{
    struct Case
    {
        const char* line;
        const char* name;
        const char* value;
        const char* refilled;
        // What RefillForm returns: true when it changed the line. Each row with false expects the
        // line back untouched.
        bool wrote;
    };
    // An existing value attribute is replaced where it stands, and a missing one is inserted.
    // Check boxes and radio buttons keep their value and gain CHECKED only if it equals the
    // submitted one: the Level button with value 2 is marked for "2" and left alone for "1". A
    // submit button is never refilled, even when its own value was sent.
    const Case cases[] = {
        // Inserted before the type attribute, so two blanks stand before it.
        {"<input name=\"Name\" type=\"text\" />", "Name", "Ann",
         "<input name=\"Name\"  value=\"Ann\" type=\"text\" />", true},
        {"<input name=\"Email\" type=\"text\" value=\"old\" />", "Email", "a@b",
         "<input name=\"Email\" type=\"text\" value=\"a@b\" />", true},
        {"<input name=\"Key\" type=\"password\" value=\"\" />", "Key", "pw",
         "<input name=\"Key\" type=\"password\" value=\"pw\" />", true},
        {"<input type=\"hidden\" name=\"src\" value=\"a.htm\" />", "src", "b.htm",
         "<input type=\"hidden\" name=\"src\" value=\"b.htm\" />", true},
        {"<input name=\"At\" type=\"time\" />", "At", "07:30",
         "<input name=\"At\"  value=\"07:30\" type=\"time\" />", true},
        {"<input name=\"News\" type=\"checkbox\" value=\"y\" />", "News", "y",
         "<input name=\"News\"  CHECKED type=\"checkbox\" value=\"y\" />", true},
        {"<input name=\"News\" type=\"checkbox\" value=\"y\" />", "News", "n",
         "<input name=\"News\" type=\"checkbox\" value=\"y\" />", false},
        {"<input name=\"Level\" type=\"radio\" value=\"2\" />", "Level", "2",
         "<input name=\"Level\"  CHECKED type=\"radio\" value=\"2\" />", true},
        {"<input name=\"Level\" type=\"radio\" value=\"2\" />", "Level", "1",
         "<input name=\"Level\" type=\"radio\" value=\"2\" />", false},
        {"<textarea name=\"Note\" rows=\"3\">old</textarea>", "Note", "new",
         "<textarea name=\"Note\" rows=\"3\">new</textarea>", true},
        // The closing tag on another line: left as it is.
        {"<textarea name=\"Note\" rows=\"3\">old", "Note", "new", "<textarea name=\"Note\" rows=\"3\">old",
         false},
        {"<input name=\"Tags\" type=\"text\" />", "Tags", "a/b",
         "<input name=\"Tags\"  value=\"a/b\" type=\"text\" />", true},
        // What the user typed stays text.
        {"<input name=\"Name\" type=\"text\" value=\"\" />", "Name", "<script>\"&'",
         "<input name=\"Name\" type=\"text\" value=\"&lt;script&gt;&quot;&amp;&#39;\" />", true},
        {"<textarea name=\"Note\"></textarea>", "Note", "</textarea><b>",
         "<textarea name=\"Note\">&lt;/textarea&gt;&lt;b&gt;</textarea>", true},
        {"<p>name is missing</p>", "Name", "Ann", "<p>name is missing</p>", false},
        {"<input name=\"Other\" type=\"text\" />", "Name", "Ann", "<input name=\"Other\" type=\"text\" />",
         false},
        {"<input type=\"submit\" name=\"Decision\" value=\"Next\" />", "Decision", "Next",
         "<input type=\"submit\" name=\"Decision\" value=\"Next\" />", false},
    };
    for (const Case& c : cases)
    {
        Tesk::String line = Widen(c.line);
        // RefillForm may read further lines of the page from this tokenizer. It is empty here, so
        // each row has to be settled from its one line.
        Tesk::TextTokenizer rest(Tesk::String(L""));
        rest.lineMode = true;
        EXPECT_EQ(WebFormHandler::RefillForm(Values({{c.name, c.value}}), line, rest), c.wrote) << c.line;
        EXPECT_EQ(Narrow(line), c.refilled) << c.line;
    }
}

TEST(RefillForm, MarksOnlyTheOptionWithTheSubmittedValue)
{
    // The values 10 and 11 both begin with the submitted 1, so comparing only the start of a value
    // would select all three options.
    const Tesk::String page(L"<option value=\"1\">One</option>\r\n<option value=\"10\">Ten</option>\r\n"
                            L"<option value=\"11\">Eleven</option>\r\n</select>\r\n<p>after</p>\r\n");
    Tesk::TextTokenizer lines(page);
    lines.lineMode = true;
    Tesk::String line(L"<select name=\"Size\">");
    // For a select, the option lines are taken from the tokenizer up to and including the closing
    // tag and appended to line, each ended by CR LF. The caller gets the whole control back in one
    // string.
    EXPECT_TRUE(WebFormHandler::RefillForm(Values({{"Size", "1"}}), line, lines));
    EXPECT_EQ(Narrow(line),
              "<select name=\"Size\">\r\n<option selected value=\"1\">One</option>\r\n"
              "<option value=\"10\">Ten</option>\r\n<option value=\"11\">Eleven</option>\r\n</select>\r\n");
    // The lines after the select are left for the caller.
    Tesk::String next;
    ASSERT_TRUE(lines.GetNextToken(next));
    EXPECT_EQ(Narrow(next), "<p>after</p>");
}

TEST(EmptyCheck, RefusesBlankValuesAndTrimsTheOthers)
{
    struct Case
    {
        const char* value;
        const char* accepted; // null: refused
    };
    const Case cases[] = {{"Ann", "Ann"}, {"  Ann \t", "Ann"}, {"   ", nullptr}, {"", nullptr}};
    RecordingHandler handler(L"check_placeholder.htm", L"check.htm");
    // Constructing the check is what registers it with the handler; the count on the next line
    // confirms it.
    WebFormHandler::EmptyCheck check(&handler, L"Name");
    ASSERT_EQ(handler.checks.GetCount(), 1u);
    for (const Case& c : cases)
    {
        WebFormHandler::FieldMap accepted;
        WebFormHandler::FailedMap failed;
        // The field Other has no check and goes along in each run, to show that trimming touches
        // only checked fields: " x " keeps its blanks while "  Ann \t" becomes "Ann".
        WebFormHandler::RunParamChecks(&handler, Values({{"Name", c.value}, {"Other", " x "}}), accepted,
                                       failed);
        // A field without a check passes unchanged.
        EXPECT_EQ(Narrow(accepted[L"Other"]), " x ");
        if (c.accepted != nullptr)
        {
            EXPECT_EQ(Narrow(accepted[L"Name"]), c.accepted);
            EXPECT_EQ(failed.GetCount(), 0u);
        }
        else
        {
            // A refused field is found in the failed map only, with its message and an empty
            // value. That empty value is why the blanks a user typed do not come back in the
            // refilled form.
            ASSERT_EQ(failed.GetCount(), 1u);
            EXPECT_EQ(Narrow(failed[L"Name"].message), "Box cannot be empty. Please enter information.");
            EXPECT_TRUE(failed[L"Name"].value.IsEmpty());
            EXPECT_EQ(accepted.Find(L"Name"), -1);
        }
    }
}

//==============================================================================
class RefusedForm : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Refused submissions are answered from the current page, so it has to be in place before
        // a test submits anything.
        MakeCurrentPage("details.htm", Fixture("details.htm"));
        handlerObject = std::make_unique<RequiredNameHandler>(L"details_placeholder.htm", L"details.htm");
    }

    void TearDown() override
    {
        // The reverse of SetUp: the handler goes first, while what the base fixture set up is
        // still there.
        handlerObject.reset();
        FormFixture::TearDown();
    }

    /** Submits the details form with these fields and returns the page that came back. */
    std::string SubmitAndGetPage(const std::string& fields)
    {
        // Counted before submitting. If it were taken afterwards, a page displayed quickly would
        // already be included and the wait would look for one more that never comes.
        const size_t shown = imp->DisplayedCount();
        WebFormHandler::CheckUrl(Widen("http://details_placeholder.htm/?src=details.htm&" + fields));
        const std::string path = imp->WaitForDisplayAfter(shown);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns a string.
        EXPECT_FALSE(path.empty()) << "no page came back for " << fields;
        return ReadBytes(path);
    }

    // Made once the application is there: its thread deleter serves the worker.
    std::unique_ptr<RequiredNameHandler> handlerObject;
    RecordingHandler& Handler() { return *handlerObject; }
    const std::string filled =
        "Email=a%40b.c&Alarm=07%3A30&News=y&Level=2&Size=10&Note=Hello&Decision=Continue";
};

// "Name=++" decodes to two blanks, which the empty check refuses.
TEST_F(RefusedForm, FailedFieldComesBackWithItsMessageAndEverythingElseFilled)
{
    const std::string page = SubmitAndGetPage("Name=++&" + filled);
    // The empty line after the select arises because RefillForm already ends that control's text
    // with a line break and the page adds its own after each line.
    EXPECT_EQ(page,
              "<html>\r\n"
              "<body>\r\n"
              "<form  method=\"get\" action=\"http://details_placeholder.htm\" >\r\n"
              "<input type=\"hidden\" name=\"src\" value=\"details.htm\" />\r\n"
              "<input name=\"Name\"  value=\"\" type=\"text\" />\r\n"
              "<font color=\"red\">Box cannot be empty. Please enter information. </font ><br /><br />\r\n"
              "<input name=\"Email\" type=\"text\" value=\"a@b.c\" />\r\n"
              "<input name=\"Alarm\"  value=\"07:30\" type=\"time\" />\r\n"
              "<input name=\"News\"  CHECKED type=\"checkbox\" value=\"y\" />\r\n"
              "<input name=\"Level\" type=\"radio\" value=\"1\" />\r\n"
              "<input name=\"Level\"  CHECKED type=\"radio\" value=\"2\" />\r\n"
              "<select name=\"Size\">\r\n"
              "<option value=\"1\">One</option>\r\n"
              "<option selected value=\"10\">Ten</option>\r\n"
              "</select>\r\n"
              "\r\n"
              "<textarea name=\"Note\" rows=\"3\">Hello</textarea>\r\n"
              "<input type=\"submit\" name=\"Decision\" value=\"Back\" />\r\n"
              "<input type=\"submit\" name=\"Decision\" value=\"Continue\" />\r\n"
              "</form>\r\n"
              "</body>\r\n"
              "</html>\r\n");
    // The clean form stays current: a second refusal starts from it again.
    EXPECT_EQ(Narrow(WebFormHandler::GetCurrentPage()), InPages("details.htm"));
    // A failed check stops the submission before the handler's own processing.
    EXPECT_EQ(Handler().HandledCount(), 0u);
}

TEST_F(RefusedForm, ValidationMessagesGoNextToTheirControls)
{
    // Name=Ann passes the empty check, so these validation messages are the only reason for the
    // refusal.
    Handler().validation = {
        {"Alarm", "Too early"}, {"Level", "Pick one"}, {"Size", "Too big"}, {"Note", "Unseen"}};
    const std::string page = SubmitAndGetPage("Name=Ann&" + filled);
    const std::string mark = "<font color=\"red\">";
    const std::string end = " </font ><br /><br />";
    // The place depends on the control: behind the time input on the same line, but before the
    // radio group and before the select. The submitted values are still filled in beside the
    // messages.
    EXPECT_NE(page.find("<input name=\"Alarm\"  value=\"07:30\" type=\"time\" /><br />" + mark + "Too early" +
                        end + "\r\n"),
              std::string::npos);
    // Only the first button of the radio group carries the message.
    EXPECT_NE(page.find("\r\n" + mark + "Pick one" + end +
                        "<br /><input name=\"Level\" type=\"radio\" value=\"1\" />\r\n"
                        "<input name=\"Level\"  CHECKED type=\"radio\" value=\"2\" />\r\n"),
              std::string::npos);
    EXPECT_NE(page.find("\r\n" + mark + "Too big" + end + "<select name=\"Size\">\r\n"), std::string::npos);
    // A text area is no control for validation messages.
    EXPECT_EQ(page.find("Unseen"), std::string::npos);
    EXPECT_EQ(Handler().HandledCount(), 0u);
}

TEST_F(RefusedForm, HandlerErrorIsPlacedAtItsFieldOrBelowTheForm)
{
    struct Case
    {
        const char* error;
        const char* lineBefore; // the line the block follows
        const char* message;
    };
    // Text before a colon counts as a field name only if the form has such a field. "Email:Address
    // refused" therefore goes to the Email line without its prefix, while "Soap error: 5" is kept
    // whole. The message is escaped before it is put into the page.
    const Case cases[] = {
        // The named control keeps the page's own text.
        {"Email:Address refused", "<input name=\"Email\" type=\"text\" value=\"old@example.org\" />",
         "Address refused"},
        {"Could not save", "</form>", "Could not save"},
        // No field of that name: the whole text below the form.
        {"Soap error: 5", "</form>", "Soap error: 5"},
        {"Bad <b>answer</b> & more", "</form>", "Bad &lt;b&gt;answer&lt;/b&gt; &amp; more"},
    };
    for (const Case& c : cases)
    {
        Handler().errorText = c.error;
        const std::string page = SubmitAndGetPage("Name=Ann&" + filled);
        const std::string block = std::string("<br /><div id=\"webformerror\"><p style=\"color:red;\">") +
                                  c.message + "</p></div>\r\n";
        EXPECT_NE(page.find(std::string(c.lineBefore) + "\r\n" + block), std::string::npos) << c.error << "\n"
                                                                                            << page;
        // First and last occurrence coincide, so the block stands in the page exactly once. The
        // check above has already ruled out that both searches found nothing.
        EXPECT_EQ(page.find(block), page.rfind(block)) << c.error;
        // The other controls are filled.
        EXPECT_NE(page.find("<input name=\"Alarm\"  value=\"07:30\" type=\"time\" />"), std::string::npos)
            << c.error;
    }
    // These errors come from the handler itself, so each of the four submissions counts as
    // handled, unlike those refused by a check or by validation.
    EXPECT_EQ(Handler().HandledCount(), 4u);
}

TEST_F(RefusedForm, TypedTextSurvivesARefusedFormUnchanged)
{
    // Mixes characters that have a meaning in a query, such as "+", "&" and "%", with those that
    // have one in HTML. The "&", for example, travels as %26, is decoded once, and must come back
    // in the page as "&amp;".
    const std::string typed = "a+b & c%d 100% \"quoted\" 'single' <script>alert(1)</script>";
    const std::string escaped = Narrow(Tesk::EscapeHtml(Widen(typed)));
    // The empty Name forces the refusal, so both typed fields come back through the refill, one in
    // an attribute and one as the content of a text area.
    const std::string page = SubmitAndGetPage("Name=&Email=" + FormEncode(typed) +
                                              "&Note=" + FormEncode(typed) + "&Decision=Continue");
    EXPECT_NE(page.find("<input name=\"Email\" type=\"text\" value=\"" + escaped + "\" />\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<textarea name=\"Note\" rows=\"3\">" + escaped + "</textarea>\r\n"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<script>"), std::string::npos);

    // Accepted, the handler gets exactly what was typed.
    WebFormHandler::CheckUrl(
        Widen("http://details_placeholder.htm/?src=details.htm&Name=Ann&Email=" + FormEncode(typed)));
    // Handling does not end with CheckUrl, so the record is read only after this wait. The first
    // submission was refused, which makes entry 0 the accepted one.
    ASSERT_TRUE(Handler().WaitForHandled(1));
    // The handler's copy is decoded but not escaped; escaping belongs only to text written into a
    // page.
    EXPECT_EQ(Handler().Handled()[0].fields.at("Email"), typed);
}

} // namespace

} // namespace FormFieldsTestCases
