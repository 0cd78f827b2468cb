/*
 * Lets an operator edit a receiver's program table and stream destination as staged values, then
 * send or drop them together. SetDevice has to come first, because the handlers that stage
 * something return at once without a device. A handler checks what was typed, writes it to the
 * device as a pending value and raises the shared changed flag; OnApply uploads what is pending,
 * and reject discards it after a question. The program list is drawn from the pending table with
 * free rows left out, so code that starts from a list item finds its table row by program number,
 * not by position.
 */
#include "content/ProgramConfigDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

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

// The largest 13-bit number. OnShowProgramInfo puts it in the slots that do not apply to a stream
// type and leaves out a line that holds it.
constexpr uint16_t kNoPid = 8191;
const char* const kLowPortQuestion =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
const char* const kPortRange = "Forward port must be 1-65535";
const char* const kNoneSelected = "No Programs are selected!";

// Callers rule out a partly filled address first, since a blank field could not be told from a
// typed 0 in the resulting text.
QString AddressText(const ui::IpAddressEdit& edit)
{
    std::array<uint8_t, 4> bytes{};
    edit.GetAddress(bytes);
    return QString::fromStdString(FormatText("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]));
}

uint8_t FirstByte(const ui::IpAddressEdit& edit)
{
    std::array<uint8_t, 4> bytes{};
    edit.GetAddress(bytes);
    return bytes[0];
}

// Text that does not scan as an address empties the field, so an address shown earlier can not
// pass for the stored one.
void SetStoredAddress(ui::IpAddressEdit& edit, const std::string& text)
{
    if (const std::optional<uint32_t> address = ScanStoredAddress(text))
        edit.SetAddress(*address);
    else
        edit.Clear();
}

// A port field's text as a number; nothing for an empty text or one beyond 32 bits (the field takes
// only digits).
std::optional<uint32_t> PortNumber(const QLineEdit& field)
{
    const std::string text = field.text().toStdString();
    uint32_t value = 0;
    // The field takes ten digits, more than 32 bits can hold: 4294967296 ends in an error and
    // gives nothing, while 70000 parses and is left to the caller's range check.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || stop != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A missing number and one out of range both give false, so callers need no separate test for an
// empty field.
bool IsPort(std::optional<uint32_t> port) { return port && *port >= 1 && *port <= 65535; }

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then click
    // one. keyPressEvent decides what Enter does here.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* PortField(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::IdName(id));
    // The pattern keeps out signs, spaces and letters but not wrong values: an empty text, 0 and
    // 70000 are all accepted while typing and refused by the later checks. The validator belongs
    // to the field and is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), edit));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return edit;
}

// The widths are in column order, and the first is only a lower bound. With 70, 110 and 70 the
// columns sum to at least 250, which makes the list at least 274 wide, so its columns fit without
// scrolling sideways.
QTreeWidget* ReportList(QWidget* parent, int id, const QStringList& columns, const std::vector<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(ui::IdName(id));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    // The number column holds the widest number whole.
    const int numberWidth = list->fontMetrics().horizontalAdvance(QStringLiteral("65535 (0xffff)")) + 40;
    int total = 0;
    for (size_t column = 0; column < widths.size(); ++column) {
        const int width = column == 0 ? std::max(widths[column], numberWidth) : widths[column];
        list->setColumnWidth(static_cast<int>(column), width);
        total += width;
    }
    list->setMinimumWidth(total + 24);
    return list;
}

}  // namespace

// Builds the widgets and connects them but loads no values: device stays null until SetDevice
// runs. The widgets have Qt parents within the dialog, which delete them, so the member pointers
// own nothing.
CProgramConfigDialog::CProgramConfigDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Program Selection"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;

    auto* programGroup = new QGroupBox(QStringLiteral("Program"), this);
    auto* programLayout = new QVBoxLayout(programGroup);
    auto* addGroup = new QGroupBox(QStringLiteral("Add Program"), programGroup);
    auto* addGrid = new QGridLayout(addGroup);
    programEdit_ = new QLineEdit(addGroup);
    programEdit_->setObjectName(ui::IdName(kProgramEdit));
    destinationAddress_ = new ui::IpAddressEdit(addGroup);
    destinationAddress_->setObjectName(ui::IdName(kDestinationAddress));
    destinationPort_ = PortField(addGroup, kDestinationPort);
    addVideoButton_ = Button(addGroup, kAddVideoButton, "Add Video Program");
    addDataButton_ = Button(addGroup, kAddDataButton, "Add Data Program");
    addGrid->addWidget(new QLabel(QStringLiteral("Program ID"), addGroup), 0, 0);
    addGrid->addWidget(programEdit_, 0, 1);
    addGrid->addWidget(new QLabel(QStringLiteral("Destination"), addGroup), 1, 0);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->addWidget(destinationAddress_);
    destinationRow->addWidget(new QLabel(QStringLiteral(":"), addGroup));
    destinationRow->addWidget(destinationPort_);
    addGrid->addLayout(destinationRow, 1, 1);
    auto* addButtons = new QHBoxLayout;
    addButtons->addWidget(addVideoButton_);
    addButtons->addWidget(addDataButton_);
    addGrid->addLayout(addButtons, 2, 0, 1, 2);
    programLayout->addWidget(addGroup);
    auto* deleteRow = new QHBoxLayout;
    deleteButton_ = Button(programGroup, kDeleteButton, "Delete");
    deleteAllButton_ = Button(programGroup, kDeleteAllButton, "Delete All Programs");
    deleteRow->addWidget(deleteButton_);
    deleteRow->addWidget(deleteAllButton_);
    deleteRow->addStretch();
    programLayout->addLayout(deleteRow);
    left->addWidget(programGroup);

    auto* streamGroup = new QGroupBox(QStringLiteral("Transport Stream"), this);
    auto* streamGrid = new QGridLayout(streamGroup);
    passAllCheck_ = new QCheckBox(QStringLiteral("Pass All"), streamGroup);
    passAllCheck_->setObjectName(ui::IdName(kPassAllCheck));
    nullsCheck_ = new QCheckBox(QStringLiteral("+NULLS"), streamGroup);
    nullsCheck_->setObjectName(ui::IdName(kNullsCheck));
    streamAddress_ = new ui::IpAddressEdit(streamGroup);
    streamAddress_->setObjectName(ui::IdName(kStreamAddress));
    streamPort_ = PortField(streamGroup, kStreamPort);
    auto* checks = new QHBoxLayout;
    checks->addWidget(passAllCheck_);
    checks->addWidget(nullsCheck_);
    checks->addStretch();
    streamGrid->addLayout(checks, 0, 0, 1, 2);
    streamGrid->addWidget(new QLabel(QStringLiteral("Destination"), streamGroup), 1, 0);
    auto* streamRow = new QHBoxLayout;
    streamRow->addWidget(streamAddress_);
    streamRow->addWidget(new QLabel(QStringLiteral(":"), streamGroup));
    streamRow->addWidget(streamPort_);
    streamGrid->addLayout(streamRow, 1, 1);
    left->addWidget(streamGroup);
    left->addStretch();
    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    left->addWidget(buttons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    programList_ = ReportList(this, kProgramList, {QStringLiteral("Prog ID"), QStringLiteral("Dest IP"),
                                                   QStringLiteral("Dest Port")},
                              {70, 110, 70});
    // OnDelete handles several selected rows at once, while OnShowProgramInfo takes the topmost
    // one.
    programList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    programList_->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(programList_, 1);
    right->addWidget(new QLabel(QStringLiteral("Right Click For Item Menu"), this));
    guideList_ = ReportList(this, kGuideList, {QStringLiteral("Prog ID"), QStringLiteral("Program Name")}, {70, 180});
    guideList_->setSelectionMode(QAbstractItemView::SingleSelection);
    right->addWidget(guideList_, 1);
    layout->addLayout(right, 1);

    itemMenu_ = new QMenu(this);
    itemMenu_->setObjectName(ui::IdName(kItemMenu));
    connect(itemMenu_->addAction(QStringLiteral("Show Program Info")), &QAction::triggered, this,
            &CProgramConfigDialog::OnShowProgramInfo);
    connect(itemMenu_->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &CProgramConfigDialog::OnMenuDelete);

    connect(addVideoButton_, &QPushButton::clicked, this, &CProgramConfigDialog::OnAddVideoProgram);
    connect(addDataButton_, &QPushButton::clicked, this, &CProgramConfigDialog::OnAddDataProgram);
    connect(deleteButton_, &QPushButton::clicked, this, &CProgramConfigDialog::OnDelete);
    connect(deleteAllButton_, &QPushButton::clicked, this, &CProgramConfigDialog::OnDeleteAll);
    // The clicked signal comes from the operator's action and not from setChecked, so SetDevice
    // can load both check boxes without staging a change. With toggled it would stage one.
    connect(passAllCheck_, &QCheckBox::clicked, this, &CProgramConfigDialog::OnPassAll);
    connect(nullsCheck_, &QCheckBox::clicked, this, &CProgramConfigDialog::OnNulls);
    connect(streamAddress_, &ui::IpAddressEdit::fieldChanged, this, &CProgramConfigDialog::OnForwardAddressChanged);
    connect(destinationAddress_, &ui::IpAddressEdit::fieldChanged, this,
            &CProgramConfigDialog::OnDestinationAddressChanged);
    connect(programList_, &QTreeWidget::customContextMenuRequested, this, &CProgramConfigDialog::OnListRightClick);
    connect(guideList_, &QTreeWidget::itemClicked, this, &CProgramConfigDialog::OnGuideClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &CProgramConfigDialog::OnApply);
    // The port checks depend on why the focus was lost, which only the focus event tells, so they
    // hang on an event filter and not on a signal of the field.
    streamPort_->installEventFilter(this);
    destinationPort_->installEventFilter(this);
    ui::KeepTitleVisible(*this);
}

// A dialog destroyed while it shows hides on the way out, and the field that loses the focus then
// reports its change: by then this dialog is gone, so its fields no longer reach it.
CProgramConfigDialog::~CProgramConfigDialog()
{
    streamAddress_->disconnect(this);
    destinationAddress_->disconnect(this);
    streamPort_->removeEventFilter(this);
    destinationPort_->removeEventFilter(this);
}

// Starts each run from a clean state. A null receiver is accepted: both sizes become 0, the lists
// end up empty and the stream controls are disabled.
void CProgramConfigDialog::SetDevice(ReceiverDevice* receiver)
{
    ui::WaitCursor wait;
    device = receiver;
    // This has to come before the sizes and cells are read below, so that both lists show the
    // refreshed information.
    if (device) ui::RunBeside(device, [this] { device->RefreshProgramInfo(); });
    changed = false;
    // A negative size is taken as 0, which keeps the row loops from running and makes
    // ProgramTableFull report a full table (0 used rows is not less than 0).
    programListSize = device ? std::max(0, CurrentShort(*device, SIZE_VPROGRAM_LIST)) : 0;
    guideSize = device ? std::max(0, CurrentShort(*device, SIZE_PROGRAM_GUIDE)) : 0;
    bool passAll = false;
    if (device) {
        SetStoredAddress(*streamAddress_, CurrentText(*device, STREAM_DESTINATION_IP).value_or(""));
        auto lock = device->LockValues();
        streamPort_->setText(QString::number(static_cast<uint32_t>(device->GetParam(STREAM_DESTINATION_PORT, false)->AsLong())));
        nullsCheck_->setChecked(device->GetParam(FORWARD_NULLS_FLAG, false)->AsBool());
        passAll = device->GetParam(FORWARD_ALL_FLAG, false)->AsBool();
    }
    // eventFilter takes the modified flag as the sign that the operator typed something, so a
    // loaded port must not carry it.
    streamPort_->setModified(false);
    passAllCheck_->setChecked(passAll);
    EnableControls(passAll);
    menuItem = 0;
    programEdit_->clear();
    destinationAddress_->Clear();
    destinationPort_->setText(QStringLiteral("0"));
    destinationPort_->setModified(false);
    FillGuideList();
    FillProgramList();
}

// The two groups are always in opposite states. The guide list and the Pass All box are in neither
// group, so the operator can always switch back.
void CProgramConfigDialog::EnableControls(bool passAll)
{
    for (QWidget* control : std::initializer_list<QWidget*>{nullsCheck_, streamAddress_, streamPort_})
        control->setEnabled(passAll);
    for (QWidget* control : std::initializer_list<QWidget*>{programList_, programEdit_, destinationAddress_, destinationPort_,
                                                            addVideoButton_, addDataButton_, deleteButton_,
                                                            deleteAllButton_})
        control->setEnabled(!passAll);
}

// Reads the pending rows, so programs added or deleted since the last Apply show up correctly.
// Free rows are skipped: a table holding 5, 0, 7 gives two items, and program 7 is item 1 but
// table row 2.
void CProgramConfigDialog::FillProgramList()
{
    programList_->clear();
    if (!device) return;
    const bool hasPorts = device->HasParam(VPROGRAM_DESTINATION_PORT);
    for (int row = 0; row < programListSize; ++row) {
        const uint16_t number = CellNumber(*device, VPROGRAM_NUMBER, row, true);
        if (number == 0) continue;
        QStringList columns{QString::fromStdString(NumberWithHex(number))};
        // Without a port parameter the port counts as 0, so the row is listed as "Data" in the
        // address column and its port column stays empty.
        const uint16_t port = hasPorts ? CellNumber(*device, VPROGRAM_DESTINATION_PORT, row, true) : 0;
        if (port != 0)
            columns << QString::fromStdString(CellText(*device, VPROGRAM_DESTINATION_IP, row, true)) << QString::number(port);
        else
            columns << QStringLiteral("Data");
        programList_->addTopLevelItem(new QTreeWidgetItem(columns));
    }
}

// Reads the current values and not the pending ones, because nothing in this dialog edits the
// guide.
void CProgramConfigDialog::FillGuideList()
{
    guideList_->clear();
    if (!device) return;
    for (int row = 0; row < guideSize; ++row) {
        const uint16_t number = CellNumber(*device, PROGRAM_GUIDE_PROGRAM_NUMBER, row, false);
        if (number == 0) continue;
        auto* item = new QTreeWidgetItem(QStringList{
            QString::fromStdString(NumberWithHex(number)),
            QString::fromStdString(CellText(*device, PROGRAM_GUIDE_PROGRAM_NAME, row, false))});
        // The plain number is kept beside the visible text, which also carries the hex form, so
        // OnGuideClick need not parse it.
        item->setData(0, kGuideNumberRole, number);
        guideList_->addTopLevelItem(item);
    }
}

void CProgramConfigDialog::Error(const char* text) { ui::ShowMessage(this, text, "Error", ui::Icon::Error); }

bool CProgramConfigDialog::AskLowPort() { return ui::AskYesNo(this, kLowPortQuestion, "Caution"); }

// Only text that gives no number is refused here. 0 and 70000 are returned as they are, and
// ValidateDestination has the messages for them.
std::optional<uint32_t> CProgramConfigDialog::PortOf(QLineEdit* field)
{
    const std::optional<uint32_t> port = PortNumber(*field);
    if (!port) Error(kPortRange);
    return port;
}

int CProgramConfigDialog::ValidateDestination(const ui::IpAddressEdit& address, uint32_t port)
{
    int code = 0;
    try {
        // A blank field is no 0: an address with one is incomplete.
        if (address.IsPartlyFilled()) throw 4;
        if (FirstByte(address) == 0) throw 1;
        if (port == 0) throw 2;
        if (port > 65535) throw 3;
    } catch (int failure) {
        code = failure;
        // Indexed by the failure code, so the order must match the throws above. Entry 0 is a
        // filler, since no failure has code 0.
        static const char* const messages[] = {"", "IP Address can not start with 0", "Forward port can not be 0",
                                               "Forward port can not be > 65535", kIncompleteDestination};
        Error(messages[code]);
    }
    return code;
}

// A result of 0 can also mean that there was nothing to check: Pass All is off, or the receiver's
// parameters rule the check out. The device must be set, which OnApply makes sure of.
int CProgramConfigDialog::ValidateStreamDestination()
{
    if (!device->HasParam(STREAM_DESTINATION_IP) || device->HasParam(DESTINATION_MASK) || !passAllCheck_->isChecked())
        return 0;
    const std::optional<uint32_t> port = PortOf(streamPort_);
    // PortOf has already shown the message, so only the code is returned.
    if (!port) return 2;
    return ValidateDestination(*streamAddress_, *port);
}

// Counts pending rows. Numbers 5, 0, 7 with ports 5000, 0, 0 give 2 used rows and 1 data program,
// because the free row is skipped before its port is read. Without a port parameter each used row
// counts as a data program.
std::pair<int, int> CProgramConfigDialog::CountProgramRows()
{
    int used = 0;
    int dataPrograms = 0;
    const bool hasPorts = device->HasParam(VPROGRAM_DESTINATION_PORT);
    for (int row = 0; row < programListSize; ++row) {
        if (CellNumber(*device, VPROGRAM_NUMBER, row, true) == 0) continue;
        ++used;
        if (!hasPorts || CellNumber(*device, VPROGRAM_DESTINATION_PORT, row, true) == 0) ++dataPrograms;
    }
    return {used, dataPrograms};
}

// Asking for number 0 finds the first free row, which is how AddProgram gets its place.
int CProgramConfigDialog::ProgramRow(uint16_t number) { return FirstPendingRow(*device, VPROGRAM_NUMBER, programListSize, number); }

void CProgramConfigDialog::StageProgramRow(int row, uint16_t number, const std::string& address, uint32_t port)
{
    device->SetTableValue(VPROGRAM_NUMBER, row, std::to_string(number));
    if (device->HasParam(VPROGRAM_DESTINATION_IP)) device->SetTableValue(VPROGRAM_DESTINATION_IP, row, address);
    if (device->HasParam(VPROGRAM_DESTINATION_PORT)) device->SetTableValue(VPROGRAM_DESTINATION_PORT, row, std::to_string(port));
}

// The message can take the A/V count as size minus data programs because it is shown only when no
// row is free: 8 rows with 3 data programs give 5 A/V programs.
bool CProgramConfigDialog::ProgramTableFull()
{
    const auto [used, dataPrograms] = CountProgramRows();
    if (used < programListSize) return false;
    ui::ShowMessage(this,
                    FormatText("Unable to add Program -- Table Full, %u IP Data Programs and %u A/V Programs",
                               static_cast<unsigned>(dataPrograms), static_cast<unsigned>(programListSize - dataPrograms)),
                    "Table Full", ui::Icon::Error);
    return true;
}

std::optional<uint16_t> CProgramConfigDialog::TypedProgram()
{
    const std::optional<uint32_t> number = ParseTypedNumber(programEdit_->text().toStdString());
    // 0 must be refused because it marks a free row: a program staged under it would vanish from
    // the list. The upper limit makes the cast to 16 bits below lossless.
    if (!number || *number < 1 || *number > 65535) {
        Error("Invalid Program value");
        return std::nullopt;
    }
    return static_cast<uint16_t>(*number);
}

// The search for the number comes before the search for a free row, so a program can not be added
// twice. If no row is free nothing happens and nothing is said; both callers run ProgramTableFull
// first to report that case.
void CProgramConfigDialog::AddProgram(uint16_t program, const std::string& address, uint32_t port)
{
    if (ProgramRow(program) >= 0) {
        ui::ShowMessage(this, "Program is already there!", "Program Exists", ui::Icon::Error);
    } else if (const int row = ProgramRow(0); row >= 0) {
        StageProgramRow(row, program, address, port);
        changed = true;
    }
}

// An empty program number or a blank address ends this silently, and each later refusal shows its
// own message. Nothing is staged until the checks here have passed, so a refusal leaves the table
// as it was.
void CProgramConfigDialog::OnAddVideoProgram()
{
    if (!device || programEdit_->text().isEmpty() || destinationAddress_->IsBlank()) return;
    const std::optional<uint32_t> port = PortOf(destinationPort_);
    if (!port) return;
    if (ProgramTableFull()) return;
    const std::optional<uint16_t> program = TypedProgram();
    if (!program) return;
    if (ValidateDestination(*destinationAddress_, *port) != 0) return;
    // Asked after the other checks, so the operator is not questioned about an entry that would be
    // refused for its number or address. The port is between 1 and 65535 by now.
    if (*port < 1024 && !AskLowPort()) return;
    AddProgram(*program, AddressText(*destinationAddress_).toStdString(), *port);
    FillProgramList();
    programEdit_->setFocus();
}

void CProgramConfigDialog::OnAddDataProgram()
{
    if (!device || programEdit_->text().isEmpty()) return;
    if (ProgramTableFull()) return;
    const std::optional<uint16_t> program = TypedProgram();
    if (!program) return;
    // Port 0 is what makes the row a data program, so whatever the destination fields hold is
    // ignored and then reset below.
    AddProgram(*program, "0.0.0.0", 0);
    FillProgramList();
    destinationAddress_->Clear();
    destinationPort_->setText(QStringLiteral("0"));
    destinationPort_->setModified(false);
    programEdit_->setFocus();
}

void CProgramConfigDialog::OnDelete()
{
    if (!device) return;
    if (programList_->selectedItems().isEmpty()) {
        ui::ShowMessage(this, kNoneSelected, "ERROR");
        return;
    }
    changed = true;
    // Runs from the end because taking an item out moves the later ones up by one, and a forward
    // loop would skip the item after each deleted one.
    for (int i = programList_->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = programList_->topLevelItem(i);
        if (!item->isSelected()) continue;
        const auto number = static_cast<uint16_t>(LeadingNumber(item->text(0).toStdString()).value_or(0));
        // The test for 0 matters: ProgramRow(0) would return a free row instead of none.
        if (const int row = number == 0 ? -1 : ProgramRow(number); row >= 0) StageProgramRow(row, 0, "0.0.0.0", 0);
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
        delete programList_->takeTopLevelItem(i);
    }
}

void CProgramConfigDialog::OnMenuDelete()
{
    OnDelete();
    // The index stored by the right click may now point at a different item or past the end of the
    // list.
    menuItem = -1;
}

void CProgramConfigDialog::OnDeleteAll()
{
    if (!device) return;
    programList_->clear();
    // The table keeps its size: its rows are staged as free, not removed. This goes over the table
    // and not the list, so no selection or number lookup is needed.
    for (int row = 0; row < programListSize; ++row) StageProgramRow(row, 0, "0.0.0.0", 0);
    changed = true;
}

void CProgramConfigDialog::OnPassAll()
{
    if (!device) return;
    changed = true;
    const bool passAll = passAllCheck_->isChecked();
    // Only the flag is staged. Program rows staged earlier stay pending, and the list keeps
    // showing them while it is locked.
    device->SetParam(FORWARD_ALL_FLAG, passAll ? "1" : "0");
    EnableControls(passAll);
}

void CProgramConfigDialog::OnNulls()
{
    if (!device) return;
    changed = true;
    device->SetParam(FORWARD_NULLS_FLAG, nullsCheck_->isChecked() ? "1" : "0");
}

void CProgramConfigDialog::PutBackStreamAddress()
{
    SetStoredAddress(*streamAddress_, CurrentText(*device, STREAM_DESTINATION_IP).value_or(""));
}

void CProgramConfigDialog::OnForwardAddressChanged()
{
    if (!device) return;
    // Comes before the half-typed test, so a leading 0 is refused at once even while other fields
    // are still blank.
    if (FirstByte(*streamAddress_) == 0) {
        Error("IP Address can not start with 0");
        PutBackStreamAddress();
        return;
    }
    // Half typed: nothing is staged until the four fields are filled (Apply refuses it).
    if (streamAddress_->IsPartlyFilled()) return;
    const std::string text = AddressText(*streamAddress_).toStdString();
    // Compares with the receiver's current value, not the pending one. The changed flag is left
    // alone on this path because it stands for the edits of the whole dialog, and others may still
    // be staged.
    if (device->ParamEquals(STREAM_DESTINATION_IP, text, false)) {
        // Typed back to what the receiver has: nothing of an earlier change stays staged.
        device->RevertParam(STREAM_DESTINATION_IP);
        return;
    }
    changed = true;
    device->SetParam(STREAM_DESTINATION_IP, text);
}

void CProgramConfigDialog::OnForwardPortKillFocus()
{
    if (!device) return;
    // Cleared before the check, so leaving the field again without typing does not repeat the
    // check or its message.
    streamPort_->setModified(false);
    const std::optional<uint32_t> port = PortNumber(*streamPort_);
    if (!IsPort(port)) {
        Error(kPortRange);
        // Locked only after Error has returned, so the values are not held during the message.
        auto lock = device->LockValues();
        streamPort_->setText(QString::number(static_cast<uint32_t>(device->GetParam(STREAM_DESTINATION_PORT, false)->AsLong())));
        return;
    }
    // Writing the number out again drops leading zeros, so a typed 05000 is compared and staged as
    // 5000.
    const std::string text = std::to_string(*port);
    if (device->ParamEquals(STREAM_DESTINATION_PORT, text, false)) {
        // Typed back to what the receiver has: nothing of an earlier change stays staged.
        device->RevertParam(STREAM_DESTINATION_PORT);
        return;
    }
    changed = true;
    device->SetParam(STREAM_DESTINATION_PORT, text);
}

// Only warns; the address is staged when the program is added. A blank address is left out because
// the field is blank after SetDevice and after a data program is added.
void CProgramConfigDialog::OnDestinationAddressChanged()
{
    if (!destinationAddress_->IsBlank() && FirstByte(*destinationAddress_) == 0) Error("IP Address can not start with 0");
}

// Warns without changing the field or staging anything. The 0 that SetDevice puts in does not set
// off the warning, since setText leaves the field unmodified, but a typed 0 does.
void CProgramConfigDialog::OnDestinationPortKillFocus()
{
    destinationPort_->setModified(false);
    if (!IsPort(PortNumber(*destinationPort_))) Error(kPortRange);
}

bool CProgramConfigDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The port checks run when the operator leaves a port he typed in, not when a message box
    // takes the focus.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening a popup or switching to another window leaves the field only for a while, so
        // neither counts as leaving it. Without this, a message box shown by a check could set off
        // the next check.
        const bool left = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        if (watched == streamPort_ && left && streamPort_->isModified()) OnForwardPortKillFocus();
        if (watched == destinationPort_ && left && destinationPort_->isModified()) OnDestinationPortKillFocus();
    }
    // The event goes on to the base class, so the field still handles losing the focus itself.
    return QDialog::eventFilter(watched, event);
}

