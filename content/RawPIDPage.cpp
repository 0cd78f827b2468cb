/*
 * Edits raw PID groups and the forwarding of the entire transport stream, and stages both as
 * pending values on the device. Input runs from the controls into the members (TakeValues),
 * through the checks (CheckGroup, DestinationRefused) and into the device (StageGroup or
 * StageEntireStream); LoadGroup brings stored values back. ShowMembers overwrites the edit fields,
 * so a handler must take the typed values or set the members before calling it. selectedProgram is
 * a position among the shown entries, not a table row, and RowOfPosition converts it. The values
 * lock is never held while a message or question is open.
 */
#include "content/RawPIDPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "content/EntryFields.h"
#include "content/ProgramConfigPages.h"
#include "content/ProgramTable.h"
#include "content/VProgramTree.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"

namespace {

constexpr const char* kProposedStreamAddress = "225.0.0.1";
constexpr int32_t kProposedStreamPort = 9000;

}  // namespace

using namespace entryfields;

RawPIDPage::RawPIDPage(ProgramConfigPages* owner)
    : ContentPage(owner, VProgramType::GenericPid, QStringLiteral("Raw PID Selection"),
                  SharedIds{1341, {1288, 1292, 1293}})
{
    // Gives a control the object name built from its numeric id and returns it, so that creation
    // and naming fit in one expression.
    const auto named = [](QWidget* control, int id) {
        control->setObjectName(ui::IdName(id));
        return control;
    };
    const auto button = [this, &named](int id, const char* text) {
        return static_cast<QPushButton*>(named(new QPushButton(QString::fromLatin1(text), EntryArea()), id));
    };
    forwardEntireStreamCheck_ = new QCheckBox(QStringLiteral("Forward Entire Stream"), EntryArea());
    named(forwardEntireStreamCheck_, kForwardEntireStreamId);
    removeNullsCheck_ = new QCheckBox(QStringLiteral("Remove NULLS"), EntryArea());
    named(removeNullsCheck_, kRemoveNullsId);
    destination_ = new ui::IpAddressEdit(EntryArea());
    named(destination_, kDestinationId);
    portEdit_ = new QLineEdit(EntryArea());
    named(portEdit_, kPortId);
    ttlEdit_ = new QLineEdit(EntryArea());
    named(ttlEdit_, kTtlId);
    pidList_ = new QListWidget(EntryArea());
    named(pidList_, kPidListId);
    pidList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pidEdit_ = new QLineEdit(EntryArea());
    named(pidEdit_, kPidEditId);
    addPid_ = button(kAddPidId, "Add");
    deletePids_ = button(kDeletePidsId, "Delete PIDs");
    clearList_ = button(kClearListId, "Clear List");
    addGroup_ = button(kAddGroupId, "Add Raw PID Group");
    modifyGroup_ = button(kModifyGroupId, "Modify Raw PID Group");
    deleteGroup_ = button(kDeleteGroupId, "Delete Raw PID Group");
    deleteAll_ = button(kDeleteAllId, "Delete All Programs");

    // Room for six digits plus a margin, so the longest valid port, 65535, fits with space to
    // spare.
    const int numberWidth = portEdit_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12;
    portEdit_->setFixedWidth(numberWidth);
    ttlEdit_->setFixedWidth(numberWidth);

    auto* layout = new QVBoxLayout(EntryArea());
    auto* modes = new QHBoxLayout;
    modes->addWidget(forwardEntireStreamCheck_);
    modes->addWidget(removeNullsCheck_);
    modes->addStretch();
    layout->addLayout(modes);
    auto* where = new QGridLayout;
    where->addWidget(new QLabel(QStringLiteral("Destination"), EntryArea()), 0, 0);
    where->addWidget(destination_, 0, 1);
    where->addWidget(new QLabel(QStringLiteral(":"), EntryArea()), 0, 2);
    where->addWidget(portEdit_, 0, 3);
    auto* ttlLabel = new QLabel(QStringLiteral("TTL"), EntryArea());
    named(ttlLabel, 1336);
    where->addWidget(ttlLabel, 1, 2, Qt::AlignRight);
    where->addWidget(ttlEdit_, 1, 3);
    where->setColumnStretch(4, 1);
    layout->addLayout(where);
    layout->addWidget(new QLabel(QStringLiteral("Choose up to 8 PIDs to send to this destination"), EntryArea()));
    layout->addWidget(pidList_);
    auto* pids = new QGridLayout;
    pids->addWidget(new QLabel(QStringLiteral("PID"), EntryArea()), 0, 0);
    pids->addWidget(pidEdit_, 0, 1);
    pids->addWidget(addPid_, 0, 2);
    pids->addWidget(deletePids_, 1, 2);
    pids->addWidget(clearList_, 2, 2);
    layout->addLayout(pids);
    layout->addSpacing(8);
    for (QPushButton* groupButton : {addGroup_, modifyGroup_, deleteGroup_}) layout->addWidget(groupButton);
    layout->addStretch(1);
    layout->addWidget(deleteAll_);

    // Nothing is selected yet and the page starts in group mode, so modify, delete and "Remove
    // NULLS" wait for SetProgramSelected and SetGroupMode.
    removeNullsCheck_->setEnabled(false);
    modifyGroup_->setEnabled(false);
    deleteGroup_->setEnabled(false);
    // Puts the member defaults into the fields, such as TTL 4 and port 0. TakeValues needs an
    // integer in both fields even when only a PID is being added.
    ShowMembers();

    connect(addPid_, &QPushButton::clicked, this, &RawPIDPage::OnAddPid);
    connect(deletePids_, &QPushButton::clicked, this, &RawPIDPage::OnDeletePids);
    connect(clearList_, &QPushButton::clicked, this, &RawPIDPage::OnClearList);
    connect(addGroup_, &QPushButton::clicked, this, &RawPIDPage::OnAddGroup);
    connect(modifyGroup_, &QPushButton::clicked, this, &RawPIDPage::OnModifyGroup);
    connect(deleteGroup_, &QPushButton::clicked, this, &RawPIDPage::OnDeleteGroup);
    connect(deleteAll_, &QPushButton::clicked, this, &RawPIDPage::OnDeleteAllPrograms);
    // Both check boxes use clicked, which Qt emits for the operator's action but not for
    // setChecked(). ShowMembers can therefore set them without starting the staging again.
    connect(forwardEntireStreamCheck_, &QCheckBox::clicked, this, &RawPIDPage::OnForwardEntireStream);
    connect(removeNullsCheck_, &QCheckBox::clicked, this, &RawPIDPage::OnRemoveNulls);
    connect(destination_, &ui::IpAddressEdit::fieldChanged, this, &RawPIDPage::OnDestinationIpChanged);
    WhenOperatorLeaves(*portEdit_, [this] { OnPortKillFocus(); });

    EnterRuns(addGroup_, [this] {
        OnAddGroup();
        portEdit_->setFocus(Qt::TabFocusReason);
        portEdit_->selectAll();
    });
    EnterMovesFocus(destination_, portEdit_);
    // Enter follows the fields in use: the whole stream has no TTL or PID list, so focus goes from
    // the port straight to the add button.
    EnterRuns(portEdit_, [this] {
        if (forwardEntireStreamCheck_->isChecked()) {
            addGroup_->setFocus(Qt::TabFocusReason);
        } else {
            ttlEdit_->setFocus(Qt::TabFocusReason);
            ttlEdit_->selectAll();
        }
    });
    EnterMovesFocus(ttlEdit_, pidEdit_);
    EnterRuns(addPid_, [this] { OnAddPid(); });
    EnterRuns(pidEdit_, [this] { OnAddPid(); });
    EnterDoesNothing({modifyGroup_, deleteGroup_, deletePids_, clearList_, forwardEntireStreamCheck_, removeNullsCheck_,
                      pidList_, deleteAll_});
}

