/*
 * Writes time-stamped event lines to a file or to standard error, from any thread. startTrace
 * installs the target, trace builds a line outside the lock and writes it inside, and stopTrace
 * commits and drops the file. traceFailure only adds the system's code and text before it calls
 * trace. They share one state, whose flag lets calls return early while tracing is off.
 */
#include "platform/trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/file_writer.h"
#include "platform/local_time.h"
#include "platform/system_error.h"

namespace platform {
namespace {

struct Trace {
    std::mutex lock;
    std::unique_ptr<FileWriter> file;  // none: standard error
    // Changed only under the lock, but read without it as a quick first test.
    std::atomic<bool> on{false};
};

// Never destroyed: a thread still ending as the program ends may trace.
Trace& theTrace() {
    static Trace* t = new Trace;
    return *t;
}

std::string now() {
    using namespace std::chrono;
    // Seconds and milliseconds come from this one reading, so they cannot disagree at the turn of
    // a second.
    const auto t = system_clock::now().time_since_epoch();
    const std::tm tm = localTime(duration_cast<seconds>(t).count());
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(duration_cast<milliseconds>(t).count() % 1000));
    return text;
}

}  // namespace

bool startTrace(std::u16string_view path, int* error) {
    Trace& t = theTrace();
    std::lock_guard<std::mutex> hold(t.lock);
    // Opened before the current target is touched, so a failed start leaves a running trace as it
    // was.
    std::unique_ptr<FileWriter> file;
    if (path != u"-") {
        file = std::make_unique<FileWriter>();
        if (!file->open(path)) {
            if (error) *error = file->error();
            return false;
        }
    }
    t.file = std::move(file);
    t.on = true;
    return true;
}

void stopTrace() {
    Trace& t = theTrace();
    std::lock_guard<std::mutex> hold(t.lock);
    t.on = false;
    if (t.file) t.file->commit();
    t.file.reset();
}

bool tracing() { return theTrace().on; }

void trace(std::string_view area, std::string_view what) {
    Trace& t = theTrace();
    if (!t.on) return;
    std::string line = now() + " " + std::string(area);
    // Pads to 33 characters; the max keeps a longer area from being cut.
    line.resize(std::max<std::size_t>(line.size(), 23 + 1 + 9), ' ');  // the areas in a column
    line += ' ';
    line += what;
    line += '\n';
    std::lock_guard<std::mutex> hold(t.lock);
    // Asked again because stopTrace may have run meanwhile: the file would then be null and the
    // line would land on standard error.
    if (!t.on) return;
    if (!t.file) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } else if (!t.file->write(line.data(), line.size())) {
        t.on = false;  // a full disk ends the trace, never the program
    }
}

void traceFailure(std::string_view area, std::string_view what, int systemCode) {
    if (!tracing()) return;
    std::string line(what);
    if (systemCode != 0) line += " (" + std::to_string(systemCode) + ": " + systemText(systemCode) + ")";
    trace(area, line);
}

}  // namespace platform
