#include "mqttanschluss.h"

#include "common/melder.h"
#include "common/text.h"
#include "serial/tleitungen.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUuid>
#include <cstdio>

TMqttAnschluss::TMqttAnschluss(TTeile Teile, TMelder& Melder, TEinspeisen Einspeisen)
    : m_melder(Melder), m_einspeisen(std::move(Einspeisen)), m_doppelt(Teile.Doppelt)
{
    auto optionen = MqttOptionen(Teile.Einstellungen);
    if (!optionen)
        return;
    // A bad input topic keeps only the input off: the alarms still go out.
    if (const std::string abgelehnt = EingangAbgelehnt(*optionen); !abgelehnt.empty()) {
        Melder.FehlerMelden(EMqttFehler(abgelehnt));
        optionen->Eingang = false;
    }
    if (const std::string risiko = EingangRisiko(*optionen); !risiko.empty())
        Melder.Melden(risiko);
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
    KonsolenZeileUtf8("MQTT: " + m_klient->Optionen().Adresse() + ", Thema " +
                      m_klient->Optionen().Thema);
    m_blick = std::make_unique<TStationsBlick>(
        Teile.Alarme, Teile.Leitungen,
        [this](const std::shared_ptr<const TAlarm>& Alarm) {
            const std::string json = MitKennung(*Alarm);
            m_gesendet.emplace_back(
                Alarm, m_klient->Veroeffentlichen(m_klient->Optionen().Einsatz(), json));
            if (m_gesendet.size() > TMqttKlient::ZugestelltMerken)
                m_gesendet.pop_front();
            m_klient->Zustand(m_klient->Optionen().Letzter(), json);
        },
        [this](const TLeitungsStand& Stand) {
            m_klient->Zustand(m_klient->Optionen().Leitungen(), LeitungenJson(Stand));
        });
}

// The alarm's JSON with "Kennung", an identifier of its own: a copy sent again after a lost
// acknowledgement carries the same one, so that a subscriber can drop it.
std::string TMqttAnschluss::MitKennung(const TAlarm& Alarm)
{
    const std::string kennung = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return AlarmJsonObjekt(Alarm).Text("Kennung", kennung).Ergebnis();
}

TMqttAnschluss::~TMqttAnschluss()
{
    m_blick.reset();
    m_klient.reset(); // "offline"; its reports after this point go nowhere
}

void TMqttAnschluss::Beenden()
{
    m_blick.reset();
    m_klient.reset(); // no telegram comes after this
    QCoreApplication::sendPostedEvents(&m_kontext, QEvent::MetaCall);
}

bool TMqttAnschluss::Zugestellt(const std::shared_ptr<const TAlarm>& Alarm)
{
    for (const auto& [alarm, nummer] : m_gesendet)
        if (!alarm.owner_before(Alarm) && !Alarm.owner_before(alarm))
            return m_klient && m_klient->Zugestellt(nummer);
    return false;
}

void TMqttAnschluss::Melden(TMqttKlient::TArt Art, const std::string& Text)
{
    switch (Art) {
    case TMqttKlient::TArt::Ausfall:
    case TMqttKlient::TArt::Verworfen:
    case TMqttKlient::TArt::Abgewiesen:
        m_melder.FehlerMelden(EMqttFehler(Text));
        break;
    case TMqttKlient::TArt::Rueckkehr:
        m_melder.Melden(Text);
        break;
    case TMqttKlient::TArt::Hinweis:
        KonsolenZeile(Text);
        break;
    }
}

// The line's telegram, before it is parsed: passed on as it came, unless the broker brought
// it already (then it is neither passed on nor evaluated again).
bool TMqttAnschluss::VonDerLeitung(const std::string& Telegramm)
{
    if (!m_klient)
        return true;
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
        KonsolenZeile("MQTT: Telegramm kam schon (Leitung oder Broker): " + Trim(Telegramm));
        return;
    }
    m_einspeisen(Telegramm);
}
