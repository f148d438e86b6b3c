#include "teinstellungendialog.h"

#include "common/text.h"
#include "common/zahl.h"
#include "settings/tdruckereintrag.h"
#include "tdruckerhinzufdialog.h"
#include "ui/formular.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

namespace {

constexpr const char* HinweisText =
    "* Zeit in Millisekunden, die für eine Internet Verbindung maximal verwendet wird. Eine "
    "GoogleMaps Abfrage besteht aus zwei Verbindungen. 0 = Standardwert des HTTP Stacks "
    "verwenden";

// An edit with its label above it, as the design places them.
QLineEdit* BeschriftetesEdit(QWidget* Eltern, const char* Text, const QRect& Platz)
{
    NeuesLabel(Eltern, QString::fromUtf8(Text), Platz.left(), Platz.top() - 16);
    return NeuesEdit(Eltern, Platz);
}

QLabel* UmbrechendesLabel(QWidget* Eltern, const char* Text, const QRect& Platz)
{
    auto* label = new QLabel(QString::fromUtf8(Text), Eltern);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Platz);
    return label;
}

// Text that gives no 32-bit number becomes Ersatz instead of an error: the COM getters pass 1, the
// timeout getter 0.
std::int32_t ZahlOder(const QLineEdit& Edit, std::int32_t Ersatz)
{
    return TextZuInt32(QStringZuAnsi(Edit.text())).value_or(Ersatz);
}

// The entry with its index replaced, the copy text kept as it stands.
std::string MitIndex(const std::string& Eintrag, qsizetype Index)
{
    return TDruckerEintrag(Eintrag).MitIndex(std::int32_t(Index)).Text();
}

// Nummer counts from 1, so callers pass the list position plus one.
std::string Korrupt(std::size_t Nummer, const std::string& Was)
{
    return "Drucker Nr. " + std::to_string(Nummer) + " (" + Was + ") existiert nicht im System.";
}

} // namespace

// Checks each stored entry against the installed printers, by queue name if one is recorded,
// otherwise by index. With "Buero" and "Halle" installed, the entry "0=2" named "Halle" becomes
// "1=2", found by name; an unnamed "1=1" stays as it is and takes the name "Halle". The loop goes
// on after a miss, so DruckerBereinigen still gets every entry that was found. Drucker, Namen and
// NachName always grow together.
TDruckerAbgleich DruckerAbgleichen(const std::vector<std::string>& Liste,
                                   const std::vector<std::string>& Namen,
                                   const QStringList& Installiert)
{
    TDruckerAbgleich abgleich;
    const auto gefunden = [&](const std::string& Eintrag, const std::string& Name, bool NachName) {
        abgleich.Drucker.push_back(Eintrag);
        abgleich.Namen.push_back(Name);
        abgleich.NachName.push_back(NachName);
    };
    // Only the first miss is reported; later ones are just left out of the result.
    const auto fehlt = [&](std::size_t Nummer, const std::string& Was) {
        if (abgleich.Fehler.empty())
            abgleich.Fehler = Korrupt(Nummer, Was);
    };
    for (std::size_t i = 0; i < Liste.size(); ++i) {
        // Namen may be shorter than Liste; an entry beyond its end counts as unnamed and is
        // checked by index.
        const std::string name = i < Namen.size() ? Namen[i] : std::string();
        if (!name.empty()) {
            // The name must match exactly, including case; if it occurs twice, the first position
            // counts.
            const qsizetype stelle = Installiert.indexOf(AnsiZuQString(name));
            if (stelle >= 0)
                gefunden(MitIndex(Liste[i], stelle), name, true);
            else
                fehlt(i + 1, "Warteschlange \"" + name + "\"");
            // A recorded name decides alone: if its queue is gone, the old index is not tried, as
            // it may now belong to another printer.
            continue;
        }
        const TDruckerEintrag eintrag(Liste[i]);
        const auto index = eintrag.Index();
        // An index that is no number raises only while no entry has been missed; after a miss it
        // is handled as one more miss. DruckerBereinigen relies on this: it repeats the check with
        // the same lists that SetzeDrucker reported as corrupt, so this exception does not occur
        // there.
        if (!index && abgleich.Fehler.empty())
            throw EConvertError("'" + eintrag.IndexText() +
                                u8"' ist kein gültiger Integerwert"_ansi);
        if (!index || *index >= Installiert.size())
            fehlt(i + 1, "Druckerindex " + (index ? std::to_string(*index) : eintrag.IndexText()));
        else // a negative index passes, as it always did; it names no queue
            gefunden(Liste[i], *index < 0 ? "" : QStringZuAnsi(Installiert[*index]), false);
    }
    return abgleich;
}

