#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "content/ContentPage.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace ui {
class IpAddressEdit;
}

// "Video Program Selection": the video programs (rows of kind VideoStream), each forwarded to one
// destination (address, port, TTL) with all its audio PIDs or a chosen list of them, with or
// without teletext, with a chosen set of service information tables and its PMT complete or
// trimmed. Adding and modifying compare the entry with every other row of the table and ask or
// refuse where the new row would collide with one; nothing is staged before the whole comparison
// has passed.
class VideoProgramPage : public ContentPage {
    Q_OBJECT
public:
    static constexpr int kAddProgramId = 1182;
    static constexpr int kModifyProgramId = 1183;
    static constexpr int kDeleteProgramId = 1184;
    static constexpr int kAddPidId = 1214;
    static constexpr int kDestinationId = 1282;
    static constexpr int kPortId = 1283;
    static constexpr int kTtlId = 1284;
    static constexpr int kProgramIdId = 1290;
    static constexpr int kTdtId = 1318;
    static constexpr int kCatId = 1319;
    static constexpr int kRemoveCaDescriptorsId = 1320;
    static constexpr int kForwardAllId = 1321;
    static constexpr int kForwardTeletextId = 1323;
    static constexpr int kFullPmtId = 1324;
    static constexpr int kDeletePidsId = 1326;
    static constexpr int kClearListId = 1327;
    static constexpr int kAudioListId = 1328;
    static constexpr int kSdtId = 1329;
    static constexpr int kNitId = 1330;
    static constexpr int kPidEditId = 1331;
    static constexpr int kDeleteAllId = 1346;

    explicit VideoProgramPage(ProgramConfigPages* owner);
    ~VideoProgramPage() override;

    // The audio list: "Add" (list full, the PID 0-8190, a PID already listed; an added PID clears
    // "Forward All"), "Delete PIDs", "Clear List".
    void OnAddPid();
    void OnDeletePids();
    void OnClearList();
    // The interlocks of "Forward All", "Forward Teletext" and "Full PMT".
    void OnForwardAllAudio();
    void OnForwardTeletext();
    void OnFullPmt();
    void OnDestinationIpChanged();
    void OnPortKillFocus();
    bool ValidateDestination();
    // "Add Video Program" / "Modify Video Program": the checks, the comparison with every other
    // row, then the row staged.
    void OnAddProgram();
    void OnModifyProgram();
    // "Delete Video Program": the staged entire transport stream (the page unlocked), else the
    // selected program.
    void OnDeleteProgram();
    void OnDeleteAllPrograms();
    void LoadProgram(int n) override;
    // The guide row's program as a new entry: its number, all audio and teletext; the destination
    // typed before stays.
    bool TakeOverGuideRow(int row) override;

    // The values exchanged with the controls.
    std::string programIdText;
    std::string pidText;
    uint32_t destinationPort = 0;
    int forwardAllAudio = 0;
    int forwardCat = 0;
    int forwardNit = 0;
    int fullPmt = 0;
    int removeCaDescriptors = 0;
    int forwardSdt = 0;
    int forwardTdt = 0;
    int forwardTeletext = 0;
    int16_t ttl = 4;

protected:
    void DeleteSelected() override { OnDeleteProgram(); }
    void SetEntryEnabled(bool enabled) override;
    void SetProgramSelected(bool selected) override;

private:
    enum class ProgramStep { Add, Modify };
    // The checked entry of an add or modify.
    struct Entry {
        int number = 0;
        std::string address;
    };
    bool TakeValues();
    void ShowMembers();
    bool CheckProgram(ProgramStep step, Entry& entry);
    // The comparison with the other rows: the row to stage into (target, or a row the operator
    // chose to replace), or -1 when a question was answered No or a collision refused the entry.
    int ScanRows(ProgramStep step, const Entry& entry, int target);
    // Whether a listed audio PID already goes to the row's destination (the operator told).
    bool PidSentThere(const std::vector<int32_t>& rowPids);
    void StageProgram(int row, const Entry& entry);
    // Empties the entry, clears the flags and the selection.
    void ClearEntry();
    std::array<int*, 8> Flags();

    QLineEdit* programIdEdit_;
    ui::IpAddressEdit* destination_;
    QLineEdit* portEdit_;
    QLineEdit* ttlEdit_;
    QCheckBox* forwardTeletextCheck_;
    QCheckBox* forwardAllCheck_;
    QListWidget* audioList_;
    QLineEdit* pidEdit_;
    QPushButton* addPid_;
    QPushButton* deletePids_;
    QPushButton* clearList_;
    QCheckBox* sdtCheck_;
    QCheckBox* nitCheck_;
    QCheckBox* tdtCheck_;
    QCheckBox* catCheck_;
    QCheckBox* fullPmtCheck_;
    QCheckBox* removeCaCheck_;
    QPushButton* addProgram_;
    QPushButton* modifyProgram_;
    QPushButton* deleteProgram_;
    QPushButton* deleteAll_;
};
