/*
 * Turns values into JSON text and strings them together as one object. The typed adders hand their
 * finished value to Eintrag, which escapes the key and appends the pair to m_inhalt in call order,
 * without looking for duplicate keys.
 */
#include "json.h"

#include <cstdio>

std::string TJson::Zeichenkette(const std::string& Ansi)
{
    std::string json = "\"";
    for (char c : Ansi) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            // Without the cast, a signed char such as "ä" (0xE4) would be negative and pass for a
            // control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                char puffer[8];
                std::snprintf(puffer, sizeof puffer, "\\u%04x", unsigned(c));
                json += puffer;
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

TJson& TJson::Eintrag(const std::string& Schluessel, const std::string& Json)
{
    if (!m_inhalt.empty())
        m_inhalt += ", ";
    m_inhalt += Zeichenkette(Schluessel) + ": " + Json;
    return *this;
}

TJson& TJson::Text(const std::string& Schluessel, const std::string& Ansi)
{
    return Eintrag(Schluessel, Zeichenkette(Ansi));
}

TJson& TJson::Wahr(const std::string& Schluessel, bool Wert)
{
    return Eintrag(Schluessel, Wert ? "true" : "false");
}

TJson& TJson::Zahl(const std::string& Schluessel, long long Wert)
{
    return Eintrag(Schluessel, std::to_string(Wert));
}

// Json goes in unescaped, so it must be complete JSON already, such as an array.
TJson& TJson::Roh(const std::string& Schluessel, const std::string& Json)
{
    return Eintrag(Schluessel, Json);
}
