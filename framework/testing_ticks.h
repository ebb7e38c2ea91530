// Between the test driver's shared part (testing.cpp: the watches and their rules) and
// each toolkit's timers.
#pragma once

namespace framework::testing {

// Starts a timer of the user-interface thread that calls watchTick(id) every `ms`
// milliseconds; returns its id (never 0).
int startTicks(int ms);
void stopTicks(int id);
// One tick of the watch `id` (a timer that has been stopped may still tick once).
void watchTick(int id);

}  // namespace framework::testing
