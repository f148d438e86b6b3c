/*
 * Asks CUPS over IPP for its print jobs and draws conclusions from the list. CupsAuftraege builds
 * the request, Anfragen exchanges it for an answer within a time bound, and Auftrag cuts the
 * answer's flat run of attributes into jobs. Anfragen reports failure as an empty pointer with a
 * text, which CupsAuftraege raises as EDruckFehler and CupsAntwortet reduces to false.
 * HaengendeQueues and AuftragFinden work on a list fetched before and ask CUPS nothing.
 */
#include "cupsauftraege.h"

#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <cups/cups.h>
#include <map>
#include <memory>

namespace {

using Uhr = std::chrono::steady_clock;

// The longest single wait inside libcups; after each the deadline is looked at again.
constexpr double Takt = 0.1; // seconds

// unique_ptr calls its deleter only for a pointer that is not null, so a failed connect needs no
// case here.
struct THttpSchliessen {
    void operator()(http_t* Http) const { httpClose(Http); }
};
struct TIppFreigeben {
    void operator()(ipp_t* Ipp) const { ippDelete(Ipp); }
};
using THttp = std::unique_ptr<http_t, THttpSchliessen>;
using TIpp = std::unique_ptr<ipp_t, TIppFreigeben>;

// libcups calls it whenever a wait of Takt ran out: go on while the deadline is ahead.
int NochZeit(http_t*, void* Frist)
{
    // 0 makes libcups give up the wait. The steady clock keeps the bound right when the system
    // time is changed.
    return Uhr::now() < *static_cast<const Uhr::time_point*>(Frist);
}

std::string ZuSpaet(std::chrono::milliseconds Grenze)
{
    return "CUPS antwortet nicht innerhalb von " + std::to_string(Grenze.count()) + " ms";
}

// One request on a connection of its own, bounded by Grenze from connecting to the last byte
// of the answer. The exchange is made here, not by cupsDoRequest, which waits a fixed second
// for an interim answer whatever the bound. None when CUPS could not be reached or did not
// answer in time; Fehler then says why.
TIpp Anfragen(ipp_t* Anfrage, std::chrono::milliseconds Grenze, std::string& Fehler)
{
    // Owned from the first line, so the request is freed on every way out; a caller must not use
    // or free it afterwards.
    TIpp anfrage(Anfrage);
    Uhr::time_point frist = Uhr::now() + Grenze;
    // libcups keeps the server per thread once read; read anew, a thread that lives long
    // follows CUPS_SERVER and client.conf as a new one would.
    cupsSetServer(nullptr);
    // Connecting may use up the whole bound, but is given at least 1 ms even when Grenze is zero
    // or less.
    THttp verbindung(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                  int(std::max<long long>(1, Grenze.count())), nullptr));
    http_t* http = verbindung.get();
    if (!http) {
        // Saved at once, before the calls below can overwrite errno.
        const int grund = errno;
        Fehler = Uhr::now() >= frist ? ZuSpaet(Grenze)
                                     : "CUPS ist nicht erreichbar: " + SystemGrund(grund);
        return nullptr;
    }
    // The callback keeps a pointer to frist, which is declared ahead of verbindung and so outlives
    // the connection.
    httpSetTimeout(http, Takt, NochZeit, &frist);
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(anfrage.get()));
    ipp_state_t ipp = IPP_STATE_ERROR;
    // Each stage runs only if the one before it succeeded. When the post or the writing fails,
    // status keeps its error value, the reading is skipped and control falls through to the choice
    // of message below.
    if (httpPost(http, "/") == 0)
        while ((ipp = ippWrite(http, anfrage.get())) != IPP_STATE_DATA && ipp != IPP_STATE_ERROR) {
        }
    http_status_t status = HTTP_STATUS_ERROR;
    if (ipp == IPP_STATE_DATA)
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
    TIpp antwort(ippNew());
    ipp = IPP_STATE_ERROR;
    if (status == HTTP_STATUS_OK)
        while ((ipp = ippRead(http, antwort.get())) != IPP_STATE_DATA && ipp != IPP_STATE_ERROR) {
        }
    // A complete answer is returned even if it carries an IPP error status; judging that is left
    // to the caller.
    if (status == HTTP_STATUS_OK && ipp == IPP_STATE_DATA)
        return antwort;
    // The deadline is asked first, because a wait broken off by NochZeit also shows up as a
    // connection error or an unfinished answer.
    if (Uhr::now() >= frist)
        Fehler = ZuSpaet(Grenze);
    else if (status == HTTP_STATUS_ERROR)
        Fehler = "CUPS antwortet nicht: " + SystemGrund(httpError(http));
    else if (status != HTTP_STATUS_OK)
        Fehler = "CUPS antwortet mit HTTP " + std::to_string(int(status)) + " " +
                 Utf8ZuAnsi(httpStatus(status));
    else
        Fehler = u8"Die Antwort von CUPS ist unvollständig"_ansi;
    return nullptr;
}

