// record_pty COLUMNS ROWS OUTPUT SCRIPT COMMAND...: runs COMMAND in a pseudo-terminal of
// that size (TERM=xterm-256color, UTF-8) and records every byte it writes into OUTPUT.
// SCRIPT is what a user types, one step a line: "MS TEXT" waits MS milliseconds (reading
// meanwhile), then types TEXT, where \e \r \n \t \b \xHH and \\ stand for their bytes;
// "MS" alone only waits (\b is the Backspace key, DEL); "quiet MS" waits (at most 5 s)
// until nothing has come for MS milliseconds; "mark" notes how much has been recorded so
// far, into OUTPUT.marks (one offset a line). At the end it waits up to 5 s for COMMAND to
// end, then ends it. The program's queries (DA, the cursor's position) are answered as
// the screen answers them, fed with what it writes, so that programs that ask (vttest) go
// on.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vt/screen.h"

namespace {

std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'e')
            out += '\x1b';
        else if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'b')
            out += '\x7f';
        else if (c == 'x' && i + 2 < s.size() + 1)
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
            out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: record_pty COLUMNS ROWS OUTPUT SCRIPT COMMAND...\n");
        return 2;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(std::atoi(argv[1]));
    size.ws_row = static_cast<unsigned short>(std::atoi(argv[2]));
    const std::string output = argv[3];
    std::vector<std::string> steps;
    {
        std::ifstream script(argv[4]);
        for (std::string line; std::getline(script, line);)
            if (!line.empty()) steps.push_back(line);
    }
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    std::string recorded;
    std::vector<std::size_t> marks;
    vt::Screen screen(size.ws_col, size.ws_row);
    std::size_t fed = 0;  // of `recorded`, the bytes the screen has read (whole characters)
    auto answer = [&] {
        while (fed < recorded.size()) {
            const unsigned char b = static_cast<unsigned char>(recorded[fed]);
            const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (fed + n > recorded.size()) break;
            char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(recorded[fed + k]) & 0x3F);
            screen.feed(c);
            fed += n;
        }
        const std::string replies = screen.takeReplies();
        if (!replies.empty() && write(master, replies.data(), replies.size()) < 0) return;
    };
    auto readFor = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return true;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return false;  // the command ended
            recorded.append(buffer, static_cast<std::size_t>(n));
            answer();
        }
    };
    bool open = true;
    for (const std::string& step : steps) {
        if (step == "mark") {
            marks.push_back(recorded.size());
            continue;
        }
        if (step.rfind("quiet ", 0) == 0) {
            const int ms = std::stoi(step.substr(6));
            for (int waited = 0; open && waited < 5000; waited += ms) {
                const std::size_t before = recorded.size();
                open = readFor(ms);
                if (recorded.size() == before) break;
            }
            continue;
        }
        std::istringstream in(step);
        int ms = 0;
        in >> ms;
        std::string text;
        std::getline(in, text);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        if (open) open = readFor(ms);
        const std::string bytes = unescaped(text);
        if (open && !bytes.empty() && write(master, bytes.data(), bytes.size()) < 0) open = false;
    }
    for (int i = 0; i < 50 && open; ++i) {
        open = readFor(100);
        if (waitpid(child, nullptr, WNOHANG) == child) break;
    }
    readFor(100);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(master);
    std::ofstream(output, std::ios::binary) << recorded;
    std::ofstream m(output + ".marks");
    for (std::size_t k : marks) m << k << "\n";
    m << recorded.size() << "\n";
    return 0;
}
