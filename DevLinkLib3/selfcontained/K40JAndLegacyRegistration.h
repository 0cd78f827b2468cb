#pragma once

class ReceiverFactoryRegistry;

// Adds the K40J (type code 0x055) and the five older models that only broadcast their status
// (0x032, 0x033, 0x034, 0x043, 0x044) to the factory.
void RegisterK40JAndLegacyModels(ReceiverFactoryRegistry& registry);
