/*
 * Builds the page for one dispatch, either the alarm page or the call-back page. Both SeiteBauen
 * overloads run through GebauteSeite and differ only in whether the map answer is fetched on
 * demand or handed in. The page, MitKarte and SeitenDrucker all rest on AlarmSeite, so layout, map
 * and printer list agree. Exceptions from the table lookups and the map are caught here and go to
 * Melder, so the page is still built.
 */
#include "tseitenbau.h"

#include "common/text.h"
#include "map/tgooglemap.h"
#include "seitefuellen.h"
#include "wirkung.h"

#include <algorithm>

namespace {

constexpr TAnsi Unvollstaendig = u8"--- Telegramm unvollständig empfangen ---"_ansi;

TOrtErgebnis OrtSuchen(const TDepesche& D, const TSeitenQuellen& Quellen, TMelder& Melder)
{
    try {
        // Thrown into the catch below, so a missing table is reported like a failing lookup and
        // gives the same empty result.
        if (!Quellen.OrtInfo)
            throw ETeilFehlt("Die Ortstabelle fehlt: keine Hinweise, Anfahrt und Hydranten");
        return Quellen.OrtInfo->Finde(D.Ort, D.Strasse);
    } catch (const std::exception& E) {
        Melder.FehlerMelden(E);
        return {};
    }
}

// The map's answer, however it came; its failures are reported here.
using TKartenAntwortHolen = std::function<TKartenAntwort()>;

QImage KarteSuchen(const TSeitenQuellen& Quellen, TMelder& Melder,
                   const TKartenAntwortHolen& Antwort)
{
    TGoogleMap karte(Quellen.Einstellungen, Melder);
    try {
        // Antwort() runs inside the try, so an exception from the fetch is reported just like one
        // from Uebernehmen. Without a bitmap the caller gets a null QImage and reports OhneKarte.
        karte.Uebernehmen(Antwort());
    } catch (const std::exception& E) {
        Melder.FehlerMelden(E);
    }
    return karte.Bitmap ? *karte.Bitmap : QImage();
}

std::unique_ptr<TDruck> GebauteSeite(const TDepesche& D, const TStichwortElement* Stichwort,
                                     const TSeitenQuellen& Quellen, TMelder& Melder,
                                     const TKartenAntwortHolen& Antwort)
{
    const TEinstellungen& einstellungen = Quellen.Einstellungen;
    if (!AlarmSeite(D, einstellungen)) {
        auto seite = std::make_unique<TDruckSimpel>(einstellungen.BildDPI);
        SimpelFuellen(*seite, D, einstellungen);
        if (D.Abgeschnitten) {
            // Right under the telegram, which shows how far it came.
            auto& zeilen = seite->Zeilen;
            const auto telegramm = std::find(zeilen.begin(), zeilen.end(), D.Telegramm);
            // With the telegram at index 2 of 4 lines the mark goes in at index 3. If no line
            // equals the telegram, find gives end(), which must not be advanced, and the mark
            // becomes the last line.
            zeilen.insert(telegramm == zeilen.end() ? telegramm : telegramm + 1, Unvollstaendig);
        }
        return seite;
    }
    auto seite = std::make_unique<TDruckDepesche>(einstellungen.BildDPI);
    // The place is looked up for the alarm page alone, so a call-back page reports no missing
    // place table.
    SeiteFuellen(*seite, D, Stichwort, OrtSuchen(D, Quellen, Melder), einstellungen);
    TDruckAuswertung& auswertung = *seite->Daten->Auswertung;
    if (einstellungen.KarteAn) {
        auswertung.Karte = KarteSuchen(Quellen, Melder, Antwort);
        // Right after the map's own report, so the log reads cause, then effect.
        if (auswertung.Karte.isNull())
            Melder.Melden(OhneKarte);
    }
    return seite;
}

} // namespace

TKartenAnfrage KartenAnfrage(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    TMeldungsPuffer keine; // the zoom rule is the map's; nothing is fetched here
    TGoogleMap karte(KartenDienst(Einstellungen), keine);
    // An exact comparison: an empty Ort differs from a non-empty Heimatort and gets
    // NichtWendborgZoom too.
    if (D.Ort != Einstellungen.Heimatort)
        karte.SetZoomstufe(Einstellungen.NichtWendborgZoom);
    // The OpenStreetMap search takes the station's town where the telegram has none.
    TKartenAnfrage anfrage{karte.Dienst(), D.Strasse + ", " + D.Ort, karte.Zoomstufe()};
    if (anfrage.Dienst.Art == TKartenArt::Osm)
        anfrage.Adresse = OsmAnfrage(D.Strasse, D.Ort, Einstellungen.Feuerwehr);
    return anfrage;
}

bool MitKarte(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    return AlarmSeite(D, Einstellungen) && Einstellungen.KarteAn;
}

bool IstWache(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    return D.Einheit == Einstellungen.EigeneEinheit;
}

bool AlarmSeite(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    // Abgeschnitten plays no part here: a cut telegram whose keyword arrived whole still gets the
    // alarm page.
    return IstWache(D, Einstellungen) && D.StichwortGanz;
}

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
    // The request is made inside the lambda, so it is skipped when the page gets no map, and its
    // exceptions reach the catch in KarteSuchen. Capturing by reference works because GebauteSeite
    // calls the lambda before it returns.
    return GebauteSeite(D, Stichwort, Quellen, Melder, [&] {
        const TKartenAnfrage anfrage = KartenAnfrage(D, Quellen.Einstellungen);
        return Abruf(anfrage.Dienst, anfrage.Adresse, anfrage.Zoomstufe);
    });
}

std::unique_ptr<TDruck> SeiteBauen(const TDepesche& D, const TStichwortElement* Stichwort,
                                   const TSeitenQuellen& Quellen, TMelder& Melder,
                                   TKartenAntwort Karte)
{
    // The move uses Karte up, so the lambda is good for one call; GebauteSeite makes at most one.
    return GebauteSeite(D, Stichwort, Quellen, Melder, [&] { return std::move(Karte); });
}

std::vector<std::string> SeitenDrucker(const TDepesche& D, const TEinstellungen& Einstellungen)
{
    return AlarmSeite(D, Einstellungen) ? Einstellungen.Drucker
                                        : EineKopieJeDrucker(Einstellungen.Drucker);
}