RawPIDPage::~RawPIDPage()
{
    // Hiding the page on its way out takes the focus from an address field, which reports a
    // change: nothing of this page may answer it any more.
    destination_->disconnect(this);
}

// --- the controls and the members ------------------------------------------------------------------

bool RawPIDPage::TakeValues()
{
    // Returns false in every case, so a failed field can be reported, focused and returned in one
    // statement.
    const auto refuse = [this](QLineEdit* edit) {
        Inform("Please enter an integer.", Caption().toStdString(), ui::Icon::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    const std::optional<int32_t> port = ParseInteger<int32_t>(portEdit_->text());
    if (!port) return refuse(portEdit_);
    const std::optional<int16_t> typedTtl = ParseInteger<int16_t>(ttlEdit_->text());
    if (!typedTtl) return refuse(ttlEdit_);
    pidText = pidEdit_->text().toStdString();
    destinationPort = *port;
    ttl = *typedTtl;
    forwardEntireStream = forwardEntireStreamCheck_->isChecked() ? 1 : 0;
    removeNulls = removeNullsCheck_->isChecked() ? 1 : 0;
    return true;
}

// Writes the members over the edit fields and check boxes. The address and the PID list have no
// member behind them: they live in their controls and are untouched here.
void RawPIDPage::ShowMembers()
{
    pidEdit_->setText(QString::fromStdString(pidText));
    portEdit_->setText(QString::number(destinationPort));
    ttlEdit_->setText(QString::number(ttl));
    forwardEntireStreamCheck_->setChecked(forwardEntireStream != 0);
    removeNullsCheck_->setChecked(removeNulls != 0);
}

// The two modes are exclusive: "Remove NULLS" is enabled exactly when the group controls are not.
// This switches availability only; the caller clears or loads the contents.
void RawPIDPage::SetGroupMode(bool groupMode)
{
    for (QWidget* control : std::initializer_list<QWidget*>{ttlEdit_, pidList_, pidEdit_, addPid_, deletePids_, clearList_})
        control->setEnabled(groupMode);
    removeNullsCheck_->setEnabled(!groupMode);
}

void RawPIDPage::SetEntryEnabled(bool enabled)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{ttlEdit_, pidEdit_, addPid_, deletePids_, clearList_, pidList_, deleteAll_})
        control->setEnabled(enabled);
    // Off in both cases, because it belongs to whole-stream mode; SetGroupMode(false) is what
    // enables it.
    removeNullsCheck_->setEnabled(false);
}

