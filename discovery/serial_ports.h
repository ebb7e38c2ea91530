// Filling the serial-port box with the machine's serial ports.
#pragma once

#include <string>
#include <vector>

namespace discovery {

class SerialPortView {
  public:
    virtual ~SerialPortView() = default;
    virtual void clearSerialPorts() = 0;
    virtual void appendSerialPort(const std::string& name) = 0;
    virtual int serialPortCount() = 0;
    virtual void selectSerialPort(int index) = 0;
};

// Empties the box, appends every name in the given order and selects the first entry,
// if there is one.
void listSerialPorts(SerialPortView& view, const std::vector<std::string>& names);

}  // namespace discovery