// Auftrag picks the values out by these same names, so a name added here has no effect until it is
// read there.
const char* const Attribute[] = {
    "job-id",           "job-name",  "job-printer-uri",   "job-originating-user-name",
    "time-at-creation", "job-state", "job-state-reasons", "job-printer-state-message"};

TCupsAuftrag::TZustand Zustand(int IppZustand)
{
    switch (IppZustand) {
    case IPP_JSTATE_HELD:
        return TCupsAuftrag::Gehalten;
    case IPP_JSTATE_PROCESSING:
        return TCupsAuftrag::Laeuft;
    case IPP_JSTATE_STOPPED:
        return TCupsAuftrag::Angehalten;
    case IPP_JSTATE_CANCELED:
        return TCupsAuftrag::Storniert;
    case IPP_JSTATE_ABORTED:
        return TCupsAuftrag::Abgebrochen;
    case IPP_JSTATE_COMPLETED:
        return TCupsAuftrag::Fertig;
    // Takes in pending jobs and any state unknown here; HaengendeQueues therefore counts them as
    // open.
    default:
        return TCupsAuftrag::Wartend;
    }
}

// "ipp://localhost/printers/Halle" -> "Halle"
std::string QueueAusUri(const char* Uri)
{
    const std::string uri = Uri ? Uri : "";
    // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole text is kept; a null URI
    // gives an empty name.
    return Utf8ZuAnsi(uri.substr(uri.rfind('/') + 1));
}

std::string Text(ipp_attribute_t* A)
{
    const char* text = A ? ippGetString(A, 0, nullptr) : nullptr;
    return text ? Utf8ZuAnsi(text) : std::string();
}

// One job's attributes, from the first after a group separator to the next separator.
TCupsAuftrag Auftrag(ipp_t* Antwort, ipp_attribute_t*& A)
{
    TCupsAuftrag auftrag;
    std::string gruende;
    // A belongs to the caller and is left on the separator or at null, where the caller's loop
    // goes on. ippNextAttribute moves a position kept inside Antwort, so nothing else may search
    // that answer in the meantime.
    for (; A && ippGetGroupTag(A) == IPP_TAG_JOB; A = ippNextAttribute(Antwort)) {
        const std::string name = ippGetName(A) ? ippGetName(A) : "";
        if (name == "job-id")
            auftrag.Id = ippGetInteger(A, 0);
        else if (name == "job-name")
            auftrag.Name = Text(A);
        else if (name == "job-printer-uri")
            auftrag.Queue = QueueAusUri(ippGetString(A, 0, nullptr));
        else if (name == "job-originating-user-name")
            auftrag.Benutzer = Text(A);
        else if (name == "time-at-creation")
            auftrag.Erstellt = std::chrono::system_clock::from_time_t(ippGetInteger(A, 0));
        else if (name == "job-state")
            auftrag.Zustand = Zustand(ippGetInteger(A, 0));
        else if (name == "job-printer-state-message")
            auftrag.Grund = Text(A);
        else if (name == "job-state-reasons")
            for (int i = 0; i < ippGetCount(A); ++i)
                if (const char* g = ippGetString(A, i, nullptr); g && std::string(g) != "none")
                    gruende += (gruende.empty() ? "" : ", ") + Utf8ZuAnsi(g);
    }
    // The reasons are gathered apart because attributes may come in any order; they serve only
    // when the printer gave no message of its own. "none" was left out, so a job without reasons
    // keeps an empty Grund.
    if (auftrag.Grund.empty())
        auftrag.Grund = gruende;
    return auftrag;
}

} // namespace

std::string CupsBenutzer()
{
    // Converted like Benutzer in Auftrag, so that the same user compares equal.
    return Utf8ZuAnsi(cupsUser());
}

