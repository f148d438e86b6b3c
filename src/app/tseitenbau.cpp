/*
 * Chooses and fills the page for a telegram and names the printers for it. AlarmSeite decides
 * both: a telegram for the own unit with StichwortGanz set gets the detailed page, anything else
 * the plain one. The caller looks the keyword up first with StichwortSuchen and hands the result
 * to SeiteBauen, which adds the place data and, if switched on, the map. A failed lookup is
 * reported to the Melder and leaves an empty result, so the page is still built.
 */
#include "tseitenbau.h"

#include "map/tgooglemap.h"
#include "print/seitefuellen.h"

#include <algorithm>

namespace {

// The umlaut is the single byte E4, not UTF-8; the escape ends there because n is no hex digit.
constexpr const char* Unvollstaendig = "--- Telegramm unvollst\xE4ndig empfangen ---";

TOrtErgebnis OrtSuchen(const TDepesche& D, const TSeitenQuellen& Quellen, TMelder& Melder)
{
    try {
        if (!Quellen.OrtInfo)
            throw ETeilFehlt("Die Ortstabelle fehlt: keine Hinweise, Anfahrt und Hydranten");
        return Quellen.OrtInfo->Finde(D.Ort, D.Strasse);
    } catch (const std::exception& E) {
        Melder.FehlerMelden(E);
        return {};
    }
}

QImage KarteSuchen(const std::string& Adresse, const TDepesche& D, const TSeitenQuellen& Quellen,
                   TMelder& Melder, const TKartenAbruf& Abruf)
{
    // Stands outside the try so that it outlives a failed fetch; without a bitmap the caller gets
    // a null image.
    TGoogleMap karte(Quellen.Einstellungen, Melder);
    try {
        // Must come before the fetch, which is given the zoom level read back from karte.
        if (D.Ort != Quellen.Einstellungen.Heimatort)
            karte.SetZoomstufe(Quellen.Einstellungen.NichtWendborgZoom);
        // The OpenStreetMap search takes the station's town where the telegram has none.
        const std::string anfrage =
            karte.Dienst().Art == TKartenArt::Osm
                ? OsmAnfrage(D.Strasse, D.Ort, Quellen.Einstellungen.Feuerwehr)
                : Adresse;
        karte.Uebernehmen(Abruf(karte.Dienst(), anfrage, karte.Zoomstufe()));
    } catch (const std::exception& E) {
        Melder.FehlerMelden(E);
    }
    return karte.Bitmap ? *karte.Bitmap : QImage();
}

} // namespace

bool IstWache(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    return D.Einheit == Einstellungen.EigeneEinheit;
}

bool AlarmSeite(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    return IstWache(D, Einstellungen) && D.StichwortGanz;
}

// Null also stands for a missing table or a failed search, so callers test the result before using
// it.
const TStichwortElement* StichwortSuchen(const TDepesche& D, const TSeitenQuellen& Quellen,
                                         TMelder& Melder)
{
    try {
        if (!Quellen.StichwortInfo)
            throw ETeilFehlt("Die Stichworttabelle fehlt: kein Stichwort nachgeschlagen, kein "
                             "Ausgangsbefehl gesendet");
        return Quellen.StichwortInfo->FindeErstes(D.Stichwort);
    } catch (const std::exception& E) {
        Melder.FehlerMelden(E);
        return nullptr;
    }
}

std::unique_ptr<TDruck> SeiteBauen(const TDepesche& D, const TStichwortElement* Stichwort,
                                   const TSeitenQuellen& Quellen, TMelder& Melder,
                                   const TKartenAbruf& Abruf)
{
    const TEinstellungen& einstellungen = Quellen.Einstellungen;
    if (!AlarmSeite(D, einstellungen)) {
        auto seite = std::make_unique<TDruckSimpel>(einstellungen.BildDPI);
        SimpelFuellen(*seite, D, einstellungen);
        if (D.Abgeschnitten) {
            // Right under the telegram, which shows how far it came.
            auto& zeilen = seite->Zeilen;
            const auto telegramm = std::find(zeilen.begin(), zeilen.end(), D.Telegramm);
            // The test keeps end() from being stepped past: with the telegram at index 2 the note
            // lands at index 3, and with no line equal to it the note goes last.
            zeilen.insert(telegramm == zeilen.end() ? telegramm : telegramm + 1, Unvollstaendig);
        }
        return seite;
    }
    auto seite = std::make_unique<TDruckDepesche>(einstellungen.BildDPI);
    // Has to run before the map search, which takes its address from the data filled in here.
    SeiteFuellen(*seite, D, Stichwort, OrtSuchen(D, Quellen, Melder), einstellungen);
    TDruckAuswertung& auswertung = *seite->Daten->Auswertung;
    if (einstellungen.GoogleMap)
        auswertung.Karte = KarteSuchen(auswertung.Adresse, D, Quellen, Melder, Abruf);
    return seite;
}

std::vector<std::string> SeitenDrucker(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    return AlarmSeite(D, Einstellungen) ? Einstellungen.Drucker
                                        : EineKopieJeDrucker(Einstellungen.Drucker);
}
