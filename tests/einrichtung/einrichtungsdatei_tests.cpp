// What the assistant writes, without its pages: values applied over a file, the printer
// sections, the preview's marks, the password file, the devices, the token and its QR code.

#include "common/text.h"
#include "einrichtung/einrichtungsdatei.h"
#include "einrichtung/geraete.h"
#include "einrichtung/zugang.h"
#include "settings/tprofildatei.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Input shared by the file and preview tests. The umlaut is passed as a Windows-1252 byte, and the
// one printer entry {1, 2, "Halle"} ends up in two sections: 0=1=2 under [Drucker] and 0=Halle
// under [DruckerNamen].
TEinrichtung Beispiel()
{
    TEinrichtung e;
    e.Setze("QMX", "Feuerwehr", u8"Mühlbach"_ansi);
    e.Setze("QMX", "EigeneEinheit", "Wache / Toralarm");
    e.Setze("Eingang", "Geraet", "/dev/ttyUSB0");
    e.Drucker = std::vector<TEinrichtung::TDrucker>{{1, 2, "Halle"}};
    return e;
}

} // namespace

// A file edited by hand: equal values are not written (their spelling stays), the others are,
// the printer sections only when the list differs; comments, unknown keys and UTF-8 stay.
TEST(Einrichtungsdatei, AendertNurWasAnders)
{
    TOrdner ordner;
    // The old file is UTF-8, with section and key in lower case and blanks round the equals sign.
    // Feuerwehr must be found there regardless of case, and its value must count as equal although
    // the new one comes in Windows-1252.
    const std::string alt = "; Wache Mühlbach\r\n[qmx]\r\nfeuerwehr = Mühlbach\r\n"
                            "EigeneEinheit=Wache Süd\r\nWartung=Meier\r\n[Drucker]\r\n0=1=2\r\n"
                            "[DruckerNamen]\r\n0=Halle\r\n";
    ordner.Schreiben("Einstellungen.ini", alt);
    {
        TProfilDatei ini(ordner.Datei("Einstellungen.ini"));
        Anwenden(ini, Beispiel());
    }
    // EigeneEinheit changes in its place; the printer list already equals 0=1=2 and Halle, so both
    // sections stay, and the missing [Eingang] is appended at the end.
    EXPECT_EQ(ordner.Lesen("Einstellungen.ini"),
              "; Wache Mühlbach\r\n[qmx]\r\nfeuerwehr = Mühlbach\r\nEigeneEinheit=Wache / "
              "Toralarm\r\nWartung=Meier\r\n[Drucker]\r\n0=1=2\r\n[DruckerNamen]\r\n0=Halle\r\n"
              "[Eingang]\r\nGeraet=/dev/ttyUSB0\r\n");
}

TEST(Einrichtungsdatei, NeueDateiInWindows1252MitDruckern)
{
    TOrdner ordner;
    TProfilDatei ini(ordner.Datei("Einstellungen.ini"));
    Anwenden(ini, Beispiel());
    // ini is still alive here, so Anwenden itself must have put the text on disk; writing in the
    // destructor would be too late. With no old file to follow, the ü becomes the single byte FC.
    EXPECT_EQ(ordner.Lesen("Einstellungen.ini"),
              std::string("[QMX]\r\nFeuerwehr=M\xFC"
                          "hlbach\r\nEigeneEinheit=Wache / Toralarm\r\n"
                          "[Eingang]\r\nGeraet=/dev/ttyUSB0\r\n[Drucker]\r\n0=1=2\r\n"
                          "[DruckerNamen]\r\n0=Halle\r\n"));
}

TEST(Einrichtungsdatei, VorschauMarkiertUndLaesstDieDateiStehen)
{
    TOrdner ordner;
    const std::string alt = "[QMX]\r\nFeuerwehr=Alt\r\n; bleibt\r\n";
    ordner.Schreiben("Einstellungen.ini", alt);
    const TVorschau v = Vorschau(ordner.Datei("Einstellungen.ini"), Beispiel());
    EXPECT_EQ(ordner.Lesen("Einstellungen.ini"), alt);
    EXPECT_FALSE(v.Neuanlage);
    EXPECT_EQ(v.Kodierung, "Windows-1252");
    // Three old lines grow to ten: EigeneEinheit goes in at index 2, before the comment, and six
    // lines for [Eingang], [Drucker] and [DruckerNamen] follow. The [QMX] header and the comment,
    // at 0 and 3, stay unmarked.
    ASSERT_EQ(v.Neu.size(), 10u);
    EXPECT_EQ(v.Alt, (std::vector<std::string>{"[QMX]", "Feuerwehr=Alt", "; bleibt"}));
    EXPECT_EQ(v.Neu[1], u8"Feuerwehr=Mühlbach"_ansi);
    EXPECT_EQ(v.Geaendert,
              (std::vector<bool>{false, true, true, false, true, true, true, true, true, true}));
    const TVorschau neu = Vorschau(ordner.Datei("fehlt.ini"), Beispiel());
    EXPECT_TRUE(neu.Neuanlage);
    EXPECT_TRUE(neu.Alt.empty());
    // Without an old file each line counts as new: four section headers and five values make 9.
    EXPECT_EQ(std::count(neu.Geaendert.begin(), neu.Geaendert.end(), true), 9);
}

