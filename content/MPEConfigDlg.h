#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class ReceiverDevice;
namespace ui {
class IconButton;
class IpAddressEdit;
}

// "IP Data": what a receiver forwards as IP data. The list holds the rows of its PID table that
// are processed as MPE (or, on a model with a program table, its programs without a destination
// port); on models that forward the whole transport stream to one destination, the stream group
// holds that destination; on models with a fixed-key table every PID carries a key state image
// and gets its odd and even fixed keys through the fixed-key dialogs.
//
// Modes, fixed when a run starts from the receiver's parameters:
// - PID mode (SIZE_PID_LIST) and program mode (SIZE_VPROGRAM_LIST); each handler runs the PID
//   part first, then the program part.
// - A/V-shared PID table (RAW_FORWARD_FLAG and SIZE_MINI_PAT_LIST): the rows with the raw flag
//   belong to the other editors; the dialog neither shows nor removes them.
// - Data mode (RAW_FORWARD_FLAG without the mini PAT): every row shows its kind, MPE or RAW, and
//   an added row takes the kind of the checked radio button.
// - Stream group (STREAM_DESTINATION_IP without DESTINATION_MASK).
// - Fixed keys (SIZE_FIXED_KEY_LIST).
//
// Every edit is staged as the receiver's pending values; "Apply" sends them all with one
// ApplyConfig and closes; "Exit" after staged edits asks, and Yes discards them.
class CMPEConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kList = 1161;
    static constexpr int kApplyButton = 1162;
    static constexpr int kAddButton = 1182;
    static constexpr int kDeleteButton = 1183;
    static constexpr int kDeleteAllButton = 1184;
    static constexpr int kEntryField = 1185;
    static constexpr int kKeyButton = 1200;
    static constexpr int kRememberKeys = 1213;
    static constexpr int kRawRadio = 1233;
    static constexpr int kMpeRadio = 1234;
    static constexpr int kRawHint = 1235;
    static constexpr int kPassAll = 1271;
    static constexpr int kNulls = 1272;
    static constexpr int kForwardAddress = 1273;
    static constexpr int kForwardPort = 1274;
    static constexpr int kColon = 1275;
    static constexpr int kStreamGroup = 1276;
    static constexpr int kAddGroup = 1279;
    static constexpr int kEntryLabel = 1280;
    static constexpr int kExitButton = 2;
    // The menus: a row's menu without Data mode, of an MPE row and of a RAW row in Data mode, and
    // the key menu of a state image.
    static constexpr int kRowMenu = 185;
    static constexpr int kMpeRowMenu = 201;
    static constexpr int kRawRowMenu = 234;
    static constexpr int kKeyMenu = 215;

    // The list items' data: whether the item is a PID or a program, and its state image (0 none,
    // 1 odd key, 2 even key, 3 both; -1 no image).
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kStateImageRole = Qt::UserRole + 1;
    enum ItemKind { PidItem = 0, ProgramItem = 1 };

    explicit CMPEConfigDlg(QWidget* parent = nullptr);
    ~CMPEConfigDlg() override;

    // Prepares a run on the receiver (the opener calls it before every run): OnInitDialog.
    void SetDevice(ReceiverDevice* receiver);

    // --- handlers ---------------------------------------------------------------------------
    void OnInitDialog();
    void OnAdd();
    // Enter: in the entry field the add step, on a button that button, elsewhere nothing.
    void OnOK();
    void OnDelete();
    void OnDeleteAll();
    void OnApply();
    void OnCancel();
    // A click in the list on an item (index), on its state image or its text; -1 for no item.
    void OnListClick(int item, bool onStateImage);
    void OnListRightClick(int item, bool onStateImage, const QPoint& globalPos);
    // The row menus' "Add" (an item edited in place; OnEndLabelEdit when the edit ends with the
    // typed text, empty when it was cancelled; false when it refused the text), "Delete" and "Set
    // Destination" (nothing).
    void OnMenuAdd();
    bool OnEndLabelEdit(const std::string& text);
    void OnMenuDelete();
    void OnMenuSetDestination() {}
    void OnPassAll();
    void OnNulls();
    // The forward port left: false when it was refused.
    bool OnForwardPortKillFocus();
    void OnForwardAddressChanged();
    // The stream destination before Apply: 0, or the code of what is wrong (1 address starts with
    // 0, 2 port 0, 3 port above 65535), whose message it has shown.
    int ValidateStreamDestination();

    // --- fixed keys -------------------------------------------------------------------------
    void OnPidChange();
    void OnFixedKeys();
    void OnDeleteOddKey();
    void OnDeleteEvenKey();
    void StageFixedKeys();
    bool IsFixedKeyTableFull();

    // Exit, Escape and the close box.
    void reject() override { OnCancel(); }

    // --- what tests look at -----------------------------------------------------------------
    QListWidget* List() const { return list_; }
    // The menu last opened by a right click (null before one).
    QMenu* LastMenu() const { return lastMenu_; }
    QMenu* Menu(int id) const;

    // --- the members of a run ---------------------------------------------------------------
    ReceiverDevice* device = nullptr;
    bool changed = false;
    std::string entryText;
    uint32_t forwardPort = 0;
    std::string entryLabel = "PID";
    int selectedItem = 0;
    int pidListSize = 0;
    int programListSize = 0;
    int fixedKeyListSize = 0;
    bool hasRawForward = false;
    bool hasMiniPat = false;
    bool hasFixedKeys = false;
    bool hasPidList = false;
    bool hasProgramList = false;
    bool hasStreamGroup = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool DataMode() const { return hasRawForward && !hasMiniPat; }
    bool AvShared() const { return hasRawForward && hasMiniPat; }
    void UpdateData();  // takes the controls' values into the members
    void UpdateControls();  // shows the members in the controls
    void FillList();
    QListWidgetItem* MakeItem(const std::string& text, ItemKind kind, int number);
    void InsertItem(int index, QListWidgetItem* item);
    // Add step 2: the message and true when the table takes no further row.
    bool RefuseWhenFull();
    // Add step 4 for a valid PID: 1 staged, 0 a duplicate (its message shown).
    bool StagePidRow(long value, bool inPlace, QListWidgetItem* edited);
    bool StageProgramRow(long value, QListWidgetItem* edited);
    // The stream controls and the table controls, one group enabled and the other disabled.
    void EnableForPassAll(bool passAll);
    void TakeItemNumber(int item);
    void OpenMenu(QMenu* menu, const QPoint& globalPos);
    void HitTest(const QPoint& viewportPos, int& item, bool& onStateImage) const;
    void FinishInPlaceEdit(QWidget* editor, bool cancelled);
    long CurrentLong(int id);
    int PidRow(long value);       // the first PID row holding the value; -1 none
    bool RowIsRaw(int row);

    std::array<int, 4> stateImages_{};  // icon ids by state image
    QGroupBox* addGroup_;
    QLabel* entryLabel_;
    QLineEdit* entry_;
    ui::IconButton* keyButton_;
    QPushButton* addButton_;
    QRadioButton* rawRadio_;
    QRadioButton* mpeRadio_;
    QLabel* rawHint_;
    QListWidget* list_;
    QPushButton* deleteButton_;
    QPushButton* deleteAllButton_;
    QGroupBox* streamGroup_;
    QCheckBox* passAll_;
    QCheckBox* nulls_;
    ui::IpAddressEdit* address_;
    QLabel* colon_;
    QLineEdit* port_;
    QCheckBox* rememberKeys_;
    QPushButton* applyButton_;
    QMenu* rowMenu_;
    QMenu* mpeRowMenu_;
    QMenu* rawRowMenu_;
    QMenu* keyMenu_;
    QMenu* lastMenu_ = nullptr;
    QListWidgetItem* editedItem_ = nullptr;  // the item of an in-place add
    bool editCancelled_ = false;             // its edit was cancelled (Escape)
};
