/*
 * Maps the argument list to one windowless action and its exit status. The first argument picks
 * the action and the argument count is checked with it, so a known option with missing or extra
 * arguments ends in the usage text and status 2, as an unknown one does. The options after
 * --serial NAME are parsed in full before the port is opened. Searches and links hand their own
 * status back.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "headless_link.h"
#include "headless_search.h"
#include "platform/console.h"
#include "platform/serial_port_names.h"
#include "platform/serial_settings.h"
#include "platform/utf.h"
#include "version.h"

namespace app {
namespace {

void printVersion() {
    const std::string version = kVersion;
    platform::printLine("vxnl48 " + version);
    platform::printLine("FileVersion " + version);
    platform::printLine("ProductVersion " + version + " (R040926)");
    platform::printLine("FileDescription VX-NL48 通信サンプルプログラム");
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --search [--password-stdin]\n"
                 "       %s --tcp ADDRESS     standard input to port 5000 of ADDRESS,\n"
                 "                            what comes back to standard output\n"
                 "       %s --serial NAME [--baud N] [--framing 8N1] [--flow none|rtscts|xonxoff]\n"
                 "                            [--dtr on|off] [--rts on|off]\n"
                 "                            the same through the serial port NAME, on the\n"
                 "                            line given (115200 baud, 8N1, no flow control,\n"
                 "                            DTR as the port has it, RTS off when not)\n"
                 "       %s --list-ports      the serial ports, one name a line\n"
                 "       %s --version\n"
                 "       %s --macros FILE     the window, with the macros of FILE on F1-F12\n",
                 program, program, program, program, program, program);
    return 2;
}

struct SerialOptions {
    platform::SerialSettings settings;
    platform::ModemOutputs outputs;
};

// Empty for anything but the exact lower-case words, so `--dtr ON` ends in the usage text.
std::optional<bool> onOrOff(const std::string& value) {
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

// The line options after --serial NAME, each at most once, in any order.
std::optional<SerialOptions> serialOptions(int count, char** options) {
    platform::SerialSettings settings;
    platform::ModemOutputs outputs;
    std::string seen;
    // Options are taken in pairs, name then value, so a trailing name without a value refuses the
    // whole line.
    for (int i = 0; i < count; i += 2) {
        if (i + 1 >= count) return std::nullopt;
        const std::string option = options[i];
        const std::string value = options[i + 1];
        // After `--baud 9600`, seen holds "--baud ", so a second --baud is refused even with the
        // same value.
        if (seen.find(option + " ") != std::string::npos) return std::nullopt;
        seen += option + " ";
        if (option == "--baud") {
            const auto speed = platform::parseSpeed(platform::utf8ToUtf16(value));
            if (!speed) return std::nullopt;
            settings.baud = *speed;
        } else if (option == "--framing") {
            // The settings so far go in and the result replaces them whole, so a --baud or --flow
            // given earlier lasts only if parseFraming carries it over.
            const auto framed = platform::parseFraming(value, settings);
            if (!framed) return std::nullopt;
            settings = *framed;
        } else if (option == "--flow") {
            const auto flow = platform::parseFlow(value);
            if (!flow) return std::nullopt;
            settings.flow = *flow;
        } else if (option == "--dtr" || option == "--rts") {
            const std::optional<bool> on = onOrOff(value);
            if (!on) return std::nullopt;
            (option == "--dtr" ? outputs.dtr : outputs.rts) = on;
        } else {
            return std::nullopt;
        }
    }
    // With RTS/CTS flow control the driver holds RTS.
    if (outputs.rts && settings.flow == platform::FlowControl::RtsCts) return std::nullopt;
    // The RTS check waits until the loop is over because --rts may come before --flow. It asks
    // whether --rts was given, not its value, so `--rts off --flow rtscts` is refused too.
    return SerialOptions{settings, outputs};
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "vxnl48";
    const auto is = [&](const char* option) {
        return argc >= 2 && std::strcmp(argv[1], option) == 0;
    };
    if (is("--version") && argc == 2) {
        printVersion();
        return 0;
    }
    if (is("--search")) {
        std::u16string password;
        if (argc == 3 && std::strcmp(argv[2], "--password-stdin") == 0) {
            std::string line;
            std::getline(std::cin, line);
            // getline drops only the newline, so a line ending in CR LF would leave the CR as part
            // of the password.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            password = platform::utf8ToUtf16(line);
        } else if (argc != 2) {
            return usage(program);
        }
        return runHeadlessSearch(password);
    }
    if (is("--tcp") && argc == 3) return runHeadlessTcp(argv[2]);
    if (is("--serial") && argc >= 3) {
        // `--serial NAME --baud 9600` has argc 5, so the two strings from argv[3] on are parsed;
        // with argc 3 there are none and the defaults stand.
        const std::optional<SerialOptions> options = serialOptions(argc - 3, argv + 3);
        if (!options) return usage(program);
        return runHeadlessSerial(argv[2], options->settings, options->outputs);
    }
    if (is("--list-ports") && argc == 2) {
        for (const std::string& name : platform::listSerialPortNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    // --macros also ends here, as this function opens no window.
    return usage(program);
}

}  // namespace app
