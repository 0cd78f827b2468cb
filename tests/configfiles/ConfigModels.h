#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ReceiverDevice.h"
#include "tests/configfiles/ConfigSamples.h"
#include "tests/families/FamilyRig.h"
#include "tests/support/FakeReceiver.h"

namespace configtest {

// A receiver of made-up attribute words and no tables, for what a load does with the settings a
// model has or lacks. The reset of a load stages "0" for every writable setting; it sends nothing.
class TestModel : public testsupport::FakeReceiver {
public:
    TestModel(int model, std::map<int, uint16_t> words);

    void ResetToDefaults(bool withNetwork) override;
};

// An emulated receiver of the model, knowing the password; nullptr for a model the library has
// no class for.
std::unique_ptr<familytest::EmulatedHost> HostOf(int model, const std::string& password);

// A receiver of the model to load files into, made by the factory from what discovery hears of
// it (a status report, or a K700's answer to the identify request); nullptr for a model the
// library has no class for.
std::unique_ptr<ReceiverDevice> MakeLoader(int model);
// The same with the sample's settings as current values (its tables stay unread).
std::unique_ptr<ReceiverDevice> MakeLoaderSample(int model);

// What the public operations show of the pending state (pending or else current values,
// table rows and dirty marks), as text.
std::string PendingState(ReceiverDevice& receiver);

// Changes a test makes to the sample before it is saved, through the same writer.
using Adjust = std::function<void(const SampleWriter&)>;

// A receiver to save from, holding the sample the way a running console holds a receiver's
// configuration. The sample (and the adjustments) are staged on a console logged in to the
// model's emulated receiver and applied; then a second console finds
// the receiver, logs in and reads its configuration, and its receiver object is the original:
// current values and table rows are what the receiver answered. The emulated receiver lives at a
// loopback address of its own (see AsIfAt) and knows the password kSamplePassword.
class Original {
public:
    Original(int model, Forwarding forwarding, const Adjust& adjust = {});
    ~Original();
    Original(const Original&) = delete;
    Original& operator=(const Original&) = delete;

    ReceiverDevice& Receiver();
    // Applied and read back without a failure.
    bool Ready() const { return ready_; }

private:
    std::unique_ptr<familytest::EmulatedHost> host_;
    std::unique_ptr<familytest::Console> console_;
    bool ready_ = false;
};

// The saved text of an original as if its receiver were at kSampleAddress: an emulated receiver
// lives at a loopback address of its own, which differs from run to run and which a load refuses
// to stage (it would strand a receiver). Every other byte stays.
std::string AsIfAt(const std::string& savedText, ReceiverDevice& original);

// Every model the tests save or load.
std::vector<int> KnownModels();

}  // namespace configtest
