#include "httpabruf.h"

#include "common/text.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <curl/curl.h>
#include <linux/tcp.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using TUhr = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a running transfer looks at the abort flag.
constexpr milliseconds AbbruchTakt{20};

// What the callbacks of one transfer see and leave behind.
struct TTransfer {
    const THttpGrenzen* Grenzen = nullptr;
    std::string Koerper;
    std::string StatusZeile;
    std::string Pause; // the value of Retry-After, as sent
    bool ZuGross = false;
    // The transfer's open sockets (more than one while IPv6 and IPv4 are both tried).
    std::vector<curl_socket_t> Sockel;
    bool Fertig = false; // ended by itself, with Code
    CURLcode Code = CURLE_OK;
    char FehlerPuffer[CURL_ERROR_SIZE] = {};
};

// How the loop over a batch of transfers ended.
enum class TEnde { Fertig, Abgebrochen, Frist };

using TCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using TMulti = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

void CurlVorbereiten()
{
    // Once per process and before any thread uses libcurl.
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The server's status line, kept to printable ASCII for the report.
std::string Bereinigt(std::string_view Zeile)
{
    static constexpr std::size_t MaxLaenge = 80;
    std::string text;
    for (char c : Zeile.substr(0, MaxLaenge))
        if (c >= 0x20 && c < 0x7F)
            text += c;
    return text;
}

std::size_t KoerperSchreiben(char* Daten, std::size_t Groesse, std::size_t Anzahl, void* Nutzer)
{
    auto& transfer = *static_cast<TTransfer*>(Nutzer);
    const std::size_t menge = Groesse * Anzahl;
    if (transfer.Koerper.size() + menge > transfer.Grenzen->MaxBytes) {
        transfer.ZuGross = true;
        return 0; // any count other than menge ends the transfer
    }
    transfer.Koerper.append(Daten, menge);
    return menge;
}

std::size_t KopfzeileLesen(char* Daten, std::size_t Groesse, std::size_t Anzahl, void* Nutzer)
{
    auto& transfer = *static_cast<TTransfer*>(Nutzer);
    const std::string_view zeile(Daten, Groesse * Anzahl);
    static constexpr std::string_view PauseName = "retry-after:";
    if (zeile.starts_with("HTTP/")) {
        transfer.StatusZeile = Bereinigt(zeile);
        transfer.Pause.clear();
    } else if (zeile.size() > PauseName.size() &&
               std::equal(PauseName.begin(), PauseName.end(), zeile.begin(),
                          [](char A, char B) { return A == (B | 0x20) || A == B; })) {
        transfer.Pause = Trim(std::string(Bereinigt(zeile.substr(PauseName.size()))));
    }
    return zeile.size();
}

int SockelMerken(void* Nutzer, curl_socket_t Sockel, curlsocktype Art)
{
    if (Art == CURLSOCKTYPE_IPCXN)
        static_cast<TTransfer*>(Nutzer)->Sockel.push_back(Sockel);
    return CURL_SOCKOPT_OK;
}

int SockelSchliessen(void* Nutzer, curl_socket_t Sockel)
{
    std::erase(static_cast<TTransfer*>(Nutzer)->Sockel, Sockel);
    return close(Sockel);
}

void Einrichten(CURL* Curl, const std::string& Url, TTransfer& Transfer)
{
    curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Curl, CURLOPT_PRIVATE, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_PROTOCOLS_STR, Transfer.Grenzen->Protokolle.c_str());
    if (!Transfer.Grenzen->Kennung.empty())
        curl_easy_setopt(Curl, CURLOPT_USERAGENT, Transfer.Grenzen->Kennung.c_str());
    curl_easy_setopt(Curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(Curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Curl, CURLOPT_CONNECTTIMEOUT_MS, Transfer.Grenzen->ZeitMs);
    // A name look-up still running at the time limit is left to end on its own thread
    // instead of being waited for.
    curl_easy_setopt(Curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(Curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(Transfer.Grenzen->MaxBytes));
    curl_easy_setopt(Curl, CURLOPT_ERRORBUFFER, Transfer.FehlerPuffer);
    curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, KoerperSchreiben);
    curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_HEADERFUNCTION, KopfzeileLesen);
    curl_easy_setopt(Curl, CURLOPT_HEADERDATA, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_SOCKOPTFUNCTION, SockelMerken);
    curl_easy_setopt(Curl, CURLOPT_SOCKOPTDATA, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_CLOSESOCKETFUNCTION, SockelSchliessen);
    curl_easy_setopt(Curl, CURLOPT_CLOSESOCKETDATA, &Transfer);
}

