/*
 * Parts a telnet client's bytes into device data, replies and requests for the port, and keeps the
 * line and modem state the client is told about. Queries, DTR, RTS and break are answered at once
 * from that state. A change to the line alters line_, goes out as a request, and is answered only
 * when lineHeld() brings what the port took, matched through waiting_ in order. Modem state is
 * sent as differences from the last state told. Nothing here locks; the bridge makes its calls
 * under its own mutex.
 */
#include "com_port_server.h"

#include "link/com_port_option.h"
#include "platform/serial_port.h"

namespace links {

namespace {

using namespace telnet;
using namespace comport;
using platform::FlowControl;
using platform::Parity;
using platform::StopBits;

// The settings whose answers wait for the port.
enum : unsigned { kBaud = 1, kDataSize = 2, kParity = 4, kStopSize = 8, kFlow = 16 };

}  // namespace

ComPortServer::ComPortServer(const platform::SerialSettings& line)
    : session_({kBinary, kEcho, kSuppressGoAhead}, {kBinary, kSuppressGoAhead, kComPort}), line_(line) {
    // Unset parity becomes None here and in lineHeld(), so the lines asked of the port carry a
    // definite parity.
    if (!line_.parity) line_.parity = Parity::None;
}

std::string ComPortServer::greeting() {
    return session_.ask({kBinary, kSuppressGoAhead, kEcho}, {kBinary, kSuppressGoAhead, kComPort});
}

void ComPortServer::read(std::string_view in, std::string& data, std::string& reply, std::vector<Request>& requests) {
    session_.read(in, data, reply, [&](std::string_view sub) {
        const bool wasAgreed = comPortAgreed();
        subnegotiation(sub, reply, requests);
        if (!wasAgreed && comPortAgreed()) notifyModem(reply);
    });
    // Covers an option agreed by plain negotiation; the callback above covers one agreed by a
    // subnegotiation. modemTold_ keeps later reads from telling it again.
    if (!modemTold_ && comPortAgreed()) notifyModem(reply);  // the client learns the lines at once
}

void ComPortServer::answer(std::uint8_t code, std::string_view value, std::string& reply) const {
    telnet::subnegotiation(kComPort, static_cast<std::uint8_t>(code + kAnswer), value, reply);
}

void ComPortServer::answerByte(std::uint8_t code, std::uint8_t value, std::string& reply) const {
    answer(code, std::string(1, static_cast<char>(value)), reply);
}

// Each Line request has one entry in waiting_, and one lineHeld() call must answer it. Speed,
// size, parity and stop bits in one read make a single request with waits 1 | 2 | 4 | 8 = 15, so
// one call answers all four. Another kind of request in between starts a new Line, which keeps the
// order the client asked in.
void ComPortServer::lineRequest(std::vector<Request>& requests, unsigned waits) {
    // Settings that come together (a client sets speed, size, parity and stop bits in a
    // row) are one line for the port.
    if (!requests.empty() && requests.back().kind == Request::Line && !waiting_.empty()) {
        requests.back().line = line_;
        waiting_.back() |= waits;
    } else {
        requests.push_back({Request::Line, line_});
        waiting_.push_back(waits);
    }
}

void ComPortServer::subnegotiation(std::string_view sub, std::string& reply, std::vector<Request>& requests) {
    if (sub.size() < 2 || static_cast<std::uint8_t>(sub[0]) != kComPort) return;
    // A client that took our DO for the answer to a WILL it never sent (pyserial, when the
    // greeting comes first) speaks the option all the same: it has it.
    if (!comPortAgreed()) session_.takeAsDone(kComPort);
    const auto code = static_cast<std::uint8_t>(sub[1]);
    const std::string_view value = sub.substr(2);
    // An empty value reads as 0, which asks for the present setting in the size, parity, stop bits
    // and control commands.
    const std::uint8_t b = value.empty() ? 0 : static_cast<std::uint8_t>(value[0]);
    // What the line becomes: asked of the port, answered once it holds it (lineHeld). The
    // answers always tell the line held; a value the line cannot take stays unset here.
    platform::SerialSettings& line = line_;
    switch (code) {
        case kSignature:
            // Only an empty signature is a question; text here is the client telling its own, and
            // gets no answer.
            if (value.empty()) answer(kSignature, "vxnl48", reply);
            break;
        case kSetBaud: {
            const std::optional<std::uint32_t> baud = baudOf(value);
            if (!baud) return;
            // Speed 0 is a query. The bytes 00 00 25 80 are 9600 and ask for a change; fewer than
            // four bytes are dropped above without an answer.
            if (*baud == 0) return answer(kSetBaud, baudBytes(line.baud), reply);
            line.baud = *baud;
            lineRequest(requests, kBaud);
            break;
        }
        case kSetDataSize:
            if (b == 0) return answerByte(kSetDataSize, static_cast<std::uint8_t>(line.dataBits), reply);
            line.dataBits = b;
            lineRequest(requests, kDataSize);
            break;
        case kSetParity:
            // Serves the query 0 and values outside 1 to 5 alike: the parity in line_ is the
            // answer and nothing is asked of the port.
            if (!parityOf(b)) return answerByte(kSetParity, parityCode(line.parity), reply);
            line.parity = parityOf(b);
            lineRequest(requests, kParity);
            break;
        case kSetStopSize:
            if (!stopOf(b)) return answerByte(kSetStopSize, stopCode(line.stopBits), reply);
            line.stopBits = *stopOf(b);
            lineRequest(requests, kStopSize);
            break;
        case kSetControl:
            switch (b) {
                case 0:
                    return answerByte(kSetControl, flowCode(line.flow), reply);
                case 1:
                case 2:
                case 3:
                    line.flow = *flowOf(b);
                    return lineRequest(requests, kFlow);
                case 4:
                    // In each of these groups the first code asks and the next two set on and off:
                    // 4 asks for break, 5 starts it, 6 ends it. DTR has 7 to 9 and RTS 10 to 12.
                    return answerByte(kSetControl, break_ ? 5 : 6, reply);
                case 5:
                case 6:
                    break_ = b == 5;
                    requests.push_back({Request::Break, {}, break_});
                    return answerByte(kSetControl, b, reply);
                case 7:
                    return answerByte(kSetControl, dtr_ ? 8 : 9, reply);
                case 8:
                case 9:
                    dtr_ = b == 8;
                    requests.push_back({Request::Dtr, {}, dtr_});
                    return answerByte(kSetControl, b, reply);
                case 10:
                    return answerByte(kSetControl, rts_ ? 11 : 12, reply);
                case 11:
                case 12:
                    rts_ = b == 11;
                    requests.push_back({Request::Rts, {}, rts_});
                    return answerByte(kSetControl, b, reply);
                default:  // the inbound flow control is the line's own
                    // Flow codes 1 to 3 become 14 to 16 here, so a line without flow control
                    // answers 14 and one with hardware flow control 16.
                    return answerByte(kSetControl, static_cast<std::uint8_t>(13 + flowCode(line.flow)), reply);
            }
        case kNotifyModemState:  // a poll
            // The mark makes notifyModem() answer even when nothing has changed since the last
            // notice.
            modemAsked_ = true;
            notifyModem(reply);
            break;
        case kFlowSuspend:
        case kFlowResume:
            requests.push_back({code == kFlowSuspend ? Request::Suspend : Request::Resume});
            answer(code, {}, reply);
            break;
        case kSetLineStateMask:
            lineMask_ = b;
            answerByte(code, b, reply);
            break;
        case kSetModemStateMask:
            modemMask_ = b;
            answerByte(code, b, reply);
            break;
        case kPurgeData:
            // 1 empties what comes from the device, 2 what goes to it, 3 both. Other values are
            // neither carried out nor answered.
            if (b == 1 || b == 3) requests.push_back({Request::PurgeFromDevice});
            if (b == 2 || b == 3) requests.push_back({Request::PurgeToDevice});
            if (b >= 1 && b <= 3) answerByte(code, b, reply);
            break;
        default:  // unknown to this option: dropped
            break;
    }
}

// Answers the oldest request only. If speed and parity came in separate reads, waiting_ is {1, 4}:
// the first call answers the speed and leaves the asked parity in line_, the second answers the
// parity and makes line_ the held line. With no request waiting the call changes nothing.
void ComPortServer::lineHeld(const platform::SerialSettings& held, std::string& reply) {
    if (waiting_.empty()) return;
    const unsigned waits = waiting_.front();
    waiting_.pop_front();
    platform::SerialSettings line = held;
    if (!line.parity) line.parity = Parity::None;
    // Requests still under way hold what they asked; the line is the port's once none is.
    if (waiting_.empty()) line_ = line;
    if (waits & kBaud) answer(kSetBaud, baudBytes(line.baud), reply);
    if (waits & kDataSize) answerByte(kSetDataSize, static_cast<std::uint8_t>(line.dataBits), reply);
    if (waits & kParity) answerByte(kSetParity, parityCode(line.parity), reply);
    if (waits & kStopSize) answerByte(kSetStopSize, stopCode(line.stopBits), reply);
    if (waits & kFlow) answerByte(kSetControl, flowCode(line.flow), reply);
}

void ComPortServer::modemLines(unsigned lines, std::string& reply) {
    // Kept even before the option is agreed, so that the first notice already has the present
    // lines.
    lines_ = lines;
    notifyModem(reply);
}

void ComPortServer::notifyModem(std::string& reply) {
    if (!comPortAgreed()) return;
    modemTold_ = true;
    using namespace platform;
    // The high four bits are the lines' levels, the low four tell which changed since the last
    // notice. If CTS alone was on and drops, the state goes from 0x10 to 0x00, changed is 0x10 and
    // 0x01 is sent. Ring sets its change bit only when it ends. The first notice has nothing to
    // compare with and carries levels alone.
    std::uint8_t state = ((lines_ & kCts) ? 0x10 : 0) | ((lines_ & kDsr) ? 0x20 : 0) | ((lines_ & kRi) ? 0x40 : 0) |
                         ((lines_ & kDcd) ? 0x80 : 0);
    if (sentModem_ >= 0) {
        const int changed = (state ^ sentModem_) & 0xF0;
        state |= ((changed & 0x10) ? 0x01 : 0) | ((changed & 0x20) ? 0x02 : 0) |
                 ((changed & 0x40) && !(state & 0x40) ? 0x04 : 0) | ((changed & 0x80) ? 0x08 : 0);
        // Returning here leaves sentModem_ as it was, so later changes are still measured from
        // what the client was last told.
        if (!modemAsked_ && !((changed | (state & 0x0F)) & modemMask_)) return;  // nothing the client watches
    }
    modemAsked_ = false;
    sentModem_ = state & 0xF0;
    answerByte(kNotifyModemState, state & modemMask_, reply);
}

// lineMask_ starts at 0, so nothing is sent until the client sets a mask; after that only the bits
// it chose are told.
void ComPortServer::lineState(std::uint8_t state, std::string& reply) {
    if (comPortAgreed() && (state & lineMask_)) answerByte(kNotifyLineState, state & lineMask_, reply);
}

}  // namespace links
