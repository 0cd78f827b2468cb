#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeReceiver.h"

namespace testsupport {

// What the scripted receivers of a test were asked, in order ("check", "login:secret",
// "read", "destroyed:10.0.0.1").
struct ReceiverLog {
    std::vector<std::string> events;
    int Count(const std::string& event) const;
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
    int GetCommandPortCount() override { return openFails ? 1 : 0; }
    uint16_t GetCommandPort(int, bool) override { return openFails ? 6482 : 0; }

    bool checkAnswer = true;
    bool openFails = false;
    std::string goodPassword = "secret";

private:
    std::shared_ptr<ReceiverLog> log_;
};

// A receiver of the model with the address and MAC as current values; extra ids are supported.
std::unique_ptr<ScriptedReceiver> MakeReceiver(int model, const std::string& ip, const std::string& mac,
                                               std::shared_ptr<ReceiverLog> log, std::vector<int> extraIds = {});

}  // namespace testsupport
