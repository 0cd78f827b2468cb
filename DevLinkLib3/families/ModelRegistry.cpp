#include "core/ReceiverFactory.h"
#include "families/K500K40PlusRegistration.h"
#include "families/K700NRegistration.h"
#include "k700/K700Registration.h"
#include "selfcontained/K40JAndLegacyRegistration.h"
#include "selfcontained/K500VRegistration.h"

// Every model class of the library joins the factory here: each receiver family adds one line
// that calls its own registration function.
void RegisterReceiverModels(ReceiverFactoryRegistry& registry)
{
    RegisterK500AndK40PlusModels(registry);
    RegisterK700NModels(registry);
    RegisterK700Models(registry);
    RegisterK40JAndLegacyModels(registry);
    RegisterK500VModels(registry);
}
