/*
 * Runs a page with three parts: an entry area, a program tree and a program guide. Activation
 * reads the list sizes and the Show All state, fills the tree and guide, then takes the pending
 * program or guide row from the sheet. The sheet carries that state between pages: a click that
 * belongs elsewhere stores its position or row there, then switches page. Tree positions are not
 * table rows; RowOfPosition translates them under the same filter the tree was built with. Edits
 * go to the device's table, mark the sheet dirty and rebuild the tree.
 */
#include "content/ContentPage.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "content/ProgramConfigPages.h"
#include "content/ProgramTable.h"
#include "content/VProgramGuide.h"
#include "content/VProgramTree.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kDataBroadcastService = 12;  // DVB service type of a data service

// A legend item: its text on its status colour.
QLabel* Legend(QWidget* parent, int id, const char* text, ProgramStatus status)
{
    auto* legend = new QLabel(QString::fromLatin1(text), parent);
    legend->setObjectName(ui::IdName(id));
    // A label normally leaves its background unpainted; without auto-fill the Window colour set
    // below would not show.
    legend->setAutoFillBackground(true);
    QPalette palette = legend->palette();
    palette.setColor(QPalette::Window, StatusColour(status));
    palette.setColor(QPalette::WindowText, Qt::black);
    legend->setPalette(palette);
    legend->setFrameShape(QFrame::Box);
    legend->setAlignment(Qt::AlignCenter);
    // The 16 pixels are room beside the text: a text 40 pixels wide gives a minimum width of 56.
    legend->setMinimumWidth(legend->fontMetrics().horizontalAdvance(legend->text()) + 16);
    return legend;
}

QLabel* Title(QWidget* parent, const char* text)
{
    auto* title = new QLabel(QString::fromLatin1(text), parent);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

}  // namespace

