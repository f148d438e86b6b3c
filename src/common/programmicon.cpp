/*
 * Builds the icon from one PNG resource per entry of IconGroessen, so a further size needs both an
 * entry there and a resource named after it.
 */
#include "programmicon.h"

#include <QString>

namespace {

constexpr int IconGroessen[] = {48, 32, 16};

QString IconDatei(int Groesse)
{
    return QStringLiteral(":/melvorad/icons/mainicon_%1.png").arg(Groesse);
}

} // namespace

QIcon ProgrammIcon()
{
    QIcon icon;
    for (const int groesse : IconGroessen)
        icon.addFile(IconDatei(groesse), QSize(groesse, groesse));
    return icon;
}

QImage ProgrammIconBild(int Groesse)
{
    for (const int groesse : IconGroessen)
        if (groesse == Groesse)
            return QImage(IconDatei(Groesse));
    return {};
}
