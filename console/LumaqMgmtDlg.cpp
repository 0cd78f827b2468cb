#include "console/LumaqMgmtDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "console/CommandIds.h"
#include "console/ConsoleIcons.h"
#include "console/FixedKeyExchange.h"
#include "console/LumaqMgmt.h"
#include "console/ReceiverText.h"
#include "console/SupportedModels.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ProcessExit.h"

namespace {

const char* const kNoSelectedDevice = "No Selected Device ";
const char* const kTrayTip = "Lumaq Management Console";

QLabel* Label(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (id) ui::SetControlId(label, id);
    return label;
}

QLabel* LightControl(QWidget* parent, int id)
{
    QLabel* light = Label(parent, id, "");
    light->setPixmap(ConsoleBitmap(icons::GreyLight));
    return light;
}

// A row of a status grid: a label (with its id when it has one), a value, and an optional unit.
void AddRow(QGridLayout* grid, QWidget* parent, int labelId, const char* labelText, int valueId,
            const char* unit = nullptr)
{
    const int row = grid->rowCount();
    grid->addWidget(Label(parent, labelId, labelText), row, 0);
    QLabel* value = Label(parent, valueId, "");
    value->setMinimumWidth(90);
    grid->addWidget(value, row, 1);
    if (unit) grid->addWidget(Label(parent, 0, unit), row, 2);
}

void HideRow(QWidget* root, int labelId, int valueId)
{
    if (auto* label = ui::FindControl<QWidget>(root, labelId)) label->hide();
    if (auto* value = ui::FindControl<QWidget>(root, valueId)) value->hide();
}

}  // namespace

CLumaqMgmtDlg::CLumaqMgmtDlg(QWidget* parent, ConsoleServices services)
    : ui::Dialog(parent), commands(this), timers(this), services_(std::move(services))
{
    if (!services_.finder) services_.finder = std::make_shared<NetworkReceiverFinder>();
    if (!services_.makeTray) services_.makeTray = ui::MakeSystemTrayIcon;
    deviceList.SetReceiverFinder(services_.finder.get());
    setWindowTitle(QString::fromUtf8(kTrayTip));
    BuildWindow();
    CollectStatusControls();
    commands.SetHandler([this](int id) { OnCommand(id); });
    timers.SetHandler([this](int id) { OnTimer(id); });
}

CLumaqMgmtDlg::~CLumaqMgmtDlg()
{
    // The orderly close has stopped the thread already; this covers a window destroyed without it.
    StopStatusPolling();
}

void CLumaqMgmtDlg::BuildMenu()
{
    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    commands.AddMenuItem(file, cmd::SaveConfiguration, QStringLiteral("&Save Configuration"), false);
    commands.AddMenuItem(file, cmd::LoadConfiguration, QStringLiteral("&Load Configuration (without network settings)"),
                         false);
    commands.AddMenuItem(file, cmd::LoadConfigurationWithNetwork,
                         QStringLiteral("Load Configuration (with &network settings)"), false);
    file->addSeparator();
    commands.AddMenuItem(file, cmd::ChangePassword, QStringLiteral("Change &Password"));
    commands.AddMenuItem(file, cmd::ChangeFirmware, QStringLiteral("Change &Firmware"));
    commands.AddMenuItem(file, cmd::LoadOutputEncryptionKey, QStringLiteral("Load Output Encryption &Key"));
    file->addSeparator();
    commands.AddMenuItem(file, cmd::Exit, QStringLiteral("E&xit"));

    QMenu* control = menuBar_->addMenu(QStringLiteral("&Control"));
    commands.AddMenuItem(control, cmd::DetectLocalReceivers, QStringLiteral("&Detect Local Receivers"), false);
    control->addSeparator();
    commands.AddMenuItem(control, cmd::NetworkConfiguration, QStringLiteral("&Network Configuration..."));
    commands.AddMenuItem(control, cmd::SatelliteConfiguration, QStringLiteral("&Satellite Configuration..."));
    commands.AddMenuItem(control, cmd::CamConfiguration, QStringLiteral("C&AM Configuration..."), false);
    commands.AddMenuItem(control, cmd::IpDataConfiguration, QStringLiteral("&IP Data Configuration..."), false);
    commands.AddMenuItem(control, cmd::IpRemapping, QStringLiteral("&IP Re-Mapping..."), false);
    commands.AddMenuItem(control, cmd::ContentConfiguration, QStringLiteral("A/&V Content Configuration..."), false);
    commands.AddMenuItem(control, cmd::PatConfiguration, QStringLiteral("&PAT Configuration..."), false);
    control->addSeparator();
    commands.AddMenuItem(control, cmd::Reboot, QStringLiteral("&Reboot"));
    commands.AddMenuItem(control, cmd::MinimizeToTray, QStringLiteral("&Minimize to tray"));

    commands.AddAction(menuBar_->addAction(QStringLiteral("&Video Wizard")), cmd::VideoWizard, false);

    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    commands.AddMenuItem(help, cmd::HelpContents, QStringLiteral("&Contents"), false);
    commands.AddMenuItem(help, cmd::About, QStringLiteral("&About K40 Management Console"));
}

