#pragma once

#include <string>

// The hand-over between the content dialogs and the fixed-key dialog, for the whole run. The main
// window only sets FixedKeyDialogFlag to 0 for a receiver that keeps a fixed-key list.
inline std::string OddKeyDisplay;
inline std::string EvenKeyDisplay;
inline std::string OddKeyText;
inline std::string EvenKeyText;
inline int FixedKeyPid = 0;
inline int RememberFixedKeys = 0;
inline int FixedKeyDialogFlag = 0;
