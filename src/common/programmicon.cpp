#include "programmicon.h"

#include <QString>

namespace {

constexpr int IconGroessen[] = {48, 32, 16};

QString IconDatei(int Groesse)
{
    return QStringLiteral(":/melvorad/icons/mainicon_%1.png").arg(Groesse);
}

} // namespace

// Made once: each new QIcon puts its pixmaps into Qt's pixmap cache under keys of its own, so
// one per wait window filled the cache with copies of the same icon while alarms came in.
// Kept for the life of the process (never freed, so no pixmap outlives the application).
const QIcon& ProgrammIcon()
{
    static const QIcon* const icon = [] {
        auto* neu = new QIcon;
        for (const int groesse : IconGroessen)
            neu->addFile(IconDatei(groesse), QSize(groesse, groesse));
        return neu;
    }();
    return *icon;
}

QImage ProgrammIconBild(int Groesse)
{
    // QImage is shared on copy; each size is decoded once.
    static const QImage bilder[] = {QImage(IconDatei(48)), QImage(IconDatei(32)),
                                    QImage(IconDatei(16))};
    for (std::size_t i = 0; i < std::size(IconGroessen); ++i)
        if (IconGroessen[i] == Groesse)
            return bilder[i];
    return {};
}
