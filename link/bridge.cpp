/*
 * Carries bytes between one outside program and the attached link, on a thread that waits on the
 * program's side. Each turn of run() serves the pseudo-terminal or the sockets: fromProgram()
 * passes input to the link or the owner and turns control requests into tasks, while flush()
 * empties out_, which received(), lineHeld() and modemLines() fill from other threads. mutex_
 * guards that queue, the tasks and the telnet state, attachMutex_ the link pointer, and neither is
 * taken here while the other is held. The waker cuts the wait short when output begins to wait, a
 * link is attached or the bridge closes.
 */
#include "bridge.h"

#include "link/link.h"
#include "platform/trace.h"
#include "res/strings.h"

namespace links {
namespace {

// How often a pseudo-terminal's line is looked at, and whether a program holds it open.
constexpr int kLookMs = 50;
// While the link takes no more, the program is read again after this pause at most.
constexpr int kHeldBackMs = 20;
// The most one turn reads. maySend() looks at what waits before the read, not at the read's size,
// so the backlog may pass kBacklog by up to this much.
constexpr std::size_t kReadSize = 64 * 1024;

}  // namespace

Bridge::Bridge(std::function<void()> notify) : notify_(std::move(notify)) {}

// Ends whatever ran before, so it may be called again. The thread comes last, so that it finds the
// name, the line and the flags already set.
int Bridge::start(const Options& options) {
    close();
    options_ = options;
    if (!waker_.ok()) return -1;
    if (options.kind == Kind::PseudoTerminal) {
        if (const int error = pty_.open(options.folder, options.name, options.line); error != 0) return error;
        name_ = pty_.path();
        // The line found at opening is the one to compare with: only a change from it becomes a
        // Line task.
        ptyLine_ = pty_.line();
    } else {
        if (const int error = platform::tcpListen(options.listen, options.port, listener_); error != 0) return error;
        const std::string address = options.listen.empty() ? "127.0.0.1" : options.listen;
        // The port is asked of the socket, since options.port may be 0. An address with a colon is
        // bracketed to keep the port apart: "::1" with 5000 gives "[::1]:5000".
        const std::string port = std::to_string(platform::tcpLocalPort(listener_));
        name_ = address.find(':') != std::string::npos ? "[" + address + "]:" + port : address + ":" + port;
    }
    suspended_ = droppedSaid_ = false;
    withOwner_ = 0;
    platform::trace("bridge", "serving " + name_);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return 0;
}

// The order matters: the stop is requested before the wake, so that run() sees it on waking, and
// the thread is joined before the handles it uses are closed. Calling it again does no harm, but
// it must not be called from notify_, which runs on the thread joined here.
void Bridge::close() {
    if (thread_.joinable()) {
        thread_.request_stop();
        waker_.wake();
        thread_.join();
        platform::trace("bridge", "ended " + name_);
    }
    disconnect();
    if (client_ != platform::kNoSocket) platform::tcpClose(client_);
    if (listener_ != platform::kNoSocket) platform::tcpClose(listener_);
    client_ = listener_ = platform::kNoSocket;
    pty_.close();
}

// Each use of link_ holds attachMutex_, so once attach(nullptr) returns the bridge no longer
// touches the former link and the owner may destroy it.
void Bridge::attach(Link* link) {
    std::lock_guard lock(attachMutex_);
    link_ = link;
    waker_.wake();  // the program may be read again
}

// Appends to `into` and leaves the queue empty, which is what makes the next task() notify again.
void Bridge::take(std::vector<Task>& into) {
    std::lock_guard lock(mutex_);
    for (Task& t : tasks_) into.push_back(std::move(t));
    tasks_.clear();
}

void Bridge::lineHeld(const platform::SerialSettings& held) {
    std::lock_guard lock(mutex_);
    if (!comPort_) return;
    std::string reply;
    comPort_->lineHeld(held, reply);
    queueForProgram(std::move(reply));
}

void Bridge::modemLines(unsigned lines) {
    std::lock_guard lock(mutex_);
    if (!comPort_) return;
    std::string reply;
    comPort_->modemLines(lines, reply);
    queueForProgram(std::move(reply));
}

// Only the first bytes wake the thread. While some wait already, run() asks to write anyway, or
// the client has suspended the flow and its resume arrives on the bridge's own thread.
void Bridge::queueForProgram(std::string bytes) {
    if (bytes.empty()) return;
    const bool wasEmpty = outBytes_ == 0;
    outBytes_ += bytes.size();
    out_.push_back(std::move(bytes));
    if (wasEmpty) waker_.wake();
}

// The limit is tested before the chunk is added, so a chunk goes in whole or not at all. With
// 4,194,303 bytes waiting, 1,000 more are still taken; the next chunk finds 4,195,303 and waits or
// is dropped.
void Bridge::received(const std::uint8_t* data, std::size_t size, bool mayWait, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!connected_) return;  // no program to hand it to: the history has it
    if (outBytes_ >= kBacklog) {
        if (!mayWait) {
            if (!droppedSaid_) {
                droppedSaid_ = true;
                // note() ends in task(), which locks mutex_ itself; holding it here would
                // deadlock.
                lock.unlock();
                note(res::IDS_SHARE_DROPPED);
            }
            return;
        }
        // Besides room, a departed program and a stop end this wait, so the link's receive thread
        // is not held for a program that is gone.
        room_.wait(lock, stop, [this] { return outBytes_ < kBacklog || !connected_; });
        if (stop.stop_requested() || !connected_) return;
    }
    const std::string_view chunk(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    if (comPort_)
        telnet::escape(chunk, bytes);
    else
        bytes.assign(chunk);
    queueForProgram(std::move(bytes));
}

// notify_ is called with the mutex released, so it may call take() directly.
void Bridge::task(Task t) {
    bool first;
    {
        std::lock_guard lock(mutex_);
        first = tasks_.empty();
        tasks_.push_back(std::move(t));
    }
    if (first && notify_) notify_();
}

void Bridge::note(int id, const std::string& detail) { task({.kind = Task::Note, .note = id, .detail = detail}); }

// Bytes still with the owner are not in sendPending() yet and are added to it: 3 MiB pending and 1
// MiB with the owner make 4 MiB, and the program is not read.
bool Bridge::maySend() {
    std::lock_guard lock(attachMutex_);
    return link_ && link_->isOpen() && link_->sendPending() + withOwner_ < kBacklog;
}

// Parsing holds mutex_ because other threads use comPort_ too. The requests are carried out after
// it is released, since task() takes it again.
void Bridge::fromProgram(const std::uint8_t* data, std::size_t size) {
    std::string bytes, reply;
    std::vector<ComPortServer::Request> requests;
    {
        std::lock_guard lock(mutex_);
        if (comPort_)
            comPort_->read(std::string_view(reinterpret_cast<const char*>(data), size), bytes, reply, requests);
        else
            bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    for (const ComPortServer::Request& r : requests) {
        switch (r.kind) {
            case ComPortServer::Request::Line:
                task({.kind = Task::Line, .line = r.line});
                break;
            case ComPortServer::Request::Dtr:
                task({.kind = Task::Dtr, .on = r.on});
                break;
            case ComPortServer::Request::Rts:
                task({.kind = Task::Rts, .on = r.on});
                break;
            case ComPortServer::Request::Break:
                task({.kind = Task::Break, .on = r.on});
                break;
            case ComPortServer::Request::PurgeToDevice:
                task({.kind = Task::PurgeToDevice});
                break;
            case ComPortServer::Request::PurgeFromDevice: {
                std::lock_guard lock(mutex_);
                dropOutput();
                // A receive thread may be waiting for the room this purge has just made.
                room_.notify_all();
                break;
            }
            case ComPortServer::Request::Suspend:
            case ComPortServer::Request::Resume: {
                std::lock_guard lock(mutex_);
                // Suspending stops only the writing: out_ goes on filling up to kBacklog, and then
                // received() waits or drops.
                suspended_ = r.kind == ComPortServer::Request::Suspend;
                break;
            }
        }
    }
    if (!reply.empty()) {  // after a purge, which drops what waited before it
        std::lock_guard lock(mutex_);
        queueForProgram(std::move(reply));
    }
    if (bytes.empty()) return;
    if (options_.ownerSends) {
        // Counted before the task is posted: the owner could otherwise subtract in sentByOwner()
        // first and wrap the unsigned count.
        withOwner_ += bytes.size();
    } else {
        std::lock_guard lock(attachMutex_);
        // Without a successful send no Sent task follows, so the history is not given bytes the
        // link refused.
        if (!link_ || !link_->send(bytes).ok()) return;  // lost between the look and the send
    }
    task({.kind = Task::Sent, .bytes = std::move(bytes)});
}

// outFront_ is how much of the front string is written. If 4,096 bytes of a 10,000-byte string are
// taken, the string stays, outFront_ is 4,096, and the next write begins there.
bool Bridge::flush() {
    std::lock_guard lock(mutex_);
    while (!out_.empty() && !suspended_) {
        const std::string& front = out_.front();
        const char* data = front.data() + outFront_;
        const std::size_t left = front.size() - outFront_;
        const long n = pty_.isOpen() ? pty_.write(data, left) : platform::tcpSendSome(client_, data, left);
        // For the pseudo-terminal any negative result means the program is gone; for a socket only
        // kStreamFailed does, and other results below 1 just end this round.
        if (n == platform::kStreamFailed || (pty_.isOpen() && n < 0)) return false;
        if (n <= 0) break;  // it takes no more now
        outFront_ += static_cast<std::size_t>(n);
        outBytes_ -= static_cast<std::size_t>(n);
        if (outFront_ == front.size()) {
            out_.pop_front();
            outFront_ = 0;
        }
    }
    room_.notify_all();
    return true;
}

void Bridge::peerCame(const std::string& who) {
    {
        std::lock_guard lock(mutex_);
        dropOutput();
        suspended_ = false;
        if (options_.kind == Kind::ComPort) {
            comPort_.emplace(options_.line);
            queueForProgram(comPort_->greeting());
        }
        // Set under the same lock that queued the greeting, so received() cannot put device data
        // ahead of the telnet negotiation.
        connected_ = true;
    }
    who_ = who;
    platform::trace("bridge", name_ + ": " + who + " came");
    note(res::IDS_SHARE_CLIENT_CAME, who);
}

// connected_ is cleared before the notify, so a receiver waiting in received() finds its condition
// met and gives up.
void Bridge::disconnect() {
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
        dropOutput();
        comPort_.reset();
    }
    room_.notify_all();
}

void Bridge::dropOutput() {
    out_.clear();
    outBytes_ = outFront_ = 0;
}

void Bridge::peerGone() {
    disconnect();
    platform::trace("bridge", name_ + ": the program left");
    note(res::IDS_SHARE_CLIENT_LEFT, who_);
}

void Bridge::run(std::stop_token stop) {
    std::vector<platform::Waited> items;
    while (!stop.stop_requested()) {
        const bool reading = maySend();
        bool writing;
        {
            std::lock_guard lock(mutex_);
            writing = outBytes_ > 0 && !suspended_;
        }
        const unsigned want = (reading ? platform::kReadable : 0u) | (writing ? platform::kWritable : 0u);
        items.clear();
        // Nothing here wakes the thread when the link's backlog shrinks, so while reading is held
        // back the loop returns after kHeldBackMs to ask maySend() again.
        int timeout = reading ? -1 : kHeldBackMs;
        if (pty_.isOpen()) {
            // While no program holds it, the master reports the hang-up at once: looked at
            // again after a pause instead.
            if (connected_) items.push_back({pty_.handle(), want});
            timeout = kLookMs;
        } else {
            // serveClient() relies on this order: the listener is item 0, the client, if there is
            // one, item 1.
            items.push_back({listener_, platform::kReadable});
            if (client_ != platform::kNoSocket) items.push_back({client_, want});
        }
        if (!platform::waitAny(items, waker_, timeout)) break;
        if (stop.stop_requested()) break;
        if (pty_.isOpen())
            servePseudoTerminal(!items.empty() && (items[0].got & platform::kHungUp));
        else
            serveClient(items);
    }
}

void Bridge::servePseudoTerminal(bool hungUp) {
    // A line set by a program that held the device only for that (stty) counts too. Speed
    // 0 is a hang-up that a program leaving may ask for, not a line.
    if (const std::optional<platform::SerialSettings> line = pty_.line(); line && line != ptyLine_) {
        // Speed 0 is remembered though no task is made of it. After 9600, 0, 9600 the last step is
        // then a change again, and the owner is asked for 9600 once more.
        ptyLine_ = line;
        if (line->baud != 0) task({.kind = Task::Line, .line = *line});
    }
    const bool open = !hungUp && pty_.peerOpen();
    // Done before the read below, so the program's arrival is noted ahead of its first bytes.
    if (open && !connected_) peerCame(name_);
    if (!open) {
        if (connected_) peerGone();
        return;
    }
    std::uint8_t buffer[kReadSize];
    if (maySend()) {
        const long n = pty_.read(buffer, sizeof buffer);
        // Nothing read is no sign of leaving here; that shows in hungUp, peerOpen() or a failed
        // flush().
        if (n > 0) fromProgram(buffer, static_cast<std::size_t>(n));
    }
    if (!flush()) peerGone();
}

void Bridge::serveClient(const std::vector<platform::Waited>& ready) {
    if (ready[0].got & platform::kReadable) {
        std::string who;
        // Accepted even while a client is being served, since a connection left pending would keep
        // the listener readable and the loop turning.
        const platform::SocketHandle s = platform::tcpAccept(listener_, &who);
        if (s != platform::kNoSocket && client_ == platform::kNoSocket) {
            client_ = s;
            refusedSaid_ = false;
            peerCame(who);
        } else if (s != platform::kNoSocket) {
            // One client at a time: the second learns why (in telnet's words, as text), or
            // is closed at once.
            if (options_.kind == Kind::ComPort) {
                const std::string why = std::string(res::loadString(res::IDS_SHARE_CLIENT_REFUSED)) + "\r\n";
                platform::tcpSendSome(s, why.data(), why.size());
            }
            platform::tcpClose(s);
            platform::trace("bridge", name_ + ": refused " + who);
            if (!refusedSaid_) note(res::IDS_SHARE_CLIENT_REFUSED, who);
            refusedSaid_ = true;
        }
    }
    // A client accepted just above was not among the items waited on, so `ready` has one entry and
    // its reading starts next turn.
    if (client_ == platform::kNoSocket || ready.size() < 2) return;
    bool gone = false;
    // A hang-up is read as well: bytes that still arrive are passed on, and a result of 0 or a
    // failure marks the client as gone.
    if (ready[1].got & (platform::kReadable | platform::kHungUp)) {
        std::uint8_t buffer[kReadSize];
        const long n = platform::tcpReceiveSome(client_, buffer, sizeof buffer);
        if (n > 0)
            fromProgram(buffer, static_cast<std::size_t>(n));
        else if (n != platform::kWouldBlock)
            gone = true;
    }
    if (!gone && !flush()) gone = true;
    if (gone) {
        platform::tcpClose(client_);
        client_ = platform::kNoSocket;
        peerGone();
    }
}

}  // namespace links
