/*
 * Lets an operator type an alarm telegram by hand and shows its text as the fields change. The
 * dialog edits one record, Depesche: a change signal writes its field there, and TelegrammZeigen
 * renders the record anew, so the telegram comes from the record and not from the widgets. The
 * constructor builds the controls, connects them and then creates the record; Ausfuehren fills the
 * controls from it, stamps the time and opens the dialog without blocking. Texts are ANSI in the
 * record and Unicode in the widgets, and are converted on the way.
 */
#include "tdepeschedialog.h"

#include "common/melder.h"
#include "common/text.h"
#include "common/zahl.h"
#include "ui/formular.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// Pixels. The second column starts 6 after the first ends (176 + 145 + 6 = 327); the telegram
// field spans both, 2 * 145 + 6 = 296.
constexpr int FeldX = 176;
constexpr int ZweiteX = 327;
constexpr int FeldBreite = 145;
constexpr int FeldHoehe = 21;
constexpr int HinweisBreite = 145;

struct TZeile {
    const char* Text;
    int Oben;
};
// The labels of the left column and the top of the row each belongs to.
constexpr TZeile Zeilen[] = {
    {"Sonderrechte", 15},   {"Einheit", 38},
    {"Einsatznummer", 65},  {"Stichwort", 92},
    {"Einsatzobjekt", 119}, {"Hilfesuchender", 146},
    {"Gebäudeart", 173},    {"Straße & Segment", 200},
    {"Ort", 227},           {"Sachverhalt & ZO-Objekt", 254},
    {"Depesche", 281},
};

QComboBox* NeueComboBox(QWidget* Eltern, int Oben)
{
    auto* box = new QComboBox(Eltern);
    box->setEditable(true);
    // Return in the edit line must not add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(FeldX, Oben, FeldBreite, FeldHoehe);
    return box;
}

QLineEdit* NeuesFeld(QWidget* Eltern, int Links, int Oben)
{
    return NeuesEdit(Eltern, {Links, Oben, FeldBreite, FeldHoehe});
}

std::string Text(const QLineEdit& Edit)
{
    return QStringZuAnsi(Edit.text());
}

} // namespace

// Cuts Text until it fits Breite pixels in the given font and marks the cut with three dots; a
// text that fits comes back unchanged.
QString Gekuerzt(const QString& Text, const QFontMetrics& Schrift, int Breite)
{
    QString text = Text;
    if (Schrift.horizontalAdvance(text) <= Breite)
        return text;
    text += "...";
    // Each pass drops the dots and one more character and puts the dots back: "Feuer..." becomes
    // "Feue...". At three characters only the dots are left, and the loop ends even if they are
    // still too wide.
    while (Schrift.horizontalAdvance(text) > Breite && text.size() > 3)
        text = text.left(text.size() - 4) + "...";
    return text;
}

// The order matters: Bauen already sets texts and a radio button, and the handlers use Depesche,
// which exists only after FormCreate. Connecting before building is done would run them on a null
// record.
TDepescheDialog::TDepescheDialog(TMelder& Melder, QWidget* Owner) : QDialog(Owner), m_melder(Melder)
{
    FesterDialog(*this, "Depesche erstellen...", 487, 353);
    Bauen();
    ReihenfolgeSetzen();
    Verbinden();
    FormCreate();
}

TDepescheDialog::~TDepescheDialog() = default;

void TDepescheDialog::FormCreate()
{
    Depesche = std::make_unique<TDepesche>();
    Depesche->VonHand = true;
}

void TDepescheDialog::Bauen()
{
    LabelsBauen();
    LineBevel = new QFrame(this);
    LineBevel->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    LineBevel->setGeometry(160, 10, 2, 294);
    FelderBauen();
    OkBtn = NeuerKnopf(this, "&OK", {316, 316, 75, 23});
    OkBtn->setDefault(true);
    AbbrBtn = NeuerKnopf(this, "&Abbrechen", {397, 316, 75, 23});
    StichwortInfoLabel = new QLabel(QString(11, ' '), this);
    // A Meldung is shown as it stands, even if it looks like markup.
    StichwortInfoLabel->setTextFormat(Qt::PlainText);
    StichwortInfoLabel->setGeometry(ZweiteX, 95, HinweisBreite, 13);
}

