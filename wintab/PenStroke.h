// Turns the pen's successive states into the packet kinds the tablet window records.
#pragma once

#include <windows.h>

namespace marlin_wintab {

// The kinds the sink understands.
constexpr LONG kPenDown = 1;
constexpr LONG kPenMoved = 2;

class PenStroke {
 public:
  // What to report for the pen at `at` with its tip `down`: kPenDown when the tip touches,
  // kPenMoved when it moved while touching, 0 for nothing (pen up, or no move).
  LONG Next(POINT at, bool down);

  // Drops the stroke in progress: the rest of it, up to the tip's lifting, is not reported.
  void Drop();

 private:
  enum class State { kUp, kDown, kDropped };
  State state_ = State::kUp;
  POINT last_ = {};
};

}  // namespace marlin_wintab
