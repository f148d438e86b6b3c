/*
 * Turns a reference file into lines: the whole file is converted first, unconvertible characters
 * are reported if a TMelder is given, and only then is the text split.
 */
#include "textdatei.h"

#include "common/datei.h"
#include "common/melder.h"
#include "common/text.h"

std::vector<std::string> InZeilen(const std::string& Inhalt)
{
    std::vector<std::string> zeilen;
    std::size_t anfang = 0;
    // A text that ends in a line end gives no extra empty line, while an empty line inside counts:
    // "a\r\n\r\nb\n" gives "a", "" and "b".
    while (anfang < Inhalt.size()) {
        std::size_t ende = Inhalt.find('\n', anfang);
        const std::size_t naechste = ende == std::string::npos ? Inhalt.size() : ende + 1;
        if (ende == std::string::npos)
            ende = Inhalt.size();
        // A CR before the LF belongs to the line end; so does one that ends the file.
        if (ende > anfang && Inhalt[ende - 1] == '\r')
            --ende;
        zeilen.push_back(Inhalt.substr(anfang, ende - anfang));
        anfang = naechste;
    }
    return zeilen;
}

std::vector<std::string> TextZeilenLesen(const std::filesystem::path& Datei, TMelder* Melder)
{
    const TDateiText text = DateiText(DateiLesen(Datei));
    if (Melder)
        for (const TFehlzeichen& zeichen : text.Fehlzeichen)
            Melder->Melden(FehlzeichenText(PfadText(Datei.filename()), zeichen));
    return InZeilen(text.Text);
}
