#include "ttabellenwache.h"

#include "common/melder.h"
#include "common/text.h"
#include "reference/referenzpruefung.h"
#include "tapplication.h"

#include <sys/stat.h>

namespace {

std::string Anzahl(std::size_t N, const char* Eins, const char* Viele)
{
    return std::to_string(N) + " " + Utf8ZuAnsi(N == 1 ? Eins : Viele);
}

std::string Umfang(const TStichwortInfo& Tabelle)
{
    return Anzahl(std::size_t(Tabelle.Anzahl()), "Stichwort", "Stichwörter");
}

std::string Umfang(const TOrtInfo& Tabelle)
{
    return Anzahl(Tabelle.OrtNamen.size(), "Ort", "Orte") + ", " +
           Anzahl(Tabelle.Elemente.size(), "Straßenzeile", "Straßenzeilen");
}

// A finding about the whole file (saved as UTF-8, lines ending in CR CR LF, not readable)
// means the file is not what its writer meant: the table in use stays. Findings about single
// lines are what a start would read as well: the table is taken, the findings reported.
const TBefund* GanzeDatei(const std::vector<TBefund>& Befunde)
{
    for (const TBefund& b : Befunde)
        if (b.Zeile == 0)
            return &b;
    return nullptr;
}

bool IstLeer(const TStichwortInfo& Tabelle)
{
    return Tabelle.Anzahl() == 0;
}

bool IstLeer(const TOrtInfo& Tabelle)
{
    return Tabelle.OrtNamen.empty() && Tabelle.Elemente.empty();
}

// Reads a table, checks its file and takes it into Tabelle, or says why not. An empty table
// is no table: a file emptied by mistake must not cost the station its commands.
template <class T>
void NeuLesen(std::shared_ptr<T>& Tabelle, const TEinstellungen& Einstellungen,
              std::vector<TBefund> (*Pruefen)(const TEinstellungen&), const char* Name,
              const char* Leer, TMelder& Melder)
{
    std::shared_ptr<T> neu;
    std::string grund;
    try {
        neu = std::make_shared<T>(Einstellungen);
    } catch (const std::exception& E) {
        grund = FehlerText(E);
    }
    const std::vector<TBefund> befunde = Pruefen(Einstellungen);
    if (grund.empty()) {
        if (const TBefund* ganz = GanzeDatei(befunde))
            grund = BefundText(*ganz);
        else if (IstLeer(*neu))
            grund = Utf8ZuAnsi(Leer);
    }
    const std::string name = Utf8ZuAnsi(Name);
    if (!grund.empty()) {
        Melder.Melden(name + " nicht neu gelesen: " + grund + "; es gilt weiter " +
                      (Tabelle ? "die bisherige (" + Umfang(*Tabelle) + ")." : "keine."));
        return;
    }
    Tabelle = std::move(neu);
    Melder.Melden(name + " neu gelesen: " + Umfang(*Tabelle));
    for (const TBefund& b : befunde)
        Melder.Melden(u8"Auffällig in der neuen "_ansi + name + ": " + BefundText(b));
}

} // namespace

TTabellenWache::TTabellenWache(const TEinstellungen& Einstellungen, TTabellen& Tabellen,
                               TMelder& Melder, std::function<bool()> Frei)
    : m_einstellungen(Einstellungen), m_tabellen(Tabellen), m_melder(Melder),
      m_frei(std::move(Frei))
{
    QObject::connect(&m_uhr, &QTimer::timeout, &m_uhr,
                     [this] { Geschuetzt(m_melder, [this] { Schauen(); }); });
}

void TTabellenWache::Starten(std::chrono::milliseconds Abstand)
{
    m_stichworte.Gelesen = m_stichworte.Gesehen =
        TDateiStand::Von(m_einstellungen.StichwortInfoDatei);
    m_orte.Gelesen = m_orte.Gesehen = TDateiStand::Von(m_einstellungen.OrtInfoDatei);
    m_uhr.start(Abstand);
}

bool TTabellenWache::Geaendert(TDatei& Datei, const std::filesystem::path& Pfad)
{
    const TDateiStand jetzt = TDateiStand::Von(Pfad);
    const bool ruhig = jetzt == Datei.Gesehen;
    Datei.Gesehen = jetzt;
    if (!ruhig || jetzt == Datei.Gelesen)
        return false;
    // Read or not, this state is dealt with; the next change is looked at again.
    Datei.Gelesen = jetzt;
    return true;
}

// Never during an evaluation: its tables stay as they are until it has ended.
void TTabellenWache::Schauen()
{
    if (!m_frei())
        return;
    if (Geaendert(m_stichworte, m_einstellungen.StichwortInfoDatei))
        StichworteLesen();
    if (Geaendert(m_orte, m_einstellungen.OrtInfoDatei))
        OrteLesen();
}

void TTabellenWache::StichworteLesen()
{
    NeuLesen(m_tabellen.StichwortInfo, m_einstellungen, &StichwortDateiPruefen, "Stichworttabelle",
             "die Datei enthält kein Stichwort", m_melder);
}

void TTabellenWache::OrteLesen()
{
    NeuLesen(m_tabellen.OrtInfo, m_einstellungen, &OrtDateiPruefen, "Ortstabelle",
             "die Datei enthält keinen Ort und keine Straße", m_melder);
}
