// The bytes of the monitor's answers: what every answer carries, and how a connection goes on.

#include "monitor/antwort.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

bool Hat(const std::string& Bytes, const std::string& Zeile)
{
    const std::string kopf = Bytes.substr(0, Bytes.find("\r\n\r\n") + 2);
    return kopf.find("\r\n" + Zeile + "\r\n") != std::string::npos;
}

} // namespace

TEST(AntwortBytes, HeadersOnEveryAnswerAndHowTheConnectionGoesOn)
{
    TAntwort json;
    json.Art = "application/json; charset=utf-8";
    json.Rumpf = "{}";
    const std::string behalten = AntwortBytes(json, true, 7, 5s);
    EXPECT_EQ(behalten.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_TRUE(Hat(behalten, "Content-Length: 2"));
    EXPECT_TRUE(Hat(behalten, "Keep-Alive: timeout=5, max=7"));
    EXPECT_TRUE(Hat(behalten, "X-Content-Type-Options: nosniff"));
    EXPECT_TRUE(Hat(behalten, "Cache-Control: no-store"));
    EXPECT_EQ(behalten.substr(behalten.size() - 6), "\r\n\r\n{}");
    // The names in order, whatever order they were set in.
    EXPECT_LT(behalten.find("Cache-Control"), behalten.find("Content-Length"));
    EXPECT_LT(behalten.find("Referrer-Policy"), behalten.find("X-Content-Type-Options"));

    // HEAD: the same head, the length of the body not sent; the last request ends the connection.
    const std::string kopf = AntwortBytes(json, false, 0, 5s);
    EXPECT_TRUE(Hat(kopf, "Content-Length: 2"));
    EXPECT_TRUE(Hat(kopf, "Connection: close"));
    EXPECT_FALSE(Hat(kopf, "Keep-Alive: timeout=5, max=0"));
    EXPECT_EQ(kopf.substr(kopf.size() - 4), "\r\n\r\n");

    TAntwort strom;
    strom.Art = "text/event-stream";
    strom.Strom = true;
    const std::string stromKopf = AntwortBytes(strom, true, 3, 5s);
    EXPECT_TRUE(Hat(stromKopf, "Transfer-Encoding: chunked"));
    EXPECT_EQ(stromKopf.find("Content-Length"), std::string::npos);
    EXPECT_EQ(stromKopf.substr(stromKopf.size() - 4), "\r\n\r\n");
}

TEST(StatusAntwort, RefusalsEndTheConnectionWithWhatTheirStatusNeeds)
{
    const std::pair<int, bool> faelle[] = {{303, false}, {400, true},  {401, true},
                                           {404, false}, {405, true},  {414, true},
                                           {431, true},  {500, false}, {503, true}};
    for (const auto& [status, schliessen] : faelle) {
        const TAntwort antwort = StatusAntwort(status);
        const std::string bytes = AntwortBytes(antwort, true, 5, 5s);
        EXPECT_EQ(bytes.rfind("HTTP/1.1 " + std::to_string(status) + " " + StatusText(status), 0),
                  0u);
        EXPECT_EQ(Hat(bytes, "Connection: close"), schliessen) << status;
        EXPECT_EQ(Hat(bytes, "Allow: GET, HEAD"), status == 405) << status;
        EXPECT_EQ(Hat(bytes, "Retry-After: 5"), status == 503) << status;
        EXPECT_NE(antwort.Rumpf.find("<html lang=\"de\">"), std::string::npos) << status;
    }
    EXPECT_NE(StatusAntwort(401, true).Rumpf.find("http://127.0.0.1"), std::string::npos);
    EXPECT_NE(StatusAntwort(401).Rumpf.find("?zugang="), std::string::npos);
}