// Runs the transfers until each has ended by itself, the abort flag is set or the time limit
// of the batch has passed; each one that ended by itself gets its code. libcurl's own checks
// of a stalled transfer come about once a second; this loop wakes when the limit is due.
TEnde Ausfuehren(CURLM* Multi, const THttpGrenzen& Grenzen)
{
    const auto frist = TUhr::now() + milliseconds(Grenzen.ZeitMs);
    for (;;) {
        int laufend = 0;
        const CURLMcode m = curl_multi_perform(Multi, &laufend);
        int offen = 0;
        while (const CURLMsg* nachricht = curl_multi_info_read(Multi, &offen)) {
            TTransfer* transfer = nullptr;
            curl_easy_getinfo(nachricht->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (nachricht->msg == CURLMSG_DONE && transfer) {
                transfer->Code = nachricht->data.result;
                transfer->Fertig = true;
            }
        }
        if (m != CURLM_OK || laufend == 0)
            return TEnde::Fertig;
        if (Grenzen.Abbruch && Grenzen.Abbruch->load())
            return TEnde::Abgebrochen;
        const auto rest = frist - TUhr::now();
        if (rest <= TUhr::duration::zero())
            return TEnde::Frist;
        const auto warten = std::min(std::chrono::ceil<milliseconds>(rest), AbbruchTakt);
        curl_multi_poll(Multi, nullptr, 0, int(warten.count()), nullptr);
    }
}

std::string Ms(long ZeitMs)
{
    return std::to_string(ZeitMs) + " ms";
}

// What the connection had from the server when the time ran out, as the kernel counted it:
// libcurl hands on the head only line by line, so a head that drips would look like silence.
struct TEmpfang {
    bool Verbunden = false;
    std::uint64_t Bytes = 0;
    milliseconds Stille = milliseconds::max(); // since the last byte
};

TEmpfang Empfang(CURL* Curl, const TTransfer& Transfer)
{
    TEmpfang empfang;
    curl_off_t verbunden = 0;
    curl_easy_getinfo(Curl, CURLINFO_CONNECT_TIME_T, &verbunden);
    empfang.Verbunden = verbunden > 0;
    for (const curl_socket_t sockel : Transfer.Sockel) {
        tcp_info info{};
        socklen_t laenge = sizeof info;
        if (getsockopt(sockel, IPPROTO_TCP, TCP_INFO, &info, &laenge) != 0 ||
            laenge < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received ||
            info.tcpi_bytes_received == 0)
            continue;
        empfang.Bytes += info.tcpi_bytes_received;
        empfang.Stille = std::min(empfang.Stille, milliseconds(info.tcpi_last_data_recv));
    }
    return empfang;
}

// The German reason of a request that ran out of time.
std::string FristGrund(CURL* Curl, const TTransfer& Transfer)
{
    const long zeitMs = Transfer.Grenzen->ZeitMs;
    const TEmpfang empfang = Empfang(Curl, Transfer);
    if (!empfang.Verbunden)
        return "keine Verbindung innerhalb von " + Ms(zeitMs);
    if (empfang.Bytes == 0)
        return "keine Antwort innerhalb von " + Ms(zeitMs);
    // Silent for the second half of the time: it stopped; otherwise it still trickles.
    const std::string ganz = u8": die ganze Anfrage dauerte länger als "_ansi + Ms(zeitMs);
    if (empfang.Stille * 2 >= milliseconds(zeitMs))
        return "der Server antwortet nicht mehr" + ganz;
    return "der Server sendet zu langsam" + ganz;
}

std::string GroesseText(std::size_t Bytes)
{
    return std::to_string(Bytes / (1024 * 1024)) + " MB";
}

// The German reason of a transfer that libcurl ended with an error.
std::string Grund(CURLcode Code, const TTransfer& Transfer, const char* FehlerPuffer)
{
    if (Transfer.ZuGross || Code == CURLE_FILESIZE_EXCEEDED)
        return u8"Antwort größer als "_ansi + GroesseText(Transfer.Grenzen->MaxBytes);
    switch (Code) {
    case CURLE_OPERATION_TIMEDOUT: // only the connect time-out is left to libcurl
        return "keine Verbindung innerhalb von " + Ms(Transfer.Grenzen->ZeitMs);
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Rechnername unbekannt";
    case CURLE_COULDNT_CONNECT:
        return u8"Verbindung nicht möglich"_ansi;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return u8"ungültige Adresse"_ansi;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return "Verbindung vorzeitig beendet";
    default:
        break;
    }
    return std::string("Netzwerkfehler (") +
           (*FehlerPuffer ? FehlerPuffer : curl_easy_strerror(Code)) + ")";
}

} // namespace

