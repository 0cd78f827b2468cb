// The main window's commands: their guards, the CAM, IP remap and traps dialogs, the configuration
// files, the output-encryption key, the reboot, the password change, the entry into the firmware
// download and the About box.
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <utility>

#include "console/CommandIds.h"
#include "console/ConfigFileMessages.h"
#include "console/ConsoleIcons.h"
#include "console/LumaqMgmt.h"
#include "console/LumaqMgmtDlg.h"
#include "console/Password_Change_Dialog.h"
#include "console/ReceiverText.h"
#include "content/ProgramConfigPages.h"
#include "core/ConfigFile.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/Messages.h"

namespace {

const char* const kNotResponding =
    "Receiver not responding.\n\nIf you just did a reset, please wait for the 'Status' light to turn green and try "
    "again.";
const char* const kConfigFilter = "Lumaq Receiver Configuration Files (*.xml)|*.xml|All Files (*.*)|*.*||";

// The network settings that a load without them puts back to what the receiver has, in this order.
constexpr int kNetworkSettings[] = {RECEIVER_IP,   SUBNET_MASK,  DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP,
                                    UNICAST_STATUS_PORT, IGMP_ENABLE, BROADCAST_STATUS_PORT, COMMAND_PORT,
                                    DHCP_ENABLE,   CS_SERVER_IP, CS_SERVER_PORT};

ui::FileRequest OpenRequest(const char* extension, const char* filter)
{
    ui::FileRequest request;
    request.defaultExtension = extension;
    request.initialName = std::string("*.") + extension;
    request.filter = filter;
    request.mustExist = true;
    return request;
}

}  // namespace

bool CLumaqMgmtDlg::RequireSelected()
{
    if (selectedDevice) return true;
    ui::ShowMessage(this, "No selected device", "ERROR", ui::Icon::Error);
    return false;
}

bool CLumaqMgmtDlg::RequireResponding()
{
    if (selectedDevice && status.receiverResponding) return true;
    ui::ShowMessage(this, kNotResponding, "INFO", ui::Icon::Error);
    return false;
}

void CLumaqMgmtDlg::RequireSelectedAndResponding()
{
    if (RequireSelected()) RequireResponding();
}

void CLumaqMgmtDlg::OnNetwork()
{
    if (!RequireSelected() || !RequireResponding()) return;
    networkDialog.SetDevice(selectedDevice.get());
    const int result = ui::Exec(networkDialog);
    // A change that the receiver did not confirm, or DHCP turned on, has ended the program.
    if (ended_ || !selectedDevice) return;
    if (result == QDialog::Accepted) UpdateSelectedDeviceLine();
}

void CLumaqMgmtDlg::OnSatellite()
{
    if (!RequireSelected() || !RequireResponding()) return;
    satelliteDialog.SetDevice(selectedDevice.get());
    ui::Exec(satelliteDialog);
}

void CLumaqMgmtDlg::OnIpData()
{
    if (!RequireSelected() || !RequireResponding()) return;
    ipDataDialog.SetDevice(selectedDevice.get());
    ui::Exec(ipDataDialog);
}

void CLumaqMgmtDlg::OnPat()
{
    if (!RequireSelected() || !RequireResponding()) return;
    patDialog.SetDevice(selectedDevice.get());
    ui::Exec(patDialog);
}

void CLumaqMgmtDlg::OnVideoWizard()
{
    if (!RequireSelected() || !RequireResponding()) return;
    videoWizard.SetDevice(selectedDevice.get());
    ui::Exec(videoWizard);
}

void CLumaqMgmtDlg::OnCam()
{
    if (!RequireSelected() || !RequireResponding()) return;
    camDialog.SetDevice(selectedDevice.get());
    ui::Exec(camDialog);
}

void CLumaqMgmtDlg::OnIpRemap()
{
    if (!RequireSelected() || !RequireResponding()) return;
    ipRemapDialog.SetDevice(selectedDevice.get());
    ui::Exec(ipRemapDialog);
}

// No menu item or button carries this command: no receiver has trap settings.
void CLumaqMgmtDlg::OnTraps()
{
    if (!RequireSelected() || !RequireResponding()) return;
    trapsDialog.SetDevice(selectedDevice.get());
    ui::Exec(trapsDialog);
}

// The content configuration: the PID and destination editor for a receiver without a video
// program table; for one with it, the content sheet from model 30 on, the program table editor
// below.
void CLumaqMgmtDlg::OnContent()
{
    if (!RequireSelected() || !RequireResponding()) return;
    ReceiverDevice& device = *selectedDevice;
    if (!device.HasParam(SIZE_VPROGRAM_LIST)) {
        pidEditor.SetDevice(&device);
        ui::Exec(pidEditor);
    } else if (CurrentShort(device, DEVICE_TYPE) < kFirstSheetModel) {
        programDialog.SetDevice(&device);
        ui::Exec(programDialog);
    } else if (contentSheet) {
        ui::Exec(*contentSheet);
    }
}