// Builds the shared controls and connects them, but loads no device values into them; OnSetActive
// does that on every activation. The entry area gets no controls here and no stretch, so the tree
// and guide columns share spare width equally.
ContentPage::ContentPage(ProgramConfigPages* owner, VProgramType ownKind, const QString& caption, const SharedIds& ids)
    : sheet(owner), device(owner->GetDevice()), kind(ownKind), caption_(caption)
{
    auto* layout = new QHBoxLayout(this);
    entryArea_ = new QWidget(this);
    layout->addWidget(entryArea_, 0);

    // The program tree with its legend, "Show All" and the hint.
    auto* treeColumn = new QVBoxLayout;
    auto* treeHead = new QHBoxLayout;
    treeHead->addWidget(Title(this, "PROGRAMS"));
    treeHead->addStretch();
    treeHead->addWidget(Legend(this, ids.treeLegend[0], "Clear", ProgramStatus::Clear));
    treeHead->addWidget(Legend(this, ids.treeLegend[1], "Missing", ProgramStatus::Missing));
    treeHead->addWidget(Legend(this, ids.treeLegend[2], "Scrambled", ProgramStatus::Scrambled));
    treeColumn->addLayout(treeHead);
    treeControl_ = new QTreeWidget(this);
    treeControl_->setObjectName(ui::IdName(ids.tree));
    treeControl_->setHeaderHidden(true);
    treeControl_->setSelectionMode(QAbstractItemView::SingleSelection);
    treeControl_->setContextMenuPolicy(Qt::CustomContextMenu);
    treeControl_->setMinimumSize(260, 360);
    treeColumn->addWidget(treeControl_, 1);
    auto* treeFoot = new QHBoxLayout;
    showAllControl_ = new QCheckBox(QStringLiteral("Show All"), this);
    showAllControl_->setObjectName(ui::IdName(kShowAllId));
    showAllControl_->setChecked(showAll);
    treeFoot->addWidget(showAllControl_);
    treeFoot->addWidget(new QLabel(QStringLiteral("Right Click For Item Menu"), this));
    treeFoot->addStretch();
    treeColumn->addLayout(treeFoot);
    layout->addLayout(treeColumn, 1);

    // The program guide with its legend, the note and "Refresh Guide".
    auto* guideColumn = new QVBoxLayout;
    auto* guideHead = new QHBoxLayout;
    guideHead->addWidget(Title(this, "PROGRAM GUIDE"));
    guideHead->addStretch();
    guideHead->addWidget(Legend(this, kGuideLegendIds[0], "Clear", ProgramStatus::Clear));
    guideHead->addWidget(Legend(this, kGuideLegendIds[1], "Scrambled", ProgramStatus::Scrambled));
    guideColumn->addLayout(guideHead);
    guideControl_ = new QTreeWidget(this);
    guideControl_->setObjectName(ui::IdName(kGuideId));
    guideControl_->setRootIsDecorated(false);
    guideControl_->setSelectionMode(QAbstractItemView::SingleSelection);
    guideControl_->setMinimumHeight(360);  // the guide sets its width from its columns
    guideColumn->addWidget(guideControl_, 1);
    auto* guideFoot = new QHBoxLayout;
    guideFoot->addStretch();
    guideFoot->addWidget(new QLabel(QStringLiteral("CA = Conditional Access"), this));
    refreshGuideButton_ = new QPushButton(QStringLiteral("Refresh Guide"), this);
    refreshGuideButton_->setObjectName(ui::IdName(kRefreshGuideId));
    guideFoot->addWidget(refreshGuideButton_);
    guideColumn->addLayout(guideFoot);
    layout->addLayout(guideColumn, 1);

    itemMenu_ = new QMenu(this);
    QAction* showInfo = itemMenu_->addAction(QStringLiteral("Show Program Info"));
    showInfo->setObjectName(ui::IdName(kShowProgramInfoCommand));
    QAction* deleteItem = itemMenu_->addAction(QStringLiteral("Delete"));
    deleteItem->setObjectName(ui::IdName(kDeleteCommand));

    programTree = std::make_unique<VProgramTree>(treeControl_);
    // The callback reads programListSize when it is called, not now, so it follows the size that
    // OnSetActive stores later.
    programTree->SetColouring([this](const std::string& text) { return ProgramStatusOf(*device, text, programListSize); });
    programGuide = std::make_unique<VProgramGuide>(guideControl_, sheet->GetGuideLoadedFlag());

    connect(treeControl_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnProgramTreeClick(item); });
    // The position arrives in viewport coordinates, which itemAt expects as it is; only the menu
    // needs it mapped to the screen.
    connect(treeControl_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        OnProgramTreeRightClick(treeControl_->itemAt(position), treeControl_->viewport()->mapToGlobal(position));
    });
    connect(guideControl_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnGuideClick(item); });
    // Connected to clicked rather than toggled: setChecked in OnSetActive does not emit clicked,
    // so restoring the box does not run OnShowAll and build the tree a second time.
    connect(showAllControl_, &QCheckBox::clicked, this, &ContentPage::OnShowAll);
    connect(refreshGuideButton_, &QPushButton::clicked, this, &ContentPage::OnRefreshGuide);
    connect(showInfo, &QAction::triggered, this, &ContentPage::OnShowProgramInfo);
    connect(deleteItem, &QAction::triggered, this, &ContentPage::OnDeleteItem);

    // Enter on the shared controls does nothing.
    EnterDoesNothing({treeControl_, guideControl_, showAllControl_, refreshGuideButton_});
}

// Defined here, where VProgramTree and VProgramGuide are complete types, as destroying them
// through their owning pointers requires.
ContentPage::~ContentPage() = default;

// The order matters: sizes and showAll must be current before BuildTree, and the tree must exist
// before its expand state is restored or an entry is highlighted. The periodic redraw starts last,
// when everything it draws is in place.
void ContentPage::OnSetActive()
{
    {
        // The sizes first: every walk from a position to a row stops at them.
        auto lock = device->LockValues();
        programListSize = device->GetParam(SIZE_VPROGRAM_LIST, false)->AsShort();
        // A device without the PID list parameter counts as having a list of size 0.
        pidListSize = device->HasParam(SIZE_VPROGRAM_PID_LIST) ? device->GetParam(SIZE_VPROGRAM_PID_LIST, false)->AsShort() : 0;
    }
    showAll = sheet->GetShowAll();
    showAllControl_->setChecked(showAll);
    BuildTree();
    {
        ProgramInfoRefresh::Hold hold(refresh);
        programGuide->Fill(*device);
    }
    if (showAll && sheet->HasExpandState()) programTree->RestoreExpandState(*sheet->GetExpandState());

    if (ForwardingAll()) {
        ActivateLocked();
    } else {
        SetEntryEnabled(true);
        selectedProgram = sheet->GetSelectedProgram();
        if (selectedProgram >= 0) {
            LoadProgram(selectedProgram);
            programTree->HighlightProgram(selectedProgram);
            programTree->ShowProgram(selectedProgram);
        }
    }
    SetProgramSelected(selectedProgram >= 0);
    const int guideRow = sheet->GetSelectedGuideRow();
    // The row is cleared only when the page accepts it. A refused row stays in the sheet for a
    // later activation.
    if (guideRow >= 0 && TakeOverGuideRow(guideRow)) sheet->SetSelectedGuideRow(-1);

    // The handed-over position is good for one activation; left in place, it would select the same
    // entry again the next time a page opens.
    sheet->SetSelectedProgram(-1);
    refresh.Start(device, [this] { programTree->Redraw(); });
}

