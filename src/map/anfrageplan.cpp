/*
 * Coordinates HTTP fetches from several threads through one process-wide plan, guarded by a single
 * mutex. Under that lock a caller checks the host's pause, then either joins a request already
 * entered for the same URL or enters its own; the network and all waiting come after the lock is
 * released. Whoever entered a request must publish its result, good or bad, through Setzen,
 * because others may be blocked on it. Searches also reserve a time slot per host and are
 * forgotten once answered, while fetched tiles stay for a while.
 */
#include "anfrageplan.h"

#include "common/text.h"
#include "osmkacheln.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

using std::chrono::milliseconds;

// How often a wait looks at the abort flag.
constexpr milliseconds AbbruchTakt{20};
// A tile fetched stays at hand this long, so that a fetch that looked into the cache just
// before the tile got there does not fetch it again.
constexpr std::chrono::seconds KachelHalten{30};

// One request that runs now, and the answer that those who asked the same wait for.
struct TGeteilt {
    // Guards Da and Ergebnis only. It is separate from the plan's lock, so waiting for one answer
    // does not hold up requests for other URLs.
    std::mutex Sperre;
    std::condition_variable Fertig;
    bool Da = false;
    THttpErgebnis Ergebnis;
    TPlanUhr::time_point Seit{}; // when it came; set with the plan locked

    void Setzen(THttpErgebnis Wert)
    {
        {
            std::lock_guard sperre(Sperre);
            Ergebnis = std::move(Wert);
            Da = true;
        }
        Fertig.notify_all();
    }
};

// The zero time points lie in the past, so a host seen for the first time has neither a pause nor
// a queue.
struct THostStand {
    TPlanUhr::time_point NaechsteSuche{};
    TPlanUhr::time_point PauseBis{};
    std::time_t PauseBisUhrzeit = 0; // the same moment on the wall clock, for the message
};

struct TPlan {
    // Guards the three maps and Seit in their entries. It is not recursive: PauseMerken takes it
    // itself and must be called without it.
    std::mutex Sperre;
    std::map<std::string, THostStand> Hosts;
    std::map<std::string, std::shared_ptr<TGeteilt>> Suchen;
    std::map<std::string, std::shared_ptr<TGeteilt>> Kacheln;
};

// Never destroyed: a fetch on a worker thread may still use it while the program ends.
TPlan& Plan()
{
    static TPlan* plan = new TPlan;
    return *plan;
}

bool Abgebrochen(const THttpGrenzen& Grenzen)
{
    return Grenzen.Abbruch && Grenzen.Abbruch->load();
}

THttpErgebnis Fehler(const std::string& Text)
{
    THttpErgebnis ergebnis;
    ergebnis.Fehler = std::make_exception_ptr(EHttpFehler(Text));
    return ergebnis;
}

// Sleeps until Zeit; false when the abort flag was set first.
bool SchlafenBis(TPlanUhr::time_point Zeit, const THttpGrenzen& Grenzen)
{
    std::mutex m;
    std::condition_variable nie;
    std::unique_lock sperre(m);
    while (TPlanUhr::now() < Zeit) {
        if (Abgebrochen(Grenzen))
            return false;
        // Nothing ever notifies this condition variable; it serves as a sleep in steps of at most
        // 20 ms, so that an abort is noticed soon.
        nie.wait_until(sperre, std::min(Zeit, TPlanUhr::now() + AbbruchTakt));
    }
    return !Abgebrochen(Grenzen);
}

