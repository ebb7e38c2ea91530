// The device search: one broadcast request per usable local IPv4 address, all sent at
// once, replies collected on every address together for about two seconds, at most four
// devices listed (address by address in the table's order, then in order of arrival).
//
// The search reaches the main window through SearchView and the network and the clock
// through SearchNetwork, so that it can be driven by a scripted network in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device_record.h"
#include "platform/ipv4_addresses.h"

namespace discovery {

// What the search needs of the main window. Every call is made on the search's thread;
// the window carries the control changes out on its own thread.
class SearchView {
  public:
    virtual ~SearchView() = default;
    virtual std::u16string searchPassword() = 0;
    virtual void clearSerialPorts() = 0;
    virtual void clearDeviceRows() = 0;
    virtual void clearSelectedDevice() = 0;
    virtual void insertDeviceRow(int row, const std::string& ipText) = 0;
    virtual void setDeviceRowMac(int row, const std::string& macText) = 0;
    virtual void showMessage(int stringId) = 0;
};

// The sockets, the address table and the clock of one search.
class SearchNetwork {
  public:
    virtual ~SearchNetwork() = default;
    virtual bool startup() = 0;  // false: sockets cannot be used at all
    virtual void cleanup() = 0;
    virtual std::vector<platform::InterfaceAddress> addresses() = 0;
    virtual int openSocket() = 0;  // -1 on failure
    virtual bool enableBroadcast(int socket) = 0;
    // Prepares the socket to search from the entry's address: port 0, requests leave from
    // that address on its interface, and the replies that arrive on that interface, sent
    // to that address or by broadcast, are received.
    virtual bool bind(int socket, const platform::InterfaceAddress& entry) = 0;
    virtual bool sendBroadcast(int socket, const std::uint8_t* data, std::size_t size) = 0;
    virtual void setNonBlocking(int socket) = 0;
    virtual long receive(int socket, std::uint8_t* buffer, std::size_t size) = 0;
    virtual void close(int socket) = 0;  // shutdown both ways, then close
    virtual void sleepMs(int ms) = 0;
    virtual std::uint64_t nowMs() = 0;  // a monotonic clock
};

// Runs one search; returns the number of records written to deviceTable. Rows for them
// are inserted into the view in table order. The sockets of every usable address are
// open at the same time.
std::uint32_t searchDevices(SearchView& view, SearchNetwork& network);

// Inserts one row per record, IP address then MAC address.
void fillDeviceList(SearchView& view, const DeviceRecord* first, std::uint32_t count);

// The real network of this machine.
SearchNetwork& systemSearchNetwork();

}  // namespace discovery
