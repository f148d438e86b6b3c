// melvorad-pruefen: the station administrator's check tool.

#include "ausgabe.h"
#include "common/programmverzeichnis.h"
#include "common/text.h"
#include "pruefen.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One row of the verb table: the word typed on the command line, the function it starts and its
// line in the help.
struct TVerb {
    const char* Name;
    int (*Ausfuehren)(const TAufruf&);
    const char* Hilfe;
};

// Serves both the lookup in main and the help text, which lists the verbs in this order. A new
// verb needs a row here and its function declared in pruefen.h.
constexpr TVerb Verben[] = {
    {"telegramm", VerbTelegramm,
     "telegramm [--json]         liest ein Telegramm von der Standardeingabe und zeigt seine "
     "Felder"},
    {"karte", VerbKarte,
     "karte ADRESSE AUSGABE.png [--zoom N]  holt die Karte einer Adresse beim Kartendienst und "
     "speichert sie"},
    {"kartenvorrat", VerbKartenvorrat,
     "kartenvorrat ORT [--umkreis KM] [--stufen A-B]  lädt alle Kacheln um ORT in den "
     "Kartenspeicher"},
    {"osm-einlesen", VerbOsmEinlesen,
     "osm-einlesen DATEI.osm.pbf  liest Adressen und Wasserstellen eines OpenStreetMap-Auszugs "
     "in die Ortsdaten"},
    {"empfangen", VerbEmpfangen,
     "empfangen [--json] [--warten]  zeigt jedes Telegramm, das auf der Eingangsleitung "
     "ankommt (Ende mit Strg-C)"},
    {"senden", VerbSenden,
     "senden CODE [--warten]     sendet @0100, CODE und CR auf der Ausgangsleitung"},
    {"seite", VerbSeite,
     "seite DATEI AUSGABE.pdf|.png [--zeit JJJJ-MM-TT HH:MM:SS]  schreibt die Seite, die ein "
     "Telegramm aus DATEI ergibt, als PDF oder Bild"},
    {"testdruck", VerbTestdruck,
     "testdruck                  druckt eine Testseite auf jedem eingetragenen Drucker"},
    {"stichwort", VerbStichwort,
     "stichwort TEXT [--json]    zeigt die Zeile der Stichwort-Tabelle, die TEXT findet"},
    {"ort", VerbOrt,
     "ort ORT STRASSE [--json]   zeigt Hinweise, Anfahrt und Hydranten der Ortstabelle"},
    {"dateien", VerbDateien,
     "dateien [--json]           prüft Einstellungen.ini, StichwortInfo.txt und OrtInfo.txt"},
    {"archiv", VerbArchiv, "archiv [--json]            zeigt die archivierten Alarme"},
    {"bericht", VerbBericht,
     "bericht DATEI.tar.gz [--alarm ARCHIVNAME]  packt, was ein Fehlerbericht braucht"},
    {"mqtt", VerbMqtt,
     "mqtt [--senden DATEI]      verbindet mit dem MQTT-Broker der Einstellungen und sendet "
     "auf Wunsch ein Telegramm aus DATEI"},
};

// The help text, in UTF-8 like this source.
std::string Hilfe()
{
    std::string text = "Aufruf: melvorad-pruefen VERB [--verzeichnis DIR] [--json] ...\n"
                       "Prüft die Einrichtung einer Wache mit dem Code des Programms.\n\n";
    for (const TVerb& verb : Verben)
        text += std::string("  ") + verb.Hilfe + "\n";
    text += "\nProgrammverzeichnis (ohne --verzeichnis): " + ProgrammVerzeichnis().native() + "\n";
    return text;
}

bool IstHilfe(const char* Argument)
{
    // strcmp returns 0 for equal strings, hence the negation.
    return !std::strcmp(Argument, "--help") || !std::strcmp(Argument, "-h");
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write fails and is reported; the signal would end the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    // Asked for, the help is the answer (standard output, 0); without a verb it is the
    // reply to a wrong call (standard error, 2).
    if (argc < 2) {
        FehlerAusgeben(Utf8ZuAnsi(Hilfe()));
        return 2;
    }
    // Runs over all arguments before anything is interpreted, so "karte --help" shows the help
    // instead of starting the verb. It also returns before --verzeichnis is applied, so the
    // directory named in the help is the one without that option.
    for (int i = 1; i < argc; ++i) {
        if (IstHilfe(argv[i])) {
            Ausgeben(Utf8ZuAnsi(Hilfe()));
            return 0;
        }
    }
    TAufruf aufruf;
    // Starts at 2 because argv[1] is taken as the verb; options therefore have to follow it.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
            aufruf.Json = true;
        } else if (arg == "--verzeichnis" && i + 1 < argc) {
            // Must happen before the verb runs, so that its code finds the directory in the
            // environment. ++i consumes the value, and a repeated option overwrites the earlier
            // one. With no value after it, --verzeichnis falls through to the ordinary arguments
            // and is left to the verb.
            setenv("MELVORAD_DIR", argv[++i], 1); // a path, as the system gave it
        } else {
            // Both lists grow together, so an index means the same argument in each. Options of a
            // single verb land here too: "bericht x.tar.gz --alarm A" leaves three entries for the
            // verb to take apart.
            aufruf.Argumente.push_back(Utf8ZuAnsi(arg));
            aufruf.Roh.push_back(arg);
        }
    }
    // The std::string makes this a comparison of contents rather than of pointers. A verb has to
    // match exactly, including case, and its return value becomes the exit code of the tool.
    for (const TVerb& verb : Verben)
        if (verb.Name == std::string(argv[1]))
            return verb.Ausfuehren(aufruf);
    FehlerAusgeben(Utf8ZuAnsi("Unbekanntes Verb: " + std::string(argv[1]) + "\n" + Hilfe()));
    return 2;
}
