#pragma once
// Pseudo-terminals standing in for serial lines: a pair made raw from the start, and reading
// what the program sent on its master side.

#include <chrono>
#include <cstddef>
#include <string>

// Opens a pty pair in raw mode (nothing echoed, no line editing, NUL and CR as they are),
// both ends close-on-exec, so that no program the test starts holds them, and the master
// non-blocking; returns the terminal side's path.
std::string RohePtyOeffnen(int& Master, int& Terminal);

// What comes on the master side within Frist: until Anzahl bytes are there or the time is
// up. A terminal side that nobody holds for a moment does not end the wait.
std::string PtyLesen(int Master, std::size_t Anzahl, std::chrono::milliseconds Frist);
