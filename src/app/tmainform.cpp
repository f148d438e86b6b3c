#include "tmainform.h"

#include "auswertungsteile/archivpflege.h"
#include "auswertungsteile/seitefuellen.h"
#include "bildschirm.h"
#include "common/programmicon.h"
#include "common/text.h"
#include "drucker/cupsauftraege.h"
#include "druckerwache.h"
#include "einrichtung/oeffnen.h"
#include "entry/tdepeschedialog.h"
#include "fensterlage.h"
#include "monitoranschluss.h"
#include "mqttanschluss.h"
#include "seite/tdrucksimpel.h"
#include "serial/tcomport.h"
#include "settingsdialoge/bearbeiten.h"
#include "statuszeile.h"
#include "tapplication.h"
#include "tauswertung.h"
#include "tseitenansicht.h"
#include "ttabellenwache.h"
#include "ui/autor.h"
#include "ui/formular.h"
#include "ui/taboutform.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int ClientBreite = 871;
constexpr int ClientHoehe = 674;
constexpr int StatusHoehe = 19;
constexpr std::chrono::milliseconds DialogDruckerGrenze{500};
// How often settings waiting to be taken over look whether the evaluation is done.
constexpr std::chrono::milliseconds UebernahmeTakt{250};

const char* const SchliessenFrage =
    "Willst du das Programm wirklich beenden und keine Einsatzdepechen mehr automatisch "
    "erstellen?";

// The status line has room for one line: a report's line breaks are shown as blanks there
// (a CR LF pair as one); the event log keeps them.
QString EineZeile(QString Text)
{
    return Text.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Whether the monitor as it runs is the one the other settings would make.
bool MonitorGleich(const TEinstellungen& A, const TEinstellungen& B)
{
    return A.Monitor.Port == B.Monitor.Port && A.Monitor.Adresse == B.Monitor.Adresse &&
           A.Monitor.Zugang == B.Monitor.Zugang &&
           A.Monitor.Anzeigedauer == B.Monitor.Anzeigedauer && A.Feuerwehr == B.Feuerwehr &&
           A.Archiv == B.Archiv && A.ArchivVerzeichnis == B.ArchivVerzeichnis;
}

} // namespace

std::vector<std::string> WillkommenZeilen(const TAutor& Autor)
{
    constexpr const char* adresse = nullptr; // the author's web address, when there is one
    constexpr const char* zeilen[] = {
        " ",
        " ",
        "Willkommen im Melvorad!",
        " ",
        " ",
        "Entwickelt für die Freiwillige Feuerwehr Wendborg",
        " ",
        adresse,
        "Für weitere Informationen drücke F11.",
        " ",
        " ",
        " ",
        " ",
        "Um eine Depesche manuell einzugeben drücke F2.",
        "Für Hilfe drücke F1.",
    };
    std::vector<std::string> seite;
    for (const char* zeile : zeilen)
        if (zeile)
            seite.push_back(Utf8ZuAnsi(zeile));
        else if (!Autor.WebAdresse.empty())
            seite.push_back(Autor.WebAdresse);
    return seite;
}