// Sonderrechte at 15 gets its label at 16, beside the low radio buttons; Einheit at 38 gets it at
// 42, beside a field 21 high.
void TDepescheDialog::LabelsBauen()
{
    // Level with the text of the control in the same row.
    for (const TZeile& zeile : Zeilen)
        NeuesLabel(this, QString::fromUtf8(zeile.Text), 17,
                   zeile.Oben + (zeile.Oben == 15 ? 1 : 4));
}

void TDepescheDialog::FelderBauen()
{
    SrRadioBtn = new QRadioButton("ja", this);
    SrRadioBtn->setGeometry(FeldX, 15, 41, 17);
    SrNoRadioBtn = new QRadioButton("nein", this);
    SrNoRadioBtn->setGeometry(231, 14, 49, 17);
    SrNoRadioBtn->setChecked(true);
    EinheitComboBox = NeueComboBox(this, 38);
    // Item 0 is reserved for EigeneEinheit; ControlsFuellen sets its text again when the dialog is
    // shown.
    EinheitComboBox->addItem(AnsiZuQString(EigeneEinheit));
    NummerEdit = NeuesFeld(this, FeldX, 65);
    NummerEdit->setText("1");
    StichwortComboBox = NeueComboBox(this, 92);
    EinsatzobjektEdit = NeuesFeld(this, FeldX, 119);
    HilfesuchenderEdit = NeuesFeld(this, FeldX, 146);
    GebaeudeartEdit = NeuesFeld(this, FeldX, 173);
    StrasseEdit = NeuesFeld(this, FeldX, 200);
    SegmentEdit = NeuesFeld(this, ZweiteX, 200);
    OrtEdit = NeuesFeld(this, FeldX, 227);
    SachverhaltEdit = NeuesFeld(this, FeldX, 254);
    ZoObjektEdit = NeuesFeld(this, ZweiteX, 254);
    DepescheEdit = NeuesEdit(this, {FeldX, 281, 296, FeldHoehe});
    // Output only, written by TelegrammZeigen; the button colour as background shows that nothing
    // can be typed here.
    DepescheEdit->setReadOnly(true);
    QPalette farben = DepescheEdit->palette();
    farben.setColor(QPalette::Base, farben.color(QPalette::Button));
    DepescheEdit->setPalette(farben);
}

void TDepescheDialog::ReihenfolgeSetzen()
{
    QWidget* reihe[] = {SrRadioBtn,
                        SrNoRadioBtn,
                        EinheitComboBox,
                        NummerEdit,
                        StichwortComboBox,
                        EinsatzobjektEdit,
                        HilfesuchenderEdit,
                        GebaeudeartEdit,
                        StrasseEdit,
                        SegmentEdit,
                        OrtEdit,
                        SachverhaltEdit,
                        ZoObjektEdit,
                        DepescheEdit,
                        OkBtn,
                        AbbrBtn};
    // Each call links one pair, so the array is the tab order from start to end; a new control has
    // to be entered at its place.
    for (std::size_t i = 1; i < std::size(reihe); ++i)
        setTabOrder(reihe[i - 1], reihe[i]);
}

