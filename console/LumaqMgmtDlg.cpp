// The main window: its widgets and commands, the start-up with the receiver selection and the
// login, the live status's start and stop, and its close.
#include "console/LumaqMgmtDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplashScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "console/CommandIds.h"
#include "console/ConsoleIcons.h"
#include "console/LumaqMgmt.h"
#include "console/ReceiverText.h"
#include "console/StatusWidgets.h"
#include "console/SupportedModels.h"
#include "content/MPEPIDPage.h"
#include "content/MPEProgramPage.h"
#include "content/ProgramConfigPages.h"
#include "content/ProgramInfoRefresh.h"
#include "content/RawPIDPage.h"
#include "content/VideoProgramPage.h"
#include "core/FixedKeyExchange.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/Messages.h"

namespace {

const char* const kNoSelectedDevice = "No Selected Device ";
const char* const kTrayTip = "Lumaq Management Console";
const char* const kSearching = "Searching for Lumaq receivers...";

// An id of 0 leaves the label without an object name, so it cannot be found by id; units and fixed
// captions are made that way.
QLabel* Label(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (id) label->setObjectName(ui::IdName(id));
    return label;
}

// A light starts grey, the state it shows until a status report sets another picture.
QLabel* LightControl(QWidget* parent, int id)
{
    QLabel* light = Label(parent, id, "");
    light->setPixmap(ConsoleBitmap(icons::GreyLight));
    return light;
}

// A label showing a value of the receiver's reports, in its cell of the layout.
QLabel* ValueLabel(QWidget* parent, int id)
{
    auto* value = new StatusValueLabel(parent);
    value->setObjectName(ui::IdName(id));
    return value;
}

// A label and its value.
using Row = std::pair<QLabel*, QLabel*>;

// A row of a status grid: a label (with its id when it has one), a value, and an optional unit.
Row AddRow(QGridLayout* grid, QWidget* parent, int labelId, const char* labelText, int valueId,
           const char* unit = nullptr)
{
    // An empty QGridLayout already counts one row, so the first row added lands in row 1 and row 0
    // stays empty. Each call appends below the last, which BuildStatusArea relies on when it
    // places the Reset buttons by rowCount().
    const int row = grid->rowCount();
    const Row added{Label(parent, labelId, labelText), ValueLabel(parent, valueId)};
    grid->addWidget(added.first, row, 0);
    added.second->setMinimumWidth(90);
    grid->addWidget(new StatusValueCell(added.second, parent), row, 1);
    if (unit) grid->addWidget(Label(parent, 0, unit), row, 2);
    return added;
}

// Hides the label and the value only. A unit label from AddRow is not part of Row and would stay
// on screen, so a row with a unit needs more than this to disappear.
void HideRow(const Row& row)
{
    row.first->hide();
    row.second->hide();
}

QPushButton* ResetButton(QWidget* parent, int id)
{
    auto* button = new QPushButton(QStringLiteral("Reset"), parent);
    button->setObjectName(ui::IdName(id));
    button->setAutoDefault(false);
    return button;
}

// The search splash's picture: the search picture with the line of text below it.
QPixmap SearchSplashPicture()
{
    const QPixmap picture = ConsoleBitmap(icons::SearchPicture);
    const QFontMetrics metrics{QFont()};
    const int textWidth = metrics.horizontalAdvance(QString::fromUtf8(kSearching));
    // The wider of text and picture sets the width, with 24 pixels left on either side: a picture
    // of 300 and a text of 200 give 348, and the picture starts at (348 - 300) / 2 = 24. In
    // height, 12 of the 40 extra pixels lie above the picture; the other 28 and one text line lie
    // below it, where Start has the splash write kSearching.
    QPixmap splash(std::max(textWidth, picture.width()) + 48, picture.height() + metrics.height() + 40);
    splash.fill(QColor(240, 240, 240));
    QPainter painter(&splash);
    painter.setPen(QColor(160, 160, 160));
    // An outline drawn with a one-pixel pen reaches one pixel past its rectangle at the right and
    // bottom; without the adjustment those two edges would fall outside the pixmap.
    painter.drawRect(splash.rect().adjusted(0, 0, -1, -1));
    painter.drawPixmap((splash.width() - picture.width()) / 2, 12, picture);
    return splash;
}

}  // namespace

CLumaqMgmtDlg::CLumaqMgmtDlg(ConsoleServices services, QWidget* parent)
    : QMainWindow(parent),
      deviceList(this),
      loginPrompt(this),
      services_(std::move(services))
{
    // Services left empty get their defaults before anything uses them: deviceList takes the
    // finder just below, and Start calls makeTray without testing it.
    if (!services_.finder) services_.finder = std::make_shared<NetworkReceiverFinder>();
    if (!services_.makeTray) services_.makeTray = [] { return ui::MakeSystemTrayIcon(); };
    // The list gets a bare pointer; services_ is what keeps the finder alive.
    deviceList.SetReceiverFinder(services_.finder.get());
    setWindowTitle(QString::fromUtf8(kTrayTip));
    setWindowIcon(ConsoleIcon(icons::Application));
    // The menu comes first because it creates the actions that the buttons of BuildCommandArea,
    // called from BuildWindow, are attached to.
    BuildMenu();
    BuildWindow();
    // The settings dialogs come after the window's own controls: they share some control ids, and
    // a search for one (findChild) below the window finds the window's own control first.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&networkDialog, &satelliteDialog, &camDialog, &ipRemapDialog,
                                                           &trapsDialog, &patDialog, &programDialog, &videoWizard,
                                                           &progressDialog, &ipDataDialog, &pidEditor})
        dialog->setParent(this, dialog->windowFlags());
    statusTimer.setInterval(kStatusPeriodMs);
    // Qt's default coarse timer may be off by about five percent of its interval; the precise type
    // keeps the status ticks even.
    statusTimer.setTimerType(Qt::PreciseTimer);
    connect(&statusTimer, &QTimer::timeout, this, &CLumaqMgmtDlg::OnStatusTick);
    connect(&search_, &ui::BesideWork::finished, this, &CLumaqMgmtDlg::OnSearchFinished);
    connect(&networkDialog, &CNetworkConfigDlg::programEndRequested, this, &CLumaqMgmtDlg::EndAfterNetworkChange);
}

