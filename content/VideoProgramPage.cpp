/*
 * Lets the operator edit one video program and stages it into the receiver's program table. Most
 * handlers follow one path: TakeValues copies the controls into the page's members, the handler
 * changes those members, and ShowMembers writes them back. The destination address and the audio
 * list have no such members and live only in their controls. Adding and modifying run CheckProgram
 * on the entry alone, then ScanRows against the table, and only then StageProgram, so a No or a
 * refusal leaves the table as it was. Reads and writes of device values in this code hold the
 * device's value lock, which is released before a question or message appears.
 */
#include "content/VideoProgramPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "content/EntryFields.h"
#include "content/ProgramConfigPages.h"
#include "content/ProgramTable.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"

using namespace entryfields;

namespace {

// The caption of the message that only the program itself names.
constexpr const char* kProgramCaption = "LumaqMgmt";

// A program number as "%d" reads it: blanks, a sign and the digits up to the first other
// character; 0 when there is no digit, and a number too long for 32 bits stays out of range.
int64_t ScanDecimal(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    // The sign is stepped over whether it is plus or minus; only a minus sets the flag.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    // The cap of 2^40 keeps value * 10 far inside 64 bits however many digits follow, and still
    // lies well outside 32 bits. So "12ab" gives 12, while a string of thirty nines stays at
    // 1099511627776 and fails the caller's range check instead of wrapping round to a valid
    // number.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 40);
    return negative ? -value : value;
}

// Any nonzero value is stored as "1", so the table gets just the two flag texts.
std::string Flag(int value) { return value ? "1" : "0"; }

}  // namespace

