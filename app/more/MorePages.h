#pragma once

class DovrelApp;

/** The pages the More tab leads to: the More page itself, with its switch button when there is
    another pair to switch to, the language-switch page and the problem page, each in the native
    language.

    Owned by the application, which forwards its members of the same names here; it holds nothing
    but the application. Called on the form-query thread (the tab's task and the More handlers).
*/
class MorePages
{
public:
    explicit MorePages(DovrelApp& application);

    MorePages(const MorePages&) = delete;
    MorePages& operator=(const MorePages&) = delete;

    /** The More page, with the More tab disabled; shown whatever happens to its template. */
    void ShowCustomisePage();
    /** The language-switch page, one option per offered pair (see DovrelApp). */
    void ShowSwitchLanguagesPage();
    /** The problem page of the native language as it stands. */
    void ShowProblemPage();

private:
    DovrelApp& app;
};
