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

// The hold learns how late a reply's last bytes come, a millisecond at a
// time and only from a hold that ended too early; it gives a millisecond back
// after four holds in a row that ended on the whole reply, never going below
// the line time.
TEST(ReplyHold, LearnsTheLatenessFromHoldsThatEndedTooEarly) {
  struct Case {
    const char* steps;
    qint64 holdMs;
  } cases[] = {
      {"S C40", 35},                              // a millisecond longer
      {"S C40 S C40 S C40", 37},                  // and another for each short hold
      {"S C35 S C35 S C35", 35},                  // never longer than the reply took
      {"C45", 34},                                // complete without a short hold: nothing to learn
      {"W C45", 34},                              // the hold ended on the whole reply
      {"S F C45", 34},                            // the wait ended before the reply was whole
      {"S C40 C60", 35},                          // one step a reply
      {"S C20", 34},                              // never before the line time
      {"S C40 S C40 W W W", 36},                  // three whole replies: kept
      {"S C40 S C40 W W W W", 35},                // the fourth: a millisecond less
      {"S C40 S C40 S C40 W W W W W W W W", 35},  // and again after four more
      {"S C40 S C40 W W W S C40 W W W", 37},      // a short hold starts the count again
      {"W W W W W W W W", 34},                    // never below the line time
  };
  // Capped: a reply later than that costs a second wake-up.
  QString often;
  for (int i = 0; i < 40; ++i) often += " S C900";
  EXPECT_EQ(replay(often).holdMs(Reply), 34 + ReplyHold::MaxLateMs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const ReplyHold hold = replay(QString::fromLatin1(c.steps));
    EXPECT_EQ(hold.holdMs(Reply), c.holdMs);
  }
}

}  // namespace
