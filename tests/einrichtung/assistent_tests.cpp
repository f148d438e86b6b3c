// The set-up assistant driven page by page in this process, against the real peers: ptys for
// both lines, a private cupsd with two queues, a Mosquitto, the control-centre simulator on a
// socat line. What it writes is compared byte for byte with fixtures in tests/data.

#include "alarm/talarm.h"
#include "common/text.h"
#include "common/zeit.h"
#include "einrichtung/seiten.h"
#include "einrichtung/tassistent.h"
#include "intake/tdepesche.h"
#include "prozess.h"
#include "ptypaar.h"
#include "testhilfe.h"
#include "tmosquitto.h"
#include "tprivatercupsd.h"
#include "tsocatpaar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* Zugang = "TestZugang0123456789abcdefghijk";

std::string Ersetzen(std::string Text,
                     const std::vector<std::pair<std::string, std::string>>& Paare)
{
    for (const auto& [alt, neu] : Paare)
        for (std::size_t p; (p = Text.find(alt)) != std::string::npos;)
            Text.replace(p, alt.size(), neu);
    return Text;
}

// "MELVORAD_BILDER=dir": each page as the handbook shows it.
void Foto(QWidget& Fenster, const char* Name)
{
    QTest::qWait(50); // the layout of what the page just showed
    if (const char* ordner = std::getenv("MELVORAD_BILDER"))
        Fenster.grab().save(QString::fromUtf8(ordner) + "/" + Name + ".png");
}

struct TPtyLeitung {
    int Master = -1, Terminal = -1;
    std::string Pfad = RohePtyOeffnen(Master, Terminal);
    ~TPtyLeitung()
    {
        ::close(Master);
        ::close(Terminal);
    }
};

class TAssistentTest : public ::testing::Test {
protected:
    TAssistentTeile Teile()
    {
        TAssistentTeile t;
        t.IniDatei = Verzeichnis.Datei("Einstellungen.ini");
        // The queues of the test's own cupsd, or none (never those of the machine).
        t.Drucker = [this] {
            return MitDruckern ? QPrinterInfo::availablePrinterNames() : QStringList();
        };
        t.Orte = {"Neuhof", "Altdorf"};
        t.ProbeCode = "90";
        t.LaufendeEinheit = "Wache / Toralarm";
        t.Einreihen = [this](std::unique_ptr<TDepesche> D) { Eingereiht.push_back(std::move(D)); };
        return t;
    }

    TOrdner Verzeichnis;
    bool MitDruckern = false;
    std::vector<std::unique_ptr<TDepesche>> Eingereiht;
};

} // namespace

