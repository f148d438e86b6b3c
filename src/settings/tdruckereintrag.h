#pragma once
// One entry of the settings' printer list as it stands in the file, "index=copies": the
// position of an installed printer and its copy count. Printing, the dialogs, the start-up
// check and the check tool all read and write an entry through this type, so that they agree
// on what it means.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TDruckerEintrag {
public:
    // Split at the first "=".
    explicit TDruckerEintrag(std::string_view Text);
    TDruckerEintrag(std::int32_t Index, std::int32_t Kopien);

    // The entry as it is stored.
    std::string Text() const;
    // The part before the first "=", as it stands.
    const std::string& IndexText() const { return m_index; }
    // The part after the first "=", as it stands; empty when there is no "=".
    std::string KopienText() const { return m_kopien.value_or(""); }

    // Each part as an integer, blanks around it allowed; none when it is none (the copies
    // also when there is no "=").
    std::optional<std::int32_t> Index() const;
    std::optional<std::int32_t> Kopien() const;

    // Where printing sends the entry: an index that is no integer reads as 0.
    std::int32_t DruckIndex() const { return Index().value_or(0); }
    // How many copies printing makes: a count that is none reads as 1, and fewer than one copy
    // prints one.
    std::int32_t DruckKopien() const;

    // The same entry with another index, the copy part kept as it stands.
    TDruckerEintrag MitIndex(std::int32_t Index) const;
    // The same entry with another copy count, the index part kept as it stands.
    TDruckerEintrag MitKopien(std::int32_t Kopien) const;

private:
    std::string m_index;
    std::optional<std::string> m_kopien; // none without "="
};