void RawPIDPage::SetProgramSelected(bool selected)
{
    deleteGroup_->setEnabled(selected);
    modifyGroup_->setEnabled(selected);
}

// The order matters. SetEntryEnabled(false) also disables "Remove NULLS", which LoadGroup enables
// again when the stream is being forwarded. LoadGroup also resets the sheet's selected program to
// -1, so the test against 0 has to come before it.
void RawPIDPage::ActivateLocked()
{
    SetEntryEnabled(false);
    // Reached through the "Entire Transport Stream" entry itself, the page needs no explanation.
    if (sheet->GetSelectedProgram() != 0)
        Inform("You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.",
               "INFO");
    LoadGroup(0);
    programTree->HighlightProgram(0);
    selectedProgram = 0;
}

// --- the PID list ------------------------------------------------------------------------------------

void RawPIDPage::OnAddPid()
{
    if (!TakeValues() || pidText.empty()) return;
    // The list limit is read from the device on each add, inside its own scope so that the lock is
    // released before a message can open.
    int listSize = 0;
    {
        auto lock = device->LockValues();
        listSize = device->GetParam(SIZE_VPROGRAM_PID_LIST, false)->AsShort();
    }
    // A full list or an invalid PID returns early and keeps the typed text for correction. A
    // duplicate falls through to the clearing below like a successful add, since its text has no
    // further use.
    switch (AddListedPid(*pidList_, listSize, pidText)) {
        case ListedPid::ListFull:
            Inform("Unable to add PID -- Program Table Full", "Program Table Full", ui::Icon::Error);
            return;
        case ListedPid::Invalid: Inform("Invalid PID value", "Error", ui::Icon::Error); return;
        case ListedPid::AlreadyListed: Inform("PID is already there!", "PID Exists", ui::Icon::Error); break;
        case ListedPid::Added: break;
    }
    pidText.clear();
    ShowMembers();
}

void RawPIDPage::OnDeletePids()
{
    if (!RemoveSelectedPids(*pidList_)) Inform("No PIDS are selected!", "ERROR");
}

void RawPIDPage::OnClearList()
{
    // Only the list: what is typed into the other fields and not yet taken stays.
    pidList_->clear();
}

// --- the destination ----------------------------------------------------------------------------------

void RawPIDPage::OnDestinationIpChanged()
{
    // A blank address is left alone, so clearing the control, as ClearEntry does, brings up no
    // message.
    if (!destination_->IsBlank() && FirstAddressField(*destination_) == 0)
        Inform("IP Address can not start with 0", "Error", ui::Icon::Error);
}

void RawPIDPage::OnPortKillFocus()
{
    if (!TakeValues()) return;
    // This only tells the operator; the number stays in the member and the field.
    // ValidateDestination tests the destination again before anything is staged.
    if (destinationPort < 1 || destinationPort > 65535) Inform("Forward port must be 1-65535", "Error", ui::Icon::Error);
    ShowMembers();
}

