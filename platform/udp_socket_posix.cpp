/*
 * Sends and receives IPv4 datagrams, and can choose or learn the network interface through
 * IP_PKTINFO records. udpSendVia and udpReceive both build on PacketInfoMessage, which ties
 * address, data and control buffer into one message; udpSendTo does without it.
 * udpTellArrivalInterface has to come before the receives that are to report an interface. Sends
 * and receives interrupted by a signal are repeated.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "udp_socket.h"

namespace platform {
namespace {

// A datagram message with room for one packet-information record.
struct PacketInfoMessage {
    // The destination when sending, the sender when receiving.
    sockaddr_in peer{};
    iovec iov{};
    // Aligned because it is accessed as a cmsghdr; CMSG_SPACE counts the header and the padding
    // too.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};

    PacketInfoMessage(const PacketInfoMessage&) = delete;  // msg points into itself
    PacketInfoMessage(void* data, std::size_t size) : iov{data, size} {
        msg.msg_name = &peer;
        msg.msg_namelen = sizeof peer;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
};

sockaddr_in toSockaddr(const Ipv4& address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
    return sa;
}

}  // namespace

int udpOpen() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

// Without this option, the system refuses a send to a broadcast address with EACCES.
bool udpEnableBroadcast(int fd) {
    int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool udpBind(int fd, const Ipv4& address, std::uint16_t port) {
    sockaddr_in sa = toSockaddr(address, port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool udpSendTo(int fd, const void* data, std::size_t size, const Ipv4& address, std::uint16_t port) {
    sockaddr_in sa = toSockaddr(address, port);
    ssize_t sent;
    do {
        sent = ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (sent < 0 && errno == EINTR);
    // An empty datagram gives 0, which is a success.
    return sent >= 0;
}

bool setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool udpSendVia(int fd, const void* data, std::size_t size, const Ipv4& address, std::uint16_t port,
                unsigned interfaceIndex, const Ipv4& source) {
    // An iovec has no const form; sendmsg only reads the data.
    PacketInfoMessage m(const_cast<void*>(data), size);
    m.peer = toSockaddr(address, port);
    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    // CMSG_LEN leaves out the trailing padding that CMSG_SPACE reserves.
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(interfaceIndex);
    // When sending, ipi_spec_dst is the source address, whatever its name suggests.
    std::memcpy(&info.ipi_spec_dst.s_addr, source.data(), 4);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    ssize_t sent;
    do sent = ::sendmsg(fd, &m.msg, 0);
    while (sent < 0 && errno == EINTR);
    return sent >= 0;
}

bool udpTellArrivalInterface(int fd) {
    int on = 1;
    return ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
}

long udpReceive(int fd, void* buffer, std::size_t size, Ipv4* from, std::uint16_t* fromPort,
                unsigned* arrivalInterface) {
    // A datagram longer than size is cut to it, and the rest is lost.
    PacketInfoMessage m(buffer, size);
    ssize_t got;
    do got = ::recvmsg(fd, &m.msg, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    if (from) std::memcpy(from->data(), &m.peer.sin_addr.s_addr, 4);
    if (fromPort) *fromPort = ntohs(m.peer.sin_port);
    if (arrivalInterface) {
        *arrivalInterface = 0;
        // The system has set the control length to what it delivered; without the option no record
        // comes and the 0 stays.
        for (cmsghdr* c = CMSG_FIRSTHDR(&m.msg); c; c = CMSG_NXTHDR(&m.msg, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            *arrivalInterface = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    return got;
}

void socketClose(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace platform
