/*
 * Turns the receiver's pending forwarding settings into a tree of text items and colours those
 * items from its current values. Build empties the control and has a TreeBuilder add one child of
 * the root per shown table row, or a single one for the entire transport stream. The item texts
 * join the two halves: the painting delegate hands each text to a callback, and ProgramStatusOf
 * reads the program number back out of such a text, so a new wording has to be made on both sides.
 * The object itself keeps only the control's pointer.
 */
#include "content/VProgramTree.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <array>
#include <cstdio>

#include "content/VProgramType.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"

namespace {

// A cell with this value holds no PID: the PID lists leave it out and ProgramStatusOf counts it as
// absent.
constexpr int kEmptyPid = 8191;

// The entry texts in the order their kinds are tested; the last that the text holds wins.
const std::pair<const char*, VProgramType> kEntryKinds[] = {
    {"Video Program", VProgramType::VideoStream},
    {"MPE Program", VProgramType::DataStream},
    {"MPE PID", VProgramType::GenericMpe},
    {"RAW PID Group", VProgramType::GenericPid},
    {"Entire Transport Stream", VProgramType::GenericPid},
};

// "%u (0x%x)" of a 32-bit number as the tree shows program numbers and PIDs.
std::string Numbered(const char* prefix, int32_t value)
{
    // Printed unsigned, so 257 gives "Video Program 257 (0x101)" and a stored -1 gives 4294967295,
    // not a minus sign.
    const auto number = static_cast<uint32_t>(value);
    return FormatText("%s %u (0x%x)", prefix, number, number);
}

// The parent item takes ownership and appends the new item last, so the order of the calls is the
// order on screen.
QTreeWidgetItem* Add(QTreeWidgetItem* parent, const std::string& text)
{
    return new QTreeWidgetItem(parent, QStringList{QString::fromLatin1(text.c_str())});
}

// Lives for one Build and takes no lock itself: Build holds the values lock for as long as the
// builder reads.
class TreeBuilder {
public:
    TreeBuilder(ReceiverDevice& device, QTreeWidgetItem* root) : device_(device), root_(root) {}

    void TransportStream(const char* text)
    {
        QTreeWidgetItem* entry = Add(root_, text);
        // With port 0 the entry stays without a destination line.
        if (Pending(STREAM_DESTINATION_PORT)->AsLong() != 0)
            Add(entry, Pending(STREAM_DESTINATION_IP)->Text() + ":" + Pending(STREAM_DESTINATION_PORT)->Text());
    }

    // Adds exactly one child to the root for each of the four kinds, whatever it nests below it;
    // Entry and PositionOf count on that.
    void Row(int row, int kind, int pids)
    {
        const int32_t number = Cell(VPROGRAM_NUMBER, row)->AsLong();
        switch (static_cast<VProgramType>(kind)) {
            case VProgramType::GenericMpe: Add(root_, Numbered("MPE PID", number)); break;
            case VProgramType::GenericPid: {
                QTreeWidgetItem* entry = Add(root_, "RAW PID Group");
                Destination(entry, row);
                QTreeWidgetItem* list = Add(entry, "PIDs");
                for (int column = 0; column < pids; ++column) {
                    const int32_t pid = Pid(row, column);
                    // An unusable cell is skipped and does not end the list, so PIDs behind a gap
                    // still show. PID 0 is listed here, unlike in the audio list of a video
                    // program.
                    if (pid >= 0 && pid < kEmptyPid) Add(list, Numbered("RAW PID", pid));
                }
                break;
            }
            case VProgramType::VideoStream: {
                QTreeWidgetItem* entry = Add(root_, Numbered("Video Program", number));
                Destination(entry, row);
                const bool allAudio = Flag(VPROGRAM_ALL_AUDIO_FLAG, row);
                if (allAudio) {
                    Add(entry, "Forwarding All Audio PIDs");
                } else {
                    QTreeWidgetItem* list = Add(entry, "Audio PIDs Selected");
                    for (int column = 0; column < pids; ++column) {
                        const int32_t pid = Pid(row, column);
                        if (pid > 0 && pid < kEmptyPid) Add(list, Numbered("RAW PID", pid));
                    }
                }
                const bool teletext = Flag(VPROGRAM_TELETEXT_FLAG, row);
                Add(entry, teletext ? "Teletext On" : "Teletext Off");
                QTreeWidgetItem* tables = Add(entry, "Service Information Tables");
                Add(tables, PmtText(row, allAudio, teletext));
                const std::pair<int, const char*> serviceTables[] = {
                    {VPROGRAM_SDT_FLAG, "SDT"}, {VPROGRAM_NIT_FLAG, "NIT"}, {VPROGRAM_CAT_FLAG, "CAT"}, {VPROGRAM_TDT_FLAG, "TDT"}};
                for (const auto& [id, text] : serviceTables)
                    if (Flag(id, row)) Add(tables, text);
                break;
            }
            case VProgramType::DataStream: Add(root_, Numbered("MPE Program", number)); break;
            case VProgramType::NoStream: break;
        }
    }

private:
    const ParamValue* Pending(int id) { return device_.GetParam(id, true); }
    const ParamValue* Cell(int id, int row) { return device_.GetTableValue(id, row, true); }
    bool Flag(int id, int row) { return Cell(id, row)->AsBool(); }
    int32_t Pid(int row, int column) { return device_.GetSubTableValue(VPROGRAM_PID, row, column, true)->AsLong(); }

