#pragma once
// Waits for a state the code under test comes to in its own time (cards made
// as the list is laid out, a window shown, a signal's effect): runs the
// thread's events until `state` holds, and fails the test, naming what never
// came, when it has not within the bound. Whether the state came.

#include "support/ui/when_shown.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace ilvor::testing {

template <class State>
bool wait_until(State state, const std::string& what, int bound_ms = WhenShown::BOUND_MS)
{
    if (QTest::qWaitFor(state, bound_ms)) return true;
    ADD_FAILURE() << what << " did not come within " << bound_ms << " ms";
    return false;
}

}  // namespace ilvor::testing
