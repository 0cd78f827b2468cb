/*
 * A dialog that enters one video program in the receiver's PAT, PID and destination tables, and in
 * the CA table for a scrambled program when the device has one. OnApply validates the fields,
 * MakePlan looks up every row without writing, Stage writes the pending cells, and ApplyConfig
 * sends them. Failures before staging travel as thrown OOPS codes to one handler in OnApply, so a
 * table without room leaves the pending values untouched. SetDevice must run first, because it
 * reads the table sizes that bound every search.
 */
#include "content/VIDConfigDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "content/EditorTables.h"
#include "content/TypedNumbers.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

constexpr uint16_t kFreePid = 8191;
// DESTINATION_MASK has one bit per destination row, row 0 the most significant.
constexpr int kMaskRows = 16;
const char* const kLowPortQuestion =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";

// Row 0 gives 0x8000, row 3 gives 0x1000 and row 15 gives 0x0001. The row must lie within 0 to 15;
// MakePlan ensures this by limiting its search to kMaskRows.
uint16_t MaskBit(int row) { return static_cast<uint16_t>(0x8000u >> row); }

// A typed number within first .. last, or the failure code.
uint16_t Checked(const QLineEdit* edit, uint32_t last, CVIDConfigDlg::OOPS failure)
{
    const std::optional<uint32_t> value = ParseTypedNumberAnywhere(edit->text().toStdString());
    // Zero is refused for every field, which matters because program number 0 and port 0 mark free
    // rows in the tables. The cast below loses nothing, since the callers pass limits of at most
    // 65535.
    if (!value || *value < 1 || *value > last) throw failure;
    return static_cast<uint16_t>(*value);
}

QLineEdit* Entry(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::IdName(id));
    return edit;
}

}  // namespace

const char* CVIDConfigDlg::MessageOf(OOPS code)
{
    switch (code) {
        case BadProgram: return "Invalid Program Number";
        case BadPmtPid: return "Invalid PMT PID";
        case BadVideoPid: return "Invalid Video PID";
        case BadAudioPid: return "Invalid Audio PID";
        case BadPort: return "Invalid Port";
        // No message: the operator has just answered the question with no and knows why nothing
        // happened.
        case LowPortDeclined: return nullptr;
        case CaTableFull: return "CAM Program Table is Full";
        case PatFull: return "PAT is Full";
        case DestinationsFull: return "Destination List is Full";
        case PidsFull: return "PID List is Full";
    }
    return nullptr;
}

CVIDConfigDlg::CVIDConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Video Wizard"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    programEdit_ = Entry(this, kProgramEdit);
    scrambledCheck_ = new QCheckBox(QStringLiteral("Scrambled"), this);
    scrambledCheck_->setObjectName(ui::IdName(kScrambledCheck));
    pmtEdit_ = Entry(this, kPmtEdit);
    videoEdit_ = Entry(this, kVideoEdit);
    audioEdit_ = Entry(this, kAudioEdit);
    addressEdit_ = new ui::IpAddressEdit(this);
    addressEdit_->setObjectName(ui::IdName(kAddressEdit));
    portEdit_ = Entry(this, kPortEdit);
    portEdit_->setMaximumWidth(portEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);

    grid->addWidget(new QLabel(QStringLiteral("Prog #"), this), 0, 0);
    grid->addWidget(programEdit_, 0, 1);
    grid->addWidget(scrambledCheck_, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("PMT PID"), this), 1, 0);
    grid->addWidget(pmtEdit_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Video PID"), this), 2, 0);
    grid->addWidget(videoEdit_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Audio PID"), this), 3, 0);
    grid->addWidget(audioEdit_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("IP : Port"), this), 4, 0);
    auto* destination = new QHBoxLayout;
    destination->addWidget(addressEdit_);
    destination->addWidget(new QLabel(QStringLiteral(":"), this));
    destination->addWidget(portEdit_);
    grid->addLayout(destination, 4, 1, 1, 3);
    layout->addLayout(grid);

    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    applyButton_ = buttons->findChild<QPushButton*>(ui::IdName(kApplyButton));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVIDConfigDlg::OnApply);
    for (QLineEdit* edit : {programEdit_, pmtEdit_, videoEdit_, audioEdit_, portEdit_})
        connect(edit, &QLineEdit::textChanged, this, &CVIDConfigDlg::OnFieldChanged);
    connect(scrambledCheck_, &QCheckBox::clicked, this, &CVIDConfigDlg::OnFieldChanged);
    ui::KeepTitleVisible(*this);
}

