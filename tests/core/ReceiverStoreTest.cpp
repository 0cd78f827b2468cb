#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/FakeReceiver.h"

namespace {

using testsupport::FakeReceiver;

// A small model: read-only identity, a read-write setting, an enumerated setting, a write-only
// password, a table column, the list counters and one word without the supported bit.
FakeReceiver MakeModel()
{
    return FakeReceiver({
        {DEVICE_TYPE, 0x1a13},
        {RECEIVER_MAC, 0x080b},
        {SIZE_PID_LIST, 0x1013},
        {SIZE_VPROGRAM_LIST, 0x1013},
        {PID_COUNT, 0x2013},
        {VPROGRAM_COUNT, 0x2013},
        {SIGNAL_LOCK, 0x2283},
        {RECEIVER_IP, 0x480f},
        {COMMAND_PORT, 0x4017},
        {IGMP_ENABLE, 0x4287},
        {PASSWORD, 0x000d},
        {PID, 0x4417},
        {VPROGRAM_NUMBER, 0x4417},
        {SYMBOL_RATE, 0x0006},  // readable and writable, but not supported
    });
}

TEST(ReceiverStore, ValueObjectsFollowTheAttributeWords)
{
    FakeReceiver receiver = MakeModel();
    struct Expect {
        int id;
        bool current;
        bool pending;
        bool enumerated;
    };
    const Expect cases[] = {
        {DEVICE_TYPE, true, false, true},   {RECEIVER_MAC, true, false, false}, {SIGNAL_LOCK, true, false, true},
        {RECEIVER_IP, true, true, false},   {IGMP_ENABLE, true, true, true},    {PASSWORD, true, true, false},
        {PID, true, true, false},           {SYMBOL_RATE, false, false, false}, {LNB_POWER, false, false, false},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.id);
        ParamValue* current = receiver.CurrentValue(c.id);
        ParamValue* pending = receiver.PendingValue(c.id);
        EXPECT_EQ(current != nullptr, c.current);
        EXPECT_EQ(pending != nullptr, c.pending);
        if (current) {
            EXPECT_EQ(dynamic_cast<EnumParamValue*>(current) != nullptr, c.enumerated);
        }
        if (pending) {
            EXPECT_EQ(dynamic_cast<EnumParamValue*>(pending) != nullptr, c.enumerated);
        }
        if (auto* value = dynamic_cast<EnumParamValue*>(current)) {
            EXPECT_EQ(value->ParamId(), c.id);
        }
    }
}

