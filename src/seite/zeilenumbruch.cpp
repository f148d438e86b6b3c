#include "zeilenumbruch.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Blanks as the page's line breaking strips them: codes 0 to 32.
bool IstLeer(QChar Zeichen)
{
    return Zeichen.unicode() <= 32;
}

// Pixels by which the sum of single advances may miss the drawn width before a text counts as
// too wide without being measured as a whole.
constexpr qint64 Spielraum = 64;

// The first position of [Von, Bis) for which Gilt is false, where Gilt holds for a start of
// the range and not after it; Bis when it holds throughout.
template <typename TPruefung> qsizetype ErstesOhne(qsizetype Von, qsizetype Bis, TPruefung Gilt)
{
    while (Von < Bis) {
        const qsizetype mitte = Von + (Bis - Von) / 2;
        if (Gilt(mitte))
            Von = mitte + 1;
        else
            Bis = mitte;
    }
    return Von;
}

} // namespace

TZeilenUmbruch::TZeilenUmbruch(const QString& Text, const QFontMetrics& Metrik)
    : m_text(Text), m_metrik(Metrik), m_ende(Text.size())
{
    const qsizetype n = m_text.size();
    m_vorBreite.assign(std::size_t(n) + 1, 0);
    m_voriges.assign(std::size_t(n) + 1, 0);
    m_naechste.assign(std::size_t(n) + 1, n);
    // A page's text holds few distinct characters: each is measured once.
    std::vector<int> vorschub(256, -1);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar zeichen = m_text[i];
        int breite = zeichen.unicode() < 256 ? vorschub[zeichen.unicode()] : -1;
        if (breite < 0) {
            breite = std::max(0, m_metrik.horizontalAdvance(zeichen));
            if (zeichen.unicode() < 256)
                vorschub[zeichen.unicode()] = breite;
        }
        m_vorBreite[i + 1] = m_vorBreite[i] + breite;
        m_voriges[i + 1] = IstLeer(zeichen) ? m_voriges[i] : i + 1;
        if (zeichen == u' ')
            m_leerzeichen.push_back(i);
    }
    for (qsizetype i = n; i-- > 0;)
        m_naechste[i] = IstLeer(m_text[i]) ? m_naechste[i + 1] : i;
}

bool TZeilenUmbruch::PasstGanz(int Breite) const
{
    return Passt(m_anfang, m_ende, std::max(Breite, 0));
}

QString TZeilenUmbruch::Rest() const
{
    return m_text.mid(m_anfang, m_ende - m_anfang);
}

int TZeilenUmbruch::Geschaetzt(qsizetype Von, qsizetype Bis) const
{
    if (Bis <= Von)
        return 0;
    return int(
        std::min<qint64>(m_vorBreite[Bis] - m_vorBreite[Von], std::numeric_limits<int>::max()));
}

int TZeilenUmbruch::Gemessen(qsizetype Von, qsizetype Bis) const
{
    return Bis <= Von ? 0 : m_metrik.horizontalAdvance(m_text.mid(Von, Bis - Von));
}

// A text far wider than the column by its characters' advances is not measured as a whole:
// that is what kept a long field's page for minutes.
bool TZeilenUmbruch::Passt(qsizetype Von, qsizetype Bis, int Breite) const
{
    if (Geschaetzt(Von, Bis) > 2 * qint64(Breite) + Spielraum)
        return false;
    return Gemessen(Von, Bis) <= Breite;
}

// The words up to a blank, stripped, are a line's candidates; the longest that fits is found by
// search, first by the advances, then by measuring the few around that point. When none holds a
// character the first word alone is too wide and is broken between characters.
QString TZeilenUmbruch::NaechsteZeile(int Breite)
{
    Breite = std::max(Breite, 0);
    const auto kandidat = [this](qsizetype Stelle) {
        const qsizetype blank = m_leerzeichen[std::size_t(Stelle)];
        const qsizetype von = std::min(m_naechste[m_anfang], blank);
        return std::pair{von, std::max(m_voriges[blank], von)};
    };
    const auto anfang = [this](qsizetype Bis) {
        return qsizetype(std::lower_bound(m_leerzeichen.begin(), m_leerzeichen.end(), Bis) -
                         m_leerzeichen.begin());
    };
    const qsizetype erster = anfang(m_anfang);
    const qsizetype hinter = anfang(m_ende);
    const qsizetype geschaetzt = ErstesOhne(erster, hinter, [&](qsizetype K) {
        const auto [von, bis] = kandidat(K);
        return Geschaetzt(von, bis) <= Breite;
    });
    const qsizetype gemessen =
        ErstesOhne(erster, std::min(geschaetzt + 1, hinter), [&](qsizetype K) {
            const auto [von, bis] = kandidat(K);
            return Passt(von, bis, Breite);
        });
    if (gemessen > erster) {
        const auto [von, bis] = kandidat(gemessen - 1);
        if (bis > von) {
            QString zeile = m_text.mid(von, bis - von);
            Weiter(bis);
            return zeile;
        }
    }
    const qsizetype bis = ZeichenEnde(Breite);
    QString zeile = m_text.mid(m_anfang, bis - m_anfang);
    Weiter(bis);
    return zeile;
}

// The end of the longest start of what is left that fits, at least one character.
qsizetype TZeilenUmbruch::ZeichenEnde(int Breite) const
{
    const qsizetype erstes = std::min(m_anfang + 1, m_ende);
    const qsizetype geschaetzt = ErstesOhne(
        erstes, m_ende + 1, [&](qsizetype Bis) { return Geschaetzt(m_anfang, Bis) <= Breite; });
    const qsizetype gemessen =
        ErstesOhne(erstes, std::min(geschaetzt + 1, m_ende + 1),
                   [&](qsizetype Bis) { return Passt(m_anfang, Bis, Breite); });
    return std::max(gemessen - 1, erstes);
}

// Past a line ending at Bis: the blanks after it go, and those at the end of the text.
void TZeilenUmbruch::Weiter(qsizetype Bis)
{
    m_ende = std::max(m_voriges[m_ende], Bis);
    m_anfang = std::min(m_naechste[Bis], m_ende);
}
