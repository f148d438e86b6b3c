#pragma once
// What the fuzz targets share: a scratch directory for inputs that our code reads as files,
// and a check that stops the run loudly when a property of our code does not hold.

#include <string>

// A directory of this process's own, removed at exit; on /dev/shm where there is one, so
// the settings store's fsync costs nothing. MELVORAD_DIR points at it, so nothing reads the
// files beside the fuzzer.
class TFuzzVerzeichnis {
public:
    static const TFuzzVerzeichnis& Eines();
    ~TFuzzVerzeichnis();
    TFuzzVerzeichnis(const TFuzzVerzeichnis&) = delete;
    TFuzzVerzeichnis& operator=(const TFuzzVerzeichnis&) = delete;

    // With a trailing "/".
    const std::string& Pfad() const { return m_pfad; }
    std::string Datei(const std::string& Name) const { return m_pfad + Name; }
    // Replaces the file with these bytes.
    void Schreiben(const std::string& Name, const std::string& Inhalt) const;
    void Loeschen(const std::string& Name) const;

private:
    TFuzzVerzeichnis();
    std::string m_pfad;
};

// Aborts with the text when the property is false, so libFuzzer keeps the input as a crash.
void Sicher(bool Bedingung, const char* Was);
