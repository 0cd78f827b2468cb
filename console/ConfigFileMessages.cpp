/*
 * Turns the result code of saving or loading a configuration file into the sentence shown to the
 * operator. Neither function keeps state: a success code gives an empty string, a known failure
 * its fixed text, and a code without a case a general text that carries the number.
 */
#include "console/ConfigFileMessages.h"

#include "core/ConfigFile.h"

std::string SaveFailureMessage(int code)
{
    switch (code) {
        case CONFIG_SAVED: return {};
        case CONFIG_SAVE_NO_ROOT_TAG: return "This type of receiver has no configuration file format!";
        case CONFIG_SAVE_WRITE_FAILED: return "Could not write config file!";
        default: return "Could not save config file (error " + std::to_string(code) + ")!";
    }
}

// Codes 1 to 14 are matched as plain numbers and the rest by constant. Two equal case labels do
// not compile, so a constant cannot silently take one of these numbers.
std::string LoadFailureMessage(int code)
{
    switch (code) {
        case CONFIG_LOADED: return {};
        case 1: return "Could not find config file!";
        case 2: return "Could not open config file!";
        case 3: return "Couldn't find CONFIG tag!";
        case 4: return "Couldn't find CONTENT tag!";
        case 5: return "Couldn't find SATELLITE tag!";
        case 6: return "Couldn't find LNB tag!";
        case 7: return "Couldn't find LNBSpec tag!";
        case 8: return "Couldn't find LNBControl tag!";
        case 9: return "Couldn't find SIGNAL tag!";
        case 10: return "Couldn't find CAM tag!";
        case 11: return "Couldn't find PATS tag!";
        case 12: return "Couldn't find TRANSPORT_STREAM tag!";
        case 13: return "Couldn't find NETWORK tag!";
        case 14:
            return "The config stored in the selected file is for a different type of receiver\n"
                   "and uses an incompatible programming model!";
        case CONFIG_MISSING_ITEM: return "A setting is missing from the config file!";
        case CONFIG_BAD_ADDRESS: return "The config file holds an invalid IP address!";
        case CONFIG_BAD_PORT: return "The config file holds an invalid port number!";
        case CONFIG_BAD_PID: return "The config file holds an invalid PID!";
        case CONFIG_UNKNOWN_NAME: return "The config file holds a name that no setting takes!";
        case CONFIG_BAD_NUMBER: return "The config file holds an invalid number!";
        // A failure without a case still reaches the operator as its number: a code of 99 would
        // read "Could not load config file (error 99)!".
        default: return "Could not load config file (error " + std::to_string(code) + ")!";
    }
}