// Prepares the dialog for a device, or for none. The address member outlives an apply, so the last
// address read from the control is shown again.
void CVIDConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    device = receiver;
    changed = false;
    addressEdit_->SetAddress(static_cast<uint32_t>(address[0]) << 24 | static_cast<uint32_t>(address[1]) << 16 |
                             static_cast<uint32_t>(address[2]) << 8 | address[3]);
    hasCaTable = device && device->HasParam(SIZE_CA_PROGRAM_LIST);
    // Without a device, or with a negative stored size, the size is 0 and the row loops simply do
    // not run.
    const auto size = [this](int id) { return device ? std::max(0, CurrentShort(*device, id)) : 0; };
    pidListSize = size(SIZE_PID_LIST);
    destinationListSize = size(SIZE_DESTINATION_LIST);
    patSize = size(SIZE_MINI_PAT_LIST);
    caListSize = hasCaTable ? size(SIZE_CA_PROGRAM_LIST) : 0;
    scrambledCheck_->setVisible(hasCaTable);
    programEdit_->setFocus();
}

// Finds a row for each item and throws when a table has no room. It writes nothing, which is why
// free rows it has already given out must be remembered here: the device still reports them as
// free.
CVIDConfigDlg::Plan CVIDConfigDlg::MakePlan(uint16_t program, const std::array<uint16_t, 3>& pids,
                                            const std::string& addressText, uint16_t port, bool scrambledProgram)
{
    Plan plan;
    // A program already in the CA table needs no second row, so a row is looked for only when the
    // number is absent. Stage writes to this table only when caRow is 0 or more.
    if (scrambledProgram && FirstPendingRow(*device, CA_PROGRAM_NUMBER, caListSize, program) < 0) {
        plan.caRow = FirstPendingRow(*device, CA_PROGRAM_NUMBER, caListSize, 0);
        if (plan.caRow < 0) throw CaTableFull;
    }

    // An existing PAT row for the program is reused and just gets the new PMT PID; a row with
    // program number 0 is free.
    plan.patRow = FirstPendingRow(*device, PROGRAM_NUMBER, patSize, program);
    if (plan.patRow < 0) {
        plan.newPatRow = true;
        plan.patRow = FirstPendingRow(*device, PROGRAM_NUMBER, patSize, 0);
        if (plan.patRow < 0) throw PatFull;
    }

    // Only the rows the mask can name.
    const int destinations = std::min(destinationListSize, kMaskRows);
    for (int row = 0; row < destinations && plan.destinationRow < 0; ++row)
        if (CellText(*device, PID_DESTINATION_IP, row, true) == addressText &&
            CellNumber(*device, PID_DESTINATION_PORT, row, true) == port)
            plan.destinationRow = row;
    if (plan.destinationRow < 0) {
        plan.newDestination = true;
        // A port of 0 marks a free destination row; a typed port cannot be 0, so a used row is
        // never mistaken for one.
        plan.destinationRow = FirstPendingRow(*device, PID_DESTINATION_PORT, destinations, 0);
        if (plan.destinationRow < 0) throw DestinationsFull;
    }

    // A PID already in the table keeps its row; a new one takes a free row that no earlier PID of
    // this run took (two equal PIDs share one row).
    std::vector<int> taken;
    for (size_t i = 0; i < pids.size(); ++i) {
        // With PIDs 256, 257 and 257, none in the table, and rows 4 and 6 free, the first takes
        // row 4 and the second row 6. The third finds its equal and shares row 6 without being
        // marked new.
        int row = FirstPendingRow(*device, PID, pidListSize, pids[i]);
        for (size_t earlier = 0; earlier < i && row < 0; ++earlier)
            if (pids[earlier] == pids[i]) row = plan.pidRows[earlier];
        if (row < 0) {
            for (int free = 0; free < pidListSize && row < 0; ++free)
                if (CellNumber(*device, PID, free, true) == kFreePid &&
                    std::find(taken.begin(), taken.end(), free) == taken.end())
                    row = free;
            if (row < 0) throw PidsFull;
            taken.push_back(row);
            plan.newPidRows[i] = true;
        }
        plan.pidRows[i] = row;
    }
    return plan;
}