void ContentPage::OnKillActive()
{
    programTree->SaveExpandState(*sheet->GetExpandState());
    refresh.Stop();
}

// Leaves no selection behind, so OnSetActive goes on to call SetProgramSelected(false), whatever
// position the sheet still holds.
void ContentPage::ActivateLocked()
{
    SetEntryEnabled(false);
    selectedProgram = -1;
    Inform("You will need to remove the 'Entire Transport Stream' program before you can enter specific programs.",
           "INFO");
}

// The default refuses every row, so a guide click leaves the row pending in the sheet. An override
// returns true once it has used the row.
bool ContentPage::TakeOverGuideRow(int) { return false; }

// Looks for a rule on the focused widget, then on each parent below the page, so a rule on a
// container also covers its children. The nearest rule wins, and an empty one still returns true:
// Enter is consumed without effect. False means no rule was found.
bool ContentPage::OnEnter(QWidget* focus)
{
    for (QWidget* control = focus; control && control != this; control = control->parentWidget()) {
        const auto rule = enterRules_.find(control);
        if (rule == enterRules_.end()) continue;
        if (rule->second) rule->second();
        return true;
    }
    return false;
}

void ContentPage::EnterMovesFocus(QWidget* from, QWidget* to)
{
    // Each control holds one rule; registering another replaces it.
    enterRules_[from] = [to] {
        to->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(to)) edit->selectAll();
    };
}

void ContentPage::EnterRuns(QWidget* from, std::function<void()> step) { enterRules_[from] = std::move(step); }

void ContentPage::EnterDoesNothing(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls) enterRules_[control] = nullptr;
}

void ContentPage::OnProgramTreeClick(QTreeWidgetItem* item)
{
    QTreeWidgetItem* entry = VProgramTree::EntryOf(item);
    if (!entry) return;
    const std::optional<VProgramType> entryKind = KindOfEntryText(entry->text(0).toStdString());
    if (!entryKind) return;  // the root
    // With Show All on, the position counts entries of all kinds. The other page reads the same
    // Show All state from the sheet when activated, so the number names the same entry there.
    const int n = VProgramTree::PositionOf(entry);
    const int page = sheet->PageIndexOf(*entryKind);
    if (page < 0) return;  // an entry of a page the sheet does not have
    if (page != sheet->GetActiveIndex()) {
        // That page's activation selects the entry.
        sheet->SetSelectedProgram(n);
        sheet->SetActivePage(page);
        return;
    }
    selectedProgram = n;
    LoadProgram(n);
    SetProgramSelected(true);
    programTree->HighlightProgram(n);
    programTree->Redraw();
}

// Remembers the position without changing the selection. popup returns at once, so the menu's
// actions read menuProgram later, when one is chosen.
void ContentPage::OnProgramTreeRightClick(QTreeWidgetItem* item, const QPoint& globalPos)
{
    QTreeWidgetItem* entry = VProgramTree::EntryOf(item);
    menuProgram = VProgramTree::PositionOf(entry);
    if (!entry || !KindOfEntryText(entry->text(0).toStdString())) return;
    itemMenu_->popup(globalPos);
}

void ContentPage::OnShowProgramInfo()
{
    if (menuProgram < 0 || menuProgram >= programListSize) return;
    if (ForwardingAll()) {
        // The entire transport stream is the only entry: no program to tell about.
        Inform("No additional info.", "INFO");
        return;
    }
    const int row = RowOfPosition(menuProgram);
    if (row < 0) return;
    ProgramInfoRefresh::Hold hold(refresh);
    sheet->ShowProgramInfo(row);
}

void ContentPage::OnDeleteItem()
{
    // DeleteSelectedEntry works from selectedProgram, so the entry under the menu has to become
    // the selection first.
    selectedProgram = menuProgram;
    DeleteSelected();
}

