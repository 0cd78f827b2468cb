#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class ReceiverDevice;

// The state a program entry of the tree (and a guide row) is drawn in.
enum class ProgramStatus {
    Plain,      // not a program entry: white
    Clear,      // in the receiver's current tables, with an elementary PID, not scrambled
    Scrambled,  // the same, reported scrambled (a guide row: its name holds "(CA)")
    Missing,    // not (yet) in the current tables, or without PMT or elementary PID
};
QColor StatusColour(ProgramStatus status);

// How a tree item with this text is drawn, from the receiver's current values: the first of the
// programListSize rows that is a video or data program of the entry's number decides. Reads under
// the receiver's values lock.
ProgramStatus ProgramStatusOf(ReceiverDevice& device, const std::string& itemText, int programListSize);

// The "PROGRAMS" tree of a content page: what the receiver is set to forward, from the pending
// values of the video program table and of the entire-transport-stream settings. The top-level
// entries under the root are the page's program entries, addressed by their position (0 first).
// The page owns the tree control and this object.
class VProgramTree {
public:
    explicit VProgramTree(QTreeWidget* treeControl);
    virtual ~VProgramTree();
    VProgramTree(const VProgramTree&) = delete;
    VProgramTree& operator=(const VProgramTree&) = delete;

    // Rebuilds the whole tree: the rows of every kind with showAll, else only those of ownKind
    // (128 to 131); the entire transport stream alone when it is forwarded.
    void Build(ReceiverDevice& device, bool showAll, int ownKind);
    // The expanded flag of every item in pre-order (the list's contents are replaced).
    void SaveExpandState(std::vector<int>& list) const;
    // Applies and consumes saved flags in pre-order, stopping when the list runs out; the root is
    // expanded after.
    void RestoreExpandState(std::vector<int>& list);
    // Selects program entry n / scrolls it into view; a position past the last entry does nothing.
    void HighlightProgram(int n);
    void ShowProgram(int n);

    // Draws the program entries in their status colours, asking colourOf for each item's text
    // at every paint (the timer's redraw shows the receiver's latest states).
    void SetColouring(std::function<ProgramStatus(const std::string& itemText)> colourOf);
    // Paints the tree again at once.
    void Redraw();

    QTreeWidgetItem* Root() const;
    QTreeWidgetItem* Entry(int n) const;  // null past the last entry
    // The top-level entry an item belongs to (the root for the root); its position, -1 for the root.
    static QTreeWidgetItem* EntryOf(QTreeWidgetItem* item);
    static int PositionOf(QTreeWidgetItem* entry);

private:
    QTreeWidget* tree;
};
