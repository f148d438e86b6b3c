/*
 * Installs Qt's German catalogue; the one-argument overload only supplies the directory.
 */
#include "deutsch.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>

bool DeutscheTexteLaden(QApplication& App)
{
    return DeutscheTexteLaden(App, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool DeutscheTexteLaden(QApplication& App, const QString& Verzeichnis)
{
    auto uebersetzung = std::make_unique<QTranslator>();
    if (!uebersetzung->load(QString::fromUtf8("qtbase_de"), Verzeichnis) ||
        !QCoreApplication::installTranslator(uebersetzung.get()))
        return false;
    // Ownership passes to App only after both steps succeeded; on failure the unique_ptr deletes
    // the translator.
    uebersetzung.release()->setParent(&App);
    return true;
}