CLumaqMgmtDlg::~CLumaqMgmtDlg()
{
    // The search works on members of this window; the orderly close has stopped the poll thread
    // and released the receiver already, this covers a window destroyed without it.
    search_.Wait();
    // The poll thread has to be joined before the receiver goes. After an orderly close the thread
    // is no longer joinable, and the call merely repeats the stop request.
    StopStatusPolling();
    contentSheet.reset();
    // CloseSelectedReceiver leaves this empty. It is still set when the run ended on a failed
    // OpenDevice, as that path goes through EndProcessNow without releasing the receiver.
    if (selectedDevice) {
        selectedDevice->CloseDevice();
        ProgramInfoRefresh::Release(std::move(selectedDevice));
    }
}

// Every command with a slot is routed through RunCommand, whether a menu, a button or trigger()
// sets it off. A null slot makes an action that does nothing when triggered.
QAction* CLumaqMgmtDlg::AddCommand(int id, const QString& text, bool enabled, Command slot)
{
    auto* action = new QAction(text, this);
    action->setObjectName(ui::IdName(id));
    action->setEnabled(enabled);
    if (slot) connect(action, &QAction::triggered, this, [this, slot] { RunCommand(slot); });
    return action;
}

// Runs a command at once, or puts it off while ui::Busy() holds. A command put off comes through
// here again when idle, so the test is repeated and it may wait once more.
void CLumaqMgmtDlg::RunCommand(Command slot)
{
    if (ui::Busy()) {
        // A command already under way is dropped, not queued: with Change Firmware at work, a
        // second Change Firmware is ignored, while a Reboot chosen meanwhile is kept and runs once
        // the window is idle.
        if (std::find(commandsUnderWay_.begin(), commandsUnderWay_.end(), slot) == commandsUnderWay_.end())
            ui::WhenIdle(this, [this, slot] { RunCommand(slot); });
        return;
    }
    // Commands can nest, as one may run a dialog whose event loop lets another start. The vector
    // is used as a stack: the last one pushed ends first, and the scope guard pops it also when
    // the slot returns early or throws.
    commandsUnderWay_.push_back(slot);
    const auto done = qScopeGuard([this] { commandsUnderWay_.pop_back(); });
    (this->*slot)();
}

