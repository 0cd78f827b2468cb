#pragma once

#include <array>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeReceiver.h"

namespace testsupport {

// What the scripted receivers of a test were asked, in order ("check", "login:secret",
// "read", "destroyed:10.0.0.1").
// Receivers are asked from the work beside the event loop and from a content page's refresh at
// the same time: Add and Count take the lock; the events are read directly once no work runs.
struct ReceiverLog {
    std::vector<std::string> events;
    void Add(std::string event);
    int Count(const std::string& event) const;

private:
    mutable std::mutex mutex_;
};

// A receiver whose connection check, login and configuration read answer from the test. It
// opens no socket, unless openFails asks for a command socket to an address that is refused.
class ScriptedReceiver : public FakeReceiver {
public:
    ScriptedReceiver(std::map<int, uint16_t> words, std::shared_ptr<ReceiverLog> log);
    ~ScriptedReceiver() override;

    bool CheckConnection(int timeoutMs) override;
    bool Login(const std::string& password) override;
    bool ReadConfiguration() override;
    // Logs "apply", keeps what was staged, and on success makes the staged values current.
    bool ApplyConfig(int id) override;
    bool Reboot() override;
    bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) override;
    // Counts the polls (from the poll thread) and answers no report.
    bool PollStatus() override;
    bool RefreshProgramInfo() override;
    // Logs "guide" and answers guideAnswer.
    bool RefreshProgramGuide() override;
    void ForgetLogin() override;
    int GetCommandPortCount() override { return openFails ? 1 : 0; }
    uint16_t GetCommandPort(int, bool) override { return openFails ? 6482 : 0; }

    bool checkAnswer = true;
    bool openFails = false;
    std::string goodPassword = "secret";
    bool applyAnswer = true;
    bool rebootAnswer = true;
    bool passwordAnswer = true;
    bool guideAnswer = true;
    // Run inside Login, RefreshProgramInfo, ApplyConfig and Reboot before they answer (on the
    // thread that asks).
    std::function<void()> duringLogin;
    std::function<void()> duringRefresh;
    std::function<void()> duringApply;
    std::function<void()> duringReboot;

    // What the last ApplyConfig found staged: the pending text of every dirty parameter.
    std::map<int, std::string> applied;
    std::array<uint8_t, 16> passwordKey{};
    std::atomic<int> polls{0};

private:
    std::shared_ptr<ReceiverLog> log_;
};

// A receiver of the model with the address and MAC as current values; extra ids are supported
// (and readable), settings ids also writable.
std::unique_ptr<ScriptedReceiver> MakeReceiver(int model, const std::string& ip, const std::string& mac,
                                               std::shared_ptr<ReceiverLog> log, std::vector<int> extraIds = {},
                                               std::vector<int> settingsIds = {});

}  // namespace testsupport
