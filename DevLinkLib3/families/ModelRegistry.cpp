#include "core/ReceiverFactory.h"

// Every model class of the library joins the factory here: each receiver family adds one line
// that calls its own registration function.
void RegisterReceiverModels(ReceiverFactoryRegistry& registry)
{
    (void)registry;
}