TMainForm::TMainForm(TDrucksystem& Drucksystem)
    : Teile(std::make_unique<TProgrammTeile>(ProgrammVerzeichnis(), m_ladefehler, *this,
                                             [this] { return aktDepesche.get(); })),
      Alarme(Teile->Alarme), Einstellungen(Teile->Einstellungen), FehlerLog(Teile->FehlerLog),
      Historie(Teile->Historie), Tabellen(Teile->Tabellen), Leitungen(Teile->Leitungen),
      m_drucksystem(Drucksystem)
{
    TApplication::FensterAnmelden(this, [this] { OhneFrageSchliessen(); });
    setWindowTitle("QMX2 Melvorad");
    setWindowIcon(ProgrammIcon());
    setFont(FormSchrift(TSchrift::Tahoma, 11));
    ScrollBox = new TSeitenAnsicht(this);
    setCentralWidget(ScrollBox);
    StatusText = new TStatusZeile(*statusBar(), [this] { return Einstellungen.FehlerLogDatei; });
    statusBar()->setFixedHeight(StatusHoehe);
    statusBar()->setSizeGripEnabled(false);
    MenueAnlegen();
    resize(ClientBreite, ClientHoehe + menuBar()->sizeHint().height());
    Auswertung = std::make_unique<TAuswertung>(
        TAuswertung::TTeile{Einstellungen, FehlerLog, Leitungen, Tabellen, Historie, Alarme}, *this,
        m_drucksystem,
        [this](const QImage& Seite) {
            ScrollBox->SeiteZeigen(Seite);
            Lage->SeiteGezeigt();
        },
        this);
    // A page handed over just before a crash is not printed again: CUPS is asked once, at
    // the start, within the print bound.
    Auswertung->SchonBeiCups = [this, jobs = std::optional<std::vector<TCupsAuftrag>>(),
                                vergeben =
                                    std::set<int>()](const TJournalAlarm& Alarm,
                                                     const TJournalAlarm::TJob& Job) mutable {
        if (!jobs) {
            try {
                jobs = CupsAuftraege({}, std::chrono::milliseconds(Einstellungen.DruckZeitgrenze));
            } catch (const std::exception& E) {
                FehlerMelden(E);
                jobs.emplace();
            }
        }
        TDepesche d;
        d.Zerlegen(Alarm.Telegramm);
        for (const std::string& titel :
             {DepescheTitel(d, Einstellungen),
              DepescheTitel(d, Einstellungen) + TAuswertung::NachNeustartTitel})
            if (const auto id = AuftragFinden(*jobs, Job.Queue, titel, Job.Begonnen, vergeben)) {
                vergeben.insert(*id);
                return true;
            }
        return false;
    };
    Lage = new TFensterLage(*this, *ScrollBox, Einstellungen, Leitungen);
    Auswertung->Beginn = [this](const TDepesche& D) {
        if (Einstellungen.BildschirmWecken) {
            FensterNachVorn(*this);
            BildschirmAnschalten();
        }
        Lage->AuswertungBeginnt(D.Stichwort, AdressText(D));
    };
    Auswertung->LeerGelaufen = [this] { AuswertungRuht(); };
    Auswertung->StoppAufgegeben = [this] { AuswertungRuht(); };
}

// The queue ran empty or a stop gave up: either way nothing is being evaluated any more, so
// the page shows, and a close that waited for the queue goes ahead.
void TMainForm::AuswertungRuht()
{
    Lage->SeiteGezeigt();
    if (m_schliessenAngefragt)
        QTimer::singleShot(0, this, [this] { close(); });
}

// The parts report to this window while they go (it is their TMelder), so they are ended here,
// while the window is whole, and not after its destructor as members would be: the window's
// own first, then the program's parts, then the receiving record the line fed. The window
// stays registered to the end.
TMainForm::~TMainForm()
{
    DruckerWache.reset();
    TabellenWache.reset();
    Auswertung.reset();
    Monitor.reset();
    Mqtt.reset();
    Teile.reset();
    aktDepesche.reset();
    TApplication::FensterAnmelden(nullptr, {});
}

