#include "shell/forms/FormFields.h"

#include "core/errors/ErrorInfo.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/util/Url.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/FormPages.h"

#include <initializer_list>

namespace Tesk
{

//==============================================================================
// The checks of a handler's fields

FormFields::ParamCheck::ParamCheck(FormFields* owner, const String& fieldName) : field(fieldName)
{
    // One check per field: a later check of the same field takes the place of the earlier one.
    if (ParamCheck** present = owner->checks.FindValue(field))
        *present = this;
    else
        owner->checks.Add(field, this);
}

FormFields::ParamCheck::~ParamCheck() = default;

FormFields::EmptyCheck::EmptyCheck(FormFields* owner, const wchar_t* fieldName)
    : ParamCheck(owner, String(fieldName))
{
}

void FormFields::EmptyCheck::Check(String& value, FieldMap& accepted, FailedMap& failed)
{
    value.Trim();
    if (!value.IsEmpty())
    {
        accepted.Add(field, value);
        return;
    }
    BadParamInfo refused;
    refused.field = field;
    refused.message = Translate(L"Box cannot be empty. Please enter information.");
    failed.Add(field, refused);
}

void FormFields::RunParamChecks(const FormFields* handler, const FieldMap& fields, FieldMap& accepted,
                                FailedMap& failed)
{
    for (std::uint64_t i = 0; i < fields.GetCount(); ++i)
    {
        const String& name = fields.GetKey(i);
        ParamCheck* const* check = handler->checks.FindValue(name);
        if (check == nullptr)
        {
            accepted.Add(name, fields.GetValue(i));
            continue;
        }
        String value = fields.GetValue(i);
        (*check)->Check(value, accepted, failed);
    }
}

//==============================================================================
// A submission's query

void FormFields::ParseQuery(const String& address, FieldMap& fields)
{
    const int question = address.Find(L"?");
    if (question < 0)
        return;
    unsigned long start = static_cast<unsigned long>(question) + 1;
    for (;;)
    {
        const int equals = address.Find(L"=", start);
        if (equals < 0)
            return;
        const unsigned long valueStart = static_cast<unsigned long>(equals) + 1;
        const int ampersand = address.Find(L"&", valueStart);
        String name = address.Mid(start, static_cast<unsigned long>(equals) - start);
        String value = ampersand >= 0
                           ? address.Mid(valueStart, static_cast<unsigned long>(ampersand) - valueStart)
                           : address.Mid(valueStart);
        URLDecodeInPlace(name);
        name.Trim();
        URLDecodeInPlace(value);
        value.Trim();
        if (String* present = fields.FindValue(name))
            *present << L"/" << value;
        else
            fields.Add(name, value);
        if (ampersand < 0)
            return;
        start = static_cast<unsigned long>(ampersand) + 1;
    }
}

//==============================================================================
// Field checks, and the form shown again with what the user typed and why it was refused.
// Controls are recognised by fixed attribute texts on single lines of the page, not by parsing
// HTML: every generated page and template writes one control per line.

namespace
{

/** The text between the first occurrence of attribute (which ends in its opening quote, as in
    value=") on the line and the next quote; false, with text untouched, when either is missing. */
bool QuotedAttribute(const String& line, const wchar_t* attribute, String& text)
{
    const int at = line.Find(attribute);
    if (at < 0)
        return false;
    const unsigned long start = static_cast<unsigned long>(at) + String(attribute).Length();
    const int quote = line.Find(L"\"", start);
    if (quote < 0)
        return false;
    text = line.Mid(start, static_cast<unsigned long>(quote) - start);
    return true;
}

const wchar_t* const valueAttribute = L"value=\"";
const wchar_t* const optionStart = L"<option value=\"";
const wchar_t* const selectedOptionStart = L"<option selected value=\"";

/** The field a line's control belongs to: the text between the first name=" and the next quote. */
bool FieldNameOf(const String& line, String& name)
{
    return QuotedAttribute(line, L"name=\"", name);
}

/** The position of the first of the attributes on the line, or -1. */
int FindFirstOf(const String& line, std::initializer_list<const wchar_t*> attributes)
{
    for (const wchar_t* attribute : attributes)
    {
        const int at = line.Find(attribute);
        if (at >= 0)
            return at;
    }
    return -1;
}

/** Puts an (escaped) value into a text-like input: a new value attribute goes before the type
    attribute at typeAt, an existing one has its text replaced. False when the existing value's
    closing quote is not on the line: the line is then left as it is. */
bool PutInputValue(String& line, int typeAt, const String& escaped)
{
    const int valueAt = line.Find(valueAttribute);
    if (valueAt < 0)
    {
        const unsigned long at = static_cast<unsigned long>(typeAt);
        String changed = line.Left(at);
        changed << L" " << valueAttribute << escaped << L"\" " << line.Mid(at);
        line = changed;
        return true;
    }
    const unsigned long start = static_cast<unsigned long>(valueAt) + 7;
    const int quote = line.Find(L"\"", start);
    if (quote < 0)
        return false;
    line = line.Left(start) + escaped + line.Mid(static_cast<unsigned long>(quote));
    return true;
}

/** Replaces a text area's text when its opening and closing tags stand on the line. */
bool PutTextAreaText(String& line, const String& escaped)
{
    const int open = line.Find(L"<textarea");
    if (open < 0)
        return false;
    const int close = line.Find(L">", static_cast<unsigned long>(open));
    if (close < 0)
        return false;
    const int end = line.Find(L"</textarea>", static_cast<unsigned long>(close) + 1);
    if (end < 0)
        return false;
    line = line.Left(static_cast<unsigned long>(close) + 1) + escaped +
           line.Mid(static_cast<unsigned long>(end));
    return true;
}

/** The text between the first value=" of the line and the next quote; false without one. */
bool OwnValueOf(const String& line, String& value)
{
    return QuotedAttribute(line, valueAttribute, value);
}

String ErrorColour()
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    return app != nullptr ? app->GetErrorColour() : String(L"red");
}

/** The mark of a refused field: the message in the error colour. */
String MessageMark(const String& message)
{
    String mark(L"<font color=\"");
    mark << ErrorColour() << L"\">" << EscapeHtml(message) << L" </font ><br /><br />";
    return mark;
}

} // namespace

