#pragma once
// The one bounded wait of the tests: for a condition, never for luck.

#include <chrono>
#include <functional>

namespace test_support {

// Checks `condition` until it holds or `timeout` has passed; answers its last
// value. In between it runs the Qt events of the calling thread when an
// application object exists (queued signals, timers and deferred deletes go
// on, as the code under test needs them) and otherwise sleeps a few
// milliseconds.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace test_support
