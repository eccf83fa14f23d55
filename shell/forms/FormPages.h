#pragma once

#include "core/text/String.h"
#include "shell/forms/FormFields.h"

namespace Tesk
{

/** The page operations that handlers and page builders call: page files read from the page
    folder, templates filled with values and the country list, temporary pages written and shown,
    the current page (the file a refused form is read back from), the please-wait form and the
    please-wait page. The form handler (WebFormHandler) has this as a base, so that every handler
    shows its next page by these names.

    Page names from outside are checked: only a bare file name reaches the page folder.

    Ownership: the current page's path is the one state, kept for the process; the pages are the
    application's files. Threads and lock: any thread. "WebFormHandler :: currentPageSection"
    guards the current page and is held only to read or set it.
*/
class FormPages
{
public:
    /** The page file a refused form is read back from, and the one ShowPleaseWaitForm shows again. */
    static void SetCurrentPage(const String& path);
    static String GetCurrentPage();

    /** The page of the page folder named page (a bare file name), filled by FillTemplate. */
    static String LoadPage(const String& page, const FormFields::FieldMap& values,
                           const String& countryMarker);
    /** The page of the page folder named page; empty (and logged) when it cannot be read or the
        name is not a bare file name. */
    static String ReadLocalPage(const String& page);
    /** With a country marker, the country options go after the first line holding it, unless an
        option line follows it already (a page filled before); then every line is refilled from
        values. Each line ends in CR LF. */
    static String FillTemplate(const String& text, const FormFields::FieldMap& values,
                               const String& countryMarker);
    /** The whole file as UTF-8 text; a failure to open, size or read it is logged and gives an
        empty text. */
    static String ReadPageFile(const String& path);

    /** Writes text as the next temporary page of baseName, makes it current when asked, has it
        displayed and returns its path. */
    static String ShowPage(const String& baseName, const String& text, bool setCurrent);
    /** ShowPage(baseName, LoadPage(page, values, countryMarker), true). */
    static String ShowFormPage(const String& baseName, const String& page, const FormFields::FieldMap& values,
                               const String& countryMarker);
    /** Shows the current form again with the submitted values, the pressed button replaced by the
        please-wait text and the other buttons disabled; the clean filled form becomes current. */
    static void ShowPleaseWaitForm(const FormFields::FieldMap& values, const String& pressedValue,
                                   const String& countryMarker);
    /** Shows a page that only asks the user to wait, between the application's page head and
        foot: what the browser shows from an ask box's answer until its asker's next page. The
        current page stays as it was. */
    static void ShowPleaseWaitPage();
    /** Copies the page file at path without the marks of a filled form into a temporary page and
        sets path to it; path stays unchanged when the file cannot be read. */
    static void ClearFormMarks(String& path);
};

} // namespace Tesk
