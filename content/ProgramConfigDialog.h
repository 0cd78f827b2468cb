#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ReceiverDevice;

namespace ui {
class IpAddressEdit;
}

// "Program Selection": which programs of the received transport stream the receiver forwards, and
// where. A video program goes to an IP address and UDP port of its own, a data program is
// forwarded without one (the pending VPROGRAM_NUMBER, VPROGRAM_DESTINATION_IP and
// VPROGRAM_DESTINATION_PORT rows; number 0 marks a free row, port 0 a data program). "Pass All"
// forwards the whole transport stream to the stream destination instead, and locks the program
// controls. The program guide lists the services the receiver found, a click takes one's number
// over, and "Show Program Info" tells what the receiver found out about a forwarded program.
//
// The main window opens it as the content configuration of a receiver with a video program table
// below model 30, keeps it for the whole run and calls SetDevice before every run. "Apply" sends
// what is staged and ends the dialog once the receiver took it; Exit after edits asks first, and Yes
// discards what is staged.
class CProgramConfigDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgramEdit = 1290;
    static constexpr int kDestinationAddress = 1282;
    static constexpr int kDestinationPort = 1283;
    static constexpr int kAddVideoButton = 1284;
    static constexpr int kAddDataButton = 1285;
    static constexpr int kDeleteButton = 1288;
    static constexpr int kDeleteAllButton = 1289;
    static constexpr int kPassAllCheck = 1270;
    static constexpr int kNullsCheck = 1271;
    static constexpr int kStreamAddress = 1273;
    static constexpr int kStreamPort = 1274;
    static constexpr int kApplyButton = 1275;
    static constexpr int kExitButton = 2;
    static constexpr int kProgramList = 1280;
    static constexpr int kGuideList = 1281;
    static constexpr int kItemMenu = 254;  // "Show Program Info", "Delete"
    static constexpr int kGuideNumberRole = 0x0100;  // Qt::UserRole: a guide item's program number

    explicit CProgramConfigDialog(QWidget* parent = nullptr);
    ~CProgramConfigDialog() override;

    // Prepares a run on the receiver: fresh program information, the sizes, the stream settings
    // from the current values, both lists.
    void SetDevice(ReceiverDevice* device);

    void OnAddVideoProgram();
    void OnAddDataProgram();
    void OnDelete();
    void OnDeleteAll();
    void OnApply();
    void OnPassAll();
    void OnNulls();
    void OnForwardAddressChanged();
    void OnForwardPortKillFocus();
    void OnDestinationAddressChanged();
    void OnDestinationPortKillFocus();
    void OnListRightClick(const QPoint& position);
    void OnShowProgramInfo();
    void OnMenuDelete();
    void OnGuideClick();

    // The used rows of the program table and, of those, the data programs.
    std::pair<int, int> CountProgramRows();

    // Exit, Escape and the close box: asks first when edits were not applied.
    void reject() override;

    bool Changed() const { return changed; }
    int MenuItem() const { return menuItem; }
    QMenu* ItemMenu() const { return itemMenu_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillProgramList();
    void FillGuideList();
    void EnableControls(bool passAll);
    // The stream destination's or a program destination's check: 0, or 1 (address starts with 0),
    // 2 (port 0), 3 (port above 65535), each shown at once.
    int ValidateDestination(const ui::IpAddressEdit& address, uint32_t port);
    int ValidateStreamDestination();
    // A port field's number; nothing (after saying so) for text that is no number.
    std::optional<uint32_t> PortOf(QLineEdit* field);
    void Error(const char* text);
    bool AskLowPort();
    // The first pending program row holding the number; -1 for none.
    int ProgramRow(uint16_t number);
    void StageProgramRow(int row, uint16_t number, const std::string& address, uint32_t port);
    // The add steps: the table-full message when no row is free; the typed program number (1-65535)
    // or the "Invalid Program value" error; the program staged in the first free row unless listed.
    bool ProgramTableFull();
    std::optional<uint16_t> TypedProgram();
    void AddProgram(uint16_t program, const std::string& address, uint32_t port);
    void PutBackStreamAddress();

    ReceiverDevice* device = nullptr;
    bool changed = false;
    int programListSize = 0;
    int guideSize = 0;
    int menuItem = -1;

    QLineEdit* programEdit_;
    ui::IpAddressEdit* destinationAddress_;
    QLineEdit* destinationPort_;
    QPushButton* addVideoButton_;
    QPushButton* addDataButton_;
    QPushButton* deleteButton_;
    QPushButton* deleteAllButton_;
    QCheckBox* passAllCheck_;
    QCheckBox* nullsCheck_;
    ui::IpAddressEdit* streamAddress_;
    QLineEdit* streamPort_;
    QTreeWidget* programList_;
    QTreeWidget* guideList_;
    QMenu* itemMenu_;
};