VideoProgramPage::VideoProgramPage(ProgramConfigPages* owner)
    : ContentPage(owner, VProgramType::VideoStream, QStringLiteral("Video Program Selection"),
                  SharedIds{1341, {1365, 1292, 1293}})
{
    const auto named = [](auto* control, int id) {
        control->setObjectName(ui::IdName(id));
        return control;
    };
    const auto edit = [this, &named](int id) { return named(new QLineEdit(EntryArea()), id); };
    const auto check = [this, &named](int id, const char* text) {
        return named(new QCheckBox(QString::fromLatin1(text), EntryArea()), id);
    };
    const auto button = [this, &named](int id, const char* text) {
        return named(new QPushButton(QString::fromLatin1(text), EntryArea()), id);
    };
    programIdEdit_ = edit(kProgramIdId);
    destination_ = named(new ui::IpAddressEdit(EntryArea()), kDestinationId);
    portEdit_ = edit(kPortId);
    ttlEdit_ = edit(kTtlId);
    forwardTeletextCheck_ = check(kForwardTeletextId, "Forward Teletext");
    forwardAllCheck_ = check(kForwardAllId, "Forward All");
    audioList_ = named(new QListWidget(EntryArea()), kAudioListId);
    audioList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pidEdit_ = edit(kPidEditId);
    addPid_ = button(kAddPidId, "Add");
    deletePids_ = button(kDeletePidsId, "Delete PIDs");
    clearList_ = button(kClearListId, "Clear List");
    sdtCheck_ = check(kSdtId, "SDT");
    nitCheck_ = check(kNitId, "NIT");
    tdtCheck_ = check(kTdtId, "TDT");
    catCheck_ = check(kCatId, "CAT");
    fullPmtCheck_ = check(kFullPmtId, "Full PMT");
    removeCaCheck_ = check(kRemoveCaDescriptorsId, "Remove CA Descriptors");
    addProgram_ = button(kAddProgramId, "Add Video Program");
    modifyProgram_ = button(kModifyProgramId, "Modify Video Program");
    deleteProgram_ = button(kDeleteProgramId, "Delete Video Program");
    deleteAll_ = button(kDeleteAllId, "Delete All Programs");

    // Room for six digits, one more than the largest port needs, plus 12 pixels for the frame and
    // margins.
    const int numberWidth = portEdit_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12;
    portEdit_->setFixedWidth(numberWidth);
    ttlEdit_->setFixedWidth(numberWidth);

    auto* layout = new QVBoxLayout(EntryArea());
    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel(QStringLiteral("Program ID"), EntryArea()), 0, 0);
    entry->addWidget(programIdEdit_, 0, 1);
    entry->addWidget(new QLabel(QStringLiteral("Destination"), EntryArea()), 1, 0);
    entry->addWidget(destination_, 1, 1);
    entry->addWidget(new QLabel(QStringLiteral(":"), EntryArea()), 1, 2);
    entry->addWidget(portEdit_, 1, 3);
    auto* ttlLabel = named(new QLabel(QStringLiteral("TTL"), EntryArea()), 1336);
    entry->addWidget(ttlLabel, 2, 2, Qt::AlignRight);
    entry->addWidget(ttlEdit_, 2, 3);
    entry->setColumnStretch(4, 1);
    layout->addLayout(entry);
    layout->addWidget(forwardTeletextCheck_);

    auto* audio = new QGroupBox(QStringLiteral("Audio"), EntryArea());
    auto* audioLayout = new QGridLayout(audio);
    audioLayout->addWidget(forwardAllCheck_, 0, 0, 1, 3);
    audioLayout->addWidget(audioList_, 1, 0, 1, 3);
    audioLayout->addWidget(new QLabel(QStringLiteral("PID"), audio), 2, 0);
    audioLayout->addWidget(pidEdit_, 2, 1);
    audioLayout->addWidget(addPid_, 2, 2);
    audioLayout->addWidget(deletePids_, 3, 2);
    audioLayout->addWidget(clearList_, 4, 2);
    audioList_->setMaximumHeight(audioList_->fontMetrics().height() * 6);
    layout->addWidget(audio);

    auto* tables = new QHBoxLayout;
    auto* si = new QGroupBox(QStringLiteral("SI Table Forwarding"), EntryArea());
    auto* siLayout = new QGridLayout(si);
    siLayout->addWidget(sdtCheck_, 0, 0);
    siLayout->addWidget(nitCheck_, 0, 1);
    siLayout->addWidget(tdtCheck_, 1, 0);
    siLayout->addWidget(catCheck_, 1, 1);
    tables->addWidget(si);
    auto* pmt = new QGroupBox(QStringLiteral("PMT"), EntryArea());
    auto* pmtLayout = new QVBoxLayout(pmt);
    pmtLayout->addWidget(fullPmtCheck_);
    pmtLayout->addWidget(removeCaCheck_);
    tables->addWidget(pmt);
    layout->addLayout(tables);
    for (QPushButton* programButton : {addProgram_, modifyProgram_, deleteProgram_}) layout->addWidget(programButton);
    layout->addStretch(1);
    layout->addWidget(deleteAll_);

    // Nothing is selected yet. From here on SetProgramSelected decides the state of these two
    // buttons.
    modifyProgram_->setEnabled(false);
    deleteProgram_->setEnabled(false);
    // Puts the members' initial values, port 0 and TTL 4 among them, into the controls, so that a
    // first TakeValues finds numbers to parse.
    ShowMembers();

    connect(addPid_, &QPushButton::clicked, this, &VideoProgramPage::OnAddPid);
    connect(deletePids_, &QPushButton::clicked, this, &VideoProgramPage::OnDeletePids);
    connect(clearList_, &QPushButton::clicked, this, &VideoProgramPage::OnClearList);
    // The check boxes are connected through clicked, not toggled: setChecked does not emit
    // clicked, so ShowMembers can set the boxes without running the interlock handlers again.
    connect(forwardAllCheck_, &QCheckBox::clicked, this, &VideoProgramPage::OnForwardAllAudio);
    connect(forwardTeletextCheck_, &QCheckBox::clicked, this, &VideoProgramPage::OnForwardTeletext);
    connect(fullPmtCheck_, &QCheckBox::clicked, this, &VideoProgramPage::OnFullPmt);
    connect(addProgram_, &QPushButton::clicked, this, &VideoProgramPage::OnAddProgram);
    connect(modifyProgram_, &QPushButton::clicked, this, &VideoProgramPage::OnModifyProgram);
    connect(deleteProgram_, &QPushButton::clicked, this, &VideoProgramPage::OnDeleteProgram);
    connect(deleteAll_, &QPushButton::clicked, this, &VideoProgramPage::OnDeleteAllPrograms);
    connect(destination_, &ui::IpAddressEdit::fieldChanged, this, &VideoProgramPage::OnDestinationIpChanged);
    WhenOperatorLeaves(*portEdit_, [this] { OnPortKillFocus(); });

    // Enter walks through the entry in typing order: number, address, port, TTL, then the Add
    // button. Enter on that button adds the program and returns to the number with its text
    // selected, so the next number can be typed over it while destination and TTL stay for a
    // series of programs.
    EnterMovesFocus(programIdEdit_, destination_);
    EnterMovesFocus(destination_, portEdit_);
    EnterMovesFocus(portEdit_, ttlEdit_);
    EnterMovesFocus(ttlEdit_, addProgram_);
    EnterRuns(addProgram_, [this] {
        OnAddProgram();
        programIdEdit_->setFocus(Qt::TabFocusReason);
        programIdEdit_->selectAll();
    });
    EnterRuns(pidEdit_, [this] { OnAddPid(); });
    EnterRuns(addPid_, [this] { OnAddPid(); });
    EnterDoesNothing({modifyProgram_, deleteProgram_, tdtCheck_, catCheck_, removeCaCheck_, forwardAllCheck_,
                      forwardTeletextCheck_, fullPmtCheck_, deletePids_, clearList_, audioList_, sdtCheck_, nitCheck_,
                      ttlLabel, deleteAll_});
}