String FormFields::ValueAttribute(const String& line)
{
    String value;
    OwnValueOf(line, value);
    return value;
}

//==============================================================================
// Lines of a form

bool FormFields::RefillForm(const FieldMap& values, String& line, TextTokenizer& lines)
{
    String name;
    if (!FieldNameOf(line, name))
        return false;
    const String* raw = values.FindValue(name);
    if (raw == nullptr)
        return false;
    // The values were decoded once, when the query was parsed; here they only become safe HTML.
    const String escaped = EscapeHtml(*raw);

    const int typeAt =
        FindFirstOf(line, {L"type=\"text\"", L"type=\"password\"", L"type=\"hidden\"", L"type=\"time\""});
    if (typeAt >= 0)
        return PutInputValue(line, typeAt, escaped);

    const int checkboxAt = line.Find(L"type=\"checkbox\"");
    if (checkboxAt >= 0)
    {
        if (*raw == L"n")
            return false;
        line = line.Left(static_cast<unsigned long>(checkboxAt)) + L" CHECKED " +
               line.Mid(static_cast<unsigned long>(checkboxAt));
        return true;
    }

    const int radioAt = line.Find(L"type=\"radio\"");
    if (radioAt >= 0)
    {
        String own;
        if (!OwnValueOf(line, own) || own != *raw)
            return false;
        line = line.Left(static_cast<unsigned long>(radioAt)) + L" CHECKED " +
               line.Mid(static_cast<unsigned long>(radioAt));
        return true;
    }

    if (line.Find(L"select name=\"") >= 0)
    {
        // The options follow on the next lines; the one whose value is the submitted text is marked.
        const String option = String(optionStart) + *raw + L"\"";
        const unsigned long optionLength = String(optionStart).Length();
        String text = line;
        text << CrLf;
        String next;
        while (lines.GetNextToken(next))
        {
            const int at = next.Find(option);
            if (at >= 0)
                next = next.Left(static_cast<unsigned long>(at)) + selectedOptionStart +
                       next.Mid(static_cast<unsigned long>(at) + optionLength);
            text << next << CrLf;
            if (next.Find(L"</select>") >= 0)
                break;
        }
        line = text;
        return true;
    }

    if (line.Find(L"<textarea") >= 0)
        return PutTextAreaText(line, escaped);
    return false;
}

