#pragma once

class ReceiverFactoryRegistry;

// Adds the K700N (type code 0x090) to the factory.
void RegisterK700NModels(ReceiverFactoryRegistry& registry);