std::string HttpHolen(const std::string& Url, const THttpGrenzen& Grenzen, const std::string& Wozu)
{
    THttpErgebnis ergebnis = std::move(HttpHolenAlle({Url}, Grenzen, Wozu).front());
    if (ergebnis.Fehler)
        std::rethrow_exception(ergebnis.Fehler);
    return std::move(ergebnis.Koerper);
}

namespace {

// Retry-After as seconds from now: a number of seconds or an HTTP date; -1 when it is
// neither.
long PauseLesen(const std::string& Wert)
{
    if (Wert.empty())
        return -1;
    if (Wert.find_first_not_of("0123456789") == std::string::npos)
        return Wert.size() > 9 ? 999999999L : std::stol(Wert);
    const time_t zeit = curl_getdate(Wert.c_str(), nullptr);
    if (zeit < 0)
        return -1;
    return std::max(0L, long(zeit - std::time(nullptr)));
}

// The result of one transfer once the loop is over; the connection is still there.
THttpErgebnis Ergebnis(CURL* Curl, TTransfer& Transfer, TEnde Ende, const std::string& Wozu)
{
    const auto fehler = [&](const std::string& Grund) {
        return THttpErgebnis{{}, std::make_exception_ptr(EHttpFehler(Wozu + ": " + Grund))};
    };
    if (!Transfer.Fertig && Ende == TEnde::Abgebrochen)
        return fehler("abgebrochen");
    if (!Transfer.Fertig && Ende == TEnde::Frist)
        return fehler(FristGrund(Curl, Transfer));
    if (!Transfer.Fertig)
        return fehler(u8"HTTP-Client nicht verfügbar"_ansi);
    if (Transfer.Code != CURLE_OK)
        return fehler(Grund(Transfer.Code, Transfer, Transfer.FehlerPuffer));
    long status = 0;
    curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        THttpErgebnis ergebnis = fehler("Antwort " + (Transfer.StatusZeile.empty()
                                                          ? "HTTP-Status " + std::to_string(status)
                                                          : Transfer.StatusZeile));
        ergebnis.Status = status;
        if (status == 429 || status == 503)
            ergebnis.PauseSekunden = PauseLesen(Transfer.Pause);
        return ergebnis;
    }
    return {std::move(Transfer.Koerper), {}, status};
}

} // namespace

std::vector<THttpErgebnis> HttpHolenAlle(const std::vector<std::string>& Urls,
                                         const THttpGrenzen& Grenzen, const std::string& Wozu)
{
    CurlVorbereiten();
    // Before the handles: libcurl writes into the transfers until its cleanup has closed the
    // sockets.
    std::vector<std::unique_ptr<TTransfer>> transfers;
    std::vector<TCurl> curls;
    const TMulti multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi)
        throw EHttpFehler(Wozu + u8": HTTP-Client nicht verfügbar"_ansi);
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, Grenzen.MaxVerbindungen);
    for (const std::string& url : Urls) {
        transfers.push_back(std::make_unique<TTransfer>());
        transfers.back()->Grenzen = &Grenzen;
        curls.emplace_back(curl_easy_init(), curl_easy_cleanup);
        if (!curls.back())
            throw EHttpFehler(Wozu + u8": HTTP-Client nicht verfügbar"_ansi);
        Einrichten(curls.back().get(), url, *transfers.back());
        curl_multi_add_handle(multi.get(), curls.back().get());
    }
    const TEnde ende = Ausfuehren(multi.get(), Grenzen);
    std::vector<THttpErgebnis> ergebnisse;
    for (std::size_t i = 0; i < curls.size(); ++i) {
        ergebnisse.push_back(Ergebnis(curls[i].get(), *transfers[i], ende, Wozu));
        curl_multi_remove_handle(multi.get(), curls[i].get());
    }
    return ergebnisse;
}
