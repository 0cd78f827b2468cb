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

namespace {

template <class Model>
ReceiverConstructor Make()
{
    return [](std::span<const uint8_t> datagram) -> std::unique_ptr<ReceiverDevice> {
        return std::make_unique<Model>(datagram);
    };
}

}  // namespace

void RegisterK500AndK40PlusModels(ReceiverFactoryRegistry& registry)
{
    registry.Register(0x066, Make<ReceiverK40CAPRO>());
    registry.Register(0x076, Make<ReceiverK40CAPRO>());
    registry.Register(0x067, Make<ReceiverK40CA>());
    registry.Register(0x068, Make<ReceiverK40PLUSPRO>());
    registry.Register(0x069, Make<ReceiverK40JPLUS>(), HasK40JPlusMark);  // byte 33 has the high nibble 5
    registry.Register(0x069, Make<ReceiverK40PLUS>());                    // any other byte 33
    registry.Register(0x06a, Make<ReceiverK40FKPRO>());
    registry.Register(0x06b, Make<ReceiverK40FK>());
    registry.Register(0x06c, Make<ReceiverK40IPREMAP>());
    registry.Register(0x070, Make<ReceiverK500>());
    registry.Register(0x071, Make<ReceiverK500PRO>());
    registry.Register(0x072, Make<ReceiverK500CA>());
    registry.Register(0x073, Make<ReceiverK500CAPRO>());
    registry.Register(0x074, Make<ReceiverK500FK>());
    registry.Register(0x075, Make<ReceiverK500FKPRO>());
    registry.Register(0x077, Make<ReceiverK500J>());
    registry.Register(0x078, Make<ReceiverK500CAPROCS>());
    registry.Register(0x079, Make<ReceiverK500CAPROCS2>());
    registry.Register(0x07a, Make<ReceiverK500CAPRORSACS>());
}
