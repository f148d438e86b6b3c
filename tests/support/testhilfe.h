#pragma once
// What many tests need: a temporary program directory (MELVORAD_DIR points at it while the
// object lives), a report that records instead of beeping, reading fixture files, and
// waiting for a condition with a deadline.

#include "common/datei.h"
#include "common/melder.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class TTestVerzeichnis {
public:
    // Unterordner, when given, is the name of the directory itself inside the fresh one, so
    // that a test can choose how the program directory is spelt.
    explicit TTestVerzeichnis(const std::string& Unterordner = {});
    ~TTestVerzeichnis();
    TTestVerzeichnis(const TTestVerzeichnis&) = delete;
    TTestVerzeichnis& operator=(const TTestVerzeichnis&) = delete;

    // The directory with a trailing "/".
    const std::string& Pfad() const { return m_pfad; }
    std::string Datei(const std::string& Name) const { return m_pfad + Name; }
    void Schreiben(const std::string& Name, const std::string& Inhalt) const;
    std::string Lesen(const std::string& Name) const;

private:
    std::string m_wurzel; // what the destructor removes
    std::string m_pfad;
};

class TMelderAufzeichnung : public TMelder {
public:
    std::vector<std::string> Meldungen;
    void Melden(const std::string& Text) override { Meldungen.push_back(Text); }
};

// Bytes of a fixture in tests/data; those of any file are DateiLesen's.
std::string Fixture(const std::string& Name);

// A test that needs a peer (a cupsd, an X server, a station's ptys) is skipped when the peer
// cannot start, with the reason in Mangel; in CI that is a failure, so it never goes unrun.
#define VORAUSSETZUNG(Mangel)                                                                      \
    do {                                                                                           \
        const std::string mangel_ = (Mangel);                                                      \
        if (!mangel_.empty()) {                                                                    \
            if (std::getenv("CI"))                                                                 \
                FAIL() << mangel_;                                                                 \
            GTEST_SKIP() << mangel_;                                                               \
        }                                                                                          \
    } while (false)

// Waits until Bedingung holds or Frist has passed, and says whether it holds. The Qt events
// of the calling thread are handled meanwhile, so that the serial and timer events the
// condition waits for can arrive; a thread without Qt objects just waits.
bool WarteBis(const std::function<bool()>& Bedingung,
              std::chrono::milliseconds Frist = std::chrono::seconds(5));