// DestinationRefusal returns the message text, or null when address and port are acceptable.
// CheckGroup adds its own general message after a false result.
bool RawPIDPage::ValidateDestination()
{
    // An address with a blank field has no message of its own: the caller's "not valid" says it.
    if (destination_->IsPartlyFilled()) return false;
    const char* refusal = DestinationRefusal(*destination_, destinationPort);
    if (refusal) Inform(refusal, "Error", ui::Icon::Error);
    return !refusal;
}

// --- groups and the entire stream -----------------------------------------------------------------------

bool RawPIDPage::CheckGroup(GroupStep step, std::string& addressText)
{
    // Refreshes the members first; every later test reads them, not the controls.
    if (!TakeValues()) return false;
    // Positions start at 0 and -1 means no selection, so a modify needs a value of at least 0. An
    // add ignores the selection.
    if (step == GroupStep::Modify && selectedProgram < 0) {
        Inform("No existing program has been selected!", "ERROR");
        return false;
    }
    if (destination_->IsBlank()) {
        Inform("The destination IP can not be blank!", "ERROR");
        return false;
    }
    if (step == GroupStep::Add && programtable::TableFull(*device)) {
        Inform("Unable to add Program -- Program Table Full", "Program Table Full", ui::Icon::Error);
        return false;
    }
    if (!forwardEntireStream && pidList_->count() == 0) {
        Inform("Please enter at least one PID!", "ERROR", ui::Icon::Error);
        return false;
    }
    if (!ValidateDestination()) {
        Inform("The program destination is not valid!", "ERROR");
        return false;
    }
    // Asked after the destination has passed, so the operator is not questioned about a port that
    // would be refused anyway. Answering no ends the step without a further message.
    if (destinationPort < kLowestFreePort && !Ask(kLowPortQuestion, "Caution")) return false;
    if (!forwardEntireStream && (ttl < 1 || ttl > 255)) {
        Inform("The TTL value must be 1-255!", "ERROR");
        return false;
    }
    addressText = AddressText(*destination_);
    return true;
}

// Stores the stream's destination in parameters of its own rather than in a program row, so
// staging it again replaces the previous one. MarkChanged and the control updates follow once the
// lock is released.
void RawPIDPage::StageEntireStream(const std::string& addressText)
{
    {
        auto lock = device->LockValues();
        device->SetParam(FORWARD_ALL_FLAG, "1");
        // The stored flag has the opposite sense of the check box: removeNulls 1 is stored as "0",
        // removeNulls 0 as "1". The reads in LoadGroup and OnForwardEntireStream invert it back.
        device->SetParam(FORWARD_NULLS_FLAG, removeNulls ? "0" : "1");
        device->SetParam(STREAM_DESTINATION_IP, addressText);
        device->SetParam(STREAM_DESTINATION_PORT, std::to_string(destinationPort));
    }
    MarkChanged();
    // "Delete All Programs" frees table rows and does not touch the stream's parameters. It
    // becomes available again when OnDeleteGroup stops the forwarding.
    deleteAll_->setEnabled(false);
    ShowMembers();
}

// True means the group must not be staged. Rows are read one at a time, each read taking the lock
// for itself, so questions can be asked between them. Only video programs and raw groups count;
// free rows and other kinds are passed over.
bool RawPIDPage::DestinationRefused(const std::string& addressText, int skipRow)
{
    bool asked = false;
    for (int row = 0; row < programListSize; ++row) {
        // A group being modified would otherwise collide with its own stored row. An add passes
        // -1, which matches no row.
        if (row == skipRow) continue;
        const programtable::PendingRow read = programtable::ReadPendingRow(*device, row, pidListSize);
        const bool video = read.kind == static_cast<int>(VProgramType::VideoStream);
        if (!video && read.kind != static_cast<int>(VProgramType::GenericPid)) continue;
        // The row holds its port as unsigned 16 bits, so the typed port is narrowed to the same
        // type before comparing. Addresses are compared as text, which relies on both having the
        // same spelling.
        if (read.destinationIp != addressText || read.destinationPort != static_cast<uint16_t>(destinationPort)) continue;
        // One yes covers all further rows with this destination, but the PID checks below still
        // run for each of them. Sharing a destination is allowed; sending the same PID there twice
        // is not.
        if (!asked) {
            asked = true;
            if (!Ask("There is already another program being sent to this destination!\n\nDo you wish to send this "
                     "program to the same destination?",
                     "WARNING"))
                return true;
        }
        // ListedPids yields one number per list item in the same order, so one index serves both
        // the number and the text shown in the message.
        const std::vector<int32_t> listed = ListedPids(*pidList_);
        for (int item = 0; item < pidList_->count(); ++item) {
            const QString itemText = pidList_->item(item)->text();
            const int32_t pid = listed[static_cast<size_t>(item)];
            bool refused = false;
            if (read.HoldsPid(pid)) {
                Inform("PID " + itemText.toStdString() +
                           " is already being sent to the same destination in an existing program!",
                       "ERROR", ui::Icon::Error);
                refused = true;
            }
            // PID 0 carries the Program Association Table in an MPEG transport stream. A second
            // one beside a video program is refused even when the row's own PID cells do not list
            // 0.
            if (pid == 0 && video) {
                Inform("Sending PID 0 to the same destination as an existing video program is not allowed!", "ERROR");
                refused = true;
            }
            if (refused) return true;
        }
    }
    return false;
}

