/*
 * Keeps an entry as its two text halves and turns them into numbers when asked, so a half that is
 * no integer still comes back from Text() unchanged. The Mit methods build on this by replacing
 * one half in a copy.
 */
#include "tdruckereintrag.h"

#include "common/text.h"
#include "common/zahl.h"

TDruckerEintrag::TDruckerEintrag(std::string_view Text)
{
    const std::size_t gleich = Text.find('=');
    m_index = std::string(Text.substr(0, gleich));
    // "3" leaves m_kopien unset while "3=" sets it to an empty text, so Text() gives back what
    // came in either way.
    if (gleich != std::string_view::npos)
        m_kopien = std::string(Text.substr(gleich + 1));
}

TDruckerEintrag::TDruckerEintrag(std::int32_t Index, std::int32_t Kopien)
    : m_index(std::to_string(Index)), m_kopien(std::to_string(Kopien))
{
}

std::string TDruckerEintrag::Text() const
{
    return m_kopien ? m_index + "=" + *m_kopien : m_index;
}

std::optional<std::int32_t> TDruckerEintrag::Index() const
{
    return TextZuInt32(Trim(m_index));
}

std::optional<std::int32_t> TDruckerEintrag::Kopien() const
{
    return m_kopien ? TextZuInt32(Trim(*m_kopien)) : std::nullopt;
}

std::int32_t TDruckerEintrag::DruckKopien() const
{
    // A count below one would print nothing on most drivers; the station wants its page.
    const std::int32_t kopien = Kopien().value_or(1);
    return kopien < 1 ? 1 : kopien;
}

TDruckerEintrag TDruckerEintrag::MitIndex(std::int32_t Index) const
{
    TDruckerEintrag eintrag = *this;
    eintrag.m_index = std::to_string(Index);
    return eintrag;
}

TDruckerEintrag TDruckerEintrag::MitKopien(std::int32_t Kopien) const
{
    TDruckerEintrag eintrag = *this;
    eintrag.m_kopien = std::to_string(Kopien);
    return eintrag;
}