VideoProgramPage::~VideoProgramPage()
{
    // Hiding the page on its way out takes the focus from an address field, which reports a
    // change: nothing of this page may answer it any more.
    destination_->disconnect(this);
}

// --- the controls and the values -------------------------------------------------------------------

std::array<int*, 8> VideoProgramPage::Flags()
{
    // The order is a contract: TakeValues and ShowMembers pair these members by index with their
    // own arrays of check boxes. A flag added or moved here must be added or moved in both, or a
    // box would drive the wrong member.
    return {&forwardAllAudio, &forwardCat, &forwardNit, &fullPmt, &removeCaDescriptors, &forwardSdt, &forwardTdt,
            &forwardTeletext};
}

// Port and TTL are parsed before any member is assigned, so a refusal leaves all members at their
// former values and puts the cursor into the field at fault. Callers must stop on false. Only the
// form of the numbers is checked here: a TTL of 300 is taken and is refused later by CheckProgram.
bool VideoProgramPage::TakeValues()
{
    const auto refuse = [this](QLineEdit* field, const char* prompt) {
        Inform(prompt, Caption().toStdString(), ui::Icon::Warning);
        field->setFocus();
        field->selectAll();
        return false;
    };
    const std::optional<uint32_t> port = ParseInteger<uint32_t>(portEdit_->text());
    if (!port) return refuse(portEdit_, "Please enter a positive integer.");
    const std::optional<int16_t> typedTtl = ParseInteger<int16_t>(ttlEdit_->text());
    if (!typedTtl) return refuse(ttlEdit_, "Please enter an integer.");
    programIdText = programIdEdit_->text().toStdString();
    pidText = pidEdit_->text().toStdString();
    destinationPort = *port;
    ttl = *typedTtl;
    const std::array<QCheckBox*, 8> checks = {forwardAllCheck_, catCheck_,   nitCheck_,   fullPmtCheck_,
                                              removeCaCheck_,   sdtCheck_,   tdtCheck_,   forwardTeletextCheck_};
    const std::array<int*, 8> flags = Flags();
    for (size_t flag = 0; flag < flags.size(); ++flag) *flags[flag] = checks[flag]->isChecked() ? 1 : 0;
    return true;
}

// Overwrites the number, PID, port, TTL and check boxes with the members, so whatever was typed
// there and not taken is lost. Handlers that must keep the operator's typing therefore call
// TakeValues first. The address and the audio list are not touched.
void VideoProgramPage::ShowMembers()
{
    programIdEdit_->setText(QString::fromStdString(programIdText));
    pidEdit_->setText(QString::fromStdString(pidText));
    portEdit_->setText(QString::number(destinationPort));
    ttlEdit_->setText(QString::number(ttl));
    const std::array<QCheckBox*, 8> checks = {forwardAllCheck_, catCheck_,   nitCheck_,   fullPmtCheck_,
                                              removeCaCheck_,   sdtCheck_,   tdtCheck_,   forwardTeletextCheck_};
    const std::array<int*, 8> flags = Flags();
    for (size_t flag = 0; flag < flags.size(); ++flag) checks[flag]->setChecked(*flags[flag] != 0);
}