// Carries out a finished plan on the pending values. The destination has to be handled before the
// PIDs, because clearing its bit afterwards would also remove it from this program's own rows.
void CVIDConfigDlg::Stage(const Plan& plan, uint16_t program, const std::array<uint16_t, 3>& pids,
                          const std::string& addressText, uint16_t port)
{
    const auto set = [this](int id, int row, unsigned value) { device->SetTableValue(id, row, std::to_string(value)); };
    if (plan.caRow >= 0) set(CA_PROGRAM_NUMBER, plan.caRow, program);
    if (plan.newPatRow) set(PROGRAM_NUMBER, plan.patRow, program);
    set(PMT_PID, plan.patRow, pids[0]);

    const uint16_t bit = MaskBit(plan.destinationRow);
    if (plan.newDestination) {
        device->SetTableValue(PID_DESTINATION_IP, plan.destinationRow, addressText);
        set(PID_DESTINATION_PORT, plan.destinationRow, port);
    } else {
        // The destination carries only this program's PIDs afterwards.
        for (int row = 0; row < pidListSize; ++row)
            set(DESTINATION_MASK, row, CellNumber(*device, DESTINATION_MASK, row, true) & ~bit & 0xffffu);
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        const int row = plan.pidRows[i];
        // A new row gets a mask with this destination alone, replacing whatever the free row held.
        // An existing row, or one shared by two equal PIDs, has the bit added and keeps its other
        // destinations.
        if (plan.newPidRows[i] && CellNumber(*device, PID, row, true) == kFreePid) {
            set(PID, row, pids[i]);
            set(RAW_FORWARD_FLAG, row, 1);
            set(DESTINATION_MASK, row, bit);
        } else {
            set(RAW_FORWARD_FLAG, row, 1);
            set(DESTINATION_MASK, row, CellNumber(*device, DESTINATION_MASK, row, true) | bit);
        }
    }
}

void CVIDConfigDlg::OnApply()
{
    if (!device) return;
    changed = false;
    // The check box is hidden on a device without a CA table, so its state counts only when the
    // table exists.
    const bool scrambledProgram = hasCaTable && scrambledCheck_->isChecked();
    try {
        const uint16_t program = Checked(programEdit_, 65535, BadProgram);
        // The elements of a braced list are evaluated from left to right, so with several bad PIDs
        // the operator hears about the PMT first, then video, then audio.
        const std::array<uint16_t, 3> pids = {Checked(pmtEdit_, 8190, BadPmtPid), Checked(videoEdit_, 8190, BadVideoPid),
                                              Checked(audioEdit_, 8190, BadAudioPid)};
        // Fills the member array even when the address is then refused.
        addressEdit_->GetAddress(address);
        if (address[0] == 0 || addressEdit_->IsPartlyFilled()) {
            ui::ShowMessage(this, "Invalid IP Address!", "Invalid IP");
            return;
        }
        const uint16_t port = Checked(portEdit_, 65535, BadPort);
        if (port < 1024 && !ui::AskYesNo(this, kLowPortQuestion, "Caution")) throw LowPortDeclined;
        const std::string addressText = FormatText("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
        // Every throw comes from this line or earlier, so Stage starts only when each item has its
        // row.
        const Plan plan = MakePlan(program, pids, addressText, port, scrambledProgram);
        Stage(plan, program, pids, addressText, port);
    } catch (OOPS code) {
        if (const char* message = MessageOf(code)) ui::ShowMessage(this, message, "Operation Failed", ui::Icon::Error);
        return;
    }
    // Three outcomes: no value when the run was refused, false when the receiver could not be
    // updated, and true when the tables were applied.
    const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    if (*applied)
        ui::ShowMessage(this,
                        scrambledProgram ? "Updates to the PAT, CAM, and Content tables have been applied."
                                         : "Updates to the PAT and Content tables have been applied.",
                        "INFO");
    else
        ui::ShowMessage(this, "There was a problem updating the receiver!", "ERROR", ui::Icon::Error);
    programEdit_->setFocus();
}

// QDialog also calls this for Escape, so leaving by the keyboard asks the same question about
// uncommitted changes.
void CVIDConfigDlg::reject()
{
    if (changed && !ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING"))
        return;
    QDialog::reject();
}

// Enter moves through the fields in entry order and ends on the apply button, instead of
// triggering the dialog's default button as QDialog would. Other keys keep their usual effect.
void CVIDConfigDlg::keyPressEvent(QKeyEvent* event)
{
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    bool inAddress = false;
    // The address control consists of four separate fields; Enter in one of them leads on to the
    // port.
    for (int field = 0; field < 4; ++field) inAddress = inAddress || focus == addressEdit_->Field(field);
    if (focus == programEdit_) {
        pmtEdit_->setFocus();
    } else if (focus == pmtEdit_) {
        videoEdit_->setFocus();
    } else if (focus == videoEdit_) {
        audioEdit_->setFocus();
    } else if (focus == audioEdit_) {
        addressEdit_->SetFocusToAddress();
    } else if (inAddress) {
        portEdit_->setFocus();
    } else if (focus == portEdit_) {
        applyButton_->setFocus();
    } else {
        ui::PressFocusedButton(*this);
    }
}