TEST(Einrichtungsdatei, PasswortdateiNurFuerDenBesitzer)
{
    TOrdner ordner;
    const std::string pfad = ordner.Datei("pw");
    // Start from a longer password in a file that others can read: a write that did not truncate
    // would leave the old tail behind, and a mode given only at creation would leave 0644 in
    // place.
    ordner.Schreiben("pw", "altes langes Passwort\n");
    ::chmod(pfad.c_str(), 0644);
    PasswortDateiSchreiben(pfad, "geheim");
    struct stat st {};
    ASSERT_EQ(::stat(pfad.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ordner.Lesen("pw"), "geheim");
    EXPECT_THROW(PasswortDateiSchreiben(ordner.Datei("fehlt/pw"), "x"), EFCreateError);
}

TEST(Geraete, NamenAusKennung)
{
    // The bus prefix and the -if00-port0 tail go, underscores become blanks and the last word is
    // put in brackets, be it a serial number or, as with Controller, part of the name. A single
    // word stays bare.
    const std::pair<const char*, const char*> faelle[] = {
        {"usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", "FTDI FT232R USB UART (A10K1234)"},
        {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
         "Prolific Technology Inc. USB-Serial (Controller)"},
        {"pci-Ohne", "Ohne"}};
    for (const auto& [kennung, name] : faelle)
        EXPECT_EQ(NameAusKennung(kennung), name) << kennung;
}

// Under a root of the test's own: the stable names first, then each kind, ttyS only with a UART.
TEST(Geraete, GefundenInDieserReihenfolge)
{
    TOrdner wurzel;
    const fs::path w = wurzel.Pfad();
    fs::create_directories(w / "dev/serial/by-id");
    // ttyUSB2 must come before ttyUSB10, which sorting as text would reverse; ttyUSBx has no
    // number and must not be listed.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyUSBx"})
        wurzel.Schreiben(std::string("dev/") + name, "");
    fs::create_symlink("../../ttyUSB2", w / "dev/serial/by-id/usb-FTDI_FT232R_X1-if00-port0");
    for (const auto& [name, typ] : {std::pair{"ttyS0", "4\n"}, {"ttyS1", "0\n"}}) {
        fs::create_directories(w / "sys/class/tty" / name);
        wurzel.Schreiben(std::string("sys/class/tty/") + name + "/type", typ);
    }
    std::vector<std::string> pfade;
    for (const TGeraet& g : SerielleGeraete(w))
        pfade.push_back(fs::path(g.Pfad).lexically_relative(w).string());
    EXPECT_EQ(pfade, (std::vector<std::string>{"dev/serial/by-id/usb-FTDI_FT232R_X1-if00-port0",
                                               "dev/ttyUSB2", "dev/ttyUSB10", "dev/ttyACM0",
                                               "dev/ttyS0"}));
    EXPECT_EQ(SerielleGeraete(w)[0].Name, "FTDI FT232R (X1) = ttyUSB2");
}

// The group is the remedy only where it may read and write the device and is not root's.
TEST(Geraete, OhneZugriffMitAbhilfe)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the file another group needs root";
    TOrdner ordner;
    ordner.Schreiben("tty", "");
    const std::string tty = ordner.Datei("tty");
    constexpr gid_t dialout = 20, root = 0;
    for (const auto& [modus, gruppe, usermod] :
         {std::tuple{0060, dialout, true}, {0600, dialout, false}, {0660, root, false}}) {
        ASSERT_EQ(::chown(tty.c_str(), -1, gruppe), 0);
        ASSERT_EQ(::chmod(tty.c_str(), modus), 0);
        // The test runs as root, who may open the file whatever its mode, so the hint has to be
        // worked out from mode and group, not from a failed open.
        const std::string hinweis = ZugriffsHinweis(tty);
        EXPECT_EQ(hinweis.rfind("Kein Zugriff auf " + tty + ": ", 0), 0u) << hinweis;
        EXPECT_EQ(hinweis.find("sudo usermod -aG ") != std::string::npos, usermod)
            << std::oct << modus << " " << gruppe << ": " << hinweis;
    }
}

TEST(Zugang, ZufallUndQrCode)
{
    std::set<std::string> gesehen;
    for (int i = 0; i < 20; ++i) {
        const std::string z = ZugangErzeugen();
        EXPECT_EQ(z.size(), 32u);
        EXPECT_EQ(
            z.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
            std::string::npos);
        gesehen.insert(z);
    }
    EXPECT_EQ(gesehen.size(), 20u);
    EXPECT_EQ(ZugangErzeugen(8).size(), 24u); // never shorter
    const QImage bild =
        QrBild("http://192.0.2.1:8080/?zugang=" + QString::fromStdString(ZugangErzeugen()), 2);
    ASSERT_FALSE(bild.isNull());
    EXPECT_EQ(bild.width(), bild.height());
    // A version-3 or larger code with its quiet zone: the corner is white, the finder black.
    EXPECT_EQ(bild.pixel(0, 0), qRgb(255, 255, 255));
    // At 2 pixels a module the quiet zone of 4 modules takes 8 pixels, so pixel 9 lies in the
    // first module of the finder pattern.
    EXPECT_EQ(bild.pixel(8 + 1, 8 + 1), qRgb(0, 0, 0));
}
