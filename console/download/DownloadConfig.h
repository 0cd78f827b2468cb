#pragma once

#include <chrono>
#include <cstdint>

#include "platform/net/UdpSocket.h"

namespace download {

// Addresses, ports, time-outs and pauses of the firmware download. The defaults are the
// protocols'; tests pass loopback addresses and short times.
struct DownloadConfig {
    uint32_t bindAddress = net::kAnyAddress;            // the download socket's local address
    uint32_t broadcastAddress = net::kBroadcastAddress; // where BootloaderClaim goes

    uint16_t localPort = 6482;         // the download socket's local port for the two older protocols
    uint16_t startPort = 6493;         // NetworkDownloadStart
    uint16_t queryPort = 6490;         // BootloaderQuery and BootloaderClaim
    uint16_t announcementPort = 6483;  // where announcements come from
    uint16_t chunkPort = 6486;         // CodeChunk
    uint16_t endPort = 6488;           // DownloadEnd

    std::chrono::milliseconds receiveTimeout{3000};        // the two older protocols
    std::chrono::milliseconds infoReceiveTimeout{1000};    // NetworkDownload2 while the receiver restarts
    std::chrono::milliseconds packetReceiveTimeout{10000}; // NetworkDownload2 from the transfer on
    std::chrono::milliseconds retryPause{5000};            // between two preparation attempts
    std::chrono::milliseconds restartWait{10000};          // NetworkDownload2: before each pass of queries
    std::chrono::milliseconds endPause{2000};              // after the end message, before the reopen
    int openTimeoutMs = 2000;                              // reopening the receiver's sockets

    // NetworkDownload2 gives up after this many passes of queries without an answer.
    int maxRestartPasses = 20;
};

}  // namespace download
