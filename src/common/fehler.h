#pragma once
// The program's exceptions: each carries its class name and a German message, so that a
// report reads "Klasse: \"Meldung\"" whatever part raised it.

#include "common/text.h"

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string Meldung) : m_meldung(std::move(Meldung)) {}

    virtual const char* ClassName() const noexcept { return "Exception"; }
    const std::string& Message() const noexcept { return m_meldung; }
    const char* what() const noexcept override { return m_meldung.c_str(); }

    // What the report adds after the quoted message to find the cause (a telegram, a file);
    // empty for most errors.
    const std::string& Zusatz() const noexcept { return m_zusatz; }
    void SetzeZusatz(std::string Zusatz) { m_zusatz = std::move(Zusatz); }

private:
    std::string m_meldung;
    std::string m_zusatz;
};

#define MELVORAD_EXCEPTION(Name, Basis)                                                            \
    class Name : public Basis {                                                                    \
    public:                                                                                        \
        using Basis::Basis;                                                                        \
        const char* ClassName() const noexcept override { return #Name; }                          \
    }

// The message of every range check ("Fehler bei Bereichsprüfung"), Windows-1252.
inline constexpr TAnsi BereichsFehlerText = u8"Fehler bei Bereichsprüfung"_ansi;

MELVORAD_EXCEPTION(EConvertError, Exception);
MELVORAD_EXCEPTION(EListError, Exception);
MELVORAD_EXCEPTION(EInOutError, Exception);
MELVORAD_EXCEPTION(EStreamError, Exception);
MELVORAD_EXCEPTION(EFOpenError, EStreamError);
MELVORAD_EXCEPTION(EFCreateError, EStreamError);
MELVORAD_EXCEPTION(EIniFileException, Exception);
MELVORAD_EXCEPTION(ECommNotOpen, Exception);
MELVORAD_EXCEPTION(EDruckerKorrupt, Exception);

class ERangeError : public Exception {
public:
    ERangeError() : Exception(BereichsFehlerText) {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ERangeError"; }
};

// The report text of any exception: "%s: \"%s\"" with class name and message, then the
// exception's Zusatz after a blank when it has one. Exceptions that are not ours report
// as "Exception" with their what() text.
std::string FehlerText(const std::exception& E);

// The system's reason for the last failed call (errno), in German where the C library
// has it, as a Windows-1252 text.
std::string SystemGrund(int Fehlernummer);
