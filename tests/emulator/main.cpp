// receiver-emulator: one emulated receiver on a loopback address, serving until it is killed.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/PersonalityRegistry.h"

namespace {

using namespace emulator;

void PrintUsage()
{
    std::cout << "usage: receiver-emulator --address 127.X.Y.Z [options]\n"
                 "  --address A          the receiver's loopback address; every socket binds to it\n"
                 "  --mac M              its MAC, six hexadecimal pairs (02-51-73-00-00-01)\n"
                 "  --password-file F    its password: the first line of F, or of standard input for -\n"
                 "  --type-code N        its model code, decimal or 0x hexadecimal (0)\n"
                 "  --personality NAME   its family (test)\n"
                 "  --ports P,P,...      the ports it listens on (the personality's)\n"
                 "  --option KEY=VALUE   an option of the personality; may repeat\n"
                 "  --status-to A:P      also send its status report unasked to loopback address A, port P,\n"
                 "                       as a receiver that broadcasts its status does\n"
                 "  --status-every MS    ... every MS milliseconds (1000)\n"
                 "  --late MS            answers every datagram MS milliseconds late (0), as a slow\n"
                 "                       receiver or link does\n"
                 "personalities:\n";
    for (const PersonalityEntry& entry : KnownPersonalities()) std::cout << "  " << entry.name << ": " << entry.help << "\n";
}

// Fails when the file cannot be opened, or when standard input breaks for a reason other than its
// end. An empty file or empty input succeeds with an empty password. The newline is dropped, but a
// carriage return before it stays part of the password.
bool ReadPassword(const std::string& path, std::string& password)
{
    if (path == "-") return static_cast<bool>(std::getline(std::cin, password)) || std::cin.eof();
    std::ifstream file(path);
    if (!file) return false;
    std::getline(file, password);
    return true;
}

// "127.X.Y.Z:PORT"
bool ParseDestination(std::string_view text, uint32_t& address, uint16_t& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    const auto parsed = net::ParseIPv4(text.substr(0, colon));
    const auto number = ParseNumber(text.substr(colon + 1));
    // The range is checked before the cast, which would otherwise turn 65537 into port 1. The
    // outputs are written after this line, so a rejected text leaves them unchanged.
    if (!parsed || !net::IsLoopback(*parsed) || !number || *number < 1 || *number > 65535) return false;
    address = *parsed;
    port = static_cast<uint16_t>(*number);
    return true;
}

// Appends to what ports already holds, so repeated --ports options add up. On failure the numbers
// parsed before the bad one remain in the list. A trailing comma is accepted, as the text after it
// is empty and ends the loop.
bool ParsePorts(std::string_view text, std::vector<uint16_t>& ports)
{
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const auto port = ParseNumber(text.substr(0, comma));
        if (!port || *port < 1 || *port > 65535) return false;
        ports.push_back(static_cast<uint16_t>(*port));
        // The last number has no comma after it. Without this test npos + 1 would wrap to 0 and
        // the loop would parse the same number forever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return !ports.empty();
}

// Returns the exit status, so that main can report and leave in one statement.
int Fail(const std::string& message)
{
    std::cerr << "receiver-emulator: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    ReceiverConfig config;
    // The first byte 0x02 marks a locally administered address, which cannot clash with one
    // assigned to real hardware.
    config.mac = {0x02, 0x51, 0x73, 0x00, 0x00, 0x01};
    // SetContextMac parses into a whole context; this one is just a place to parse, and its mac is
    // copied into the config.
    CommandAuthContext macHolder;
    std::string personalityName = "test";
    PersonalityOptions options;
    bool haveAddress = false;
    Faults faults;
    DiscoveryPersonalityOptions unasked;
    // The wrapper built from these options is used here for the unasked status reports alone.
    unasked.answersDiscovery = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            PrintUsage();
            return 0;
        }
        // Every flag below takes one value, so this check comes before the flag is recognised: an
        // unknown flag in last place is reported as missing its value.
        if (i + 1 >= argc) return Fail("missing value after " + std::string(flag));
        const std::string value = argv[++i];
        if (flag == "--address") {
            const auto address = net::ParseIPv4(value);
            if (!address || !net::IsLoopback(*address)) return Fail("--address takes a loopback address 127.X.Y.Z");
            config.address = *address;
            haveAddress = true;
        } else if (flag == "--mac") {
            if (!SetContextMac(macHolder, value)) return Fail("--mac takes six hexadecimal pairs");
            config.mac = macHolder.mac;
        } else if (flag == "--password-file") {
            if (!ReadPassword(value, config.password)) return Fail("cannot read the password file");
        } else if (flag == "--type-code") {
            const auto code = ParseNumber(value);
            if (!code || *code < 0 || *code > 0xffff) return Fail("--type-code takes a number from 0 to 65535");
            config.typeCode = static_cast<uint16_t>(*code);
        } else if (flag == "--personality") {
            personalityName = value;
        } else if (flag == "--ports") {
            if (!ParsePorts(value, config.ports)) return Fail("--ports takes port numbers 1-65535 separated by commas");
        } else if (flag == "--status-to") {
            uint16_t port = 0;
            if (!ParseDestination(value, unasked.legacyAddress, port))
                return Fail("--status-to takes a loopback address and a port, 127.X.Y.Z:P");
            // Assigned, not appended, so the last --status-to wins. A non-empty list also tells
            // the code after the loop that the option was given.
            unasked.legacyPorts = {port};
        } else if (flag == "--status-every") {
            const auto every = ParseNumber(value);
            if (!every || *every < 1 || *every > 60000) return Fail("--status-every takes 1 to 60000 milliseconds");
            // Has an effect only together with --status-to, since the options are otherwise never
            // used.
            unasked.legacyEvery = std::chrono::milliseconds(*every);
        } else if (flag == "--late") {
            const auto late = ParseNumber(value);
            if (!late || *late < 0 || *late > 60000) return Fail("--late takes 0 to 60000 milliseconds");
            faults.delay = std::chrono::milliseconds(*late);
        } else if (flag == "--option") {
            // Splits at the first equals sign, so a value may contain more of them: a=b=c gives
            // key a and value b=c.
            const size_t equals = value.find('=');
            if (equals == std::string::npos) return Fail("--option takes KEY=VALUE");
            options[value.substr(0, equals)] = value.substr(equals + 1);
        } else {
            return Fail("unknown option " + std::string(flag) + " (see --help)");
        }
    }
    if (!haveAddress) return Fail("--address is required (see --help)");

    std::string error;
    // Made after the loop because it needs the type code and all options, which may come before or
    // after --personality.
    std::unique_ptr<Personality> personality = MakePersonality(personalityName, options, config.typeCode, error);
    if (!personality) return Fail(error);
    // The chosen personality moves into the wrapper, which takes its place as the one the receiver
    // gets.
    if (!unasked.legacyPorts.empty())
        personality = std::make_unique<DiscoveryPersonality>(std::move(personality), std::move(unasked));

    // The serving thread inherits the blocked signals; the main thread waits for one of them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before Start, as a thread inherits the mask in force when it is created. A signal
    // that arrives during start-up stays pending until sigwait takes it, so the receiver is still
    // stopped in order.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Both arguments are moved from and must not be used after this line.
    EmulatedReceiver receiver(std::move(config), std::move(personality));
    // Set before Start so that the delay already applies to the first datagram.
    receiver.SetFaults(faults);
    if (!receiver.Start(&error)) return Fail(error);
    int signal = 0;
    sigwait(&signals, &signal);
    receiver.Stop();
    return 0;
}
