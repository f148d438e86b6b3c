/*
 * Appends one strip to a dialog of fixed size and fills it with a selectable plain-text label
 * naming the directory.
 */
#include "verzeichnisanzeige.h"

#include "common/text.h"

#include <QDialog>
#include <QLabel>

namespace {

constexpr int Rand = 8;
constexpr int Hoehe = 30;

} // namespace

QLabel* VerzeichnisZeigen(QDialog& Dialog, const std::filesystem::path& Verzeichnis)
{
    // Read before the resize, because the old height is also the label's top edge; each further
    // call would add another strip.
    const int oben = Dialog.height();
    Dialog.setFixedSize(Dialog.width(), oben + Hoehe);
    auto* label =
        new QLabel(QStringLiteral("Dateien der Wache: ") + PfadZuQString(Verzeichnis), &Dialog);
    label->setObjectName(VerzeichnisLabelName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Rand, oben, Dialog.width() - 2 * Rand, Hoehe - 2);
    return label;
}