QWidget* CLumaqMgmtDlg::BuildStatusArea()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* lights = new QGroupBox(QStringLiteral("Receiver"), area);
    auto* lightRow = new QHBoxLayout(lights);
    const auto addLight = [&](int lightId, int labelId, const char* text) {
        lightRow->addWidget(LightControl(lights, lightId));
        lightRow->addWidget(Label(lights, labelId, text));
        lightRow->addSpacing(8);
    };
    addLight(ctl::StatusLight, 0, "Status");
    addLight(ctl::SignalLight, 0, "Signal");
    addLight(ctl::DataLight, 0, "Data");
    addLight(ctl::CaModuleLight, ctl::CaModuleLabel, "CA Module");
    addLight(ctl::LnbLight, 0, "LNB");
    lightRow->addStretch();
    ui::FindControl<QLabel>(lights, ctl::CaModuleLabel)->setEnabled(false);
    layout->addWidget(lights);

    auto* strength = new QGroupBox(QStringLiteral("Signal Strength"), area);
    auto* strengthRow = new QHBoxLayout(strength);
    QLabel* strip = Label(strength, ctl::SignalOverflowStrip, "");
    strip->setPixmap(ConsoleBitmap(icons::RedStrip));
    strip->hide();
    auto* bar = new QProgressBar(strength);
    ui::SetControlId(bar, ctl::SignalBar);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    strengthRow->addWidget(strip);
    strengthRow->addWidget(bar, 1);
    strengthRow->addWidget(Label(strength, ctl::SignalText, ""));
    layout->addWidget(strength);

    auto* signal = new QGroupBox(QStringLiteral("Signal Parameters"), area);
    ui::SetControlId(signal, ctl::SignalParametersGroup);
    auto* grid = new QGridLayout(signal);
    AddRow(grid, signal, ctl::FrequencyLabel, "Carrier Freq.", ctl::FrequencyValue);
    AddRow(grid, signal, 0, "Symbol Rate", ctl::SymbolRateValue, "Msps");
    AddRow(grid, signal, ctl::CodingLabel, "Coding Rate", ctl::CodingValue);
    AddRow(grid, signal, ctl::SpectrumLabel, "Spectrum", ctl::SpectrumValue);
    AddRow(grid, signal, ctl::FrameLengthLabel, "Frame Length", ctl::FrameLengthValue);
    AddRow(grid, signal, ctl::PilotLabel, "Pilot", ctl::PilotValue);
    AddRow(grid, signal, ctl::ErrorRateLabel, "Viterbi BER", ctl::ErrorRateValue);
    AddRow(grid, signal, ctl::BchBerLabel, "BCH BER", ctl::BchBerValue);
    AddRow(grid, signal, 0, "Uncorrectables", ctl::UncorrectablesValue);
    auto* resetUncorrectables = new QPushButton(QStringLiteral("Reset"), signal);
    resetUncorrectables->setAutoDefault(false);
    grid->addWidget(resetUncorrectables, grid->rowCount() - 1, 2);
    commands.AddButton(resetUncorrectables, cmd::ResetUncorrectablesButton);
    AddRow(grid, signal, ctl::CarrierToNoiseLabel, "Carrier to Noise", ctl::CarrierToNoiseValue);
    HideRow(signal, ctl::SpectrumLabel, ctl::SpectrumValue);
    HideRow(signal, ctl::FrameLengthLabel, ctl::FrameLengthValue);
    HideRow(signal, ctl::PilotLabel, ctl::PilotValue);
    layout->addWidget(signal);

    auto* counters = new QHBoxLayout;
    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet Packets"), area);
    auto* ethernetGrid = new QGridLayout(ethernet);
    AddRow(ethernetGrid, ethernet, 0, "Sent", ctl::EthernetSent);
    AddRow(ethernetGrid, ethernet, 0, "Received", ctl::EthernetReceived);
    AddRow(ethernetGrid, ethernet, 0, "Receive Errors", ctl::EthernetReceiveErrors);
    AddRow(ethernetGrid, ethernet, ctl::EthernetDroppedLabel, "Ethernet Packets Dropped", ctl::EthernetDropped);
    auto* resetEthernet = new QPushButton(QStringLiteral("Reset"), ethernet);
    resetEthernet->setAutoDefault(false);
    ethernetGrid->addWidget(resetEthernet, ethernetGrid->rowCount(), 1);
    commands.AddButton(resetEthernet, cmd::ResetEthernetButton);
    counters->addWidget(ethernet);

    auto* dvb = new QGroupBox(QStringLiteral("DVB Packets"), area);
    auto* dvbGrid = new QGridLayout(dvb);
    AddRow(dvbGrid, dvb, 0, "Accepted", ctl::DvbAccepted);
    AddRow(dvbGrid, dvb, ctl::DvbBadSyncLabel, "Bad Sync", ctl::DvbBadSync);
    AddRow(dvbGrid, dvb, ctl::DvbClearLabel, "In the Clear", ctl::DvbClear);
    AddRow(dvbGrid, dvb, ctl::DvbScrambledLabel, "Scrambled", ctl::DvbScrambled);
    AddRow(dvbGrid, dvb, ctl::MpePacketsLabel, "MPE Packets", ctl::MpePackets);
    HideRow(dvb, ctl::MpePacketsLabel, ctl::MpePackets);
    auto* resetDvb = new QPushButton(QStringLiteral("Reset"), dvb);
    resetDvb->setAutoDefault(false);
    dvbGrid->addWidget(resetDvb, dvbGrid->rowCount(), 1);
    commands.AddButton(resetDvb, cmd::ResetDvbButton);
    counters->addWidget(dvb);
    layout->addLayout(counters);
    return area;
}

