// Counts the process's heap allocations and records the order of deletions, by replacing the
// global operator new and delete of the test program.
#pragma once

#include <cstddef>
#include <vector>

namespace allocation_counter {

// Allocations made since the process started.
long Allocations();

// Starts recording the addresses passed to operator delete (at most `capacity`).
void StartRecordingDeletes(std::size_t capacity = 64);
// Stops and returns what was recorded.
std::vector<const void*> StopRecordingDeletes();

}  // namespace allocation_counter