std::vector<TCupsAuftrag> CupsAuftraege(const std::string& Queue, std::chrono::milliseconds Grenze)
{
    char uri[HTTP_MAX_URI];
    // Without a queue the request goes to the server's root and covers the jobs of all printers. A
    // queue's name goes back to UTF-8 and is escaped as the URI is put together.
    if (Queue.empty())
        httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        ippPort(), "/");
    else
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", AnsiZuUtf8(Queue).c_str());
    ipp_t* anfrage = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // By default IPP lists only unfinished jobs, and AuftragFinden would miss one that has already
    // been printed.
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddStrings(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(Attribute)), nullptr, Attribute);
    std::string fehler;
    const TIpp antwort = Anfragen(anfrage, Grenze, fehler);
    if (!antwort)
        throw EDruckFehler(fehler);
    // The codes up to this one are successes, such as an attribute the server ignored.
    if (const ipp_status_t status = ippGetStatusCode(antwort.get());
        status > IPP_STATUS_OK_CONFLICTING) {
        ipp_attribute_t* text = ippFindAttribute(antwort.get(), "status-message", IPP_TAG_TEXT);
        throw EDruckFehler((Queue.empty() ? std::string("CUPS") : "Drucker \"" + Queue + "\"") +
                           u8": Aufträge nicht lesbar: "_ansi +
                           (text ? Text(text) : Utf8ZuAnsi(ippErrorString(status))));
    }

    std::vector<TCupsAuftrag> auftraege;
    ipp_attribute_t* a = ippFirstAttribute(antwort.get());
    while (a) {
        // Skips the operation attributes and the separators. Auftrag is entered only on a job
        // attribute, so it always moves on by at least one and the loop ends.
        if (ippGetGroupTag(a) != IPP_TAG_JOB) {
            a = ippNextAttribute(antwort.get());
            continue;
        }
        TCupsAuftrag auftrag = Auftrag(antwort.get(), a);
        // IPP numbers jobs from 1; a group without such an id is dropped.
        if (auftrag.Id > 0)
            auftraege.push_back(std::move(auftrag));
    }
    std::sort(auftraege.begin(), auftraege.end(),
              [](const TCupsAuftrag& x, const TCupsAuftrag& y) { return x.Id < y.Id; });
    return auftraege;
}

bool CupsAntwortet(std::chrono::milliseconds Grenze)
{
    // Any answer counts, a "no default printer" too.
    std::string fehler;
    return Anfragen(ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), Grenze, fehler) != nullptr;
}

std::vector<std::string> HaengendeQueues(const std::vector<TCupsAuftrag>& Auftraege,
                                         std::chrono::system_clock::time_point Jetzt,
                                         std::chrono::minutes Grenze)
{
    std::vector<std::string> queues; // in the order of their first job
    std::map<std::string, bool> alt;
    for (const TCupsAuftrag& a : Auftraege) {
        // A queue is entered with its first job, even a finished one, so that it counts in the
        // comparison of all queues at the end.
        if (!alt.count(a.Queue)) {
            queues.push_back(a.Queue);
            alt[a.Queue] = false;
        }
        // Held jobs are left out: they wait on purpose and say nothing about the queue.
        const bool offen = a.Zustand == TCupsAuftrag::Wartend ||
                           a.Zustand == TCupsAuftrag::Laeuft ||
                           a.Zustand == TCupsAuftrag::Angehalten;
        // With a bound of 10 minutes a job created at 10:00 counts from just after 10:10, not at
        // 10:10 itself.
        if (offen && Jetzt - a.Erstellt > Grenze)
            alt[a.Queue] = true;
    }
    std::vector<std::string> haengend;
    for (const std::string& q : queues)
        if (alt[q])
            haengend.push_back(q);
    // When every queue hangs alike, none hangs more than its others: that is CUPS as a whole.
    if (queues.size() > 1 && haengend.size() == queues.size())
        return {};
    // If only one of two queues is stuck, that one is returned; if both are, the list is empty. A
    // single queue is reported, as there is no other to compare it with.
    return haengend;
}

std::optional<int> AuftragFinden(const std::vector<TCupsAuftrag>& Auftraege,
                                 const std::string& Queue, const std::string& Titel,
                                 std::chrono::system_clock::time_point Begonnen,
                                 const std::set<int>& Vergeben)
{
    std::optional<int> gefunden;
    // The creation time has whole seconds: a job begun at 12:00:05.7 may carry 12:00:05, which the
    // second of allowance lets through. Among several matches the lowest id wins. The caller
    // enters the ids it has used in Vergeben, so a second print with the same title finds the next
    // job. None when nothing fits.
    for (const TCupsAuftrag& a : Auftraege)
        if (a.Queue == Queue && a.Name == Titel &&
            a.Erstellt >= Begonnen - std::chrono::seconds(1) &&
            a.Zustand != TCupsAuftrag::Abgebrochen && !Vergeben.count(a.Id) &&
            (!gefunden || a.Id < *gefunden))
            gefunden = a.Id;
    return gefunden;
}
