/*
 * Takes the icon from the application's window icon and joins the four version constants into one
 * line of text.
 */
#include "programmbild.h"

#include "common/version.h"

#include <QGuiApplication>

QIcon ProgrammIcon()
{
    return QGuiApplication::windowIcon();
}

std::string ProgrammVersion()
{
    return "Version " + std::to_string(VersionHaupt) + "." + std::to_string(VersionNeben) + "." +
           std::to_string(VersionStand) + "    built " + std::to_string(VersionBau);
}
