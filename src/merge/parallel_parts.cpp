/*
 * Starts parts 1 .. parts - 1 on new threads, runs part 0 and then each refused part on the
 * caller, and joins every started thread before returning; parts ≤ 0 runs nothing.
 */
#include "merge/parallel_parts.h"

#include <system_error>
#include <thread>
#include <vector>

void runParts(int parts, const std::function<void(int part)>& part) {
  std::vector<std::thread> threads;
  std::vector<int> refused;
  threads.reserve(static_cast<size_t>(parts > 1 ? parts - 1 : 0));
  for (int p = 1; p < parts; ++p) {
    try {
      threads.emplace_back(part, p);
    } catch (const std::system_error&) {
      refused.push_back(p);
    }
  }
  if (parts > 0) part(0);
  for (const int p : refused) part(p);
  for (std::thread& t : threads) t.join();
}