// The shared answer, or a failure when it does not come by Ende.
THttpErgebnis Abwarten(TGeteilt& Geteilt, TPlanUhr::time_point Ende, const THttpGrenzen& Grenzen,
                       const std::string& Wozu)
{
    std::unique_lock sperre(Geteilt.Sperre);
    // Da is looked at before the abort flag and the time, so an answer already there is returned
    // even after Ende.
    while (!Geteilt.Da) {
        if (Abgebrochen(Grenzen))
            return Fehler(Wozu + ": abgebrochen");
        const auto jetzt = TPlanUhr::now();
        if (jetzt >= Ende)
            return Fehler(Wozu + u8": die gleiche Anfrage läuft schon und ist nicht rechtzeitig "
                                 u8"fertig geworden"_ansi);
        Geteilt.Fertig.wait_until(sperre, std::min(Ende, jetzt + AbbruchTakt));
    }
    // A copy, since other waiters may still read the same answer.
    return Geteilt.Ergebnis;
}

std::string Uhrzeit(std::time_t Zeit)
{
    std::tm teile{};
    localtime_r(&Zeit, &teile);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &teile);
    return text;
}

// Called with the plan locked: the failure for a host in its pause, or none.
std::exception_ptr InPause(const THostStand& Stand, const std::string& Wozu)
{
    if (TPlanUhr::now() >= Stand.PauseBis)
        return nullptr;
    return std::make_exception_ptr(
        EHttpFehler(Wozu + ": der Dienst hat um eine Pause bis " + Uhrzeit(Stand.PauseBisUhrzeit) +
                    u8" gebeten (Retry-After); bis dahin wird er nicht gefragt"_ansi));
}

// The pause a 429 or 503 answer asked for, kept for its host.
void PauseMerken(const std::string& Host, const THttpErgebnis& Ergebnis)
{
    if (Ergebnis.PauseSekunden < 0)
        return;
    const auto dauer =
        std::min<std::chrono::seconds>(std::chrono::seconds(Ergebnis.PauseSekunden), MaxPause);
    std::lock_guard sperre(Plan().Sperre);
    THostStand& stand = Plan().Hosts[Host];
    const auto bis = TPlanUhr::now() + dauer;
    // A later answer can lengthen a pause but not shorten it; both clocks are set together so that
    // the message names the moment that counts.
    if (bis <= stand.PauseBis)
        return;
    stand.PauseBis = bis;
    stand.PauseBisUhrzeit = std::time(nullptr) + dauer.count();
    // The queue starts again no earlier than the end of the pause, so the next slot handed out
    // does not fall inside it.
    stand.NaechsteSuche = std::max(stand.NaechsteSuche, bis);
}

THttpErgebnis EinzelnHolen(const std::string& Url, THttpGrenzen Grenzen, const std::string& Wozu,
                           TPlanUhr::time_point Ende)
{
    const auto rest = std::chrono::ceil<milliseconds>(Ende - TPlanUhr::now()).count();
    // The request gets what is left until Ende, at most its own limit: of 10000 ms allowed with
    // 2300 left, 2300. The floor of 1 ms keeps zero or a negative time from reaching the transfer.
    Grenzen.ZeitMs = std::max(1L, std::min(Grenzen.ZeitMs, long(rest)));
    // An exception becomes a result, because SucheHolen must still remove its entry and answer
    // those who joined.
    try {
        return std::move(HttpHolenAlle({Url}, Grenzen, Wozu).front());
    } catch (...) {
        THttpErgebnis ergebnis;
        ergebnis.Fehler = std::current_exception();
        return ergebnis;
    }
}

std::string Koerper(THttpErgebnis Ergebnis)
{
    if (Ergebnis.Fehler)
        std::rethrow_exception(Ergebnis.Fehler);
    return std::move(Ergebnis.Koerper);
}

} // namespace

std::string AnfrageHost(const std::string& Url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, Url.c_str(), 0) != CURLUE_OK)
        return {};
    char* teil = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &teil, CURLU_URLDECODE) != CURLUE_OK || !teil)
        return {};
    std::string host = teil;
    curl_free(teil);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z')
            c = char(c | 0x20);
    // Before the port is added, or a dot in front of it would stay: "Example.ORG.:8080" becomes
    // "example.org:8080".
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (curl_url_get(url.get(), CURLUPART_PORT, &teil, 0) == CURLUE_OK && teil) {
        host += ":" + std::string(teil);
        curl_free(teil);
    }
    return host;
}

