/*
 * Finds the serial ports a station can use and gives each a readable name, plus advice when the
 * user may not open it. SerielleGeraete lists the by-id links first, then the plain device names
 * by prefix, and passes each through the same access check. All paths it searches lie below Basis,
 * while user and group names come from the running system.
 */
#include "geraete.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* Praefixe[] = {"ttyUSB", "ttyACM", "ttyS"};

// A ttyS that only stands for a possible port has no driver of its own behind it beyond the
// generic one and no I/O port; the kernel lists it under sys with a device link in either case,
// so only those with a "type" above 0 (a UART found) or without that file count.
bool SerielleDa(const fs::path& Basis, const std::string& Name)
{
    if (Name.rfind("ttyS", 0) != 0)
        return true;
    // The error code keeps the exists calls from throwing; a type file that cannot be opened or
    // holds no number leaves 0, so the port is left out.
    std::error_code fehler;
    const fs::path typ = Basis / "sys/class/tty" / Name / "type";
    if (!fs::exists(typ, fehler))
        return fs::exists(Basis / "sys/class/tty" / Name / "device", fehler);
    FILE* f = std::fopen(typ.c_str(), "r");
    int wert = 0;
    if (f) {
        if (std::fscanf(f, "%d", &wert) != 1)
            wert = 0;
        std::fclose(f);
    }
    return wert > 0;
}

// Tries nothing but the permissions, without opening the port. Hinweis stays untouched when access
// is granted.
void ZugriffPruefen(TGeraet& Geraet)
{
    Geraet.Zugriff = ::access(Geraet.Pfad.c_str(), R_OK | W_OK) == 0;
    if (!Geraet.Zugriff)
        Geraet.Hinweis = ZugriffsHinweis(Geraet.Pfad);
}

// Uses the real user id, the one access() checks as well. Without an account entry a placeholder
// goes into the suggested command.
std::string Benutzername()
{
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pw->pw_name;
    return "BENUTZER";
}

} // namespace

// "usb-Serial_Cable_AB12-if00-port0" loses "usb-" and everything from "-if", then splits at the
// last underscore into "Serial_Cable" and "AB12", which gives "Serial Cable (AB12)". Without an
// underscore the rest stands alone.
std::string NameAusKennung(const std::string& Kennung)
{
    std::string rest = Kennung;
    for (const char* art : {"usb-", "pci-", "platform-"})
        if (rest.rfind(art, 0) == 0)
            rest = rest.substr(std::string(art).size());
    if (const auto schnitt = rest.rfind("-if"); schnitt != std::string::npos)
        rest = rest.substr(0, schnitt);
    std::string serie;
    if (const auto unterstrich = rest.rfind('_'); unterstrich != std::string::npos) {
        serie = rest.substr(unterstrich + 1);
        rest = rest.substr(0, unterstrich);
    }
    std::replace(rest.begin(), rest.end(), '_', ' ');
    return serie.empty() ? rest : rest + " (" + serie + ")";
}

std::string ZugriffsHinweis(const std::string& Pfad)
{
    // Stays in the text when stat fails; the advice then is to join this group. A device with mode
    // 0660 and a group other than root's gets the same advice with its own group, one with mode
    // 0600 the text about the owner.
    std::string gruppe = "dialout";
    struct stat st {};
    const bool bekannt = ::stat(Pfad.c_str(), &st) == 0;
    if (bekannt)
        if (const group* gr = ::getgrgid(st.st_gid))
            gruppe = gr->gr_name;
    // Joining the device's group helps only where the group may read and write it, and the
    // station's user never joins root's group.
    const bool gruppeDarf =
        !bekannt || ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && st.st_gid != 0);
    if (!gruppeDarf)
        return "Kein Zugriff auf " + Pfad + ": nur sein Besitzer darf das Gerät öffnen, nicht " +
               "die Gruppe " + gruppe + ". Abhilfe: das richtige Gerät wählen, oder die Rechte " +
               "des Geräts prüfen (ls -l " + Pfad + "; üblich: Gruppe dialout, Lesen und " +
               "Schreiben).";
    return "Kein Zugriff auf " + Pfad + ": der Benutzer ist nicht in der Gruppe " + gruppe +
           ". Abhilfe: sudo usermod -aG " + gruppe + " " + Benutzername() +
           ", dann ab- und wieder anmelden.";
}

std::vector<TGeraet> SerielleGeraete(const fs::path& Basis)
{
    std::vector<TGeraet> geraete;
    std::error_code fehler;
    const fs::path byId = Basis / "dev/serial/by-id";
    std::vector<fs::path> stabile;
    // A missing directory sets the error code and yields no entries, so a machine without such
    // links just adds none here.
    for (const auto& eintrag : fs::directory_iterator(byId, fehler))
        stabile.push_back(eintrag.path());
    std::sort(stabile.begin(), stabile.end());
    for (const fs::path& p : stabile) {
        TGeraet g;
        // The link itself is kept as the path, since ttyUSB numbers can change with the order of
        // plugging in; its present target appears only in the name, as in "... = ttyUSB0".
        g.Pfad = p.string();
        g.Name = NameAusKennung(p.filename().string());
        const fs::path ziel = fs::weakly_canonical(p, fehler);
        if (!fehler)
            g.Name += " = " + ziel.filename().string();
        ZugriffPruefen(g);
        geraete.push_back(std::move(g));
    }
    for (const char* praefix : Praefixe) {
        std::vector<std::string> namen;
        for (const auto& eintrag : fs::directory_iterator(Basis / "dev", fehler)) {
            // Only digits may follow the prefix: "ttyS0" passes, "ttyS" and "ttySAC0" do not. An
            // adapter with a by-id link is listed here again under its plain name.
            const std::string name = eintrag.path().filename().string();
            if (name.rfind(praefix, 0) == 0 && name.size() > std::string(praefix).size() &&
                std::all_of(name.begin() + long(std::string(praefix).size()), name.end(),
                            [](char c) { return c >= '0' && c <= '9'; }) &&
                SerielleDa(Basis, name))
                namen.push_back(name);
        }
        // Shorter names first, so that ttyS2 comes before ttyS10.
        std::sort(namen.begin(), namen.end(), [&](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        const std::string art = std::string(praefix) == "ttyS" ? "eingebaute serielle Schnittstelle"
                                : std::string(praefix) == "ttyACM" ? "USB-Modem (CDC-ACM)"
                                                                   : "USB-Seriell-Adapter";
        for (const std::string& name : namen) {
            TGeraet g;
            g.Pfad = (Basis / "dev" / name).string();
            g.Name = art;
            ZugriffPruefen(g);
            geraete.push_back(std::move(g));
        }
    }
    return geraete;
}
