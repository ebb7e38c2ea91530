#include <windows.h>

#include <algorithm>
#include <string>

#include "serial_port.h"
#include "serial_port_names.h"

namespace platform {

const char* const kSerialPortDirectory = "\\\\.";

namespace {

HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// An overlapped record with an event of its own, for one operation at a time.
struct Overlapped {
    OVERLAPPED record{};
    Overlapped() { record.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() {
        if (record.hEvent) ::CloseHandle(record.hEvent);
    }
};

// Waits for a pending operation or the wake-up. True with the count when the operation
// completed; false when it failed or was woken (it is then cancelled and done with).
bool finish(HANDLE port, Overlapped& op, HANDLE wake, DWORD& count) {
    const HANDLE waits[2] = {op.record.hEvent, wake};
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        ::CancelIoEx(port, &op.record);
        ::GetOverlappedResult(port, &op.record, &count, TRUE);
        return false;
    }
    return ::GetOverlappedResult(port, &op.record, &count, FALSE) != 0;
}

// The line settings start from the port's own (an unset parity keeps its scheme); parity
// checking stays off, so that a damaged byte is kept as it came.
void applyLineSettings(DCB& dcb, const SerialSettings& s) {
    dcb.BaudRate = s.baud;
    dcb.ByteSize = static_cast<BYTE>(s.dataBits);
    dcb.StopBits = s.stopBits == StopBits::One ? ONESTOPBIT : s.stopBits == StopBits::Two ? TWOSTOPBITS : ONE5STOPBITS;
    if (s.parity) {
        static constexpr BYTE kParity[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
        dcb.Parity = kParity[static_cast<int>(*s.parity)];
    }
    dcb.ErrorChar = 0;
    dcb.fParity = FALSE;
    const bool rtsCts = s.flow == FlowControl::RtsCts;
    const bool xonXoff = s.flow == FlowControl::XonXoff;
    dcb.fOutxCtsFlow = rtsCts;
    dcb.fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    dcb.fOutX = dcb.fInX = xonXoff;
    if (xonXoff) {
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
        dcb.XonLim = 512;  // of the 2048-byte input queue
        dcb.XoffLim = 512;
    }
    dcb.fErrorChar = FALSE;
    dcb.fNull = TRUE;
    dcb.fAbortOnError = TRUE;
}

// Sets the line and reads it back: a port that refused, or holds something else, is given
// back its previous settings.
bool setLine(HANDLE port, const SerialSettings& s) {
    if (!isValid(s)) return false;
    DCB before{};
    before.DCBlength = sizeof before;
    if (!::GetCommState(port, &before)) return false;
    DCB asked = before;
    applyLineSettings(asked, s);
    DCB held{};
    held.DCBlength = sizeof held;
    if (::SetCommState(port, &asked) && ::GetCommState(port, &held) && held.BaudRate == asked.BaudRate &&
        held.ByteSize == asked.ByteSize && held.Parity == asked.Parity && held.StopBits == asked.StopBits &&
        held.fOutxCtsFlow == asked.fOutxCtsFlow && held.fOutX == asked.fOutX && held.fInX == asked.fInX)
        return true;
    ::SetCommState(port, &before);
    return false;
}

// The inputs as the port reports them; the outputs as its settings hold them (a line
// raised or dropped since is the caller's to remember).
std::optional<unsigned> systemModemLines(std::intptr_t port) {
    DWORD status = 0;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommModemStatus(handleOf(port), &status) || !::GetCommState(handleOf(port), &dcb)) return std::nullopt;
    unsigned lines = 0;
    if (status & MS_CTS_ON) lines |= kCts;
    if (status & MS_DSR_ON) lines |= kDsr;
    if (status & MS_RLSD_ON) lines |= kDcd;
    if (status & MS_RING_ON) lines |= kRi;
    if (dcb.fDtrControl == DTR_CONTROL_ENABLE) lines |= kDtr;
    if (dcb.fRtsControl == RTS_CONTROL_ENABLE) lines |= kRts;
    return lines;
}

bool systemSetModemLine(std::intptr_t port, ModemLine line, bool on) {
    const DWORD function = line == kDtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
    return ::EscapeCommFunction(handleOf(port), function) != 0;
}

bool systemSetBreak(std::intptr_t port, bool on) {
    return (on ? ::SetCommBreak(handleOf(port)) : ::ClearCommBreak(handleOf(port))) != 0;
}

}  // namespace

ModemCalls modemCalls{systemModemLines, systemSetModemLine, systemSetBreak};

SerialOpen SerialPort::open(const std::string& directory, const std::string& name, const SerialSettings& settings) {
    close();
    openError_ = 0;
    if (!isSafeDeviceName(name)) return SerialOpen::OpenFailed;
    const std::string path = directory + "\\" + name;
    const std::wstring widePath(path.begin(), path.end());
    const HANDLE port = ::CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        openError_ = static_cast<int>(::GetLastError());
        return SerialOpen::OpenFailed;
    }
    // What failed, and why (the code taken before the handle is closed).
    const auto fail = [this, port](SerialOpen result) {
        openError_ = static_cast<int>(::GetLastError());
        ::CloseHandle(port);
        return result;
    };
    if (!::SetupComm(port, 2048, 2048)) return fail(SerialOpen::SetupFailed);
    if (!::PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return fail(SerialOpen::PurgeFailed);
    ::SetLastError(0);  // a line read back otherwise than asked fails without a code
    if (!setLine(port, settings)) return fail(SerialOpen::SetupFailed);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kSerialTimeoutMs;
    timeouts.ReadTotalTimeoutConstant = kSerialTimeoutMs;
    timeouts.WriteTotalTimeoutConstant = kSerialTimeoutMs;
    if (!::SetCommTimeouts(port, &timeouts) || !::SetCommMask(port, EV_RXCHAR)) return fail(SerialOpen::SetupFailed);
    const HANDLE wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!wake) return fail(SerialOpen::SetupFailed);
    wakeHandle_ = reinterpret_cast<std::intptr_t>(wake);
    handle_ = reinterpret_cast<std::intptr_t>(port);
    return SerialOpen::Ok;
}

