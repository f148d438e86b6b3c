/*
 * Runs the setup wizard from loading the profile to a test alarm that is checked step by step. The
 * constructor loads the setting pages from one reading of the file; the summary page previews what
 * they contribute, and leaving it calls Schreiben, which stores the file and asks the running
 * program to take it over. The last page then queues a test telegram and keeps a checklist in
 * m_punkte. Finished alarms, the event log, the printing system and the broker's acknowledgement
 * settle its items one by one, mostly through timers. Those later steps find their items by index,
 * so the order in which Ausloesen builds the list is binding.
 */
#include "tassistent.h"

#include "alarm/talarmnabe.h"
#include "auswertungsteile/wirkung.h"
#include "common/fehler.h"
#include "common/text.h"
#include "common/zeit.h"
#include "drucker/cupsauftraege.h"
#include "intake/tdepesche.h"
#include "mqtt/verbindung.h"
#include "nebenbei.h"
#include "seiten.h"
#include "serial/tleitungen.h"
#include "settings/tprofildatei.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <fstream>

namespace {

constexpr int Breite = 900, Hoehe = 660; // fits 1366 x 768 with the desktop's panels
constexpr auto CupsGrenze = std::chrono::milliseconds(1500);
constexpr auto MonitorGrenze = std::chrono::milliseconds(1000);
constexpr int DruckerRunden = 30; // looks, a second apart, for each printer's job
constexpr int MqttRunden = 20;    // looks, half a second apart, for the broker's acknowledgement
constexpr const char* PasswortDateiName = "mqtt-passwort";
constexpr std::streamoff ProtokollEnde = 64 * 1024; // of the event log, read for reasons
constexpr int GrundNachlesen = 1000; // ms after the finished alarm, when its reports are logged

QString Q(const std::string& Ansi)
{
    return AnsiZuQString(Ansi);
}

// Both prefixes are two characters wide, so marked and unmarked lines stay aligned in the
// fixed-width view. Lines beyond the end of Markiert count as unmarked, which lets the old file be
// shown with an empty list.
QString Zeilen(const std::vector<std::string>& Zeilen, const std::vector<bool>& Markiert)
{
    QStringList text;
    for (std::size_t i = 0; i < Zeilen.size(); ++i)
        text << (i < Markiert.size() && Markiert[i] ? QString::fromUtf8("» ") : "  ") +
                    Q(Zeilen[i]);
    return text.join('\n');
}

// The report logged right before Folge (the cause of that effect), both since Seit, from the
// end of the event log (lines "yyyy-mm-ddThh:nn:ss Text"); empty when it has none.
QString Ursache(const std::filesystem::path& Protokoll, const char* Folge, const std::string& Seit)
{
    // Binary, so that the positions from tellg and seekg count plain bytes and the size of the
    // block read is exact.
    std::ifstream datei(Protokoll, std::ios::binary);
    if (Protokoll.empty() || !datei.seekg(0, std::ios::end))
        return {};
    const std::streamoff groesse = datei.tellg();
    // Of a log of 100000 bytes, reading starts at 34464; a log shorter than the limit is read from
    // its beginning.
    const std::streamoff anfang = std::max<std::streamoff>(0, groesse - ProtokollEnde);
    std::string text(std::size_t(std::max<std::streamoff>(0, groesse - anfang)), '\0');
    if (!datei.seekg(anfang) || !datei.read(text.data(), std::streamsize(text.size())))
        return {};
    std::vector<std::string> zeilen;
    for (std::size_t a = 0, e; a < text.size(); a = e + 1) {
        // A last line without a line end runs to the end of the text, because find then gives npos
        // and min takes the size.
        e = std::min(text.find('\n', a), text.size());
        // Drops a '\r' before the line end; the test e > a keeps an empty line from looking at the
        // character before it.
        zeilen.push_back(text.substr(a, e - a - (e > a && text[e - 1] == '\r')));
    }
    // The stamp and the blank after it: with the 19 characters of "yyyy-mm-ddThh:nn:ss" the report
    // starts at index 20.
    const std::size_t stempel = Seit.size() + 1;
    // Stamps of this form sort as text in the order of time, so a string comparison is enough. The
    // length test comes first and guarantees that substr(stempel) stays within the line.
    const auto neu = [&](const std::string& Zeile) {
        return Zeile.size() > stempel && Zeile.compare(0, Seit.size(), Seit) >= 0;
    };
    // Searches from the newest line back, so the latest matching effect wins. The loop ends at
    // index 1, because each candidate needs a line before it.
    for (std::size_t i = zeilen.size(); i-- > 1;)
        if (neu(zeilen[i]) && zeilen[i].substr(stempel) == Folge && neu(zeilen[i - 1]))
            return Q(zeilen[i - 1].substr(stempel));
    return {};
}

} // namespace

