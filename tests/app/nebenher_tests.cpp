#include "app/nebenher.h"
#include "testhilfe.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

// The rules of the threads: a continuation runs on the thread that owns its box, after the
// work and with what the work raised; a closed box drops it; a pool of one thread finishes
// pieces that were started from each other's continuations.
TEST(Nebenher, FortsetzungKommtAufDemEigenenFadenMitDemFehler)
{
    QObject kontext;
    const TBriefkasten kasten(kontext);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::vector<std::string> ergebnisse;
    QThread* arbeiter = nullptr;
    for (const bool wirft : {false, true})
        AufPool(
            pool, kasten,
            [&, wirft] {
                arbeiter = QThread::currentThread();
                if (wirft)
                    throw std::runtime_error("kaputt");
            },
            [&](std::exception_ptr Fehler) {
                EXPECT_TRUE(kasten.AufEigenemFaden());
                try {
                    if (Fehler)
                        std::rethrow_exception(Fehler);
                    ergebnisse.push_back("gut");
                } catch (const std::exception& E) {
                    ergebnisse.push_back(E.what());
                }
            });
    ASSERT_TRUE(WarteBis([&] { return ergebnisse.size() == 2; }));
    EXPECT_EQ(ergebnisse, (std::vector<std::string>{"gut", "kaputt"}));
    EXPECT_NE(arbeiter, QThread::currentThread());
}

TEST(Nebenher, EinGeschlossenerKastenVerwirftWasNochKommt)
{
    std::atomic<bool> los{false};
    std::atomic<bool> fertig{false};
    bool gelaufen = false;
    {
        QObject kontext;
        const TBriefkasten kasten(kontext);
        AufEigenemFaden(
            kasten,
            [&] {
                while (!los)
                    QThread::msleep(1);
            },
            [&](std::exception_ptr) { gelaufen = true; });
        AufEigenemFaden(kasten, [&] { fertig = true; }, {});
        ASSERT_TRUE(WarteBis([&] { return fertig.load(); }));
    }
    los = true; // the box is gone before the work ends
    WarteBis([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(gelaufen);
}

TEST(Nebenher, EinFadenImPoolErledigtKettenVonStuecken)
{
    QObject kontext;
    const TBriefkasten kasten(kontext);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    int stuecke = 0;
    std::function<void()> naechstes = [&] {
        if (++stuecke < 20)
            AufPool(
                pool, kasten, [] {}, [&](std::exception_ptr) { naechstes(); });
    };
    for (int i = 0; i < 3; ++i)
        AufPool(pool, kasten, [] { QThread::msleep(2); }, {});
    naechstes();
    ASSERT_TRUE(WarteBis([&] { return stuecke == 20; }));
}
