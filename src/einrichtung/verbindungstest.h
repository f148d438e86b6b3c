#pragma once
// The assistant's connection test of a message broker: one connect with the options the
// program would use (a clean session, no will), on a thread of its own, so the window and
// every alarm go on meanwhile; each of its waits is bounded by the connect time-out.

#include "mqtt/tmqttoptionen.h"

#include <string>

// Empty on success, else why not (German, Windows-1252). Blocks the calling thread.
std::string VerbindungVersuchen(const TMqttOptionen& Optionen);
