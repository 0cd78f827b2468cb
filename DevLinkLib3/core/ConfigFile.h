#pragma once

// Results of ReceiverDevice::SaveConfigXml and ReceiverDevice::LoadConfigXml.
//
// A configuration file is an XML document whose root element is the model's configuration tag
// ("K500CAPRO_CONFIG") with the sections "NETWORK", "SATELLITE" and "CONTENT". It carries no
// password, key, identity or status value; it loads only into a receiver of the same model group
// (models 30 and above, or models below 30).

enum ConfigSaveResult : int {
    CONFIG_SAVED = 0,
    // The receiver's model has no configuration root tag (models 0 and 1): nothing is written.
    CONFIG_SAVE_NO_ROOT_TAG = 1,
    // The file could not be written. A file of that name that existed before is left as it was.
    CONFIG_SAVE_WRITE_FAILED = 2,
};

// The load checks in the order of this list (codes 1 to 14 are those the console has always
// shown; 15 to 20 refuse a hand-edited file instead of staging what it holds). Every check runs
// before anything is staged: on any code other than CONFIG_LOADED the receiver object is left
// exactly as it was (no reset, no pending value, no dirty mark changed).
enum ConfigLoadResult : int {
    CONFIG_LOADED = 0,
    CONFIG_NO_DOCUMENT = 1,          // the document could not be made (out of memory)
    CONFIG_UNREADABLE = 2,           // no such file, unreadable, too large, or not well-formed XML
    CONFIG_NOT_A_CONFIGURATION = 3,  // the first node is not an element whose name contains "_CONFIG"
    CONFIG_OTHER_MODEL_GROUP = 14,   // the file's model and the receiver's are in different groups
    CONFIG_NO_CONTENT = 4,           // no "CONTENT" under the root
    CONFIG_NO_SATELLITE = 5,         // no "SATELLITE" under the root
    CONFIG_NO_LNB = 6,               // no "LNB" under "SATELLITE"
    CONFIG_NO_LNB_SPEC = 7,          // no "LNBSpec" under "LNB"
    CONFIG_NO_LNB_CONTROL = 8,       // no "LNBControl" under "LNB"
    CONFIG_NO_SIGNAL = 9,            // no "SIGNAL" under "SATELLITE"
    // 10 and 11 are not used: "CAM" and "PATS" are optional.
    CONFIG_NO_NETWORK = 13,           // loading with network settings, and no "NETWORK" under the root
    CONFIG_NO_TRANSPORT_STREAM = 12,  // no "TRANSPORT_STREAM" under "CONTENT"
    // An attribute or child element that every model writes is missing (a "Power" of "LNBControl",
    // the "Number" of a "PID", the "FLAGS" of a video program ...). An attribute that only some
    // models write keeps its default when missing.
    CONFIG_MISSING_ITEM = 15,
    // An IPv4 address that is not four decimal numbers 0-255 separated by points; a receiver address
    // whose first number is 0, 127 or 224 and above; a subnet mask that is not a run of ones.
    CONFIG_BAD_ADDRESS = 16,
    // A port that is not a decimal number 0-65535 (the command port: 1-65535).
    CONFIG_BAD_PORT = 17,
    // A PID that is not a decimal number 0-8191.
    CONFIG_BAD_PID = 18,
    // A "MODCOD", "Action" or "Source_Remap" word that names no value.
    CONFIG_UNKNOWN_NAME = 19,
    // Any other number that is not a decimal number (no sign, no space; a point only where the
    // setting takes fractions) or that lies outside what its field carries: the L-band frequency
    // 0-6553.5 MHz, the symbol rate 0-65535 kilosymbols (after a rate below 200 is taken as Msps),
    // the LO frequency 0-32768 MHz, the gold code 0-262143, the stream identifier and the
    // iterations 0-255, program numbers, TTLs and the CAM watchdog 0-65535.
    CONFIG_BAD_NUMBER = 20,
};