void CProgramConfigDialog::OnListRightClick(const QPoint& position)
{
    QTreeWidgetItem* item = programList_->itemAt(position);
    if (!item) return;
    menuItem = programList_->indexOfTopLevelItem(item);
    // The position is in the viewport's coordinates, below the header, so it is mapped from the
    // viewport and not from the list. popup returns at once, and the chosen action arrives later
    // through its signal.
    itemMenu_->popup(programList_->viewport()->mapToGlobal(position));
}

// Works on the topmost selected item and moves menuItem to it, whatever row the right click
// stored. The program is then looked up in the receiver's current table, because a program that is
// only staged has no information yet.
void CProgramConfigDialog::OnShowProgramInfo()
{
    if (!device) return;
    QTreeWidgetItem* selected = nullptr;
    for (int i = 0; i < programList_->topLevelItemCount() && !selected; ++i)
        if (programList_->topLevelItem(i)->isSelected()) {
            selected = programList_->topLevelItem(i);
            menuItem = i;
        }
    if (!selected) {
        ui::ShowMessage(this, kNoneSelected, "ERROR");
        return;
    }
    const auto number = static_cast<uint16_t>(LeadingNumber(selected->text(0).toStdString()).value_or(0));
    int row = -1;
    // The size is read again from the current values, since this search goes through the current
    // table and not the pending one.
    const int rows = CurrentShort(*device, SIZE_VPROGRAM_LIST);
    for (int r = 0; r < rows && row < 0; ++r)
        if (CellNumber(*device, VPROGRAM_NUMBER, r, false) == number) row = r;
    if (row < 0) {
        ui::ShowMessage(this,
                        "The receiver can not discover program information for this program until after the "
                        "configuration is applied.",
                        "Program Info Not Available");
        return;
    }

    std::string text;
    {
        // The lock lasts to the end of this block, while the text is put together. The text is
        // declared outside so that the message box opens with the lock released.
        auto lock = device->LockValues();
        const auto cell = [this, row](int id) { return static_cast<uint16_t>(device->GetTableValue(id, row, false)->AsShort()); };
        const auto audio = [this, row](int column) {
            return static_cast<uint16_t>(device->GetSubTableValue(AUDIO_PID, row, column, false)->AsShort());
        };
        const int streamType = device->GetTableValue(PROGRAM_STREAM_TYPE, row, false)->AsShort();
        text = FormatText("Program %u (0x%x)\n\n%s\n\n", unsigned{number}, unsigned{number},
                          device->FormatParamValue(PROGRAM_STREAM_TYPE, streamType).c_str());
        if (const int caSystem = device->GetTableValue(CA_SYSTEM_ID, row, false)->AsShort(); caSystem != 0)
            text += FormatText("CA System: %s\n\n", device->FormatParamValue(CA_SYSTEM_ID, caSystem).c_str());
        text += device->GetTableValue(CA_PROGRAM_SCRAMBLED_FLAG, row, false)->AsBool() ? "Program sent scrambled.\n\n"
                                                                                       : "Program sent in the clear.\n\n";
        // Stream types 10 and 13 get a Data line and no Video line, and other types the reverse.
        // The slot that does not apply is filled with kNoPid and drops out in the loop below.
        const bool dataStream = streamType == 10 || streamType == 13;
        const std::pair<const char*, uint16_t> lines[] = {
            {"PMT", cell(PMT_PID)},
            {"PCR", cell(PCR_PID)},
            {"Data", dataStream ? cell(DATA_PID) : kNoPid},
            {"Video", dataStream ? kNoPid : cell(VIDEO_PID)},
            {"Audio", audio(0)},
        };
        // The heading and the further audio entries appear only if at least one of the five main
        // entries has a PID.
        if (std::any_of(std::begin(lines), std::end(lines), [](const auto& line) { return line.second != kNoPid; })) {
            text += "PIDs ...\n\n";
            for (const auto& [label, pid] : lines)
                if (pid != kNoPid) text += FormatText("%s\t: %u (0x%x)\n", label, unsigned{pid}, unsigned{pid});
            const int audioEntries =
                device->HasParam(SIZE_AUDIO_PID_LIST) ? device->GetParam(SIZE_AUDIO_PID_LIST, false)->AsShort() : 1;
            // Column 0 is already in the Audio line above, so this starts at 1: a list size of 3
            // adds columns 1 and 2. Without a size parameter the count is 1 and nothing is added.
            for (int column = 1; column < audioEntries; ++column) {
                const uint16_t pid = audio(column);
                if (pid == 0 || pid == kNoPid) continue;
                text += FormatText("\t  %u (0x%x) %s\n", unsigned{pid}, unsigned{pid},
                                   device->GetSubTableValue(AUDIO_PID_LANGUAGE, row, column, false)->Text().c_str());
            }
        }
    }
    ui::ShowMessage(this, text, "Program Info");
}

