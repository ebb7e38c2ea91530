// The link and window tests' peers on Windows (the same names as tests/posix/link_fixtures.h): a TCP
// peer on loopback over Winsock, and the device side of a serial line. The line is a pair
// of pseudo-terminals joined by the simulator (--pty pair) that the test's runner maps to
// two ports of the Wine prefix: the program opens VX_TEST_SERIAL_PORT (COM5), the device
// side is VX_TEST_SERIAL_DEVICE (COM6).
#pragma once

#include <winsock2.h>
#include <windows.h>
// The windows' own identifiers of these names are used by the tests.
#undef IDOK
#undef IDCANCEL
#undef WM_APP
#undef PostMessage
#undef SetWindowText
#undef GetWindowText

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/serial_port.h"

namespace testing_support {

class LoopbackPeer {
  public:
    // On 127.0.0.1, or another loopback address (`lastByte` of 127.0.0.x).
    explicit LoopbackPeer(std::uint16_t port, int bufferBytes = 0, int lastByte = 1) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (bufferBytes > 0) {
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferBytes),
                         sizeof bufferBytes);
            ::setsockopt(listener_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bufferBytes),
                         sizeof bufferBytes);
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = ::htons(port);
        sa.sin_addr.s_addr = ::htonl((127u << 24) | unsigned(lastByte));
        ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listener_, 1);
    }
    ~LoopbackPeer() {
        close();
        ::closesocket(listener_);
        ::WSACleanup();
    }
    // Waits for the link's connection; false when none came.
    bool accept() {
        conn_ = ::accept(listener_, nullptr, nullptr);
        return conn_ != INVALID_SOCKET;
    }
    // Reads what arrives within `ms` after the last byte.
    // At most `max` bytes, waiting up to `ms` for the first: a device that reads slowly.
    std::string readSome(std::size_t max, int ms) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(conn_, &readable);
        timeval wait{ms / 1000, (ms % 1000) * 1000};
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) return {};
        std::string got(max, '\0');
        const int n = ::recv(conn_, got.data(), static_cast<int>(max), 0);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    }
    std::string readFor(int ms) {
        std::string got;
        char buf[4096];
        for (;;) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(conn_, &readable);
            timeval wait{ms / 1000, (ms % 1000) * 1000};
            if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) break;
            const int n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    // False once the connection has ended.
    bool send(const std::string& bytes) { return ::send(conn_, bytes.data(), static_cast<int>(bytes.size()), 0) > 0; }
    void close() {
        if (conn_ != INVALID_SOCKET) ::closesocket(conn_);
        conn_ = INVALID_SOCKET;
    }
    // Ends the connection with a reset instead of an orderly close.
    void reset() {
        linger l{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
        close();
    }
    // True when the link has ended its side and nothing more waits to be read.
    bool atEnd() {
        u_long waiting = 0;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(conn_, &readable);
        timeval now{0, 0};
        if (::select(0, &readable, nullptr, nullptr, &now) <= 0) return false;
        char byte;
        return ::ioctlsocket(conn_, FIONREAD, &waiting) == 0 && waiting == 0 && ::recv(conn_, &byte, 1, 0) == 0;
    }

  private:
    SOCKET listener_ = INVALID_SOCKET, conn_ = INVALID_SOCKET;
};

class PtyDevice {
  public:
    PtyDevice() {
        const std::string device = variable("VX_TEST_SERIAL_DEVICE", "COM6");
        const std::string path = "\\\\.\\" + device;
        handle_ = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (::GetCommState(handle_, &dcb)) {
            dcb.BaudRate = 115200;
            dcb.ByteSize = 8;
            dcb.Parity = NOPARITY;
            dcb.StopBits = ONESTOPBIT;
            dcb.fOutxCtsFlow = dcb.fOutX = dcb.fInX = FALSE;
            ::SetCommState(handle_, &dcb);
        }
    }
    ~PtyDevice() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    std::string portName() const { return variable("VX_TEST_SERIAL_PORT", "COM5"); }
    std::string directory() const { return platform::kSerialPortDirectory; }
    std::string readFor(int ms) {
        COMMTIMEOUTS t{MAXDWORD, MAXDWORD, static_cast<DWORD>(ms), 0, 0};
        ::SetCommTimeouts(handle_, &t);
        std::string got;
        char buf[4096];
        DWORD n = 0;
        while (::ReadFile(handle_, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
        return got;
    }
    // At most `max` bytes, waiting up to `ms` for the first: a device that reads slowly.
    std::string readSome(std::size_t max, int ms) {
        COMMTIMEOUTS t{MAXDWORD, MAXDWORD, static_cast<DWORD>(ms), 0, 0};
        ::SetCommTimeouts(handle_, &t);
        std::string got(max, '\0');
        DWORD n = 0;
        if (!::ReadFile(handle_, got.data(), static_cast<DWORD>(max), &n, nullptr)) n = 0;
        got.resize(n);
        return got;
    }
    void write(const std::string& bytes) {
        DWORD n = 0;
        ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }

  private:
    static std::string variable(const char* name, const char* otherwise) {
        const char* v = std::getenv(name);
        return v && *v ? v : otherwise;
    }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The runner brought the namespace's loopback interface up.
inline bool bringLoopbackUp() { return true; }

// No address without an answer can be made here (the runner's namespace has loopback only).
inline bool makeSilentAddress() { return false; }

// Open descriptors are not counted here: -1.
inline int openDescriptors() { return -1; }

}  // namespace testing_support
