#pragma once

#include <array>

#include "core/ReceiverParam.h"

// The five configuration groups of a K700 receiver, each moved by one write and one read opcode.
// A group's writer sends when one of its ids carries a dirty mark and, once the receiver echoed
// it, makes the staged values of these ids current and clears their marks.

inline constexpr std::array<int, 6> K700NetworkParamIds = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP,
                                                           COMMAND_PORT, IGMP_ENABLE, DHCP_ENABLE};

inline constexpr std::array<int, 18> K700RfParamIds = {
    DVB_SIGNAL_TYPE_CONTROL, LBAND_FREQUENCY,   SYMBOL_RATE,
    AUTO_SYMBOL_RATE,        GOLD_CODE,         ISI_ENABLE,
    INPUT_STREAM_IDENTIFIER, INPUT_STREAM_IDENTIFIER_MASK, TARGET_MODCOD,
    LNB_POWER,               BAND,              POLARITY,
    HI_VOLTAGE_SWITCH,       LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE,
    BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY, CARRIER_OVER_LO};

inline constexpr std::array<int, 19> K700ContentParamIds = {
    VPROGRAM_NUMBER,           VPROGRAM_TYPE,
    VPROGRAM_ALL_AUDIO_FLAG,   VPROGRAM_TELETEXT_FLAG,
    VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, VPROGRAM_PMT_FLAG,
    VPROGRAM_SDT_FLAG,         VPROGRAM_NIT_FLAG,
    VPROGRAM_CAT_FLAG,         VPROGRAM_TDT_FLAG,
    VPROGRAM_DESTINATION_IP,   VPROGRAM_DESTINATION_PORT,
    VPROGRAM_DESTINATION_TTL,  VPROGRAM_PID,
    STREAM_DESTINATION_IP,     STREAM_DESTINATION_PORT,
    FORWARD_ALL_FLAG,          FORWARD_NULLS_FLAG,
    PID};

inline constexpr std::array<int, 3> K700FixedKeyParamIds = {FIXED_KEY_PID, FIXED_KEY, FIXED_KEY_SIGN};

inline constexpr std::array<int, 11> K700IpRemapParamIds = {
    IP_REMAP_ENABLE, MCAST_SOURCE_REMAP, SOURCE_SOURCE_REMAP, ORIGINAL_IP, NEW_IP,          ORIGINAL_PORT,
    NEW_PORT,        IP_REMAP_MASK,      IP_REMAP_TTL,        IP_REMAP_ACTION, IP_REMAP_GATEWAY};
