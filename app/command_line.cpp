/*
 * Turns the process's words into one action and an exit status. commandWords gathers the words,
 * parseCommandLine makes a CommandLine of them, startAskedTrace starts a trace if one is wanted,
 * and runCommandLine then switches on the kind. The link kinds split three ways: a file transfer,
 * the link served to other programs, or standard input and output joined to the link. jobOf and
 * servingOf reshape the parsed options for the first two, and the status those runs return is
 * passed on unchanged.
 */
#include "command_line.h"

#include <cstdio>
#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif
#include <cstdlib>
#include <iostream>
#include <string>

#include "headless_link.h"
#include "headless_transfer.h"
#include "headless_search.h"
#include "link/link_messages.h"
#include "platform/console.h"
#include "platform/serial_port_names.h"
#include "platform/serial_settings.h"
#include "platform/trace.h"
#include "platform/utf.h"
#include "version.h"

namespace app {
namespace {

// One line, as console programs say it; the file's own version block (its properties on
// Windows) holds the rest.
void printVersion() { platform::printLine("vxnl48 " + std::string(kVersion)); }

// The usage: on standard output when asked for (--help, status 0), else on standard
// error as a usage error (status 2).
int usage(const char* program, bool asked) {
    // Each %s in the text takes one `program` below, twelve of both. A usage line added with its
    // own %s needs one more argument, or fprintf reads past the last one.
    std::fprintf(asked ? stdout : stderr,
                 "usage: %s --search [--password-stdin]\n"
                 "       %s --tcp ADDRESS     standard input to port 5000 of ADDRESS,\n"
                 "                            what comes back to standard output\n"
                 "       %s --serial NAME [--baud N] [--framing 8N1] [--flow none|rtscts|xonxoff]\n"
                 "                            [--dtr on|off] [--rts on|off]\n"
                 "                            the same through the serial port NAME, on the\n"
                 "                            line given (115200 baud, 8N1, no flow control,\n"
                 "                            DTR as the port has it, RTS off when not)\n"
                 "       %s --tcp ADDRESS|--serial NAME [...] --pty\n"
                 "                            the link served as a pseudo-terminal (Linux):\n"
                 "                            its name to standard output, until interrupted\n"
                 "       %s --tcp ADDRESS|--serial NAME [...] --serve PORT [--listen ADDRESS]\n"
                 "                            [--rfc2217]\n"
                 "                            the link served on TCP port PORT of ADDRESS\n"
                 "                            (127.0.0.1 unless given), raw or as RFC 2217\n"
                 "       %s --connect HOST:PORT [--telnet|--rfc2217] [--pty|--serve PORT ...]\n"
                 "                            as --tcp, to any host and port ([IPV6]:PORT),\n"
                 "                            raw, telnet, or RFC 2217 (a serial port far away)\n"
                 "       %s --tcp|--serial|--connect ... --send-file FILE [--send-file ...]\n"
                 "                            --protocol xmodem|xmodem1k|ymodem|zmodem\n"
                 "                            the files sent by the protocol (more than one:\n"
                 "                            ymodem, zmodem); each sent is said on standard error\n"
                 "       %s --tcp|--serial|--connect ... --receive-files FOLDER --protocol ...\n"
                 "                            files received into FOLDER (xmodem: into the file\n"
                 "                            FOLDER names), each file's name to standard output;\n"
                 "                            a file there is kept, the new one named beside it\n"
                 "       %s --list-ports      the serial ports, one name a line\n"
                 "       %s --version\n"
                 "       %s --help            this text\n"
                 "       %s --macros FILE     the window, with the macros of FILE on F1-F12\n"
                 "Any of these may follow --trace FILE (or run with VX_TRACE=FILE): a trace of\n"
                 "the links, the search, the files and the reconnections, with times, for a\n"
                 "report (never a password or the bytes that pass; - is standard error).\n"
                 "--search finds nothing, or a transfer not whole: status 1; a usage error: 2.\n",
                 program, program, program, program, program, program, program, program, program, program, program,
                 program);
    std::fflush(asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// Dereferences `transfer` untested, so it may be called only where the caller has found it set, as
// runCommandLine does. A protocol name that protocolNamed does not know falls back to Zmodem.
TransferJob jobOf(const CommandLine& command) {
    const CommandLine::Transfer& t = *command.transfer;
    return {t.send, transfer::protocolNamed(t.protocol).value_or(transfer::Protocol::Zmodem), t.files, t.folder};
}

// Needs `serve` to be set. The cast carries the number over, so Serving::Kind must list its values
// in the order of CommandLine::Serve::Kind: pseudo-terminal 0, raw 1, RFC 2217 2. For --pty the
// port stays 0 and the address empty.
Serving servingOf(const CommandLine& command) {
    return {static_cast<Serving::Kind>(command.serve->kind), command.serve->port, command.serve->listen};
}

}  // namespace

std::vector<std::string> commandWords(int argc, char** argv) {
#ifdef _WIN32
    (void)argc, (void)argv;
    int count = 0;
    // Null on failure, which the loop's condition tests, so the result is then an empty list. Word
    // 0 is the program's name and is skipped.
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; words && i < count; ++i)
        out.push_back(platform::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(words[i]))));
    // The array and its strings are one block, freed by this one call once every word has been
    // copied.
    if (words) ::LocalFree(words);
    return out;
#else
    // With argc 0, argv + 1 would lie past argv + argc and the range would be invalid, hence the
    // test.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
#endif
}

