#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/ReceiverModel.h"
#include "k700/K700ModelTable.h"
#include "k700/K700ReceiverBase.h"

// What a K700 model class adds to K700ReceiverBase: its type code, its model number and its
// attribute words, all taken from the model table.
template <int Model>
class K700Model : public K700ReceiverBase {
public:
    static constexpr int kModel = Model;

    // A complete receiver from the IdentifyReply that discovery found it by: attribute words,
    // identity and network values (nothing is filled from a reply of another type code) and tables.
    explicit K700Model(std::span<const uint8_t> reply) : K700ReceiverBase(reply) { BuildFromReply(reply); }

    int GetTypeCode() override { return Info().typeCode; }
    int GetModel() override { return Model; }

    void InitParamAttributes() override
    {
        paramAttributes = k700::ModelAttributes(Model);
        CreateParamValues();
    }

private:
    static const k700::ModelInfo& Info()
    {
        static const k700::ModelInfo& info = *k700::FindModel(Model);
        return info;
    }
};
