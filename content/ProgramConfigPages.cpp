/*
 * Runs a tabbed dialog whose pages stage edits on one receiver, then commits or discards those
 * edits together. Button clicks, unclaimed Enter, Escape and the close box meet in OnCommand,
 * which works on the dirty flag that pages raise through SetDirty. A run starts in showEvent and
 * ends in done; in between, OnCurrentChanged passes activation from page to page through
 * activePage_. Boxes raised here hold the active page's refresh while open. ShowProgramInfo reads
 * receiver values under the value lock and gives it up before a box opens.
 */
#include "content/ProgramConfigPages.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "content/ContentPage.h"
#include "content/LanguageLookup.h"
#include "content/TypedNumbers.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"

namespace {

// A PID cell with this value (0x1FFF, the largest 13-bit number) counts as empty in
// ShowProgramInfo.
constexpr uint16_t kEmptyPid = 8191;

const char* const kNotCommitted =
    "Program info can not be acquired for a program that has not been committed to the configuration\nPlease apply "
    "the configuration and then try again.\n\nIf you need the information in order to make modifications to the "
    "program\nyou can select and modify the program after it has been applied.";

// Brings a value that came out negative back to its 16-bit pattern: -28672 becomes 36864 (0x9000).
uint16_t Unsigned16(const ParamValue* value) { return static_cast<uint16_t>(value->AsShort()); }

}  // namespace

ProgramConfigPages::ProgramConfigPages(const QString& caption, ReceiverDevice* receiver, QWidget* parent, int firstPage)
    : QDialog(parent), device(receiver), firstPage_(firstPage)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    applyButton_ = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    ok->setObjectName(QStringLiteral("1"));      // IDOK
    cancel->setObjectName(QStringLiteral("2"));  // IDCANCEL
    applyButton_->setObjectName(QStringLiteral("12321"));
    ok->setDefault(true);
    // Matches the initial dirty of false; SetDirty keeps button and flag in step from here on.
    applyButton_->setEnabled(false);
    layout->addWidget(buttons);
    // Each button is wired by its own click and the box's accepted and rejected signals stay
    // unconnected, so one click runs OnCommand once.
    connect(ok, &QPushButton::clicked, this, [this] { OnCommand(Command::Ok); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCommand(Command::Cancel); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { OnCommand(Command::Apply); });
    connect(tabs_, &QTabWidget::currentChanged, this, &ProgramConfigPages::OnCurrentChanged);
    ui::KeepTitleVisible(*this);
}

ProgramConfigPages::~ProgramConfigPages()
{
    // The pages go with the tab widget; none is active any more.
    activePage_ = nullptr;
    running_ = false;
}

void ProgramConfigPages::AddPage(ContentPage* page)
{
    // Enter reaches the sheet from every button of a page (see keyPressEvent).
    for (QPushButton* button : page->findChildren<QPushButton*>()) button->setAutoDefault(false);
    const QSignalBlocker quiet(tabs_);  // adding is no activation
    const int index = tabs_->addTab(page, page->Caption());
    pages_.push_back(page);
    // The blocker still applies, so this switch is silent too. With firstPage_ 2 the third page
    // added becomes current; an index that is never reached leaves the first tab current.
    if (index == firstPage_) tabs_->setCurrentIndex(index);
}

int ProgramConfigPages::GetPageCount() const { return static_cast<int>(pages_.size()); }

