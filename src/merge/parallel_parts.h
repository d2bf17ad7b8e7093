// Work split into parts that run at the same time where the system gives threads for them.
#pragma once

#include <functional>

// Runs part(0) .. part(parts - 1): part 0 on the calling thread, each other part on a thread of
// its own, or on the calling thread after part 0 when the system refuses a new thread (thread
// or memory limits). Returns when every part is done. Parts must not write the same data; the
// result is then the same however they ran.
void runParts(int parts, const std::function<void(int part)>& part);
