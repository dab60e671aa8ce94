#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "link/ReplyHold.h"

namespace {

// A reading's reply: 390 bytes, 34 ms on the line.
constexpr qint64 Reply = 390;

// Replays what a port tells its hold, one token each: W a hold that ended on
// the whole reply, S one that ended short of it, C<ms> the reply found
// complete that long after the command, F the wait over.
ReplyHold replay(const QString& steps) {
  ReplyHold hold;
  for (const QString& t : steps.split(' ', Qt::SkipEmptyParts)) {
    if (t == "W")
      hold.ended(true);
    else if (t == "S")
      hold.ended(false);
    else if (t == "F")
      hold.forget();
    else if (t.startsWith('C'))
      hold.completedAfter(Reply, t.mid(1).toLongLong());
    else
      ADD_FAILURE() << "bad step " << qPrintable(t);
  }
  return hold;
}

TEST(ReplyHold, StartsAtTheLineTime) {
  EXPECT_EQ(ReplyHold().holdMs(Reply), 34);    // 3900 bits at 115200 baud: 33.9 ms
  EXPECT_EQ(ReplyHold().holdMs(4000), 348);    // 347.2 ms
  EXPECT_EQ(ReplyHold().holdMs(11520), 1000);  // exactly one second: not rounded up
}

// The hold learns how late a reply's last bytes come, and only from a hold
// that ended too early; it gives a learned lateness back slowly, never below
// the line time.
TEST(ReplyHold, LearnsTheLatenessFromAHoldThatEndedTooEarly) {
  struct Case {
    const char* steps;
    qint64 holdMs;
  } cases[] = {
      {"S C40", 40},                          // the sim's last piece, 6 ms after the line time
      {"C45", 34},                            // complete without a short hold: nothing to learn
      {"W C45", 34},                          // the hold ended on the whole reply
      {"S F C45", 34},                        // the wait ended before the reply was whole
      {"S C40 C60", 40},                      // the first completion counts, the wait is then over
      {"S C900", 34 + ReplyHold::MaxLateMs},  // capped: a later reply costs a second wake-up
      {"S C20", 34},                          // never before the line time
      {"S C50 S C38", 38},                    // relearned, lower
      {"S C40 W W W", 40},                    // three whole replies: kept
      {"S C40 W W W W", 39},                  // the fourth: a millisecond less
      {"S C40 W W W W W W W W", 38},          // and again after four more
      {"S C40 W W W S C40 W W W", 40},        // a short hold starts the count again
      {"W W W W W W W W", 34},                // never below the line time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const ReplyHold hold = replay(QString::fromLatin1(c.steps));
    EXPECT_EQ(hold.holdMs(Reply), c.holdMs);
  }
}

}  // namespace