    void Destination(QTreeWidgetItem* entry, int row)
    {
        // The cast brings a port read as a negative 16-bit value back into 0 to 65535: -15536
        // shows as 50000.
        const auto port = static_cast<uint16_t>(Cell(VPROGRAM_DESTINATION_PORT, row)->AsShort());
        Add(entry, FormatText("Destination: %s:%d", Cell(VPROGRAM_DESTINATION_IP, row)->Text().c_str(), int{port}));
    }

    // "PMT (Complete)", or "PMT" with a suffix for each part that is left out.
    std::string PmtText(int row, bool allAudio, bool teletext)
    {
        bool complete = true;
        std::string text = "PMT";
        if (!allAudio) {
            complete = false;
            text += " (Sel. Audio)";
        }
        if (!teletext) {
            complete = false;
            text += " (No Teletext)";
        }
        if (Flag(VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, row)) {
            complete = false;
            text += " (No CA)";
        }
        // The flag overrides the parts left out above. With selected audio and no teletext the
        // text is "PMT (Sel. Audio) (No Teletext)", but with the flag set it is "PMT (Complete)".
        if (Flag(VPROGRAM_PMT_FLAG, row)) complete = true;
        return complete ? "PMT (Complete)" : text;
    }

    ReceiverDevice& device_;
    QTreeWidgetItem* root_;
};

// Paints the program entries on their status colours, black on the colour.
class StatusDelegate : public QStyledItemDelegate {
public:
    StatusDelegate(QObject* parent, std::function<ProgramStatus(const std::string&)> colourOf)
        : QStyledItemDelegate(parent), colourOf_(std::move(colourOf))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class goes first because it fills the option from the model; run later, it
        // could overwrite the brush set below.
        QStyledItemDelegate::initStyleOption(option, index);
        const ProgramStatus status = colourOf_(index.data().toString().toStdString());
        if (status == ProgramStatus::Plain) return;
        option->backgroundBrush = StatusColour(status);
        option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    std::function<ProgramStatus(const std::string&)> colourOf_;
};

// Visits an item before its children. A false answer skips that item's children only; its siblings
// are still visited.
void PreOrder(QTreeWidgetItem* item, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    if (!item || !visit(item)) return;
    for (int i = 0; i < item->childCount(); ++i) PreOrder(item->child(i), visit);
}

}  // namespace

std::optional<VProgramType> KindOfEntryText(const std::string& text)
{
    std::optional<VProgramType> kind;
    // No early exit, so a later match replaces an earlier one. "Entire Transport Stream Minus NULL
    // PID" also matches the last entry; a text with no match gives nullopt.
    for (const auto& [entryText, entryKind] : kEntryKinds)
        if (text.find(entryText) != std::string::npos) kind = entryKind;
    return kind;
}

QColor StatusColour(ProgramStatus status)
{
    switch (status) {
        case ProgramStatus::Clear: return {144, 238, 144};
        case ProgramStatus::Scrambled: return {255, 106, 106};
        case ProgramStatus::Missing: return {255, 255, 70};
        case ProgramStatus::Plain: break;
    }
    return Qt::white;
}

ProgramStatus ProgramStatusOf(ReceiverDevice& device, const std::string& itemText, int programListSize)
{
    const bool video = itemText.find("Video Program") != std::string::npos;
    if (!video && itemText.find("MPE Program") == std::string::npos) return ProgramStatus::Plain;
    int number = 0;
    // Reads the decimal part of what Numbered wrote: "Video Program 257 (0x101)" gives 257, as the
    // scan stops at the space. The text must begin with the prefix, or the entry counts as
    // missing.
    if (std::sscanf(itemText.c_str(), video ? "Video Program %d" : "MPE Program %d", &number) != 1)
        return ProgramStatus::Missing;
    auto lock = device.LockValues();
    const auto cell = [&](int id, int row) { return device.GetTableValue(id, row, false); };
    const auto present = [](const ParamValue* pid) { return static_cast<uint16_t>(pid->AsShort()) != kEmptyPid; };
    for (int row = 0; row < programListSize; ++row) {
        const int kind = cell(VPROGRAM_TYPE, row)->AsShort();
        if (kind != static_cast<int>(VProgramType::VideoStream) && kind != static_cast<int>(VProgramType::DataStream)) continue;
        if (cell(VPROGRAM_NUMBER, row)->AsLong() != number) continue;
        if (!present(cell(PMT_PID, row))) return ProgramStatus::Missing;
        const int streamType = cell(PROGRAM_STREAM_TYPE, row)->AsShort();
        bool elementary = false;
        // The stream type chooses which PID is tried first; teletext and then the first audio PID
        // are tried only when that one is absent. One present PID is enough.
        if (streamType == 10 || streamType == 13)
            elementary = present(cell(DATA_PID, row));
        else
            elementary = device.HasParam(VIDEO_PID) && present(cell(VIDEO_PID, row));
        if (!elementary) elementary = device.HasParam(TELETEXT_PID) && present(cell(TELETEXT_PID, row));
        if (!elementary)
            elementary = device.HasParam(AUDIO_PID) && present(device.GetSubTableValue(AUDIO_PID, row, 0, false));
        if (!elementary) return ProgramStatus::Missing;
        return cell(CA_PROGRAM_SCRAMBLED_FLAG, row)->AsBool() ? ProgramStatus::Scrambled : ProgramStatus::Clear;
    }
    return ProgramStatus::Missing;
}