// Modify and Delete are left out because they depend on a selection and are switched by
// SetProgramSelected.
void VideoProgramPage::SetEntryEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             programIdEdit_, destination_, portEdit_, pidEdit_, addPid_, deletePids_, clearList_, audioList_,
             forwardAllCheck_, catCheck_, nitCheck_, tdtCheck_, sdtCheck_, fullPmtCheck_, removeCaCheck_,
             forwardTeletextCheck_, addProgram_, deleteAll_})
        control->setEnabled(enabled);
}

void VideoProgramPage::SetProgramSelected(bool selected)
{
    deleteProgram_->setEnabled(selected);
    modifyProgram_->setEnabled(selected);
}

// --- the audio list and the interlocks ------------------------------------------------------------------

void VideoProgramPage::OnAddPid()
{
    // The values are taken even though only the PID is needed, because ShowMembers at the end
    // rewrites the other fields too. An empty PID field is ignored without a message.
    if (!TakeValues() || pidText.empty()) return;
    int listSize = 0;
    {
        // The lock lives only in this block. The message boxes below wait for the operator and
        // must not hold up other users of the device values.
        auto lock = device->LockValues();
        listSize = device->GetParam(SIZE_VPROGRAM_PID_LIST, false)->AsShort();
    }
    // A full list or an invalid PID returns at once and leaves the typed text for correction. A
    // PID already listed or just added falls through to the code that empties the field for the
    // next one.
    switch (AddListedPid(*audioList_, listSize, pidText)) {
        case ListedPid::ListFull:
            Inform("Unable to add PID -- Audio PID Table Full", "PID Table Full", ui::Icon::Error);
            return;
        case ListedPid::Invalid: Inform("Invalid PID value", "Error", ui::Icon::Error); return;
        case ListedPid::AlreadyListed: Inform("PID is already there!", "PID Exists", ui::Icon::Error); break;
        // A chosen list and "Forward All" exclude each other, so the first PID added ends
        // forwarding everything. A duplicate changes nothing and leaves the flag alone.
        case ListedPid::Added: forwardAllAudio = 0; break;
    }
    pidText.clear();
    pidEdit_->setFocus();
    ShowMembers();
    pidEdit_->selectAll();
}

void VideoProgramPage::OnDeletePids()
{
    if (!RemoveSelectedPids(*audioList_)) Inform("No PIDS are selected!", "ERROR");
}

void VideoProgramPage::OnClearList()
{
    // Only the list: what is typed into the other fields and not yet taken stays.
    audioList_->clear();
}

// Keeps two rules: with all audio forwarded the list is empty, and a full PMT requires all audio.
// Switching the box on therefore clears the list, and switching it off also drops "Full PMT".
void VideoProgramPage::OnForwardAllAudio()
{
    if (!TakeValues()) return;
    if (forwardAllAudio)
        audioList_->clear();
    else
        fullPmt = 0;
    ShowMembers();
}

void VideoProgramPage::OnForwardTeletext()
{
    if (!TakeValues()) return;
    // A full PMT also requires teletext, so giving up teletext gives up the full PMT. Switching
    // teletext on has no side effect.
    if (!forwardTeletext) fullPmt = 0;
    ShowMembers();
}

void VideoProgramPage::OnFullPmt()
{
    if (!TakeValues()) return;
    // The question appears only if something would change. With all audio already on but teletext
    // off it is asked; with both on, the full PMT is accepted silently. Switching "Full PMT" off
    // leaves audio and teletext as they are.
    if (fullPmt && (!forwardAllAudio || !forwardTeletext)) {
        if (Ask("Forwarding a full PMT negates any selected audio PIDs,\nand turns on all audio and telext PIDs.\n\nIs "
                "this your intention?",
                "WARNING")) {
            forwardAllAudio = 1;
            forwardTeletext = 1;
            audioList_->clear();
        } else {
            // The click has already checked the box; resetting the member lets ShowMembers uncheck
            // it again.
            fullPmt = 0;
        }
    }
    ShowMembers();
}

