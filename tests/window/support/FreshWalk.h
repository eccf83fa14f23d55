#pragma once

// The set-up of a walk that begins with a new user: the project's content server on loopback, a
// scratch folder holding the walk's configuration home (so the data folder starts empty) and the
// walk's environment; and of a walk that begins where a finished first run left the data folder.
// Beside them, the end every such walk shares: the window closed once the last page is up.

#include "tests/server/ServerTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/PageWalk.h"

#include <memory>
#include <string>

namespace Tesk::Testing
{

struct FreshWalk
{
    explicit FreshWalk(const char* scratchName) : scratch(scratchName) {}

    /** Empty when the server runs on content (the project's own unless given) and the data
        folder is fresh; otherwise why not. */
    std::string SetUp(const std::string& content = ServerTest::ContentFolder());

    ScratchFolder scratch;
    std::unique_ptr<ServerTest::LocalServer> server;
    std::unique_ptr<WalkEnvironment> environment;
    std::string data;   // the application's data folder
    std::string config; // its configuration store
};

/** A walk whose data folder is as a finished first run leaves it: stage 8, an English speaker
    learning Spanish, a voice found and stored for each; unless told otherwise, the help of a
    fresh install is already behind ("JustInstalled" stored as "no"). */
struct FinishedWalk : FreshWalk
{
    explicit FinishedWalk(const char* scratchName, bool helpAlreadySeen = true)
        : FreshWalk(scratchName), helpSeen(helpAlreadySeen)
    {
    }

    /** Empty when all of that is in place; otherwise why not. */
    std::string SetUp(const std::string& content = ServerTest::ContentFolder());

    bool helpSeen;
    CourseVoices voices;
};

/** Sets the walk's data folder up as a finished first run of a speaker of native learning
    learning leaves it, the help of a fresh install not yet seen: stage 8, the first voice found
    for each language stored, and (for a language other than English) the interface's
    translations from the content server where the title step puts them. Empty when all of that
    is in place; otherwise why not. */
std::string SetUpSpeaker(const FreshWalk& walk, const std::string& native, const std::string& learning);

/** How the window's close went: pressed, and whether the program was still running a minute on
    (scaled by VELNORA_TEST_TIME_SCALE). */
struct Closing
{
    bool pressed = false;
    bool stillOpen = false;
};

/** The walk's last steps: the last page loaded, half a second for it to settle, then the window's
    close button, as the user presses it, which ends the program; a step after it, a minute on
    (scaled as every wait of the tests is, and short of a step's own bound), is reached only when
    the close was refused or the program hangs in its end, says so and lets the walk end. (A quit while the
    browser still loads a page can let the toolkit's embedding run a queued resize on a browser
    that has gone.) A walk closed this way has not finished its steps: outcome.finished stays
    false and outcome.failure empty. */
std::shared_ptr<Closing> ThenCloseTheWindow(PageWalkApp& app);

} // namespace Tesk::Testing
