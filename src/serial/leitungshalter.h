#pragma once
// Who holds a serial device, as far as the system tells: the pid in the lock file that Qt
// SerialPort (like other UUCP-style programs) keeps in the lock directory while a line is
// open, or else a process that has the device among its open files.

#include <string>

// "Prozess 1234 (melvorad)"; empty when nothing tells.
std::string LeitungsHalter(const std::string& Geraetepfad);
