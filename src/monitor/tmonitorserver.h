#pragma once
// The monitor's web server on threads of its own: the page, its stream of events, the state
// as JSON and the current alarm's page and map as images, to any browser that shows the
// token. It speaks only what the monitor needs of HTTP/1.1 (GET and HEAD, kept connections,
// a chunked event stream). Nothing it does waits for the user-interface thread, and nothing
// there waits for it: a client that never reads holds one connection and its thread, nothing
// else. A thread accepts the connections; each is served on a thread of its own (tbedienung).

#include "common/fehler.h"
#include "tmonitorlage.h"

#include <chrono>
#include <memory>
#include <string>

// The monitor cannot start; the message says why, in German.
MELVORAD_EXCEPTION(EMonitorFehler, Exception);

class TMonitorServer {
public:
    struct TOptionen {
        std::string Adresse = "127.0.0.1";
        int Port = 0;                          // 0: any free port (for tests)
        std::string Zugang;                    // empty: no token, only for a loopback address
        std::size_t GroessteVerbindungen = 32; // that have shown the token
        std::size_t GroessteOhneZugang = 32;   // at the door: that have not, yet
        std::chrono::milliseconds Lebenszeichen{15000}; // comment lines in the event stream
    };

    // The state is not owned and must outlive the server.
    TMonitorServer(const TMonitorLage& Lage, TOptionen Optionen);
    ~TMonitorServer();
    TMonitorServer(const TMonitorServer&) = delete;
    TMonitorServer& operator=(const TMonitorServer&) = delete;

    // Takes the address and port and starts serving; EMonitorFehler when they cannot be had.
    void Starten();
    // Ends every connection and the threads; called by the destructor too.
    void Anhalten();
    // The port it listens on, once started.
    int Port() const { return m_port; }

private:
    class TServer;
    std::unique_ptr<TServer> m_server;
    int m_port = 0;
};