std::unique_ptr<TDepesche> ProbeDepesche(const std::string& Einheit, const std::string& Strasse,
                                         const std::string& Ort)
{
    auto depesche = std::make_unique<TDepesche>();
    depesche->VonHand = true;
    depesche->Einheit = Einheit;
    depesche->Stichwort = ProbeStichwort;
    depesche->Strasse = Strasse;
    depesche->Ort = Ort;
    // One reading of the clock serves both fields, so the shown minute and the timestamp cannot
    // fall on different sides of a minute change.
    const TDateTime zeitpunkt = Jetzt();
    depesche->Alarmzeit = UhrzeitMinuten(zeitpunkt);
    depesche->Zeitpunkt = zeitpunkt;
    depesche->AlsText();
    return depesche;
}

// ---------------------------------------------------------------------------------------------

TAssistent::TAssistent(TAssistentTeile Teile, QWidget* Eltern)
    : QWizard(Eltern), m_teile(std::move(Teile))
{
    setWindowTitle(QString::fromUtf8("Melvorad einrichten"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnLastPage);
    setButtonText(QWizard::NextButton, QString::fromUtf8("&Weiter >"));
    setButtonText(QWizard::BackButton, QString::fromUtf8("< &Zurück"));
    setButtonText(QWizard::CancelButton, QString::fromUtf8("Abbrechen"));
    setButtonText(QWizard::FinishButton, QString::fromUtf8("&Fertig"));
    resize(Breite, Hoehe);

    const TProfilDatei ini(m_teile.IniDatei);
    Station = new TStationSeite(m_teile.Orte);
    // The incoming-line page does not know the station page; the wizard joins them with this
    // callback, and the next page is coupled by value alone.
    Eingang = new TEingangSeite([this](const std::string& E) { Station->TelegrammGesehen(E); });
    Ausgang = new TAusgangSeite(m_teile.ProbeCode.empty() ? std::string()
                                                          : AusgangBefehl(m_teile.ProbeCode));
    Drucker = new TDruckerSeite(m_teile.Drucker);
    Karte = new TKarteSeite(m_teile.IniDatei.parent_path());
    MonitorSeite = new TMonitorSeite(m_teile.LaufenderMonitor);
    MqttSeite = new TMqttSeite(m_teile.IniDatei.parent_path() / PasswortDateiName);
    // Asked when the name is needed and not copied now, so later edits and the skip box of the
    // station page are taken into account.
    MqttSeite->Feuerwehr = [this] { return Station->Feuerwehr(); };
    // The list type is spelled out because the pages have different classes and no common type
    // could be deduced from them.
    for (TSeite* seite : std::initializer_list<TSeite*>{Station, Eingang, Ausgang, Drucker, Karte,
                                                        MonitorSeite, MqttSeite})
        seite->Laden(ini);
    Zusammenfassung = new TZusammenfassungSeite(*this);
    Probe = new TProbeSeite(*this);
    // By default QWizard goes through the pages by ascending id, so their order follows from the
    // values of these constants and not from the order of the calls.
    setPage(SeiteStation, Station);
    setPage(SeiteEingang, Eingang);
    setPage(SeiteAusgang, Ausgang);
    setPage(SeiteDrucker, Drucker);
    setPage(SeiteKarte, Karte);
    setPage(SeiteMonitor, MonitorSeite);
    setPage(SeiteMqtt, MqttSeite);
    setPage(SeiteZusammenfassung, Zusammenfassung);
    setPage(SeiteProbe, Probe);
    // The skip box is made with the page, before its fields: a page opens with its first
    // field, not with the box that would throw it away, and Tab reaches the box last.
    for (TSeite* seite : std::initializer_list<TSeite*>{Station, Eingang, Ausgang, Drucker, Karte,
                                                        MonitorSeite, MqttSeite}) {
        QWidget* letztes = seite->UeberspringenChkBox;
        // Follows the focus chain from the skip box to the last widget inside the page, then hangs
        // the box behind it: box, A, B becomes A, B, box. The chain is a ring through the whole
        // window, so leaving the page ends the walk.
        for (QWidget* w = letztes->nextInFocusChain(); seite->isAncestorOf(w);
             w = w->nextInFocusChain())
            letztes = w;
        if (letztes != seite->UeberspringenChkBox)
            QWidget::setTabOrder(letztes, seite->UeberspringenChkBox);
    }
    connect(this, &QWizard::currentIdChanged, this, [this] {
        // The summary and test pages are no TSeite, so the cast gives null and their focus is left
        // alone.
        auto* seite = dynamic_cast<TSeite*>(currentPage());
        if (!seite || QApplication::focusWidget() != seite->UeberspringenChkBox)
            return;
        // Takes the first widget that Tab could reach: hidden, disabled and purely decorative ones
        // such as labels are passed over. If there is none, the focus stays on the box.
        for (QWidget* w = seite->nextInFocusChain(); seite->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (w != seite->UeberspringenChkBox && (w->focusPolicy() & Qt::TabFocus) &&
                w->isVisibleTo(seite) && w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
    });
    // Subscribed last, when both pages that the callback uses exist. Every finished alarm goes to
    // both: the station page learns its unit, and the test page sorts out by itself whether the
    // alarm is its own.
    if (m_teile.Alarme)
        m_abo = m_teile.Alarme->Abonnieren([this](const std::shared_ptr<const TAlarm>& Alarm) {
            Station->TelegrammGesehen(Alarm->Depesche.Einheit);
            Probe->AlarmFertig(Alarm);
        });
}

TAssistent::~TAssistent()
{
    // The subscribed callback holds this, so it has to be withdrawn before the wizard is gone.
    if (m_teile.Alarme)
        m_teile.Alarme->Abbestellen(m_abo);
}

// Collected afresh on each call, so the preview and the writing each see the pages as they stand
// at that moment.
TEinrichtung TAssistent::Einrichtung() const
{
    TEinrichtung e;
    for (const TSeite* seite : std::initializer_list<const TSeite*>{
             Station, Eingang, Ausgang, Drucker, Karte, MonitorSeite, MqttSeite})
        seite->Beitragen(e);
    return e;
}

void TAssistent::Schreiben()
{
    MqttSeite->PasswortSchreiben(); // before the file names it
    // The file is read again here, so the changes are applied to its present content and not to
    // what the constructor loaded.
    TProfilDatei ini(m_teile.IniDatei);
    Anwenden(ini, Einrichtung());
    // Reached when nothing before it has thrown; after a failure the test page does not claim that
    // the settings are written.
    m_geschrieben = true;
    if (!m_teile.Uebernehmen)
        return;
    // Set before the request, because the answer may come during the call itself, and a later
    // "waiting" would then overwrite the result and leave the test button disabled.
    Probe->UebernahmeWartet();
    // The answer may also arrive after the wizard has been closed; the QPointer is null by then
    // and the answer is dropped.
    m_teile.Uebernehmen(
        [ziel = QPointer<TAssistent>(this)](const std::string& Fehler, const std::string& Einheit) {
            if (ziel)
                ziel->Probe->Uebernommen(Fehler, Einheit);
        });
}

// ---------------------------------------------------------------------------------------------

TZusammenfassungSeite::TZusammenfassungSeite(TAssistent& Assistent) : m_assistent(Assistent)
{
    setTitle(QString::fromUtf8("Zusammenfassung"));
    setSubTitle(QString::fromUtf8("Links die Datei, wie sie ist, rechts, wie sie wird; "
                                  "geänderte und neue Zeilen sind mit » markiert. „Schreiben“ "
                                  "schreibt sie."));
    auto* layout = new QVBoxLayout(this);
    DateiLabel = new QLabel(this);
    DateiLabel->setWordWrap(true);
    layout->addWidget(DateiLabel);
    auto* ansichten = new QHBoxLayout;
    AltAnsicht = new QPlainTextEdit(this);
    NeuAnsicht = new QPlainTextEdit(this);
    for (QPlainTextEdit* ansicht : {AltAnsicht, NeuAnsicht}) {
        ansicht->setReadOnly(true);
        ansicht->setLineWrapMode(QPlainTextEdit::NoWrap);
        ansicht->setFont(QFont("Liberation Mono", 9));
        ansicht->setTabChangesFocus(true);
        ansichten->addWidget(ansicht);
    }
    layout->addLayout(ansichten, 1);
    // Renames the button for this page alone; on the other pages it keeps the wizard's own text.
    setButtonText(QWizard::NextButton, QString::fromUtf8("&Schreiben >"));
}

// Runs each time the page is entered going forward, so the preview is computed anew after a step
// back and a change.
void TZusammenfassungSeite::initializePage()
{
    try {
        const TVorschau v = Vorschau(m_assistent.Teile().IniDatei, m_assistent.Einrichtung());
        const auto geaendert = std::count(v.Geaendert.begin(), v.Geaendert.end(), true);
        DateiLabel->setText(PfadZuQString(m_assistent.Teile().IniDatei) +
                            (v.Neuanlage ? QString::fromUtf8(" wird neu angelegt") : QString()) +
                            QString::fromUtf8(", Kodierung ") +
                            QString::fromUtf8(v.Kodierung.c_str()) +
                            QString::fromUtf8("; %1 Zeilen neu oder geändert.").arg(geaendert));
        AltAnsicht->setPlainText(v.Neuanlage ? QString::fromUtf8("(noch keine Datei)")
                                             : Zeilen(v.Alt, {}));
        NeuAnsicht->setPlainText(Zeilen(v.Neu, v.Geaendert));
    } catch (const std::exception& E) {
        DateiLabel->setText(Q(FehlerText(E)));
    }
}

// Writing happens while the page is being left: true moves on to the test page, false keeps the
// user here with the error, so that the button can be pressed again.
bool TZusammenfassungSeite::validatePage()
{
    try {
        m_assistent.Schreiben();
        return true;
    } catch (const std::exception& E) {
        // Shown without a loop of its own: the station's window keeps evaluating meanwhile.
        auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8("Melvorad einrichten"),
                                    Q(FehlerText(E)), QMessageBox::Ok, this);
        // The box is opened without waiting and no pointer to it is kept, so it has to delete
        // itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TProbeSeite::TProbeSeite(TAssistent& Assistent)
    : m_einheit(Assistent.Teile().LaufendeEinheit), m_assistent(Assistent)
{
    setTitle(QString::fromUtf8("Probealarm"));
    setSubTitle(QString::fromUtf8("Ein Probealarm mit dem Stichwort „Probealarm“ über das "
                                  "laufende Melvorad, wie mit F2. Echte Alarme, die "
                                  "währenddessen kommen, werden ausgewertet wie immer."));
    auto* layout = new QVBoxLayout(this);
    HinweisLabel = new QLabel(this);
    HinweisLabel->setWordWrap(true);
    layout->addWidget(HinweisLabel);
    auto* zeile = new QHBoxLayout;
    StrasseEdit = new QLineEdit(QString::fromUtf8("Am Markt 1"), this);
    OrtEdit = new QLineEdit(this);
    ProbeBtn = new QPushButton(QString::fromUtf8("&Probealarm jetzt"), this);
    zeile->addWidget(new QLabel(QString::fromUtf8("Straße:"), this));
    zeile->addWidget(StrasseEdit, 1);
    zeile->addWidget(new QLabel(QString::fromUtf8("Ort:"), this));
    zeile->addWidget(OrtEdit, 1);
    zeile->addWidget(ProbeBtn);
    layout->addLayout(zeile);
    ListeLabel = new QLabel(this);
    ListeLabel->setWordWrap(true);
    // Set explicitly, because Zeigen fills this label with an HTML table.
    ListeLabel->setTextFormat(Qt::RichText);
    layout->addWidget(ListeLabel, 1, Qt::AlignTop);
    connect(ProbeBtn, &QPushButton::clicked, this, [this] { Ausloesen(); });
}

void TProbeSeite::initializePage()
{
    // Taken from the station page's field as it stands, whether or not that page is skipped, and
    // still open to editing for the test.
    OrtEdit->setText(m_assistent.Station->HeimatortBox->currentText());
    HinweisZeigen();
}

void TProbeSeite::UebernahmeWartet()
{
    m_uebernahme = TUebernahme::Wartet;
    HinweisZeigen();
}

// An empty Fehler means success. After a failure m_einheit keeps the previous unit: the program
// goes on with its old settings, and a test alarm for the new unit would not count as its own.
void TProbeSeite::Uebernommen(const std::string& Fehler, const std::string& Einheit)
{
    m_uebernahme = Fehler.empty() ? TUebernahme::Gilt : TUebernahme::Gescheitert;
    m_uebernahmeFehler = Q(Fehler);
    if (Fehler.empty())
        m_einheit = Einheit;
    HinweisZeigen();
}

void TProbeSeite::HinweisZeigen()
{
    // Without the Einreihen function there is no program to take the telegram, so the button stays
    // disabled and the text says so.
    const bool moeglich = bool(m_assistent.Teile().Einreihen);
    QString text;
    if (m_assistent.Geschrieben())
        switch (m_uebernahme) {
        case TUebernahme::Keine:
            text = QString::fromUtf8("Die Einstellungen sind geschrieben. Sie gelten ab dem "
                                     "nächsten Start von Melvorad; bis dahin läuft der Probealarm "
                                     "mit denen, mit denen Melvorad gestartet wurde. ");
            break;
        case TUebernahme::Wartet:
            text = QString::fromUtf8("Die Einstellungen sind geschrieben. Melvorad übernimmt sie, "
                                     "sobald die laufende Auswertung fertig ist; bis dahin wartet "
                                     "der Probealarm. ");
            break;
        case TUebernahme::Gilt:
            text = QString::fromUtf8("Die Einstellungen sind geschrieben und gelten ab jetzt, ohne "
                                     "Neustart; der Probealarm läuft mit ihnen. ");
            break;
        case TUebernahme::Gescheitert:
            text = QString::fromUtf8("Die Einstellungen sind geschrieben, aber Melvorad konnte sie "
                                     "nicht übernehmen: ") +
                   m_uebernahmeFehler +
                   QString::fromUtf8(". Sie gelten ab dem nächsten Start; bis dahin läuft der "
                                     "Probealarm mit den bisherigen. ");
            break;
        }
    if (!moeglich)
        text += QString::fromUtf8("Ein Probealarm geht nur im laufenden Programm.");
    HinweisLabel->setText(text);
    // Waiting blocks the test, because it would run with settings that are about to change; a
    // failed takeover does not, since the old settings still work.
    ProbeBtn->setEnabled(moeglich && m_uebernahme != TUebernahme::Wartet);
}

void TProbeSeite::Ausloesen()
{
    const TAssistentTeile& teile = m_assistent.Teile();
    m_punkte.clear();
    const std::string code = teile.ProbeCode;
    // The list is built in a fixed order: evaluation, command, one item for each printer, map,
    // then monitor and MQTT if in use. With two printers the map is item 4, at m_druckerAnfang +
    // 2. Stand is 0 while open, 1 when passed and -1 when failed.
    m_punkte.push_back({QString::fromUtf8("Probealarm ausgewertet")});
    m_punkte.push_back({code.empty()
                            ? QString::fromUtf8("Ausgabebefehl: die Stichwort-Tabelle kennt "
                                                "„Probealarm“ nicht")
                            : QString::fromUtf8("Befehl ") +
                                  QString::fromStdString(BefehlText(AusgangBefehl(code))) +
                                  QString::fromUtf8(" an das Ausgabegerät gegeben"),
                        code.empty() ? -1 : 0});
    // A copy of the choice, so that the printer items and the names asked for later match by
    // index.
    m_drucker = m_assistent.Drucker->Gewaehlt();
    m_druckerAnfang = m_punkte.size();
    for (const std::string& name : m_drucker)
        m_punkte.push_back({QString::fromUtf8("Drucker ") + Q(name) +
                            QString::fromUtf8(" hat den Auftrag angenommen")});
    m_punkte.push_back({QString::fromUtf8("Karte geholt")});
    // A port of 0 leaves the item out. The connection is tried on the spot, so this item is
    // settled before the telegram is queued.
    if (const int port = m_assistent.MonitorSeite->Port())
        m_punkte.push_back(
            TcpErreichbar("127.0.0.1", port, MonitorGrenze)
                ? TPunkt{QString::fromUtf8("Alarmmonitor auf Port %1 erreichbar").arg(port), 1}
                : TPunkt{QString::fromUtf8("Alarmmonitor auf Port %1 erreichbar").arg(port), -1,
                         QString::fromUtf8("keine Verbindung zu 127.0.0.1:%1 innerhalb von %2 "
                                           "Sekunde")
                             .arg(port)
                             .arg(MonitorGrenze.count() / 1000)});
    // Zero can stand for "no MQTT item", because item 0 is the evaluation.
    m_mqttPunkt = 0;
    m_probe.reset();
    if (m_assistent.MqttSeite->An()) {
        m_mqttPunkt = m_punkte.size();
        // Without MqttZugestellt nothing can confirm the delivery; the item then stays open and
        // asks the user to look at the broker.
        m_punkte.push_back(
            {teile.MqttZugestellt
                 ? QString::fromUtf8("MQTT-Nachricht veröffentlicht, vom Broker bestätigt (Thema "
                                     "…/einsatz)")
                 : QString::fromUtf8("MQTT: die Nachricht am Broker prüfen (Thema …/einsatz)")});
    }
    // Both marks are taken before queueing, so whatever the test causes comes after them: the text
    // form is compared with log lines, the seconds with the print jobs' creation times.
    m_ausgeloestLog = IsoZeit(Jetzt());
    m_ausgeloest = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    m_runden = 0;
    // Set before Einreihen, as is the list, so that AlarmFertig finds everything ready however
    // soon the alarm is finished.
    m_wartet = true;
    teile.Einreihen(ProbeDepesche(m_einheit, QStringZuAnsi(StrasseEdit->text()),
                                  QStringZuAnsi(OrtEdit->text())));
    Zeigen();
    if (!m_drucker.empty())
        QTimer::singleShot(1000, this, [this] { DruckerNachsehen(); });
}

void TProbeSeite::AlarmFertig(const std::shared_ptr<const TAlarm>& Alarm)
{
    // Real alarms differ by keyword and pass by untouched. m_wartet lets one finished test alarm
    // through for each press of the button.
    if (!m_wartet || Alarm->Depesche.Stichwort != ProbeStichwort)
        return;
    m_wartet = false;
    m_punkte[0].Stand = 1;
    // An alarm that was not a full alarm triggers no command, so that item fails with a reason of
    // its own, even if it had already failed for want of a code.
    if (!Alarm->Vollalarm) {
        m_punkte[0].Text += QString::fromUtf8(" – aber nicht als eigene Einheit");
        m_punkte[1].Stand = -1;
        m_punkte[1].Grund = QString::fromUtf8("nur die eigene Einheit löst den Befehl aus");
    } else if (m_punkte[1].Stand == 0)
        m_punkte[1].Stand = 1;
    // The map item follows directly after the printers' items.
    m_punkte[m_druckerAnfang + m_drucker.size()].Stand = Alarm->Karte.isNull() ? -1 : 1;
    Zeigen();
    // The reasons are the program's reports, which the event log has by then.
    if (Alarm->Vollalarm)
        QTimer::singleShot(GrundNachlesen, this, [this] { GruendeNachlesen(); });
    // The station's MQTT part publishes it as it comes to the alarm's consumers; the broker's
    // acknowledgement follows within moments, or the item fails at its bound.
    if (m_mqttPunkt && m_assistent.Teile().MqttZugestellt) {
        // Holding the alarm lets MqttNachsehen ask about precisely this one, and a set m_probe
        // also marks the check as running.
        m_probe = Alarm;
        m_mqttRunden = 0;
        QTimer::singleShot(500, this, [this] { MqttNachsehen(); });
    }
}

// A map that did not come, or a command not sent: the cause the program logged for it.
void TProbeSeite::GruendeNachlesen()
{
    const std::filesystem::path& protokoll = m_assistent.Teile().Protokoll;
    TPunkt& karte = m_punkte[m_druckerAnfang + m_drucker.size()];
    // An item that failed with a reason keeps it; the log is asked when the reason is still
    // missing.
    if (karte.Stand < 0 && karte.Grund.isEmpty())
        karte.Grund = Ursache(protokoll, OhneKarte, m_ausgeloestLog);
    TPunkt& befehl = m_punkte[1];
    // The log can turn a passed command into a failed one, but not the reverse; without a matching
    // entry the item stays as it is.
    if (befehl.Stand > 0)
        if (const QString grund = Ursache(protokoll, OhneAusgang, m_ausgeloestLog);
            !grund.isEmpty()) {
            befehl.Stand = -1;
            befehl.Grund = grund;
        }
    Zeigen();
}

void TProbeSeite::MqttNachsehen()
{
    // Ausloesen empties m_probe for a new test, so a timer left from the one before finds nothing
    // to ask and ends here.
    if (!m_probe)
        return;
    TPunkt& punkt = m_punkte[m_mqttPunkt];
    if (m_assistent.Teile().MqttZugestellt(m_probe))
        punkt.Stand = 1;
    else if (++m_mqttRunden >= MqttRunden) {
        // Twenty looks half a second apart make ten seconds, which is the figure the message shows
        // as MqttRunden / 2.
        punkt.Stand = -1;
        punkt.Grund = QString::fromUtf8("keine Bestätigung des Brokers innerhalb von %1 Sekunden")
                          .arg(MqttRunden / 2);
    }
    if (punkt.Stand != 0) {
        // Releases the alarm once the item is settled; no further timer is started after that.
        m_probe.reset();
        Zeigen();
        return;
    }
    QTimer::singleShot(500, this, [this] { MqttNachsehen(); });
}

// Each chosen queue's job made since the test alarm, asked on a thread of its own with a bound
// on every look, so that a hung printing system holds neither the window nor an alarm.
void TProbeSeite::DruckerNachsehen()
{
    // Copied into the worker's function, so that the other thread does not touch the page's
    // members.
    const std::vector<std::string> drucker = m_drucker;
    // One second of tolerance for the rounding: with the test at second 1000, a job stamped 999
    // still counts.
    const long long seit = m_ausgeloest - 1; // CUPS keeps the second
    Nebenbei<std::vector<TGefunden>>(
        [drucker, seit] {
            std::vector<TGefunden> gefunden;
            for (const std::string& queue : drucker) {
                TGefunden g;
                // Caught for each queue separately, so an unreachable one does not spoil the
                // others. An entry is added either way, which keeps the results in step with the
                // printer names.
                try {
                    for (const TCupsAuftrag& a : CupsAuftraege(queue, CupsGrenze))
                        g.Da = g.Da || std::chrono::duration_cast<std::chrono::seconds>(
                                           a.Erstellt.time_since_epoch())
                                               .count() >= seit;
                } catch (const std::exception& E) {
                    g.Fehler = FehlerText(E);
                }
                gefunden.push_back(std::move(g));
            }
            return gefunden;
        },
        [this](const std::vector<TGefunden>& Gefunden) { DruckerGesehen(Gefunden); }, m_lebt);
}

void TProbeSeite::DruckerGesehen(const std::vector<TGefunden>& Gefunden)
{
    bool offen = false;
    // Counts finished looks, not seconds: a slow answer from CUPS stretches the time until an item
    // fails.
    ++m_runden;
    for (std::size_t i = 0; i < m_drucker.size() && i < Gefunden.size(); ++i) {
        TPunkt& punkt = m_punkte[m_druckerAnfang + i];
        // Tested before the limit, so a job found in the last round still passes. Once passed, an
        // item stays so even if the job later disappears from the queue.
        if (punkt.Stand == 0 && Gefunden[i].Da)
            punkt.Stand = 1;
        // An error in an earlier round merely leaves the item open for another try; what the last
        // round reported decides the reason.
        if (punkt.Stand == 0 && m_runden >= DruckerRunden) {
            punkt.Stand = -1;
            punkt.Grund =
                Gefunden[i].Fehler.empty()
                    ? QString::fromUtf8("kein Auftrag innerhalb von %1 Sekunden").arg(DruckerRunden)
                    : QString::fromUtf8("CUPS: ") + Q(Gefunden[i].Fehler);
        }
        offen = offen || punkt.Stand == 0;
    }
    Zeigen();
    // The next look is started after the results of this one are in, so two looks of one test do
    // not overlap, and none follows once every printer is settled.
    if (offen)
        QTimer::singleShot(1000, this, [this] { DruckerNachsehen(); });
}

// Clears the flag that was handed to Nebenbei together with a callback holding this page; a look
// may still be under way when the wizard closes.
TProbeSeite::~TProbeSeite()
{
    *m_lebt = false;
}

// Redraws the whole table from m_punkte, so a step that changes an item has to call this
// afterwards to make it visible.
void TProbeSeite::Zeigen()
{
    QString html = "<table>";
    // Text and reason are escaped, since printer names and log reports may hold characters such as
    // < or &. They are inserted last, so a percent sign in them is not taken for a place marker.
    for (const TPunkt& p : m_punkte)
        html += QString("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(p.Stand > 0   ? QString::fromUtf8("<b style='color:#007000'>✓</b>")
                         : p.Stand < 0 ? QString::fromUtf8("<b style='color:#b00000'>✗</b>")
                                       : QString::fromUtf8("…"))
                    .arg(p.Text.toHtmlEscaped() +
                         (p.Grund.isEmpty() ? QString()
                                            : QString::fromUtf8(" – <span style='color:#b00000'>") +
                                                  p.Grund.toHtmlEscaped() + "</span>"));
    ListeLabel->setText(html + "</table>");
}
