/*
 * Stands in for a printer by letting callers paint on an in-memory sheet and filing the finished
 * pages as a job record. Waehlen opens the record, Beginnen starts the painter, NaechsteSeite and
 * Beenden add the sheet to the record, and Beenden hands it to Aufnehmen. A recorder made by
 * Einzeln passes its records up to the one that made it, which must therefore outlive it.
 */
#include "tdrucksystemaufzeichnung.h"

#include "common/text.h"
#include "seite/tdruck.h"

void TDrucksystemAufzeichnung::Waehlen(int Index)
{
    if (Index < 0 || std::size_t(Index) >= Namen.size())
        throw EDruckFehler("Kein Drucker mit dem Index " + std::to_string(Index));
    // A blank record replaces the open one, so copies and title must be set after this call.
    m_offen = TAuftrag{};
    m_offen.Index = Index;
    m_offen.Reihenfolge = m_eltern ? m_reihenfolge : Naechste();
}

std::unique_ptr<TDrucksystem> TDrucksystemAufzeichnung::Einzeln()
{
    auto einzeln = std::make_unique<TDrucksystemAufzeichnung>();
    einzeln->Namen = Namen;
    einzeln->Dpi = Dpi;
    einzeln->RandX = RandX;
    einzeln->RandY = RandY;
    einzeln->KopienSelbst = KopienSelbst;
    einzeln->Verweigert = Verweigert;
    einzeln->Abgelehnt = Abgelehnt;
    einzeln->BeimUebergeben = BeimUebergeben;
    einzeln->m_eltern = this;
    einzeln->m_reihenfolge = Naechste();
    return einzeln;
}

std::uint64_t TDrucksystemAufzeichnung::Naechste()
{
    const std::lock_guard sperre(m_sperre);
    return m_naechste++;
}

void TDrucksystemAufzeichnung::Aufnehmen(TAuftrag Auftrag)
{
    if (m_eltern) {
        m_eltern->Aufnehmen(std::move(Auftrag));
        return;
    }
    const std::lock_guard sperre(m_sperre);
    auto stelle = Auftraege.end();
    // The place is sought from the back: with 0 and 2 stored, job 1 steps over 2 and lands between
    // them.
    while (stelle != Auftraege.begin() && (stelle - 1)->Reihenfolge > Auftrag.Reihenfolge)
        --stelle;
    Auftraege.insert(stelle, std::move(Auftrag));
}

QPainter& TDrucksystemAufzeichnung::Beginnen()
{
    if (m_maler.isActive())
        throw EDruckFehler("Es ist schon ein Druckauftrag offen");
    if (Verweigert.count(m_offen.Index))
        throw EDruckFehler(u8"Der Drucker nimmt keine Aufträge an"_ansi);
    m_blatt = QImage(MmZuPixel(TDruck::BlattBreite, Dpi), MmZuPixel(TDruck::BlattHoehe, Dpi),
                     QImage::Format_RGB32);
    m_blatt.fill(Qt::white);
    m_maler.begin(&m_blatt);
    // The device's origin is the printable area's corner, as on a real printer.
    m_maler.translate(RandX, RandY);
    return m_maler;
}

void TDrucksystemAufzeichnung::NaechsteSeite()
{
    // The painter stays active with its state, as on a printer; the sheet starts white again.
    m_offen.Seiten.push_back(m_blatt.copy());
    m_maler.save();
    m_maler.resetTransform();
    m_maler.fillRect(m_blatt.rect(), Qt::white);
    m_maler.restore();
}

void TDrucksystemAufzeichnung::Beenden()
{
    m_maler.end();
    // Called without the lock, so a job stalled here keeps no other from being filed.
    if (BeimUebergeben)
        BeimUebergeben(m_offen.Index);
    m_offen.Seiten.push_back(m_blatt);
    TAuftrag auftrag = std::move(m_offen);
    // Cleared before the refusal can throw, so a refused job leaves nothing open.
    m_offen = TAuftrag{};
    if (Abgelehnt.count(auftrag.Index))
        throw EDruckFehler("Der Auftrag wurde abgelehnt");
    Aufnehmen(std::move(auftrag));
}

void TDrucksystemAufzeichnung::Abbrechen()
{
    {
        // Counted on the parent, where the test looks, and under the parent's lock.
        TDrucksystemAufzeichnung& ziel = m_eltern ? *m_eltern : *this;
        const std::lock_guard sperre(ziel.m_sperre);
        ++ziel.Abgebrochen;
    }
    if (m_maler.isActive())
        m_maler.end();
    m_offen = TAuftrag{};
}