std::optional<std::u16string> startAskedTrace(const CommandLine& command) {
    std::u16string path;
    // The option wins: VX_TRACE is looked at only when --trace was not given.
    if (command.traceFile) {
        path = platform::utf8ToUtf16(*command.traceFile);
    } else {
#ifdef _WIN32
        const wchar_t* asked = ::_wgetenv(L"VX_TRACE");
        if (asked) path.assign(reinterpret_cast<const char16_t*>(asked));
#else
        const char* asked = std::getenv("VX_TRACE");
        if (asked) path = platform::utf8ToUtf16(asked);
#endif
    }
    // Reached with an empty path when VX_TRACE is unset or set to nothing; no trace is wanted
    // then, so there is no message either.
    if (path.empty()) return std::nullopt;
    int why = 0;
    if (platform::startTrace(path, &why)) {
        platform::trace("program", "vxnl48 " + std::string(kVersion) + ": the trace starts");
        return std::nullopt;
    }
    return withReason(res::IDS_TRACE_FAILED, reasonLine(why));
}

int runCommandLine(int argc, char** argv) {
    // argv[0] is a null pointer when argc is 0, and usage prints this name with %s.
    const char* program = argc > 0 ? argv[0] : "vxnl48";
    const CommandLine command = parseCommandLine(commandWords(argc, argv));
    // A usage error or --help only prints its text and starts no trace. parseCommandLine has
    // already cleared traceFile for Usage, but VX_TRACE would still start one without this test.
    if (command.kind != CommandLine::Kind::Usage && command.kind != CommandLine::Kind::Help) {
        // The message goes to standard error, as standard output may carry the link's bytes, and
        // the exit status is not touched by it.
        if (const auto problem = startAskedTrace(command))
            std::fprintf(stderr, "%s\n", platform::utf16ToUtf8(*problem).c_str());
    }
    switch (command.kind) {
        case CommandLine::Kind::Help:
            return usage(program, true);
        case CommandLine::Kind::Version:
            printVersion();
            return 0;
        case CommandLine::Kind::Search: {
            std::u16string password;
            if (command.passwordFromStdin) {
                std::string line;
                // Only the first line is read; input that ends at once leaves it empty, and the
                // search runs with an empty password.
                std::getline(std::cin, line);
                // Input with CR LF line ends leaves the CR behind: "abc\r" becomes "abc". One CR
                // is taken off, no more.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                password = platform::utf8ToUtf16(line);
            }
            return runHeadlessSearch(password);
        }
        case CommandLine::Kind::Tcp:
            // The parser refuses a transfer together with serving, so at most one of these two
            // tests holds, here and in the kinds below. No outputs are passed, as --dtr and --rts
            // are accepted only after --serial.
            if (command.transfer)
                return runHeadlessTransfer(links::TcpAddress{platform::utf8ToUtf16(command.target)}, jobOf(command));
            if (command.serve)
                return serveHeadless(links::TcpAddress{platform::utf8ToUtf16(command.target)}, servingOf(command));
            return runHeadlessTcp(command.target);
        case CommandLine::Kind::Serial:
            if (command.transfer)
                return runHeadlessTransfer(
                    links::SerialPortLine{command.target, platform::kSerialPortDirectory, command.line}, jobOf(command),
                    command.outputs);
            if (command.serve)
                return serveHeadless(
                    links::SerialPortLine{command.target, platform::kSerialPortDirectory, command.line},
                    servingOf(command), command.outputs);
            return runHeadlessSerial(command.target, command.line, command.outputs);
        case CommandLine::Kind::Connect: {
            // Indexed by CommandLine::Speaks, so both must keep the same order: Raw 0, Telnet 1,
            // ComPort 2. With --rfc2217 ahead of any --serve, `speaks` is ComPort and entry 2 is
            // taken.
            static constexpr links::Telnet kSpoken[] = {links::Telnet::None, links::Telnet::Plain,
                                                        links::Telnet::ComPort};
            const links::NetworkAddress address{command.target, command.port,
                                                kSpoken[static_cast<int>(command.speaks)]};
            if (command.transfer) return runHeadlessTransfer(address, jobOf(command));
            if (command.serve) return serveHeadless(address, servingOf(command));
            return runHeadlessNetwork(address);
        }
        case CommandLine::Kind::ListPorts:
            // With no ports nothing is printed, and the status is still 0.
            for (const std::string& name : platform::listSerialPortNames()) std::printf("%s\n", name.c_str());
            return 0;
        case CommandLine::Kind::Macros:  // the window's, not the command line's
        case CommandLine::Kind::Window:
        case CommandLine::Kind::Usage:
            break;
    }
    // Kinds that need the window end here as well: run without any words, this prints the usage on
    // standard error and returns 2.
    return usage(program, false);
}

}  // namespace app
