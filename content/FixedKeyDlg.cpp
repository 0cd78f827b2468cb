/*
 * Shows the odd and even key of one PID and returns the edited texts through the exchange globals.
 * Data moves in three stages: globals into members at the start, members into fields with
 * ShowMembers, and fields back into members with TakeFields. Only OnOkButton writes the globals,
 * so converting or leaving by another way changes nothing for the caller.
 */
#include "content/FixedKeyDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <charconv>

#include "content/DialogControls.h"
#include "content/FixedKeyTable.h"
#include "core/FixedKeyExchange.h"
#include "core/TextFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

// Bytes count from 0 here, so indexes 3 and 7 hold the checksums. For "0102030405060708", 1+2+3
// gives 06 and 5+6+7 gives 18, or 12 in hex: the result is "0102030605060712". A sum such as
// ff+02+03 = 104 hex keeps its low byte, 04.
std::string FixedKeyChecksum(const std::string& key)
{
    // The check also guarantees the 16 characters that the parsing loop below reads.
    if (CheckFixedKeyText(key) != KeyTextCheck::Valid) return key;
    std::array<unsigned, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) std::from_chars(key.data() + 2 * i, key.data() + 2 * i + 2, bytes[i], 16);
    bytes[3] = (bytes[0] + bytes[1] + bytes[2]) & 0xffu;
    bytes[7] = (bytes[4] + bytes[5] + bytes[6]) & 0xffu;
    return FormatText("%02x%02x%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5],
                      bytes[6], bytes[7]);
}

namespace {

QLineEdit* KeyField(QWidget* parent, int id)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(ui::IdName(id));
    // With typing capped at this length, a wrong-length refusal of a typed key means it is too
    // short.
    field->setMaxLength(kFixedKeyLength);
    QFont fixed = field->font();
    fixed.setFamily(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    field->setFont(fixed);
    // Sized for two wide characters more than a full key, so that all digits stay visible.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(kFixedKeyLength + 2, QLatin1Char('W'))));
    return field;
}

}  // namespace

CFixedKeyDlg::CFixedKeyDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Fixed Keys"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    pidLabel_ = new QLabel(this);
    pidLabel_->setObjectName(ui::IdName(kPidLabel));
    form->addRow(QStringLiteral("PID"), pidLabel_);
    oddField_ = KeyField(this, kOddKeyField);
    evenField_ = KeyField(this, kEvenKeyField);
    form->addRow(QStringLiteral("Odd Key (8 bytes of hex)"), oddField_);
    form->addRow(QStringLiteral("Even Key (8 bytes of hex)"), evenField_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* convert = PushButton(this, kConvertButton, "Convert to DVB mode");
    QPushButton* ok = PushButton(this, kOkButton, "OK");
    QPushButton* exit = PushButton(this, kExitButton, "Exit");
    buttons->addWidget(convert);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(convert, &QPushButton::clicked, this, &CFixedKeyDlg::OnConvertToDvb);
    connect(ok, &QPushButton::clicked, this, &CFixedKeyDlg::OnOkButton);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because it fills the label and fields created above. The globals must therefore be
    // set before the dialog is constructed, not merely before it is run.
    OnInitDialog();
    ui::KeepTitleVisible(*this);
}

void CFixedKeyDlg::OnInitDialog()
{
    pidText = FormatText("%d (0x%x)", FixedKeyPid, static_cast<unsigned>(FixedKeyPid));
    oddKeyText = OddKeyText;
    evenKeyText = EvenKeyText;
    ShowMembers();
    oddField_->setFocus();
}

void CFixedKeyDlg::TakeFields()
{
    oddKeyText = oddField_->text().toStdString();
    evenKeyText = evenField_->text().toStdString();
}

void CFixedKeyDlg::ShowMembers()
{
    pidLabel_->setText(QString::fromStdString(pidText));
    oddField_->setText(QString::fromStdString(oddKeyText));
    evenField_->setText(QString::fromStdString(evenKeyText));
}

void CFixedKeyDlg::OnOkButton()
{
    TakeFields();
    // Compared before the key check, so the test words need not be valid keys. Both go to the
    // globals as typed.
    if (IsFixedKeyTestEntry(oddKeyText, evenKeyText)) {
        OddKeyText = oddKeyText;
        EvenKeyText = evenKeyText;
        accept();
        return;
    }
    // Each key is handed over as soon as it passed, the odd one first.
    const auto handOver = [this](bool odd, const std::string& text, std::string& global) {
        // An untouched mask leaves the global as the caller set it; writing is skipped, not
        // refused.
        if (text == kFixedKeyMask) return true;
        // An empty text skips the check, which would call it too short, and is handed over as the
        // request to delete the key.
        if (!text.empty()) {
            const KeyTextCheck check = CheckFixedKeyText(text);
            if (check != KeyTextCheck::Valid) {
                ui::ShowMessage(this, KeyTextMessage(odd, check), "Error");
                return false;
            }
        }
        global = text;
        return true;
    };
    // The || stops at a refused odd key: the even key is then neither checked nor handed over, and
    // just one message appears.
    if (!handOver(true, oddKeyText, OddKeyText) || !handOver(false, evenKeyText, EvenKeyText)) return;
    accept();
}

void CFixedKeyDlg::OnConvertToDvb()
{
    TakeFields();
    for (std::string* text : {&oddKeyText, &evenKeyText}) {
        // The mask stands for a key whose digits are not known here, so no checksum can be
        // computed. The emptied text then passes through FixedKeyChecksum unchanged.
        if (*text == kFixedKeyMask) text->clear();
        *text = FixedKeyChecksum(*text);
    }
    ShowMembers();
}

void CFixedKeyDlg::keyPressEvent(QKeyEvent* event)
{
    // Other keys keep QDialog's handling, which includes Escape as reject.
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter on a button presses it; anywhere else it closes as accepted without handing over.
    if (qobject_cast<QPushButton*>(focusWidget())) {
        ui::PressFocusedButton(*this);
        return;
    }
    // Updates the members only; the globals keep what they held, although the dialog reports
    // acceptance.
    TakeFields();
    accept();
}
