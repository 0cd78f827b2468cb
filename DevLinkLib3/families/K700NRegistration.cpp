#include "families/K700NRegistration.h"

#include <memory>

#include "core/ReceiverFactory.h"
#include "families/ReceiverK700N.h"

void RegisterK700NModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(ReceiverK700N::kTypeCode, [](std::span<const uint8_t> datagram) -> std::unique_ptr<ReceiverDevice> {
        return std::make_unique<ReceiverK700N>(datagram);
    });
}
