#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class ReceiverDevice;
namespace ui {
class IpAddressEdit;
}

// What a model's remap table has beyond the original and new destination addresses.
struct RemapCapabilities {
    bool unicast = false;          // UNICAST_IP_REMAP: original destinations need not be multicast
    bool originalPort = false;     // ORIGINAL_PORT
    bool newPort = false;          // NEW_PORT
    bool mask = false;             // IP_REMAP_MASK
    bool ttl = false;              // IP_REMAP_TTL
    bool action = false;           // IP_REMAP_ACTION
    bool sourceRemap = false;      // SOURCE_SOURCE_REMAP: source remapping per rule
    bool gateway = false;          // IP_REMAP_GATEWAY
    bool multicastSource = false;  // MCAST_SOURCE_REMAP: source remapping for the whole table

    static RemapCapabilities Of(ReceiverDevice& device);
};

// One rule as the list shows it: the nine column texts. A column that the model lacks stays empty.
struct RemapRule {
    std::string originalIp, originalPort, newIp, newPort, mask, ttl, action, remapSource, gateway;
    bool operator==(const RemapRule&) const = default;
};

// The rule fields as the operator left them: an address control that is blank is nullopt; one
// with some but not all four fields filled holds its fields (a blank one as 0) and is marked in
// partlyFilled, so the checks refuse it instead of taking the blank field for a 0.
struct RemapRuleEntry {
    std::optional<std::array<uint8_t, 4>> originalIp, newIp, mask, gateway;
    struct PartlyFilled {
        bool originalIp = false, newIp = false, mask = false, gateway = false;
    } partlyFilled;
    std::string originalPort, newPort, ttl;
    std::string action;  // the name of the chosen action, empty without a choice
    bool remapSource = false;
};

// The "IP Remap Rules" dialog. The rules are a working copy of the receiver's remap table (at most
// 16, and never more than the table's rows); nothing reaches the receiver object before "Apply",
// which writes rule i to row i, frees the rows after the last rule, stages the table-wide switches
// "Enable Mapping" and "Remap Source IP" and sends every staged group. The columns and fields
// follow the model's capabilities. Exit after edits that were not applied asks first.
class CIPRemapDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEnableMapping = 1253;
    static constexpr int kTableRemapSource = 1361;
    static constexpr int kRuleFrame = 1381;
    static constexpr int kRuleRemapSource = 1362;
    static constexpr int kOriginalIp = 1244;
    static constexpr int kOriginalPortLabel = 1377;
    static constexpr int kOriginalPort = 1378;
    static constexpr int kNewIp = 1245;
    static constexpr int kNewPortLabel = 1379;
    static constexpr int kNewPort = 1380;
    static constexpr int kMask = 1246;
    static constexpr int kTtl = 1249;
    static constexpr int kAction = 1250;
    static constexpr int kGatewayLabel = 1383;
    static constexpr int kGateway = 1247;
    static constexpr int kAddButton = 1214;
    static constexpr int kChangeButton = 1255;
    static constexpr int kDeleteButton = 1243;
    static constexpr int kDeleteAllButton = 1242;
    static constexpr int kApplyButton = 1162;
    static constexpr int kExitButton = 2;
    static constexpr int kRuleList = 1252;
    static constexpr int kMenuDelete = 32809;
    static constexpr int kMaxRules = 16;

    // Checks the rule fields in the order the operator reads the messages and answers the nine
    // column texts, or the message (caption "ERROR") of the first check that failed.
    static std::variant<RemapRule, std::string> CheckRuleFields(const RemapRuleEntry& entry,
                                                                const RemapCapabilities& capabilities);
    // A mask is valid when no 0 bit lies above a 1 bit (0.0.0.0 and 255.255.255.255 included).
    static bool IsValidMask(uint32_t mask);

    explicit CIPRemapDlg(QWidget* parent = nullptr);

    // Prepares a run on the receiver: columns and fields by its capabilities, the switches from its
    // current values, the rules from its table.
    void SetDevice(ReceiverDevice* device);
    const std::vector<RemapRule>& Rules() const { return rules_; }

    // Exit, Escape and the close box: asks first when edits were not applied.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the fields: the rule, or nothing after a message.
    std::optional<RemapRule> ReadRuleFields();
    void OnAddRule();
    void OnChangeRule();
    void OnDeleteRules();
    void OnDeleteAll();
    void OnApply();
    void OnEnableMapping();
    // A click or a new selection: a single selected line fills the fields and enables "Change".
    void OnRuleClick();
    void OnRuleRightClick(const QPoint& position);
    // Whether another line than skip has the rule's original IP, new IP and mask.
    bool MatchesAnother(const RemapRule& rule, int skip) const;
    std::vector<int> SelectedLines() const;
    void ShowRules();
    // Fits the columns to their titles and texts; answers the width the list needs for them.
    int FitColumns();
    void ShowRule(int line);
    void FillFields(const RemapRule& rule);
    // The number staged for an enumerated column's text: its value by name, a number as it is.
    std::string ValueOfName(int id, const std::string& text);

    ReceiverDevice* device = nullptr;
    RemapCapabilities capabilities_;
    int ruleRows = 0;
    bool changed = false;
    std::vector<RemapRule> rules_;
    std::vector<int> columnIds_;  // the parameter of each shown column

    QCheckBox* enableMapping_;
    QCheckBox* tableRemapSource_;
    QCheckBox* ruleRemapSource_;
    ui::IpAddressEdit* originalIp_;
    QLabel* originalPortLabel_;
    QLineEdit* originalPort_;
    ui::IpAddressEdit* newIp_;
    QLabel* newPortLabel_;
    QLineEdit* newPort_;
    ui::IpAddressEdit* mask_;
    QLineEdit* ttl_;
    QComboBox* action_;
    QLabel* gatewayLabel_;
    ui::IpAddressEdit* gateway_;
    QPushButton* changeButton_;
    QTreeWidget* list_;
    QMenu* itemMenu_;
};
