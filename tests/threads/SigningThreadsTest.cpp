/*
 * Signs messages on two threads through one shared authentication context while a third keeps
 * switching its password, then, once all have joined, checks each message against both passwords.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/CommandAuth.h"

namespace {

// Two threads sign under one shared context while a third replaces its password: every
// message carries a tag under one whole context, never a mix of the two.
TEST(SigningThreadsTest, ConcurrentSignersNeverShareScratchFields)
{
    CommandAuthContext alpha;
    ASSERT_TRUE(SetContextMac(alpha, "00-11-22-33-44-55"));
    SetContextPassword(alpha, "alpha");
    // Copied after the MAC is set, so the two contexts differ only in their password.
    CommandAuthContext bravo = alpha;
    SetContextPassword(bravo, "bravo");

    SharedAuthContext shared;
    shared.Set(alpha);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) {
            shared.SetPassword(i % 2 == 0 ? "bravo" : "alpha");
        }
    });

    constexpr int kMessages = 300;
    std::vector<std::vector<uint8_t>> signedBy[2];
    std::vector<std::thread> signers;
    for (int t = 0; t < 2; ++t) {
        signers.emplace_back([&, t] {
            for (int i = 0; i < kMessages; ++i) {
                // The cast wraps modulo 256: thread 1 at i = 200 gives 300, stored as 44.
                std::vector<uint8_t> message(40, static_cast<uint8_t>(t * 100 + i));
                SignCommandMessage(shared.Get(), message.data(), message.size());
                // Each signer appends only to its own vector, so no lock is needed; the main
                // thread reads them after the joins.
                signedBy[t].push_back(std::move(message));
            }
        });
    }
    for (std::thread& signer : signers) {
        signer.join();
    }
    // Set only after both signers have joined, so the password can keep changing until the last
    // message is signed.
    stop = true;
    changer.join();

    for (const auto& messages : signedBy) {
        ASSERT_EQ(messages.size(), static_cast<size_t>(kMessages));
        for (const std::vector<uint8_t>& message : messages) {
            CommandAuthContext a = alpha;
            CommandAuthContext b = bravo;
            EXPECT_TRUE(HmacSha1Verify(a, message.data(), message.size()) ||
                        HmacSha1Verify(b, message.data(), message.size()));
        }
    }
}

}  // namespace
