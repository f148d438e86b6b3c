/*
 * Turns the journal's records into checksummed text lines and builds the state of open alarms back
 * from them. For writing, a record function makes the content and Zeile adds checksum and line
 * end. For reading, Zerlegen has Kopf judge the header, then passes each line through Pruefen to
 * TStand::Anwenden, which changes the state. AlsDatei writes a state as lines that Zerlegen reads
 * back. Text fields are masked, so a blank only ever separates fields and a line feed only ever
 * ends a line.
 */
#include "journalformat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace journal {

namespace {

// One entry per byte value, computed at compile time with the bit-reversed polynomial, so Crc32
// takes a whole byte per step instead of eight single bits.
constexpr std::array<std::uint32_t, 256> CrcTafel = [] {
    std::array<std::uint32_t, 256> tafel{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tafel[i] = c;
    }
    return tafel;
}();

// CRC-32 as zlib and PNG compute it.
std::uint32_t Crc32(std::string_view Daten)
{
    // Starting from all ones makes leading zero bytes change the result; with the final inversion,
    // an empty text gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : Daten)
        c = CrcTafel[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

constexpr char Ziffern[] = "0123456789ABCDEF";

std::string Hex8(std::uint32_t Wert)
{
    // Filled from the right and always eight digits wide, 0x1A2B giving "00001A2B"; Pruefen finds
    // the checksum by that fixed width.
    std::string hex(8, '0');
    for (int i = 7; i >= 0; --i, Wert >>= 4)
        hex[i] = Ziffern[Wert & 0xF];
    return hex;
}

// Any byte survives, a blank and a line's end included; a field is never empty but for an
// empty text.
std::string Maskieren(std::string_view Text)
{
    std::string aus;
    // Read as unsigned, so bytes from 0x80 on fail the range test and index Ziffern correctly. The
    // percent sign is masked too, or it could not be told from an escape: "a b%" becomes
    // "a%20b%25".
    for (unsigned char b : Text) {
        if (b > 0x20 && b < 0x7F && b != '%') {
            aus += char(b);
        } else {
            aus += '%';
            aus += Ziffern[b >> 4];
            aus += Ziffern[b & 0xF];
        }
    }
    return aus;
}

// Takes capital digits only, the ones Maskieren writes; anything else gives -1 and makes the field
// invalid.
int HexWert(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes Maskieren. On failure Text may hold the part decoded so far, so callers decode into a
// local object and drop it.
bool Demaskieren(std::string_view Feld, std::string& Text)
{
    Text.clear();
    for (std::size_t i = 0; i < Feld.size(); ++i) {
        if (Feld[i] != '%') {
            Text += Feld[i];
            continue;
        }
        // Both digits must lie inside the field: "%2" at the end fails here instead of being read
        // past the end.
        if (i + 2 >= Feld.size())
            return false;
        const int hoch = HexWert(Feld[i + 1]), tief = HexWert(Feld[i + 2]);
        if (hoch < 0 || tief < 0)
            return false;
        Text += char(hoch * 16 + tief);
        i += 2;
    }
    return true;
}

std::int64_t Nanosekunden(TJournalAlarm::time_point Zeit)
{
    // The unit is fixed to nanoseconds, so the file does not depend on the tick of the system
    // clock; Zeitpunkt converts back to the clock's own duration.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Zeit.time_since_epoch()).count();
}

template <class T> bool Zahl(std::string_view Feld, T& Wert)
{
    if (Feld.empty())
        return false;
    // The number must fill the whole field: "12x" stops before the end and fails, as does a value
    // too large for T. Wert may be changed even on failure, as "12x" leaves 12 in it.
    const auto [ende, fehler] = std::from_chars(Feld.data(), Feld.data() + Feld.size(), Wert);
    return fehler == std::errc() && ende == Feld.data() + Feld.size();
}

bool Zeitpunkt(std::string_view Feld, TJournalAlarm::time_point& Zeit)
{
    std::int64_t ns = 0;
    if (!Zahl(Feld, ns))
        return false;
    Zeit =
        TJournalAlarm::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(ns)));
    return true;
}

bool Schalter(std::string_view Feld, bool& Wert)
{
    if (Feld != "0" && Feld != "1")
        return false;
    Wert = Feld == "1";
    return true;
}

// Split at every blank: an empty text stays an empty field.
std::vector<std::string_view> Felder(std::string_view Inhalt)
{
    // The views point into Inhalt and last only as long as its buffer. There is at least one
    // field, even for an empty line, so f[0] can be read without a check; "A  B" gives "A", "" and
    // "B".
    std::vector<std::string_view> felder;
    for (;;) {
        const std::size_t blank = Inhalt.find(' ');
        felder.push_back(Inhalt.substr(0, blank));
        if (blank == std::string_view::npos)
            return felder;
        Inhalt.remove_prefix(blank + 1);
    }
}

template <class... T> std::string Verbinden(const T&... Teile)
{
    // Each part brings a blank and the last one is taken off again, so at least one part is
    // needed. An empty last part leaves a trailing blank, from which Felder gets the empty field
    // back.
    std::string aus;
    ((aus += Teile, aus += ' '), ...);
    aus.pop_back();
    return aus;
}

std::string Text(std::uint64_t Wert)
{
    return std::to_string(Wert);
}

std::string Text(double Wert)
{
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale; that fits easily into 32 characters.
    char puffer[32];
    const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, Wert);
    return std::string(puffer, ende);
}

// The line's content when its checksum holds; none else.
bool Pruefen(std::string_view Zeile, std::string_view& Inhalt)
{
    // A blank and eight digits make nine characters, and the content needs at least one more.
    if (Zeile.size() < 10 || Zeile[Zeile.size() - 9] != ' ')
        return false;
    Inhalt = Zeile.substr(0, Zeile.size() - 9);
    return Hex8(Crc32(Inhalt)) == Zeile.substr(Zeile.size() - 8);
}

// Finds the job by its number or appends it. The reference holds only until the next job is
// appended, as the vector may move.
TJournalAlarm::TJob& Job(TJournalAlarm& A, int Nummer)
{
    const auto job = std::find_if(A.Jobs.begin(), A.Jobs.end(),
                                  [&](const TJournalAlarm::TJob& j) { return j.Nummer == Nummer; });
    if (job != A.Jobs.end())
        return *job;
    A.Jobs.push_back({});
    A.Jobs.back().Nummer = Nummer;
    return A.Jobs.back();
}

} // namespace

