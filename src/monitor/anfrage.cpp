/*
 * Checks the head of an HTTP request while it arrives, takes it apart and reads tokens and host
 * names from it. KopfPruefen keeps no state: it gets the buffer from the start of the request each
 * time and judges it anew until the head is complete or refused. AnfrageZerlegen repeats none of
 * these checks and relies on them. The readers of query, cookie and Authorization then give an
 * empty string for a missing value, and GleicherZugang compares what they found.
 */
#include "anfrage.h"

#include "common/text.h"

#include <QCryptographicHash>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

constexpr std::string_view ZeilenEnde = "\r\n";
constexpr std::string_view KopfEnde = "\r\n\r\n";

TKopfBefund Abgelehnt(int Status)
{
    return {TKopfBefund::Abgelehnt, Status, 0};
}

// The result points into the same bytes and lives no longer than they do. CR and LF are not
// trimmed.
std::string_view Getrimmt(std::string_view Text)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    return Text;
}

// 0 when the request line is one the monitor takes, else the status that refuses it.
int AnfragezeilePruefen(std::string_view Zeile)
{
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6. A further blank ends up in the version,
    // which then matches neither accepted one.
    const std::size_t erstes = Zeile.find(' ');
    const std::size_t zweites =
        erstes == std::string_view::npos ? erstes : Zeile.find(' ', erstes + 1);
    if (zweites == std::string_view::npos || erstes == 0)
        return 400;
    const std::string_view methode = Zeile.substr(0, erstes);
    const std::string_view ziel = Zeile.substr(erstes + 1, zweites - erstes - 1);
    const std::string_view version = Zeile.substr(zweites + 1);
    // Bytes from 0x80 up fail whether char is signed or not: they are either below '!' or above
    // '~'.
    for (char c : methode)
        if (c < '!' || c > '~')
            return 400;
    // Checked after the form of the name, so control bytes give 400 while a well-formed POST gives
    // 405. Case counts: "get" is refused too.
    if (methode != "GET" && methode != "HEAD")
        return 405;
    if (ziel.empty() || ziel.front() != '/' || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return 400;
    for (char c : ziel)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return 400;
    return 0;
}

// Whether C may stand in a header's name (a token: no blank, no control byte, no separator).
bool NamensZeichen(char C)
{
    // The view leaves out the literal's closing zero, so a NUL byte is not found in it.
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(C) != std::string_view::npos;
}

// Whether C may stand in a header's value: no control byte but the tab. A CR, LF or NUL there
// would let another reader of the same bytes see other lines than the monitor does.
bool WertZeichen(char C)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // values would be refused.
    const auto c = static_cast<unsigned char>(C);
    return c == '\t' || (c >= ' ' && c != 0x7F);
}

// Whether the bytes of a line still coming hold a CR or LF that is not one CRLF: a line may
// only end with CRLF, so such a head is refused now, not left waiting for its deadline.
bool NackterUmbruch(std::string_view Rest)
{
    // Rest must hold no complete CRLF, so any LF in it stands alone. A CR as the very last byte is
    // let through because its LF may still come: "a\r" waits, "a\rb" is refused.
    const std::size_t cr = Rest.find('\r');
    return Rest.find('\n') != std::string_view::npos ||
           (cr != std::string_view::npos && cr + 1 < Rest.size());
}

// 0 when a header line is acceptable for a request without body.
int KopfzeilePruefen(std::string_view Zeile)
{
    const std::size_t doppelpunkt = Zeile.find(':');
    if (doppelpunkt == std::string_view::npos || doppelpunkt == 0)
        return 400;
    const std::string_view name = Zeile.substr(0, doppelpunkt);
    const std::string_view wert = Getrimmt(Zeile.substr(doppelpunkt + 1));
    // The name is not trimmed, so "Host : a" and a continuation line that starts with a blank are
    // refused here.
    if (!std::all_of(name.begin(), name.end(), NamensZeichen) ||
        !std::all_of(wert.begin(), wert.end(), WertZeichen))
        return 400;
    // KopfPruefen measures a request only up to its blank line, so a body would be left over
    // behind it. The length is compared as text: "00" is refused like any other value but "0".
    if (GleichOhneAsciiFall(name, "Transfer-Encoding"))
        return 400;
    if (GleichOhneAsciiFall(name, "Content-Length") && wert != "0")
        return 400;
    return 0;
}

int Hexwert(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Whether a Connection header's comma-separated list holds Wort.
bool HatWort(std::string_view Liste, std::string_view Wort)
{
    // Without a comma, substr takes the whole rest. "keep-alive, Close" holds "close": blanks and
    // case do not matter, but the whole item must match.
    while (!Liste.empty()) {
        const std::size_t komma = Liste.find(',');
        if (GleichOhneAsciiFall(Getrimmt(Liste.substr(0, komma)), Wort))
            return true;
        if (komma == std::string_view::npos)
            break;
        Liste.remove_prefix(komma + 1);
    }
    return false;
}

} // namespace

