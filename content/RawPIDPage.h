#pragma once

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

// "Raw PID Selection": the raw PID groups (rows of kind GenericPid, each up to
// SIZE_VPROGRAM_PID_LIST PIDs sent to one address, port and TTL) and the forwarding of the entire
// transport stream (FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP and
// STREAM_DESTINATION_PORT, no row of the table).
//
// The entry controls have two modes: group mode (TTL, the PID list and its controls enabled,
// "Remove NULLS" disabled) and whole-stream mode ("Forward Entire Stream" checked, the group
// controls disabled, "Remove NULLS" enabled). The PID list is the page's own until a group is
// added or modified with it.
class RawPIDPage : public ContentPage {
    Q_OBJECT
public:
    static constexpr int kAddGroupId = 1182;
    static constexpr int kModifyGroupId = 1183;
    static constexpr int kDeleteGroupId = 1184;
    static constexpr int kAddPidId = 1214;
    static constexpr int kDestinationId = 1282;
    static constexpr int kPortId = 1283;
    static constexpr int kTtlId = 1284;
    static constexpr int kForwardEntireStreamId = 1316;
    static constexpr int kRemoveNullsId = 1317;
    static constexpr int kDeletePidsId = 1326;
    static constexpr int kClearListId = 1327;
    static constexpr int kPidEditId = 1331;
    static constexpr int kPidListId = 1343;
    static constexpr int kDeleteAllId = 1346;

    explicit RawPIDPage(ProgramConfigPages* owner);

    // The page's PID list: "Add" (list full, the PID text, a PID already listed), "Delete PIDs",
    // "Clear List". Nothing is staged.
    void OnAddPid();
    void OnDeletePids();
    void OnClearList();
    // The address's first field 0 / the port left outside 1-65535: the operator is told.
    void OnDestinationIpChanged();
    void OnPortKillFocus();
    // The address and port of a group or of the entire stream; the operator is told why not.
    bool ValidateDestination();
    // "Add Raw PID Group" / "Modify Raw PID Group": the shared checks, then the entire transport
    // stream (when "Forward Entire Stream" is checked) or the group staged.
    void OnAddGroup();
    void OnModifyGroup();
    // "Delete Raw PID Group": the staged entire transport stream, else the selected group.
    void OnDeleteGroup();
    void OnDeleteAllPrograms();
    // Group or entire stream n into the entry controls.
    void LoadGroup(int n);
    void OnForwardEntireStream(bool checked);
    void OnRemoveNulls();

    // The values exchanged with the controls.
    std::string pidText;
    int32_t destinationPort = 0;
    int forwardEntireStream = 0;
    int removeNulls = 0;
    int16_t ttl = 4;

protected:
    void LoadProgram(int n) override { LoadGroup(n); }
    void DeleteSelected() override { OnDeleteGroup(); }
    void SetEntryEnabled(bool enabled) override;
    void SetProgramSelected(bool selected) override;
    void ActivateLocked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class GroupStep { Add, Modify };
    // The controls into the members; false (the operator told, the control focused) when the port
    // or TTL is no integer.
    bool TakeValues();
    void ShowMembers();
    // The checks that add and modify share; the address text built when they pass.
    bool CheckGroup(GroupStep step, std::string& addressText);
    void StageEntireStream(const std::string& addressText);
    // Whether another video program or raw group (not skipRow) goes to the destination in a way
    // that forbids the group: asked once, PIDs already sent there, PID 0 beside a video program.
    bool DestinationRefused(const std::string& addressText, int skipRow);
    void StageGroup(int row, const std::string& addressText);
    // Group mode (true) or whole-stream mode of the entry controls.
    void SetGroupMode(bool groupMode);
    void ClearEntry();

    QCheckBox* forwardEntireStreamCheck_;
    QCheckBox* removeNullsCheck_;
    ui::IpAddressEdit* destination_;
    QLineEdit* portEdit_;
    QLineEdit* ttlEdit_;
    QListWidget* pidList_;
    QLineEdit* pidEdit_;
    QPushButton* addPid_;
    QPushButton* deletePids_;
    QPushButton* clearList_;
    QPushButton* addGroup_;
    QPushButton* modifyGroup_;
    QPushButton* deleteGroup_;
    QPushButton* deleteAll_;
};