// --- the destination ----------------------------------------------------------------------------------

void VideoProgramPage::OnDestinationIpChanged()
{
    // Runs while the address is still being typed, so a wholly blank address is passed over. It
    // only informs; the entry itself is judged in ValidateDestination when the program is added or
    // modified.
    if (!destination_->IsBlank() && FirstAddressField(*destination_) == 0)
        Inform("IP Address can not start with 0", "Error", ui::Icon::Error);
}

void VideoProgramPage::OnPortKillFocus()
{
    // Tells the operator as soon as the port field is left, but keeps the number as typed. Values
    // such as 0 or 70000 parse as unsigned integers in TakeValues, so the range has to be tested
    // here.
    if (!TakeValues()) return;
    if (destinationPort < 1 || destinationPort > 65535) Inform("Forward port must be 1-65535", "Error", ui::Icon::Error);
    ShowMembers();
}

// Uses destinationPort, so TakeValues must have run before; CheckProgram sees to that. A null
// refusal means that the address and port are accepted.
bool VideoProgramPage::ValidateDestination()
{
    // An address with a blank field has no message of its own: the caller's "not valid" says it.
    if (destination_->IsPartlyFilled()) return false;
    const char* refusal = DestinationRefusal(*destination_, destinationPort);
    if (refusal) Inform(refusal, "Error", ui::Icon::Error);
    return !refusal;
}

// --- adding and modifying ----------------------------------------------------------------------------------

bool VideoProgramPage::CheckProgram(ProgramStep step, Entry& entry)
{
    // Taking the values comes first because the checks below read the members. Refusals and
    // questions are mixed in a fixed order, the first failure ends the check, and entry is filled
    // only when everything has passed.
    if (!TakeValues()) return false;
    if (step == ProgramStep::Modify && selectedProgram < 0) {
        Inform("No existing program has been selected!", "ERROR");
        return false;
    }
    if (destination_->IsBlank()) {
        Inform("The destination IP can not be blank!", "ERROR");
        return false;
    }
    // Modify writes into the row it already has, so only Add needs a free one.
    if (step == ProgramStep::Add && programtable::TableFull(*device)) {
        Inform("Unable to add Program -- Program Table Full", "Program Table Full", ui::Icon::Error);
        return false;
    }
    // Leading digits are enough: "12ab" is program 12. Empty text or text without a number gives 0
    // and is refused below along with negative and oversized numbers.
    const int64_t number = ScanDecimal(programIdText);
    if (number < 1 || number > programtable::kMaxProgramNumber) {
        Inform("The program number must be between 1 and 65535", "Invalid Program Number", ui::Icon::Error);
        return false;
    }
    if (!forwardAllAudio && audioList_->count() == 0 &&
        !Ask("This program will have no audio.\n\nIs this your intention?", "WARNING"))
        return false;
    if (!ValidateDestination()) {
        Inform("The program destination is not valid!", "ERROR");
        return false;
    }
    if (destinationPort < kLowestFreePort && !Ask(kLowPortQuestion, "Caution")) return false;
    if (ttl < 1 || ttl > 255) {
        Inform("The TTL value must be 1-255!", "ERROR");
        return false;
    }
    // The cast cannot lose anything, since the range check above has bounded the number.
    entry.number = static_cast<int>(number);
    entry.address = AddressText(*destination_);
    return true;
}

// Walks the operator's list, not the row's, so that the index of a match also finds the list item
// whose text goes into the message. The first match ends the search. With an empty list, as under
// "Forward All", the result is false.
bool VideoProgramPage::PidSentThere(const std::vector<int32_t>& rowPids)
{
    const std::vector<int32_t> listed = ListedPids(*audioList_);
    for (size_t item = 0; item < listed.size(); ++item) {
        if (std::find(rowPids.begin(), rowPids.end(), listed[item]) == rowPids.end()) continue;
        Inform("PID " + audioList_->item(static_cast<int>(item))->text().toStdString() +
                   " is already being sent to the same destination in an existing program!",
               "ERROR", ui::Icon::Error);
        return true;
    }
    return false;
}

