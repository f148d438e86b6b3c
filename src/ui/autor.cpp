/*
 * Converts both configured addresses from UTF-8 to the Windows-1252 TAutor holds.
 */
#include "autor.h"

#include "common/text.h"
#include "ui/autorbau.h"

TAutor AutorAdressen()
{
    return {Utf8ZuAnsi(AutorWebAdresseBau), Utf8ZuAnsi(AutorMailAdresseBau)};
}
