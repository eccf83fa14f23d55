#include "shell/toolkit/SuspendState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SuspendStateTestCases
{

namespace
{

using Tesk::SuspendState;

// Each notice is one letter: m minimised (window hidden), r restored, s system asleep, w woken,
// t toolkit suspend, u toolkit resume. The calls come out as S (OnSuspended) and R (OnResumed).
std::string Calls(const std::string& notices)
{
    SuspendState state;
    std::string calls;
    for (char notice : notices)
    {
        SuspendState::Call call = SuspendState::Call::None;
        switch (notice)
        {
        case 'm':
            call = state.SetWindowHidden(true);
            break;
        case 'r':
            call = state.SetWindowHidden(false);
            break;
        case 's':
            call = state.SetAsleep(true);
            break;
        case 'w':
            call = state.SetAsleep(false);
            break;
        case 't':
            call = state.SetToolkitSuspended(true);
            break;
        case 'u':
            call = state.SetToolkitSuspended(false);
            break;
        default:
            ADD_FAILURE() << "unknown notice " << notice;
        }
        if (call == SuspendState::Call::OnSuspended)
            calls += 'S';
        else if (call == SuspendState::Call::OnResumed)
            calls += 'R';
    }
    return calls;
}

TEST(SuspendState, SuspendsWhenTheFirstReasonBeginsAndResumesWhenTheLastEnds)
{
    struct Case
    {
        const char* notices;
        const char* calls;
    } cases[] = {
        {"mr", "SR"},     // minimise and restore
        {"sw", "SR"},     // sleep and wake
        {"msr", "S"},     // asleep while minimised: still asleep after the restore
        {"mswr", "SR"},   // resumed once, when both have ended
        {"smwr", "SR"},   // minimised while asleep, restored after waking
        {"smrw", "SR"},   // minimised while asleep, restored before waking
        {"mmrr", "SR"},   // a repeated minimise or restore changes nothing
        {"ssww", "SR"},   // a repeated sleep or waking changes nothing
        {"w", ""},        // waking that was never asleep
        {"r", ""},        // a restore without a minimise
        {"mrmr", "SRSR"}, // each suspension counts
        {"swsw", "SRSR"}, // each sleep counts
        {"tu", "SR"},     // the toolkit's own suspend and resume
        {"tsmuwr", "SR"}, // the toolkit's suspend is one more reason
    };
    for (const auto& c : cases)
        EXPECT_EQ(Calls(c.notices), c.calls) << c.notices;
}

} // namespace

} // namespace SuspendStateTestCases
