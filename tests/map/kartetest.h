#pragma once
// The fixture of the map tests: a real HTTP server on 127.0.0.1 whose answers each test
// sets per kind of request, by default those of a working map service.

#include "kartenserver.h"
#include "map/tgooglemap.h"
#include "testhilfe.h"

#include <gtest/gtest.h>

// A server whose answers a test sets per kind of request; by default the working service.
class KarteTest : public ::testing::Test {
protected:
    TServerAntwort Suche;
    TServerAntwort Bild = Inhalt(KleinesGif, "image/gif");
    TKartenServer Server{
        [this](const std::string& Ziel) { return Ziel.starts_with("/maps?") ? Suche : Bild; }};
    TMelderAufzeichnung Melder;

    void SetUp() override { Suche.Koerper = SuchSeite(BildUrl("a=1&b=2")); }

    std::string BildUrl(const std::string& Abfrage) const
    {
        return "http://" + Server.Host() + "/mapdata?" + Abfrage;
    }
    TKartenDienst Dienst(long ZeitMs = 3000) const
    {
        TKartenDienst dienst;
        dienst.SuchHost = dienst.BildHost = Server.Host();
        dienst.Grenzen.ZeitMs = ZeitMs;
        return dienst;
    }
};
