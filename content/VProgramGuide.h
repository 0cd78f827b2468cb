#pragma once

#include <array>

class QTreeWidget;
class QTreeWidgetItem;
class ReceiverDevice;

// The "PROGRAM GUIDE" list of a content page: the services the receiver finds in the transport
// stream it is tuned to, with number, name and DVB service type. The guide is fetched from the
// receiver at most once per opening of the content sheet: the loaded flag is the sheet's, shared by
// the guide objects of all its pages. Each item keeps its guide row (GuideRowOf), since rows with
// number 0 are left out of the list.
class VProgramGuide {
public:
    static constexpr int kGuideRowRole = 0x0100;  // Qt::UserRole: the item's guide row

    VProgramGuide(QTreeWidget* listControl, bool* loadedFlag);
    virtual ~VProgramGuide();
    VProgramGuide(const VProgramGuide&) = delete;
    VProgramGuide& operator=(const VProgramGuide&) = delete;

    // Fetches the guide unless it is loaded (never while the whole transport stream is forwarded,
    // which clears the flag), then lists the rows read; answers the loaded flag.
    bool Fill(ReceiverDevice& device);
    // Fetches the guide again, then fills.
    bool Refresh(ReceiverDevice& device);

    // The guide row an item of the list shows; -1 for none.
    static int GuideRowOf(const QTreeWidgetItem* item);

private:
    QTreeWidget* list;
    bool* loadedFlag;
    std::array<int, 3> leastWidths_;  // the columns' least widths in the list's font
};