bool SerialPort::configure(const SerialSettings& settings) {
    const std::intptr_t port = handle_.load();
    if (port == -1 || !setLine(handleOf(port), settings)) return false;
    if (keepZeros_) keepZeros(true);
    return true;
}

// The driver drops zero bytes itself (fNull) unless they are kept.
void SerialPort::keepZeros(bool on) {
    keepZeros_ = on;
    const std::intptr_t port = handle_.load();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (port == -1 || !::GetCommState(handleOf(port), &dcb)) return;
    dcb.fNull = !on;
    ::SetCommState(handleOf(port), &dcb);
}

std::optional<SerialSettings> SerialPort::lineHeld() const {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handleOf(handle_), &dcb)) return std::nullopt;
    SerialSettings s;
    s.baud = dcb.BaudRate;
    s.dataBits = dcb.ByteSize;
    static constexpr Parity kParity[] = {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space};
    if (dcb.Parity <= SPACEPARITY) s.parity = kParity[dcb.Parity];
    s.stopBits = dcb.StopBits == ONESTOPBIT    ? StopBits::One
                 : dcb.StopBits == TWOSTOPBITS ? StopBits::Two
                                               : StopBits::OneAndHalf;
    s.flow = dcb.fOutxCtsFlow ? FlowControl::RtsCts : dcb.fOutX ? FlowControl::XonXoff : FlowControl::None;
    return s;
}

long SerialPort::read(std::uint8_t* buffer, std::size_t size) {
    const HANDLE port = handleOf(handle_);
    const HANDLE wake = handleOf(wakeHandle_);
    if (::WaitForSingleObject(wake, 0) == WAIT_OBJECT_0) return 0;

    // Wait for a character.
    Overlapped event;
    DWORD mask = 0, count = 0;
    if (!::WaitCommEvent(port, &mask, &event.record)) {
        if (::GetLastError() != ERROR_IO_PENDING || !finish(port, event, wake, count)) {
            if (::WaitForSingleObject(wake, 0) == WAIT_OBJECT_0) return 0;
            pause(kSerialTimeoutMs);  // the wait failed: wait as a read would, never spin
            // An aborted wait is not a port that is gone (Wine aborts one now and then);
            // a port whose device went away fails every request, this one too.
            return ::ClearCommError(port, nullptr, nullptr) ? 0 : -1;
        }
    }
    if (!(mask & EV_RXCHAR)) return 0;

    // Read what arrives within the read time-outs.
    Overlapped read;
    count = 0;
    if (!::ReadFile(port, buffer, static_cast<DWORD>(size), &count, &read.record)) {
        if (::GetLastError() != ERROR_IO_PENDING || !finish(port, read, wake, count)) {
            ::ClearCommError(port, nullptr, nullptr);  // after a line error, reads go on
            return 0;
        }
    }
    // The port drops zero bytes itself; a port that does not is made to.
    if (keepZeros_) return static_cast<long>(count);
    return static_cast<long>(std::remove(buffer, buffer + count, 0) - buffer);
}

bool SerialPort::write(const std::string& bytes) {
    const HANDLE port = handleOf(handle_);
    const HANDLE wake = handleOf(wakeHandle_);
    ::ClearCommError(port, nullptr, nullptr);  // a line error blocks writes until cleared
    std::size_t done = 0;
    while (done < bytes.size()) {
        Overlapped op;
        DWORD written = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!::WriteFile(port, bytes.data() + done, ask, &written, &op.record) &&
            (::GetLastError() != ERROR_IO_PENDING || !finish(port, op, wake, written)))
            return false;
        // The write time-out ends a write that the port does not take: no byte in 500 ms.
        if (written == 0) return false;
        done += written;
    }
    return true;
}

void SerialPort::discardOutput() {
    const std::intptr_t port = handle_.load();
    if (port != -1) ::PurgeComm(handleOf(port), PURGE_TXCLEAR);
}

void SerialPort::pause(int ms) {
    if (wakeHandle_ != -1)
        ::WaitForSingleObject(handleOf(wakeHandle_), static_cast<DWORD>(ms));
    else
        ::Sleep(static_cast<DWORD>(ms));
}

void SerialPort::wake() {
    if (wakeHandle_ != -1) ::SetEvent(handleOf(wakeHandle_));
}

void SerialPort::close() {
    const std::intptr_t port = handle_.exchange(-1);
    if (port != -1) ::CloseHandle(handleOf(port));
    if (wakeHandle_ != -1) ::CloseHandle(handleOf(wakeHandle_));
    wakeHandle_ = -1;
}

}  // namespace platform
