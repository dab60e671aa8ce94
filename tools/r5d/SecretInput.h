#pragma once

class QString;

// Reads one line of standard input without echo when it is a terminal (the
// prompt then goes to standard error). False at the end of input. The local
// copy of the text is overwritten before it is freed.
bool readSecretLine(const char* prompt, QString* line);
