#pragma once

// The ids of the console's icons and bitmaps: the numbers by which its windows ask ConsoleIcon
// and ConsoleBitmap (console/ConsoleIcons.h) for them.
namespace icons {
constexpr int Application = 128;
constexpr int Reboot = 130;
constexpr int TrayNotResponding = 132;
constexpr int TrayNoLock = 133;
constexpr int TraySignalLock = 134;
constexpr int TrayDataLock = 135;
constexpr int Network = 137;
constexpr int AvContent = 152;
constexpr int Satellite = 153;
constexpr int CamProgramFound = 154;  // the CA program states of the CAM dialog (32 x 16)
constexpr int AboutPicture = 161;
constexpr int RedLight = 163;
constexpr int GreenLight = 164;
constexpr int GreyLight = 167;
constexpr int YellowLight = 183;
constexpr int Cam = 186;
constexpr int CamProgramNotFound = 188;
constexpr int CamProgramSearching = 189;
constexpr int CamProgramAdded = 190;
constexpr int Pat = 191;
constexpr int IpDataContent = 199;
constexpr int RedStrip = 209;
constexpr int SearchPicture = 225;
constexpr int CyanStrip = 250;
constexpr int IpRemap = 251;
}  // namespace icons
