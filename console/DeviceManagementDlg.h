#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/ManagedDeviceList.h"
#include "platform/ui/Modal.h"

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
// receivers by address (kept in a file). A double click on a found receiver chooses it; a
// double click on a managed entry asks that address and chooses the receiver that answers.
class CDeviceManagementDlg : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kFoundList = 1294;
    static constexpr int kManagedList = 1295;
    static constexpr int kAddressField = 1061;
    static constexpr int kNameField = 1300;
    static constexpr int kAddButton = 1298;
    static constexpr int kDeleteButton = 1243;
    static constexpr int kDeleteAllButton = 1242;
    static constexpr int kProbeTimeoutMs = 2000;
    static constexpr int kProbeTries = 4;

    explicit CDeviceManagementDlg(QWidget* parent = nullptr);

    // The list discovery filled. A receiver that a managed entry reaches is appended to it and
    // handed to owner. finder asks a managed address.
    void SetReceiverList(ReceiverList* list);
    void SetReceiverOwner(ReceiverOwner* owner) { owner_ = owner; }
    void SetReceiverFinder(ReceiverFinder* finder) { finder_ = finder; }
    int GetSelectedIndex() const { return selectedIndex; }
    void SaveManagedList();

    void OnInitDialog() override;
    void OnOK() override;

    // Handlers, public so that tests can drive them as the operator would.
    void OnIpFieldChanged();
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnFoundDoubleClick(QTreeWidgetItem* item);
    void OnManagedDoubleClick(QTreeWidgetItem* item);
    void OnFoundColumnClick(int column);
    void OnManagedColumnClick(int column);

    QTreeWidget* FoundList() const { return foundList_; }
    QTreeWidget* ManagedList() const { return managedList_; }
    ui::IpAddressEdit* AddressField() const { return addressField_; }
    QLineEdit* NameField() const { return nameField_; }
    QPushButton* AddButton() const { return addButton_; }
    std::vector<ManagedDevice> ManagedRows() const;

private:
    void SortList();
    // A header click: sorts the list by the column, in the other direction than last time.
    void SortByColumn(QTreeWidget* list, std::array<bool, 4>& ascending, int column);
    void UpdateData();
    void AddManagedRow(const ManagedDevice& row);

    ReceiverList* receivers = nullptr;
    int selectedIndex = -1;
    std::string nameText;
    int sortColumn = 1;
    QTreeWidget* sortListCtrl = nullptr;
    std::array<bool, 4>* sortAscending = nullptr;
    std::array<bool, 4> managedAscending{};
    std::array<bool, 4> foundAscending{};

    ReceiverOwner* owner_ = nullptr;
    ReceiverFinder* finder_ = nullptr;
    QTreeWidget* foundList_;
    QTreeWidget* managedList_;
    ui::IpAddressEdit* addressField_;
    QLineEdit* nameField_;
    QPushButton* addButton_;
};
