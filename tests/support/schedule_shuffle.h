// Test support: a jitter for the sweep in strips (StripOptions::jitter) that
// shuffles its schedule. Each thread draws from a generator of its own, so it
// may be called from every thread of the sweep at once.
#pragma once

#include <chrono>
#include <random>
#include <thread>

#include "strip_sweep.h"

namespace orvidan::testing {

// Now and then a yield, and chains held half done, those in the wide band
// longest, while the other strips try to pass them.
inline void shuffleSchedule(int thread, StripOptions::Moment moment) {
  thread_local std::minstd_rand random(static_cast<unsigned>(thread) * 7919U + 1U);
  const unsigned draw = random() % 256;
  switch (moment) {
    case StripOptions::Moment::wideGather:
      if (draw < 96) std::this_thread::sleep_for(std::chrono::microseconds(50 + draw));
      break;
    case StripOptions::Moment::gather:
      if (draw < 4) std::this_thread::sleep_for(std::chrono::microseconds(draw * 10));
      break;
    case StripOptions::Moment::turn:
    case StripOptions::Moment::replayWait:
      if (draw < 32) std::this_thread::yield();
      break;
  }
}

}  // namespace orvidan::testing
