#pragma once

#include <QDialog>
#include <array>
#include <string>

class QListWidget;
class QListWidgetItem;
class ReceiverDevice;

// "Key Management": every used row of the receiver's pending fixed-key table, so that the operator
// can free rows (the selected keys, the keys of PIDs that no PID row holds, or all keys) when the
// table is full. Removals are staged at once in the receiver's pending values; the dialog sends
// nothing. It marks its caller's changed flag whenever it staged removals, also when it closes
// with "Cancel": the removals stay staged either way, so the caller must ask before discarding.
class CKeyManagementDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRemoveUnused = 1204;
    static constexpr int kRemoveAll = 1205;
    static constexpr int kRemoveSelected = 1206;
    static constexpr int kKeyList = 1211;
    static constexpr int kImageRole = Qt::UserRole;  // the item's image: 0 to 3, odd for an odd key

    CKeyManagementDialog(QWidget* parent, ReceiverDevice* device, bool* callerChanged);

    // The run's start (the constructor runs it): the sizes, the images and one item per used row.
    void OnInitDialog();
    void OnRemoveSelected();
    void OnRemoveUnused();
    void OnRemoveAll();
    void OnOK();
    void OnCancel();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    QListWidget* List() const { return list_; }

    ReceiverDevice* device;
    bool* callerChanged;
    bool changed = false;
    int fixedKeyListSize = 0;
    int pidListSize = 0;

private:
    bool PidIsUsed(int pid);
    // The row an item stands for: the first row of the item's PID (its leading number) whose sign
    // is the parity of its image; -1 when none is.
    int RowOfItem(const QListWidgetItem& item);

    std::array<int, 4> keyImages_{};  // icon ids by image
    QListWidget* list_;
};
