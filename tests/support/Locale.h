#pragma once

namespace testsupport {

// Switches the process to a locale whose decimal separator is a comma (German), compiling it
// into a private folder with localedef when the system has none. False when neither works.
bool UseCommaDecimalLocale();

}  // namespace testsupport
