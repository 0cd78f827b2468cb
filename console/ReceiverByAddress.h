#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QWidget;
class ReceiverDevice;
class ReceiverFinder;
namespace ui {
class IpAddressEdit;
}

// A receiver asked for by the address the operator typed: the device list's "Add" and "Found
// Devices"' "TRY".

// How long each request of the probe waits for its answer, and how often it is tried.
inline constexpr int kProbeTimeoutMs = 2000;
inline constexpr int kProbeTries = 4;

// The address typed into the field, or nullopt after telling the operator why it is refused: a
// half-typed address is incomplete (a blank field is no 0), and one whose first byte is 0 is no
// receiver's.
std::optional<uint32_t> TypedReceiverAddress(QWidget* parent, const ui::IpAddressEdit& field);

// The receiver answering at ip (a status request, then a discovery request; kProbeTries rounds of
// kProbeTimeoutMs each), or null. It is asked beside the event loop with the wait cursor shown: the
// caller goes on with the answer as from a blocking call, the windows keep painting, and what the
// operator does meanwhile reaches them afterwards. Nothing is asked while an edit report refuses
// its edit (null).
std::unique_ptr<ReceiverDevice> ProbeBeside(ReceiverFinder& finder, const std::string& ip);
