#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class ReceiverDevice;
namespace ui {
class IconButton;
class IpAddressEdit;
}

// What a tree item of the PID editor names: a destination item ("239.1.2.3:5000", any text with a
// ":") its address and port, any other item the PID at the start of its text (none for a text
// that starts with no number, such as "Entire Transport Stream").
struct TreeItemName {
    std::optional<int> pid;
    std::optional<std::array<int, 4>> address;
    int port = 0;
    std::string AddressText() const;
};
TreeItemName ReadTreeItem(const std::string& text);

// A drop of one tree item on another maps a PID to a destination when one of the two names a PID
// and the other a destination; anything else maps nothing.
struct DropMapping {
    int pid;
    std::array<int, 4> address;
    int port;
};
std::optional<DropMapping> MappingOfDrop(const std::string& dragged, const std::string& drop);

// The bit of destination row d in DESTINATION_MASK: 0x8000 for row 0, 0x0001 for row 15.
inline uint16_t DestinationBit(int row) { return static_cast<uint16_t>(0x8000u >> row); }

// "Content": the content editor of the receivers without a video program table (the
// signed-command families). Two trees show the pending PID table (each PID RAW or MPE, a RAW PID
// with the destinations it is mapped to) and the destination table (each destination with the
// PIDs mapped to it); whole-stream forwarding replaces both with the stream and its destination.
// The operator adds PIDs and destinations, maps a RAW PID to a destination by dragging one onto
// the other, deletes items and mappings from the item menus, sets the output encryption and the
// fixed keys of the PIDs. Every edit is staged in the receiver's pending values; "Apply" sends
// them with one ApplyConfig and closes; "Exit" after staged edits asks, and Yes discards them.
class CPIDConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCompleteTs = 1119;
    static constexpr int kTsWithoutNulls = 1120;
    static constexpr int kPidField = 1043;
    static constexpr int kRawRadio = 1121;
    static constexpr int kMpeRadio = 1122;
    static constexpr int kKeyButton = 1200;
    static constexpr int kAddPid = 1045;
    static constexpr int kDeletePid = 1195;
    static constexpr int kDeleteAllPids = 1193;
    static constexpr int kRememberKeys = 1213;
    static constexpr int kAddressField = 1061;
    static constexpr int kPortField = 1118;
    static constexpr int kAddDestination = 1050;
    static constexpr int kDeleteDestination = 1196;
    static constexpr int kDeleteAllDestinations = 1194;
    static constexpr int kEncryptionGroup = 1306;
    static constexpr int kIterationsLabel = 1309;
    static constexpr int kIterations = 1308;
    static constexpr int kKeyFileButton = 1214;
    static constexpr int kCryptV1 = 1357;
    static constexpr int kCryptV2 = 1358;
    static constexpr int kRsaIcon = 1376;
    static constexpr int kCsIcon = 1377;
    static constexpr int kApply = 1124;
    static constexpr int kExit = 2;
    static constexpr int kExpandPids = 1154;
    static constexpr int kExpandDestinations = 1155;
    static constexpr int kPidTree = 1116;
    static constexpr int kDestinationTree = 1117;
    static constexpr int kPidMenu = 184;
    static constexpr int kItemMenu = 185;
    static constexpr int kKeyMenu = 215;
    static constexpr int kImageRole = Qt::UserRole;  // a PID item's key state image, -1 none

    explicit CPIDConfigDlg(QWidget* parent = nullptr);
    ~CPIDConfigDlg() override;

    // Prepares a run on the receiver (the opener calls it before every run): OnInitDialog.
    void SetDevice(ReceiverDevice* receiver);

    // --- layout, trees and table editing ----------------------------------------------------
    void OnInitDialog();
    void FillTrees();
    int CountPidItems() const;
    int CountDestinationItems() const;
    void OnAddPid();
    void OnAddDestination();
    void OnRawRadio();
    void OnMpeRadio();
    void OnExpandPids();
    void OnExpandDestinations();
    void OnOK();

    // --- item menus, deletion and mapping -----------------------------------------------------
    // A click or right click on an item of one of the trees (null: no item); onIcon when it hit
    // the item's key state image, onLabel when its text.
    void OnPidTreeClick(QTreeWidgetItem* item, bool onIcon);
    void OnDestinationTreeClick(QTreeWidgetItem* item);
    void OnPidTreeRightClick(QTreeWidgetItem* item, bool onIcon, bool onLabel, const QPoint& globalPos);
    void OnDestinationTreeRightClick(QTreeWidgetItem* item, const QPoint& globalPos);
    void OnMenuRaw();
    void OnMenuMpe();
    void OnMenuDelete();
    void OnDeletePid();
    void OnDeleteDestination();
    void OnDeleteAllPids();
    void OnDeleteAllDestinations();
    // A drag from one tree, and its end over the editor (the drop item under the cursor, or none).
    void OnBeginDrag(QTreeWidgetItem* item);
    void OnDragMove(const QPoint& globalPos);
    void OnDrop(QTreeWidgetItem* dropItem);
    // Stages the PID's row mapped to the destination (a RAW PID only) and adds the tree items.
    void MapPidToDestination(int pid, const std::array<int, 4>& address, int port);
    void AddMappingItems(int pid, const std::array<int, 4>& address, int port);

    // --- whole stream, output encryption, fixed keys, apply ---------------------------------------
    void OnTsWithoutNulls();
    void OnCompleteTs();
    // The iterations left: false when they were refused.
    bool OnIterationsKillFocus();
    void OnLoadKeyFile();
    void OnCryptV1();
    void OnCryptV2();
    void OnPidChange();
    void OnFixedKeys();
    void OnDeleteOddKey();
    void OnDeleteEvenKey();
    void StageFixedKeys();
    bool IsFixedKeyTableFull();
    void OnApply();
    void OnCancel();
    // Exit, Escape and the close box.
    void reject() override { OnCancel(); }

    // --- what tests look at -----------------------------------------------------------------
    QTreeWidget* PidTree() const { return pidTree_; }
    QTreeWidget* DestinationTree() const { return destinationTree_; }
    QMenu* LastMenu() const { return lastMenu_; }
    QMenu* Menu(int id) const;
    QTreeWidgetItem* DragItem() const { return dragItem; }

    // --- the members of a run ---------------------------------------------------------------
    ReceiverDevice* device = nullptr;
    std::string pidText;
    int destinationPort = 0;
    int iterations = 0;
    int completeTs = 0;
    int tsWithoutNulls = 0;
    int openingStreamMode = 0;
    bool cipherVersion = false;
    int pidListSize = 0;
    int destinationListSize = 0;
    int fixedKeyListSize = 0;
    bool hasFixedKeys = false;
    bool changed = false;
    bool tablesChanged = false;
    QTreeWidget* menuTree = nullptr;
    QTreeWidgetItem* menuItem = nullptr;
    QTreeWidgetItem* dragItem = nullptr;
    QTreeWidgetItem* dropItem = nullptr;
    bool dragFromPids = false, dragFromDestinations = false, dropOnPids = false, dropOnDestinations = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the controls' values into the members; false (after the message) when a number field
    // holds no integer.
    bool UpdateData();
    void UpdateControls();
    bool StreamMode() const { return completeTs != 0 || tsWithoutNulls != 0; }
    void EnablePidControls(bool enabled);
    void ShowStreamDestination();
    void OnStreamBox(bool completeBox);
    QTreeWidgetItem* PidsRoot() const;
    QTreeWidgetItem* DestinationsRoot() const;
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, int image = -1);
    int PidRowOf(int pid);
    int DestinationRowOf(const std::string& address, int port);
    uint16_t MaskOf(int row);
    void SetMaskBit(int pidRow, int destinationRow, bool set);
    void RemoveFirstChildNamingPid(QTreeWidgetItem* parent, int pid);
    void RemoveFirstChildNaming(QTreeWidgetItem* parent, const std::string& address, int port);
    QTreeWidgetItem* ItemNamingPid(QTreeWidgetItem* root, int pid);
    QTreeWidgetItem* ItemNaming(QTreeWidgetItem* root, const std::string& address, int port);
    void TakePidItem(QTreeWidgetItem* item);
    void OpenMenu(QMenu* menu, const QPoint& globalPos);
    void ShowKeyStateIcons();
    void EndDrag();
    void HighlightDropTarget(QTreeWidgetItem* item);
    std::string Pending(int id, int row);
    std::string PendingText(int id);

    QCheckBox* completeTsBox_;
    QCheckBox* tsWithoutNullsBox_;
    QLineEdit* pidField_;
    QRadioButton* rawRadio_;
    QRadioButton* mpeRadio_;
    ui::IconButton* keyButton_;
    QPushButton* addPid_;
    QPushButton* deletePid_;
    QPushButton* deleteAllPids_;
    ui::IpAddressEdit* address_;
    QLineEdit* port_;
    QPushButton* addDestination_;
    QGroupBox* encryption_;
    QLabel* iterationsLabel_;
    QLineEdit* iterations_ = nullptr;
    ui::IconButton* keyFile_;
    QRadioButton* cryptV1_;
    QRadioButton* cryptV2_;
    QLabel* rsaIcon_;
    QLabel* csIcon_;
    QPushButton* apply_;
    QPushButton* expandPids_;
    QPushButton* expandDestinations_;
    QTreeWidget* pidTree_ = nullptr;
    QTreeWidget* destinationTree_ = nullptr;
    QMenu* pidMenu_;
    QMenu* itemMenu_;
    QMenu* keyMenu_;
    QMenu* lastMenu_ = nullptr;
    std::unique_ptr<QLabel> dragImage_;  // the dragged item's text following the cursor
    QTreeWidgetItem* pressedItem_ = nullptr;
    QTreeWidgetItem* dropHighlight_ = nullptr;  // the item shown as the drop target
    QPoint pressPos_;
};
