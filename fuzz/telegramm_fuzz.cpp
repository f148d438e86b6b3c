// The byte stream of the input line into TDepesche::ZeichenRein: many telegrams, NULs
// anywhere, overlong telegrams. A model of the receive buffer beside the real one says which
// telegram each completion must carry. Byte 0x01 followed by n stands for n KiB of "x", so
// that short inputs reach the buffer limit.

#include "common/fehler.h"
#include "common/text.h"
#include "fuzzhilfe.h"
#include "intake/tdepesche.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr char Lauf = '\x01';

// What the receiver must do, byte by byte, independent of its code.
struct TModell {
    std::string Puffer;
    bool Ueberlauf = false;
    std::size_t Erwartet = 0; // completions or parse errors due
    std::string Letztes;      // the telegram text of the last NUL that completes
};

// The fields as Zerlegen leaves them: trimmed, no field delimiter, no NUL.
void FelderPruefen(const TDepesche& D)
{
    for (const std::string* feld :
         {&D.Stichwort, &D.Sachverhalt, &D.Einsatzobjekt, &D.Strasse, &D.Gebaeudeart, &D.Segment,
          &D.Ort, &D.Hilfesuchender, &D.ZoObjekt}) {
        Sicher(Trim(*feld) == *feld, "Feld ist getrimmt");
        Sicher(feld->find('*') == std::string::npos, "Feld ohne Trenner");
    }
    Sicher(D.Alarmzeit.size() <= 5, "Alarmzeit hoechstens 5 Zeichen");
    Sicher(D.Telegramm.find('\0') == std::string::npos, "Telegramm ohne NUL");
    Sicher(D.Nummer <= 0x7FFFFFFFu, "Nummer im Bereich");
}

class TEmpfang {
public:
    TEmpfang() { Neu(); }

    void Zeichen(char Z)
    {
        const bool ueberlaeuft =
            Z != '\0' && !m_modell.Ueberlauf && m_modell.Puffer.size() >= TDepesche::PufferGrenze;
        // Blanks and line ends alone complete nothing.
        const bool schliesst =
            Z == '\0' && !m_modell.Ueberlauf && !Trim(m_modell.Puffer).empty();
        ModellSchritt(Z, ueberlaeuft, schliesst);
        const std::size_t vorher = m_abgeschlossen;
        try {
            m_depesche->ZeichenRein(Z);
        } catch (const ETelegrammUeberlauf&) {
            Sicher(ueberlaeuft, "Ueberlauf nur an der Grenze");
            return;
        } catch (const Exception&) {
            Sicher(schliesst, "Fehler nur beim Zerlegen eines Telegramms");
            ++m_abgeschlossen;
        }
        Sicher(!ueberlaeuft, "Ueberlauf gemeldet");
        Sicher(m_abgeschlossen == vorher + (schliesst ? 1 : 0), "ein Ergebnis je NUL");
        Sicher(m_depesche->Puffer.size() == m_modell.Puffer.size(), "Puffer wie im Modell");
    }

    void Ende() const { Sicher(m_abgeschlossen == m_modell.Erwartet, "alle Telegramme"); }

private:
    void ModellSchritt(char Z, bool Ueberlaeuft, bool Schliesst)
    {
        if (Ueberlaeuft) {
            m_modell.Ueberlauf = true;
            m_modell.Puffer.clear();
        } else if (Z != '\0' && !m_modell.Ueberlauf) {
            m_modell.Puffer.push_back(Z);
        } else if (Z == '\0') {
            if (Schliesst) {
                ++m_modell.Erwartet;
                m_modell.Letztes = Trim(m_modell.Puffer);
            }
            m_modell.Ueberlauf = false;
            m_modell.Puffer.clear();
        }
    }

    // A fresh record on the line, as the program puts one there after handing one over.
    void Neu()
    {
        m_depesche = std::make_unique<TDepesche>();
        m_depesche->OnDepescheKomplett = [this](TDepesche& Sender) { Komplett(Sender); };
    }

    void Komplett(TDepesche& Sender)
    {
        Sicher(&Sender == m_depesche.get(), "Sender ist der Empfaenger");
        Sicher(Sender.Telegramm == m_modell.Letztes, "Telegramm wie empfangen");
        Sicher(Sender.Puffer.empty(), "Puffer leer beim Abschluss");
        FelderPruefen(Sender);
        ++m_abgeschlossen;
        // From inside the handler the record is handed to the history (which frees the one
        // before), or freed at once; ZeichenRein must not touch it afterwards.
        if (Sender.Nummer % 3 == 1) {
            m_historie.Merken(std::move(m_depesche));
            Neu();
        } else if (Sender.Nummer % 3 == 2) {
            Neu();
        }
    }

    TModell m_modell;
    std::unique_ptr<TDepesche> m_depesche;
    THistorie m_historie;
    std::size_t m_abgeschlossen = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    TEmpfang empfang;
    for (std::size_t i = 0; i < Groesse; ++i) {
        const char z = char(Daten[i]);
        if (z == Lauf && i + 1 < Groesse) {
            const std::size_t laenge = std::size_t(Daten[++i]) * 1024;
            for (std::size_t k = 0; k < laenge; ++k)
                empfang.Zeichen('x');
            continue;
        }
        empfang.Zeichen(z);
    }
    empfang.Ende();
    return 0;
}