QWidget* CLumaqMgmtDlg::BuildCommandArea()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto button = [this](QWidget* parent, int id, const char* text, bool enabled) {
        auto* iconButton = new ui::IconButton(QString::fromUtf8(text), parent);
        iconButton->setMinimumSize(72, 56);
        commands.AddButton(iconButton, id, enabled);
        return iconButton;
    };
    auto* settings = new QGridLayout;
    settings->addWidget(button(area, cmd::NetworkButton, "Network", true), 0, 0);
    settings->addWidget(button(area, cmd::SatelliteButton, "Satellite", true), 0, 1);
    settings->addWidget(button(area, cmd::CamButton, "CAM", false), 1, 0);
    settings->addWidget(button(area, cmd::IpRemapButton, "IP Remap", false), 1, 1);
    layout->addLayout(settings);

    auto* ipData = new QGroupBox(QStringLiteral("IP Data"), area);
    ui::SetControlId(ipData, ctl::IpDataGroup);
    auto* ipDataRow = new QHBoxLayout(ipData);
    ipDataRow->addWidget(button(ipData, cmd::IpDataContentButton, "Content", false));
    layout->addWidget(ipData);

    auto* avData = new QGroupBox(QStringLiteral("A / V Data"), area);
    ui::SetControlId(avData, ctl::AvDataGroup);
    auto* avDataRow = new QHBoxLayout(avData);
    avDataRow->addWidget(button(avData, cmd::AvContentButton, "Content", false));
    avDataRow->addWidget(button(avData, cmd::PatButton, "PAT", false));
    layout->addWidget(avData);

    layout->addStretch();
    layout->addWidget(button(area, cmd::RebootButton, "Reboot", true), 0, Qt::AlignHCenter);
    return area;
}