TKopfBefund KopfPruefen(std::string_view Puffer)
{
    const std::size_t zeilenEnde = Puffer.find(ZeilenEnde);
    // The request line is still open. Its limit applies already, so an endless line is refused
    // without a CRLF ever coming.
    if (zeilenEnde == std::string_view::npos) {
        if (NackterUmbruch(Puffer))
            return Abgelehnt(400);
        return Puffer.size() > AnfragezeileGrenze ? Abgelehnt(414) : TKopfBefund{};
    }
    if (zeilenEnde > AnfragezeileGrenze)
        return Abgelehnt(414);
    if (const int status = AnfragezeilePruefen(Puffer.substr(0, zeilenEnde)))
        return Abgelehnt(status);
    // The search starts at the request line's own CRLF, so a head without header lines is found as
    // well: in "GET / HTTP/1.1\r\n\r\n" ende is 14 and the length 18.
    const std::size_t ende = Puffer.find(KopfEnde, zeilenEnde);
    // bekannt reaches past the CRLF of the last header line; the 2 added below are the blank line.
    // Bytes after a complete head do not count towards its limit.
    const std::size_t bekannt = ende == std::string_view::npos ? Puffer.size() : ende + 2;
    if (bekannt + (ende == std::string_view::npos ? 0 : 2) > KopfGrenze)
        return Abgelehnt(431);
    // The header lines seen so far, the last one only when it is complete.
    // More than one Host is refused: which of them names the monitor is not for it to guess.
    std::size_t anzahl = 0, hosts = 0;
    // Header lines are checked even while the head is incomplete, so a bad one is refused at once.
    // A head without header lines skips the loop, as anfang equals bekannt.
    for (std::size_t anfang = zeilenEnde + 2; anfang < bekannt;) {
        const std::size_t naechstes = Puffer.find(ZeilenEnde, anfang);
        if (naechstes == std::string_view::npos || naechstes >= bekannt) {
            if (NackterUmbruch(Puffer.substr(anfang)))
                return Abgelehnt(400);
            break;
        }
        if (++anzahl > KopfzeilenGrenze)
            return Abgelehnt(431);
        const std::string_view zeile = Puffer.substr(anfang, naechstes - anfang);
        if (const int status = KopfzeilePruefen(zeile))
            return Abgelehnt(status);
        if (GleichOhneAsciiFall(zeile.substr(0, zeile.find(':')), "Host") && ++hosts > 1)
            return Abgelehnt(400);
        anfang = naechstes + 2;
    }
    // Nothing wrong so far, but the blank line is still to come: the caller reads on and asks
    // again.
    if (ende == std::string_view::npos)
        return {};
    return {TKopfBefund::Fertig, 0, ende + KopfEnde.size()};
}

// The positions of the two blanks are used without a test; a head that KopfPruefen accepted has
// both.
TAnfrage AnfrageZerlegen(std::string_view Kopf)
{
    TAnfrage anfrage;
    std::size_t zeilenEnde = Kopf.find(ZeilenEnde);
    const std::string_view zeile = Kopf.substr(0, zeilenEnde);
    const std::size_t erstes = zeile.find(' ');
    const std::size_t zweites = zeile.find(' ', erstes + 1);
    anfrage.Methode = zeile.substr(0, erstes);
    anfrage.Ziel = zeile.substr(erstes + 1, zweites - erstes - 1);
    anfrage.Version = zeile.substr(zweites + 1);
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?c" gives "/a?b".
    anfrage.Weg = ProzentDekodieren(
        std::string_view(anfrage.Ziel).substr(0, anfrage.Ziel.find_first_of("?#")), false);
    // Names keep their spelling and repeated headers stay in the order they came. The empty pieces
    // at the blank line have no colon and drop out.
    while (zeilenEnde != std::string_view::npos) {
        const std::size_t anfang = zeilenEnde + ZeilenEnde.size();
        zeilenEnde = Kopf.find(ZeilenEnde, anfang);
        const std::string_view kopfzeile = Kopf.substr(anfang, zeilenEnde - anfang);
        const std::size_t doppelpunkt = kopfzeile.find(':');
        if (doppelpunkt != std::string_view::npos)
            anfrage.Koepfe.emplace_back(kopfzeile.substr(0, doppelpunkt),
                                        Getrimmt(kopfzeile.substr(doppelpunkt + 1)));
    }
    return anfrage;
}

std::string TAnfrage::Kopf(std::string_view Name) const
{
    for (const auto& [name, wert] : Koepfe)
        if (GleichOhneAsciiFall(name, Name))
            return wert;
    return {};
}

bool TAnfrage::EndetVerbindung() const
{
    const std::string verbindung = Kopf("Connection");
    // "close" wins when the list holds both words.
    return HatWort(verbindung, "close") ||
           (Version == "HTTP/1.0" && !HatWort(verbindung, "keep-alive"));
}