TEST(ReceiverStore, UnsupportedAndOutOfRangeIdsAnswerAsUnsupported)
{
    FakeReceiver receiver = MakeModel();
    const ParamValue* empty = receiver.GetParam(LNB_POWER, false);
    for (int id : {int(LNB_POWER), int(SYMBOL_RATE), -1, 229, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(receiver.HasParam(id));
        EXPECT_EQ(receiver.GetParam(id, true), empty);
        EXPECT_FALSE(receiver.SetParam(id, "1"));
        EXPECT_FALSE(receiver.RevertParam(id));
        EXPECT_FALSE(receiver.ParamEquals(id, "", false));
        EXPECT_FALSE(receiver.SetCurrentParam(id, "1"));
        EXPECT_EQ(receiver.FormatParamValue(id, 1), "");
        EXPECT_EQ(receiver.ParseParamValue(id, "1"), -1);
    }
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(empty->Text(), "");
}

TEST(ReceiverStore, StageReadRevertAndDiscard)
{
    FakeReceiver receiver = MakeModel();

    // A read-only id cannot be staged.
    receiver.SetCurrentParam(DEVICE_TYPE, "17");
    EXPECT_FALSE(receiver.SetParam(DEVICE_TYPE, "18"));
    EXPECT_EQ(receiver.GetParam(DEVICE_TYPE, true)->Text(), "17");
    EXPECT_FALSE(receiver.IsDirty(DEVICE_TYPE));

    // Staging leaves the current value alone and marks the id.
    receiver.SetCurrentParam(RECEIVER_IP, "10.0.0.1");
    ASSERT_TRUE(receiver.SetParam(RECEIVER_IP, "10.0.0.2"));
    EXPECT_TRUE(receiver.IsDirty(RECEIVER_IP));
    EXPECT_EQ(receiver.GetParam(RECEIVER_IP, false)->Text(), "10.0.0.1");
    EXPECT_EQ(receiver.GetParam(RECEIVER_IP, true)->Text(), "10.0.0.2");

    // Revert copies the current text even when it is not valid.
    ASSERT_TRUE(receiver.RevertParam(RECEIVER_IP));
    EXPECT_FALSE(receiver.IsDirty(RECEIVER_IP));
    EXPECT_EQ(receiver.GetParam(RECEIVER_IP, true)->Text(), "10.0.0.1");
    receiver.SetParam(COMMAND_PORT, "5000");
    ASSERT_TRUE(receiver.RevertParam(COMMAND_PORT));
    EXPECT_TRUE(receiver.PendingValue(COMMAND_PORT)->IsValid());
    EXPECT_EQ(receiver.PendingValue(COMMAND_PORT)->Text(), "");

    // Discard marks a pending value not valid where the current one is not valid, so the
    // pending read falls back to the current value.
    receiver.SetParam(COMMAND_PORT, "5000");
    receiver.SetParam(RECEIVER_IP, "10.0.0.9");
    receiver.DiscardChanges();
    EXPECT_FALSE(receiver.PendingValue(COMMAND_PORT)->IsValid());
    EXPECT_EQ(receiver.PendingValue(COMMAND_PORT)->Text(), "5000");
    EXPECT_EQ(receiver.GetParam(COMMAND_PORT, true), receiver.GetParam(COMMAND_PORT, false));
    EXPECT_EQ(receiver.GetParam(RECEIVER_IP, true)->Text(), "10.0.0.1");
    EXPECT_FALSE(receiver.IsDirty(COMMAND_PORT));
    EXPECT_FALSE(receiver.IsDirty(RECEIVER_IP));

    // Tables are discarded too.
    receiver.SetTableValue(PID, 0, "100");
    receiver.DiscardChanges();
    EXPECT_FALSE(receiver.GetTableValue(PID, 0, true)->IsValid());
}

TEST(ReceiverStore, WriteOnlyPasswordIsNeverHandedOut)
{
    FakeReceiver receiver = MakeModel();
    EXPECT_TRUE(receiver.SetParam(PASSWORD, "secret"));
    EXPECT_FALSE(receiver.GetParam(PASSWORD, true)->IsValid());
    EXPECT_EQ(receiver.GetParam(PASSWORD, true)->Text(), "");
}

TEST(ReceiverStore, ParamEqualsComparesDisplayTexts)
{
    FakeReceiver receiver = MakeModel();
    receiver.SetCurrentParam(IGMP_ENABLE, "1");
    EXPECT_TRUE(receiver.ParamEquals(IGMP_ENABLE, "Enabled", false));
    EXPECT_FALSE(receiver.ParamEquals(IGMP_ENABLE, "1", false));
    EXPECT_FALSE(receiver.ParamEquals(IGMP_ENABLE, "enabled", false));
    receiver.SetParam(IGMP_ENABLE, "0");
    EXPECT_TRUE(receiver.ParamEquals(IGMP_ENABLE, "Disabled", true));
    // An id without a pending value compares its current value when pending is asked.
    receiver.SetCurrentParam(RECEIVER_MAC, "00-11-22-33-44-55");
    EXPECT_TRUE(receiver.ParamEquals(RECEIVER_MAC, "00-11-22-33-44-55", true));
}

// After the receiver echoed a group, each setting of it is current with the value the message
// carried: the staged one, also when it was staged by an earlier write and read back otherwise
// since; else the current one. What was never a value (nothing staged or read, a write-only or an
// unsupported id) does not become one.
TEST(ReceiverStore, CommitKeepsWhatTheMessageCarried)
{
    using Sent = FakeReceiver::SentValue;
    struct Case {
        const char* what;
        int id;
        std::optional<std::string> stagedEarlier;  // staged and committed by an earlier write
        std::optional<std::string> readBack;       // the current value a read left since
        std::optional<std::string> stagedNow;
        Sent sent;
        std::optional<std::string> current;  // after the commit; nothing: not valid
    };
    const Case cases[] = {
        {"staged now", RECEIVER_IP, {}, "10.0.0.1", "10.0.0.2", Sent::Staged, "10.0.0.2"},
        {"staged earlier, read back otherwise", IGMP_ENABLE, "1", "0", {}, Sent::Staged, "1"},
        {"enumerated: its number, never its name", IGMP_ENABLE, {}, "1", "Enabled", Sent::Staged, "0"},
        {"never staged: the current value went", COMMAND_PORT, {}, "5000", {}, Sent::Staged, "5000"},
        {"nothing staged, nothing read", COMMAND_PORT, {}, {}, {}, Sent::Staged, {}},
        {"write-only", PASSWORD, {}, {}, "secret", Sent::Staged, {}},
        {"unsupported", SYMBOL_RATE, {}, {}, {}, Sent::Staged, {}},
        {"staged earlier, the current value went", IGMP_ENABLE, "1", "0", {}, Sent::StagedIfDirty, "0"},
        {"staged now, the staged value went", IGMP_ENABLE, {}, "0", "1", Sent::StagedIfDirty, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeReceiver receiver = MakeModel();
        const int ids[] = {c.id};
        if (c.stagedEarlier) {
            receiver.SetParam(c.id, *c.stagedEarlier);
            receiver.CommitStaged(ids);
        }
        if (c.readBack) receiver.SetCurrentParam(c.id, *c.readBack);
        if (c.stagedNow) receiver.SetParam(c.id, *c.stagedNow);

        receiver.CommitStaged(ids, c.sent);
        const ParamValue* current = receiver.CurrentValue(c.id);
        EXPECT_EQ(current && current->IsValid(), c.current.has_value());
        if (c.current) {
            EXPECT_EQ(current->Text(), *c.current);
        }
        EXPECT_FALSE(receiver.IsDirty(c.id));
    }
}

TEST(ReceiverStore, ListCountsCountTheUsedRows)
{
    FakeReceiver receiver = MakeModel();
    receiver.SetCurrentParam(SIZE_PID_LIST, "32");
    receiver.SetCurrentParam(SIZE_VPROGRAM_LIST, "4");
    for (int row = 0; row < 32; ++row) receiver.SetTableValue(PID, row, "8191");
    receiver.SetTableValue(PID, 3, "100");
    receiver.SetTableValue(PID, 17, "0");
    receiver.SetTableValue(PID, 31, "8190");
    EXPECT_EQ(receiver.GetParam(PID_COUNT, true)->Text(), "3");
    // The current rows were never written: every one converts to 0, which is not 8191.
    EXPECT_EQ(receiver.GetParam(PID_COUNT, false)->Text(), "32");

    // Rows beyond SIZE_VPROGRAM_LIST are not counted; the model has no VPROGRAM_TYPE.
    receiver.SetTableValue(VPROGRAM_NUMBER, 1, "5");
    receiver.SetTableValue(VPROGRAM_NUMBER, 9, "7");
    EXPECT_EQ(receiver.GetParam(VPROGRAM_COUNT, true)->Text(), "1");
}

TEST(ReceiverStore, DecodeStatusKeepsEmptyFieldsAndSetsCaRows)
{
    FakeReceiver receiver({{SIGNAL_LOCK, 0x2283},
                           {AGC, 0},
                           {VBER, 0x2043},
                           {SIZE_CA_PROGRAM_LIST, 0x1013},
                           {CA_PROGRAM_STATUS, 0x0613}},
                          4);
    receiver.SetCurrentParam(VBER, "1.0e-5");
    receiver.SetCurrentParam(SIZE_CA_PROGRAM_LIST, "2");
    receiver.statusTexts = {{SIGNAL_LOCK, "1"}};
    receiver.caStatusRows = {{0, "3"}};
    receiver.SetTableValue(CA_PROGRAM_STATUS, 1, "2");
    EXPECT_TRUE(receiver.DecodeStatus());
    EXPECT_EQ(receiver.GetParam(SIGNAL_LOCK, false)->ToString(), "Locked");
    EXPECT_EQ(receiver.GetParam(VBER, false)->Text(), "1.0e-5");
    EXPECT_EQ(receiver.GetTableValue(CA_PROGRAM_STATUS, 0, true)->Text(), "3");
    EXPECT_EQ(receiver.GetTableValue(CA_PROGRAM_STATUS, 1, true)->Text(), "");
}

}  // namespace
