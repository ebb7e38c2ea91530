#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "serial_port_names.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string readLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The maker and model of the USB device above a port's device (the device itself for a
// modem, its parent for a converter's port, one more for some drivers).
std::string describe(const std::string& portDevice, const std::string& name) {
    char* real = ::realpath(portDevice.c_str(), nullptr);
    if (!real) return {};
    std::string dir = real;
    std::free(real);
    for (int up = 0; up < 4 && dir.size() > 1; ++up) {
        if (exists(dir + "/product") || exists(dir + "/manufacturer")) {
            const std::string maker = readLine(dir + "/manufacturer"), model = readLine(dir + "/product");
            const bool modelNamesMaker = !maker.empty() && model.compare(0, maker.size(), maker) == 0;
            return cleanPortDescription(maker.empty() || modelNamesMaker ? model : maker + " " + model, name);
        }
        dir.erase(dir.rfind('/'));
    }
    return {};
}

}  // namespace

std::map<std::string, std::string> serialPortDescriptions(const std::string& sysClassTty) {
    std::map<std::string, std::string> descriptions;
    for (const std::string& name : listSerialPortNames(sysClassTty)) {
        std::string d = describe(sysClassTty + "/" + name + "/device", name);
        if (!d.empty()) descriptions[name] = std::move(d);
    }
    return descriptions;
}

std::vector<std::string> listSerialPortNames(const std::string& sysClassTty) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(sysClassTty.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!isSafeDeviceName(name)) continue;
        const std::string base = sysClassTty + "/" + name;
        if (!exists(base + "/device")) continue;  // virtual consoles, ptys, the console
        // Serial-core ports report their UART type; 0 means no UART answered there.
        std::ifstream type(base + "/type");
        int uart = -1;
        if (type >> uart && uart == 0) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), serialPortNameLess);
    return names;
}

}  // namespace platform