bool OeffentlicherKachelserver(const std::string& Vorlage)
{
    static constexpr std::string_view Oeffentlich = "tile.openstreetmap.org";
    std::string host = AnfrageHost(KachelUrl(Vorlage, {}));
    // The port does not matter for the comparison. A bracketed IPv6 address is left whole, as its
    // own colons would be taken for the port's.
    if (const auto doppelpunkt = host.rfind(':');
        doppelpunkt != std::string::npos && host.find(']') == std::string::npos)
        host.resize(doppelpunkt);
    // The dot test admits "a.tile.openstreetmap.org" but not "mytile.openstreetmap.org". Equality
    // is tested first, so the host is longer than the name when the character before it is read.
    return host.empty() || host == Oeffentlich ||
           (host.ends_with(Oeffentlich) && host[host.size() - Oeffentlich.size() - 1] == '.');
}

std::string SucheHolen(const std::string& Url, const THttpGrenzen& Grenzen, const std::string& Wozu,
                       TPlanUhr::time_point Spaetestens, TPlanUhr::time_point Ende)
{
    const std::string host = AnfrageHost(Url);
    std::shared_ptr<TGeteilt> geteilt;
    TPlanUhr::time_point zug;
    {
        std::lock_guard sperre(Plan().Sperre);
        THostStand& stand = Plan().Hosts[host];
        if (const auto pause = InPause(stand, Wozu))
            std::rethrow_exception(pause);
        if (const auto it = Plan().Suchen.find(Url); it != Plan().Suchen.end()) {
            geteilt = it->second;
        } else {
            // Three searches arriving together at 0 ms get the slots 0, 1050 and 2100. With
            // Spaetestens at 2000 the third is refused before it reserves a slot or enters itself,
            // so it neither delays later ones nor leaves an entry nobody would answer.
            zug = std::max(TPlanUhr::now(), stand.NaechsteSuche);
            if (zug > Spaetestens)
                throw EHttpFehler(Wozu + u8": keine Anfrage, die Suche hätte in der Warteschlange "
                                         u8"zu lange gewartet (höchstens eine Suche je Sekunde "
                                         u8"an einen Dienst)"_ansi);
            stand.NaechsteSuche = zug + SuchAbstand;
            Plan().Suchen[Url] = std::make_shared<TGeteilt>();
        }
    }
    if (geteilt)
        return Koerper(Abwarten(*geteilt, Ende, Grenzen, Wozu));

    // An aborted wait becomes a result as well and runs through the same clean-up below.
    THttpErgebnis ergebnis = SchlafenBis(zug, Grenzen) ? EinzelnHolen(Url, Grenzen, Wozu, Ende)
                                                       : Fehler(Wozu + ": abgebrochen");
    PauseMerken(host, ergebnis);
    {
        std::lock_guard sperre(Plan().Sperre);
        if (const auto it = Plan().Suchen.find(Url); it != Plan().Suchen.end()) {
            geteilt = it->second;
            // Removed before the answer is published: whoever found the entry earlier holds its
            // own pointer and gets the answer, whoever comes later starts a new search.
            Plan().Suchen.erase(it);
        }
    }
    if (geteilt)
        geteilt->Setzen(ergebnis);
    return Koerper(std::move(ergebnis));
}

// Called with the plan locked: tiles kept long enough go, and all that came when too many are
// kept (a few maps' worth is what a storm needs).
void AlteKachelnVergessen()
{
    static constexpr std::size_t MaxBehalten = 1000;
    const auto jetzt = TPlanUhr::now();
    const bool zuViele = Plan().Kacheln.size() > MaxBehalten;
    std::erase_if(Plan().Kacheln, [&](const auto& Eintrag) {
        // Seit is still zero while a tile is being fetched; such entries stay even when there are
        // too many, so that others can go on joining them.
        return Eintrag.second->Seit != TPlanUhr::time_point{} &&
               (zuViele || jetzt - Eintrag.second->Seit > KachelHalten);
    });
}

