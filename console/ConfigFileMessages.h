#pragma once

#include <string>

// What the operator reads when a configuration file does not save or load (caption "Failed!").
// Empty for success.
std::string SaveFailureMessage(int code);
std::string LoadFailureMessage(int code);