// A new station, every page filled in: the file written is the fixture's, the password file
// only its owner's; the output test sends the test keyword's command; the test alarm goes the
// manual-dispatch road with the test keyword.
TEST_F(TAssistentTest, NeueWacheUeberAlleSeiten)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero");
    cupsd.QueueAnlegen("Halle");
    MitDruckern = true;
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    ASSERT_TRUE(broker.Starten());
    TPtyLeitung eingang, ausgang;

    TAssistent a(Teile());
    a.show();
    ASSERT_EQ(a.currentId(), TAssistent::SeiteStation);
    a.Station->FeuerwehrEdit->setText(QString::fromUtf8("Mühlbach"));
    a.Station->EinheitEdit->setText("Wache / Toralarm");
    a.Station->HeimatortBox->setCurrentIndex(1);
    a.Station->RueckspracheEdit->setText("Florian Mühlbach 1");
    Foto(a, "assistent-station");
    a.next();

    a.Eingang->Geraet.Box->setCurrentText(QString::fromStdString(eingang.Pfad));
    a.Eingang->BaudBox->setCurrentText("19200");
    a.next();

    a.Ausgang->Geraet.Box->setCurrentText(QString::fromStdString(ausgang.Pfad));
    QTest::mouseClick(a.Ausgang->TestBtn, Qt::LeftButton);
    EXPECT_EQ(PtyLesen(ausgang.Master, 8, 2s), "@010090\r");
    EXPECT_TRUE(a.Ausgang->TestLabel->text().contains("gesendet"))
        << a.Ausgang->TestLabel->text().toStdString();
    a.next();

    ASSERT_EQ(a.Drucker->Tabelle->rowCount(), 2);
    EXPECT_EQ(a.Drucker->Tabelle->item(0, 0)->text(), "Buero");
    static_cast<QSpinBox*>(a.Drucker->Tabelle->cellWidget(0, 1))->setValue(2);
    QTest::mouseClick(static_cast<QPushButton*>(a.Drucker->Tabelle->cellWidget(1, 2)),
                      Qt::LeftButton);
    EXPECT_TRUE(cupsd.WarteAufErledigt(1));
    ASSERT_EQ(cupsd.Auftraege().size(), 1u);
    EXPECT_EQ(cupsd.Auftraege()[0].Drucker, "Halle");
    EXPECT_EQ(cupsd.Auftraege()[0].Name, "Testseite Melvorad");
    Foto(a, "assistent-drucker");
    a.next();

    // OpenStreetMap needs the contact address before the page lets go.
    ASSERT_TRUE(a.Karte->OsmRadio->isChecked());
    a.next();
    EXPECT_EQ(a.currentId(), TAssistent::SeiteKarte);
    EXPECT_FALSE(a.Karte->FehlerLabel->text().isEmpty());
    a.Karte->KontaktEdit->setText("wehr@muehlbach.example");
    a.next();

    a.MonitorSeite->AnChkBox->setChecked(true);
    a.MonitorSeite->ZugangEdit->setText(Zugang);
    a.MonitorSeite->PortBox->setValue(8088);
    EXPECT_TRUE(a.MonitorSeite->AdresseLabel->text().contains(QString(":8088/?zugang=") + Zugang));
    EXPECT_FALSE(a.MonitorSeite->QrLabel->pixmap().isNull());
    Foto(a, "assistent-monitor");
    a.next();

    a.MqttSeite->AnChkBox->setChecked(true);
    a.MqttSeite->HostEdit->setText("127.0.0.1");
    a.MqttSeite->PortBox->setValue(broker.Port());
    a.MqttSeite->BenutzerEdit->setText("wache");
    a.MqttSeite->PasswortEdit->setText("falsch");
    QTest::mouseClick(a.MqttSeite->TestBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(a.MqttSeite->TestBtn->isEnabled(), 15000);
    EXPECT_TRUE(a.MqttSeite->TestLabel->text().contains("Anmeldung abgelehnt"))
        << a.MqttSeite->TestLabel->text().toStdString();
    a.MqttSeite->PasswortEdit->setText(QString::fromStdString(WachePasswort));
    QTest::mouseClick(a.MqttSeite->TestBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(a.MqttSeite->TestBtn->isEnabled(), 15000);
    EXPECT_EQ(a.MqttSeite->TestLabel->text(), "Verbindung zum Broker steht.");
    a.next();

    ASSERT_EQ(a.currentId(), TAssistent::SeiteZusammenfassung);
    EXPECT_TRUE(
        a.Zusammenfassung->DateiLabel->text().contains("wird neu angelegt, Kodierung Windows-1252"))
        << a.Zusammenfassung->DateiLabel->text().toStdString();
    Foto(a, "assistent-zusammenfassung");
    EXPECT_FALSE(std::filesystem::exists(Verzeichnis.Datei("Einstellungen.ini")));
    a.next();

    ASSERT_EQ(a.currentId(), TAssistent::SeiteProbe);
    const std::string erwartet =
        Ersetzen(Fixture("einrichtung_neu.ini"), {{"@EINGANG@", eingang.Pfad},
                                                  {"@AUSGANG@", ausgang.Pfad},
                                                  {"@MQTTPORT@", std::to_string(broker.Port())},
                                                  {"@VERZEICHNIS@", Verzeichnis.Pfad()}});
    EXPECT_EQ(Verzeichnis.Lesen("Einstellungen.ini"), erwartet);
    struct stat st {};
    ASSERT_EQ(::stat(Verzeichnis.Datei("mqtt-passwort").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Verzeichnis.Lesen("mqtt-passwort"), WachePasswort);

    QTest::mouseClick(a.Probe->ProbeBtn, Qt::LeftButton);
    ASSERT_EQ(Eingereiht.size(), 1u);
    EXPECT_EQ(Eingereiht[0]->Stichwort, "Probealarm");
    EXPECT_EQ(Eingereiht[0]->Einheit, "Wache / Toralarm");
    EXPECT_EQ(Eingereiht[0]->Ort, "Altdorf");
    EXPECT_TRUE(Eingereiht[0]->VonHand);
    EXPECT_TRUE(a.Probe->ListeLabel->text().contains(QString::fromUtf8("Befehl @010090&lt;CR&gt;")))
        << a.Probe->ListeLabel->text().toStdString();
    Foto(a, "assistent-probealarm");
}

// A test alarm whose map did not come and whose command was not sent, with the monitor on a
// port nobody listens on: each failed item shows its reason, the one the program logged for
// this alarm and not an older one.
TEST_F(TAssistentTest, ProbeZeigtDieGruendeDerFehlschlaege)
{
    TAssistentTeile teile = Teile();
    teile.Protokoll = Verzeichnis.Datei("FehlerLog.txt");
    TAssistent a(std::move(teile));
    a.show();
    const int port = FreierPort();
    for (int i = 0; i < 7; ++i) {
        if (a.currentId() == TAssistent::SeiteMonitor) {
            a.MonitorSeite->AnChkBox->setChecked(true);
            a.MonitorSeite->PortBox->setValue(port);
        } else
            static_cast<TSeite*>(a.currentPage())->UeberspringenChkBox->setChecked(true);
        a.next();
    }
    a.next();
    ASSERT_EQ(a.currentId(), TAssistent::SeiteProbe);
    const std::string vorher = "2020-01-01T00:00:00 ";
    Verzeichnis.Schreiben("FehlerLog.txt", vorher + "EHttpFehler: \"alter Grund\"\r\n" + vorher +
                                               "Seite ohne Karte gedruckt\r\n");
    QTest::mouseClick(a.Probe->ProbeBtn, Qt::LeftButton);
    const std::string jetzt = IsoZeit(Jetzt()) + " ";
    Verzeichnis.Schreiben("FehlerLog.txt",
                          Verzeichnis.Lesen("FehlerLog.txt") + jetzt +
                              "EHttpFehler: \"Kartendienst 127.0.0.1:9 nicht erreichbar\"\r\n" +
                              jetzt + "Seite ohne Karte gedruckt\r\n" + jetzt +
                              u8"ECommError: \"Ausgabegerät /dev/ttyS0 nicht geöffnet\"\r\n"_ansi +
                              jetzt + "Ausgangsbefehl nicht gesendet\r\n");
    auto alarm = std::make_shared<TAlarm>();
    alarm->Depesche.Stichwort = "Probealarm";
    alarm->Vollalarm = true;
    a.Probe->AlarmFertig(alarm);
    const auto liste = [&] { return a.Probe->ListeLabel->text(); };
    QTRY_VERIFY_WITH_TIMEOUT(liste().contains("Kartendienst 127.0.0.1:9 nicht erreichbar"), 5000);
    EXPECT_TRUE(liste().contains(QString::fromUtf8("Ausgabegerät /dev/ttyS0 nicht geöffnet")))
        << liste().toStdString();
    EXPECT_TRUE(liste().contains(QString("keine Verbindung zu 127.0.0.1:%1").arg(port)))
        << liste().toStdString();
    EXPECT_FALSE(liste().contains("alter Grund")) << liste().toStdString();
    EXPECT_EQ(liste().count(QString::fromUtf8("✗")), 3) << liste().toStdString();
}

// The station page marks the fields the program prefilled with its own defaults (another
// brigade's values) until they are replaced, unless the file chose them; the MQTT page shows
// the topic it will use, made from the brigade's name while its field is empty.
TEST_F(TAssistentTest, VorgabenMarkiertUndThemaSichtbar)
{
    {
        TAssistent a(Teile());
        a.show();
        EXPECT_FALSE(a.Station->EinheitVorgabe->isHidden());
        EXPECT_FALSE(a.Station->RueckspracheVorgabe->isHidden());
        EXPECT_TRUE(a.Station->HeimatortVorgabe->text().contains("Ort der Liste"));
        EXPECT_EQ(a.Station->HeimatortBox->itemText(0), "Neuhof");
        a.Station->EinheitEdit->setText("Wache Nordstadt");
        a.Station->HeimatortBox->setCurrentIndex(1);
        EXPECT_TRUE(a.Station->EinheitVorgabe->isHidden());
        EXPECT_TRUE(a.Station->HeimatortVorgabe->isHidden());
        EXPECT_FALSE(a.Station->RueckspracheVorgabe->isHidden());

        a.Station->FeuerwehrEdit->setText(QString::fromUtf8("Nordstadt Süd"));
        for (int i = 0; i < 6; ++i) {
            if (i > 0)
                static_cast<TSeite*>(a.currentPage())->UeberspringenChkBox->setChecked(true);
            a.next();
        }
        ASSERT_EQ(a.currentId(), TAssistent::SeiteMqtt);
        const auto thema = [&] { return a.MqttSeite->ThemaLabel->text(); };
        EXPECT_TRUE(thema().contains(QString::fromUtf8("Thema melvorad/nordstadt-süd ")))
            << thema().toStdString();
        a.MqttSeite->ThemaEdit->setText(" wehr/nord/ ");
        EXPECT_TRUE(thema().contains("Thema wehr/nord (")) << thema().toStdString();
        EXPECT_TRUE(thema().contains("wehr/nord/einsatz")) << thema().toStdString();
    }
    Verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nEigeneEinheit=Wache / Toralarm\r\n");
    TAssistent a(Teile());
    a.show();
    EXPECT_TRUE(a.Station->EinheitVorgabe->isHidden());
    EXPECT_FALSE(a.Station->HeimatortVorgabe->isHidden());
}

// The old service's hosts can be edited only with it chosen; the monitor page says at once
// whether its port is free, taken by another program or by the running program's monitor.
TEST_F(TAssistentTest, KartenHostsUndMonitorPort)
{
    const int belegt = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t laenge = sizeof adresse;
    ASSERT_EQ(::bind(belegt, reinterpret_cast<sockaddr*>(&adresse), laenge), 0);
    ASSERT_EQ(::listen(belegt, 1), 0);
    ASSERT_EQ(::getsockname(belegt, reinterpret_cast<sockaddr*>(&adresse), &laenge), 0);
    const int port = ntohs(adresse.sin_port);
    for (const bool unserer : {false, true}) {
        TAssistentTeile teile = Teile();
        teile.LaufenderMonitor = unserer ? port : 0;
        TAssistent a(std::move(teile));
        a.show();
        a.Karte->OsmRadio->setChecked(true);
        EXPECT_FALSE(a.Karte->SuchHostEdit->isEnabled());
        EXPECT_FALSE(a.Karte->BildHostEdit->isEnabled());
        a.Karte->AltRadio->setChecked(true);
        EXPECT_TRUE(a.Karte->SuchHostEdit->isEnabled());
        EXPECT_TRUE(a.Karte->BildHostEdit->isEnabled());

        a.MonitorSeite->AnChkBox->setChecked(true);
        a.MonitorSeite->PortBox->setValue(FreierPort());
        EXPECT_EQ(a.MonitorSeite->PortLabel->text(), "frei");
        a.MonitorSeite->PortBox->setValue(port);
        EXPECT_EQ(a.MonitorSeite->PortLabel->text(),
                  unserer ? "belegt vom laufenden Alarmmonitor von Melvorad"
                          : "belegt von einem anderen Programm");
    }
    ::close(belegt);
}

// A second run over a file edited by hand (UTF-8, comments, keys it does not know): only what
// was changed is written, in UTF-8, and everything else keeps its bytes.
TEST_F(TAssistentTest, ZweiterLaufAendertNurDasGeaenderte)
{
    Verzeichnis.Schreiben("Einstellungen.ini", Fixture("einrichtung_vorher.ini"));
    TAssistent a(Teile());
    a.show();
    EXPECT_EQ(a.Station->FeuerwehrEdit->text(), QString::fromUtf8("Mühlbach"));
    EXPECT_EQ(a.Eingang->Geraet.Pfad(), "/dev/ttyUSB0");
    EXPECT_TRUE(a.MonitorSeite->AnChkBox->isChecked());
    EXPECT_EQ(a.MonitorSeite->ZugangEdit->text(), "VorhandenerZugang0123456789xyz");
    a.Station->RueckspracheEdit->setText("Florian Mühlbach 2");
    for (int i = 0; i < 7; ++i)
        a.next();
    ASSERT_EQ(a.currentId(), TAssistent::SeiteZusammenfassung);
    const QString neu = a.Zusammenfassung->NeuAnsicht->toPlainText();
    EXPECT_TRUE(neu.contains(QString::fromUtf8("» Rueckspracheruf=Florian Mühlbach 2")))
        << neu.toStdString();
    EXPECT_EQ(neu.count(QString::fromUtf8("» ")), 1);
    a.next();
    EXPECT_EQ(Verzeichnis.Lesen("Einstellungen.ini"), Fixture("einrichtung_nachher.ini"));
}

// A skipped page writes nothing: a run that skips every page leaves the file as it was.
TEST_F(TAssistentTest, UebersprungeneSeitenSchreibenNichts)
{
    Verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Alt\r\n");
    TAssistent a(Teile());
    a.show();
    for (int i = 0; i < 7; ++i) {
        static_cast<TSeite*>(a.currentPage())->UeberspringenChkBox->setChecked(true);
        a.next();
    }
    a.next();
    ASSERT_EQ(a.currentId(), TAssistent::SeiteProbe);
    EXPECT_EQ(Verzeichnis.Lesen("Einstellungen.ini"), "[QMX]\r\nFeuerwehr=Alt\r\n");
}

// Keyboard only: Enter goes on, Escape closes without writing; the window fits a small screen.
// (Alt and the underlined letters: the Xvfb test of the real program.)
TEST_F(TAssistentTest, Tastatur)
{
    TAssistent a(Teile());
    a.show();
    QApplication::setActiveWindow(&a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    a.Station->FeuerwehrEdit->setFocus();
    QTest::keyClicks(a.Station->FeuerwehrEdit, "Neudorf");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(a.currentId(), TAssistent::SeiteEingang);
    // The page opens with its device, not with the box that would skip it.
    EXPECT_TRUE(a.Eingang->Geraet.Box->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == a.Eingang->Geraet.Box)
        << QApplication::focusWidget()->metaObject()->className();
    EXPECT_LE(a.width(), 1366);
    EXPECT_LE(a.frameGeometry().height(), 768 - 40);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(std::filesystem::exists(Verzeichnis.Datei("Einstellungen.ini")));
}

// The live view recognises the simulator's telegram, and the station page offers its unit.
TEST_F(TAssistentTest, LiveansichtErkenntTelegrammDesSimulators)
{
    TSocatPaar leitung(Verzeichnis.Pfad());
    VORAUSSETZUNG(leitung.Mangel());
    TAssistent a(Teile());
    a.show();
    a.Station->EinheitEdit->clear();
    a.next();
    a.Eingang->Geraet.Box->setCurrentText(QString::fromStdString(leitung.Programm()));
    QTest::mouseClick(a.Eingang->MithoerenBtn, Qt::LeftButton);
    ASSERT_TRUE(a.Eingang->MithoerenBtn->isChecked())
        << a.Eingang->TelegrammLabel->text().toStdString();
    const TBefehlErgebnis e =
        Befehl({MELVORAD_LEITSTELLE, leitung.Leitstelle(), "--abstand", "0", "--probealarm",
                "--stichwort", "Probealarm", "--strasse", "Am Markt 1", "--ort", "Neuhof"});
    ASSERT_EQ(e.Code, 0) << e.Ausgabe;
    QTRY_VERIFY_WITH_TIMEOUT(a.Eingang->TelegrammLabel->text().contains(
                                 QString::fromUtf8("Vollständiges Telegramm mit zwölf Feldern")),
                             10000);
    EXPECT_TRUE(a.Eingang->TextAnsicht->toPlainText().contains("*Probealarm*"));
    EXPECT_TRUE(a.Eingang->HexAnsicht->toPlainText().contains("2A 50 72 6F 62 65"));
    Foto(a, "assistent-eingang-telegramm");
    // Forward ends the live view: the running program must find the device free.
    a.next();
    EXPECT_FALSE(a.Eingang->MithoerenBtn->isChecked());
    a.back();
    a.back();
    ASSERT_TRUE(a.Station->UebernehmenBtn->isEnabled());
    EXPECT_TRUE(a.Station->WarteLabel->text().contains("empfangen: Wache / Toralarm"));
    QTest::mouseClick(a.Station->UebernehmenBtn, Qt::LeftButton);
    EXPECT_EQ(a.Station->EinheitEdit->text(), "Wache / Toralarm");
}

// The map page's district extract: a tiny XML extract chosen in the file dialog is imported by
// the check tool into the settings' directory, and the page shows its result. Dialog and
// import run beside the event loop: the click returns at once, with the import under way.
TEST_F(TAssistentTest, KreisAuszugWirdEingelesenOhneZuWarten)
{
    qputenv("PATH", QByteArray(MELVORAD_PRUEFEN_ORDNER) + ":" + qgetenv("PATH"));
    Verzeichnis.Schreiben("auszug.osm",
                          R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <node id="1" lat="52.5000" lon="13.4000"><tag k="addr:street" v="Am Markt"/>)"
                          R"(<tag k="addr:housenumber" v="1"/><tag k="addr:city" v="Neuhof"/></node>
 <node id="2" lat="52.5005" lon="13.4000"><tag k="emergency" v="fire_hydrant"/>)"
                          R"(<tag k="fire_hydrant:type" v="underground"/></node>
</osm>
)");
    TAssistent a(Teile());
    a.show();
    while (a.currentId() != TAssistent::SeiteKarte)
        a.next();
    QTest::mouseClick(a.Karte->AuszugBtn, Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = a.findChild<QFileDialog*>()) && dialog->isVisible());
    dialog->selectFile(QString::fromStdString(Verzeichnis.Datei("auszug.osm")));
    static_cast<QDialog*>(dialog)->accept(); // as Enter in the dialog
    EXPECT_FALSE(a.Karte->AuszugBtn->isEnabled());
    EXPECT_TRUE(a.Karte->AuszugLabel->text().startsWith("Lese "))
        << a.Karte->AuszugLabel->text().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(a.Karte->AuszugBtn->isEnabled(), 30000);
    const std::string ergebnis = a.Karte->AuszugLabel->text().toStdString();
    EXPECT_NE(ergebnis.find("Adressen: 1 "), std::string::npos) << ergebnis;
    EXPECT_NE(ergebnis.find("1 Unterflurhydranten"), std::string::npos) << ergebnis;
    EXPECT_EQ(ergebnis.find("Fehler"), std::string::npos) << ergebnis;
    EXPECT_TRUE(std::filesystem::exists(Verzeichnis.Datei("Ortsdaten.sqlite")));
}

// The printer rows by keyboard: the arrows choose a row, Space ticks it, Tab leaves the list
// for the row's copies.
TEST_F(TAssistentTest, DruckerPerTastatur)
{
    TAssistentTeile teile = Teile();
    teile.Drucker = [] { return QStringList{"Buero", "Halle"}; };
    TAssistent a(teile);
    a.show();
    QApplication::setActiveWindow(&a);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    while (a.currentId() != TAssistent::SeiteDrucker)
        a.next();
    QTableWidget* t = a.Drucker->Tabelle;
    t->setFocus();
    EXPECT_EQ(t->currentRow(), 0);
    QTest::keyClick(t, Qt::Key_Down);
    QTest::keyClick(t, Qt::Key_Space);
    EXPECT_EQ(t->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(t->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(a.Drucker->Gewaehlt(), std::vector<std::string>{"Buero"});
    QTest::keyClick(t, Qt::Key_Tab);
    QWidget* fokus = QApplication::focusWidget();
    ASSERT_TRUE(fokus);
    EXPECT_TRUE(t->isAncestorOf(fokus)) << fokus->metaObject()->className();
}
