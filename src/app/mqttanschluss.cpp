#include "mqttanschluss.h"

#include "common/melder.h"
#include "common/text.h"
#include "intake/tcomport.h"

#include <QMetaObject>
#include <cstdio>

TMqttAnschluss::TMqttAnschluss(TProgrammTeile& Teile, TMelder& Melder, TEinspeisen Einspeisen)
    : m_teile(Teile), m_melder(Melder), m_einspeisen(std::move(Einspeisen))
{
    if (!Teile.Einstellungen)
        return;
    auto optionen = MqttOptionen(*Teile.Einstellungen);
    if (!optionen)
        return;
    // Both callbacks come on the client's threads; QObject's queue carries them over.
    m_klient = std::make_unique<TMqttKlient>(
        std::move(*optionen),
        [this](TMqttKlient::TArt Art, const std::string& Text) {
            QMetaObject::invokeMethod(
                &m_kontext, [this, Art, Text] { Melden(Art, Text); }, Qt::QueuedConnection);
        },
        [this](std::string Telegramm) {
            QMetaObject::invokeMethod(
                &m_kontext, [this, t = std::move(Telegramm)]() mutable { VomBroker(std::move(t)); },
                Qt::QueuedConnection);
        });
    std::fprintf(stderr, "MQTT: %s, Thema %s\n", m_klient->Optionen().Adresse().c_str(),
                 m_klient->Optionen().Thema.c_str());
    m_abo = Teile.Alarme.Abonnieren([this](const std::shared_ptr<const TAlarm>& Alarm) {
        const std::string json = AlarmJson(*Alarm);
        m_klient->Veroeffentlichen(m_klient->Optionen().Einsatz(), json);
        m_klient->Zustand(m_klient->Optionen().Letzter(), json);
    });
    if (Teile.Leitungen)
        Teile.Leitungen->OnTelegramm = [this](const std::string& T) { return VonDerLeitung(T); };
    m_takt.setInterval(LeitungsTakt);
    QObject::connect(&m_takt, &QTimer::timeout, [this] { LeitungenAnsehen(); });
    m_takt.start();
    LeitungenAnsehen();
}

TMqttAnschluss::~TMqttAnschluss()
{
    m_takt.stop();
    if (m_abo)
        m_teile.Alarme.Abbestellen(m_abo);
    if (m_klient && m_teile.Leitungen)
        m_teile.Leitungen->OnTelegramm = nullptr;
    m_klient.reset(); // "offline"; its reports after this point go nowhere
}

void TMqttAnschluss::Melden(TMqttKlient::TArt Art, const std::string& Text)
{
    switch (Art) {
    case TMqttKlient::TArt::Ausfall:
    case TMqttKlient::TArt::Verworfen:
        m_melder.FehlerMelden(EMqttFehler(Text));
        break;
    case TMqttKlient::TArt::Rueckkehr:
        m_melder.Melden(Text);
        break;
    case TMqttKlient::TArt::Hinweis:
        std::fprintf(stderr, "%s\n", AnsiZuUtf8(Text).c_str());
        break;
    }
}

// The line's telegram, before it is parsed: passed on as it came, unless the broker brought
// it already (then it is neither passed on nor evaluated again).
bool TMqttAnschluss::VonDerLeitung(const std::string& Telegramm)
{
    if (!m_doppelt.Neu(TDoppelFilter::TWeg::Leitung, Telegramm))
        return false;
    const TMqttOptionen& optionen = m_klient->Optionen();
    if (optionen.Weitergeben)
        m_klient->Veroeffentlichen(optionen.WeitergabeThema, Telegramm);
    return true;
}

void TMqttAnschluss::VomBroker(std::string Telegramm)
{
    if (!Telegramm.empty() && Telegramm.back() == '\0')
        Telegramm.pop_back();
    if (!m_doppelt.Neu(TDoppelFilter::TWeg::Broker, Telegramm)) {
        std::fprintf(stderr, "MQTT: Telegramm kam schon von der Leitung: %s\n",
                     AnsiZuUtf8(Trim(Telegramm)).c_str());
        return;
    }
    m_einspeisen(Telegramm);
}

void TMqttAnschluss::LeitungenAnsehen()
{
    TLeitungen* leitungen = m_teile.Leitungen.get();
    TLeitungsStand stand;
    stand.EingangVerbunden = leitungen && leitungen->EingangPort && leitungen->EingangPort->Open();
    if (leitungen)
        stand.LetzteDaten = leitungen->LetzteDaten;
    stand.AusgangVerbunden = leitungen && leitungen->AusgangPort && leitungen->AusgangPort->Open();
    if (m_leitungen == stand)
        return;
    m_leitungen = stand;
    m_klient->Zustand(m_klient->Optionen().Leitungen(), LeitungenJson(stand));
}
