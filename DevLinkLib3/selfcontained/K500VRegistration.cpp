#include "selfcontained/K500VRegistration.h"

#include <memory>

#include "core/ReceiverFactory.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"

namespace {

template <class Model>
ReceiverConstructor Make()
{
    return [](std::span<const uint8_t> datagram) -> std::unique_ptr<ReceiverDevice> {
        auto receiver = std::make_unique<Model>(datagram);
        if (!receiver->Identified()) return nullptr;
        return receiver;
    };
}

}  // namespace

void RegisterK500VModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(ReceiverK500V::kTraits.typeCode, Make<ReceiverK500V>());
    registry.Register(ReceiverK500VCA::kTraits.typeCode, Make<ReceiverK500VCA>());
}
