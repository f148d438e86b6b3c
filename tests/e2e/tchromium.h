#pragma once
// A real browser for the monitor's page: Debian's chromium, headless, driven over its
// DevTools pipe (JSON messages ending in NUL on file descriptors 3 and 4), so the test needs
// no driver and no network port of its own. One page, 1920 x 1080 unless set otherwise.

#include <QJsonObject>
#include <chrono>
#include <string>
#include <sys/types.h>

class TChromium {
public:
    // Starts the browser found on PATH (or MELVORAD_CHROMIUM); Grund() says why not.
    TChromium();
    ~TChromium();
    TChromium(const TChromium&) = delete;
    TChromium& operator=(const TChromium&) = delete;

    bool Laeuft() const { return !m_sitzung.empty(); }
    const std::string& Grund() const { return m_grund; }

    bool Oeffnen(const std::string& Adresse);
    // The value of a JavaScript expression on the page (returned by value).
    QJsonValue Auswerten(const std::string& Ausdruck);
    // Polls the expression until it is true; false when the time ran out.
    bool WarteBis(const std::string& Ausdruck, std::chrono::milliseconds Frist);
    // The screen the page is shown on, in CSS pixels; Mobil for a phone or tablet.
    bool Groesse(int Breite, int Hoehe, bool Mobil = false);
    // A PNG of the page as the screen shows it.
    bool Bildschirmfoto(const std::string& Datei);

private:
    QJsonObject Befehl(const std::string& Methode, const QJsonObject& Werte = {},
                       bool MitSitzung = true);
    bool Lesen(std::chrono::steady_clock::time_point Ende);

    pid_t m_pid = -1;
    int m_schreiben = -1; // the browser's fd 3
    int m_lesen = -1;     // the browser's fd 4
    std::string m_puffer;
    int m_naechste = 1;
    std::string m_sitzung;
    std::string m_profil;
    std::string m_grund;
};
