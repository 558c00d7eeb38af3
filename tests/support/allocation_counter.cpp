/*
 * Replaces the test program's global operator new and delete with wrappers over malloc and free.
 * Each form of new adds one to an atomic count, and each delete can record its address. While a
 * recording runs, non-null deletes are stored in a fixed array, up to the capacity chosen at
 * start. StopRecordingDeletes copies them out in the order they were freed.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> gAllocations{0};
// Fixed storage: recording must not allocate.
constexpr std::size_t kMaxDeletes = 256;
const void* gDeletes[kMaxDeletes];
std::size_t gDeleteCount = 0;
std::size_t gDeleteCapacity = 0;
bool gRecording = false;

void* Allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request is made one byte, so every successful new returns a distinct non-null
  // block. A failed malloc throws bad_alloc, as throwing new must.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void Release(void* block) {
  if (block == nullptr) return;
  // Null deletes are ignored. Deletes beyond the capacity are freed but silently not recorded.
  if (gRecording && gDeleteCount < gDeleteCapacity) gDeletes[gDeleteCount++] = block;
  std::free(block);
}

}  // namespace

namespace allocation_counter {

long Allocations() {
  return gAllocations.load(std::memory_order_relaxed);
}

void StartRecordingDeletes(std::size_t capacity) {
  gDeleteCount = 0;
  gDeleteCapacity = capacity < kMaxDeletes ? capacity : kMaxDeletes;
  gRecording = true;
}

std::vector<const void*> StopRecordingDeletes() {
  // Recording stops before the result vector is built, so the vector's own frees and any later
  // ones are not recorded.
  gRecording = false;
  return std::vector<const void*>(gDeletes, gDeletes + gDeleteCount);
}

}  // namespace allocation_counter

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
// The nothrow forms turn the bad_alloc from Allocate into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}
