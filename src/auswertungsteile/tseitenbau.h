#pragma once
// The page a dispatch gets, built as the evaluation builds it, so the check tool shows the
// station exactly what would be printed: for the station's own unit the alarm page with the
// keyword row, the place notes and, when enabled, the map; for any other unit the call-back
// page. A lookup or a map that fails is reported and the page is built without it.

#include "common/melder.h"
#include "intake/tdepesche.h"
#include "map/kartendienst.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "seite/tdruck.h"
#include "settings/teinstellungen.h"

#include <functional>
#include <memory>
#include <string>

// What the page is built from; the tables are none when they could not be read.
struct TSeitenQuellen {
    const TEinstellungen& Einstellungen;
    const TStichwortInfo* StichwortInfo = nullptr;
    const TOrtInfo* OrtInfo = nullptr;
};

// How the map's two requests are made: directly, or on a worker thread while the caller's
// thread goes on painting.
using TKartenAbruf = std::function<TKartenAntwort(const TKartenDienst& Dienst,
                                                  const std::string& Adresse, int Zoomstufe)>;

// What the map of a dispatch is asked for: the service the settings chose with its limits,
// the address (for the OpenStreetMap service its search query) and the zoom level.
struct TKartenAnfrage {
    TKartenDienst Dienst;
    std::string Adresse;
    int Zoomstufe = 1;
};
TKartenAnfrage KartenAnfrage(const TDepesche& D, const TEinstellungen& Einstellungen);
// Whether the page of the dispatch gets a map: the alarm page with the map switched on.
bool MitKarte(const TDepesche& D, const TEinstellungen& Einstellungen);

// Whether the dispatch is for the station's own unit (EigeneEinheit, exactly).
bool IstWache(const TDepesche& D, const TEinstellungen& Einstellungen);
// Whether the dispatch gets the alarm page and its keyword's command: the station's own
// unit with a keyword that arrived whole. A cut telegram without one gets the call-back
// page, marked as incomplete, so that the crew calls the control centre back.
bool AlarmSeite(const TDepesche& D, const TEinstellungen& Einstellungen);

// The keyword row of the dispatch, or none; a failing lookup is reported.
const TStichwortElement* StichwortSuchen(const TDepesche& D, const TSeitenQuellen& Quellen,
                                         TMelder& Melder);

// The filled page, ready for Drucken. Stichwort is the row StichwortSuchen found. The map,
// when the page gets one, is fetched by Abruf with the request KartenAnfrage makes, or is the
// answer Karte of a fetch begun before with that request.
std::unique_ptr<TDruck> SeiteBauen(const TDepesche& D, const TStichwortElement* Stichwort,
                                   const TSeitenQuellen& Quellen, TMelder& Melder,
                                   const TKartenAbruf& Abruf = KarteHolen);
std::unique_ptr<TDruck> SeiteBauen(const TDepesche& D, const TStichwortElement* Stichwort,
                                   const TSeitenQuellen& Quellen, TMelder& Melder,
                                   TKartenAntwort Karte);

// The printer list of the page: the configured one for the alarm page, one copy on each
// printer for the call-back page.
std::vector<std::string> SeitenDrucker(const TDepesche& D, const TEinstellungen& Einstellungen);

// Raised when a part that could not be made at start-up is needed.
MELVORAD_EXCEPTION(ETeilFehlt, Exception);
