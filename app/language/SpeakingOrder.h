#pragma once

#include <atomic>

/** The order in which a phrase speaks its two languages (0 learning first, 1 native first, 2
    alternating), and the one before it, which a phrase that sets its own order goes back to.

    Owned by the application, which forwards its speaking-order members here. A change is recorded
    in the usage diary, but the first order of a run, which only initialises.

    Threads: set and restored on the form-query thread and the thread that plays phrases, read on
    any; both values are atomic and no lock guards them.
*/
class SpeakingOrder
{
public:
    SpeakingOrder() = default;

    SpeakingOrder(const SpeakingOrder&) = delete;
    SpeakingOrder& operator=(const SpeakingOrder&) = delete;

    /** Keeps order, recording a change in the usage diary but on the first call of the run. */
    void Set(int order);
    /** Goes back to the order before the last Set. */
    void Restore();
    int Get() const { return order.load(); }

private:
    std::atomic<int> order{0};
    std::atomic<int> previousOrder{0};
};