void CLumaqMgmtDlg::BuildMenu()
{
    Actions& a = actions_;
    using Self = CLumaqMgmtDlg;
    // The save, load and content commands start disabled, since no receiver is selected yet;
    // ApplyCapabilities enables those that the chosen one supports. Change Password and Change
    // Firmware go the other way: they start enabled and are disabled there when the parameter is
    // missing.
    a.saveConfiguration = AddCommand(cmd::SaveConfiguration, QStringLiteral("&Save Configuration"), false,
                                     &Self::OnSaveConfiguration);
    a.loadConfiguration = AddCommand(cmd::LoadConfiguration,
                                     QStringLiteral("&Load Configuration (without network settings)"), false,
                                     &Self::OnLoadConfiguration);
    a.loadConfigurationWithNetwork =
        AddCommand(cmd::LoadConfigurationWithNetwork, QStringLiteral("Load Configuration (with &network settings)"),
                   false, &Self::OnLoadConfigurationWithNetwork);
    a.changePassword = AddCommand(cmd::ChangePassword, QStringLiteral("Change &Password"), true, &Self::OnChangePassword);
    a.changeFirmware = AddCommand(cmd::ChangeFirmware, QStringLiteral("Change &Firmware"), true, &Self::OnChangeFirmware);
    a.loadOutputEncryptionKey = AddCommand(cmd::LoadOutputEncryptionKey, QStringLiteral("Load Output Encryption &Key"),
                                           true, &Self::OnLoadOutputEncryptionKey);
    a.exit = AddCommand(cmd::Exit, QStringLiteral("E&xit"), true, &Self::OnClose);
    // Nothing enables it.
    a.detectLocalReceivers = AddCommand(cmd::DetectLocalReceivers, QStringLiteral("&Detect Local Receivers"), false, nullptr);
    a.network = AddCommand(cmd::NetworkConfiguration, QStringLiteral("&Network Configuration..."), true, &Self::OnNetwork);
    a.satellite =
        AddCommand(cmd::SatelliteConfiguration, QStringLiteral("&Satellite Configuration..."), true, &Self::OnSatellite);
    a.cam = AddCommand(cmd::CamConfiguration, QStringLiteral("C&AM Configuration..."), false, &Self::OnCam);
    a.ipData = AddCommand(cmd::IpDataConfiguration, QStringLiteral("&IP Data Configuration..."), false, &Self::OnIpData);
    a.ipRemap = AddCommand(cmd::IpRemapping, QStringLiteral("&IP Re-Mapping..."), false, &Self::OnIpRemap);
    a.content =
        AddCommand(cmd::ContentConfiguration, QStringLiteral("A/&V Content Configuration..."), false, &Self::OnContent);
    a.pat = AddCommand(cmd::PatConfiguration, QStringLiteral("&PAT Configuration..."), false, &Self::OnPat);
    a.reboot = AddCommand(cmd::Reboot, QStringLiteral("&Reboot"), true, &Self::OnReboot);
    a.minimizeToTray = AddCommand(cmd::MinimizeToTray, QStringLiteral("&Minimize to tray"), true, &Self::OnMinimizeToTray);
    a.videoWizard = AddCommand(cmd::VideoWizard, QStringLiteral("&Video Wizard"), false, &Self::OnVideoWizard);
    a.helpContents = AddCommand(cmd::HelpContents, QStringLiteral("&Contents"), false, &Self::OnHelpContents);
    a.about = AddCommand(cmd::About, QStringLiteral("&About K40 Management Console"), true, &Self::OnAbout);
    // Commands that no menu shows.
    a.traps = AddCommand(cmd::Traps, QStringLiteral("Traps"), true, &Self::OnTraps);
    a.bringToFront = AddCommand(cmd::TrayBringToFront, QStringLiteral("Bring to Front"), true, &Self::OnBringToFront);

    // The other ids that name these commands: the tray's and the alternate video wizard.
    const std::pair<QAction*, QList<int>> aliases[] = {
        {a.exit, {cmd::TrayClose}},
        {a.network, {cmd::TrayNetwork}},
        {a.content, {cmd::TrayContent}},
        {a.satellite, {cmd::TraySatellite}},
        {a.reboot, {cmd::TrayReboot}},
        {a.about, {cmd::TrayAbout}},
        {a.videoWizard, {cmd::VideoWizardAlternate}},
    };
    // An action's object name holds one id, so the further ids travel in its data as a list.
    for (const auto& [action, ids] : aliases) action->setData(QVariant::fromValue(ids));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu_ = file;
    file->addActions({a.saveConfiguration, a.loadConfiguration, a.loadConfigurationWithNetwork});
    file->addSeparator();
    file->addActions({a.changePassword, a.changeFirmware, a.loadOutputEncryptionKey});
    // Kept so that ApplyCapabilities can take the separator out together with the key command on
    // receivers without a key file.
    keySeparator_ = file->addSeparator();
    file->addAction(a.exit);

    QMenu* control = menuBar()->addMenu(QStringLiteral("&Control"));
    control->addAction(a.detectLocalReceivers);
    control->addSeparator();
    control->addActions({a.network, a.satellite, a.cam, a.ipData, a.ipRemap, a.content, a.pat});
    control->addSeparator();
    control->addActions({a.reboot, a.minimizeToTray});

    // An action placed directly on the menu bar: a click runs the wizard without opening a menu.
    menuBar()->addAction(a.videoWizard);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addActions({a.helpContents, a.about});
}

