/*
 * Starts the program at PRUEFEN_PROGRAMM, feeds it the input and returns its exit status and both
 * outputs.
 */
#include "werkzeug.h"

#include <QProcess>
#include <QStringList>

TLauf Pruefen(const std::vector<std::string>& Argumente, const std::string& Eingabe)
{
    QStringList argumente;
    for (const auto& a : Argumente)
        argumente << QString::fromStdString(a);
    QProcess prozess;
    prozess.start(PRUEFEN_PROGRAMM, argumente);
    prozess.waitForStarted();
    prozess.write(Eingabe.data(), qint64(Eingabe.size()));
    // Signals end of input; a program reading to the end would otherwise wait until the timeout.
    prozess.closeWriteChannel();
    prozess.waitForFinished(60000);
    TLauf lauf;
    // -1 marks a crash.
    lauf.Status = prozess.exitStatus() == QProcess::NormalExit ? prozess.exitCode() : -1;
    lauf.Ausgabe = prozess.readAllStandardOutput().toStdString();
    lauf.Fehler = prozess.readAllStandardError().toStdString();
    return lauf;
}