void CLumaqMgmtDlg::OnHelpContents()
{
    ui::ShowMessage(this, "Online help under construction", "K40 Management Console", ui::Icon::Information);
}

void CLumaqMgmtDlg::OnResetEthernet()
{
    status.ResetEthernet();
    ShowStatus();
}

void CLumaqMgmtDlg::OnResetDvb()
{
    status.ResetDvb();
    ShowStatus();
}

void CLumaqMgmtDlg::OnResetUncorrectables()
{
    status.ResetUncorrectables(selectedDevice && selectedDevice->HasParam(TOTAL_UNCORRECTABLE_TS_PACKETS));
}

void CLumaqMgmtDlg::OnSaveConfiguration()
{
    // No guard: a receiver that does not answer can still be saved from what was last read.
    if (!selectedDevice) return;
    ui::FileRequest request;
    request.save = true;
    request.defaultExtension = "xml";
    request.initialName = "*.xml";
    request.filter = kConfigFilter;
    request.confirmOverwrite = true;
    const std::optional<std::string> path = ui::PickFile(this, request);
    if (!path) return;
    const int result = selectedDevice->SaveConfigXml(*path);
    if (result != CONFIG_SAVED) ui::ShowMessage(this, SaveFailureMessage(result), "Failed!");
}

void CLumaqMgmtDlg::OnLoadConfigurationWithNetwork()
{
    loadWithNetwork = true;
    OnLoadConfiguration();
    if (selectedDevice) UpdateSelectedDeviceLine();
}

void CLumaqMgmtDlg::OnLoadConfiguration()
{
    // The choice is taken before the guard, so that a refused load never leaves it for the next.
    bool withNetwork = std::exchange(loadWithNetwork, false);
    if (!RequireResponding()) return;
    const std::optional<std::string> path = ui::PickFile(this, OpenRequest("xml", kConfigFilter));
    if (!path) return;
    ReceiverDevice& device = *selectedDevice;
    int result = CONFIG_LOADED;
    {
        ui::WaitCursor wait;
        result = device.LoadConfigXml(*path, withNetwork);
    }
    if (result != CONFIG_LOADED) {
        device.DiscardChanges();
        ui::ShowMessage(this, LoadFailureMessage(result), "Failed!");
        return;
    }
    bool declined = false;
    if (withNetwork &&
        !ui::AskYesNo(this, "You are changing the network configuration of the receiver.  Is this OK?", "WARNING")) {
        withNetwork = false;
        declined = true;
    }
    if (!withNetwork)
        for (int id : kNetworkSettings)
            if (device.HasParam(id)) device.RevertParam(id);
    const std::optional<bool> applied = ui::RunBeside(&device, [&device] { return device.ApplyConfig(0); });
    if (!applied) {
        // A refused edit has said why; nothing of the file went out.
        device.DiscardChanges();
        return;
    }
    if (!*applied) {
        device.DiscardChanges();
        ui::ShowMessage(this, "There were problems with the configuration!  The receiver may be in an intermediate state.",
                        "Configuration Error", ui::Icon::Error);
        return;
    }
    ui::ShowMessage(this,
                    declined ? "New configuration successfully applied, but without network changes."
                             : "New configuration successfully applied",
                    "Success", ui::Icon::Information);
}

void CLumaqMgmtDlg::OnLoadOutputEncryptionKey()
{
    if (!RequireResponding()) return;
    const std::optional<std::string> path =
        ui::PickFile(this, OpenRequest("csk", "Cipher Saber Key Files (*.csk)|*.csk|All Files (*.*)|*.*||"));
    if (!path) return;
    ReceiverDevice& device = *selectedDevice;
    device.SetParam(CIPHER_SABER_KEY_FILE, *path);
    const int iterations = CurrentShort(device, CIPHER_SABER_ITERATIONS);
    if (iterations < 1 || iterations > 99) device.SetParam(CIPHER_SABER_ITERATIONS, "1");
    const std::optional<bool> applied = ui::RunBeside(&device, [&device] { return device.ApplyConfig(0); });
    if (applied.value_or(false)) {
        ui::ShowMessage(this, "Key Loaded.", "Output Encryption");
        return;
    }
    // A key that did not reach the receiver stays out of the next apply.
    device.RevertParam(CIPHER_SABER_KEY_FILE);
    device.RevertParam(CIPHER_SABER_ITERATIONS);
    if (applied) ui::ShowMessage(this, "Key Load Failed !", "Error");
}

void CLumaqMgmtDlg::OnReboot()
{
    if (!RequireSelected() || !RequireResponding()) return;
    ReceiverDevice* device = selectedDevice.get();
    const std::optional<bool> rebooted = ui::RunBeside(device, [device] { return device->Reboot(); });
    if (!rebooted) return;  // a refused edit has said why; nothing went out
    if (!*rebooted) {
        ui::ShowMessage(this, "Receiver reset failed. Make sure device is accessible from the network", "Device Reset",
                        ui::Icon::Error);
        return;
    }
    ui::ShowMessage(this, "Receiver reboot successful", "Device Reset");
    status.Rebooted();
    ShowStatus();
}