// Reads the table once from top to bottom. target starts as the free row for Add or the edited row
// for Modify, and moves when the operator agrees to replace another row. Any return of -1 means
// that the caller must not stage anything.
int VideoProgramPage::ScanRows(ProgramStep step, const Entry& entry, int target)
{
    const bool add = step == ProgramStep::Add;
    const std::vector<int32_t> listed = ListedPids(*audioList_);
    // Each of these limits its question to one per scan: a program already sent to five
    // destinations raises the question at the first of them, not five times.
    bool askedMoreDestinations = false;
    bool askedAnotherProgram = false;
    int dataRow = -1;
    for (int row = 0; row < programListSize; ++row) {
        // The row being modified would always collide with itself. For Add the starting target is
        // a free row, which matches no kind below and drops to the default.
        if (!add && row == target) continue;
        const programtable::PendingRow read = programtable::ReadPendingRow(*device, row, pidListSize);
        const bool sameNumber = read.number == entry.number;
        const bool sameDestination = read.destinationIp == entry.address &&
                                     read.destinationPort == static_cast<uint16_t>(destinationPort);
        switch (static_cast<VProgramType>(read.kind)) {
            case VProgramType::VideoStream:
                // An exact duplicate of number and destination. Modify would leave two identical
                // rows, so it refuses; Add can turn the request into a replacement of this row.
                if (sameNumber && sameDestination) {
                    if (!add) {
                        Inform("This program is already being sent to this destination!", "ERROR");
                        return -1;
                    }
                    if (!Ask("This program is already being sent to this destination!\n\nDo you wish to replace the "
                             "existing entry?",
                             "WARNING"))
                        return -1;
                    target = row;
                } else if (sameNumber && !askedMoreDestinations) {
                    // The same program to a further destination is legitimate, so a Yes keeps the
                    // target and the scan goes on.
                    askedMoreDestinations = true;
                    if (!Ask("This program is already being sent to 1 or more destinations!\n\nDo you wish to send it "
                             "to an additional destination?",
                             "WARNING"))
                        return -1;
                } else if (!sameNumber && sameDestination && !askedAnotherProgram) {
                    // Another program already uses this address and port. Add offers to replace
                    // that program and takes its row as the target; Modify already has its row, so
                    // it asks only whether both may share the destination.
                    askedAnotherProgram = true;
                    if (add) {
                        std::string storedNumber;
                        {
                            // The number is copied out as text so that the lock is gone before the
                            // question is shown.
                            auto lock = device->LockValues();
                            storedNumber = device->GetTableValue(VPROGRAM_NUMBER, row, true)->Text();
                        }
                        if (!Ask("Program " + storedNumber +
                                     " is already being sent to this destination!\n\nDo you wish to replace it with "
                                     "Program " +
                                     std::to_string(entry.number) + "?",
                                 "WARNING"))
                            return -1;
                        target = row;
                    } else if (!Ask("There is already another program being sent to this destination!\n\nDo you wish "
                                    "to send this program to the same destination?",
                                    "WARNING")) {
                        return -1;
                    }
                }
                if (sameDestination && PidSentThere(read.pids)) return -1;
                break;
            case VProgramType::DataStream:
                // A data program matters only through its number, wherever it is sent. Modify
                // refuses the clash. Add asks once and remembers the first such row, which is
                // applied after the loop, when the remaining rows have been compared as well.
                if (!sameNumber) break;
                if (!add) {
                    Inform("This program number already appears as a data program in your selected list!", "ERROR");
                    return -1;
                }
                if (dataRow >= 0) break;
                if (!Ask("This program number already appears as a data program in your selected list!\n\nDo you wish "
                         "to replace the existing entry?",
                         "WARNING"))
                    return -1;
                dataRow = row;
                break;
            case VProgramType::GenericPid:
                // Shares the flag with the video case, so one Yes about a shared destination
                // covers both kinds of row.
                if (askedAnotherProgram || !sameDestination) break;
                askedAnotherProgram = true;
                if (!Ask("This destination multicast is already programmed to receive data!\n\nDo you still wish to "
                         "send this program to the same place?",
                         "WARNING"))
                    return -1;
                if (PidSentThere(read.pids)) return -1;
                break;
            case VProgramType::GenericMpe:
                // In a row of this kind the number is a PID, so it is looked up in the audio list
                // instead of being compared with the program number, and the destination plays no
                // part.
                if (std::find(listed.begin(), listed.end(), read.number) == listed.end()) break;
                Inform("One of the audio pids has already been configured as an MPE PID!\n\nPlease remove the MPE PID "
                       "or remove the audio PID from this program before proceeding.",
                       kProgramCaption);
                return -1;
            default: break;
        }
    }
    // The MPE program of the same number becomes the video program.
    if (dataRow >= 0 && target >= 0) target = dataRow;
    return target;
}