// Builds the left half of the window and stores in controls_ the widgets that are used again after
// construction. Labels are stored only for rows where the std::tie form is used; the other rows
// keep just their value.
QWidget* CLumaqMgmtDlg::BuildStatusArea()
{
    StatusControls& c = controls_;
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* lights = new StatusGroupBox(QStringLiteral("Receiver"), area);
    auto* lightRow = new QHBoxLayout(lights);
    // Returns both widgets, but only the CA Module entry keeps its label, because
    // ApplyCapabilities enables that one when the receiver has CAM_STATUS.
    const auto addLight = [&](int lightId, int labelId, const char* text) {
        QLabel* light = LightControl(lights, lightId);
        QLabel* label = Label(lights, labelId, text);
        lightRow->addWidget(light);
        lightRow->addWidget(label);
        lightRow->addSpacing(8);
        return std::pair{light, label};
    };
    c.status = addLight(ctl::StatusLight, 0, "Status").first;
    c.signal = addLight(ctl::SignalLight, 0, "Signal").first;
    c.data = addLight(ctl::DataLight, 0, "Data").first;
    std::tie(c.caModule, c.caModuleLabel) = addLight(ctl::CaModuleLight, ctl::CaModuleLabel, "CA Module");
    c.lnb = addLight(ctl::LnbLight, 0, "LNB").first;
    lightRow->addStretch();
    c.caModuleLabel->setEnabled(false);
    layout->addWidget(lights);

    auto* strength = new StatusGroupBox(QStringLiteral("Signal Strength"), area);
    auto* strengthRow = new QHBoxLayout(strength);
    c.strip = Label(strength, ctl::SignalOverflowStrip, "");
    c.strip->setPixmap(ConsoleBitmap(icons::RedStrip));
    c.strip->hide();
    c.bar = new QProgressBar(strength);
    c.bar->setObjectName(ui::IdName(ctl::SignalBar));
    c.bar->setRange(0, 100);
    c.bar->setValue(0);
    c.bar->setTextVisible(false);
    c.signalText = ValueLabel(strength, ctl::SignalText);
    // The window takes the size of its contents, so room is reserved for a text as wide as "<-70
    // dBm" plus 8 pixels; a change between shorter texts then leaves the width alone.
    c.signalText->setMinimumWidth(c.signalText->fontMetrics().horizontalAdvance(QStringLiteral("<-70 dBm")) + 8);
    strengthRow->addWidget(c.strip);
    strengthRow->addWidget(c.bar, 1);
    strengthRow->addWidget(new StatusValueCell(c.signalText, strength));
    layout->addWidget(strength);

    c.signalGroup = new StatusGroupBox(QStringLiteral("Signal Parameters"), area);
    c.signalGroup->setObjectName(ui::IdName(ctl::SignalParametersGroup));
    QGroupBox* signal = c.signalGroup;
    auto* grid = new QGridLayout(signal);
    std::tie(c.frequencyLabel, c.frequency) =
        AddRow(grid, signal, ctl::FrequencyLabel, "Carrier Freq.", ctl::FrequencyValue);
    c.symbolRate = AddRow(grid, signal, 0, "Symbol Rate", ctl::SymbolRateValue, "Msps").second;
    std::tie(c.codingLabel, c.coding) = AddRow(grid, signal, ctl::CodingLabel, "Coding Rate", ctl::CodingValue);
    const Row spectrum = AddRow(grid, signal, ctl::SpectrumLabel, "Spectrum", ctl::SpectrumValue);
    c.spectrum = spectrum.second;
    // The frame length and pilot rows are never shown.
    const Row frameLength = AddRow(grid, signal, ctl::FrameLengthLabel, "Frame Length", ctl::FrameLengthValue);
    const Row pilot = AddRow(grid, signal, ctl::PilotLabel, "Pilot", ctl::PilotValue);
    std::tie(c.errorRateLabel, c.errorRate) =
        AddRow(grid, signal, ctl::ErrorRateLabel, "Viterbi BER", ctl::ErrorRateValue);
    std::tie(c.bchLabel, c.bchBer) = AddRow(grid, signal, ctl::BchBerLabel, "BCH BER", ctl::BchBerValue);
    c.uncorrectables = AddRow(grid, signal, 0, "Uncorrectables", ctl::UncorrectablesValue).second;
    QPushButton* resetUncorrectables = ResetButton(signal, cmd::ResetUncorrectablesButton);
    // rowCount() - 1 is the row that AddRow has just appended, so the button lands beside
    // Uncorrectables, in the column used for units. A row added between the two statements would
    // take the button with it.
    grid->addWidget(resetUncorrectables, grid->rowCount() - 1, 2);
    std::tie(c.carrierToNoiseLabel, c.carrierToNoise) =
        AddRow(grid, signal, ctl::CarrierToNoiseLabel, "Carrier to Noise", ctl::CarrierToNoiseValue);
    // The spectrum row starts hidden, but its value stays reachable through c.spectrum. For the
    // two rows hidden after it, no pointer is kept.
    HideRow(spectrum);
    HideRow(frameLength);
    HideRow(pilot);
    layout->addWidget(signal);

    auto* counters = new QHBoxLayout;
    auto* ethernet = new StatusGroupBox(QStringLiteral("Ethernet Packets"), area);
    auto* ethernetGrid = new QGridLayout(ethernet);
    c.ethernetSent = AddRow(ethernetGrid, ethernet, 0, "Sent", ctl::EthernetSent).second;
    c.ethernetReceived = AddRow(ethernetGrid, ethernet, 0, "Received", ctl::EthernetReceived).second;
    c.ethernetErrors = AddRow(ethernetGrid, ethernet, 0, "Receive Errors", ctl::EthernetReceiveErrors).second;
    std::tie(c.ethernetDroppedLabel, c.ethernetDropped) =
        AddRow(ethernetGrid, ethernet, ctl::EthernetDroppedLabel, "Ethernet Packets Dropped", ctl::EthernetDropped);
    QPushButton* resetEthernet = ResetButton(ethernet, cmd::ResetEthernetButton);
    // Here rowCount() without the - 1 names a new row, which puts the button below the last
    // counter, in the value column.
    ethernetGrid->addWidget(resetEthernet, ethernetGrid->rowCount(), 1);
    counters->addWidget(ethernet);

    auto* dvb = new StatusGroupBox(QStringLiteral("DVB Packets"), area);
    auto* dvbGrid = new QGridLayout(dvb);
    c.dvbAccepted = AddRow(dvbGrid, dvb, 0, "Accepted", ctl::DvbAccepted).second;
    std::tie(c.dvbBadSyncLabel, c.dvbBadSync) = AddRow(dvbGrid, dvb, ctl::DvbBadSyncLabel, "Bad Sync", ctl::DvbBadSync);
    std::tie(c.dvbClearLabel, c.dvbClear) = AddRow(dvbGrid, dvb, ctl::DvbClearLabel, "In the Clear", ctl::DvbClear);
    std::tie(c.dvbScrambledLabel, c.dvbScrambled) =
        AddRow(dvbGrid, dvb, ctl::DvbScrambledLabel, "Scrambled", ctl::DvbScrambled);
    const Row mpe = AddRow(dvbGrid, dvb, ctl::MpePacketsLabel, "MPE Packets", ctl::MpePackets);
    std::tie(c.mpePacketsLabel, c.mpePackets) = mpe;
    // Starts hidden as well, with both pointers kept in controls_ so that the row can be shown
    // later.
    HideRow(mpe);
    QPushButton* resetDvb = ResetButton(dvb, cmd::ResetDvbButton);
    dvbGrid->addWidget(resetDvb, dvbGrid->rowCount(), 1);
    counters->addWidget(dvb);
    layout->addLayout(counters);

    connect(resetUncorrectables, &QPushButton::clicked, this, &CLumaqMgmtDlg::OnResetUncorrectables);
    connect(resetEthernet, &QPushButton::clicked, this, &CLumaqMgmtDlg::OnResetEthernet);
    connect(resetDvb, &QPushButton::clicked, this, &CLumaqMgmtDlg::OnResetDvb);
    return area;
}