void CLumaqMgmtDlg::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    BuildMenu();
    layout->setMenuBar(menuBar_);

    auto* selected = new QHBoxLayout;
    selected->addWidget(new QLabel(QStringLiteral("Selected Device  "), this));
    selectedDeviceLine_ = new QLineEdit(this);
    selectedDeviceLine_->setReadOnly(true);
    ui::SetControlId(selectedDeviceLine_, ctl::SelectedDevice);
    selected->addWidget(selectedDeviceLine_, 1);
    layout->addLayout(selected);

    auto* body = new QHBoxLayout;
    body->addWidget(BuildStatusArea(), 1);
    body->addWidget(BuildCommandArea());
    layout->addLayout(body);
}

void CLumaqMgmtDlg::OnInitDialog()
{
    ui::WaitCursor wait;
    setWindowIcon(ConsoleIcon(icons::Application));

    const std::pair<int, int> buttonIcons[] = {
        {cmd::NetworkButton, icons::Network},   {cmd::AvContentButton, icons::AvContent},
        {cmd::SatelliteButton, icons::Satellite}, {cmd::IpDataContentButton, icons::IpDataContent},
        {cmd::CamButton, icons::Cam},           {cmd::PatButton, icons::Pat},
        {cmd::IpRemapButton, icons::IpRemap},   {cmd::RebootButton, icons::Reboot}};
    for (const auto& [id, icon] : buttonIcons) {
        auto* button = qobject_cast<ui::IconButton*>(commands.Button(id));
        button->SetIcons(ConsoleIcon(icon));
        button->SetFlatLook(false);
        button->SetIconPlacement(ui::IconButton::Placement::Above);
    }
    commands.Button(cmd::NetworkButton)->setToolTip(QStringLiteral("Network Configuration"));
    commands.Button(cmd::AvContentButton)->setToolTip(QStringLiteral("Content Configuration"));
    commands.Button(cmd::SatelliteButton)->setToolTip(QStringLiteral("Satellite Configuration"));
    commands.Button(cmd::CamButton)->setToolTip(QStringLiteral("CAM Configuration"));
    commands.Button(cmd::RebootButton)->setToolTip(QStringLiteral("Reset Device"));

    trayIcon = services_.makeTray(this);
    trayIcon->onDoubleClick = [this] {
        showNormal();
        raise();
        activateWindow();
        OnCommand(cmd::TrayBringToFront);
    };
    trayIcon->Add(icons::TrayNotResponding, ConsoleIcon(icons::TrayNotResponding), kTrayTip);
    loadWithNetwork = false;

    hide();
    SetShowOnRun(false);
    if (!SelectReceiver()) return;

    char version[64];
    std::snprintf(version, sizeof version, "V%u.%u.%u.%u", ReleaseVersionMS >> 16, ReleaseVersionMS & 0xffffu,
                  ReleaseVersionLS >> 16, ReleaseVersionLS & 0xffffu);
    setWindowTitle(QString::fromStdString(ModelDisplayName(*selectedDevice) + " Management Console " + version));
    ApplyCapabilities();
    // The content sheet and its pages join here with the content configuration.
    commands.SetMenuItemText(cmd::About, QStringLiteral("About ") + windowTitle());

    StartStatusPolling();
    timers.Start(IDT_STATUS, kStatusPeriodMs);
    SetShowOnRun(true);
}

