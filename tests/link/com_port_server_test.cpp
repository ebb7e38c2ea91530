// The telnet side of the RFC 2217 server: what a client's bytes become (data, answers,
// requests for the port), fed whole and a byte at a time.
#include <gtest/gtest.h>

#include "link/com_port_server.h"
#include "platform/serial_port.h"

namespace {

using namespace std::string_literals;
using links::ComPortServer;
using Request = ComPortServer::Request;

// Plays a telnet client against a ComPortServer and compares the three things a read can yield:
// payload bytes, reply bytes and requests for the port. `agreed` makes a server in a known state
// and `feed` drives it, either in one read or split at each byte. The server keeps its state
// between calls, so the later tests depend on the order of their steps: they act as the port too,
// through lineHeld and modemLines, and check what the client is told.
struct Fed {
    std::string data, reply;
    std::vector<Request> requests;
};

// A server past its greeting (the client agreed to COM-PORT-OPTION unless `agree` is false).
ComPortServer agreed(bool agree = true) {
    ComPortServer s;
    s.greeting();
    Fed f;
    // IAC WILL 44, the client's yes to the option. What the greeting and this read give back is
    // thrown away, so a test sees only what its own input causes.
    if (agree) s.read("\xff\xfb\x2c"s, f.data, f.reply, f.requests);
    return s;
}

Fed feed(ComPortServer& s, const std::string& in, bool byteAtATime = false) {
    Fed f;
    if (!byteAtATime) {
        s.read(in, f.data, f.reply, f.requests);
    } else {
        // Each read gets the same three outputs. The results can equal those of a single read only
        // because read appends to them and keeps a half-received sequence between calls.
        for (char c : in) s.read(std::string(1, c), f.data, f.reply, f.requests);
    }
    return f;
}

// IAC SB 44, the body, IAC SE. The body goes in as it stands, so a caller must double a 0xFF value
// byte itself.
std::string sb(const std::string& body) { return "\xff\xfa\x2c"s + body + "\xff\xf0"s; }

platform::SerialSettings line(std::uint32_t baud, int bits = 8, platform::StopBits stop = platform::StopBits::One) {
    platform::SerialSettings s;
    s.baud = baud;
    s.dataBits = bits;
    // Parity is an optional setting, so it is filled in here to compare equal with the full line
    // that a request carries.
    s.parity = platform::Parity::None;
    s.stopBits = stop;
    return s;
}

TEST(ComPortServer, AClientsBytesBecomeDataAnswersAndRequests) {
    struct Case {
        const char* what;
        std::string in;
        std::string data, reply;
        std::vector<Request> requests;
    };
    // Speeds are four bytes, high byte first: 00 00 25 80 is 9600 and 00 01 C2 00 is 115200. An
    // answer carries the command plus 100, so 0x01 comes back as 0x65 and 0x0C as 0x70. The `s`
    // suffix keeps zero bytes in a literal, and a literal is split before "c" because the hex
    // escape would otherwise swallow that letter.
    const Case cases[] = {
        {"data, IAC doubled",
         "ab\xff\xff"
         "c"s,
         "ab\xff"
         "c"s,
         "",
         {}},
        {"an unknown option asked of us is refused", "\xff\xfd\x99"s, "", "\xff\xfc\x99"s, {}},
        {"an unknown option offered is refused", "\xff\xfb\x98"s, "", "\xff\xfe\x98"s, {}},
        {"an option agreed already is not answered again", "\xff\xfd\x00\xff\xfb\x00"s, "", "", {}},
        {"a cut IAC waits", "x\xff"s, "x", "", {}},
        {"NOP and GA are nothing", "\xff\xf1\xff\xf9y"s, "y", "", {}},
        {"a query of the speed is answered at once", sb("\x01\x00\x00\x00\x00"s), "", sb("\x65\x00\x01\xc2\x00"s), {}},
        {"a speed asks for the line", sb("\x01\x00\x00\x25\x80"s), "", "", {{Request::Line, line(9600)}}},
        {"an IAC in a value is doubled", sb("\x01\x00\x00\xff\xff\xff\xff"s), "", "", {{Request::Line, line(0xFFFF)}}},
        {"settings in a row are one line",
         sb("\x01\x00\x00\x25\x80"s) + sb("\x02\x07"s) + sb("\x04\x02"s),
         "",
         "",
         {{Request::Line, line(9600, 7, platform::StopBits::Two)}}},
        {"DTR off, answered at once", sb("\x05\x09"s), "", sb("\x69\x09"s), {{Request::Dtr, {}, false}}},
        {"a break", sb("\x05\x05"s), "", sb("\x69\x05"s), {{Request::Break, {}, true}}},
        {"purge both ways",
         sb("\x0c\x03"s),
         "",
         sb("\x70\x03"s),
         {{Request::PurgeFromDevice}, {Request::PurgeToDevice}}},
        {"suspend", sb("\x08"s), "", sb("\x6c"s), {{Request::Suspend}}},
        {"an unknown command is dropped", sb("\x63\x01"s) + "z", "z", "", {}},
        {"a subnegotiation too long is dropped to its end",
         "\xff\xfa\x2c\x01"s + std::string(1000, 'j') + "\xff\xf0q"s,
         "q",
         "",
         {}},
        {"a command inside a subnegotiation ends it", "\xff\xfa\x2c\x01\x00\xff\xfd\x99w"s, "w", "\xff\xfc\x99"s, {}},
        {"a subnegotiation that never ends swallows what follows",
         "\xff\xfa\x2c\x01"s + std::string(100000, 'k'),
         "",
         "",
         {}},
    };
    for (const Case& c : cases) {
        for (const bool byByte : {false, true}) {
            // A new server for each run, since agreed options, an open subnegotiation and the line
            // asked for would carry over into the next case.
            ComPortServer s = agreed();
            const Fed f = feed(s, c.in, byByte);
            const std::string how = std::string(c.what) + (byByte ? ", a byte at a time" : "");
            EXPECT_EQ(f.data, c.data) << how;
            EXPECT_EQ(f.reply, c.reply) << how;
            if (byByte) continue;  // one read a byte: settings in a row are several requests
            EXPECT_EQ(f.requests, c.requests) << how;
        }
    }
}

TEST(ComPortServer, EachLineRequestIsAnsweredWithTheLineHeldInOrder) {
    ComPortServer s = agreed();
    // Two requests from two reads: the first answered with what the port held then, the
    // second with the line held after it; a query meanwhile tells the line asked.
    Fed first = feed(s, sb("\x01\x00\x00\x25\x80"s));
    // Command 4 with value 2 asks for two stop bits; with value 0 it only queries. The query adds
    // no request and is answered at once with 2, before the port has confirmed anything.
    Fed second = feed(s, sb("\x04\x02"s) + sb("\x04\x00"s));
    ASSERT_EQ(first.requests.size(), 1u);
    ASSERT_EQ(second.requests.size(), 1u);
    // A request carries the whole line, so the 9600 asked in the first read is still in it.
    EXPECT_EQ(second.requests[0].line, line(9600, 8, platform::StopBits::Two));
    EXPECT_EQ(second.reply, sb("\x68\x02"s));
    std::string reply;
    // Each lineHeld call settles the oldest waiting request, here the speed: 0x2580 is 9600.
    s.lineHeld(line(9600), reply);
    EXPECT_EQ(reply, sb("\x65\x00\x00\x25\x80"s));
    reply.clear();
    s.lineHeld(line(9600), reply);  // the port refused two stop bits
    EXPECT_EQ(reply, sb("\x68\x01"s));
    reply.clear();
    s.lineHeld(line(1200), reply);  // nothing waits: nothing to say
    EXPECT_EQ(reply, "");
}

TEST(ComPortServer, ModemStateIsToldOnAgreementOnChangesUnderTheMaskAndWhenPolled) {
    ComPortServer s;
    s.greeting();
    std::string reply;
    s.modemLines(platform::kCts, reply);
    EXPECT_EQ(reply, "") << "not before the option is agreed";
    Fed f = feed(s, "\xff\xfb\x2c"s);
    EXPECT_EQ(f.reply, sb("\x6b\x10"s)) << "CTS, at agreement";
    reply.clear();
    s.modemLines(platform::kCts, reply);
    EXPECT_EQ(reply, "") << "nothing changed";
    // 0x98 is DCD (0x80), CTS (0x10) and the DCD change bit (0x08). Once DCD drops, 0x18 remains:
    // CTS and the change bit.
    s.modemLines(platform::kCts | platform::kDcd, reply);
    EXPECT_EQ(reply, sb("\x6b\x98"s)) << "DCD on, its delta";
    reply.clear();
    s.modemLines(platform::kCts, reply);
    EXPECT_EQ(reply, sb("\x6b\x18"s)) << "DCD off, its delta";
    f = feed(s, sb("\x0b\x00"s));  // mask nothing
    EXPECT_EQ(f.reply, sb("\x6f\x00"s));
    reply.clear();
    // DSR comes on and CTS goes off here, yet the zero mask hides both. The poll below shows the
    // mask applies to its answer as well, which is 0x00 although DSR is on.
    s.modemLines(platform::kDsr, reply);
    EXPECT_EQ(reply, "") << "masked";
    f = feed(s, sb("\x07"s));  // a poll is answered, masked
    EXPECT_EQ(f.reply, sb("\x6b\x00"s));
}

TEST(ComPortServer, AClientThatNeverSaidWillIsServedOnceItSpeaksTheOption) {
    ComPortServer s = agreed(false);
    EXPECT_FALSE(s.comPortAgreed());
    // The subnegotiation itself counts as agreement, and the speed request inside it is acted on,
    // not lost.
    Fed f = feed(s, sb("\x01\x00\x00\x25\x80"s));
    EXPECT_TRUE(s.comPortAgreed());
    EXPECT_EQ(f.requests.size(), 1u);
}

TEST(ComPortServer, ACrNulOfATextClientIsACr) {
    ComPortServer s = agreed();
    // Only the NUL after a CR is removed; CR LF passes unchanged.
    EXPECT_EQ(feed(s, "a\r\0b\r\n"s).data, "a\rb\r\n");
    // IAC WILL 0. From here the same CR NUL pair is two bytes of data, so the expected text needs
    // the `s` suffix to keep its NUL.
    feed(s, "\xff\xfb\x00"s);  // binary from now on
    EXPECT_EQ(feed(s, "a\r\0b"s).data, "a\r\0b"s);
}

}  // namespace