// Needs the actions from BuildMenu. Since each button takes its action as default action,
// enabling, disabling or triggering a command affects menu item and button alike, and
// ApplyCapabilities does not have to touch the buttons.
QWidget* CLumaqMgmtDlg::BuildCommandArea()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    // A button shows its command's action: the caption is the action's icon text, the tool tip its
    // tool tip; the menu items show no icon.
    const auto button = [](QWidget* parent, int id, QAction* action, const char* caption, int icon,
                           const char* toolTip) {
        action->setIconText(QString::fromUtf8(caption));
        action->setIcon(ConsoleIcon(icon));
        action->setIconVisibleInMenu(false);
        // With no tool tip given, Qt falls back on the action's own text.
        if (toolTip) action->setToolTip(QString::fromUtf8(toolTip));
        auto* iconButton = new ui::IconButton(parent, id);
        iconButton->setDefaultAction(action);
        iconButton->SetFlatLook(false);
        iconButton->SetIconPlacement(ui::IconButton::Placement::Above);
        iconButton->setMinimumSize(72, 56);
        return iconButton;
    };
    const Actions& a = actions_;
    auto* settings = new QGridLayout;
    settings->addWidget(button(area, cmd::NetworkButton, a.network, "Network", icons::Network, "Network Configuration"), 0, 0);
    settings->addWidget(
        button(area, cmd::SatelliteButton, a.satellite, "Satellite", icons::Satellite, "Satellite Configuration"), 0, 1);
    settings->addWidget(button(area, cmd::CamButton, a.cam, "CAM", icons::Cam, "CAM Configuration"), 1, 0);
    settings->addWidget(button(area, cmd::IpRemapButton, a.ipRemap, "IP Remap", icons::IpRemap, nullptr), 1, 1);
    layout->addLayout(settings);

    // The two group boxes are kept in controls_ because ApplyCapabilities gives them other titles
    // on some models.
    controls_.ipDataGroup = new QGroupBox(QStringLiteral("IP Data"), area);
    controls_.ipDataGroup->setObjectName(ui::IdName(ctl::IpDataGroup));
    auto* ipDataRow = new QHBoxLayout(controls_.ipDataGroup);
    ipDataRow->addWidget(
        button(controls_.ipDataGroup, cmd::IpDataContentButton, a.ipData, "Content", icons::IpDataContent, nullptr));
    layout->addWidget(controls_.ipDataGroup);

    controls_.avDataGroup = new QGroupBox(QStringLiteral("A / V Data"), area);
    controls_.avDataGroup->setObjectName(ui::IdName(ctl::AvDataGroup));
    auto* avDataRow = new QHBoxLayout(controls_.avDataGroup);
    avDataRow->addWidget(button(controls_.avDataGroup, cmd::AvContentButton, a.content, "Content", icons::AvContent,
                                "Content Configuration"));
    avDataRow->addWidget(button(controls_.avDataGroup, cmd::PatButton, a.pat, "PAT", icons::Pat, nullptr));
    layout->addWidget(controls_.avDataGroup);

    layout->addStretch();
    layout->addWidget(button(area, cmd::RebootButton, a.reboot, "Reboot", icons::Reboot, "Reset Device"), 0,
                      Qt::AlignHCenter);
    return area;
}

void CLumaqMgmtDlg::BuildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* selected = new QHBoxLayout;
    selected->addWidget(new QLabel(QStringLiteral("Selected Device  "), central));
    selectedDeviceLine_ = new QLineEdit(central);
    selectedDeviceLine_->setReadOnly(true);
    selectedDeviceLine_->setObjectName(ui::IdName(ctl::SelectedDevice));
    selected->addWidget(selectedDeviceLine_, 1);
    layout->addLayout(selected);

    auto* body = new QHBoxLayout;
    body->addWidget(BuildStatusArea(), 1);
    body->addWidget(BuildCommandArea());
    layout->addLayout(body);
    setCentralWidget(central);

    // The window is as large as what it shows, and follows it when rows show or hide; nothing
    // else resizes it, and it has no maximise button.
    QMainWindow::layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

// First step once the event loop runs: it puts up the tray icon and the splash and starts the
// search, then returns. Start-up goes on in OnSearchFinished; the window itself stays hidden until
// StartLiveStatus shows it.
void CLumaqMgmtDlg::Start()
{
    // Held through search and selection; OnSearchFinished resets it before it either closes the
    // window or starts the live status.
    startUpWait_.emplace();
    trayIcon = services_.makeTray();
    connect(trayIcon.get(), &ui::TrayIcon::doubleClicked, this, &CLumaqMgmtDlg::OnTrayDoubleClick);
    trayIcon->Add(icons::TrayNotResponding, ConsoleIcon(icons::TrayNotResponding), QString::fromUtf8(kTrayTip));
    loadWithNetwork = false;
    hide();

    splash_ = std::make_unique<QSplashScreen>(SearchSplashPicture(), Qt::WindowStaysOnTopHint);
    splash_->showMessage(QString::fromUtf8(kSearching), Qt::AlignHCenter | Qt::AlignBottom);
    splash_->show();
    // Set before the search starts, so that a close arriving from now on is held back by OnClose.
    searching_ = true;
    // The search writes into found_ and foundOwner_ directly, so these must be left alone until
    // OnSearchFinished runs, and the window must outlive the search. The finder is captured as a
    // shared pointer and stays alive by itself.
    search_.Start([finder = services_.finder, list = &found_, owner = &foundOwner_] { finder->DiscoverAll(*list, *owner); });
}

