#pragma once

class ReceiverFactoryRegistry;

// Adds the fifteen K700 models to the factory, each under the type code of its IdentifyReply.
void RegisterK700Models(ReceiverFactoryRegistry& registry);
