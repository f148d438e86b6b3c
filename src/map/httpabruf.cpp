#include "httpabruf.h"

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

using TUhr = std::chrono::steady_clock;

// What the callbacks of one transfer see and leave behind.
struct TTransfer {
    CURL* Curl = nullptr;
    const THttpGrenzen* Grenzen = nullptr;
    std::string Koerper;
    std::string StatusZeile;
    bool ZuGross = false;
    bool Abgebrochen = false;
    bool Stillstand = false;
    bool Verbunden = false;
    TUhr::time_point LetztesLebenszeichen = TUhr::now();
};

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
    transfer.LetztesLebenszeichen = TUhr::now();
    return menge;
}

std::size_t KopfzeileLesen(char* Daten, std::size_t Groesse, std::size_t Anzahl, void* Nutzer)
{
    auto& transfer = *static_cast<TTransfer*>(Nutzer);
    const std::string_view zeile(Daten, Groesse * Anzahl);
    if (zeile.starts_with("HTTP/"))
        transfer.StatusZeile = Bereinigt(zeile);
    transfer.LetztesLebenszeichen = TUhr::now();
    return zeile.size();
}

// Called often during a transfer, about once a second when nothing arrives: the abort
// flag and the inactivity time-out, which libcurl has no millisecond setting for.
int FortschrittPruefen(void* Nutzer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<TTransfer*>(Nutzer);
    if (transfer.Grenzen->Abbruch && transfer.Grenzen->Abbruch->load()) {
        transfer.Abgebrochen = true;
        return 1;
    }
    const auto jetzt = TUhr::now();
    if (!transfer.Verbunden) {
        curl_off_t bereit = 0;
        curl_easy_getinfo(transfer.Curl, CURLINFO_PRETRANSFER_TIME_T, &bereit);
        if (bereit > 0) {
            transfer.Verbunden = true;
            transfer.LetztesLebenszeichen = jetzt;
        }
        return 0;
    }
    if (jetzt - transfer.LetztesLebenszeichen >
        std::chrono::milliseconds(transfer.Grenzen->ZeitMs)) {
        transfer.Stillstand = true;
        return 1;
    }
    return 0;
}

void Einrichten(CURL* Curl, const std::string& Url, TTransfer& Transfer, char* FehlerPuffer)
{
    curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(Curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(Curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Curl, CURLOPT_CONNECTTIMEOUT_MS, Transfer.Grenzen->ZeitMs);
    curl_easy_setopt(Curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(Transfer.Grenzen->MaxBytes));
    curl_easy_setopt(Curl, CURLOPT_ERRORBUFFER, FehlerPuffer);
    curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, KoerperSchreiben);
    curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_HEADERFUNCTION, KopfzeileLesen);
    curl_easy_setopt(Curl, CURLOPT_HEADERDATA, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_XFERINFOFUNCTION, FortschrittPruefen);
    curl_easy_setopt(Curl, CURLOPT_XFERINFODATA, &Transfer);
    curl_easy_setopt(Curl, CURLOPT_NOPROGRESS, 0L);
}

std::string GroesseText(std::size_t Bytes)
{
    return std::to_string(Bytes / (1024 * 1024)) + " MB";
}

// The German reason of a failed transfer.
std::string Grund(CURLcode Code, const TTransfer& Transfer, const char* FehlerPuffer)
{
    if (Transfer.Abgebrochen)
        return "abgebrochen";
    if (Transfer.ZuGross || Code == CURLE_FILESIZE_EXCEEDED)
        return "Antwort gr\xF6\xDF"
               "er als " +
               GroesseText(Transfer.Grenzen->MaxBytes);
    if (Transfer.Stillstand || Code == CURLE_OPERATION_TIMEDOUT)
        return "keine Antwort innerhalb von " + std::to_string(Transfer.Grenzen->ZeitMs) + " ms";
    switch (Code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Rechnername unbekannt";
    case CURLE_COULDNT_CONNECT:
        return "Verbindung nicht m\xF6glich";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "ung\xFCltige Adresse";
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
    CurlVorbereiten();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!curl)
        throw EHttpFehler(Wozu + ": HTTP-Client nicht verf\xFC"
                                 "gbar");
    TTransfer transfer;
    transfer.Curl = curl.get();
    transfer.Grenzen = &Grenzen;
    char fehlerPuffer[CURL_ERROR_SIZE] = {};
    Einrichten(curl.get(), Url, transfer, fehlerPuffer);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        throw EHttpFehler(Wozu + ": " + Grund(code, transfer, fehlerPuffer));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw EHttpFehler(Wozu + ": Antwort " +
                          (transfer.StatusZeile.empty() ? "HTTP-Status " + std::to_string(status)
                                                        : transfer.StatusZeile));
    return std::move(transfer.Koerper);
}