void CLumaqMgmtDlg::OnChangePassword()
{
    if (!RequireResponding()) return;
    CPassword_Change_Dialog dialog(selectedDevice.get(), this);
    ui::Exec(dialog);
}

void CLumaqMgmtDlg::OnChangeFirmware()
{
    if (!RequireResponding()) return;
    if (!services_.firmwareDownload) return;
    // The download closes and reopens the receiver's sockets: the poll stays off them until the
    // program ends (the pause waits for a poll under way).
    ui::RunBeside(selectedDevice.get(), [this] { pollState.PausePolling(); });
    services_.firmwareDownload(this, *selectedDevice);
    ui::ShowMessage(this, "You will need to resart the application.", "Code Download Exit");
    OnClose();
}

void CLumaqMgmtDlg::OnAbout()
{
    CAboutDlg about(selectedDevice.get(), this);
    ui::Exec(about);
}

void CLumaqMgmtDlg::OnMinimizeToTray()
{
    // Hidden, the window comes back only through the tray icon.
    if (trayIcon && trayIcon->Available())
        hide();
    else
        showMinimized();
}

CAboutDlg::CAboutDlg(ReceiverDevice* device, QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(ConsoleBitmap(icons::AboutPicture));
    layout->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    layout->addLayout(column);
    std::map<int, QLabel*> texts;
    const auto group = [&](const char* title, std::initializer_list<int> ids) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* rows = new QVBoxLayout(box);
        for (int id : ids) {
            auto* text = new QLabel(box);
            text->setObjectName(ui::IdName(id));
            rows->addWidget(text);
            texts[id] = text;
        }
        column->addWidget(box);
        return box;
    };
    group("Management Console", {kRelease, kLibraryVersion});
    group("Receiver", {kReceiverName, kDspVersion, kMicroVersion, kFpgaVersion, kProtocolVersion});
    QGroupBox* cam = group("Condition Access Module", {kCamVersion, kCamType});
    cam->setObjectName(ui::IdName(kCamGroup));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);

    const auto set = [&texts](int id, const std::string& text) { texts.at(id)->setText(QString::fromStdString(text)); };
    const auto has = [device](int id) { return device && device->HasParam(id); };
    const auto number = [device](int id) { return device ? CurrentShort(*device, id) : 0; };
    const std::string name = device ? ModelDisplayName(*device) : std::string();

    setWindowTitle(QString::fromStdString("About " + name + " Management Console"));
    set(kReceiverName, "Lumaq " + name + " Receiver");
    set(kRelease, FormatText("Release %u.%u.%u.%u", ReleaseVersionMS >> 16, ReleaseVersionMS & 0xffffu,
                             ReleaseVersionLS >> 16, ReleaseVersionLS & 0xffffu));
    std::string dsp;
    if (has(DSP_VERSION))
        dsp = has(DSP_MINOR_REVISION) ? FormatText("DSP firmware version %d.%d.%d", number(DSP_VERSION),
                                                   number(DSP_REVISION), number(DSP_MINOR_REVISION))
                                      : FormatText("DSP firmware version %d.%d", number(DSP_VERSION), number(DSP_REVISION));
    set(kDspVersion, dsp);
    std::string micro;
    if (has(RF_FIRMWARE_VERSION)) {
        const int v = number(RF_FIRMWARE_VERSION);
        micro = FormatText("Receiver micro firmware version %d.%d%d", (v >> 8) & 15, (v >> 4) & 15, v & 15);
    }
    set(kMicroVersion, micro);
    const auto pair = [&](int control, const char* format, int version, int revision) {
        set(control, has(version) ? FormatText(format, number(version), number(revision)) : std::string());
    };
    pair(kFpgaVersion, "FPGA firmware version %d.%d", FPGA_VERSION, FPGA_REVISION);
    pair(kCamVersion, "CAM firmware version %d.%d", CAM_VERSION, CAM_REVISION);
    pair(kProtocolVersion, "Communication protocol version %d.%d", PROTOCOL_VERSION, PROTOCOL_REVISION);
    int major = 0, minor = 0, day = 0, month = 0, year = 0;
    GetLibraryVersion(major, minor, day, month, year);
    set(kLibraryVersion, FormatText("Communication Library version %d.%d %02d/%02d/%4d", major, minor, day, month, year));

    std::string camType;
    if (has(CAM_TYPE)) {
        std::string value;
        {
            auto lock = device->LockValues();
            value = device->GetParam(CAM_TYPE, false)->ToString();
        }
        camType = value == "CI" ? "Type: Common Interface" : value == "CI+" ? "Type: Common Interface Plus" : "Type: Unkown";
    }
    set(kCamType, camType);
    // The CAM firmware shows whenever the receiver reports it; the type line only with a type.
    texts.at(kCamType)->setVisible(has(CAM_TYPE));
    cam->setVisible(has(CAM_TYPE) || has(CAM_VERSION));
}