// The order of the seven fields is the one Anwenden reads as f[0] to f[6]; change both together,
// with a new Version, or existing journals are misread.
std::string Alarm(const TJournalAlarm& A)
{
    return Verbinden(std::string("ALARM"), Text(A.Id), std::to_string(Nanosekunden(A.Angenommen)),
                     Text(A.Zeitpunkt), std::string(A.Erneut ? "1" : "0"),
                     std::string(A.VonHand ? "1" : "0"), Maskieren(A.Telegramm));
}

std::string Befehl(std::uint64_t Id)
{
    return "BEFEHL " + Text(Id);
}

std::string JobBegonnen(std::uint64_t Id, int Nummer, const std::string& Queue,
                        TJournalAlarm::time_point Wann)
{
    return Verbinden(std::string("JOB"), Text(Id), std::to_string(Nummer),
                     std::to_string(Nanosekunden(Wann)), Maskieren(Queue));
}

std::string JobUebergeben(std::uint64_t Id, int Nummer)
{
    return "UEBERGEBEN " + Text(Id) + " " + std::to_string(Nummer);
}

std::string JobAufgegeben(std::uint64_t Id, int Nummer)
{
    return "AUFGEGEBEN " + Text(Id) + " " + std::to_string(Nummer);
}

std::string Archiviert(std::uint64_t Id)
{
    return "ARCHIVIERT " + Text(Id);
}

std::string Erledigt(std::uint64_t Id)
{
    return "ERLEDIGT " + Text(Id);
}

std::string Zeile(std::string_view Inhalt)
{
    std::string zeile(Inhalt);
    zeile += ' ';
    zeile += Hex8(Crc32(Inhalt));
    zeile += '\n';
    return zeile;
}

// Fields are parsed into locals first, so a refused record leaves the state as it was. A
// well-formed record for an id that is not open returns true without effect, so Zerlegen does not
// count it as damage.
bool TStand::Anwenden(std::string_view Inhalt)
{
    const std::vector<std::string_view> f = Felder(Inhalt);
    std::uint64_t id = 0;
    if (f.size() < 2 || !Zahl(f[1], id) || id == 0)
        return false;
    if (f[0] == "ALARM") {
        TJournalAlarm a;
        a.Id = id;
        if (f.size() != 7 || !Zeitpunkt(f[2], a.Angenommen) || !Zahl(f[3], a.Zeitpunkt) ||
            !Schalter(f[4], a.Erneut) || !Schalter(f[5], a.VonHand) ||
            !Demaskieren(f[6], a.Telegramm))
            return false;
        // A second ALARM line for an open id replaces the alarm along with its recorded progress.
        Offen[id] = std::move(a);
        // The next id only grows: at 5, an alarm 7 raises it to 8, while an alarm 3 leaves it at
        // 5.
        NaechsteId = std::max(NaechsteId, id + 1);
        return true;
    }
    const auto alarm = Offen.find(id);
    TJournalAlarm* a = alarm == Offen.end() ? nullptr : &alarm->second;
    int nummer = 0;
    if (f[0] == "JOB") {
        TJournalAlarm::TJob job;
        if (f.size() != 5 || !Zahl(f[2], nummer) || !Zeitpunkt(f[3], job.Begonnen) ||
            !Demaskieren(f[4], job.Queue))
            return false;
        if (a) {
            // A repeated JOB line for the same number renews queue and start time but keeps the
            // flags already set.
            TJournalAlarm::TJob& j = Job(*a, nummer);
            j.Queue = std::move(job.Queue);
            j.Begonnen = job.Begonnen;
        }
        return true;
    }
    if (f[0] == "UEBERGEBEN" || f[0] == "AUFGEGEBEN") {
        if (f.size() != 3 || !Zahl(f[2], nummer))
            return false;
        if (a)
            (f[0] == "UEBERGEBEN" ? Job(*a, nummer).Uebergeben : Job(*a, nummer).Aufgegeben) = true;
        return true;
    }
    if (f.size() != 2)
        return false;
    if (f[0] == "BEFEHL") {
        if (a)
            a->BefehlGesendet = true;
    } else if (f[0] == "ARCHIVIERT") {
        if (a)
            a->Archiviert = true;
    } else if (f[0] == "ERLEDIGT") {
        Offen.erase(id);
    } else {
        return false;
    }
    return true;
}

