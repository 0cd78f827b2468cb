#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/ManagedDeviceList.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ReceiverDevice;
class ReceiverFinder;
class ReceiverList;
class ReceiverOwner;
namespace ui {
class IpAddressEdit;
}

// The "Device List" dialog: the receivers discovery found, and the operator's managed list of
// receivers by address (kept in a file). A double click on a found receiver chooses it (the dialog
// is accepted); a double click on a managed entry asks that address and chooses the receiver that
// answers. Enter never ends the dialog; Escape, the close box and "Exit" reject it.
//
// The address probe runs on a worker thread with the wait cursor shown: the dialog keeps painting,
// takes no input until the answer is there, and a close asked for meanwhile follows the probe.
class CDeviceManagementDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFoundList = 1294;
    static constexpr int kManagedList = 1295;
    static constexpr int kAddressField = 1061;
    static constexpr int kNameField = 1300;
    static constexpr int kAddButton = 1298;
    static constexpr int kDeleteButton = 1243;
    static constexpr int kDeleteAllButton = 1242;
    static constexpr int kExitButton = 2;

    explicit CDeviceManagementDlg(QWidget* parent = nullptr);
    ~CDeviceManagementDlg() override;

    // Fills the dialog for a run: the found list from list, the managed list from the file
    // (sorted by address, highest first; duplicate addresses and an unreadable file are reported).
    // A receiver that a managed entry reaches is appended to list and handed to owner; both must
    // outlive the run.
    void SetReceiverList(ReceiverList* list, ReceiverOwner* owner);
    // How a managed address is asked; must outlive the dialog.
    void SetReceiverFinder(ReceiverFinder* finder) { finder_ = finder; }
    // The index in the list of the receiver chosen in the last run, or -1.
    int GetSelectedIndex() const { return selectedIndex; }
    void SaveManagedList();
    // Whether an address probe is under way.
    bool Probing() const { return probing_; }

    QTreeWidget* FoundList() const { return foundList_; }
    QTreeWidget* ManagedList() const { return managedList_; }
    ui::IpAddressEdit* AddressField() const { return addressField_; }
    QLineEdit* NameField() const { return nameField_; }
    QPushButton* AddButton() const { return addButton_; }
    std::vector<ManagedDevice> ManagedRows() const;

protected:
    // Enter in the entry fields moves to "Add", on a button presses it, and never ends the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Widens both lists to their columns' contents: what the dialog does as it opens.
    void FitListsToContents();
    void OnIpFieldChanged();
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnFoundDoubleClick(QTreeWidgetItem* item);
    void OnManagedDoubleClick(QTreeWidgetItem* item);
    // A header click: sorts the list by the column, in the other direction than last time.
    void SortByColumn(QTreeWidget* list, std::array<bool, 4>& ascending, int column);
    void AddManagedRow(const ManagedDevice& row);

    ReceiverList* receivers = nullptr;
    ReceiverOwner* owner_ = nullptr;
    ReceiverFinder* finder_ = nullptr;
    int selectedIndex = -1;
    // Each list's sort direction by column; the first click on a column sorts ascending.
    std::array<bool, 4> managedAscending{};
    std::array<bool, 4> foundAscending{};
    // The managed-list file could not be read: it is moved aside before the list is saved.
    bool listFileUnreadable_ = false;

    bool probing_ = false;  // a managed address is being asked

    QTreeWidget* foundList_;
    QTreeWidget* managedList_;
    ui::IpAddressEdit* addressField_;
    QLineEdit* nameField_;
    QPushButton* addButton_;
};