// Overwrites every cell the group uses under one lock, so a reader that takes the lock never sees
// a half-written row. The same steps serve a free row and an existing group. The caller must have
// finished its checks and must not hold the lock.
void RawPIDPage::StageGroup(int row, const std::string& addressText)
{
    auto lock = device->LockValues();
    device->SetTableValue(VPROGRAM_TYPE, row, std::to_string(static_cast<int>(VProgramType::GenericPid)));
    device->SetTableValue(VPROGRAM_NUMBER, row, "0");
    device->SetTableValue(VPROGRAM_DESTINATION_IP, row, addressText);
    device->SetTableValue(VPROGRAM_DESTINATION_PORT, row, std::to_string(destinationPort));
    device->SetTableValue(VPROGRAM_DESTINATION_TTL, row, std::to_string(ttl));
    const std::vector<int32_t> listed = ListedPids(*pidList_);
    int column = 0;
    for (; column < static_cast<int>(listed.size()) && column < pidListSize; ++column)
        device->SetSubTableValue(VPROGRAM_PID, row, column, std::to_string(listed[static_cast<size_t>(column)]));
    // Clears the cells behind the list, or PIDs of a longer earlier group would stay in the row.
    // With pidListSize 8 and three listed PIDs, columns 0 to 2 get the PIDs and columns 3 to 7 get
    // 8191.
    for (; column < pidListSize; ++column)
        device->SetSubTableValue(VPROGRAM_PID, row, column, std::to_string(programtable::kEmptyPid));
}

void RawPIDPage::OnAddGroup()
{
    std::string addressText;
    if (!CheckGroup(GroupStep::Add, addressText)) return;
    if (forwardEntireStream) {
        StageEntireStream(addressText);
        return;
    }
    const int newRow = programtable::FirstFreeRow(*device, programListSize);
    // A refused destination or a table without a free row stages nothing; the page then just shows
    // its members again.
    if (!DestinationRefused(addressText, -1) && newRow >= 0) {
        StageGroup(newRow, addressText);
        MarkChanged();
        // Turns the table row into the position that the tree and RowOfPosition use. If row 3 was
        // filled, rows 0 and 1 are shown and row 2 is free, the new group is at position 2.
        selectedProgram = programtable::PositionOfRow(*device, newRow, showAll, static_cast<int>(kind));
    }
    ShowMembers();
}

void RawPIDPage::OnModifyGroup()
{
    std::string addressText;
    if (!CheckGroup(GroupStep::Modify, addressText)) return;
    if (forwardEntireStream) {
        StageEntireStream(addressText);
        return;
    }
    const int row = RowOfPosition(selectedProgram);
    // The group's own row is skipped in the comparison, so changing only its TTL or PIDs does not
    // count as a conflict with itself.
    if (row >= 0 && !DestinationRefused(addressText, row)) {
        StageGroup(row, addressText);
        MarkChanged();
    }
    ShowMembers();
}

void RawPIDPage::OnDeleteGroup()
{
    // With no selection, or a position beyond the table, there is nothing to delete and the entry
    // fields keep their contents.
    if (selectedProgram < 0 || selectedProgram >= programListSize) return;
    // While the stream is forwarded, the selected entry stands for the stream and not for a row,
    // so its parameters are withdrawn and no row is freed.
    if (ForwardingAll()) {
        programtable::StopForwardingEntireStream(*device);
        deleteAll_->setEnabled(true);
    } else {
        const int row = RowOfPosition(selectedProgram);
        if (row < 0) return;
        programtable::FreeRow(*device, row);
    }
    MarkChanged();
    ClearEntry();
}

void RawPIDPage::OnDeleteAllPrograms()
{
    programtable::FreeEveryRow(*device, programListSize);
    MarkChanged(true);
    ClearEntry();
}