// Bauen has to come first, because the other two steps use the widgets it creates. m_quelle is
// kept besides the list so that HinzufBtnClick can have the printers read again.
TEinstellungenDialog::TEinstellungenDialog(const TDruckerQuelle& Installiert, QWidget* Owner)
    : QDialog(Owner), m_quelle(Installiert),
      m_installiert(Installiert ? Installiert() : QStringList())
{
    FesterDialog(*this, "Einstellungen...", 280, 375);
    Bauen();
    ReihenfolgeSetzen();
    Verbinden();
}

void TEinstellungenDialog::Bauen()
{
    FeuerwehrEdit = BeschriftetesEdit(this, "Name der Feuerwehr:", {8, 24, 265, 21});
    ComFelderBauen();
    GoogleMapChkBox = new QCheckBox(this);
    GoogleMapChkBox->setGeometry(8, 114, 18, 17);
    GoogleMapLabel = UmbrechendesLabel(this, "GoogleMaps Anfrage", {32, 111, 97, 28});
    DruckerBauen();
    OkBtn = NeuerKnopf(this, "&OK", {120, 263, 75, 23});
    OkBtn->setDefault(true);
    AbbrBtn = NeuerKnopf(this, "&Abbrechen", {198, 263, 75, 23});
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(8, 301, 264, 2);
    Label1 = UmbrechendesLabel(this, HinweisText, {8, 312, 264, 55});
}

void TEinstellungenDialog::ComFelderBauen()
{
    // The step buttons lie within their edit: this one spans 8 to 129 across, with "+" from 94 to
    // 111 and "-" from 111 to 127.
    EingangEdit = BeschriftetesEdit(this, "Eingang COM-Nummer:", {8, 72, 121, 21});
    EingangPlusBtn = NeuerStufenKnopf(EingangEdit, "+", {94, 74, 17, 17});
    EingangMinusBtn = NeuerStufenKnopf(EingangEdit, "-", {111, 74, 16, 17});
    AusgangEdit = BeschriftetesEdit(this, "Ausgang COM-Nummer:", {152, 72, 121, 21});
    AusgangPlusBtn = NeuerStufenKnopf(AusgangEdit, "+", {238, 74, 17, 17});
    AusgangMinusBtn = NeuerStufenKnopf(AusgangEdit, "-", {255, 74, 16, 17});
    ConnectTimeoutEdit = BeschriftetesEdit(this, "Connect Timeout *", {151, 120, 121, 21});
    ConnectTimeoutPlusBtn = NeuerStufenKnopf(ConnectTimeoutEdit, "+", {237, 122, 17, 17});
    ConnectTimeoutMinusBtn = NeuerStufenKnopf(ConnectTimeoutEdit, "-", {254, 122, 16, 17});
}

void TEinstellungenDialog::DruckerBauen()
{
    DruckerLabel = NeuesLabel(this, "Drucker", 8, 152);
    DruckerListBox = new QListWidget(this);
    DruckerListBox->setGeometry(8, 171, 231, 78);
    DruckerListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    HinzufBtn = NeuerKnopf(this, "+", {245, 171, 27, 25});
    LoeschBtn = NeuerKnopf(this, "-", {245, 202, 27, 25});
}

