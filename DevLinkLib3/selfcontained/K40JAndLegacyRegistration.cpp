/*
 * Enters six receiver classes in the registry passed in, pairing a type code with a constructor
 * function. The K40J supplies its code as kTypeCode, the five others through their kModel record,
 * which the RegisterLegacy template reads.
 */
#include "selfcontained/K40JAndLegacyRegistration.h"

#include "core/ReceiverFactory.h"
#include "selfcontained/LegacyReceiver.h"
#include "selfcontained/ReceiverK40J.h"

namespace {

template <class Model>
void RegisterLegacy(ReceiverFactoryRegistry& registry)
{
    registry.Register(Model::kModel.typeCode, ConstructorOf<Model>());
}

}  // namespace

void RegisterK40JAndLegacyModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(ReceiverK40J::kTypeCode, ConstructorOf<ReceiverK40J>());
    RegisterLegacy<ReceiverK40_V2_1>(registry);
    RegisterLegacy<ReceiverK40_V3>(registry);
    RegisterLegacy<ReceiverK40V>(registry);
    RegisterLegacy<ReceiverM40>(registry);
    RegisterLegacy<ReceiverM40V>(registry);
}
