// Configuration files through the in-memory load (ReceiverDevice::LoadConfigXml over the file's
// bytes). Each file goes into a receiver of the model its root tag names (when the library has
// that model) and into one other model, chosen by the file's length, so that files of one model
// also meet the tables of another; the length's parity chooses the load with or without the
// network settings.
#include <string_view>
#include <vector>

#include "core/ConfigFile.h"
#include "core/ReceiverModel.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"

namespace {

// Models of both groups with their different tables: PID table and fixed keys, the 16-row PID
// table, program table, PID table of the K40J, video programs.
constexpr int kModels[] = {R_K500CAPRO, R_K500CAPRORSACS, R_K40IPREMAP, R_K700N,
                           R_K500VCA,   R_K40J,           R_K700VS2CA,  R_K700};

// The model a root tag "<NAME_CONFIG" names, or 0.
int RootModel(std::span<const uint8_t> input)
{
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const size_t suffix = text.find("_CONFIG");
    if (suffix == std::string_view::npos) return 0;
    const size_t open = text.rfind('<', suffix);
    if (open == std::string_view::npos) return 0;
    const std::string_view name = text.substr(open + 1, suffix + 7 - open - 1);
    for (int model = 1; model < kReceiverModelCount; ++model)
        if (name == ReceiverModelConfigTag(model)) return model;
    return 0;
}

void Load(int model, std::span<const uint8_t> input, bool withNetwork)
{
    // One object per model, which takes file after file as an operator's loads do.
    static std::vector<std::unique_ptr<ReceiverDevice>> devices(kReceiverModelCount);
    std::unique_ptr<ReceiverDevice>& device = devices.at(static_cast<size_t>(model));
    if (!device) {
        const fuzz::ModelDatagram* datagram = fuzz::FindModel(model);
        if (!datagram) return;
        device = fuzz::Make(*datagram);
    }
    const int result = device->LoadConfigXml(input, withNetwork);
    fuzz::Check(result >= CONFIG_LOADED && result <= CONFIG_BAD_NUMBER, "the load answers one of its codes");
}

}  // namespace

FUZZ_TARGET(config_files)
{
    const bool withNetwork = input.size() % 2 == 0;
    if (const int model = RootModel(input)) Load(model, input, withNetwork);
    Load(kModels[input.size() % std::size(kModels)], input, withNetwork);
}
