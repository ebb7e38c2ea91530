// A serial port as the serial link needs it: opened exclusively, set to the line chosen
// (by default 115200 baud, 8 data bits, one stop bit, parity checking off with the parity
// scheme kept, no CTS or XON/XOFF flow control, RTS held off), received zero bytes
// dropped, and read and written with 500 ms time-outs. One thread reads while another writes; wake() from a third ends
// the waits of both at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "serial_settings.h"

namespace platform {

enum class SerialOpen { Ok, OpenFailed, SetupFailed, PurgeFailed };

// The modem lines: the outputs DTR and RTS, the inputs CTS, DSR, DCD and RI.
enum ModemLine : unsigned { kDtr = 1, kRts = 2, kCts = 4, kDsr = 8, kDcd = 16, kRi = 32 };
constexpr unsigned kModemInputs = kCts | kDsr | kDcd | kRi;

// The outputs a port is asked to hold once open; unset: DTR as the port has it, RTS held
// off (unless the flow control drives it).
struct ModemOutputs {
    std::optional<bool> dtr;
    std::optional<bool> rts;
    bool operator==(const ModemOutputs&) const = default;
};

// The system calls behind the modem lines and the break, on an open port's handle. Tests
// put a stand-in in their place: a pseudo-terminal has no modem lines.
struct ModemCalls {
    // The lines that are on (the outputs as far as the system tells them), or none when
    // the port has no modem lines.
    std::optional<unsigned> (*get)(std::intptr_t port);
    // Raises or drops DTR or RTS.
    bool (*set)(std::intptr_t port, ModemLine line, bool on);
    // Holds the line in the break state, or ends it.
    bool (*setBreak)(std::intptr_t port, bool on);
};
// The system's, unless a test put its stand-in there.
extern ModemCalls modemCalls;

// Where the system's serial ports are: /dev here, \\. on Windows.
extern const char* const kSerialPortDirectory;
constexpr int kSerialTimeoutMs = 500;

class SerialPort {
  public:
    ~SerialPort() { close(); }

    // Opens `name` in `directory` with the line `settings`. Anything but Ok leaves nothing
    // open; SetupFailed also when the port refuses the settings.
    SerialOpen open(const std::string& directory, const std::string& name, const SerialSettings& settings = {});
    // The system's code of why the last open failed (system_error.h says what it means);
    // 0 when it did not, or when the name was refused before the system was asked.
    int openError() const { return openError_; }
    // Sets the line of the open port while it reads and writes. False when the port
    // refused the settings (or holds other ones after them): it then keeps its previous.
    bool configure(const SerialSettings& settings);
    // The line the open port holds, as the system reads it back (its parity always set).
    std::optional<SerialSettings> lineHeld() const;
    // One read: waits for a first byte (or a wake-up), then takes what arrives until `size`
    // bytes have come or 500 ms have passed, zero bytes dropped (unless kept). Returns the count; 0 when
    // woken or when only zero bytes came; -1 when the port failed (its device side gone),
    // after waiting as long as a read may take, so that a caller never spins.
    long read(std::uint8_t* buffer, std::size_t size);
    // Writes every byte as fast as the port takes them. False when the port took no byte
    // for 500 ms, failed, or was woken.
    bool write(const std::string& bytes);
    // The modem lines that are on; none when the port has none (or is not open).
    std::optional<unsigned> modemLines() const;
    // Raises or drops DTR or RTS; false when the port has no such line.
    bool setModemLine(ModemLine line, bool on);
    // Sets each output that `outputs` gives; false when one of them could not be set.
    bool setOutputs(const ModemOutputs& outputs);
    // Starts or ends a break; false when the port cannot.
    bool setBreak(bool on);
    // Whether reads keep the zero bytes that arrive (for a bridge that passes every byte on);
    // they are dropped otherwise. Kept across a new line, not across a new open.
    void keepZeros(bool on);
    // Drops what the port holds and has not yet sent.
    void discardOutput();
    // Waits `ms`, or until woken.
    void pause(int ms);
    // Ends every wait on the port at once, and every later one, until the port is closed.
    void wake();
    void close();
    bool isOpen() const { return handle_ != -1; }

  private:
    std::atomic<std::intptr_t> handle_{-1};
    std::intptr_t wakeHandle_ = -1;
    int openError_ = 0;
    std::atomic<bool> keepZeros_{false};
};

}  // namespace platform