void TMainForm::MenueAnlegen()
{
    QMenu* qmx = menuBar()->addMenu("QMX");
    EinstellungenMenu =
        Eintrag(qmx, "Einstellungen...", Qt::Key_F4, &TMainForm::EinstellungenMenuClick);
    AssistentMenu =
        Eintrag(qmx, "Einrichtungsassistent...", Qt::Key_F9, &TMainForm::AssistentMenuClick);
    BeendenMenu = Eintrag(qmx, "Beenden", Qt::Key_F10, &TMainForm::BeendenMenuClick);
    QMenu* depesche = menuBar()->addMenu("Depschen");
    DepescheDialogMenu =
        Eintrag(depesche, "Depesche erstellen...", Qt::Key_F2, &TMainForm::DepescheDialogMenuClick);
    NochmalMenu =
        Eintrag(depesche, "Depesche erneut auslösen", Qt::Key_F3, &TMainForm::NochmalMenuClick);
    QMenu* ansicht = menuBar()->addMenu("Ansicht");
    AnsichtFensterMenu = ansicht->addAction("An Fenster anpassen");
    AnsichtKleinerMenu = ansicht->addAction("Verkleinern");
    AnsichtOriginalMenu = ansicht->addAction("100%");
    AnsichtGroesserMenu = ansicht->addAction(QString::fromUtf8("Vergrößern"));
    const std::pair<QAction*, std::pair<Qt::Key, void (TSeitenAnsicht::*)()>> ansichten[] = {
        {AnsichtFensterMenu, {Qt::Key_F5, &TSeitenAnsicht::AnsichtFensterMenuClick}},
        {AnsichtKleinerMenu, {Qt::Key_F6, &TSeitenAnsicht::AnsichtKleinerMenuClick}},
        {AnsichtOriginalMenu, {Qt::Key_F7, &TSeitenAnsicht::AnsichtOriginalMenuClick}},
        {AnsichtGroesserMenu, {Qt::Key_F8, &TSeitenAnsicht::AnsichtGroesserMenuClick}},
    };
    for (const auto& [aktion, belegung] : ansichten) {
        aktion->setShortcut(belegung.first);
        const auto befehl = belegung.second;
        connect(aktion, &QAction::triggered, this,
                [this, befehl] { Geschuetzt(*this, [&] { (ScrollBox->*befehl)(); }); });
    }
    QMenu* hilfe = menuBar()->addMenu("?");
    InfoMenu = Eintrag(hilfe, "Info...", Qt::Key_F11, &TMainForm::InfoMenuClick);
    AnleitungMenu = Eintrag(hilfe, "Anleitung...", Qt::Key_F1, &TMainForm::AnleitungMenuClick);
    AnleitungMenu->setEnabled(false);
}

QAction* TMainForm::Eintrag(QMenu* Menue, const char* Text, Qt::Key Taste,
                            void (TMainForm::*Aktion)())
{
    QAction* aktion = Menue->addAction(QString::fromUtf8(Text));
    aktion->setShortcut(Taste);
    connect(aktion, &QAction::triggered, this,
            [this, Aktion] { Geschuetzt(*this, [&] { (this->*Aktion)(); }); });
    return aktion;
}

void TMainForm::FormCreate(int Argc, const char* const* Argv)
{
    Einstellungen.Gesperrt = !SetupSchalter(Argc, Argv);
    // The exception hook is TApplication::notify, in place since the program began.
    if (m_ladefehler)
        Geschuetzt(*this, [this] { std::rethrow_exception(m_ladefehler); });
    for (const std::string& hinweis : Einstellungen.Lesehinweise)
        Melden(hinweis);
    if (const auto art = Einstellungen.Fenster; art != TEinstellungen::TFensterArt::Normal) {
        ScrollBox->ImmerAnpassen = true;
        setWindowState(art == TEinstellungen::TFensterArt::Vollbild ? Qt::WindowFullScreen
                                                                    : Qt::WindowMaximized);
    }
    qApp->installEventFilter(this); // the hint hook
    Schritt(&TMainForm::TabellenLaden);
    TabellenWache = std::make_unique<TTabellenWache>(Einstellungen, Tabellen, *this,
                                                     [this] { return !Auswertung->Laeuft(); });
    TabellenWache->Starten();
    ArchivPflege = TArchivPflege::Fuer(Einstellungen, *this);
    NeueEmpfangsDepesche();
    Schritt(&TMainForm::Willkommen);
    // What a crash or a stop left unprinted, before the line brings anything new.
    Geschuetzt(*this, [this] { Auswertung->Wiederaufnehmen(); });
    Schritt(&TMainForm::EingangStarten);
    Schritt(&TMainForm::AusgangStarten);
    Schritt(&TMainForm::MonitorStarten);
    Schritt(&TMainForm::MqttStarten);
    Schritt(&TMainForm::DruckerWacheStarten);
    // Once the lines are open, so that the assistant never stands before an alarm.
    if (AssistentBeimStart(Einstellungen))
        QTimer::singleShot(0, this,
                           [this] { Geschuetzt(*this, [this] { AssistentMenuClick(); }); });
}

