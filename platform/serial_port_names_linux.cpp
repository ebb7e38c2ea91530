#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "serial_port_names.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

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