void TEinstellungenDialog::ReihenfolgeSetzen()
{
    const QWidget* reihe[] = {FeuerwehrEdit,
                              EingangEdit,
                              AusgangEdit,
                              DruckerListBox,
                              HinzufBtn,
                              LoeschBtn,
                              OkBtn,
                              AbbrBtn,
                              EingangPlusBtn,
                              EingangMinusBtn,
                              AusgangPlusBtn,
                              AusgangMinusBtn,
                              ConnectTimeoutEdit,
                              ConnectTimeoutPlusBtn,
                              ConnectTimeoutMinusBtn,
                              GoogleMapChkBox};
    // Each call puts one widget behind its predecessor, so the pairs must be linked from front to
    // back to form a single chain.
    for (std::size_t i = 1; i < std::size(reihe); ++i)
        setTabOrder(const_cast<QWidget*>(reihe[i - 1]), const_cast<QWidget*>(reihe[i]));
}

void TEinstellungenDialog::Verbinden()
{
    for (QLineEdit* edit : {EingangEdit, AusgangEdit, ConnectTimeoutEdit})
        new TTastenFilter(edit, [this](const QKeyEvent& T) { return EingangEditKeyPress(T); });
    // The button is captured along with the dialog because input and output share one handler,
    // which picks the edit by comparing the sender.
    for (QPushButton* knopf : {EingangPlusBtn, AusgangPlusBtn})
        connect(knopf, &QPushButton::clicked, this, [this, knopf] { EingangPlusBtnClick(knopf); });
    for (QPushButton* knopf : {EingangMinusBtn, AusgangMinusBtn})
        connect(knopf, &QPushButton::clicked, this, [this, knopf] { EingangMinusBtnClick(knopf); });
    connect(ConnectTimeoutPlusBtn, &QPushButton::clicked, this,
            [this] { ConnectTimeoutPlusBtnClick(); });
    connect(ConnectTimeoutMinusBtn, &QPushButton::clicked, this,
            [this] { ConnectTimeoutMinusBtnClick(); });
    connect(HinzufBtn, &QPushButton::clicked, this, [this] { HinzufBtnClick(); });
    connect(LoeschBtn, &QPushButton::clicked, this, [this] { LoeschBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbbrBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TEinstellungenDialog::Feuerwehr() const
{
    return QStringZuAnsi(FeuerwehrEdit->text());
}

void TEinstellungenDialog::SetzeFeuerwehr(const std::string& Wert)
{
    FeuerwehrEdit->setText(AnsiZuQString(Wert));
}

// The range is not checked here; Zurueckschreiben passes both COM numbers through
// TLeitungsEinstellung::Wort before it changes the store.
std::int32_t TEinstellungenDialog::Eingang() const
{
    return ZahlOder(*EingangEdit, 1);
}

void TEinstellungenDialog::SetzeEingang(std::int32_t Wert)
{
    EingangEdit->setText(QString::number(Wert));
}

std::int32_t TEinstellungenDialog::Ausgang() const
{
    return ZahlOder(*AusgangEdit, 1);
}

void TEinstellungenDialog::SetzeAusgang(std::int32_t Wert)
{
    AusgangEdit->setText(QString::number(Wert));
}

std::int32_t TEinstellungenDialog::ConnectTimeout() const
{
    return ZahlOder(*ConnectTimeoutEdit, 0);
}

void TEinstellungenDialog::SetzeConnectTimeout(std::int32_t Wert)
{
    ConnectTimeoutEdit->setText(QString::number(Wert));
}

bool TEinstellungenDialog::KarteAn() const
{
    return GoogleMapChkBox->isChecked();
}

void TEinstellungenDialog::SetzeKarteAn(bool Wert)
{
    GoogleMapChkBox->setChecked(Wert);
}

// Raises EDruckerKorrupt before touching the members, so a rejected list leaves the dialog's
// previous one in place. The list box is not refilled here; showEvent does that.
void TEinstellungenDialog::SetzeDrucker(const std::vector<std::string>& Liste,
                                        const std::vector<std::string>& Namen)
{
    TDruckerAbgleich abgleich = DruckerAbgleichen(Liste, Namen, m_installiert);
    if (!abgleich.Fehler.empty())
        throw EDruckerKorrupt(abgleich.Fehler);
    m_drucker = std::move(abgleich.Drucker);
    m_namen = std::move(abgleich.Namen);
}

void TEinstellungenDialog::SetzeDruckerUngeprueft(const std::vector<std::string>& Liste,
                                                  const std::vector<std::string>& Namen)
{
    m_drucker = Liste;
    m_namen = Namen;
    // Missing names become empty and surplus ones are cut, because the other methods index m_namen
    // with positions in m_drucker.
    m_namen.resize(m_drucker.size());
}

// After the installed printers were read anew: each named entry's index to where its queue
// stands now. An entry whose queue went meanwhile keeps its index.
void TEinstellungenDialog::Zuordnen()
{
    // If "Halle" moved from position 0 to 1, its entry "0=2" becomes "1=2". Unnamed entries keep
    // their index, as there is nothing to look them up by.
    for (std::size_t i = 0; i < m_drucker.size(); ++i) {
        const qsizetype stelle =
            m_namen[i].empty() ? -1 : m_installiert.indexOf(AnsiZuQString(m_namen[i]));
        if (stelle >= 0)
            m_drucker[i] = MitIndex(m_drucker[i], stelle);
    }
}

// Bearbeiten disables these when the settings may only be viewed. OkBtn is among them, so its
// click can no longer accept the dialog; AbbrBtn is left out so that the dialog can still be
// closed.
std::vector<QWidget*> TEinstellungenDialog::Bearbeitbare() const
{
    return {OkBtn,
            FeuerwehrEdit,
            HinzufBtn,
            LoeschBtn,
            DruckerLabel,
            DruckerListBox,
            EingangEdit,
            EingangPlusBtn,
            EingangMinusBtn,
            AusgangEdit,
            AusgangPlusBtn,
            AusgangMinusBtn,
            ConnectTimeoutEdit,
            ConnectTimeoutPlusBtn,
            ConnectTimeoutMinusBtn,
            GoogleMapChkBox,
            GoogleMapLabel};
}

// Must be called before the dialog is shown, since Qt does not show a child created later by
// itself. The notice starts at 372, just below Label1, which ends at 367.
void TEinstellungenDialog::ZeigeHinweis(const std::string& Text)
{
    constexpr int Oben = 372;
    constexpr int Breite = 264;
    HinweisLabel = new QLabel(AnsiZuQString(Text), this);
    // Plain text keeps Qt from reading characters in a path or error message as markup.
    HinweisLabel->setTextFormat(Qt::PlainText);
    HinweisLabel->setWordWrap(true);
    QFont schrift = HinweisLabel->font();
    schrift.setBold(true);
    HinweisLabel->setFont(schrift);
    QPalette farben = HinweisLabel->palette();
    farben.setColor(QPalette::WindowText, Qt::red);
    HinweisLabel->setPalette(farben);
    // The height is measured only after the bold font is set, because bold text is wider and may
    // wrap into more lines. A height of 60 makes the dialog 372 + 60 + 8 = 440 high.
    const int hoehe = HinweisLabel->heightForWidth(Breite);
    HinweisLabel->setGeometry(8, Oben, Breite, hoehe);
    setFixedSize(width(), Oben + hoehe + 8);
}

void TEinstellungenDialog::showEvent(QShowEvent* Ereignis)
{
    // Filling the list here covers whatever the setters stored before the dialog was shown.
    DruckerAnzeigen();
    QDialog::showEvent(Ereignis);
}

// The recorded name comes before the installed list. For an unnamed entry the index must lie below
// the size of m_installiert, which DruckerAnzeigen ensures. One copy reads "(1 Ausdruck)", two "(2
// Ausdrucke)".
std::string TEinstellungenDialog::DruckerZeile(std::size_t Eintrag) const
{
    const TDruckerEintrag eintrag(m_drucker[Eintrag]);
    const std::int32_t index = eintrag.DruckIndex();
    // A negative index passes the check but names no printer; it is shown, so that the
    // operator can delete it.
    const std::string name = !m_namen[Eintrag].empty() ? m_namen[Eintrag]
                             : index < 0
                                 ? "Druckerindex " + std::to_string(index) + " existiert nicht"
                                 : QStringZuAnsi(m_installiert[index]);
    const bool einer = eintrag.Kopien() == 1;
    return name + " (" + eintrag.KopienText() + " Ausdruck" + (einer ? "" : "e") + ")";
}

void TEinstellungenDialog::DruckerAnzeigen()
{
    DruckerListBox->clear();
    m_zeilenEintrag.clear();
    for (std::size_t i = 0; i < m_drucker.size(); ++i) {
        // An entry beyond the installed printers gets no row but stays in m_drucker, so OK still
        // hands it back. This is how a list taken over unchecked survives while no printers are
        // installed.
        if (TDruckerEintrag(m_drucker[i]).DruckIndex() >= m_installiert.size())
            continue;
        DruckerListBox->addItem(AnsiZuQString(DruckerZeile(i)));
        // Rows and entries drift apart once one is skipped: with two printers and the entries
        // "5=1" and "0=2", row 0 stands for entry 1.
        m_zeilenEintrag.push_back(i);
    }
}

bool TEinstellungenDialog::EingangEditKeyPress(const QKeyEvent& Taste)
{
    return ZiffernFilter(Taste);
}

void TEinstellungenDialog::EingangPlusBtnClick(QPushButton* Sender)
{
    FeldSchritt(Sender == EingangPlusBtn ? *EingangEdit : *AusgangEdit, 1, {});
}

void TEinstellungenDialog::EingangMinusBtnClick(QPushButton* Sender)
{
    FeldSchritt(Sender == EingangMinusBtn ? *EingangEdit : *AusgangEdit, -1, 1);
}

void TEinstellungenDialog::ConnectTimeoutPlusBtnClick()
{
    FeldSchritt(*ConnectTimeoutEdit, 500, {});
}

void TEinstellungenDialog::ConnectTimeoutMinusBtnClick()
{
    // The last argument is 0, not 1 as for the COM numbers, because 0 is a valid timeout that
    // selects the HTTP stack's default.
    FeldSchritt(*ConnectTimeoutEdit, -500, 0);
}

void TEinstellungenDialog::HinzufBtnClick()
{
    // Opened without a loop of its own; the entry is taken when the dialog closes with OK.
    auto* dialog = new TDruckerHinzufDialog(m_quelle, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The new entry's index counts the printers as the add dialog listed them; the
        // entries already there move along with them.
        m_installiert = dialog->Drucker();
        Zuordnen();
        m_drucker.push_back(dialog->Eintrag());
        m_namen.push_back(dialog->Name());
        DruckerAnzeigen();
    });
    dialog->open();
}

void TEinstellungenDialog::LoeschBtnClick()
{
    const int zeile = DruckerListBox->currentRow();
    // A row can be current without being selected, and only a selected one is deleted. The row
    // test comes first because currentItem() is null without a current row.
    if (zeile < 0 || !DruckerListBox->currentItem()->isSelected())
        return;
    // The row is translated into its entry before erasing, as skipped entries shift the two; name
    // and entry then go together. DruckerAnzeigen renumbers m_zeilenEintrag, whose later positions
    // are off by one after the erase.
    const auto eintrag = std::ptrdiff_t(m_zeilenEintrag[std::size_t(zeile)]);
    m_drucker.erase(m_drucker.begin() + eintrag);
    m_namen.erase(m_namen.begin() + eintrag);
    DruckerAnzeigen();
}
