// The printer entry "index=copies" as every part of the program reads it.

#include "settings/tdruckereintrag.h"

#include <gtest/gtest.h>

namespace {

// Stands for a part of the entry that holds no readable number, which the table has to tell apart
// from a part that reads as 0.
constexpr std::optional<std::int32_t> Keine = std::nullopt;

} // namespace

TEST(TDruckerEintrag, IndexUndKopienMitIhrenErsatzwerten)
{
    // Index and Kopien are what the text holds, DruckIndex and DruckKopien what is used for
    // printing. A missing index becomes 0, while -1 stays -1; missing copies and copies below 1,
    // such as 0 or -7, become 1. The first "=" splits the entry, so "1=2=3" has "2=3" as its
    // copies, which is no number.
    struct {
        const char* Eintrag;
        std::optional<std::int32_t> Index, Kopien;
        std::int32_t DruckIndex, DruckKopien;
    } const faelle[] = {
        {"0=2", 0, 2, 0, 2},       {"1=1", 1, 1, 1, 1},     {"0=abc", 0, Keine, 0, 1},
        {"abc=3", Keine, 3, 0, 3}, {"2", 2, Keine, 2, 1},   {"-1=0", -1, 0, -1, 1},
        {"5=", 5, Keine, 5, 1},    {" 3 = 4 ", 3, 4, 3, 4}, {"1=2=3", 1, Keine, 1, 1},
        {"0=-7", 0, -7, 0, 1},     {"$A=x2", 10, 2, 10, 2}, {"=", Keine, Keine, 0, 1},
    };
    for (const auto& f : faelle) {
        const TDruckerEintrag e(f.Eintrag);
        EXPECT_EQ(e.Index(), f.Index) << f.Eintrag;
        EXPECT_EQ(e.Kopien(), f.Kopien) << f.Eintrag;
        EXPECT_EQ(e.DruckIndex(), f.DruckIndex) << f.Eintrag;
        EXPECT_EQ(e.DruckKopien(), f.DruckKopien) << f.Eintrag;
        EXPECT_EQ(e.Text(), f.Eintrag) << "unverändert zurück";
    }
}

TEST(TDruckerEintrag, TeileWieSieStehenUndNeuGeschrieben)
{
    const TDruckerEintrag e(" 1 = 2 ");
    EXPECT_EQ(e.IndexText(), " 1 ");
    EXPECT_EQ(e.KopienText(), " 2 ");
    // Replaces the text before the "=" and leaves the blanks around the 2 alone.
    EXPECT_EQ(e.MitIndex(4).Text(), "4= 2 ");
    EXPECT_EQ(e.MitKopien(1).Text(), " 1 =1");
    EXPECT_EQ(TDruckerEintrag("3").MitIndex(0).Text(), "0");
    EXPECT_EQ(TDruckerEintrag("3").KopienText(), "");
    // Copies need the "=", so it is added here, whereas MitIndex(0) on "3" gives a bare "0".
    EXPECT_EQ(TDruckerEintrag("3").MitKopien(1).Text(), "3=1");
    EXPECT_EQ(TDruckerEintrag(2, 5).Text(), "2=5");
}