void TDepescheDialog::Verbinden()
{
    // One switch toggles both buttons, so the handler can run twice. It reads the state of
    // SrRadioBtn instead of the signal's argument, and both runs write the same value.
    for (QRadioButton* knopf : {SrRadioBtn, SrNoRadioBtn})
        connect(knopf, &QRadioButton::toggled, this, [this] { SrRadioBtnClick(); });
    connect(EinheitComboBox, &QComboBox::editTextChanged, this,
            [this] { EinheitComboBoxChange(); });
    connect(NummerEdit, &QLineEdit::textChanged, this, [this] { NummerEditChange(); });
    new TTastenFilter(NummerEdit, [this](const QKeyEvent& T) { return NummerEditKeyPress(T); });
    connect(StichwortComboBox, &QComboBox::editTextChanged, this,
            [this] { StichwortComboBoxChange(); });
    // The plain field handlers: EinsatzobjektEditChange, HilfesuchenderEditChange, ...
    FeldVerbinden(EinsatzobjektEdit, &TDepesche::Einsatzobjekt);
    FeldVerbinden(HilfesuchenderEdit, &TDepesche::Hilfesuchender);
    FeldVerbinden(GebaeudeartEdit, &TDepesche::Gebaeudeart);
    FeldVerbinden(StrasseEdit, &TDepesche::Strasse);
    FeldVerbinden(SegmentEdit, &TDepesche::Segment);
    FeldVerbinden(OrtEdit, &TDepesche::Ort);
    FeldVerbinden(SachverhaltEdit, &TDepesche::Sachverhalt);
    FeldVerbinden(ZoObjektEdit, &TDepesche::ZoObjekt);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbbrBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The member pointer lets one handler serve all plain text fields. Depesche is looked up at each
// change, so the text goes to the record held at that moment.
void TDepescheDialog::FeldVerbinden(QLineEdit* Edit, std::string TDepesche::*Feld)
{
    // The whole text, untrimmed and unchecked: a "*" typed here goes into the telegram.
    connect(Edit, &QLineEdit::textChanged, this, [this, Edit, Feld] {
        (*Depesche).*Feld = Text(*Edit);
        TelegrammZeigen();
    });
}

// Returns at once; Fertig runs later, when the dialog closes, with true for OK and false
// otherwise, so whatever it refers to must live until then. Meant for one call per dialog, as each
// call connects a further callback.
void TDepescheDialog::Ausfuehren(TFertig Fertig)
{
    Vorbereiten();
    connect(this, &QDialog::finished, this, [Fertig = std::move(Fertig)](int Ergebnis) {
        if (Fertig)
            Fertig(Ergebnis == QDialog::Accepted);
    });
    open();
}

void TDepescheDialog::Vorbereiten()
{
    // Comes before StichwoerterFuellen, which keeps the text it finds in the keyword box.
    ControlsFuellen();
    // The clock is read once, so Alarmzeit and Zeitpunkt cannot fall into different minutes.
    const TDateTime zeitpunkt = Jetzt();
    Depesche->Alarmzeit = UhrzeitMinuten(zeitpunkt);
    Depesche->Zeitpunkt = zeitpunkt;
    // Filling was done with the signals blocked, and the time has changed since, so the telegram
    // is rendered here.
    TelegrammZeigen();
    if (StichwortInfo)
        StichwoerterFuellen();
}

void TDepescheDialog::ControlsFuellen()
{
    // Filling changes no record field and leaves the hint label as it is.
    const TDepesche& d = *Depesche;
    // SrNoRadioBtn goes off with this and is not blocked: SrRadioBtnClick runs, but reads true and
    // writes the value the record already has.
    if (d.Sonderrechte) {
        const QSignalBlocker sperre(SrRadioBtn);
        SrRadioBtn->setChecked(true);
    }
    {
        const QSignalBlocker sperre(EinheitComboBox);
        EinheitComboBox->setItemText(0, AnsiZuQString(EigeneEinheit));
    }
    // An empty Einheit is replaced before the loop below reads it through d, so field and telegram
    // show the same unit.
    if (Depesche->Einheit.empty())
        Depesche->Einheit = EigeneEinheit;
    const std::pair<QLineEdit*, const std::string*> felder[] = {
        {EinheitComboBox->lineEdit(), &d.Einheit},
        {StichwortComboBox->lineEdit(), &d.Stichwort},
        {EinsatzobjektEdit, &d.Einsatzobjekt},
        {HilfesuchenderEdit, &d.Hilfesuchender},
        {GebaeudeartEdit, &d.Gebaeudeart},
        {StrasseEdit, &d.Strasse},
        {SegmentEdit, &d.Segment},
        {OrtEdit, &d.Ort},
        {SachverhaltEdit, &d.Sachverhalt},
        {ZoObjektEdit, &d.ZoObjekt},
    };
    // Blocking the line edit is enough for the two combo boxes as well, since their
    // editTextChanged is passed on from its textChanged.
    for (const auto& [edit, wert] : felder) {
        const QSignalBlocker sperre(edit);
        edit->setText(AnsiZuQString(*wert));
    }
    const QSignalBlocker sperre(NummerEdit);
    NummerEdit->setText(QString::number(d.Nummer));
}

void TDepescheDialog::StichwoerterFuellen()
{
    QStringList liste = AnsiZuQString(StichwortInfo->StichwortListe()).split("\r\n");
    // A list ending in a line break splits into one empty entry too many: "A\r\nB\r\n" gives "A",
    // "B" and "". An empty list gives just that entry and ends up empty.
    if (!liste.isEmpty() && liste.last().isEmpty())
        liste.removeLast();
    // Clearing and refilling change the edit text, which would overwrite Stichwort in the record;
    // hence the block, and the text is saved and put back.
    const QSignalBlocker sperre(StichwortComboBox);
    const QString text = StichwortComboBox->currentText();
    StichwortComboBox->clear();
    StichwortComboBox->addItems(liste);
    // Filling an empty box selects its first entry; with no entry selected, the keyword stays what
    // was typed or preset.
    StichwortComboBox->setCurrentIndex(-1);
    StichwortComboBox->setEditText(text);
}

void TDepescheDialog::TelegrammZeigen()
{
    DepescheEdit->setText(AnsiZuQString(Depesche->AlsText()));
}

void TDepescheDialog::SrRadioBtnClick()
{
    Depesche->Sonderrechte = SrRadioBtn->isChecked();
    TelegrammZeigen();
}

void TDepescheDialog::EinheitComboBoxChange()
{
    Depesche->Einheit = QStringZuAnsi(EinheitComboBox->currentText());
    TelegrammZeigen();
}

void TDepescheDialog::NummerEditChange()
{
    // A text that is no number, or a negative one, is reported; number and telegram keep
    // their values and the operator types on.
    try {
        const std::string text = Text(*NummerEdit);
        const auto nummer = TextZuInt32(text);
        if (!nummer)
            throw EConvertError("'" + text + u8"' ist kein gültiger Integerwert"_ansi);
        // -5 is a valid integer but stops here; the cast below would turn it into 4294967291.
        if (*nummer < 0)
            throw ERangeError();
        Depesche->Nummer = std::uint32_t(*nummer);
        TelegrammZeigen();
    } catch (const Exception& E) {
        m_melder.FehlerMelden(E);
    }
}

bool TDepescheDialog::NummerEditKeyPress(const QKeyEvent& Taste)
{
    // Sees keys only. Text pasted with the mouse does not pass here, so NummerEditChange checks
    // the whole text itself.
    return ZiffernFilter(Taste);
}

void TDepescheDialog::StichwortComboBoxChange()
{
    Depesche->Stichwort = QStringZuAnsi(StichwortComboBox->currentText());
    TelegrammZeigen();
    // Looked up anew at each change of the text, so the hint follows the typing; without a
    // StichwortInfo there is no hint.
    const TStichwortElement* zeile =
        StichwortInfo ? StichwortInfo->Finde(Depesche->Stichwort) : nullptr;
    // No matching row: the label shows nothing.
    const QString meldung = zeile ? AnsiZuQString(zeile->Meldung) : QString();
    // The tips carry the full text, because the label may show it shortened.
    StichwortInfoLabel->setToolTip(meldung);
    StichwortInfoLabel->setStatusTip(meldung);
    StichwortInfoLabel->setText(
        Gekuerzt(meldung, QFontMetrics(StichwortInfoLabel->font()), HinweisBreite));
}