// Brings the page back to an empty entry with nothing selected. The TTL keeps its last value,
// which then serves as the starting value for the next group.
void RawPIDPage::ClearEntry()
{
    pidText.clear();
    destination_->Clear();
    pidList_->clear();
    destinationPort = 0;
    forwardEntireStream = 0;
    removeNulls = 0;
    removeNullsCheck_->setEnabled(false);
    deleteGroup_->setDown(false);
    SetProgramSelected(false);
    selectedProgram = -1;
    ShowMembers();
}

void RawPIDPage::LoadGroup(int n)
{
    pidText.clear();
    pidList_->clear();
    // While the stream is forwarded it is the entry that gets loaded, whatever n is; otherwise n
    // is a position that must be mapped to its row.
    if (ForwardingAll()) {
        forwardEntireStream = 1;
        ShowMembers();
        SetGroupMode(false);
        std::string address;
        {
            auto lock = device->LockValues();
            removeNulls = device->GetParam(FORWARD_NULLS_FLAG, true)->AsBool() ? 0 : 1;
            address = device->GetParam(STREAM_DESTINATION_IP, true)->Text();
            // AsShort is signed, so a port above 32767 arrives negative; the cast restores it. A
            // stored 50000 reads as -15536 and becomes 50000 again.
            destinationPort = static_cast<uint16_t>(device->GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
        }
        ShowStoredAddress(*destination_, address);
    } else {
        forwardEntireStream = 0;
        removeNulls = 0;
        ShowMembers();
        SetGroupMode(true);
        const int row = RowOfPosition(n);
        if (row >= 0) {
            const programtable::PendingRow read = programtable::ReadPendingRow(*device, row, pidListSize);
            ShowStoredAddress(*destination_, read.destinationIp);
            destinationPort = read.destinationPort;
            ttl = static_cast<int16_t>(read.ttl);
            // Empty cells may lie between used ones. They are skipped, so the list shows the PIDs
            // without gaps, and staging the group again packs them into the first columns.
            for (int32_t pid : read.pids)
                if (pid != programtable::kEmptyPid) AppendPid(*pidList_, pid);
        }
    }
    sheet->SetSelectedProgram(-1);
    // The earlier ShowMembers call in each branch ran before the stored values were read; this one
    // brings the loaded port, TTL and flags into the controls.
    ShowMembers();
}

void RawPIDPage::OnForwardEntireStream(bool checked)
{
    if (!TakeValues()) {
        // The click has already changed the box. Putting it back keeps it in step with the mode,
        // which has not been switched.
        forwardEntireStreamCheck_->setChecked(!checked);
        return;
    }
    removeNulls = 0;
    if (checked) {
        SetGroupMode(false);
        pidList_->clear();
        pidText.clear();
        std::string address;
        int32_t port = 0;
        {
            auto lock = device->LockValues();
            removeNulls = device->GetParam(FORWARD_NULLS_FLAG, true)->AsBool() ? 0 : 1;
            address = device->GetParam(STREAM_DESTINATION_IP, true)->Text();
            port = device->GetParam(STREAM_DESTINATION_PORT, true)->AsLong();
        }
        ShowStoredAddress(*destination_, address.empty() || address == "0.0.0.0" ? kProposedStreamAddress : address);
        destinationPort = port == 0 ? kProposedStreamPort : port;
        // Needed before OnAddGroup, whose checks read the controls again: without it the proposed
        // or stored port and the nulls setting would be replaced by what the controls showed
        // before.
        ShowMembers();
        OnAddGroup();
        // The stream entry is selected only when forwarding it was staged: a refused add leaves no
        // entry to select, and a later delete must not take the entry at position 0 instead.
        if (ForwardingAll()) {
            selectedProgram = 0;
            SetProgramSelected(true);
        }
        ShowMembers();
    } else {
        SetGroupMode(true);
        // Asks the device, not the check box, whether there is forwarding to withdraw, because
        // checking the box may have ended in a refused add.
        if (ForwardingAll()) {
            OnDeleteGroup();
        } else {
            // Its add staged nothing: there is nothing to remove.
            selectedProgram = -1;
            SetProgramSelected(false);
        }
        ShowMembers();
    }
}

void RawPIDPage::OnRemoveNulls()
{
    if (!TakeValues()) return;
    // Takes the ordinary add path, so the destination is checked again and StageEntireStream
    // stores the new nulls setting together with it.
    OnAddGroup();
    selectedProgram = 0;
    ShowMembers();
}