void ContentPage::OnGuideClick(QTreeWidgetItem* item)
{
    const int row = VProgramGuide::GuideRowOf(item);
    if (row < 0) return;
    int serviceType = 0;
    {
        // The lock covers just this read and is released before a page switch, whose activation
        // locks the values itself.
        auto lock = device->LockValues();
        serviceType = device->GetTableValue(PROGRAM_GUIDE_PROGRAM_TYPE, row, false)->AsShort();
    }
    // A data service goes to the MPE program page, any other to the first page (the video program
    // page, or the MPE program page where the sheet has no video page).
    int page = sheet->PageIndexOf(VProgramType::DataStream);
    if (serviceType != kDataBroadcastService && sheet->PageIndexOf(VProgramType::VideoStream) >= 0)
        page = sheet->PageIndexOf(VProgramType::VideoStream);
    if (page < 0) return;
    // Drops any pending program, so that the activated page starts from the guide row alone
    // instead of loading an entry as well.
    sheet->SetSelectedProgram(-1);
    sheet->SetSelectedGuideRow(row);
    if (page != sheet->GetActiveIndex())
        sheet->SetActivePage(page);  // its activation takes the row over
    else if (TakeOverGuideRow(row))
        sheet->SetSelectedGuideRow(-1);
}

void ContentPage::OnShowAll(bool checked)
{
    showAll = checked;
    // Stored in the sheet too, because each page reloads its own flag from there on activation.
    sheet->SetShowAll(checked);
    BuildTree();
}

void ContentPage::OnRefreshGuide()
{
    bool loaded = false;
    {
        ProgramInfoRefresh::Hold hold(refresh);
        loaded = programGuide->Refresh(*device);
    }
    if (!loaded) Inform("Program Guide Not Available!", "INFO");
}

// Turns the n-th tree entry into its table row, or -1. Rows outside the known kinds are skipped,
// and so are other kinds unless showAll is set. With rows own, other, own, position 1 is row 2
// when showAll is off, but row 1 when it is on.
int ContentPage::RowOfPosition(int n)
{
    if (n < 0 || ForwardingAll()) return -1;
    auto lock = device->LockValues();
    int shown = 0;
    for (int row = 0; row < programListSize; ++row) {
        const int rowKind = device->GetTableValue(VPROGRAM_TYPE, row, true)->AsShort();
        if (rowKind < static_cast<int>(VProgramType::GenericMpe) || rowKind > static_cast<int>(VProgramType::DataStream))
            continue;
        if (!showAll && rowKind != static_cast<int>(kind)) continue;
        // The count goes up for every listed row, matching or not, so positions start at 0.
        if (shown++ == n) return row;
    }
    return -1;
}

// allKinds lists everything for this one build and passes 0 in place of the page's kind; showAll
// itself stays unchanged.
void ContentPage::BuildTree(bool allKinds)
{
    programTree->Build(*device, allKinds || showAll, allKinds ? 0 : static_cast<int>(kind));
}

void ContentPage::MarkChanged(bool allKinds)
{
    sheet->SetDirty(1);
    BuildTree(allKinds);
}

// Returns false with nothing changed when no valid entry is selected. Forwarding is tested first
// because RowOfPosition gives -1 while it is on; in that state the delete ends forwarding,
// whatever is selected, and enables entry again.
bool ContentPage::DeleteSelectedEntry()
{
    if (ForwardingAll()) {
        programtable::StopForwardingEntireStream(*device);
        SetEntryEnabled(true);
    } else {
        if (selectedProgram < 0 || selectedProgram >= programListSize) return false;
        const int row = RowOfPosition(selectedProgram);
        if (row < 0) return false;
        programtable::FreeRow(*device, row);
    }
    MarkChanged();
    return true;
}

void ContentPage::DeleteEveryEntry()
{
    programtable::FreeEveryRow(*device, programListSize);
    MarkChanged(true);
}

// A device lacking the flag counts as not forwarding. This takes the values lock itself, and
// RowOfPosition calls it before taking its own.
bool ContentPage::ForwardingAll()
{
    auto lock = device->LockValues();
    return device->HasParam(FORWARD_ALL_FLAG) && device->GetParam(FORWARD_ALL_FLAG, true)->AsBool();
}

// The Hold lasts until the message call returns, as it does in Ask, where it ends after the answer
// is known.
void ContentPage::Inform(const std::string& text, const std::string& caption, ui::Icon icon)
{
    ProgramInfoRefresh::Hold hold(refresh);
    ui::ShowMessage(this, text, caption, icon);
}

bool ContentPage::Ask(const std::string& text, const std::string& caption, ui::Icon icon)
{
    ProgramInfoRefresh::Hold hold(refresh);
    return ui::AskYesNo(this, text, caption, icon);
}