std::vector<THttpErgebnis> KachelnHolen(const std::vector<std::string>& Urls,
                                        const THttpGrenzen& Grenzen, const std::string& Wozu)
{
    // Set before the own fetch, so that waiting for others' tiles afterwards uses only the time
    // left over.
    const auto ende = TPlanUhr::now() + milliseconds(Grenzen.ZeitMs);
    std::vector<THttpErgebnis> ergebnisse(Urls.size());
    // Both run parallel to Urls, and at most one of the two is set at an index; neither is for a
    // host in its pause.
    std::vector<std::shared_ptr<TGeteilt>> fremde(Urls.size());
    std::vector<std::shared_ptr<TGeteilt>> eigene(Urls.size());
    std::vector<std::size_t> holen;
    std::vector<std::string> hosts;
    {
        std::lock_guard sperre(Plan().Sperre);
        AlteKachelnVergessen();
        for (std::size_t i = 0; i < Urls.size(); ++i) {
            hosts.push_back(AnfrageHost(Urls[i]));
            if (const auto pause = InPause(Plan().Hosts[hosts[i]], Wozu)) {
                ergebnisse[i].Fehler = pause;
            } else if (const auto it = Plan().Kacheln.find(Urls[i]); it != Plan().Kacheln.end()) {
                // Also taken by a URL that occurs twice in Urls: the second finds the entry the
                // first has just made, and is served once that one is published.
                fremde[i] = it->second;
            } else {
                eigene[i] = std::make_shared<TGeteilt>();
                Plan().Kacheln[Urls[i]] = eigene[i];
                holen.push_back(i);
            }
        }
    }
    std::vector<std::string> urls;
    for (const std::size_t i : holen)
        urls.push_back(Urls[i]);
    std::vector<THttpErgebnis> geholt;
    try {
        if (!urls.empty())
            geholt = HttpHolenAlle(urls, Grenzen, Wozu);
    } catch (...) {
        // One result for each URL, so that the loop below publishes a failure to everyone waiting.
        geholt.assign(urls.size(), THttpErgebnis{{}, std::current_exception()});
    }
    for (std::size_t j = 0; j < holen.size(); ++j) {
        const std::size_t i = holen[j];
        PauseMerken(hosts[i], geholt[j]);
        {
            // A tile that came is kept for a while; a failure is not, the next fetch tries again.
            std::lock_guard sperre(Plan().Sperre);
            const auto it = Plan().Kacheln.find(Urls[i]);
            // The plan may have been reset meanwhile and another fetch have entered the same URL;
            // its entry must not be touched.
            if (it != Plan().Kacheln.end() && it->second == eigene[i]) {
                if (geholt[j].Fehler)
                    Plan().Kacheln.erase(it);
                else
                    eigene[i]->Seit = TPlanUhr::now();
            }
        }
        // Setzen gets a copy, so it has to come before the move into the caller's result.
        eigene[i]->Setzen(geholt[j]);
        ergebnisse[i] = std::move(geholt[j]);
    }
    // Only after all own tiles are published: if one fetch waits for a tile of another and that
    // one for a tile of the first, neither blocks the other.
    for (std::size_t i = 0; i < Urls.size(); ++i)
        if (fremde[i])
            ergebnisse[i] = Abwarten(*fremde[i], ende, Grenzen, Wozu);
    return ergebnisse;
}

void AnfrageplanZuruecksetzen()
{
    // Tile fetches under way hold their entries by shared_ptr, so they can still answer their
    // waiters after the maps are emptied.
    std::lock_guard sperre(Plan().Sperre);
    Plan().Hosts.clear();
    Plan().Suchen.clear();
    Plan().Kacheln.clear();
}
