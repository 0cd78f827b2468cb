/*
 * Answers a receiver's operations from values the test sets and writes what was asked into a log
 * that several receivers can share, so a test can check the order of requests across them. Where
 * an operation has a hook, the hook runs first, then the log entry is written, then the answer is
 * given. MakeReceiver builds a receiver ready for use, with its identity already current and short
 * waits.
 */
#include "tests/support/ScriptedReceiver.h"

#include <algorithm>

#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace testsupport {

void ReceiverLog::Add(std::string event)
{
    std::lock_guard lock(mutex_);
    events.push_back(std::move(event));
}

int ReceiverLog::Count(const std::string& event) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

ScriptedReceiver::ScriptedReceiver(std::map<int, uint16_t> words, std::shared_ptr<ReceiverLog> log)
    : FakeReceiver(std::move(words)), log_(std::move(log))
{
}

ScriptedReceiver::~ScriptedReceiver()
{
    // The base class still holds its parameters while this destructor runs, so the address can be
    // read here. RECEIVER_IP has to be among the words the receiver was built with.
    const ParamValue* ip = GetParam(RECEIVER_IP, false);
    log_->Add("destroyed:" + ip->Text());
}

bool ScriptedReceiver::CheckConnection(int)
{
    log_->Add("check");
    return checkAnswer;
}

bool ScriptedReceiver::Login(const std::string& password)
{
    if (duringLogin) duringLogin();
    // Refused passwords are logged too, so a test can count wrong attempts.
    log_->Add("login:" + password);
    return password == goodPassword;
}

bool ScriptedReceiver::ReadConfiguration()
{
    log_->Add("read");
    return true;
}

bool ScriptedReceiver::ApplyConfig(int)
{
    // The hook runs before the values are locked and before the dirty ones are collected, so what
    // it stages is part of this apply.
    if (duringApply) duringApply();
    log_->Add("apply");
    auto lock = LockValues();
    applied.clear();
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (IsDirty(id)) applied[id] = GetParam(id, true)->Text();
    // A refused apply leaves the dirty marks and the current values alone, yet applied still shows
    // what was staged.
    if (!applyAnswer) return false;
    for (const auto& [id, text] : applied) {
        SetCurrentParam(id, text);
        MarkDirty(id, false);
    }
    return true;
}

bool ScriptedReceiver::PollStatus()
{
    // Polls are counted and not logged, so their timing does not disturb the order of the logged
    // events.
    ++polls;
    return false;
}

bool ScriptedReceiver::RefreshProgramInfo()
{
    if (duringRefresh) duringRefresh();
    log_->Add("refresh");
    return true;
}

bool ScriptedReceiver::RefreshProgramGuide()
{
    log_->Add("guide");
    return guideAnswer;
}

void ScriptedReceiver::ForgetLogin() { log_->Add("forget"); }

bool ScriptedReceiver::Reboot()
{
    if (duringReboot) duringReboot();
    log_->Add("reboot");
    return rebootAnswer;
}

bool ScriptedReceiver::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    log_->Add("password:" + newPassword);
    passwordKey = key;
    return passwordAnswer;
}

std::unique_ptr<ScriptedReceiver> MakeReceiver(int model, const std::string& ip, const std::string& mac,
                                               std::shared_ptr<ReceiverLog> log, std::vector<int> extraIds,
                                               std::vector<int> settingsIds)
{
    constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
    constexpr uint16_t kSetting = kReadable | PARAM_WRITABLE | PARAM_CONFIGURATION;
    std::map<int, uint16_t> words{{DEVICE_TYPE, kReadable | PARAM_ENUMERATED},
                                  {RECEIVER_IP, kSetting | PARAM_KEY},
                                  {RECEIVER_MAC, kReadable}};
    for (int id : extraIds) words[id] = kReadable;
    // Settings come last, so an id in both lists ends up writable.
    for (int id : settingsIds) words[id] = kSetting;
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    // A receiver with a status port listens on an address of its own, briefly.
    receiver->SetStatusBindAddress(NextLoopbackAddress());
    receiver->SetTiming(ShortTiming());
    receiver->SetCurrentParam(DEVICE_TYPE, std::to_string(model));
    receiver->SetCurrentParam(RECEIVER_IP, ip);
    receiver->SetCurrentParam(RECEIVER_MAC, mac);
    return receiver;
}

}  // namespace testsupport