void CLumaqMgmtDlg::ApplyCapabilities()
{
    ReceiverDevice& device = *selectedDevice;
    commands.EnableMenuItem(cmd::SaveConfiguration, true);
    commands.EnableMenuItem(cmd::LoadConfiguration, true);
    commands.EnableMenuItem(cmd::LoadConfigurationWithNetwork, true);
    if (!device.HasParam(CIPHER_SABER_KEY_FILE))
        if (QMenu* file = ui::FindSubMenu(menuBar_, QStringLiteral("&File")))
            ui::DeleteItemAndNext(file, QStringLiteral("Load Output Encryption &Key"));
    if (!device.HasParam(PASSWORD)) commands.EnableMenuItem(cmd::ChangePassword, false);
    if (!device.HasParam(CODE_DOWNLOAD)) commands.EnableMenuItem(cmd::ChangeFirmware, false);
    if (device.HasParam(RAW_FORWARD_FLAG) && !device.HasParam(SIZE_MINI_PAT_LIST))
        ui::FindControl<QGroupBox>(this, ctl::IpDataGroup)->setTitle(QStringLiteral("Data"));
    if (device.HasParam(SIZE_VPROGRAM_LIST)) {
        ui::FindControl<QGroupBox>(this, ctl::AvDataGroup)->setTitle(QStringLiteral("Programs"));
        commands.EnableButton(cmd::IpDataContentButton, false);
        commands.EnableButton(cmd::AvContentButton, true);
        commands.SetMenuItemText(cmd::ContentConfiguration, QStringLiteral("Programs"));
        commands.EnableMenuItem(cmd::ContentConfiguration, true);
        commands.EnableMenuItem(cmd::IpDataConfiguration, false);
    }
    if (device.HasParam(SIZE_MINI_PAT_LIST)) {
        commands.EnableButton(cmd::AvContentButton, true);
        commands.EnableButton(cmd::PatButton, true);
        commands.EnableMenuItem(cmd::ContentConfiguration, true);
        commands.EnableMenuItem(cmd::PatConfiguration, true);
        commands.EnableMenuItem(cmd::VideoWizard, true);
    }
    if (device.HasParam(SIZE_CA_PROGRAM_LIST)) {
        commands.EnableButton(cmd::CamButton, true);
        commands.EnableMenuItem(cmd::CamConfiguration, true);
    }
    if (device.HasParam(CAM_STATUS)) ui::FindControl<QLabel>(this, ctl::CaModuleLabel)->setEnabled(true);
    if (device.HasParam(SIZE_FIXED_KEY_LIST)) FixedKeyDialogFlag = 0;
    if (device.HasParam(MPE)) {
        commands.EnableButton(cmd::IpDataContentButton, true);
        commands.EnableMenuItem(cmd::IpDataConfiguration, true);
    }
    if (device.HasParam(SIZE_IP_REMAP_LIST)) {
        commands.EnableButton(cmd::IpRemapButton, true);
        commands.EnableMenuItem(cmd::IpRemapping, true);
    }
    if (!device.HasParam(CARRIER_TO_NOISE)) HideRow(this, ctl::CarrierToNoiseLabel, ctl::CarrierToNoiseValue);
}

void CLumaqMgmtDlg::SetSelectedDeviceLine(const std::string& text)
{
    selectedDeviceLine_->setText(QString::fromStdString(text));
}

void CLumaqMgmtDlg::UpdateSelectedDeviceLine()
{
    ReceiverDevice& device = *selectedDevice;
    SetSelectedDeviceLine(ModelDisplayName(device) + " -> IP: " + CurrentText(device, RECEIVER_IP).value_or("") +
                          "  MAC: " + CurrentText(device, RECEIVER_MAC).value_or(""));
}

std::string CLumaqMgmtDlg::SelectedDeviceLine() const { return selectedDeviceLine_->text().toStdString(); }

std::string CLumaqMgmtDlg::WindowTitle() const { return windowTitle().toStdString(); }

void CLumaqMgmtDlg::FailSelection()
{
    hide();
    timers.Start(IDT_EXIT, kExitDelayMs);
}