VProgramTree::VProgramTree(QTreeWidget* treeControl) : tree(treeControl) {}

VProgramTree::~VProgramTree() = default;

void VProgramTree::Build(ReceiverDevice& device, bool showAll, int ownKind)
{
    // Deletes every item, so item pointers taken before a Build must not be used after it.
    tree->clear();
    auto lock = device.LockValues();
    const auto pendingFlag = [&](int id) { return device.HasParam(id) && device.GetParam(id, true)->AsBool(); };
    const bool forwardAll = pendingFlag(FORWARD_ALL_FLAG);
    const bool forwardNulls = pendingFlag(FORWARD_NULLS_FLAG);
    auto* root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("PROGRAMS")});
    TreeBuilder builder(device, root);
    // Tested first, so with both flags set the tree shows the stream with its NULL PID.
    if (forwardNulls) {
        builder.TransportStream("Entire Transport Stream");
    } else if (forwardAll) {
        builder.TransportStream("Entire Transport Stream Minus NULL PID");
    } else {
        const int rows = device.GetParam(SIZE_VPROGRAM_LIST, false)->AsShort();
        const int pids = device.HasParam(SIZE_VPROGRAM_PID_LIST) ? device.GetParam(SIZE_VPROGRAM_PID_LIST, false)->AsShort() : 0;
        for (int row = 0; row < rows; ++row) {
            const int kind = device.GetTableValue(VPROGRAM_TYPE, row, true)->AsShort();
            // Skipped rows leave no gap in the tree: if only rows 0 and 3 are shown, entry 1 is
            // row 3. An entry's position is therefore not its table row.
            if (kind < static_cast<int>(VProgramType::GenericMpe) || kind > static_cast<int>(VProgramType::DataStream)) continue;
            if (showAll || kind == ownKind) builder.Row(row, kind, pids);
        }
    }
    root->setExpanded(true);
}

void VProgramTree::SaveExpandState(std::vector<int>& list) const
{
    list.clear();
    // One flag per item, leaves included, since RestoreExpandState matches flags to items by order
    // alone. A tree of another shape gets them shifted.
    PreOrder(Root(), [&](QTreeWidgetItem* item) {
        list.push_back(item->isExpanded() ? 1 : 0);
        return true;
    });
}

void VProgramTree::RestoreExpandState(std::vector<int>& list)
{
    size_t taken = 0;
    PreOrder(Root(), [&](QTreeWidgetItem* item) {
        // Once the flags run out this holds for each remaining sibling too, so the rest of the
        // tree keeps its state.
        if (taken == list.size()) return false;
        item->setExpanded(list[taken++] != 0);
        return true;
    });
    // Flags beyond the tree's last item stay in the list for the caller.
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(taken));
    if (QTreeWidgetItem* root = Root()) root->setExpanded(true);
}

void VProgramTree::HighlightProgram(int n)
{
    // Changing the current item emits the control's signals, so connected handlers run;
    // ShowProgram only scrolls.
    if (QTreeWidgetItem* entry = Entry(n)) tree->setCurrentItem(entry);
}

void VProgramTree::ShowProgram(int n)
{
    if (QTreeWidgetItem* entry = Entry(n)) tree->scrollToItem(entry);
}

void VProgramTree::SetColouring(std::function<ProgramStatus(const std::string&)> colourOf)
{
    // The view does not own its delegate, so the tree is made its parent and deletes it. The
    // callback must stay callable as long as the tree paints.
    tree->setItemDelegate(new StatusDelegate(tree, std::move(colourOf)));
}

// On a visible tree the painting, and with it the colouring callback, runs before this returns.
void VProgramTree::Redraw() { tree->viewport()->repaint(); }

QTreeWidgetItem* VProgramTree::Root() const { return tree->topLevelItem(0); }

QTreeWidgetItem* VProgramTree::Entry(int n) const
{
    QTreeWidgetItem* root = Root();
    return root && n >= 0 && n < root->childCount() ? root->child(n) : nullptr;
}

// Climbs while the item has a grandparent, so a PID two levels below its program stops at the
// program, and the root and null come back unchanged.
QTreeWidgetItem* VProgramTree::EntryOf(QTreeWidgetItem* item)
{
    while (item && item->parent() && item->parent()->parent()) item = item->parent();
    return item;
}

int VProgramTree::PositionOf(QTreeWidgetItem* entry)
{
    // Counts within the item's own parent, so a nested item must first go through EntryOf to give
    // a program position.
    return entry && entry->parent() ? entry->parent()->indexOfChild(entry) : -1;
}
