#include "PenStroke.h"

namespace marlin_wintab {

LONG PenStroke::Next(POINT at, bool down) {
  if (!down) {
    state_ = State::kUp;
    return 0;
  }
  switch (state_) {
    case State::kUp:
      state_ = State::kDown;
      last_ = at;
      return kPenDown;
    case State::kDown:
      if (at.x == last_.x && at.y == last_.y) return 0;
      last_ = at;
      return kPenMoved;
    case State::kDropped:
      return 0;
  }
  return 0;
}

void PenStroke::Drop() {
  if (state_ == State::kDown) state_ = State::kDropped;
}

}  // namespace marlin_wintab