std::string ProzentDekodieren(std::string_view Text, bool PlusIstLeer)
{
    std::string ergebnis;
    ergebnis.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        // An incomplete or invalid escape stays as it is, as in "100%" or "%4G". "%41" gives 4 *
        // 16 + 1 = 65, an "A". The text is decoded once only: "%2541" becomes "%41".
        if (c == '%' && i + 2 < Text.size() && Hexwert(Text[i + 1]) >= 0 &&
            Hexwert(Text[i + 2]) >= 0) {
            ergebnis += char(Hexwert(Text[i + 1]) * 16 + Hexwert(Text[i + 2]));
            i += 2;
        } else {
            ergebnis += PlusIstLeer && c == '+' ? ' ' : c;
        }
    }
    return ergebnis;
}

std::string QueryWert(std::string_view Ziel, std::string_view Name)
{
    const std::size_t frage = Ziel.find('?');
    if (frage == std::string_view::npos)
        return {};
    std::string_view query = Ziel.substr(frage + 1);
    query = query.substr(0, query.find('#'));
    // Splitting comes before decoding, so an encoded separator stays in its value: "a=x%26y&b=1"
    // gives "x&y" for a. The first match ends the search, even when it has no "=" and so yields an
    // empty string.
    while (!query.empty()) {
        const std::size_t und = query.find('&');
        const std::string_view paar = query.substr(0, und);
        const std::size_t gleich = paar.find('=');
        if (ProzentDekodieren(paar.substr(0, gleich), true) == Name)
            return gleich == std::string_view::npos
                       ? std::string()
                       : ProzentDekodieren(paar.substr(gleich + 1), true);
        if (und == std::string_view::npos)
            break;
        query.remove_prefix(und + 1);
    }
    return {};
}

std::string CookieWert(std::string_view Kopf, std::string_view Name)
{
    while (!Kopf.empty()) {
        const std::size_t semikolon = Kopf.find(';');
        const std::string_view paar = Getrimmt(Kopf.substr(0, semikolon));
        const std::size_t gleich = paar.find('=');
        // The name is compared as sent, with its case, and pairs without "=" are passed over. Only
        // the first "=" separates, so "t=ab==" yields "ab==". A "+" in the value stays a "+".
        if (gleich != std::string_view::npos && Getrimmt(paar.substr(0, gleich)) == Name)
            return ProzentDekodieren(Getrimmt(paar.substr(gleich + 1)), false);
        if (semikolon == std::string_view::npos)
            break;
        Kopf.remove_prefix(semikolon + 1);
    }
    return {};
}

std::string BearerWert(std::string_view Kopf)
{
    Kopf = Getrimmt(Kopf);
    constexpr std::string_view schema = "Bearer";
    // The size test comes first because the last one reads the byte behind the scheme. That byte
    // must be a blank or tab, so "Bearerx" is no match; a bare "Bearer" yields nothing.
    if (Kopf.size() <= schema.size() ||
        !GleichOhneAsciiFall(Kopf.substr(0, schema.size()), schema) ||
        (Kopf[schema.size()] != ' ' && Kopf[schema.size()] != '\t'))
        return {};
    return std::string(Getrimmt(Kopf.substr(schema.size())));
}

// Two empty strings compare equal, so a caller must rule out a missing token beforehand.
bool GleicherZugang(std::string_view A, std::string_view B)
{
    const auto streuwert = [](std::string_view Text) {
        return QCryptographicHash::hash(QByteArrayView(Text.data(), qsizetype(Text.size())),
                                        QCryptographicHash::Sha256);
    };
    const QByteArray a = streuwert(A);
    const QByteArray b = streuwert(B);
    // Digests have the same size whatever the tokens' lengths, and the loop gathers the
    // differences instead of stopping at the first one.
    unsigned char unterschied = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        unterschied |= static_cast<unsigned char>(a[i] ^ b[i]);
    return unterschied == 0;
}

bool IstLoopback(std::string_view Adresse)
{
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string adresse(Adresse);
    if (adresse == "localhost")
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, adresse.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, adresse.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

bool LoopbackHost(std::string_view Host)
{
    Host = Getrimmt(Host);
    std::string_view name = Host;
    // An IPv6 address holds colons itself, so only brackets tell it from the port: "[::1]:8080"
    // gives "::1". Without them the name ends at the first colon, and a bare "::1" becomes an
    // empty name and fails. The port itself is not checked.
    if (!Host.empty() && Host.front() == '[') {
        const std::size_t zu = Host.find(']');
        if (zu == std::string_view::npos)
            return false;
        name = Host.substr(1, zu - 1);
        Host.remove_prefix(zu + 1);
        if (!Host.empty() && Host.front() != ':')
            return false;
    } else {
        const std::size_t doppelpunkt = Host.find(':');
        name = Host.substr(0, doppelpunkt);
    }
    return GleichOhneAsciiFall(name, "localhost") || IstLoopback(name);
}