// A failed step is reported; the steps after it still run.
void TMainForm::Schritt(void (TMainForm::*Schritt)())
{
    Geschuetzt(*this, [&] { (this->*Schritt)(); });
}

void TMainForm::TabellenLaden()
{
    Geschuetzt(*this, [this] {
        Tabellen.StichwortInfo = std::make_unique<TStichwortInfo>(Einstellungen, this);
    });
    Tabellen.OrtInfo = std::make_unique<TOrtInfo>(Einstellungen, this);
}

void TMainForm::Willkommen()
{
    TDruckSimpel seite(Einstellungen.BildDPI);
    seite.SetTitel("Willkommen - FW " + Einstellungen.Feuerwehr);
    seite.Zeilen = WillkommenZeilen(AutorAdressen());
    seite.Drucken();
    ScrollBox->SeiteZeigen(seite.Bild);
}

void TMainForm::EingangStarten()
{
    Leitungen.EingangStarten();
}

void TMainForm::AusgangStarten()
{
    Leitungen.AusgangStarten();
}

void TMainForm::MonitorStarten()
{
    Monitor = std::make_unique<TMonitorAnschluss>(
        TMonitorAnschluss::TTeile{Einstellungen, Tabellen, Leitungen, Alarme});
}

void TMainForm::MqttStarten()
{
    Mqtt = std::make_unique<TMqttAnschluss>(
        TMqttAnschluss::TTeile{Einstellungen, Leitungen, Alarme, Doppelt}, *this,
        [this](const std::string& Telegramm) { TelegrammEinspeisen(Telegramm); });
}

void TMainForm::DruckerWacheStarten()
{
    DruckerWache = std::make_unique<TDruckerWache>(Einstellungen, *this);
}

void TMainForm::EinstellungenNeuLesen(TUebernommen Danach)
{
    std::exception_ptr fehler;
    TEinstellungen neu(ProgrammVerzeichnis(), fehler);
    if (fehler) {
        std::string grund;
        try {
            std::rethrow_exception(fehler);
        } catch (const std::exception& E) {
            grund = FehlerText(E);
        }
        Melden(PfadText(neu.IniDatei) + u8" ist nicht vollständig lesbar: "_ansi + grund +
               u8"; Melvorad arbeitet mit den bisherigen Einstellungen weiter"_ansi);
        if (Danach)
            Danach(grund);
        return;
    }
    neu.Gesperrt = Einstellungen.Gesperrt;
    for (const std::string& hinweis : neu.Lesehinweise)
        Melden(hinweis);
    EinstellungenUebernehmen(std::move(neu), std::move(Danach));
}

void TMainForm::EinstellungenUebernehmen(TEinstellungen Neu, TUebernommen Danach)
{
    m_neueEinstellungen = std::move(Neu);
    if (Danach)
        m_uebernahmeDanach.push_back(std::move(Danach));
    UebernahmeVersuchen();
}

// Between alarms and between telegrams: nothing under way reads the settings then.
bool TMainForm::UebernahmeMoeglich() const
{
    return !Auswertung->Laeuft() && !(aktDepesche && aktDepesche->Wartet()) &&
           !(Leitungen.EingangPort && Leitungen.EingangPort->Wartend() > 0);
}

