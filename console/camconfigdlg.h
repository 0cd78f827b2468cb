#pragma once

#include <QDialog>
#include <QIcon>
#include <array>
#include <string>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class ReceiverDevice;

// The "Conditional Access Module" dialog: the receiver's CA program list (the programs its CAM is
// asked to descramble), each program's state from the last status report, and the CAM watchdog
// timeout.
//
// The list edits the receiver's pending CA_PROGRAM_NUMBER rows, where 0 marks a free row. An added
// program takes the lowest free row, so the items stand in row order. "Apply" sends every staged
// group and ends the dialog once the receiver took them; the watchdog's own "Apply" sends the
// watchdog alone. Exit after edits that were not applied asks first, and Yes discards what is
// staged. Enter in the program entry adds the program, on a button presses it, elsewhere does
// nothing: the dialog never ends with edits left staged behind the operator's back.
class CCamConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgramEdit = 1128;
    static constexpr int kAddButton = 1126;
    static constexpr int kDeleteButton = 1183;
    static constexpr int kDeleteAllButton = 1184;
    static constexpr int kApplyButton = 1127;
    static constexpr int kExitButton = 2;
    static constexpr int kProgramList = 1125;
    static constexpr int kWatchdogEdit = 1201;
    static constexpr int kWatchdogApplyButton = 1202;
    static constexpr int kMenuDelete = 32809;

    // The list items' data: the program number, and the index of the image shown (-1 for none):
    // 0 added here and not yet reported on, 1 not found, 2 searching, 3 and 4 found.
    static constexpr int kProgramRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    // The program number an entry names: decimal digits, or hexadecimal digits with an optional
    // leading "0x" ("1A" and "0x1A" are both 26). -1 for anything else, the empty entry included.
    static long ParseProgramNumber(const std::string& text);

    enum class WatchdogEntry { Valid, NotANumber, OutOfRange };
    // A watchdog timeout is decimal digits (the empty entry passes) of at most 65535 seconds.
    static WatchdogEntry CheckWatchdogEntry(const std::string& text);

    explicit CCamConfigDlg(QWidget* parent = nullptr);

    // Prepares a run on the receiver: the list from its pending rows, the images from the last
    // status report, the watchdog from its current value.
    void SetDevice(ReceiverDevice* device);

    // Exit, Escape and the close box: asks first when edits were not applied.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillProgramList();
    void OnAddProgram();
    void OnDeleteProgram();
    void OnDeleteAll();
    void OnApply();
    void OnApplyWatchdog();
    void OnListRightClick(const QPoint& position);
    void OnMenuDelete();
    // The first row (below programRows) whose pending program number is value; -1 for none.
    int FindRow(long value);
    void InsertItem(int position, long program, int image);

    ReceiverDevice* device = nullptr;
    int programRows = 0;
    int contextRow = -1;
    bool changed = false;

    std::array<QIcon, 5> images_;  // by image index
    QLineEdit* programEdit_;
    QListWidget* list_;
    QLineEdit* watchdogEdit_;
    QMenu* itemMenu_;
};
