/*
 * Keeps timed entries in a queue and renders them as text. Bytes cuts data into line-sized pieces,
 * Ereignis adds its text whole; both go through Anfuegen, which books the entry's cost in
 * m_groesse and lets Kuerzen drop from the front. Text only reads the queue, so entries stay until
 * Leeren.
 */
#include "tcomprotokoll.h"

#include <cstdio>

namespace {

const char* ArtText(TComProtokoll::TArt Art)
{
    switch (Art) {
    case TComProtokoll::TArt::Empfangen:
        return "Empfangen";
    case TComProtokoll::TArt::Gesendet:
        return "Gesendet ";
    case TComProtokoll::TArt::Ereignis:
        break;
    }
    return "Ereignis ";
}

// The bytes in hexadecimal, padded to a full line, then as characters; control characters
// show as ".".
std::string BytesText(const std::string& Daten)
{
    std::string hex;
    std::string zeichen;
    for (const char c : Daten) {
        char puffer[4];
        // Where char is signed, 0xE4 without the inner cast would widen to FFFFFFE4 and be cut to
        // fit the buffer.
        std::snprintf(puffer, sizeof puffer, "%02X ", unsigned(static_cast<unsigned char>(c)));
        hex += puffer;
        const auto u = static_cast<unsigned char>(c);
        zeichen += (u >= 0x20 && u != 0x7F && (u < 0x80 || u >= 0xA0)) ? c : '.';
    }
    // Three columns per byte: 5 bytes give 15, padded with 33 blanks to 48.
    hex.resize(TComProtokoll::ZeilenBytes * 3, ' ');
    return hex + " " + zeichen;
}

} // namespace

std::string ProtokollZeit(TDateTime Zeit)
{
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", DekodiereZeit(Zeit).Millisekunde);
    return DatumUhrzeit(Zeit) + ms;
}

void TComProtokoll::SetzeGrenze(std::size_t Bytes)
{
    m_grenze = Bytes;
    Kuerzen();
}

void TComProtokoll::Bytes(TArt Art, const std::string& Daten, TDateTime Zeit)
{
    for (std::size_t i = 0; i < Daten.size(); i += ZeilenBytes)
        Anfuegen({Zeit, Art, Daten.substr(i, ZeilenBytes)});
}

void TComProtokoll::Ereignis(const std::string& Text, TDateTime Zeit)
{
    Anfuegen({Zeit, TArt::Ereignis, Text});
}

void TComProtokoll::Leeren()
{
    m_eintraege.clear();
    m_groesse = 0;
}

std::string TComProtokoll::Text(const std::string& Kopf) const
{
    std::string text = Kopf;
    const TEintrag* vorher = nullptr;
    for (const TEintrag& e : m_eintraege) {
        // Measured from the previous entry, not the block's first: entries at 0, 40 and 80 ms stay
        // together.
        if (vorher && e.Zeit - vorher->Zeit > BlockAbstand)
            text += "\r\n";
        vorher = &e;
        text += ProtokollZeit(e.Zeit) + "  " + ArtText(e.Art) + "  ";
        text += e.Art == TArt::Ereignis ? e.Daten : BytesText(e.Daten);
        text += "\r\n";
    }
    return text;
}

void TComProtokoll::Anfuegen(TEintrag Eintrag)
{
    m_groesse += Eintrag.Daten.size() + EintragKosten;
    m_eintraege.push_back(std::move(Eintrag));
    Kuerzen();
}

void TComProtokoll::Kuerzen()
{
    // An entry costing more than the limit goes too, so a limit of 0 keeps nothing.
    while (!m_eintraege.empty() && m_groesse > m_grenze) {
        m_groesse -= m_eintraege.front().Daten.size() + EintragKosten;
        m_eintraege.pop_front();
    }
}
