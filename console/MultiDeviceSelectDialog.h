#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class ReceiverFinder;
class ReceiverList;
class ReceiverOwner;
namespace ui {
class IpAddressEdit;
}

// The "Found Devices" dialog: one line per receiver found, of which the operator selects one, and
// an address to try for a receiver that the search did not reach. "Select" (or a double click on
// a line) ends the dialog accepted with the line's receiver, when the console configures its model;
// "TRY" asks the address and appends the receiver that answers to the list. Escape, the close box
// and "Cancel" reject it.
//
// The address is asked on a worker thread with the wait cursor shown: the dialog keeps painting
// and takes the operator's input once the answer is there.
class CMultiDeviceSelectDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDeviceList = 1078;
    static constexpr int kAddressField = 1292;
    static constexpr int kTryButton = 1214;
    static constexpr int kSelectButton = 1;
    static constexpr int kCancelButton = 2;

    explicit CMultiDeviceSelectDialog(QWidget* parent = nullptr);

    // Fills the list from list, with no line selected. A receiver that "TRY" reaches is appended to
    // list and handed to owner; both must outlive the run.
    void SetReceiverList(ReceiverList* list, ReceiverOwner* owner);
    // How a typed address is asked; must outlive the dialog.
    void SetReceiverFinder(ReceiverFinder* finder) { finder_ = finder; }
    // The index in the list of the receiver selected in the last run, or -1.
    int GetSelectedIndex() const { return selectedIndex; }
    // Whether an address is being asked.
    bool Probing() const { return probing_; }

    QListWidget* DeviceList() const { return deviceList_; }
    ui::IpAddressEdit* AddressField() const { return addressField_; }
    QPushButton* TryButton() const { return tryButton_; }
    QPushButton* SelectButton() const { return selectButton_; }

public slots:
    // "Select", Enter and a double click on a line: ends the dialog with the selected line's
    // receiver, or tells the operator why not.
    void accept() override;

private:
    void FillList();
    void OnTry();

    ReceiverList* receivers = nullptr;
    ReceiverOwner* owner_ = nullptr;
    ReceiverFinder* finder_ = nullptr;
    int selectedIndex = -1;
    bool probing_ = false;

    QListWidget* deviceList_;
    ui::IpAddressEdit* addressField_;
    QPushButton* tryButton_;
    QPushButton* selectButton_;
};
