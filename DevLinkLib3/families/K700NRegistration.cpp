/*
 * Registers the one K700N model class in the factory under its type code.
 */
#include "families/K700NRegistration.h"

#include <memory>

#include "core/ReceiverFactory.h"
#include "families/ReceiverK700N.h"

void RegisterK700NModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(ReceiverK700N::kTypeCode, ConstructorOf<ReceiverK700N>());
}
