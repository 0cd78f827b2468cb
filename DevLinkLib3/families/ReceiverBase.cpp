#include "families/ReceiverBase.h"

#include "families/SignedFamily.h"

ReceiverBase::ReceiverBase() : SignedCommandReceiver(kPidRows) {}

ReceiverBase::~ReceiverBase() = default;

bool ReceiverBase::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    return family::FillIdentity(*this, reply, GetTypeCode(), GetModel(), kPidRows);
}

bool ReceiverBase::Login(const std::string& password)
{
    return family::LoginCheck(*this, password, kLoginLength, LoginPort());
}

// The configuration write messages are not part of this class yet: nothing is sent.
bool ReceiverBase::ApplyConfig(int) { return false; }

// The configuration read messages are not part of this class yet: nothing is read.
bool ReceiverBase::ReadConfiguration() { return false; }
