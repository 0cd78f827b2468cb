#include "k700/K700Registration.h"

#include <memory>

#include "core/ReceiverFactory.h"
#include "k700/ReceiverK700.h"
#include "k700/ReceiverK700CA.h"
#include "k700/ReceiverK700D.h"
#include "k700/ReceiverK700DFK.h"
#include "k700/ReceiverK700E.h"
#include "k700/ReceiverK700J.h"
#include "k700/ReceiverK700M.h"
#include "k700/ReceiverK700MCA.h"
#include "k700/ReceiverK700R.h"
#include "k700/ReceiverK700S2.h"
#include "k700/ReceiverK700S2CA.h"
#include "k700/ReceiverK700V.h"
#include "k700/ReceiverK700VCA.h"
#include "k700/ReceiverK700VS2.h"
#include "k700/ReceiverK700VS2CA.h"

namespace {

// The model's receiver, or null when the datagram does not identify one of the model (a status
// broadcast whose byte 32 happens to carry a K700 code among them).
template <class Model>
void Add(ReceiverFactoryRegistry& registry)
{
    const auto code = static_cast<DeviceTypeCode>(k700::FindModel(Model::kModel)->typeCode);
    registry.Register(code, ConstructorOf<Model>());
}

}  // namespace

void RegisterK700Models(ReceiverFactoryRegistry& registry)
{
    Add<ReceiverK700>(registry);
    Add<ReceiverK700CA>(registry);
    Add<ReceiverK700S2>(registry);
    Add<ReceiverK700D>(registry);
    Add<ReceiverK700DFK>(registry);
    Add<ReceiverK700J>(registry);
    Add<ReceiverK700E>(registry);
    Add<ReceiverK700R>(registry);
    Add<ReceiverK700M>(registry);
    Add<ReceiverK700MCA>(registry);
    Add<ReceiverK700S2CA>(registry);
    Add<ReceiverK700V>(registry);
    Add<ReceiverK700VCA>(registry);
    Add<ReceiverK700VS2>(registry);
    Add<ReceiverK700VS2CA>(registry);
}
