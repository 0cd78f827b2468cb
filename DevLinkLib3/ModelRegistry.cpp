// The top of the library: the one place that knows every receiver family. The families (families/,
// k700/, selfcontained/) stand side by side over core/; each offers its registration function and
// this file adds one line per family.
#include "core/ReceiverFactory.h"
#include "families/K500K40PlusRegistration.h"
#include "families/K700NRegistration.h"
#include "k700/K700Registration.h"
#include "selfcontained/K40JAndLegacyRegistration.h"
#include "selfcontained/K500VRegistration.h"

void RegisterReceiverModels(ReceiverFactoryRegistry& registry)
{
    RegisterK500AndK40PlusModels(registry);
    RegisterK700NModels(registry);
    RegisterK700Models(registry);
    RegisterK40JAndLegacyModels(registry);
    RegisterK500VModels(registry);
}
