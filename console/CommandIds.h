#pragma once

// The ids of the main window's commands, buttons and other controls: the numbers that the main
// window gives them. They are cross-references, not mechanism: each command is one QAction whose
// objectName is its menu id (and whose data lists the other ids that name it: the tray's and the
// alternate ones); each button and control carries its id as its objectName (ui::IdName).
namespace cmd {

// File menu
constexpr int SaveConfiguration = 57603;
constexpr int LoadConfiguration = 32774;
constexpr int LoadConfigurationWithNetwork = 32830;
constexpr int ChangePassword = 32832;
constexpr int ChangeFirmware = 32831;
constexpr int LoadOutputEncryptionKey = 32839;
constexpr int Exit = 32775;
// Control menu
constexpr int DetectLocalReceivers = 32799;
constexpr int NetworkConfiguration = 32779;
constexpr int SatelliteConfiguration = 32781;
constexpr int CamConfiguration = 32816;
constexpr int IpDataConfiguration = 32821;
constexpr int IpRemapping = 32834;
constexpr int ContentConfiguration = 32785;
constexpr int PatConfiguration = 32817;
constexpr int Reboot = 32782;
constexpr int MinimizeToTray = 32783;
// Top level and Help
constexpr int VideoWizard = 32820;
constexpr int HelpContents = 32778;
constexpr int About = 32777;
// Commands that no menu item or button carries
constexpr int Traps = 32818;
constexpr int VideoWizardAlternate = 32819;  // the video wizard's action
constexpr int Nothing = 32787;               // does nothing: no action carries it
// Tray commands (nothing sends them but the double click's 32791; the others name the main
// window's actions)
constexpr int TrayBringToFront = 32791;
constexpr int TrayClose = 32792;
constexpr int TrayNetwork = 32793;
constexpr int TrayContent = 32794;
constexpr int TraySatellite = 32795;
constexpr int TrayNothing = 32796;  // does nothing: no action carries it
constexpr int TrayReboot = 32797;
constexpr int TrayAbout = 32798;

// Buttons
constexpr int NetworkButton = 1004;
constexpr int SatelliteButton = 1005;
constexpr int CamButton = 1012;
constexpr int IpDataContentButton = 1160;
constexpr int IpRemapButton = 1016;
constexpr int AvContentButton = 1006;
constexpr int PatButton = 1018;
constexpr int RebootButton = 1009;
constexpr int ResetEthernetButton = 1057;
constexpr int ResetDvbButton = 1058;
constexpr int ResetUncorrectablesButton = 1148;

}  // namespace cmd

// Other controls of the main window.
namespace ctl {
constexpr int SelectedDevice = 1106;
constexpr int IpDataGroup = 1231;
constexpr int AvDataGroup = 1299;
constexpr int CaModuleLabel = 1212;
constexpr int StatusLight = 1176;
constexpr int SignalLight = 1064;
constexpr int DataLight = 1063;
constexpr int CaModuleLight = 1066;
constexpr int LnbLight = 1069;
constexpr int SignalBar = 1032;
constexpr int SignalOverflowStrip = 1198;
constexpr int SignalText = 1115;
constexpr int SignalParametersGroup = 1355;
constexpr int FrequencyLabel = 1301;
constexpr int FrequencyValue = 1178;
constexpr int SymbolRateValue = 1199;
constexpr int CodingLabel = 1259;
constexpr int CodingValue = 1150;
constexpr int SpectrumLabel = 1260;
constexpr int SpectrumValue = 1154;
constexpr int FrameLengthLabel = 1262;
constexpr int FrameLengthValue = 1155;
constexpr int PilotLabel = 1263;
constexpr int PilotValue = 1156;
constexpr int ErrorRateLabel = 1264;
constexpr int ErrorRateValue = 1151;
constexpr int BchBerLabel = 1349;
constexpr int BchBerValue = 1157;
constexpr int UncorrectablesValue = 1152;
constexpr int CarrierToNoiseLabel = 1266;
constexpr int CarrierToNoiseValue = 1153;
constexpr int EthernetSent = 1049;
constexpr int EthernetReceived = 1054;
constexpr int EthernetReceiveErrors = 1055;
constexpr int EthernetDropped = 1048;
constexpr int EthernetDroppedLabel = 1352;
constexpr int DvbAccepted = 1056;
constexpr int DvbBadSync = 1052;
constexpr int DvbBadSyncLabel = 1353;
constexpr int DvbClear = 1053;
constexpr int DvbClearLabel = 1350;
constexpr int DvbScrambled = 1051;
constexpr int DvbScrambledLabel = 1351;
constexpr int MpePackets = 1059;
constexpr int MpePacketsLabel = 1354;
}  // namespace ctl

// The status display's tick.
constexpr int kStatusPeriodMs = 400;