// Only fills in the number. Nothing is staged until one of the add buttons is used.
void CProgramConfigDialog::OnGuideClick()
{
    const QList<QTreeWidgetItem*> selected = guideList_->selectedItems();
    if (selected.isEmpty()) return;
    programEdit_->setText(QString::number(selected.front()->data(0, kGuideNumberRole).toUInt()));
}

void CProgramConfigDialog::OnApply()
{
    if (!device) return;
    if (ValidateStreamDestination() != 0) return;
    if (passAllCheck_->isChecked()) {
        // Read again because ValidateStreamDestination can return 0 without having looked at the
        // port. The low-port question is asked only with Pass All on, since the stream port is not
        // used otherwise.
        const std::optional<uint32_t> port = PortOf(streamPort_);
        if (!port || (*port < 1024 && !AskLowPort())) return;
    }
    const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    // The dialog stays open and changed keeps its value, so the operator can try again, and Exit
    // still asks if there were edits.
    if (!*applied) {
        Error("Unable to upload new Program table to receiver!\n");
        return;
    }
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    changed = false;
    accept();
}

void CProgramConfigDialog::reject()
{
    if (changed) {
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        // The staged values live in the device and not in this dialog, so closing alone would
        // leave them pending there. Answering No returns earlier and keeps both the dialog and the
        // edits.
        if (device) device->DiscardChanges();
        changed = false;
    }
    QDialog::reject();
}

// Enter is never passed to QDialog, which could click a default button with it. In the program
// number, destination port or one of the four address fields it adds a video program; elsewhere it
// goes to the focused button.
void CProgramConfigDialog::keyPressEvent(QKeyEvent* event)
{
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    bool inDestination = focus == programEdit_ || focus == destinationPort_;
    for (int field = 0; field < 4; ++field) inDestination = inDestination || focus == destinationAddress_->Field(field);
    if (inDestination)
        OnAddVideoProgram();
    else
        ui::PressFocusedButton(*this);
}
