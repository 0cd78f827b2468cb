/*
 * Enters two receiver classes in the registry passed in, each under the type code from its own
 * kTraits record.
 */
#include "selfcontained/K500VRegistration.h"

#include <memory>

#include "core/ReceiverFactory.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"

void RegisterK500VModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(ReceiverK500V::kTraits.typeCode, ConstructorOf<ReceiverK500V>());
    registry.Register(ReceiverK500VCA::kTraits.typeCode, ConstructorOf<ReceiverK500VCA>());
}
