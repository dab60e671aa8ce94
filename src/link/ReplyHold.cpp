/*
 * ended() counts whole holds or starts watching, and completedAfter() then lengthens the lateness
 * once per early hold.
 */
#include "link/ReplyHold.h"

#include <algorithm>

void ReplyHold::ended(bool whole) {
  if (!whole) {
    watching_ = true;
    wholeInARow_ = 0;
    return;
  }
  watching_ = false;
  if (++wholeInARow_ >= ShortenAfter) {
    wholeInARow_ = 0;
    if (lateMs_ > 0) --lateMs_;
  }
}

void ReplyHold::completedAfter(qint64 bytes, qint64 ms) {
  if (!watching_) return;
  watching_ = false;
  // For example, with lateMs_ 3 and 30 bytes (lineMs 3) complete at 5 ms, min(4, 2) sets 2.
  lateMs_ = std::clamp(std::min(lateMs_ + 1, ms - lineMs(bytes)), qint64(0), MaxLateMs);
}
