#include "mitschnittgrenze.h"

#include "common/datei.h"

void MitschnittBegrenzen(const std::filesystem::path& Sammlung, const TLogGrenze& Grenze,
                         std::exception_ptr& Fehler)
{
    std::error_code fehler;
    // Dazu 1: a collection at its bound exactly is full too.
    LogRotieren(Sammlung, Grenze, 1, fehler);
    if (fehler && !Fehler)
        Fehler = std::make_exception_ptr(DateiEAFehler(Sammlung, "umbenannt", fehler.value()));
}
