#pragma once

#include "core/containers/Map.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/text/TextTokenizer.h"

namespace Tesk
{

/** The fields of a submitted form and the form lines they go back into: the query parsed into
    fields, each name and value URL-decoded exactly once; a handler's checks of its fields; the
    values put back into their controls when a form is shown again; a refused form marked with its
    messages. The form handler (WebFormHandler) has this as a base: each handler holds its own
    checks here, and the dispatcher and every handler use the rest by name.

    Controls are recognised by fixed attribute texts on single lines of the page, not by parsing
    HTML: every generated page and template writes one control per line. Values and messages are
    HTML-escaped where they enter a page.

    Ownership: the checks map does not own its checks; they are the handler's own members, made
    and destroyed with it. Threads: a handler's checks enter themselves while the handler is built
    and run on the form worker; the rest may be called on any thread (the refused forms are shown
    from the worker). It takes no lock of its own; showing a refused form reads and shows pages
    through the page helpers (FormPages), which guard the current page.
*/
class FormFields
{
public:
    struct BadParamInfo;
    using FailedMap = Map<BadParamInfo, String>; // field name -> why it was refused

    /** A submission's fields, or a page's messages: field name -> value (or message). */
    class FieldMap : public Map<String, String>
    {
    public:
        /** The value of field, or fallback when the form did not send it. */
        String ValueOr(const String& field, const String& fallback = String()) const
        {
            const String* value = FindValue(field);
            return value != nullptr ? *value : fallback;
        }
    };

    /** A refused field: its name, the (translated) message shown next to it and the value that its
        control shows again. */
    struct BadParamInfo
    {
        String field;
        String message;
        String value;
    };

    /** The check of one form field. Made with its owner handler, it enters itself into the owner's
        checks under the field name; the owner does not delete it (checks are the handler's own
        members) and a handler has at most one check per field. */
    class ParamCheck
    {
    public:
        ParamCheck(FormFields* owner, const String& fieldName);
        virtual ~ParamCheck();
        ParamCheck(const ParamCheck&) = delete;
        ParamCheck& operator=(const ParamCheck&) = delete;

        /** Adds the field either to accepted (field -> value) or to failed, never to both. */
        virtual void Check(String& value, FieldMap& accepted, FailedMap& failed) = 0;

        const String& GetField() const { return field; }

    protected:
        String field;
    };

    /** Refuses a value that is empty after trimming; accepts the trimmed value otherwise. */
    class EmptyCheck : public ParamCheck
    {
    public:
        EmptyCheck(FormFields* owner, const wchar_t* fieldName);
        void Check(String& value, FieldMap& accepted, FailedMap& failed) override;
    };

    /** Fields without a check of the handler's, and fields whose check passes, go to accepted;
        the others to failed. */
    static void RunParamChecks(const FormFields* handler, const FieldMap& fields, FieldMap& accepted,
                               FailedMap& failed);

    /** Splits the query after the first "?" into fields, each name and value URL-decoded once and
        trimmed; a repeated name gets "/" and the new value appended. */
    static void ParseQuery(const String& address, FieldMap& fields);

    /** Puts the value of the line's field back into its control (text, password, hidden and time
        inputs, check boxes, radio buttons, selects and text areas); true when it wrote one. For a
        select, the option lines are taken from lines and the line becomes the whole select, ending
        in CR LF. Values are HTML-escaped; a select's option is matched on the raw value. */
    static bool RefillForm(const FieldMap& values, String& line, TextTokenizer& lines);
    /** Marks a refused text, password or text-area control with its message and value; true when
        it took the line. */
    static bool InsertFieldError(const FailedMap& failed, String& line);
    /** Puts the validation message of the line's field next to a text, time, select or radio
        control; a radio group's message goes to its first button only (it is taken off messages). */
    static void InsertValidationMessage(FieldMap& messages, String& line);
    /** The text of the line's first value attribute, as the page writes it; empty without one. */
    static String ValueAttribute(const String& line);

    /** Shows the current form again, filled with accepted, with the failed fields' and the
        validation messages at their controls. The current page stays the clean form. */
    static void ShowFailedFieldsPage(const FieldMap& accepted, const FailedMap& failed, FieldMap& messages);
    /** Shows the current form again, filled with accepted, with the handler's error text in a
        "webformerror" block after the line of the field that its "field:" prefix names, or after
        the line with "</form>". Takes over and deletes error. */
    static void ShowHandlerErrorPage(const FieldMap& accepted, ErrorInfo* error);

protected:
    FormFields() = default;
    ~FormFields() = default;
    FormFields(const FormFields&) = delete;
    FormFields& operator=(const FormFields&) = delete;

    Map<ParamCheck*, String> checks; // field name -> its check; not owned

private:
    friend class ParamCheck;
};

} // namespace Tesk