void CLumaqMgmtDlg::OnSearchFinished()
{
    // Cleared first: with the flag still set, the OnClose call further down would only hold the
    // close again and the program would not end.
    searching_ = false;
    splash_.reset();
    if (const std::exception_ptr failure = search_.TakeFailure()) {
        // A search that broke off found nothing: what it had gathered on the way is not used.
        qWarning("The search for receivers failed: %s", ui::FailureText(failure).c_str());
        // The list holds bare pointers to receivers that foundOwner_ owns, so it is emptied first
        // and does not point at deleted ones.
        found_ = ReceiverList();
        foundOwner_.Clear();
    }
    if (closeHeld_) {
        // Closed while searching: nothing is selected; the receivers found are released.
        found_ = ReceiverList();
        foundOwner_.Clear();
        startUpWait_.reset();
        OnClose();
        return;
    }
    const bool selected = SelectReceiver();
    startUpWait_.reset();
    // On false there is nothing left to do here: SelectReceiver has already queued the close or
    // announced the end with an exit code.
    if (selected) StartLiveStatus();
}

void CLumaqMgmtDlg::StartLiveStatus()
{
    const std::string version = FormatText("V%u.%u.%u.%u", ReleaseVersionMS >> 16, ReleaseVersionMS & 0xffffu,
                                           ReleaseVersionLS >> 16, ReleaseVersionLS & 0xffffu);
    setWindowTitle(QString::fromStdString(ModelDisplayName(*selectedDevice) + " Management Console " + version));
    ApplyCapabilities();
    BuildContentSheet();
    // Built from the window title, so it has to come after the title has been set.
    actions_.about->setText(QStringLiteral("About ") + windowTitle());

    StartStatusPolling();
    statusTimer.start();
    show();
}

void CLumaqMgmtDlg::BuildContentSheet()
{
    ReceiverDevice& device = *selectedDevice;
    contentSheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), &device, this, 0);
    // Decides between four pages and two: without this parameter the sheet has just the MPE
    // program and MPE PID pages. The video page goes in first and the raw PID page last, as the
    // order of the AddPage calls is the order of the pages.
    const bool destinationPorts = device.HasParam(VPROGRAM_DESTINATION_PORT);
    if (destinationPorts) contentSheet->AddPage(new VideoProgramPage(contentSheet.get()));
    contentSheet->AddPage(new MPEProgramPage(contentSheet.get()));
    contentSheet->AddPage(new MPEPIDPage(contentSheet.get()));
    if (destinationPorts) contentSheet->AddPage(new RawPIDPage(contentSheet.get()));
    // A receiver that forwards its whole transport stream opens on the page that edits it.
    if (device.HasParam(FORWARD_ALL_FLAG) && CurrentShort(device, FORWARD_ALL_FLAG) != 0)
        contentSheet->SetActivePage(contentSheet->PageIndexOf(VProgramType::GenericPid));
}

// Fits menus, titles and rows to the selected receiver, once, just before the window is first
// shown. The changes go one way: commands taken out or disabled here are not put back for another
// receiver.
void CLumaqMgmtDlg::ApplyCapabilities()
{
    ReceiverDevice& device = *selectedDevice;
    Actions& a = actions_;
    for (QAction* load : {a.saveConfiguration, a.loadConfiguration, a.loadConfigurationWithNetwork})
        load->setEnabled(true);
    if (!device.HasParam(CIPHER_SABER_KEY_FILE)) {
        // Takes the command out of the menu only; the action itself lives on as a child of the
        // window.
        fileMenu_->removeAction(a.loadOutputEncryptionKey);
        fileMenu_->removeAction(keySeparator_);
    }
    if (!device.HasParam(PASSWORD)) a.changePassword->setEnabled(false);
    if (!device.HasParam(CODE_DOWNLOAD)) a.changeFirmware->setEnabled(false);
    if (device.HasParam(RAW_FORWARD_FLAG) && !device.HasParam(SIZE_MINI_PAT_LIST))
        controls_.ipDataGroup->setTitle(QStringLiteral("Data"));
    // The order of these tests matters for IP Data: it is disabled here, but the MPE test further
    // down enables it again, so a receiver with both parameters ends up with it enabled.
    if (device.HasParam(SIZE_VPROGRAM_LIST)) {
        controls_.avDataGroup->setTitle(QStringLiteral("Programs"));
        a.content->setText(QStringLiteral("Programs"));
        a.content->setEnabled(true);
        a.ipData->setEnabled(false);
    }
    if (device.HasParam(SIZE_MINI_PAT_LIST)) {
        a.content->setEnabled(true);
        a.pat->setEnabled(true);
        a.videoWizard->setEnabled(true);
    }
    if (device.HasParam(SIZE_CA_PROGRAM_LIST)) a.cam->setEnabled(true);
    if (device.HasParam(CAM_STATUS)) controls_.caModuleLabel->setEnabled(true);
    if (device.HasParam(SIZE_FIXED_KEY_LIST)) FixedKeyDialogFlag = 0;
    if (device.HasParam(MPE)) a.ipData->setEnabled(true);
    if (device.HasParam(SIZE_IP_REMAP_LIST)) a.ipRemap->setEnabled(true);
    // The window shrinks with the hidden row, because its layout holds it to the size of what it
    // shows.
    if (!device.HasParam(CARRIER_TO_NOISE)) HideRow({controls_.carrierToNoiseLabel, controls_.carrierToNoise});
}