bool CLumaqMgmtDlg::SelectReceiver()
{
    ReceiverList found;
    ReceiverOwner owner;
    {
        ui::SearchSplash splash(ConsoleBitmap(icons::SearchPicture), "Searching for Lumaq receivers...");
        splash.ShowNow();
        ReceiverFinder& finder = *services_.finder;
        ui::RunWithoutFreezing([&] { finder.DiscoverAll(found, owner); });
    }

    deviceList.SetReceiverList(&found);
    deviceList.SetReceiverOwner(&owner);
    const int result = ui::RunModal(deviceList);
    const int index = deviceList.GetSelectedIndex();
    // The dialog keeps no pointer into this call's list; the receivers not chosen are released
    // with the owner when the call ends.
    deviceList.SetReceiverList(nullptr);
    deviceList.SetReceiverOwner(nullptr);

    if (result != ui::IdOk) {
        CloseSelectedReceiver();
        pollState.device.store(nullptr);
        pollState.newStatus.store(false);
        SetSelectedDeviceLine(kNoSelectedDevice);
        FailSelection();
        return false;
    }
    selectedDevice = owner.Take(found.GetAt(index));
    if (!selectedDevice) {
        SetSelectedDeviceLine(kNoSelectedDevice);
        FailSelection();
        return false;
    }

    ReceiverDevice& device = *selectedDevice;
    const int model = CurrentShort(device, DEVICE_TYPE);
    const std::string displayName = device.FormatParamValue(DEVICE_TYPE, model);
    if (!IsConfigurableModel(model)) {
        ui::ShowMessage(this, UnsupportedDeviceMessage(displayName), "ERROR", ui::Icon::Error);
        FailSelection();
        SetSelectedDeviceLine(kNoSelectedDevice);
        return false;
    }

    const std::string ip = CurrentText(device, RECEIVER_IP).value_or("");
    int openError = 0;
    if (!device.OpenDevice(services_.openTimeoutMs, openError, false)) {
        ui::ShowMessage(this,
                        "Device Open Failed!\n\nThe IP address of the device you are trying to configure might not be "
                        "accessible from your computer. \nThe IP address of the receiver is " +
                            ip +
                            ". \nPlease make sure the IP address of your PC is on the same subnet.\nThen run this "
                            "application again.",
                        "Network configuration Error");
        EndProcessNow(kExitCodeUnreachable);
        return false;
    }
    if (!device.CheckConnection(services_.checkTimeoutMs)) {
        ui::ShowMessage(this,
                        "The IP address of the device you are trying to configure isn't accessible from your computer. "
                        "\nThe IP address of the receiver is " +
                            ip +
                            ". \nPlease change the IP address of your PC to be on the same subnet.\nThen run this "
                            "application again.",
                        "Network configuration Error");
        CloseSelectedReceiver();
        EndProcessNow(kExitCodeUnreachable);
        return false;
    }

    UpdateSelectedDeviceLine();
    if (device.HasParam(PASSWORD) && !LoginLoop()) {
        CloseSelectedReceiver();
        FailSelection();
        return false;
    }
    device.ReadConfiguration();
    pollState.device.store(selectedDevice.get());
    pollState.newStatus.store(false);
    return true;
}

bool CLumaqMgmtDlg::LoginLoop()
{
    ReceiverDevice& device = *selectedDevice;
    loginPrompt.SetDeviceInfo(CurrentText(device, RECEIVER_MAC).value_or(""),
                              CurrentText(device, RECEIVER_IP).value_or(""), ModelDisplayName(device));
    hide();
    bool loggedIn = false;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (ui::RunModal(loginPrompt) != ui::IdOk) break;
        std::string password;
        loginPrompt.GetPassword(password);
        loggedIn = device.Login(password);
        WipeText(password);
        if (loggedIn) break;
        ui::ShowMessage(this, "Invalid password. \n ", "Password Error", ui::Icon::Error);
        if (attempt == 3)
            ui::ShowMessage(this, "You have 3 invalid login attempts the application will exit", "Password Error",
                            ui::Icon::Error);
    }
    loginPrompt.ForgetPassword();
    return loggedIn;
}

void CLumaqMgmtDlg::StartStatusPolling()
{
    pollState.timing = services_.pollTiming;
    pollState.clock = services_.clock;
    pollState.stopRequested.store(false);
    pollState.active.store(true);
    pollThread_ = std::thread(StatusPollThread, &pollState);
}

void CLumaqMgmtDlg::StopStatusPolling()
{
    pollState.RequestStop();
    if (pollThread_.joinable()) pollThread_.join();
}

void CLumaqMgmtDlg::CloseSelectedReceiver()
{
    pollState.device.store(nullptr);
    if (!selectedDevice) return;
    selectedDevice->CloseDevice();
    selectedDevice->ForgetLogin();
    selectedDevice.reset();
}

void CLumaqMgmtDlg::OnClose()
{
    StopStatusPolling();
    timers.Stop(IDT_STATUS);
    CloseSelectedReceiver();
    if (trayIcon) trayIcon->Remove();
    EndDialog(ui::IdOk);
}

void CLumaqMgmtDlg::EndProcessNow(int code)
{
    StopStatusPolling();
    ui::ExitProcess(code);
}

void CLumaqMgmtDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnClose();
}

void CLumaqMgmtDlg::changeEvent(QEvent* event)
{
    ui::Dialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon && trayIcon->Available()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
    }
}

void CLumaqMgmtDlg::OnTimer(int id)
{
    if (id == IDT_EXIT) {
        timers.Stop(IDT_EXIT);
        OnClose();
    } else if (id == IDT_STATUS) {
        OnStatusTick();
    }
}
