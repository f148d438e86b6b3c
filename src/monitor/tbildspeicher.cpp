/*
 * Encodes an alarm's page or map on demand and keeps the result under one lock.
 */
#include "tbildspeicher.h"

#include <QBuffer>

std::string TBildSpeicher::Png(const std::shared_ptr<const TAlarm>& Alarm, bool Karte)
{
    std::lock_guard sperre(m_sperre);
    // The weak_ptr keeps no alarm alive; once expired it locks to null and the images are dropped.
    if (m_alarm.lock() != Alarm) {
        m_alarm = Alarm;
        m_seite.clear();
        m_karte.clear();
    }
    std::string& png = Karte ? m_karte : m_seite;
    const QImage& bild = Karte ? Alarm->Karte : Alarm->Seite;
    if (png.empty() && !bild.isNull()) {
        QByteArray daten;
        QBuffer puffer(&daten);
        puffer.open(QIODevice::WriteOnly);
        bild.save(&puffer, "PNG");
        png = daten.toStdString();
    }
    return png;
}