void TMainForm::UebernahmeVersuchen()
{
    if (!m_neueEinstellungen || m_uebernahmeGeplant)
        return;
    if (UebernahmeMoeglich()) {
        Uebernehmen();
        return;
    }
    m_uebernahmeGeplant = true;
    QTimer::singleShot(UebernahmeTakt, this, [this] {
        m_uebernahmeGeplant = false;
        Geschuetzt(*this, [this] { UebernahmeVersuchen(); });
    });
}

// The parts made anew are made by the same steps as at the start, and report as they do.
void TMainForm::Uebernehmen()
{
    const TEinstellungen vorher = Einstellungen;
    Einstellungen = std::move(*m_neueEinstellungen);
    m_neueEinstellungen.reset();
    std::vector<std::string> neu;
    if (!(vorher.Eingang == Einstellungen.Eingang)) {
        neu.push_back("Eingang");
        Geschuetzt(*this, [this] { Leitungen.EingangNeu(); });
    }
    if (!(vorher.Ausgang == Einstellungen.Ausgang)) {
        neu.push_back("Ausgang");
        Geschuetzt(*this, [this] { Leitungen.AusgangNeu(); });
    }
    if (!MonitorGleich(vorher, Einstellungen)) {
        neu.push_back("Alarmmonitor");
        Monitor.reset(); // its port is free again before the new one binds it
        Schritt(&TMainForm::MonitorStarten);
    }
    bool mqttNeu = false;
    try {
        const auto optionen = MqttOptionen(Einstellungen);
        const TMqttOptionen* laeuft = Mqtt ? Mqtt->Optionen() : nullptr;
        mqttNeu = bool(optionen) != bool(laeuft) || (optionen && !(*optionen == *laeuft));
    } catch (const std::exception&) {
        mqttNeu = true; // the start's step reports why it stays off
    }
    if (mqttNeu) {
        neu.push_back("MQTT");
        if (Mqtt)
            Mqtt->Beenden();
        Mqtt.reset();
        Schritt(&TMainForm::MqttStarten);
    }
    if (vorher.Drucker != Einstellungen.Drucker ||
        vorher.DruckZeitgrenze != Einstellungen.DruckZeitgrenze)
        Schritt(&TMainForm::DruckerWacheStarten);
    if (!neu.empty()) {
        std::string text = u8"Neue Einstellungen übernommen, neu eingerichtet: "_ansi;
        for (std::size_t i = 0; i < neu.size(); ++i)
            text += (i ? ", " : "") + neu[i];
        Melden(text);
    }
    for (const TUebernommen& danach : std::exchange(m_uebernahmeDanach, {}))
        Geschuetzt(*this, [&] { danach({}); });
}

void TMainForm::NeueEmpfangsDepesche()
{
    aktDepesche = std::make_unique<TDepesche>();
    aktDepesche->OnDepescheKomplett = [this](TDepesche& Sender) {
        aktDepescheDepescheKomplett(Sender);
    };
}

// The receiving record is renewed before the evaluation, so the bytes after the NUL go to
// a fresh one; the completed record waits in the evaluation's queue. Here the line's road
// meets the broker's: a telegram the broker brought already is not evaluated again.
void TMainForm::aktDepescheDepescheKomplett(TDepesche& Sender)
{
    Sender.OnDepescheKomplett = nullptr;
    if (&Sender != aktDepesche.get())
        return;
    std::unique_ptr<TDepesche> fertig = std::move(aktDepesche);
    NeueEmpfangsDepesche();
    if (fertig->Abgeschnitten || !VomBrokerSchon(fertig->Empfangen))
        Auswertung->Einreihen(std::move(fertig));
}

