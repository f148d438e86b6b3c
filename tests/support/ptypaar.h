#pragma once
// Pseudo-terminals standing in for serial lines: a pair made raw from the start, and writing
// and reading on its master side.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// Opens a pty pair in raw mode (nothing echoed, no line editing, NUL and CR as they are),
// both ends close-on-exec, so that no program the test starts holds them, and the master
// non-blocking; returns the terminal side's path.
std::string RohePtyOeffnen(int& Master, int& Terminal);

// What comes on the master side within Frist: until Anzahl bytes are there or the time is
// up. A terminal side that nobody holds for a moment does not end the wait.
std::string PtyLesen(int Master, std::size_t Anzahl, std::chrono::milliseconds Frist);

// Writes all bytes to the master, calling Warten whenever the terminal is full (a program
// busy with an evaluation reads nothing for a while); the bytes written, fewer when a write
// failed or Warten gave up by returning false.
std::size_t PtySchreiben(int Master, const std::string& Bytes, const std::function<bool()>& Warten);
