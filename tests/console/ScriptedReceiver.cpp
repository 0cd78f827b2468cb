/*
 * Receivers that answer as a test tells them and note each call and their own end in a log that
 * several of them can share. MakeReceiver collects the attribute words, builds the receiver from
 * them and sets its model, address and MAC. The log is held by shared pointer, so a test with its
 * own copy can still read it after the receivers are gone.
 */
#include "tests/console/ScriptedReceiver.h"

#include <algorithm>

namespace testsupport {

int ReceiverLog::Count(const std::string& event) const
{
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

ScriptedReceiver::ScriptedReceiver(std::map<int, uint16_t> words, std::shared_ptr<ReceiverLog> log)
    : FakeReceiver(std::move(words)), log_(std::move(log))
{
}

ScriptedReceiver::~ScriptedReceiver()
{
    // The address is looked up at the end of the receiver's life, which lets a test tell several
    // receivers apart in one log.
    const ParamValue* ip = GetParam(RECEIVER_IP, false);
    log_->events.push_back("destroyed:" + ip->Text());
}

bool ScriptedReceiver::CheckConnection(int)
{
    log_->events.push_back("check");
    return checkAnswer;
}

bool ScriptedReceiver::Login(const std::string& password)
{
    log_->events.push_back("login:" + password);
    return password == goodPassword;
}

bool ScriptedReceiver::ReadConfiguration()
{
    log_->events.push_back("read");
    return true;
}

std::unique_ptr<ScriptedReceiver> MakeReceiver(int model, const std::string& ip, const std::string& mac,
                                               std::shared_ptr<ReceiverLog> log, std::vector<int> extraIds)
{
    constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
    std::map<int, uint16_t> words{{DEVICE_TYPE, kReadable | PARAM_ENUMERATED},
                                  {RECEIVER_IP, kReadable | PARAM_WRITABLE},
                                  {RECEIVER_MAC, kReadable}};
    // An extra id equal to one of the three above replaces its word and so drops its enumerated or
    // writable flag.
    for (int id : extraIds) words[id] = kReadable;
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    receiver->SetCurrentParam(DEVICE_TYPE, std::to_string(model));
    receiver->SetCurrentParam(RECEIVER_IP, ip);
    receiver->SetCurrentParam(RECEIVER_MAC, mac);
    return receiver;
}

}  // namespace testsupport
