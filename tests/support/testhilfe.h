#pragma once
// What many tests need: a scratch directory and a temporary program directory (MELVORAD_DIR
// points at it while the object lives), a report that records instead of beeping, reading
// fixture files and the program's trace, and waiting for a condition with a deadline.

#include "common/datei.h"
#include "common/melder.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A fresh directory of the test's own, removed with everything in it when the object goes.
class TOrdner {
public:
    // Unterordner, when given, is the name of the directory itself inside the fresh one, so
    // that a test can choose how the directory is spelt.
    explicit TOrdner(const std::string& Unterordner = {});
    ~TOrdner();
    TOrdner(const TOrdner&) = delete;
    TOrdner& operator=(const TOrdner&) = delete;

    // The directory with a trailing "/".
    const std::string& Pfad() const { return m_pfad; }
    std::string Datei(const std::string& Name) const { return m_pfad + Name; }
    void Schreiben(const std::string& Name, const std::string& Inhalt) const;
    std::string Lesen(const std::string& Name) const;

private:
    std::string m_wurzel; // what the destructor removes
    std::string m_pfad;
};

// A temporary program directory: MELVORAD_DIR points at it while the object lives.
class TTestVerzeichnis : public TOrdner {
public:
    explicit TTestVerzeichnis(const std::string& Unterordner = {});
    ~TTestVerzeichnis();
};

class TMelderAufzeichnung : public TMelder {
public:
    std::vector<std::string> Meldungen;
    void Melden(const std::string& Text) override { Meldungen.push_back(Text); }
};

// Bytes of a fixture in tests/data; those of any file are DateiLesen's.
std::string Fixture(const std::string& Name);

// The received bytes of every trace line ("...  Empfangen  57 61 ...") in a collection of
// trace dumps, in order.
std::string EmpfangeneBytes(const std::string& DebugLog);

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
