#pragma once

#include <chrono>

// The tries, pauses and waits of the exchanges with a receiver. The defaults are the
// protocol's; tests shorten them so the suite stays fast.
struct ExchangeTiming {
    int tries = 4;                                      // attempts per exchange
    std::chrono::milliseconds pause{30};                // after each send
    std::chrono::milliseconds replyWait{1000};          // for the answer to a command
    std::chrono::milliseconds statusWindow{2000};       // listening for a status broadcast
    std::chrono::milliseconds statusRequestWait{2000};  // asking for a report in PollStatus
    // After an answer on a socket: how long a copy of it that the link brings right behind it is
    // waited for (and dropped) before the next exchange on that socket sends.
    std::chrono::milliseconds copyWindow{2};
    // A program guide read section by section: how long a receiver may go on answering with
    // another section than the one asked for, and the pause before asking again.
    std::chrono::milliseconds guideWindow{5000};
    std::chrono::milliseconds guideRetryPause{100};
};
