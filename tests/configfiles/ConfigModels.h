#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ReceiverDevice.h"
#include "tests/configfiles/ConfigSamples.h"
#include "tests/support/FakeReceiver.h"

namespace configtest {

// A table column of a model: its id, its rows and the text its pending rows get on a reset.
struct ModelColumn {
    int id;
    int rows;
    const char* defaultText;
};

// A receiver model for the configuration-file tests: given attribute words, table columns (and
// the VPROGRAM_PID cells of a video-program model), identity values and the family's rule for
// restoring defaults. Like the families, it keeps every column it is given whatever the words
// say, and it sends nothing.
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

    int Model() const { return model_; }
    const std::vector<ModelColumn>& Columns() const { return columns_; }
    int ProgramRows() const { return programRows_; }
    int ProgramPidColumns() const { return programPidColumns_; }

private:
    struct Cells {
        std::vector<ParamValue> pending;
        std::vector<ParamValue> current;
        std::string defaultText;
    };
    ParamValue* Cell(int id, int row, bool pending);
    Cells* SubCells(int row, int column);

    int model_;
    std::vector<ModelColumn> columns_;
    std::vector<int> networkIds_;
    int programRows_;
    int programPidColumns_;
    std::map<int, Cells> cells_;
    std::vector<ParamValue> subPending_;
    std::vector<ParamValue> subCurrent_;
};

// The models of the tests:
// - the K500 and K40-plus models (7, 10 to 25, 28), on the family's attribute words, table
//   shapes and identity (a test can set their current table rows, which the model classes
//   themselves fill only from the receiver);
// - the K700N (29), with its attribute words;
// - a K500V (26) and a K700VS2CA (44) built from what the other parts of the console rely on
//   of those models (their own attribute tables come with their families).
std::unique_ptr<TestModel> MakeModel(int model);

// Whether the model's own class is in the library (the K500 and K40-plus models).
bool IsRealModel(int model);

// A receiver of the model to load files into: the model's own class where the library has it
// (made by the factory from a status report, as discovery makes it), else the test model.
std::unique_ptr<ReceiverDevice> MakeLoader(int model);
// The same with the sample's current values (its settings; a real model's tables stay unread).
std::unique_ptr<ReceiverDevice> MakeLoaderSample(int model);

// What the public operations show of the pending state (pending or else current values,
// table rows and dirty marks), as text.
std::string PendingState(ReceiverDevice& receiver);

// A model filled by FillSample.
std::unique_ptr<TestModel> MakeSample(int model, Forwarding forwarding);

// Every model MakeModel knows.
std::vector<int> KnownModels();

}  // namespace configtest
