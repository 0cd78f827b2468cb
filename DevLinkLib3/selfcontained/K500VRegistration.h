#pragma once

class ReceiverFactoryRegistry;

// Adds the K500V (0x80) and K500VCA (0x82) to the factory: a datagram that does not identify the
// receiver (no status report of the model) makes nothing.
void RegisterK500VModels(ReceiverFactoryRegistry& registry);
