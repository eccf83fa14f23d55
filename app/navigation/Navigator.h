#pragma once

/** The pages every screen may end on: the home page of the current pair, the help pages and the
    More page. A part that ends its work on one of them is handed a navigator rather than the
    objects that build them, so that it does not depend on those.

    The application's navigator is AppNavigator, which the application owns and hands to its
    parts; a test that builds a part itself may hand it one of its own that sees every page the
    part ends on. A navigator is called on the threads of the parts that hold it (the form-query
    thread, the start-up task, pool threads), never while a lock is held that the pages take.
*/
class Navigator
{
public:
    virtual ~Navigator() = default;

    /** Builds and shows the home page of the current pair (or the play page again, when help was
        asked for during play). */
    virtual void ShowHomePage() = 0;
    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). */
    virtual void ShowHelp(int step, int mode) = 0;
    /** The More page. */
    virtual void ShowCustomisePage() = 0;
};