bool FormFields::InsertFieldError(const FailedMap& failed, String& line)
{
    String name;
    if (!FieldNameOf(line, name))
        return false;
    const BadParamInfo* refused = failed.FindValue(name);
    if (refused == nullptr)
        return false;

    const int typeAt = FindFirstOf(line, {L"type=\"text\"", L"type=\"password\""});
    if (typeAt >= 0)
    {
        PutInputValue(line, typeAt, EscapeHtml(refused->value));
        line << CrLf << MessageMark(refused->message);
        return true;
    }
    if (line.Find(L"<textarea") >= 0)
    {
        PutTextAreaText(line, EscapeHtml(refused->value));
        line << CrLf << L"<p>" << MessageMark(refused->message) << L"</p>";
        return true;
    }
    return false;
}

void FormFields::InsertValidationMessage(FieldMap& messages, String& line)
{
    String name;
    if (!FieldNameOf(line, name))
        return;
    const int index = messages.Find(name);
    if (index < 0)
        return;
    const String mark = MessageMark(messages.GetValue(static_cast<std::uint64_t>(index)));

    if (FindFirstOf(line, {L"type=\"text\"", L"type=\"time\""}) >= 0)
        line = line + L"<br />" + mark;
    else if (line.Find(L"<select") >= 0)
        line = mark + line;
    else if (line.Find(L"radio") >= 0)
    {
        line = mark + L"<br />" + line;
        // The group's first button carries the message; the others stay as they are.
        messages.RemoveAt(static_cast<std::uint64_t>(index));
    }
}

//==============================================================================
// The refused form

void FormFields::ShowFailedFieldsPage(const FieldMap& accepted, const FailedMap& failed, FieldMap& messages)
{
    const String page = FormPages::ReadPageFile(FormPages::GetCurrentPage());
    TextTokenizer lines(page);
    lines.lineMode = true;
    String result;
    String line;
    while (lines.GetNextToken(line))
    {
        if (failed.GetCount() == 0 || !InsertFieldError(failed, line))
        {
            RefillForm(accepted, line, lines);
            if (messages.GetCount() > 0)
                InsertValidationMessage(messages, line);
        }
        result << line << CrLf;
    }
    // Not made current: a second refusal starts again from the clean form.
    FormPages::ShowPage(L"tmp", result, false);
}

void FormFields::ShowHandlerErrorPage(const FieldMap& accepted, ErrorInfo* error)
{
    const String page = FormPages::ReadPageFile(FormPages::GetCurrentPage());
    const String text = error->GetMessage();
    delete error;

    // "field:" + message places the message at that field; without such a field on the page, or
    // without a prefix, the whole text goes below the form.
    String marker(L"</form>");
    String message = text;
    const int colon = text.Find(L":");
    if (colon >= 0)
    {
        const String fieldMarker = String(L"name=\"") + text.Left(static_cast<unsigned long>(colon));
        if (page.Find(fieldMarker) >= 0)
        {
            marker = fieldMarker;
            message = text.Mid(static_cast<unsigned long>(colon) + 1);
        }
    }
    String block(L"<br /><div id=\"webformerror\"><p style=\"color:");
    block << ErrorColour() << L";\">" << EscapeHtml(message) << L"</p></div>";

    TextTokenizer lines(page);
    lines.lineMode = true;
    String result;
    String line;
    bool shown = false;
    while (lines.GetNextToken(line))
    {
        if (line.Find(marker) < 0)
        {
            RefillForm(accepted, line, lines);
            result << line << CrLf;
            continue;
        }
        result << line << CrLf << block << CrLf;
        shown = true;
    }
    if (!shown)
        result << block << CrLf;
    FormPages::ShowPage(L"tmp", result, false);
}

} // namespace Tesk
