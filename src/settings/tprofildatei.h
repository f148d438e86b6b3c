#pragma once
// A Windows-style profile (INI) file, read and written the way the Windows profile
// functions do: section and key names without regard to case, the value after the first
// "=", the first of duplicate keys wins, and every write goes to the disk at once. Lines the
// program does not know (other sections and keys, comments, blank lines) keep their bytes.
// Text is Windows-1252 inside; the file may be Windows-1252 or UTF-8 (see DateiText) and is
// written back in the encoding it was read in, lines left untouched byte for byte. New lines
// end in CR LF.

#include "common/text.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TProfilDatei {
public:
    // Reads the file now; a file that does not exist is empty and is not created by reading.
    explicit TProfilDatei(std::filesystem::path Pfad);

    const std::filesystem::path& Pfad() const { return m_pfad; }
    // Whether the file was read; a missing one reads as empty and counts as read.
    bool Gelesen() const { return m_lesefehler == 0; }
    // The encoding the file was read in, and the characters of a UTF-8 file that Windows-1252
    // lacks (read as "?"). A missing file counts as Windows-1252.
    TKodierung Kodierung() const { return m_kodierung; }
    const std::vector<TFehlzeichen>& Fehlzeichen() const { return m_fehlzeichen; }

    // The value of the key, or none when the section or the key is missing. A file that
    // exists but cannot be read raises EFOpenError.
    std::optional<std::string> Wert(std::string_view Abschnitt, std::string_view Schluessel) const;
    std::string LiesText(std::string_view Abschnitt, std::string_view Schluessel,
                         const std::string& Vorgabe) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the fallback.
    std::int32_t LiesZahl(std::string_view Abschnitt, std::string_view Schluessel,
                          std::int32_t Vorgabe) const;
    // The value as LiesZahl reads it; none when the key is missing or its value is no number.
    std::optional<std::int32_t> Zahl(std::string_view Abschnitt, std::string_view Schluessel) const;
    // Any integer other than 0 is true.
    bool LiesSchalter(std::string_view Abschnitt, std::string_view Schluessel, bool Vorgabe) const;

    // Where the key that Wert reads stands: its line, counted from 1; 0 when it is missing.
    // Raises like Wert.
    int Zeile(std::string_view Abschnitt, std::string_view Schluessel) const;
    struct TSchluesselZeile {
        std::string Name; // as the file spells it
        int Zeile = 0;    // counted from 1
    };
    // The keys of the section that Wert reads (the first of that name), in file order. Raises
    // like Wert.
    std::vector<TSchluesselZeile> SchluesselZeilen(std::string_view Abschnitt) const;
    // Every section header, repeated ones included, in file order. Raises like Wert.
    std::vector<TSchluesselZeile> Abschnitte() const;

    // Each of these writes the whole file at once; failing, it raises EIniFileException
    // "In %s kann nicht geschrieben werden" and the file stays as it was.
    void SchreibeText(std::string_view Abschnitt, std::string_view Schluessel,
                      std::string_view Wert);
    void SchreibeZahl(std::string_view Abschnitt, std::string_view Schluessel, std::int32_t Wert);
    void SchreibeSchalter(std::string_view Abschnitt, std::string_view Schluessel, bool Wert);
    // Removes the section's header and every line up to the next section, for every section
    // of that name.
    void LoescheAbschnitt(std::string_view Abschnitt);

private:
    struct TZeile {
        std::string Text;               // without the line end
        std::string Ende;               // "\r\n", "\n", or empty on a last line without one
        std::optional<std::string> Roh; // the file's bytes of a UTF-8 line not changed since
    };
    struct TBereich {
        std::size_t Kopf = 0; // the header line
        std::size_t Ende = 0; // the next header, or the end of the file
    };

    void Einlesen();
    void LesefehlerMelden() const; // raises EFOpenError for a file that could not be read
    std::optional<TBereich> FindeAbschnitt(std::string_view Abschnitt) const;
    std::optional<std::size_t> FindeSchluessel(const TBereich& Bereich,
                                               std::string_view Schluessel) const;
    void Einfuegen(std::size_t Position, std::string Text);
    void Zurueckschreiben();
    [[noreturn]] void SchreibFehler() const;

    std::filesystem::path m_pfad;
    std::vector<TZeile> m_zeilen;
    int m_lesefehler = 0; // errno of a file that exists and could not be read
    TKodierung m_kodierung = TKodierung::Windows1252;
    std::vector<TFehlzeichen> m_fehlzeichen;
};
