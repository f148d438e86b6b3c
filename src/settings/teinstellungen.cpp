#include "teinstellungen.h"

TEinstellungen::TEinstellungen(const std::string& Verzeichnis)
    : DebugLogDatei(Verzeichnis + "DebugLog.txt"),
      StichwortInfoDatei(Verzeichnis + "StichwortInfo.txt"),
      DebugLogTmpDatei(Verzeichnis + "DebugLog.tmp"), OrtInfoDatei(Verzeichnis + "OrtInfo.txt"),
      FehlerLogDatei(Verzeichnis + "FehlerLog.txt"), IniDatei(Verzeichnis + "Einstellungen.ini")
{
    Ausgang.AbfrageBaud = 0;
    Ausgang.ComNumber = 2;
    Laden();
}

// Reading and writing the file come with the profile-file class.
void TEinstellungen::Laden() {}
void TEinstellungen::Speichern() {}
