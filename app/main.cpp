#include <QApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app.h"
#include "headless_link.h"
#include "headless_search.h"
#include "platform/utf.h"

namespace {

void printVersion() {
    std::printf(
        "vxnl48 2.0.0.0\nFileVersion 2.0.0.0\nProductVersion 2.0.0.0 (R040926)\n"
        "FileDescription VX-NL48 通信サンプルプログラム\n");
}

int usage() {
    std::fprintf(stderr,
                 "usage: vxnl48                       open the program's window\n"
                 "       vxnl48 --search [--password-stdin]\n"
                 "       vxnl48 --tcp ADDRESS          standard input to port 5000 of ADDRESS,\n"
                 "                                     what comes back to standard output\n"
                 "       vxnl48 --serial NAME          the same through /dev/NAME\n"
                 "       vxnl48 --version\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        printVersion();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--search") == 0) {
        std::u16string password;
        if (argc == 3 && std::strcmp(argv[2], "--password-stdin") == 0) {
            std::string line;
            std::getline(std::cin, line);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            password = platform::utf8ToUtf16(line);
        } else if (argc != 2) {
            return usage();
        }
        return app::runHeadlessSearch(password);
    }
    if (argc == 3 && std::strcmp(argv[1], "--tcp") == 0) return app::runHeadlessTcp(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--serial") == 0) return app::runHeadlessSerial(argv[2]);
    if (argc != 1) return usage();

    QApplication application(argc, argv);
    // Message boxes carry the executable's name as their caption.
    QApplication::setApplicationName(QString::fromStdString(executableName()));
    CVXNL48App theApp;
    theApp.InitInstance();
    return 0;
}
