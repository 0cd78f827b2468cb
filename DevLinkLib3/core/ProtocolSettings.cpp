/*
 * Keeps one settings object for the process behind a mutex and passes it in and out as whole
 * copies, so a reader cannot see a half-replaced set.
 */
#include "core/ProtocolSettings.h"

#include <mutex>

#include "core/SecureWipe.h"

namespace {

std::mutex settingsMutex;

ProtocolSettings& SettingsInForce()
{
    static ProtocolSettings settings;
    return settings;
}

}  // namespace

ProtocolSettings::~ProtocolSettings()
{
    SecureWipe(scramblerBaseKey.data(), scramblerBaseKey.size());
    SecureWipe(passwordChangeKey.data(), passwordChangeKey.size());
    SecureWipe(rebootGuardWord.data(), rebootGuardWord.size());
    SecureWipe(fixedKeyOddTestWord.data(), fixedKeyOddTestWord.size());
    SecureWipe(fixedKeyEvenTestWord.data(), fixedKeyEvenTestWord.size());
}

ProtocolSettings GetProtocolSettings()
{
    std::lock_guard lock(settingsMutex);
    // The returned copy is complete before the lock is released, since locals are destroyed after
    // the return value is built.
    return SettingsInForce();
}

void SetProtocolSettings(const ProtocolSettings& settings)
{
    std::lock_guard lock(settingsMutex);
    SettingsInForce() = settings;
}