void CLumaqMgmtDlg::SetSelectedDeviceLine(const std::string& text)
{
    selectedDeviceLine_->setText(QString::fromStdString(text));
}

// Needs a selected receiver. An address the receiver has no value for is left blank in the line
// rather than failing.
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
    // The work of the callers is not finished when this returns: SelectReceiver may still set the
    // device line, and OnSearchFinished still has to reset startUpWait_. A close made directly
    // from here would run before both.
    hide();
    // The close follows once the selection's call has returned.
    QTimer::singleShot(0, this, &CLumaqMgmtDlg::OnClose);
}

// Takes the operator from the list of found receivers to one that is open, logged in and read.
// True means selectedDevice is set and pollState points at it. False means the end is already on
// its way: through FailSelection with exit code 0 after a cancel, an unsupported model or a failed
// login, or through EndProcessNow with kExitCodeUnreachable when the receiver cannot be reached.
bool CLumaqMgmtDlg::SelectReceiver()
{
    deviceList.SetReceiverList(&found_, &foundOwner_);
    const int result = ui::Exec(deviceList);
    const int index = deviceList.GetSelectedIndex();
    ReceiverDevice* chosen = result == QDialog::Accepted ? found_.GetAt(index) : nullptr;
    // Moves the chosen receiver out of foundOwner_ before that is cleared; otherwise it would be
    // released along with the others.
    std::unique_ptr<ReceiverDevice> taken = foundOwner_.Take(chosen);
    // The receivers not chosen are released now.
    found_ = ReceiverList();
    foundOwner_.Clear();

    if (result != QDialog::Accepted) {
        CloseSelectedReceiver();
        pollState.newStatus.store(false);
        SetSelectedDeviceLine(kNoSelectedDevice);
        FailSelection();
        return false;
    }
    selectedDevice = std::move(taken);
    // An accepted dialog can still leave nothing here, when the index gave no receiver, and is
    // then treated like a cancel.
    if (!selectedDevice) {
        SetSelectedDeviceLine(kNoSelectedDevice);
        FailSelection();
        return false;
    }

    ReceiverDevice& device = *selectedDevice;
    const int model = CurrentShort(device, DEVICE_TYPE);
    const std::string displayName = device.FormatParamValue(DEVICE_TYPE, model);
    // Tested before OpenDevice, so a model that cannot be configured is turned down without being
    // opened. It stays in selectedDevice until the OnClose queued by FailSelection releases it.
    if (!IsConfigurableModel(model)) {
        ui::ShowMessage(this, UnsupportedDeviceMessage(displayName), "ERROR", ui::Icon::Error);
        FailSelection();
        SetSelectedDeviceLine(kNoSelectedDevice);
        return false;
    }

    const std::string ip = CurrentText(device, RECEIVER_IP).value_or("");
    int openError = 0;
    // RunBeside answers an optional; no answer counts as a failure, the same as false. The
    // connection check and the login below treat it alike.
    if (!ui::RunBeside(&device, [&] { return device.OpenDevice(services_.openTimeoutMs, openError, false); })
             .value_or(false)) {
        ui::ShowMessage(this,
                        "Device Open Failed!\n\nThe IP address of the device you are trying to configure might not be "
                        "accessible from your computer. \nThe IP address of the receiver is " +
                            ip +
                            ". \nPlease make sure the IP address of your PC is on the same subnet.\nThen run this "
                            "application again.",
                        "Network configuration Error");
        // Sets ended_ as well, so a later OnClose does nothing and the exit code given here
        // stands.
        EndProcessNow(kExitCodeUnreachable);
        return false;
    }
    if (!ui::RunBeside(&device, [&] { return device.CheckConnection(services_.checkTimeoutMs); }).value_or(false)) {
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
    // A receiver without the PASSWORD parameter skips the login altogether.
    if (device.HasParam(PASSWORD) && !LoginLoop()) {
        CloseSelectedReceiver();
        FailSelection();
        return false;
    }
    ui::RunBeside(&device, [&device] { device.ReadConfiguration(); });
    // Published last, after login and the reading of the configuration. The poll thread is started
    // later, by StartLiveStatus, and so finds a receiver that is ready.
    pollState.device.store(selectedDevice.get());
    pollState.newStatus.store(false);
    return true;
}

// Gives the operator up to three tries. Two wrong passwords and then the right one show two
// messages and answer true; a third wrong one shows the second message as well and answers false.
bool CLumaqMgmtDlg::LoginLoop()
{
    ReceiverDevice& device = *selectedDevice;
    loginPrompt.SetDeviceInfo(CurrentText(device, RECEIVER_MAC).value_or(""),
                              CurrentText(device, RECEIVER_IP).value_or(""), ModelDisplayName(device));
    hide();
    // The prompt stays on screen, taking no input, until the receiver has answered.
    loginPrompt.SetPasswordCheck([&device](const std::string& password) {
        return ui::RunBeside(&device, [&] { return device.Login(password); }).value_or(false);
    });
    bool loggedIn = false;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Cancelling the prompt ends the loop at once, without a message and without using up the
        // other tries.
        if (ui::Exec(loginPrompt) != QDialog::Accepted) break;
        // Accepted only says that the prompt was confirmed; whether the receiver took the password
        // has to be asked separately.
        loggedIn = loginPrompt.PasswordAccepted();
        if (loggedIn) break;
        ui::ShowMessage(this, "Invalid password. \n ", "Password Error", ui::Icon::Error);
        if (attempt == 3)
            ui::ShowMessage(this, "You have 3 invalid login attempts the application will exit", "Password Error",
                            ui::Icon::Error);
    }
    // The check holds a reference to the receiver, which may be released right after a failed
    // login, so it must not stay in the prompt.
    loginPrompt.SetPasswordCheck({});
    loginPrompt.ForgetPassword();
    return loggedIn;
}