ContentPage* ProgramConfigPages::GetPage(int index) const
{
    // Also takes the -1 that GetActiveIndex gives for a sheet without pages, so GetActivePage is
    // then null.
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int ProgramConfigPages::GetActiveIndex() const { return pages_.empty() ? -1 : tabs_->currentIndex(); }

ContentPage* ProgramConfigPages::GetActivePage() const { return GetPage(GetActiveIndex()); }

bool ProgramConfigPages::SetActivePage(int index)
{
    if (!GetPage(index)) return false;
    // During a run the tab widget's signal leads to OnCurrentChanged, which swaps the active
    // pages. Choosing the tab that is already current emits nothing, so its page is not activated
    // again.
    tabs_->setCurrentIndex(index);
    return true;
}

int ProgramConfigPages::PageIndexOf(VProgramType kind) const
{
    for (int index = 0; index < GetPageCount(); ++index)
        if (pages_[static_cast<size_t>(index)]->Kind() == kind) return index;
    return -1;
}

void ProgramConfigPages::SetDirty(int flag)
{
    dirty = flag != 0;
    applyButton_->setEnabled(dirty);
}

void ProgramConfigPages::OnCommand(Command command)
{
    switch (command) {
        case Command::Ok:
            guideLoaded = false;
            Apply();
            // The qualified call is needed: the override accept() leads back to OnCommand and
            // would recurse without end. QDialog::accept still reaches the virtual done, which
            // ends the run.
            QDialog::accept();  // also after a failed apply: the changes stay staged
            break;
        case Command::Apply: Apply(); break;
        case Command::Cancel:
            // Cleared before the question, hence also when the operator answers No and the sheet
            // stays open.
            guideLoaded = false;
            if (ConfirmDiscard()) QDialog::reject();
            break;
        case Command::Help: break;
    }
}

void ProgramConfigPages::accept() { OnCommand(Command::Ok); }

void ProgramConfigPages::reject() { OnCommand(Command::Cancel); }

void ProgramConfigPages::Apply()
{
    if (!dirty) return;
    // An empty result and a false one both return with dirty still set, so the same edits can be
    // applied again; only true gets as far as SetDirty(0).
    const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    if (!*applied) {
        Inform("Unable to apply new program settings!\nPlease make sure the device is accessible over the network, and "
               "that you are using the correct password ",
               "Error", ui::Icon::Error);
        return;
    }
    Inform("New configuration successfully applied", "Success", ui::Icon::Information);
    SetDirty(0);
}

bool ProgramConfigPages::ConfirmDiscard()
{
    if (!dirty) return true;
    {
        ContentPage* page = activePage_;
        // Optional because no page is active outside a run. The block ends the hold on either
        // answer, before the changes are discarded.
        std::optional<ProgramInfoRefresh::Hold> hold;
        if (page) hold.emplace(page->Refresh());
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return false;
    }
    device->DiscardChanges();
    SetDirty(0);
    return true;
}

void ProgramConfigPages::Inform(const std::string& text, const std::string& caption, ui::Icon icon)
{
    // Must outlive ShowMessage: a timer tick that arrives while the box is open then starts no
    // refresh.
    std::optional<ProgramInfoRefresh::Hold> hold;
    if (activePage_) hold.emplace(activePage_->Refresh());
    ui::ShowMessage(this, text, caption, icon);
}

void ProgramConfigPages::ShowProgramInfo(int row)
{
    // The last argument false reads the current value, true the pending one.
    const auto cell = [this, row](int id) { return device->GetTableValue(id, row, false); };
    {
        auto lock = device->LockValues();
        const int kind = cell(VPROGRAM_TYPE)->AsShort();
        // Type 0 marks a free row. A differing number means the row is staged for another program:
        // with current 5 and pending 7, the details would describe program 5.
        if (kind == 0 || cell(VPROGRAM_NUMBER)->AsLong() != device->GetTableValue(VPROGRAM_NUMBER, row, true)->AsLong()) {
            // Released by hand because the box stays open until the operator closes it, and other
            // users of the values would wait that long.
            lock.unlock();
            Inform(kNotCommitted, "INFO");
            return;
        }
        if (kind == static_cast<int>(VProgramType::GenericMpe) || kind == static_cast<int>(VProgramType::GenericPid)) {
            lock.unlock();
            Inform("No additional info.", "INFO");
            return;
        }
    }
    // The first lock has ended with its block, so the refresh can update the values while this
    // call waits. Its outcome is not examined; the text is built from whatever the receiver holds
    // afterwards.
    ui::RunBeside(device, [this] { device->RefreshProgramInfo(); });

    std::string text;
    {
        auto lock = device->LockValues();
        const uint16_t pmt = Unsigned16(cell(PMT_PID));
        if (pmt == kEmptyPid) {
            lock.unlock();
            Inform("Program tables are missing!", "INFO");
            return;
        }
        const uint16_t number = Unsigned16(cell(VPROGRAM_NUMBER));
        // The number appears in both bases: 258 gives "Program 258 (0x102)".
        text = FormatText("Program %u (0x%x)\n\n%s\n\n", unsigned{number}, unsigned{number},
                          cell(PROGRAM_STREAM_TYPE)->ToString().c_str());
        // A CA system id is a 16-bit number: 0x9000 is no negative system.
        const uint16_t caSystem = Unsigned16(cell(CA_SYSTEM_ID));
        if (caSystem != 0)
            text += FormatText("CA System: %s\n\n", device->FormatParamValue(CA_SYSTEM_ID, caSystem).c_str());
        if (cell(CA_PROGRAM_SCRAMBLED_FLAG)->AsBool()) text += "Program is scrambled.\n\n";

        text += "PIDs ...\n\n";
        const auto line = [&text](const char* label, uint16_t pid, const std::string& language = {}, bool named = false) {
            text += std::string(label) + NumberWithHex(pid) + (named ? " " + language : std::string()) + "\n";
        };
        text += "PMT\t: " + NumberWithHex(pmt) + "\n";
        const auto present = [](uint16_t pid) { return pid != kEmptyPid; };
        // HasParam comes first so that the cell is read only on a receiver that has the parameter.
        if (device->HasParam(PCR_PID) && present(Unsigned16(cell(PCR_PID)))) line("PCR\t: ", Unsigned16(cell(PCR_PID)));
        const int streamType = cell(PROGRAM_STREAM_TYPE)->AsShort();
        // These two types never show a Video line: the else belongs to this test, so an empty data
        // PID does not fall through to video.
        if (streamType == 10 || streamType == 13) {
            if (present(Unsigned16(cell(DATA_PID)))) line("Data\t: ", Unsigned16(cell(DATA_PID)));
        } else if (device->HasParam(VIDEO_PID) && present(Unsigned16(cell(VIDEO_PID)))) {
            line("Video\t: ", Unsigned16(cell(VIDEO_PID)));
        }
        const auto language = [this, row](int id, int column) {
            return device->GetSubTableValue(id, row, column, false)->Text();
        };
        if (device->HasParam(AUDIO_PID)) {
            const uint16_t first = Unsigned16(device->GetSubTableValue(AUDIO_PID, row, 0, false));
            // Column 0 decides for the whole list; when it is empty, the further columns are not
            // read.
            if (present(first)) {
                line("Audio\t: ", first, LanguageTable.GetLanguageName(language(AUDIO_PID_LANGUAGE, 0)), true);
                // Without a size parameter only column 0 counts and the loop does not run; a size
                // of 4 visits columns 1 to 3.
                const int columns =
                    device->HasParam(SIZE_AUDIO_PID_LIST) ? device->GetParam(SIZE_AUDIO_PID_LIST, false)->AsShort() : 1;
                for (int column = 1; column < columns; ++column) {
                    const uint16_t pid = Unsigned16(device->GetSubTableValue(AUDIO_PID, row, column, false));
                    if (pid != 0 && present(pid))
                        line("\t  ", pid, LanguageTable.GetLanguageName(language(AUDIO_PID_LANGUAGE, column)), true);
                }
            }
        }
        if (device->HasParam(TELETEXT_PID) && present(Unsigned16(cell(TELETEXT_PID)))) {
            const std::string code = cell(TELETEXT_PID_LANGUAGE)->Text();
            std::string name = LanguageTable.GetLanguageName(code);
            // A code the table has no name for is shown as it stands.
            if (name.empty()) name = code;
            line("Teletext\t: ", Unsigned16(cell(TELETEXT_PID)), name, true);
        }
    }
    // The conversion covers the whole text once, so pieces added above must not be UTF-8 already,
    // or their non-ASCII characters would be garbled.
    Inform(Windows1252ToUtf8(text), "Program Info");
}

void ProgramConfigPages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown again within a run, for instance after being minimized; the page is
    // activated only once per run.
    if (running_) return;
    running_ = true;
    ActivateCurrent();
}

void ProgramConfigPages::done(int result)
{
    // The page is deactivated while the sheet is still open. Clearing running_ next lets the
    // following showEvent begin a new run.
    DeactivateActive();
    running_ = false;
    QDialog::done(result);
}

void ProgramConfigPages::OnCurrentChanged(int)
{
    if (!running_) return;  // the page is activated when the sheet runs
    // The tab widget already reports the new page here, so the old one is known only from
    // activePage_ and must be deactivated first.
    DeactivateActive();
    ActivateCurrent();
}

void ProgramConfigPages::ActivateCurrent()
{
    activePage_ = GetActivePage();
    if (activePage_) activePage_->OnSetActive();
}

void ProgramConfigPages::DeactivateActive()
{
    // Cleared before the call, so a nested deactivation finds no page and OnKillActive runs once
    // per activation.
    ContentPage* page = std::exchange(activePage_, nullptr);
    if (page) page->OnKillActive();
}

void ProgramConfigPages::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier by itself and still counts as plain; Enter with
    // Shift, Ctrl or Alt goes to QDialog.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (!enter || !plain) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    ContentPage* page = GetActivePage();
    if (page && page->OnEnter(focusWidget())) return;
    OnCommand(Command::Ok);
}
