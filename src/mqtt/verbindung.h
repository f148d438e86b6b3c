#pragma once
// How a client of this program meets the broker, shared by the program, the check tool and the
// setup: the connect options (MQTT 3.1.1, keep-alive, the last will "offline", login, TLS) and
// the German text of a failed connect. Paho's own types: whoever includes this uses Paho
// itself and links it on its own.

#include "tmqttoptionen.h"

#include <chrono>
#include <functional>
#include <mqtt/async_client.h>
#include <string>

inline constexpr std::chrono::seconds MqttKeepAlive{30};
inline constexpr std::chrono::seconds MqttVerbindungsFrist{10};
inline constexpr const char* StatusOnline = "online";
inline constexpr const char* StatusOffline = "offline";

// For the program (Programm true): a persistent session and the will "offline" retained on
// the status topic; for a look from the check tool a clean session without a will. TlsFehler
// receives OpenSSL's text of a failed handshake (on a client thread).
mqtt::connect_options Verbindungsoptionen(const TMqttOptionen& Optionen, bool Programm,
                                          std::function<void(const std::string&)> TlsFehler);

// Why the connect failed, German, Windows-1252: the broker's refusal, no connection, TLS.
// NameFalsch: the host (UTF-8) whose certificate check failed after the TLS handshake (Paho
// checks the name silently, TlsFehler is empty then); empty when that is not the case.
std::string VerbindungsFehlerText(const mqtt::exception& E, const std::string& TlsFehler,
                                  const std::string& NameFalsch = {});

// Whether a TCP connection to Host:Port comes about within Frist: after a failed TLS connect
// it tells a broker that is not there from a certificate that does not fit.
bool TcpErreichbar(const std::string& Host, int Port, std::chrono::milliseconds Frist);