void CLumaqMgmtDlg::StartStatusPolling()
{
    pollState.timing = services_.pollTiming;
    pollState.clock = services_.clock;
    // Cleared before the thread exists: a stop request left standing would reach the new thread.
    // Timing and clock are set beforehand for the same reason, as the thread works on pollState
    // through a pointer from its first moment.
    pollState.stopRequested.store(false);
    pollState.active.store(true);
    // The thread must be joined before pollThread_ is destroyed or assigned again; a std::thread
    // that is still joinable then would terminate the program. StopStatusPolling does that.
    pollThread_ = std::thread(StatusPollThread, &pollState);
}

void CLumaqMgmtDlg::StopStatusPolling()
{
    pollState.RequestStop();
    // Reached when polling was not started or has been stopped already, which makes repeated calls
    // harmless. The receiver is not closed here in that case, so callers still have to do it.
    if (!pollThread_.joinable()) return;
    // Every caller closes the receiver next. Closed now, a poll under way gives way and any later
    // one fails at once: the thread ends at once, also while the receiver is silent.
    if (selectedDevice) selectedDevice->CloseDevice();
    // From here on the thread can no longer touch the receiver, and the caller may release it.
    pollThread_.join();
}

void CLumaqMgmtDlg::CloseSelectedReceiver()
{
    // Clearing the pointer does not stop a poll that already uses the receiver. Where the thread
    // may be running, StopStatusPolling has to come first, as in OnClose and
    // EndAfterNetworkChange; SelectReceiver calls this before the thread exists.
    pollState.device.store(nullptr);
    // The sheet works on the receiver: it goes first (closing it when it runs). A program
    // information refresh of its pages may go on; it is not waited for.
    contentSheet.reset();
    // Makes a second call harmless: the release at the end leaves selectedDevice empty.
    if (!selectedDevice) return;
    // A refresh under way gives way to the close and fails at once from then on, signing nothing
    // more; the login is forgotten after it.
    selectedDevice->CloseDevice();
    selectedDevice->ForgetLogin();
    // Deleted now, or by the refresh that still uses it when that ends.
    ProgramInfoRefresh::Release(std::move(selectedDevice));
}

void CLumaqMgmtDlg::OnClose()
{
    // The search works on this window's members: the close waits for it (it is bounded).
    if (searching_) {
        // OnSearchFinished sees this flag and calls OnClose again, with searching_ cleared by
        // then.
        closeHeld_ = true;
        return;
    }
    // A close can come from the close box, from the Exit command and from FailSelection's timer.
    // The first one does the work; the others, and those after EndProcessNow, return here.
    if (ended_) return;
    ended_ = true;
    StopStatusPolling();
    statusTimer.stop();
    CloseSelectedReceiver();
    // The tray icon does not exist before Start has run.
    if (trayIcon) trayIcon->Remove();
    hide();
    // The application is connected to this signal and leaves the event loop with the given code,
    // so it comes last, after everything has been released.
    emit ended(0);
}

// Ends the program with a code of the caller's choice. It neither hides the window nor releases
// the receiver: callers that want the receiver released first call CloseSelectedReceiver
// themselves, otherwise the destructor does it.
void CLumaqMgmtDlg::EndProcessNow(int code)
{
    ended_ = true;
    StopStatusPolling();
    emit ended(code);
}

void CLumaqMgmtDlg::EndAfterNetworkChange()
{
    // The poll thread holds the receiver's pointer: it stops before the receiver is closed.
    StopStatusPolling();
    // No status tick may follow once the receiver is gone.
    statusTimer.stop();
    CloseSelectedReceiver();
    // The stop request in there is repeated, but the thread has been joined already, so the call
    // goes straight on to the signal.
    EndProcessNow(0);
}

void CLumaqMgmtDlg::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window by itself: while the search runs the close is held, and
    // otherwise OnClose hides the window and ends the program in its own order.
    event->ignore();
    OnClose();
}

void CLumaqMgmtDlg::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimising hides the window only when a tray icon is there to bring it back; without one it
    // stays minimised in the ordinary way.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon && trayIcon->Available()) {
        // Cleared so that the window does not come back minimised. This causes another state
        // change event, but isMinimized() is false by then, so the branch is not entered again.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
    }
}

void CLumaqMgmtDlg::OnTrayDoubleClick()
{
    // A hidden window has to be shown first, as raising and activating alone would not bring it
    // back.
    showNormal();
    raise();
    activateWindow();
    // Goes through RunCommand like any other command, so while the program is busy this part waits
    // until it is idle; the calls above have taken effect by then.
    actions_.bringToFront->trigger();
}

// Brings a window that is already visible to the front; it does not show a hidden one, which
// OnTrayDoubleClick takes care of beforehand.
void CLumaqMgmtDlg::OnBringToFront()
{
    raise();
    activateWindow();
}
