/*
 * Collects telegrams for sending from two sources, a file's lines and a built-in table of sample
 * alarms, and picks a first dispatch number from the clock. TelegrammeAusDatei reads the bytes and
 * reports characters that cannot be kept, then leaves decoding and splitting to TelegrammeAusText.
 * The sample table holds UTF-8 literals that BeispielAlarme converts to Windows-1252 records on
 * each call. The functions share no changeable state, so they can be called in any order.
 */
#include "telegramme.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "common/zeit.h"

#include <chrono>
#include <iostream>
#include <sstream>

namespace {

// An empty unit is the station's own.
struct TBeispiel {
    std::u8string_view Einheit, Stichwort, Sachverhalt, Objekt, Strasse, Gebaeude, Segment, Ort,
        Hilfesuchender, Zo;
    bool Sr;
};

// The unit of the last sample at a station whose own unit is "FF Altdorf".
constexpr std::u8string_view AndereEinheit = u8"FF Birkenau";
constexpr TBeispiel Beispiele[] = {
    {u8"", u8"F BMA", u8"Brandmeldeanlage ausgelöst", u8"Grundschule Neuhof", u8"Schulstraße 12",
     u8"Schule", u8"10-20", u8"Neuhof", u8"Hausmeister Brandt", u8"ZO 12", true},
    {u8"", u8"TH VU Y", u8"Verkehrsunfall, Person eingeklemmt", u8"PKW gegen Baum",
     u8"Lange Straße 21b", u8"", u8"21a-c", u8"Neuhof", u8"Polizei Neuhof", u8"", true},
    {u8"", u8"TH Wasser", u8"Keller unter Wasser", u8"Wohnhaus", u8"Mühlenweg 8",
     u8"Einfamilienhaus", u8"1-15", u8"Neuhof", u8"Frau Schulze", u8"", false},
    {u8"", u8"F Wald", u8"Flächenbrand am Waldrand", u8"Forst", u8"Waldweg", u8"", u8"",
     u8"Lindenhain", u8"Revierförster Lang", u8"", true},
    {u8"FF Altdorf", u8"TH1", u8"Ölspur auf der Fahrbahn", u8"", u8"Dorfstraße 4", u8"", u8"2-10",
     u8"Altdorf", u8"Polizei", u8"", false},
};

} // namespace

std::vector<std::string> TelegrammeAusDatei(const std::filesystem::path& Pfad)
{
    std::error_code fehler;
    std::string inhalt = DateiLesen(Pfad, fehler);
    if (fehler)
        throw EFOpenError(u8"Die Datei lässt sich nicht lesen: "_ansi + PfadText(Pfad));
    // This pass only serves the warnings. TelegrammeAusText gets the raw bytes and decodes them
    // itself, so text that is already converted is not decoded a second time.
    const TDateiText text = DateiText(inhalt);
    for (const TFehlzeichen& zeichen : text.Fehlzeichen)
        std::cerr << AnsiZuUtf8(FehlzeichenText(PfadText(Pfad), zeichen)) << "\n";
    auto telegramme = TelegrammeAusText(std::move(inhalt));
    // An empty file ends here, and so does one that holds nothing but blank lines.
    if (telegramme.empty())
        throw EConvertError(u8"Die Datei enthält kein Telegramm: "_ansi + PfadText(Pfad));
    return telegramme;
}

std::vector<std::string> TelegrammeAusText(std::string Inhalt)
{
    Inhalt = DateiText(Inhalt).Text;
    std::vector<std::string> telegramme;
    std::istringstream zeilen(Inhalt);
    std::string zeile;
    // Blank lines count too, so the number in the error message is the line's place in the file,
    // not the telegram's place in the result.
    for (int nummer = 1; std::getline(zeilen, zeile); ++nummer) {
        if (zeile.ends_with('\r'))
            zeile.pop_back();
        // Checked before the blank test, so a NUL raises even in a line that has no other content.
        // One such line rejects the whole text and no telegrams are returned.
        if (zeile.find('\0') != std::string::npos)
            throw EConvertError("Zeile " + std::to_string(nummer) +
                                u8" enthält ein NUL-Byte, das das Telegramm teilen würde"_ansi);
        // Trim only decides whether the line counts; the line itself is kept with its leading and
        // trailing blanks.
        if (!Trim(zeile).empty())
            telegramme.push_back(zeile);
    }
    return telegramme;
}

std::vector<TDepesche> BeispielAlarme(const std::string& EigeneEinheit)
{
    std::vector<TDepesche> alarme;
    for (const TBeispiel& b : Beispiele) {
        TDepesche d;
        d.Einheit = b.Einheit.empty() ? EigeneEinheit : Utf8ZuAnsi(b.Einheit);
        // Keeps the last sample foreign to every station: with EigeneEinheit "FF Neuhof" it stays
        // "FF Altdorf", with "FF Altdorf" it becomes "FF Birkenau". The comparison is made after
        // conversion because EigeneEinheit is Windows-1252.
        if (!b.Einheit.empty() && d.Einheit == EigeneEinheit)
            d.Einheit = Utf8ZuAnsi(AndereEinheit);
        d.Stichwort = Utf8ZuAnsi(b.Stichwort);
        d.Sachverhalt = Utf8ZuAnsi(b.Sachverhalt);
        d.Einsatzobjekt = Utf8ZuAnsi(b.Objekt);
        d.Strasse = Utf8ZuAnsi(b.Strasse);
        d.Gebaeudeart = Utf8ZuAnsi(b.Gebaeude);
        d.Segment = Utf8ZuAnsi(b.Segment);
        d.Ort = Utf8ZuAnsi(b.Ort);
        d.Hilfesuchender = Utf8ZuAnsi(b.Hilfesuchender);
        d.ZoObjekt = Utf8ZuAnsi(b.Zo);
        d.Sonderrechte = b.Sr;
        alarme.push_back(std::move(d));
    }
    return alarme;
}

std::uint32_t StartNummer()
{
    // Seconds since the start of 2020: larger at every run, below 2^31 until 2088.
    constexpr std::int64_t Beginn2020 = 1577836800;
    const auto jetzt = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // A clock set before 2020 gives a negative difference, which the lower bound turns into 1. One
    // day after the start, 1577923200 - 1577836800 gives 86400.
    return std::uint32_t(std::max<std::int64_t>(1, jetzt - Beginn2020));
}