// A failing filter is reported and costs the telegram nothing: it is evaluated. While MQTT is
// off the telegram is only remembered, for a broker switched on within the filter's window.
bool TMainForm::VomBrokerSchon(const std::string& Telegramm)
{
    try {
        if (!Mqtt || !Mqtt->Laeuft())
            return !Doppelt.Neu(TDoppelFilter::TWeg::Leitung, Telegramm);
        return !Mqtt->VonDerLeitung(Telegramm);
    } catch (const std::exception& E) {
        FehlerMelden(E);
        return false;
    }
}

// A record of its own, so that a telegram half received on the line stays whole; its errors
// are reported as the line's are. NULs inside end a telegram, as on the line.
void TMainForm::TelegrammEinspeisen(const std::string& Telegramm)
{
    for (std::size_t anfang = 0; anfang <= Telegramm.size();) {
        const std::size_t ende = std::min(Telegramm.find('\0', anfang), Telegramm.size());
        auto depesche = std::make_unique<TDepesche>();
        bool komplett = false;
        depesche->OnDepescheKomplett = [&komplett](TDepesche&) { komplett = true; };
        try {
            for (std::size_t i = anfang; i < ende; ++i)
                depesche->ZeichenRein(Telegramm[i]);
            depesche->ZeichenRein('\0');
        } catch (const std::exception& E) {
            FehlerMelden(E);
        }
        depesche->OnDepescheKomplett = nullptr;
        if (komplett)
            Auswertung->Einreihen(std::move(depesche), TAuswertung::TQuelle::Broker);
        anfang = ende + 1;
    }
}

void TMainForm::Melden(const std::string& Text)
{
    std::string anzeige;
    try {
        FehlerLog.Eintragen(Text);
        anzeige = FehlerLog.LetzteMeldung;
    } catch (const std::exception& E) {
        anzeige = Text + LogSuffix(Jetzt());
        KonsolenZeile(anzeige + "\n(nicht protokolliert: " + FehlerText(E) + ")");
    }
    QApplication::beep();
    StatusZeigen(AnsiZuQString(anzeige), true);
}

void TMainForm::StatusZeigen(const QString& Text, bool Fett)
{
    StatusText->setText(EineZeile(Text));
    QFont schrift = StatusText->font();
    schrift.setBold(Fett);
    StatusText->setFont(schrift);
}

// Hints of every window, dialogs included: a control's hint covers the last report in
// regular style; when it goes away the last report comes back in the style the line has.
bool TMainForm::eventFilter(QObject* Objekt, QEvent* Ereignis)
{
    if (Ereignis->type() != QEvent::StatusTip)
        return QMainWindow::eventFilter(Objekt, Ereignis);
    const QString tipp = static_cast<QStatusTipEvent*>(Ereignis)->tip();
    if (!tipp.isEmpty())
        StatusZeigen(tipp, false);
    else
        StatusText->setText(EineZeile(AnsiZuQString(FehlerLog.LetzteMeldung)));
    return true;
}

void TMainForm::OhneFrageSchliessen()
{
    m_ohneFrage = true;
    // The queue runs on with its maps, within the stop's bound; what is left then stays in the
    // journal for the next start.
    Auswertung->Anhalten();
    // An open close question is taken away; its answer then closes without it.
    if (m_frage) {
        m_frage->reject();
        return;
    }
    close();
}

void TMainForm::SchliessenFragen()
{
    auto* frage = new QMessageBox(QMessageBox::Question, "QMX2", QString::fromUtf8(SchliessenFrage),
                                  QMessageBox::Yes | QMessageBox::No, this);
    frage->setAttribute(Qt::WA_DeleteOnClose);
    // German also where Qt's translations are not installed.
    frage->button(QMessageBox::Yes)->setText("&Ja");
    frage->button(QMessageBox::No)->setText("&Nein");
    frage->setDefaultButton(QMessageBox::No);
    m_frage = frage;
    // Asked without a loop of its own: the close goes on when the answer comes.
    connect(frage, &QDialog::finished, this, [this, frage] {
        m_frage = nullptr;
        if (frage->clickedButton() != frage->button(QMessageBox::Yes) && !m_ohneFrage)
            return;
        m_schliessenBestaetigt = true;
        close();
    });
    frage->open();
}

