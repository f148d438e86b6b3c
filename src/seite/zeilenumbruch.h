#pragma once
// The line breaking of the page's text primitive: one piece of text (between line breaks) cut
// into lines of a column. Every character is measured once and each line is found by search
// among the blanks, so the cost grows with the text's length and not faster: a field as long as
// the line can deliver is laid out in milliseconds. Used on one thread, with the font of the
// pass in progress.

#include <QFontMetrics>
#include <QString>
#include <vector>

class TZeilenUmbruch {
public:
    // Text and Metrik are copied; the font must not change while it is used.
    TZeilenUmbruch(const QString& Text, const QFontMetrics& Metrik);

    // Whether all that is left goes on one line of Breite pixels.
    bool PasstGanz(int Breite) const;
    // The next line of a column Breite wide, taken off what is left: up to the last word that
    // fits, blanks stripped; when the first word alone is too wide, as many characters as fit
    // (at least one, so that a column too narrow for any character still ends). A negative
    // Breite counts as 0.
    QString NaechsteZeile(int Breite);
    // What is left: the whole text before the first line, stripped of blanks after it.
    QString Rest() const;

private:
    int Geschaetzt(qsizetype Von, qsizetype Bis) const;
    int Gemessen(qsizetype Von, qsizetype Bis) const;
    bool Passt(qsizetype Von, qsizetype Bis, int Breite) const;
    qsizetype ZeichenEnde(int Breite) const;
    void Weiter(qsizetype Bis);

    QString m_text;
    QFontMetrics m_metrik;
    std::vector<qint64> m_vorBreite;      // sum of the characters' advances before each position
    std::vector<qsizetype> m_naechste;    // the first character that is not a blank, from each on
    std::vector<qsizetype> m_voriges;     // the end of the last character not a blank, up to each
    std::vector<qsizetype> m_leerzeichen; // positions of ' ', where a line may break
    qsizetype m_anfang = 0;
    qsizetype m_ende = 0;
};
