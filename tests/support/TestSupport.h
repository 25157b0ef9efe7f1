#pragma once

#include <QString>
#include <functional>

// Spins the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The private home of this test process (HOME and the XDG folders point into it).
QString testHome();