// One lock covers the whole row, so nobody else who takes it sees a half-written program. The
// type, number, destination, TTL, PID columns and flags are all written, because the row may have
// held another program or another kind before.
void VideoProgramPage::StageProgram(int row, const Entry& entry)
{
    const std::vector<int32_t> listed = ListedPids(*audioList_);
    auto lock = device->LockValues();
    device->SetTableValue(VPROGRAM_TYPE, row, std::to_string(static_cast<int>(VProgramType::VideoStream)));
    device->SetTableValue(VPROGRAM_NUMBER, row, std::to_string(entry.number));
    device->SetTableValue(VPROGRAM_DESTINATION_IP, row, entry.address);
    device->SetTableValue(VPROGRAM_DESTINATION_PORT, row, std::to_string(destinationPort));
    device->SetTableValue(VPROGRAM_DESTINATION_TTL, row, std::to_string(ttl));
    int column = 0;
    // Listed PIDs fill the columns from 0 and the rest get the empty marker, which erases
    // leftovers of the row's former list. With 3 PIDs and a pidListSize of 8, columns 0 to 2 hold
    // PIDs and 3 to 7 the marker. PIDs beyond pidListSize are not stored.
    for (; column < static_cast<int>(listed.size()) && column < pidListSize; ++column)
        device->SetSubTableValue(VPROGRAM_PID, row, column, std::to_string(listed[static_cast<size_t>(column)]));
    for (; column < pidListSize; ++column)
        device->SetSubTableValue(VPROGRAM_PID, row, column, std::to_string(programtable::kEmptyPid));
    device->SetTableValue(VPROGRAM_ALL_AUDIO_FLAG, row, Flag(forwardAllAudio));
    device->SetTableValue(VPROGRAM_TELETEXT_FLAG, row, Flag(forwardTeletext));
    device->SetTableValue(VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, row, Flag(removeCaDescriptors));
    device->SetTableValue(VPROGRAM_PMT_FLAG, row, Flag(fullPmt));
    device->SetTableValue(VPROGRAM_SDT_FLAG, row, Flag(forwardSdt));
    device->SetTableValue(VPROGRAM_NIT_FLAG, row, Flag(forwardNit));
    device->SetTableValue(VPROGRAM_CAT_FLAG, row, Flag(forwardCat));
    device->SetTableValue(VPROGRAM_TDT_FLAG, row, Flag(forwardTdt));
}

void VideoProgramPage::OnAddProgram()
{
    Entry entry;
    if (!CheckProgram(ProgramStep::Add, entry)) return;
    // The first free row is only a proposal; ScanRows may return the row of a program to be
    // replaced instead.
    const int target = ScanRows(ProgramStep::Add, entry, programtable::FirstFreeRow(*device, programListSize));
    if (target >= 0) {
        StageProgram(target, entry);
        MarkChanged();
        // Selection counts positions in the displayed list, not table rows, so the row is
        // converted using the current filter: showAll and this page's kind.
        selectedProgram = programtable::PositionOfRow(*device, target, showAll, static_cast<int>(kind));
    }
    programIdEdit_->setFocus();
    ShowMembers();
}

