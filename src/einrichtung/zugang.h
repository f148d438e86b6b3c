#pragma once
// The monitor's access token and the QR code of its address, for the set-up assistant.

#include <QImage>
#include <QString>
#include <string>

// Länge characters of letters and digits from the system's random source (getrandom), each
// drawn evenly; at least 24 of them. Raises EInOutError when the source gives nothing.
std::string ZugangErzeugen(std::size_t Laenge = 32);

// The text as a QR code (libqrencode), black modules on white with a quiet zone of four, each
// module Punkt pixels; a null image when the text does not fit a code.
QImage QrBild(const QString& Text, int Punkt = 6);
