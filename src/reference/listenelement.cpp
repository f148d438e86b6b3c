/*
 * Builds the texts behind both failures of ListenElement: the index replaces the pattern's single
 * %d, snprintf cuts whatever exceeds 127 characters, and both functions leave by throwing.
 */
#include "listenelement.h"

#include "common/fehler.h"
#include "common/text.h"

#include <cstdio>
#include <string>

namespace {

constexpr TAnsi ListenIndexText = u8"Listenindex überschreitet das Maximum (%d)"_ansi;

std::string MitZahl(const char* Muster, int Zahl)
{
    char puffer[128];
    std::snprintf(puffer, sizeof puffer, Muster, Zahl);
    return puffer;
}

} // namespace

void ListenIndexFehler(int Index)
{
    throw EListError(MitZahl(ListenIndexText.c_str(), Index));
}

void ElementFehltFehler(const char* Fehlt, int Index)
{
    throw Exception(MitZahl(Fehlt, Index));
}
