#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class ReceiverDevice;

namespace ui {
class IpAddressEdit;
}

// "Video Wizard": sets up the forwarding of one video program in one step. From a program
// number, its PMT, video and audio PIDs and one IP destination it fills the receiver's mini PAT,
// its CA program table (when the program is scrambled), its destination table and its PID table,
// reusing the rows that already hold the program, the destination or a PID, and sends them with
// one ApplyConfig.
//
// Every row is planned before anything is staged: when a table has no room, the wizard says which
// and stages nothing, so a failed run leaves nothing behind for the next apply of another dialog.
// The entries survive from one run to the next; Exit never discards.
class CVIDConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgramEdit = 1142;
    static constexpr int kScrambledCheck = 11343;
    static constexpr int kPmtEdit = 1146;
    static constexpr int kVideoEdit = 1145;
    static constexpr int kAudioEdit = 1144;
    static constexpr int kAddressEdit = 1061;
    static constexpr int kPortEdit = 1141;
    static constexpr int kApplyButton = 1147;
    static constexpr int kExitButton = 2;

    // The failures of an Apply, each with its message (none for a declined low port).
    enum OOPS {
        BadProgram = 0,
        BadPmtPid = 1,
        BadVideoPid = 2,
        BadAudioPid = 3,
        BadPort = 4,
        LowPortDeclined = 5,
        CaTableFull = 6,
        PatFull = 7,
        DestinationsFull = 8,
        PidsFull = 9,
    };
    static const char* MessageOf(OOPS code);

    explicit CVIDConfigDlg(QWidget* parent = nullptr);

    // Prepares a run on the receiver: the table sizes, "Scrambled" shown only with a CA program
    // table, the kept entries.
    void SetDevice(ReceiverDevice* device);

    void OnApply();
    // Exit, Escape and the close box: asks first when an entry changed since the last Apply.
    void reject() override;

    bool Changed() const { return changed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The rows an Apply writes, found before anything is staged.
    struct Plan {
        int caRow = -1;        // a new CA program row; -1 for none
        int patRow = -1;
        bool newPatRow = false;
        int destinationRow = -1;
        bool newDestination = false;
        std::array<int, 3> pidRows{};
        std::array<bool, 3> newPidRows{};
    };
    Plan MakePlan(uint16_t program, const std::array<uint16_t, 3>& pids, const std::string& address, uint16_t port,
                  bool scrambledProgram);
    void Stage(const Plan& plan, uint16_t program, const std::array<uint16_t, 3>& pids, const std::string& address,
               uint16_t port);
    void OnFieldChanged() { changed = true; }

    ReceiverDevice* device = nullptr;
    std::array<uint8_t, 4> address{};
    bool changed = false;
    bool hasCaTable = false;
    int pidListSize = 0;
    int destinationListSize = 0;
    int patSize = 0;
    int caListSize = 0;

    QLineEdit* programEdit_;
    QCheckBox* scrambledCheck_;
    QLineEdit* pmtEdit_;
    QLineEdit* videoEdit_;
    QLineEdit* audioEdit_;
    ui::IpAddressEdit* addressEdit_;
    QLineEdit* portEdit_;
    QPushButton* applyButton_;
};
