/*
 * Ties the device type codes of the K500 and K40-plus families to the model classes, by entering a
 * constructor for each code in the registry passed in. Most models have one code of their own; one
 * class is entered under two codes, and one code is split between two classes by a predicate.
 * Apart from 0x076, the codes repeat the typeCode values in kModels, so the two tables must change
 * together.
 */
#include "families/K500K40PlusRegistration.h"

#include <memory>

#include "core/ReceiverDevice.h"
#include "core/ReceiverFactory.h"
#include "families/ReceiverK40CA.h"
#include "families/ReceiverK40CAPRO.h"
#include "families/ReceiverK40FK.h"
#include "families/ReceiverK40FKPRO.h"
#include "families/ReceiverK40IPREMAP.h"
#include "families/ReceiverK40JPLUS.h"
#include "families/ReceiverK40PLUS.h"
#include "families/ReceiverK40PLUSPRO.h"
#include "families/ReceiverK500.h"
#include "families/ReceiverK500CA.h"
#include "families/ReceiverK500CAPRO.h"
#include "families/ReceiverK500CAPROCS.h"
#include "families/ReceiverK500CAPROCS2.h"
#include "families/ReceiverK500CAPRORSACS.h"
#include "families/ReceiverK500FK.h"
#include "families/ReceiverK500FKPRO.h"
#include "families/ReceiverK500J.h"
#include "families/ReceiverK500PRO.h"

void RegisterK500AndK40PlusModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(0x066, ConstructorOf<ReceiverK40CAPRO>());
    // A second code for the same class. It lies among the K500 codes but builds a K40-plus model,
    // whose row in kModels lists only 0x66.
    registry.Register(0x076, ConstructorOf<ReceiverK40CAPRO>());
    registry.Register(0x067, ConstructorOf<ReceiverK40CA>());
    registry.Register(0x068, ConstructorOf<ReceiverK40PLUSPRO>());
    // The type code alone cannot tell these two models apart, so this entry adds a predicate: byte
    // 33 of 0x52 selects ReceiverK40JPLUS, 0x47 leaves ReceiverK40PLUS.
    registry.Register(0x069, ConstructorOf<ReceiverK40JPLUS>(), HasK40JPlusMark);  // byte 33 has the high nibble 5
    registry.Register(0x069, ConstructorOf<ReceiverK40PLUS>());                    // any other byte 33
    registry.Register(0x06a, ConstructorOf<ReceiverK40FKPRO>());
    registry.Register(0x06b, ConstructorOf<ReceiverK40FK>());
    registry.Register(0x06c, ConstructorOf<ReceiverK40IPREMAP>());
    registry.Register(0x070, ConstructorOf<ReceiverK500>());
    registry.Register(0x071, ConstructorOf<ReceiverK500PRO>());
    registry.Register(0x072, ConstructorOf<ReceiverK500CA>());
    registry.Register(0x073, ConstructorOf<ReceiverK500CAPRO>());
    registry.Register(0x074, ConstructorOf<ReceiverK500FK>());
    registry.Register(0x075, ConstructorOf<ReceiverK500FKPRO>());
    registry.Register(0x077, ConstructorOf<ReceiverK500J>());
    registry.Register(0x078, ConstructorOf<ReceiverK500CAPROCS>());
    registry.Register(0x079, ConstructorOf<ReceiverK500CAPROCS2>());
    registry.Register(0x07a, ConstructorOf<ReceiverK500CAPRORSACS>());
}
