// libFuzzer target: any words on the command line (NUL between words). The reading never
// fails: it asks for one thing or for the usage, and what it asks for holds together.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);  // the words after the program's name
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    using Kind = app::CommandLine::Kind;
    using Serve = app::CommandLine::Serve::Kind;
    const app::CommandLine c = app::parseCommandLine(words);
    // A trace asked for comes first, and the rest is read as if it were not there.
    if (c.traceFile) {
        if (words.size() < 2 || words[0] != "--trace" || *c.traceFile != words[1]) std::abort();
        words.erase(words.begin(), words.begin() + 2);
    }
    const bool holds = [&] {
        switch (c.kind) {
            case Kind::Usage:
                return c.target.empty() && !c.passwordFromStdin && !c.traceFile;
            case Kind::Window:
                return words.empty();
            case Kind::Help:
            case Kind::Version:
            case Kind::ListPorts:
                return words.size() == 1;
            case Kind::Search:
                return words.size() == 1 + c.passwordFromStdin;
            case Kind::Macros:
                return words.size() == 2 && c.target == words[1];
            case Kind::Tcp:
                // More words only to serve the link: --pty, or --serve with a port.
                return words.size() >= 2 && c.target == words[1] && (words.size() == 2) == !c.serve &&
                       (!c.serve || c.serve->kind == Serve::PseudoTerminal || c.serve->port > 0);
            case Kind::Connect:
                // HOST:PORT read apart: a host without spaces or controls, a port above 0.
                return words.size() >= 2 && !c.target.empty() && c.port > 0 &&
                       std::all_of(c.target.begin(), c.target.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) > ' ' && ch != 0x7F; }) &&
                       (!c.serve || c.serve->kind == Serve::PseudoTerminal || c.serve->port > 0);
            case Kind::Serial:
                return c.target == words[1] && c.line.baud > 0 &&
                       (c.serve ? (c.serve->kind == Serve::PseudoTerminal || c.serve->port > 0)
                                : words.size() % 2 == 0) &&
                       !(c.outputs.rts && c.line.flow == platform::FlowControl::RtsCts);
        }
        return false;
    }();
    if (!holds) std::abort();
    return 0;
}
