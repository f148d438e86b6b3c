// The door and the places of the token holders on their own, with socket pairs for the
// connections: who gets a place, who gives way, and that every place is given back.

#include "monitor/ttuer.h"
#include "monitor/tverbindungsfaeden.h"

#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Both ends of a connection; the server's end is the one the door may shut.
struct TPaar {
    int Enden[2] = {-1, -1};
    const int& Server = Enden[0];
    const int& Klient = Enden[1];
    TPaar() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, Enden); }
    TPaar(const TPaar&) = delete;
    TPaar& operator=(const TPaar&) = delete;
    ~TPaar()
    {
        ::close(Server);
        ::close(Klient);
    }
    // Whether the door shut the server's end: the client then reads its end.
    bool Geschlossen() const
    {
        pollfd p{Klient, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
};

} // namespace

TEST(TTuer, FullDoorRefusesUntilAWaiterRanOutOfPatienceThenItGivesWay)
{
    TTuer tuer(2, 1);
    TPaar a, b, c, d;
    TTuer::TPlatz pa(tuer), pb(tuer), pc(tuer), pd(tuer);
    ASSERT_TRUE(tuer.Eintreten(pa, a.Server));
    ASSERT_TRUE(tuer.Eintreten(pb, b.Server));
    EXPECT_FALSE(tuer.Eintreten(pc, c.Server)); // both arrived just now
    tuer.KopfDa(pb);                            // b sent its request: it never gives way
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(tuer.Eintreten(pc, c.Server));
    EXPECT_TRUE(a.Geschlossen());
    EXPECT_FALSE(b.Geschlossen());
    EXPECT_FALSE(tuer.Eintreten(pd, d.Server)); // b has its head, c is new
}

TEST(TTuer, ARefusedConnectionKeepsItsPlaceButGivesWayAtOnce)
{
    TTuer tuer(1, 1);
    TPaar a, b, c;
    TTuer::TPlatz pa(tuer), pb(tuer), pc(tuer);
    ASSERT_TRUE(tuer.Eintreten(pa, a.Server));
    tuer.Abweisen(pa);
    EXPECT_TRUE(tuer.Eintreten(pb, b.Server)); // long before the door's patience ran out
    EXPECT_TRUE(a.Geschlossen());
    EXPECT_FALSE(b.Geschlossen());
    EXPECT_FALSE(tuer.Eintreten(pc, c.Server));
}

TEST(TTuer, TokenHoldersHaveTheirOwnPlacesGivenBackWhenTheConnectionEnds)
{
    TTuer tuer(1, 2);
    TPaar paare[4];
    std::vector<std::unique_ptr<TTuer::TPlatz>> plaetze;
    for (int i = 0; i < 2; ++i) {
        plaetze.push_back(std::make_unique<TTuer::TPlatz>(tuer));
        ASSERT_TRUE(tuer.Eintreten(*plaetze.back(), paare[i].Server));
        tuer.KopfDa(*plaetze.back());
        // Moving on frees the door for the next one.
        ASSERT_TRUE(tuer.Aufsteigen(*plaetze.back()));
        EXPECT_TRUE(tuer.Aufsteigen(*plaetze.back())); // once is enough
    }
    TTuer::TPlatz dritter(tuer);
    ASSERT_TRUE(tuer.Eintreten(dritter, paare[2].Server));
    EXPECT_FALSE(tuer.Aufsteigen(dritter));
    plaetze.pop_back();
    EXPECT_TRUE(tuer.Aufsteigen(dritter));
    // The door's only place was given back by moving on.
    TTuer::TPlatz vierter(tuer);
    EXPECT_TRUE(tuer.Eintreten(vierter, paare[3].Server));
}

TEST(PlaetzeMitZugang, LeaveTheReserveOfDescriptorsToTheRestOfTheProgram)
{
    struct TFall {
        rlim_t Grenze;
        std::size_t Plaetze;
    };
    // 32 at the door, 8 threads for refusals, 256 kept back, 16 for the process itself.
    const TFall faelle[] = {
        {RLIM_INFINITY, 32}, {8192, 32}, {1024, 32}, {344, 32}, {343, 31},
        {330, 18},           {313, 1},   {300, 1},   {64, 1},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(PlaetzeMitZugang(32, 32, fall.Grenze), fall.Plaetze) << fall.Grenze;
}