void VideoProgramPage::OnModifyProgram()
{
    Entry entry;
    if (!CheckProgram(ProgramStep::Modify, entry)) return;
    // The reverse conversion, from list position to table row. A position without a row gives a
    // negative number, and then nothing is compared or written.
    const int row = RowOfPosition(selectedProgram);
    if (row >= 0 && ScanRows(ProgramStep::Modify, entry, row) >= 0) {
        StageProgram(row, entry);
        MarkChanged();
    }
    ShowMembers();
}

// --- loading and deleting -----------------------------------------------------------------------------------

void VideoProgramPage::LoadProgram(int n)
{
    // Clearing comes before the lookup, so a position without a row shows an empty number, no
    // flags and no PIDs, while address, port and TTL keep their previous values.
    programIdText.clear();
    pidText.clear();
    for (int* flag : Flags()) *flag = 0;
    audioList_->clear();
    const int row = RowOfPosition(n);
    if (row >= 0) {
        std::string address;
        {
            auto lock = device->LockValues();
            const auto cell = [this, row](int id) { return device->GetTableValue(id, row, true); };
            programIdText = cell(VPROGRAM_NUMBER)->Text();
            address = cell(VPROGRAM_DESTINATION_IP)->Text();
            // The cast turns a port that was read as a negative 16-bit number back into its
            // unsigned value: -15536 becomes 50000. Without it, such a value would become a huge
            // number in the 32-bit member.
            destinationPort = static_cast<uint16_t>(cell(VPROGRAM_DESTINATION_PORT)->AsShort());
            ttl = cell(VPROGRAM_DESTINATION_TTL)->AsShort();
            forwardAllAudio = cell(VPROGRAM_ALL_AUDIO_FLAG)->AsBool();
            forwardTeletext = cell(VPROGRAM_TELETEXT_FLAG)->AsBool();
            removeCaDescriptors = cell(VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG)->AsBool();
            fullPmt = cell(VPROGRAM_PMT_FLAG)->AsBool();
            forwardSdt = cell(VPROGRAM_SDT_FLAG)->AsBool();
            forwardNit = cell(VPROGRAM_NIT_FLAG)->AsBool();
            forwardCat = cell(VPROGRAM_CAT_FLAG)->AsBool();
            forwardTdt = cell(VPROGRAM_TDT_FLAG)->AsBool();
        }
        ShowStoredAddress(*destination_, address);
        // With all audio forwarded the list stays empty, as the interlocks demand. Otherwise the
        // unused columns, which StageProgram filled with the empty marker, are skipped.
        if (!forwardAllAudio) {
            const programtable::PendingRow read = programtable::ReadPendingRow(*device, row, pidListSize);
            for (int32_t pid : read.pids)
                if (pid != programtable::kEmptyPid) AppendPid(*audioList_, pid);
        }
    }
    sheet->SetSelectedProgram(-1);
    ShowMembers();
}

bool VideoProgramPage::TakeOverGuideRow(int row)
{
    {
        auto lock = device->LockValues();
        programIdText = device->GetTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, row, false)->Text();
    }
    pidText.clear();
    // Flags from the entry shown before must not carry over, so all are reset before audio and
    // teletext are switched on. Port and TTL are left as they are, and nothing is staged until the
    // operator adds the program.
    for (int* flag : Flags()) *flag = 0;
    forwardAllAudio = 1;
    forwardTeletext = 1;
    audioList_->clear();
    ShowMembers();
    return true;
}

void VideoProgramPage::OnDeleteProgram()
{
    // When nothing was deleted, the entry stays on the page as it is.
    if (!DeleteSelectedEntry()) return;
    ClearEntry();
}

void VideoProgramPage::OnDeleteAllPrograms()
{
    DeleteEveryEntry();
    ClearEntry();
}

// Returns the page to the state without a selection. The TTL is deliberately absent from the
// resets and keeps its last value, while the port goes back to 0 and must be typed again.
void VideoProgramPage::ClearEntry()
{
    programIdText.clear();
    pidText.clear();
    destination_->Clear();
    destinationPort = 0;
    for (int* flag : Flags()) *flag = 0;
    audioList_->clear();
    programIdEdit_->setFocus();
    // Releases the button's pressed look before the next call disables it.
    deleteProgram_->setDown(false);
    SetProgramSelected(false);
    selectedProgram = -1;
    ShowMembers();
}
