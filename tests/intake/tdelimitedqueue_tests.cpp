/*
 * Pins down how a text is taken apart field by field with Pop. Eof turns true with the Pop that
 * returns the last field, not with the one after it, and further calls repeat that field. SetText
 * and Reset both start again from the beginning.
 */
#include "intake/tdelimitedqueue.h"

#include <gtest/gtest.h>

namespace {

struct Feld {
    std::string text;
    bool eof;
    bool operator==(const Feld&) const = default;
};

// Anzahl may exceed the number of fields, to see what Pop gives after the end.
std::vector<Feld> AllePops(const std::string& Text, int Anzahl, const std::string& Trenner = ";")
{
    TDelimitedQueue leser;
    leser.Delimiter = Trenner;
    leser.SetText(Text);
    std::vector<Feld> felder;
    for (int i = 0; i < Anzahl; ++i) {
        // Popped first, so that the Eof stored beside it belongs to this field.
        std::string f = leser.Pop();
        felder.push_back({f, leser.Eof});
    }
    return felder;
}

} // namespace

TEST(TDelimitedQueue, FieldsAndEofAsTheCursorMoves)
{
    struct Fall {
        std::string text;
        std::vector<Feld> erwartet;
    };
    // A delimiter at the end opens one more, empty field: "a;" gives "a", then "" with Eof.
    const Fall faelle[] = {
        {"a;b;c", {{"a", false}, {"b", false}, {"c", true}, {"c", true}}},
        {"", {{"", true}, {"", true}}},
        {";", {{"", false}, {"", true}}},
        {"a;", {{"a", false}, {"", true}}},
        {"a;;b", {{"a", false}, {"", false}, {"b", true}}},
        {" a ; b ", {{" a ", false}, {" b ", true}}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(AllePops(f.text, int(f.erwartet.size())), f.erwartet) << f.text;
}

TEST(TDelimitedQueue, StartsWithDefaultsAndResetReadsAgain)
{
    TDelimitedQueue leser;
    EXPECT_EQ(leser.Delimiter, ";");
    EXPECT_EQ(leser.Position, 0);
    EXPECT_FALSE(leser.Eof);
    leser.SetText("x;y");
    leser.Pop();
    // Counted from 0: the field ended at 1, and the cursor stands behind the delimiter.
    EXPECT_EQ(leser.Position, 2);
    leser.Pop();
    EXPECT_TRUE(leser.Eof);
    EXPECT_EQ(leser.Position, 2); // the end leaves the cursor where it was
    leser.Reset();
    EXPECT_FALSE(leser.Eof);
    EXPECT_EQ(leser.Pop(), "x");
    leser.SetText("neu");
    EXPECT_EQ(leser.Pop(), "neu");
}

TEST(TDelimitedQueue, LongerDelimiterLeavesItsTailInTheNextField)
{
    // The cursor moves on by one character whatever the delimiter's length: found at 1, it goes to
    // 2, where "#b" begins. An empty delimiter splits nothing.
    EXPECT_EQ(AllePops("a##b", 2, "##"), (std::vector<Feld>{{"a", false}, {"#b", true}}));
    EXPECT_EQ(AllePops("abc", 1, ""), (std::vector<Feld>{{"abc", true}}));
}
