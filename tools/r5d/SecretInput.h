#pragma once

class QString;

// The longest secret line read, in bytes without the line end. A longer line
// is refused unread beyond this, so endless input (a device, a stuck pipe)
// cannot make the reader grow.
inline constexpr int MaxSecretLineBytes = 1024;

enum class SecretLine {
  Read,     // a line (the last one may lack its line end)
  End,      // end of input before any character
  TooLong,  // more than MaxSecretLineBytes before the line end
  NotUtf8,  // a line that is not valid UTF-8 (it would decode to replacement characters)
};

// Reads one line of standard input without echo when it is a terminal (the
// prompt then goes to standard error). The local copy of the text is
// overwritten before it is freed; on TooLong and NotUtf8 *line is left empty.
SecretLine readSecretLine(const char* prompt, QString* line);
