// Frame-rate measurement the way the program's caption does it: frames are counted per interval,
// an interval closes at the first frame 1.0 s or more after it began, the closing frame counts in
// it, and the next interval begins at exactly that frame's tick.
#pragma once

#include <cmath>
#include <cstdint>

namespace bench {

class FrameRate {
 public:
  FrameRate(std::int64_t start_tick, std::int64_t ticks_per_second)
      : tick1_(start_tick), frequency_(ticks_per_second) {}

  // Counts one drawn frame at tick now; returns true and sets *rate when it closes an interval.
  bool Frame(std::int64_t now, std::int32_t* rate) {
    ++frames_;
    const double time = static_cast<double>(now - tick1_) / static_cast<double>(frequency_);
    // As the program writes it: NaN (no counter frequency, no ticks) counts as under a second.
    if (!(time >= 1.0)) return false;
    // nearbyint under the default rounding mode rounds halves to even.
    *rate = static_cast<std::int32_t>(std::nearbyint(frames_ / time));
    frames_ = 0;
    tick1_ = now;
    return true;
  }

 private:
  std::int64_t tick1_;
  std::int64_t frequency_;
  std::int32_t frames_ = 0;
};

}  // namespace bench
