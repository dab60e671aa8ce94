#pragma once

#include <QString>
#include <functional>

namespace sim {
class SimTester;
}

// The commands r5d-sim takes on standard input, one a line:
//   plug FILE        plug the cable described in FILE (optionally: plug FILE bounce N)
//   unplug           empty the fixture
//   loose POINTS     contacts (1/5 or test point numbers) that flicker between cycles; none clears
//   silent [on|off]  stop or resume answering
//   deaf [on|off]    answer only the presence probe
//   lf [on|off]      answer the presence probe with LF
//   badsum K         wrong checksum on the next K frame replies
//   short K          the next K replies lose their last byte
//   status           print the tester's state
//   quit             end the simulator
// Returns the line to print (empty for none); sets *quit on "quit".
QString runSimCommand(sim::SimTester& tester, const QString& line, bool* quit);
