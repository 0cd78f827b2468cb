#pragma once

#include <cstdint>
#include <span>

#include "core/ReceiverModel.h"
#include "families/K500K40PlusModelTable.h"

// What a model class of the K500 and K40-plus families adds to its family base: its type code,
// its model number and its attribute words, all taken from the model table.
template <class FamilyBase, int Model>
class SignedModel : public FamilyBase {
public:
    // Attribute words only: no identity and no table values.
    SignedModel() { InitParamAttributes(); }

    // A complete receiver from the status report that discovery found it by: attribute words,
    // identity and tables. A report of another model's type code, or one cut short of the
    // family's layout, fills no identity and leaves the object not Identified(): the factory
    // (ConstructorOf) drops it.
    explicit SignedModel(std::span<const uint8_t> reply) : FamilyBase(reply)
    {
        InitParamAttributes();
        this->identified = this->FillIdentityFromReply(reply);
        this->CreateTableValues();
    }

    int GetTypeCode() override { return Info().typeCode; }
    int GetModel() override { return Model; }

    void InitParamAttributes() override
    {
        this->paramAttributes = SignedModelAttributes(Model);
        this->CreateParamValues();
    }

private:
    static const SignedModelInfo& Info()
    {
        static const SignedModelInfo& info = *FindSignedModel(Model);
        return info;
    }
};
