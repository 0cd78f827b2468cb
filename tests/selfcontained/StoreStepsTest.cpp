// The store steps of the self-contained receivers' reads take only an answer of their own length:
// any other stores nothing (the parse steps run on whatever bytes they are given).
#include <gtest/gtest.h>

#include <vector>

#include "selfcontained/ReceiverK500V.h"
#include "tests/selfcontained/K40JRig.h"
#include "tests/selfcontained/K500VRig.h"

namespace {

// Besides the empty, one-byte and 1500-byte answers, these are the lengths one below and one above
// 56, 128 and 1344, so a length check that is off by one fails here.
const std::vector<size_t> kWrongLengths = {0, 1, 55, 57, 127, 129, 1343, 1345, 1500};

TEST(StoreSteps, K40JContentTakesOnly56Bytes)
{
    const std::unique_ptr<ReceiverK40J> receiver = k40jtest::Offline();
    for (size_t length : kWrongLengths) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(receiver->StoreContent(std::vector<uint8_t>(length, 0x12)));
        EXPECT_FALSE(receiver->GetTableValue(PID, 0, false)->IsValid());
    }
    // With every bit set, the PID cell must read 8191 (0x1FFF, thirteen one bits), which shows
    // that it is filled from the answer and cut to the 13 bits of a PID.
    std::vector<uint8_t> answer(ReceiverK40J::kContentLength, 0xFF);
    ASSERT_TRUE(receiver->StoreContent(answer));
    EXPECT_EQ(receiver->GetTableValue(PID, 0, false)->Text(), "8191");
}

TEST(StoreSteps, K500VContentAndProgramListTakeOnlyTheirLength)
{
    ReceiverK500V receiver(k500vtest::Report(k500vtest::kK500VCode));
    // The text before the loop is the baseline, because a refused answer has to leave the cell as
    // it was, whatever it held.
    const std::string before = receiver.GetTableValue(VPROGRAM_NUMBER, 0, false)->Text();
    for (size_t length : kWrongLengths) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> reply(length, 0x12);
        EXPECT_FALSE(receiver.StoreContent(reply));
        EXPECT_FALSE(receiver.StoreProgramList(reply));
        EXPECT_EQ(receiver.GetTableValue(VPROGRAM_NUMBER, 0, false)->Text(), before);
    }
    EXPECT_TRUE(receiver.StoreContent(std::vector<uint8_t>(K500VTwin::kContentLength, 0)));
    EXPECT_EQ(receiver.GetTableValue(VPROGRAM_NUMBER, 0, false)->Text(), "0");
    EXPECT_TRUE(receiver.StoreProgramList(std::vector<uint8_t>(K500VTwin::kProgramListReplyLength, 0)));
}

}  // namespace
