#include "common/text.h"
#include "monitor/anfrage.h"

#include <gtest/gtest.h>

namespace {

// Status is the HTTP error code of a refusal and 0 for a head that is complete or still
// unfinished.
struct TKopfFall {
    const char* Name;
    std::string Kopf;
    TKopfBefund::TArt Art;
    int Status;
};

// The lines come without the closing blank line. The caller adds it when the head is meant to be
// complete.
std::string Zeilen(std::size_t Anzahl)
{
    std::string text;
    for (std::size_t i = 0; i < Anzahl; ++i)
        text += "X-" + std::to_string(i) + ": a\r\n";
    return text;
}

} // namespace

TEST(KopfPruefen, TakesOnlyWholeBodylessGetAndHeadWithinTheLimits)
{
    // As long as the whole request line may be, so "GET /" in front of it already exceeds the
    // limit.
    const std::string lang(AnfragezeileGrenze, 'a');
    // A refusal does not wait for the blank line: the POST, the half target and the overlong heads
    // are refused as they stand, so no more input need be collected for them. A Content-Length of
    // 0 is allowed, as no body follows. Exactly KopfzeilenGrenze lines pass and one more gives
    // 431.
    const TKopfFall faelle[] = {
        {"get", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", TKopfBefund::Fertig, 0},
        {"head 1.0", "HEAD /api/lage?zugang=x HTTP/1.0\r\n\r\n", TKopfBefund::Fertig, 0},
        {"halb", "GET / HTTP/1.1\r\nHost: x\r\n", TKopfBefund::Unvollstaendig, 0},
        {"anfang", "GE", TKopfBefund::Unvollstaendig, 0},
        {"post", "POST / HTTP/1.1\r\n", TKopfBefund::Abgelehnt, 405},
        {"options", "OPTIONS * HTTP/1.1\r\n\r\n", TKopfBefund::Abgelehnt, 405},
        {"delete", "DELETE /api/lage HTTP/1.1\r\n\r\n", TKopfBefund::Abgelehnt, 405},
        {"klein", "get / HTTP/1.1\r\n\r\n", TKopfBefund::Abgelehnt, 405},
        {"ohne ziel", "GET HTTP/1.1\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"absolut", "GET http://x/ HTTP/1.1\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"version", "GET / HTTP/2\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"steuerzeichen", std::string("GET /\x01 HTTP/1.1\r\n\r\n"), TKopfBefund::Abgelehnt, 400},
        {"zeile ohne doppelpunkt", "GET / HTTP/1.1\r\nKaputt\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"fortsetzung", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"inhalt", "GET / HTTP/1.1\r\ncontent-length: 5\r\n\r\nabcde", TKopfBefund::Abgelehnt, 400},
        {"inhalt null", "GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", TKopfBefund::Fertig, 0},
        {"stueckweise", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         TKopfBefund::Abgelehnt, 400},
        {"ziel zu lang", "GET /" + lang + " HTTP/1.1\r\n\r\n", TKopfBefund::Abgelehnt, 414},
        {"ziel zu lang, halb", "GET /" + lang, TKopfBefund::Abgelehnt, 414},
        {"kopf zu gross", "GET / HTTP/1.1\r\nX: " + std::string(KopfGrenze, 'b'),
         TKopfBefund::Abgelehnt, 431},
        {"zu viele zeilen", "GET / HTTP/1.1\r\n" + Zeilen(KopfzeilenGrenze + 1),
         TKopfBefund::Abgelehnt, 431},
        {"gerade genug zeilen", "GET / HTTP/1.1\r\n" + Zeilen(KopfzeilenGrenze) + "\r\n",
         TKopfBefund::Fertig, 0},
    };
    for (const auto& fall : faelle) {
        const TKopfBefund befund = KopfPruefen(fall.Kopf);
        EXPECT_EQ(befund.Art, fall.Art) << fall.Name;
        EXPECT_EQ(befund.Status, fall.Status) << fall.Name;
    }
}

TEST(KopfPruefen, LengthEndsAtTheBlankLineSoAPipelinedRequestStaysForLater)
{
    const std::string erste = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
    const TKopfBefund befund = KopfPruefen(erste + "GET /b HTTP/1.1\r\n\r\n");
    EXPECT_EQ(befund.Art, TKopfBefund::Fertig);
    // The length includes the blank line, so cutting off that many bytes leaves the second request
    // at the start of the buffer.
    EXPECT_EQ(befund.Laenge, erste.size());
}

// Bytes that a proxy, a browser or a second parser could read as other lines or other
// headers than the monitor does; each refused with 400 as soon as it is seen, not after a
// deadline.
TEST(KopfPruefen, RefusesHeadsThatAnotherReaderCouldSplitOtherwise)
{
    using namespace std::string_literals;
    const TKopfFall faelle[] = {
        {"nur LF", "GET / HTTP/1.1\nHost: x\n\n", TKopfBefund::Abgelehnt, 400},
        {"LF nach der Zeile", "GET / HTTP/1.1\r\nHost: x\n", TKopfBefund::Abgelehnt, 400},
        {"LF im Wert", "GET / HTTP/1.1\r\nX: a\nTransfer-Encoding: chunked\r\n\r\n",
         TKopfBefund::Abgelehnt, 400},
        {"CR im Wert", "GET / HTTP/1.1\r\nX: a\rHost: b\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"NUL im Host", "GET / HTTP/1.1\r\nHost: 127.0.0.1\0.boese.example\r\n\r\n"s,
         TKopfBefund::Abgelehnt, 400},
        {"Steuerzeichen im Wert", "GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", TKopfBefund::Abgelehnt,
         400},
        {"Steuerzeichen im Namen", "GET / HTTP/1.1\r\nX\x7F: a\r\n\r\n", TKopfBefund::Abgelehnt,
         400},
        {"Trenner im Namen", "GET / HTTP/1.1\r\nX(y): a\r\n\r\n", TKopfBefund::Abgelehnt, 400},
        {"zwei Host", "GET / HTTP/1.1\r\nHost: boese.example\r\nhost: 127.0.0.1\r\n\r\n",
         TKopfBefund::Abgelehnt, 400},
        {"Tab und Umlaut im Wert", "GET / HTTP/1.1\r\nHost: x\r\nX: a\tb \xC3\xBC\r\n\r\n",
         TKopfBefund::Fertig, 0},
        {"CR am Ende, LF folgt noch", "GET / HTTP/1.1\r\nHost: x\r", TKopfBefund::Unvollstaendig,
         0},
    };
    for (const auto& fall : faelle) {
        const TKopfBefund befund = KopfPruefen(fall.Kopf);
        EXPECT_EQ(befund.Art, fall.Art) << fall.Name;
        EXPECT_EQ(befund.Status, fall.Status) << fall.Name;
    }
}

TEST(Zugang, FromQueryCookieAndBearerDecoded)
{
    EXPECT_EQ(QueryWert("/?zugang=abc", "zugang"), "abc");
    // The first of two equal names wins. %2B becomes a plus, a bare plus becomes a space, and the
    // invalid %zz stays as it is.
    EXPECT_EQ(QueryWert("/api/lage?x=1&zugang=a%2Bb+c%zz&zugang=zwei", "zugang"), "a+b c%zz");
    // Names must match in full, neither as a beginning nor as an end. The name itself is decoded
    // before the comparison, as the last query shows, where %7A is z.
    EXPECT_EQ(QueryWert("/?zugangx=1&xzugang=2", "zugang"), "");
    EXPECT_EQ(QueryWert("/?zugang", "zugang"), "");
    EXPECT_EQ(QueryWert("/zugang=abc", "zugang"), "");
    EXPECT_EQ(QueryWert("/?%7Augang=abc", "zugang"), "abc");

    // The cookie is split at the semicolons first and decoded afterwards, so an encoded semicolon
    // belongs to the value.
    EXPECT_EQ(CookieWert("a=1; melvorad_zugang=x%3By; b=2", "melvorad_zugang"), "x;y");
    EXPECT_EQ(CookieWert("melvorad_zugang2=1", "melvorad_zugang"), "");
    EXPECT_EQ(CookieWert("", "melvorad_zugang"), "");

    EXPECT_EQ(BearerWert("Bearer abc.def"), "abc.def");
    // The scheme's case and surplus spaces do not matter, but at least one space must separate it
    // from the token.
    EXPECT_EQ(BearerWert("bearer   abc "), "abc");
    EXPECT_EQ(BearerWert("Basic abc"), "");
    EXPECT_EQ(BearerWert("Bearerabc"), "");
    EXPECT_EQ(BearerWert("Bearer"), "");

    const std::string alle = [] {
        std::string t;
        for (int c = 0; c < 256; ++c)
            t += char(c);
        return t;
    }();
    // Every byte value must survive encoding and decoding. Spaces are written as %20 and the
    // decoder is told false, so that a plus remains a plus.
    EXPECT_EQ(ProzentDekodieren(ProzentKodiert(alle, ProzentFrei, TLeerzeichen::Prozent), false),
              alle);
    // These characters would end or split a cookie value, so none may appear in the encoded text.
    EXPECT_EQ(ProzentKodiert(alle, ProzentFrei, TLeerzeichen::Prozent).find_first_of(" ;,\"=\\"),
              std::string::npos);
}

TEST(Zugang, ComparedWholeEmptyIsNeverTheToken)
{
    EXPECT_TRUE(GleicherZugang("ein-langer-zugang-1234", "ein-langer-zugang-1234"));
    EXPECT_FALSE(GleicherZugang("ein-langer-zugang-1234", "ein-langer-zugang-1235"));
    // A token that is merely the beginning of the right one is refused, as is an empty one.
    EXPECT_FALSE(GleicherZugang("ein-langer-zugang-123", "ein-langer-zugang-1234"));
    EXPECT_FALSE(GleicherZugang("", "ein-langer-zugang-1234"));
}

TEST(Zugang, LoopbackAddressesAndHostNames)
{
    // The whole range 127.x.x.x counts, not just 127.0.0.1. The wildcard addresses below do not,
    // since they stand for every interface.
    for (const char* ja : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
        EXPECT_TRUE(IstLoopback(ja)) << ja;
    for (const char* nein : {"0.0.0.0", "::", "192.168.1.5", "128.0.0.1", "", "localhost.evil"})
        EXPECT_FALSE(IstLoopback(nein)) << nein;
    for (const char* ja : {"127.0.0.1:8080", "localhost", "LocalHost:1", "[::1]:8080", "[::1]"})
        EXPECT_TRUE(LoopbackHost(ja)) << ja;
    for (const char* nein : {"boese.example:8080", "127.0.0.1.nip.io", "[::1]x", "", "[::2]:1"})
        EXPECT_FALSE(LoopbackHost(nein)) << nein;
}

TEST(AnfrageZerlegen, PathDecodedWithoutQueryHeadersInAnyCaseAndWhetherTheClientEnds)
{
    const TAnfrage anfrage = AnfrageZerlegen("HEAD /monitor%2ecss?zugang=a+b#x HTTP/1.1\r\n"
                                             "host:  127.0.0.1:8080 \r\nCookie: a=1\r\n"
                                             "cookie: b=2\r\n\r\n");
    EXPECT_EQ(anfrage.Methode, "HEAD");
    EXPECT_TRUE(anfrage.NurKopf());
    EXPECT_EQ(anfrage.Ziel, "/monitor%2ecss?zugang=a+b#x");
    EXPECT_EQ(anfrage.Weg, "/monitor.css");
    EXPECT_EQ(anfrage.Version, "HTTP/1.1");
    EXPECT_EQ(anfrage.Kopf("Host"), "127.0.0.1:8080");
    EXPECT_EQ(anfrage.Kopf("COOKIE"), "a=1"); // the first of its name
    EXPECT_EQ(anfrage.Kopf("Authorization"), "");
    EXPECT_FALSE(anfrage.EndetVerbindung());
    EXPECT_EQ(AnfrageZerlegen("GET /a+b%20c#f HTTP/1.1\r\n\r\n").Weg, "/a+b c");

    const std::pair<const char*, bool> faelle[] = {
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: Keep-Alive, Close\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: closer\r\n\r\n", true},
    };
    for (const auto& [kopf, endet] : faelle)
        EXPECT_EQ(AnfrageZerlegen(kopf).EndetVerbindung(), endet) << kopf;
}
