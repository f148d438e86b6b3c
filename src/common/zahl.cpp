/*
 * Reads an integer from left to right: sign, base prefix, then digits added up in 64 bits, so that
 * the range can be tested after each one.
 */
#include "zahl.h"

#include <limits>

std::optional<std::int32_t> TextZuInt32(std::string_view Text)
{
    std::size_t i = 0;
    bool negativ = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
        negativ = Text[i++] == '-';
    int basis = 10;
    if (i < Text.size() && Text[i] == '$') {
        basis = 16;
        ++i;
    } else if (i < Text.size() && (Text[i] == 'x' || Text[i] == 'X')) {
        basis = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' &&
               (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        basis = 16;
        i += 2;
    }
    // Empty text, a lone sign and a bare prefix such as "-" or "0x" end here.
    if (i == Text.size())
        return std::nullopt;
    // One more than the largest value, because -2147483648 has to get through the loop; the early
    // stop also keeps long digit strings from overflowing the sum.
    constexpr std::int64_t Grenze = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t wert = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        int ziffer = -1;
        if (c >= '0' && c <= '9')
            ziffer = c - '0';
        else if (basis == 16 && c >= 'a' && c <= 'f')
            ziffer = c - 'a' + 10;
        else if (basis == 16 && c >= 'A' && c <= 'F')
            ziffer = c - 'A' + 10;
        if (ziffer < 0)
            return std::nullopt;
        wert = wert * basis + ziffer;
        if (wert > Grenze)
            return std::nullopt;
    }
    if (negativ)
        wert = -wert;
    // Still open here is 2147483648 without a minus.
    if (wert > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(wert);
}
