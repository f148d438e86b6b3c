/*
 * Appends read-only text lines below the existing content of a fixed-size dialog. Each function
 * takes the dialog's current height as the top of its label and then enlarges the dialog, so
 * successive calls stack in the order they are made.
 */
#include "verzeichnisanzeige.h"

#include "common/text.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <utility>

namespace {

constexpr int Rand = 8;
constexpr int Hoehe = 30;

} // namespace

QLabel* VerzeichnisZeigen(QDialog& Dialog, const std::filesystem::path& Verzeichnis)
{
    const int oben = Dialog.height();
    Dialog.setFixedSize(Dialog.width(), oben + Hoehe);
    auto* label =
        new QLabel(QString::fromUtf8("Dateien der Wache: ") + PfadZuQString(Verzeichnis), &Dialog);
    label->setObjectName(VerzeichnisLabelName);
    // Plain text keeps characters such as "<" or "&" in a path from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Rand, oben, Dialog.width() - 2 * Rand, Hoehe - 2);
    return label;
}

QLabel* GeraeteZeigen(QDialog& Dialog, const std::string& Eingang, const std::string& Ausgang)
{
    QStringList zeilen;
    for (const auto& [name, pfad] : {std::pair{"Eingang", &Eingang}, {"Ausgang", &Ausgang}})
        if (!pfad->empty())
            zeilen << QString::fromUtf8(name) + QString::fromUtf8(": Gerät ") +
                          AnsiZuQString(*pfad) + QString::fromUtf8(" (gilt statt der COM-Nummer)");
    // Returns before the dialog is touched, so its size stays as it was.
    if (zeilen.isEmpty())
        return nullptr;
    auto* label = new QLabel(zeilen.join('\n'), &Dialog);
    label->setObjectName(GeraeteLabelName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int breite = Dialog.width() - 2 * Rand;
    // Measured only after word wrap is on, because the wrapped height depends on the width. A
    // result of 32 makes the dialog 40 pixels taller, leaving 8 free below.
    const int hoehe = label->heightForWidth(breite);
    const int oben = Dialog.height();
    Dialog.setFixedSize(Dialog.width(), oben + hoehe + Rand);
    label->setGeometry(Rand, oben, breite, hoehe);
    return label;
}
