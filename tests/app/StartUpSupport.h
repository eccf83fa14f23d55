#pragma once

// How an application test waits for the end of start-up: the start-up task has put up its first
// page (a first-run page, the voices-needed page, the personal-details page or the start page), no
// pool task runs any more, and the start-up thread that queued the task has ended too (the task
// can show its page before that thread has finished returning; until then the application still
// counts as starting up, and a quit asked then is not refused).

#include "app/DovrelApp.h"
#include "tests/shell/app/AppTestSupport.h"

#include <string>

namespace AppTest
{

/** Whether the recorded calls show a page that start-up ends on. */
inline bool StartUpPageShown(RecordingImp& imp)
{
    for (const std::string& call : imp.CallsStartingWith("DisplayTempPage("))
        if (call.find("Local Web/opening") != std::string::npos ||
            call.find("Local Web/tmp") != std::string::npos)
            return true;
    return !imp.CallsStartingWith("DisplayLocalPage(startlearning.htm)").empty();
}

/** Delivers messages until start-up has shown its page and its task has ended; a failure naming
    that when the patience of a test runs out first. */
inline ::testing::AssertionResult PumpUntilStartedUp(RecordingImp& imp, DovrelApp& app)
{
    return imp.PumpUntil(
        app,
        [&]
        { return StartUpPageShown(imp) && app.GetThreadPool().GetBusyCount() == 0 && !app.IsStartingUp(); },
        "the end of start-up (its page shown, no pool task left, its thread ended)");
}

} // namespace AppTest
