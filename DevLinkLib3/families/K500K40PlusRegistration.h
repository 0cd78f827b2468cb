#pragma once

class ReceiverFactoryRegistry;

// Adds the eighteen model classes of the K500 and K40-plus families to the factory.
void RegisterK500AndK40PlusModels(ReceiverFactoryRegistry& registry);