void TMainForm::closeEvent(QCloseEvent* Ereignis)
{
    if (m_geschlossen) {
        Ereignis->accept();
        return;
    }
    Ereignis->ignore();
    // The question comes at once, also in the middle of a storm; then the evaluations still
    // queued finish first (a stop gives up on them at its bound), and the window closes.
    if (!m_ohneFrage && !m_schliessenBestaetigt) {
        if (!m_frage)
            SchliessenFragen();
        return;
    }
    if (Auswertung->Laeuft() && !Auswertung->Aufgegeben()) {
        m_schliessenAngefragt = true;
        return;
    }
    m_schliessenAngefragt = false;
    Geschuetzt(*this, [this] { FormClose(); });
    m_geschlossen = true;
    Ereignis->accept();
    QApplication::quit();
}

void TMainForm::FormClose()
{
    Leitungen.Schliessen();
}

void TMainForm::EinstellungenMenuClick()
{
    // Asked on this thread, which must not hang on a printing system that stopped answering:
    // without an answer within a moment the dialog gets no printers and keeps the list.
    const auto drucker = [this] {
        return m_drucksystem.Antwortet(DialogDruckerGrenze) ? m_drucksystem.Drucker()
                                                            : std::vector<std::string>{};
    };
    // The dialog edits a copy, which saves itself; the program takes it over as any
    // settings saved while it runs.
    Bearbeiten(Einstellungen, *this, DruckerQuelle(drucker), this,
               [this](TEinstellungen Kopie) { EinstellungenUebernehmen(std::move(Kopie)); });
}

void TMainForm::AssistentMenuClick()
{
    TAssistentTeile teile =
        AssistentTeile(Einstellungen, Tabellen.StichwortInfo.get(), Tabellen.OrtInfo.get());
    teile.Drucker = DruckerQuelle([this] { return m_drucksystem.Drucker(); });
    teile.Einreihen = [this](std::unique_ptr<TDepesche> D) { Auswertung->Einreihen(std::move(D)); };
    teile.Alarme = &Alarme;
    teile.Uebernehmen = [this](TAssistentTeile::TUebernommen Danach) {
        EinstellungenNeuLesen([this, Danach = std::move(Danach)](const std::string& Fehler) {
            Danach(Fehler, Einstellungen.EigeneEinheit);
        });
    };
    teile.MqttZugestellt = [this](const std::shared_ptr<const TAlarm>& Alarm) {
        return Mqtt && Mqtt->Zugestellt(Alarm);
    };
    AssistentOeffnen(Einstellungen, std::move(teile), this);
}

// The dialog's record takes the same road as a received one: queued, evaluated, kept.
void TMainForm::DepescheDialogMenuClick()
{
    auto* dialog = new TDepescheDialog(*this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Kept while the dialog is open, also when the table is read again meanwhile.
    std::shared_ptr<const TStichwortInfo> tabelle = Tabellen.StichwortInfo;
    dialog->StichwortInfo = tabelle.get();
    dialog->EigeneEinheit = Einstellungen.EigeneEinheit;
    dialog->Ausfuehren([this, dialog, tabelle = std::move(tabelle)](bool Bestaetigt) {
        if (Bestaetigt)
            Auswertung->Einreihen(std::move(dialog->Depesche));
    });
}

// The latest dispatch at the moment of the key press, evaluated or not.
void TMainForm::NochmalMenuClick()
{
    Auswertung->ErneutEinreihen();
}

void TMainForm::InfoMenuClick()
{
    ShowAbout(u8"Melvorad\r\n\r\nSoftware zum automatischen Auswerten der digitalen "
              u8"Einsatzdepeschen\r\n\r\nEntwickelt für die freiwillige Feuerwehr "
              u8"Wendborg"_ansi,
              QPixmap(), this);
}
