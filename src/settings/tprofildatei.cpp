/*
 * Holds an ini file as a list of lines and changes only the lines a write concerns, so that
 * comments, unknown keys, order and line ends survive. Reading goes from the section's range to
 * the key's line and splits that line anew each time; nothing is cached beside the lines. Every
 * change goes straight to disk by replacing the whole file, and if that fails the lines are read
 * again from disk. An error of reading is kept in m_lesefehler, and later lookups and writes raise
 * because of it.
 */
#include "tprofildatei.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "common/zahl.h"

#include <cerrno>

namespace {

// For lines added here; lines that were read keep the end they came with.
constexpr const char* ZeilenEnde = "\r\n";

// The name of a section header "[Name]", or none for any other line.
std::optional<std::string> AbschnittsName(std::string_view Zeile)
{
    // Text behind the "]" is ignored: "[ QMX ] x" gives "QMX". "[]" is a header with an empty name
    // and still ends the section before it.
    const std::string text = Trim(Zeile);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const auto ende = text.find(']');
    if (ende == std::string::npos)
        return std::nullopt;
    return Trim(std::string_view(text).substr(1, ende - 1));
}

struct TEintrag {
    std::string Schluessel;
    std::string Wert;
};

// Key and value of a line "Schluessel=Wert"; none for headers, comments, blank lines and
// lines without "=".
std::optional<TEintrag> Eintrag(std::string_view Zeile)
{
    const std::string text = Trim(Zeile);
    // The header test comes before the search for "=", so "[a]=b" is a header and not a key.
    if (text.empty() || text.front() == ';' || AbschnittsName(text))
        return std::nullopt;
    const auto gleich = text.find('=');
    if (gleich == std::string::npos)
        return std::nullopt;
    const std::string_view sicht(text);
    // Only the first "=" separates, so a value may contain more of them: "0=2=1" has the key "0"
    // and the value "2=1".
    return TEintrag{Trim(sicht.substr(0, gleich)), Trim(sicht.substr(gleich + 1))};
}

// A line break inside a value would turn the rest of it into lines of their own.
std::string EineZeile(std::string_view Wert)
{
    // Each character is replaced on its own, so a "\r\n" becomes two blanks.
    std::string text(Wert);
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

// Does not raise when the file cannot be read; the first lookup or write does.
TProfilDatei::TProfilDatei(std::filesystem::path Pfad) : m_pfad(std::move(Pfad))
{
    Einlesen();
}

namespace {

// A line and its line end kept apart; Ende is empty only for a last line without a break.
struct TRohZeile {
    std::string Text;
    std::string Ende;
};

// Joining Text and Ende of all the lines gives the input back byte for byte. "a\r\nb" gives "a"
// with "\r\n" and "b" with none; a break at the very end adds no empty line.
std::vector<TRohZeile> Zeilen(const std::string& Inhalt)
{
    std::vector<TRohZeile> zeilen;
    std::size_t anfang = 0;
    while (anfang < Inhalt.size()) {
        const auto lf = Inhalt.find('\n', anfang);
        if (lf == std::string::npos) {
            zeilen.push_back({Inhalt.substr(anfang), ""});
            break;
        }
        // The first condition keeps the look back inside the current line; for a file that starts
        // with "\n", lf - 1 would wrap around.
        const bool cr = lf > anfang && Inhalt[lf - 1] == '\r';
        // cr counts as 1 in the length: for "ab\r\n" lf is 3, and 3 - 0 - 1 leaves the two
        // characters of the text.
        zeilen.push_back({Inhalt.substr(anfang, lf - anfang - cr), cr ? "\r\n" : "\n"});
        anfang = lf + 1;
    }
    return zeilen;
}

} // namespace

// Appends to m_zeilen without clearing it, so a caller that reads again has to empty it first.
void TProfilDatei::Einlesen()
{
    std::error_code fehler;
    const std::string inhalt = DateiLesen(m_pfad, fehler);
    // Set before the error check, so a file that does not exist yet is created in Windows-1252 by
    // the first write.
    m_kodierung = TKodierung::Windows1252;
    m_fehlzeichen.clear();
    if (fehler) {
        // Any other error must not pass for an empty file: the settings would silently be
        // defaults, and a write would replace the content that could not be read.
        if (fehler.value() != ENOENT && fehler.value() != ENOTDIR) // a missing file reads as empty
            m_lesefehler = fehler.value();
        return;
    }
    TDateiText text = DateiText(inhalt);
    m_kodierung = text.Kodierung;
    m_fehlzeichen = std::move(text.Fehlzeichen);
    // A line break is one byte in either encoding, so the lines of the bytes and of the text
    // pair up one to one.
    const std::vector<TRohZeile> roh =
        m_kodierung == TKodierung::Windows1252
            ? std::vector<TRohZeile>()
            : Zeilen(inhalt.substr(m_kodierung == TKodierung::Utf8MitBom ? 3 : 0));
    const std::vector<TRohZeile> zeilen = Zeilen(text.Text);
    // The raw lines start behind the three bytes of the mark, which Zurueckschreiben puts back
    // itself.
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        m_zeilen.push_back({zeilen[i].Text, zeilen[i].Ende, std::nullopt});
        // roh is empty for a Windows-1252 file; its lines have no Roh and are encoded from Text
        // when written.
        if (i < roh.size())
            m_zeilen.back().Roh = roh[i].Text;
    }
}

// Gives the header's index and the index behind the section's last line, which is the next header
// or the end: a header at 0, keys at 1 and 2 and a header at 3 give 0 and 3. With two sections of
// one name the first counts.
std::optional<TProfilDatei::TBereich> TProfilDatei::FindeAbschnitt(std::string_view Abschnitt) const
{
    for (std::size_t i = 0; i < m_zeilen.size(); ++i) {
        const auto name = AbschnittsName(m_zeilen[i].Text);
        if (!name || !GleichOhneAnsiFall(*name, Abschnitt))
            continue;
        std::size_t ende = i + 1;
        while (ende < m_zeilen.size() && !AbschnittsName(m_zeilen[ende].Text))
            ++ende;
        return TBereich{i, ende};
    }
    return std::nullopt;
}

// The first of several equal keys wins. The result is an index into m_zeilen from 0, while Zeile
// counts from 1.
std::optional<std::size_t> TProfilDatei::FindeSchluessel(const TBereich& Bereich,
                                                         std::string_view Schluessel) const
{
    for (std::size_t i = Bereich.Kopf + 1; i < Bereich.Ende; ++i) {
        const auto eintrag = Eintrag(m_zeilen[i].Text);
        if (eintrag && GleichOhneAnsiFall(eintrag->Schluessel, Schluessel))
            return i;
    }
    return std::nullopt;
}

void TProfilDatei::LesefehlerMelden() const
{
    if (m_lesefehler)
        throw EFOpenError("Datei " + PfadText(m_pfad) + u8" kann nicht geöffnet werden. "_ansi +
                          SystemGrund(m_lesefehler));
}

// None means the key is missing; a key with nothing behind its "=" gives an empty text.
std::optional<std::string> TProfilDatei::Wert(std::string_view Abschnitt,
                                              std::string_view Schluessel) const
{
    const int zeile = Zeile(Abschnitt, Schluessel);
    if (zeile == 0)
        return std::nullopt;
    // The dereference holds because FindeSchluessel returns only lines that Eintrag could split.
    // Zeile counts from 1, hence the - 1.
    return Eintrag(m_zeilen[std::size_t(zeile - 1)].Text)->Wert;
}

// Counts as an editor does, from 1, which leaves 0 free for "not found".
int TProfilDatei::Zeile(std::string_view Abschnitt, std::string_view Schluessel) const
{
    LesefehlerMelden();
    const auto bereich = FindeAbschnitt(Abschnitt);
    if (!bereich)
        return 0;
    const auto zeile = FindeSchluessel(*bereich, Schluessel);
    return zeile ? int(*zeile) + 1 : 0;
}

// Lists repeated keys one by one, although Wert takes only the first. A second section of the same
// name is not looked at.
std::vector<TProfilDatei::TSchluesselZeile>
TProfilDatei::SchluesselZeilen(std::string_view Abschnitt) const
{
    LesefehlerMelden();
    std::vector<TSchluesselZeile> schluessel;
    if (const auto bereich = FindeAbschnitt(Abschnitt))
        for (std::size_t i = bereich->Kopf + 1; i < bereich->Ende; ++i)
            if (const auto eintrag = Eintrag(m_zeilen[i].Text))
                schluessel.push_back({eintrag->Schluessel, int(i) + 1});
    return schluessel;
}

// In the order of the file, with repeated names included, so a caller can notice duplicates.
std::vector<TProfilDatei::TSchluesselZeile> TProfilDatei::Abschnitte() const
{
    LesefehlerMelden();
    std::vector<TSchluesselZeile> abschnitte;
    for (std::size_t i = 0; i < m_zeilen.size(); ++i)
        if (const auto name = AbschnittsName(m_zeilen[i].Text))
            abschnitte.push_back({std::string(*name), int(i) + 1});
    return abschnitte;
}

// Vorgabe stands in only for a missing key; an empty value is returned as empty.
std::string TProfilDatei::LiesText(std::string_view Abschnitt, std::string_view Schluessel,
                                   const std::string& Vorgabe) const
{
    return Wert(Abschnitt, Schluessel).value_or(Vorgabe);
}

std::int32_t TProfilDatei::LiesZahl(std::string_view Abschnitt, std::string_view Schluessel,
                                    std::int32_t Vorgabe) const
{
    return Zahl(Abschnitt, Schluessel).value_or(Vorgabe);
}

// None both for a missing key and for a value that is no integer; a caller who must tell them
// apart asks Wert.
std::optional<std::int32_t> TProfilDatei::Zahl(std::string_view Abschnitt,
                                               std::string_view Schluessel) const
{
    const auto text = Wert(Abschnitt, Schluessel);
    return text ? TextZuInt32(*text) : std::nullopt;
}

// Any integer but 0 is on, so 2 and -1 are too. A word such as "ja" is no integer and gives
// Vorgabe.
bool TProfilDatei::LiesSchalter(std::string_view Abschnitt, std::string_view Schluessel,
                                bool Vorgabe) const
{
    return LiesZahl(Abschnitt, Schluessel, Vorgabe ? 1 : 0) != 0;
}

void TProfilDatei::Einfuegen(std::size_t Position, std::string Text)
{
    // The line before gets the line end a last line may lack.
    if (Position > 0 && m_zeilen[Position - 1].Ende.empty())
        m_zeilen[Position - 1].Ende = ZeilenEnde;
    // Shifts every later line, so a TBereich found before is stale afterwards.
    m_zeilen.insert(m_zeilen.begin() + std::ptrdiff_t(Position),
                    {std::move(Text), ZeilenEnde, std::nullopt});
}

void TProfilDatei::SchreibeText(std::string_view Abschnitt, std::string_view Schluessel,
                                std::string_view Wert)
{
    // After a failed read m_zeilen is empty, and writing it out would erase the file.
    if (m_lesefehler)
        SchreibFehler();
    const std::string wert = EineZeile(Wert);
    const auto bereich = FindeAbschnitt(Abschnitt);
    if (!bereich) {
        // The header goes first; size() is evaluated again for the key, which therefore lands
        // behind it.
        Einfuegen(m_zeilen.size(), "[" + std::string(Abschnitt) + "]");
        Einfuegen(m_zeilen.size(), std::string(Schluessel) + "=" + wert);
    } else if (const auto zeile = FindeSchluessel(*bereich, Schluessel)) {
        // The key keeps its spelling and the line its line end.
        // A line that stays as it was keeps its bytes, a character Windows-1252 lacks included.
        std::string neu = Eintrag(m_zeilen[*zeile].Text)->Schluessel + "=" + wert;
        // The whole line is compared, so "Baud = 9600" becomes "Baud=9600" even when the value is
        // the same.
        if (neu != m_zeilen[*zeile].Text) {
            m_zeilen[*zeile].Text = std::move(neu);
            // Zurueckschreiben prefers Roh to Text, so a Roh left here would write the old value
            // back.
            m_zeilen[*zeile].Roh.reset();
        }
    } else {
        // After the section's last key, so blank lines and comments before the next
        // section stay where they are.
        std::size_t position = bereich->Kopf + 1;
        // With the header at 4, keys at 5 and 6, a blank line at 7 and the next header at 8,
        // position ends at 7. In a section without keys it stays right behind the header.
        for (std::size_t i = position; i < bereich->Ende; ++i)
            if (Eintrag(m_zeilen[i].Text))
                position = i + 1;
        Einfuegen(position, std::string(Schluessel) + "=" + wert);
    }
    Zurueckschreiben();
}

void TProfilDatei::SchreibeZahl(std::string_view Abschnitt, std::string_view Schluessel,
                                std::int32_t Wert)
{
    SchreibeText(Abschnitt, Schluessel, std::to_string(Wert));
}

void TProfilDatei::SchreibeSchalter(std::string_view Abschnitt, std::string_view Schluessel,
                                    bool Wert)
{
    SchreibeText(Abschnitt, Schluessel, Wert ? "1" : "0");
}

void TProfilDatei::LoescheAbschnitt(std::string_view Abschnitt)
{
    if (m_lesefehler)
        SchreibFehler();
    bool geaendert = false;
    // Removes every section of the name, since a second one left standing would become the one
    // that is found. The range is looked up anew each time because erase shifts the lines.
    // Comments inside the section go with it.
    while (const auto bereich = FindeAbschnitt(Abschnitt)) {
        m_zeilen.erase(m_zeilen.begin() + std::ptrdiff_t(bereich->Kopf),
                       m_zeilen.begin() + std::ptrdiff_t(bereich->Ende));
        geaendert = true;
    }
    // When no such section exists, the file is left alone.
    if (geaendert)
        Zurueckschreiben();
}

void TProfilDatei::Zurueckschreiben()
{
    // The mark once at the start, each line in the file's encoding.
    const bool bom = m_kodierung == TKodierung::Utf8MitBom;
    // Lines are encoded without the mark, which would otherwise be repeated in front of each one.
    const TKodierung zeilen = bom ? TKodierung::Utf8 : m_kodierung;
    // Encoding an empty text yields just the mark, or nothing for the other encodings.
    std::string inhalt = DateiBytes("", m_kodierung);
    // Roh goes out unchanged, which preserves characters that Text cannot hold.
    for (const auto& zeile : m_zeilen)
        inhalt += (zeile.Roh ? *zeile.Roh : DateiBytes(zeile.Text, zeilen)) + zeile.Ende;
    std::error_code fehler;
    DateiErsetzen(m_pfad, inhalt, fehler);
    if (fehler) {
        // Memory follows the disk, so a later write does not carry this change along.
        m_zeilen.clear();
        // Runs before the exception, so a caller that catches it finds the state of the file and
        // not the rejected change.
        Einlesen();
        SchreibFehler();
    }
}

// Always throws. Callers rely on that: nothing behind their call guards against continuing.
void TProfilDatei::SchreibFehler() const
{
    throw EIniFileException("In " + PfadText(m_pfad) + " kann nicht geschrieben werden");
}
