#pragma once

#include <cstdint>

class SharedAuthContext;

// What sets the K500VCA apart from its twin the K500V; everything else the two do alike.
struct K500VTraits {
    uint8_t typeCode;            // byte 32 of its status reports
    int model;                   // DEVICE_TYPE
    SharedAuthContext* context;  // what its login fills and its commands are signed under
    bool camStatus;              // supports CAM_STATUS (the state byte 99 of its report)
    bool packetsOut;             // reads TOTAL_ETHERNET_PACKETS_OUT from its report (bytes 116-123)
    bool signedFrequency;        // takes the L-band word of CARRIER_FREQUENCY as signed
};