std::string TStand::AlsDatei() const
{
    // Finished alarms leave no line, so the header must carry the next id, or a rewritten file
    // would hand out their ids again.
    std::string datei =
        Zeile(Verbinden(std::string(Kennung), std::string(Version), Text(NaechsteId)));
    for (const auto& [id, a] : Offen) {
        // The ALARM line must come before the alarm's other lines, since Anwenden ignores progress
        // of an id it does not know.
        datei += Zeile(Alarm(a));
        if (a.BefehlGesendet)
            datei += Zeile(Befehl(id));
        for (const TJournalAlarm::TJob& j : a.Jobs) {
            datei += Zeile(JobBegonnen(id, j.Nummer, j.Queue, j.Begonnen));
            if (j.Uebergeben)
                datei += Zeile(JobUebergeben(id, j.Nummer));
            if (j.Aufgegeben)
                datei += Zeile(JobAufgegeben(id, j.Nummer));
        }
        if (a.Archiviert)
            datei += Zeile(Archiviert(id));
    }
    return datei;
}

namespace {

// The header decides what the file is; the checksum is looked at only for this format's
// version, whose header has one.
TInhalt::TArt Kopf(std::string_view Zeile, bool Ganz, TInhalt& Ergebnis)
{
    const std::vector<std::string_view> f = Felder(Zeile);
    if (f[0] != Kennung) {
        // The start of a header that a crash cut off is a new journal, not a strange file.
        const bool angefangen = !Ganz && std::string_view(Kennung).starts_with(Zeile);
        Ergebnis.Abgerissen = angefangen;
        return angefangen ? TInhalt::Journal : TInhalt::KeinJournal;
    }
    if (f.size() >= 2 && f[1] != Version) {
        Ergebnis.GefundeneVersion = std::string(f[1]);
        return TInhalt::AndereVersion;
    }
    std::string_view inhalt;
    std::vector<std::string_view> k;
    // Ganz tells whether the line had its line end. A cut header is not checked at all, so the
    // next id keeps its initial 1; a complete one needs a valid checksum, three fields and an id
    // above 0.
    if (Ganz && Pruefen(Zeile, inhalt) && (k = Felder(inhalt)).size() == 3 &&
        Zahl(k[2], Ergebnis.Stand.NaechsteId) && Ergebnis.Stand.NaechsteId > 0)
        return TInhalt::Journal;
    // A damaged header counts as torn only without its line end; a complete line that fails the
    // check makes the file no journal.
    Ergebnis.Abgerissen = !Ganz;
    return Ganz ? TInhalt::KeinJournal : TInhalt::Journal;
}

} // namespace

TInhalt Zerlegen(std::string_view Datei)
{
    TInhalt ergebnis;
    if (Datei.empty())
        return ergebnis;
    std::size_t ende = Datei.find('\n');
    ergebnis.Art = Kopf(Datei.substr(0, ende), ende != std::string_view::npos, ergebnis);
    // Without a line end there is nothing after the header, and ende + 1 below would wrap round to
    // 0.
    if (ergebnis.Art != TInhalt::Journal || ende == std::string_view::npos)
        return ergebnis;
    int schlecht = 0; // bad lines since the last good one
    while (ende + 1 < Datei.size()) {
        const std::size_t anfang = ende + 1;
        ende = Datei.find('\n', anfang);
        const bool ganz = ende != std::string_view::npos;
        const std::string_view zeile = Datei.substr(anfang, ganz ? ende - anfang : ende);
        std::string_view inhalt;
        // A last line without its line end is bad even when its checksum holds. Bad lines become
        // damage only once a good one follows: good, bad, bad, good, bad gives Beschaedigt 2 and
        // Abgerissen true.
        if (ganz && Pruefen(zeile, inhalt) && ergebnis.Stand.Anwenden(inhalt)) {
            ergebnis.Beschaedigt += schlecht;
            schlecht = 0;
        } else {
            ++schlecht;
        }
        if (!ganz)
            break;
    }
    ergebnis.Abgerissen = schlecht > 0;
    return ergebnis;
}

} // namespace journal
