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

// A table column of a model: its id, its rows and the text its pending rows get on a reset.
struct ModelColumn {
    int id;
    int rows;
    const char* defaultText;
};

// A receiver of made-up attribute words, for a model that differs from every real one in the ids
// it has: given table columns (and the VPROGRAM_PID cells of a video-program model) and the
// family's rule for restoring defaults. Like the families, it keeps every column it is given
// whatever the words say, and it sends nothing.
class TestModel : public testsupport::FakeReceiver {
public:
    TestModel(int model, std::map<int, uint16_t> words, std::vector<ModelColumn> columns, std::vector<int> networkIds,
              int programRows = 0, int programPidColumns = 0);

    bool SetTableValue(int id, int row, const std::string& value) override;
    const ParamValue* GetTableValue(int id, int row, bool pending) override;
    const ParamValue* GetSubTableValue(int id, int row, int column, bool pending) override;
    bool SetSubTableValue(int id, int row, int column, const std::string& value) override;
    void ResetToDefaults(bool withNetwork) override;
    void CreateTableValues() override;
    void DiscardTableChanges() override;
    void ResetTablesToDefaults() override;

    // Current values as a read from the receiver leaves them.
    void SetCurrentCell(int id, int row, const std::string& value);
    void SetCurrentSubCell(int row, int column, const std::string& value);

private:
    struct Cells {
        std::vector<ParamValue> pending;
        std::vector<ParamValue> current;
        std::string defaultText;
    };
    ParamValue* Cell(int id, int row, bool pending);
    Cells* SubCells(int row, int column);

    std::vector<ModelColumn> columns_;
    std::vector<int> networkIds_;
    int programRows_;
    int programPidColumns_;
    std::map<int, Cells> cells_;
    std::vector<ParamValue> subPending_;
    std::vector<ParamValue> subCurrent_;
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
// configuration. For a model with a class of its own, the sample (and the adjustments) are staged
// on a console logged in to the model's emulated receiver and applied; then a second console finds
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
