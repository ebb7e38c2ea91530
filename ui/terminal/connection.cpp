#include "ui/terminal/connection.h"

#include "ui/terminal/arrival_budget.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/message_box.h"
#include "link/bridge.h"
#include "link/link_messages.h"
#include "link/open_link.h"
#include "platform/trace.h"
#include "res/strings.h"
#include "ui/line_settings_dialog.h"
#include "ui/private_messages.h"
#include "ui/terminal/terminal_ids.h"

namespace ui {

// The link's threads reach the window through the relay, which the connection empties when
// it closes: a TCP link opened again on a thread of its own may outlast the window.
struct Connection::Relay : links::LinkWindow {
    std::mutex mutex;
    framework::CDialog* window = nullptr;
    std::atomic<bool> receivedPosted{false};  // arrivals are announced once until taken
    std::unique_ptr<links::Link> handedOver;  // a new link, from the thread that opened it
    links::LinkResult result;                 // of that thread's open

    void postReceived() override {
        if (!receivedPosted.exchange(true)) post(WM_TERM_RECEIVED);
    }
    void postSendFailed() override { post(WM_TERM_SEND_FAILED); }
    void postLinkLost(links::LinkLoss) override { post(WM_TERM_LINK_LOST); }
    void post(int message) {
        std::lock_guard lock(mutex);
        if (window) window->PostMessage(message);
    }
};

// What the connection opens, made once from the target.
class Connection::Endpoint {
  public:
    virtual ~Endpoint() = default;
    // Opens the link: the result at once, or none when a thread hands the link over later
    // (WM_TERM_RECONNECTED), as reconnect() does.
    virtual std::optional<links::LinkResult> open(std::unique_ptr<links::Link>& link,
                                                  const std::shared_ptr<Relay>& relay) = 0;
    // Opens again after a loss: the result at once, or none when a thread hands a new link
    // over later (WM_TERM_RECONNECTED).
    virtual std::optional<links::LinkResult> reconnect(const std::shared_ptr<Relay>& relay) = 0;
    // The pause before the next try to reconnect by itself.
    virtual int retryMs() const = 0;
    // As the trace names it.
    virtual std::string name() const = 0;
    virtual bool hasLine() const { return false; }
    // The line of the link when it is open (`link`), if the endpoint has one.
    virtual links::LineLink* line(links::Link* /*link*/) const { return nullptr; }
    // The line settings window, for the open line `open` (none: the line waits).
    virtual void changeLine(framework::CDialog&, links::LineLink* /*open*/) {}
    virtual bool setLine(links::LineLink&, const platform::SerialSettings&) { return false; }
    // The outputs the window asked for, set whenever the line opens or changes.
    virtual platform::ModemOutputs* outputs() { return nullptr; }
    // A link has just opened (a line chosen before goes to it).
    virtual void opened(links::Link&) {}
};

namespace {

// A TCP device, or an address the user gave: the first connect and every reconnection
// connect a new link on a thread of its own and hand it over, so that the window keeps
// answering while a connect takes seconds. Over RFC 2217 the link has the remote port's
// line: the line chosen in the window goes to every link that opens.
class TcpEndpoint final : public Connection::Endpoint {
  public:
    explicit TcpEndpoint(links::Endpoint target) : target_(std::move(target)) {}

    std::optional<links::LinkResult> open(std::unique_ptr<links::Link>&,
                                          const std::shared_ptr<Connection::Relay>& relay) override {
        return reconnect(relay);
    }

    std::optional<links::LinkResult> reconnect(const std::shared_ptr<Connection::Relay>& relay) override {
        std::thread([relay, target = target_] {
            auto [link, result] = links::openLink(target, *relay);
            if (Connection::handOverDelay.count() > 0) std::this_thread::sleep_for(Connection::handOverDelay);
            std::lock_guard lock(relay->mutex);
            if (!relay->window) return;  // the window has gone: the link goes with this thread
            relay->result = result;
            if (result.ok()) relay->handedOver = std::move(link);
            relay->window->PostMessage(WM_TERM_RECONNECTED);
        }).detach();
        return std::nullopt;
    }

    int retryMs() const override { return 2000; }
    std::string name() const override { return links::endpointName(target_); }

    bool hasLine() const override {
        const auto* net = std::get_if<links::NetworkAddress>(&target_);
        return net && net->telnet == links::Telnet::ComPort;
    }
    links::LineLink* line(links::Link* link) const override { return hasLine() && link ? link->line() : nullptr; }
    platform::ModemOutputs* outputs() override { return hasLine() ? &outputs_ : nullptr; }
    void changeLine(framework::CDialog& parent, links::LineLink* open) override {
        lineSettingsDialog dialog(&parent);
        dialog.settings = open && open->lineHeld() ? *open->lineHeld() : chosen_.value_or(platform::SerialSettings{});
        if (dialog.DoModal() != framework::IDOK) return;
        chosen_ = dialog.settings;
        if (open) setLine(*open, dialog.settings);
    }
    bool setLine(links::LineLink& open, const platform::SerialSettings& line) override {
        chosen_ = line;
        return open.configure(line);
    }
    void opened(links::Link& link) override {
        links::LineLink* open = line(&link);
        if (!open) return;
        if (chosen_) open->configure(*chosen_);
        open->setOutputs(outputs_);
    }

  private:
    links::Endpoint target_;
    std::optional<platform::SerialSettings> chosen_;  // once the user chose one
    platform::ModemOutputs outputs_;
};

// A serial port: a reconnection opens the same link's port again at once (a missing port
// fails at once). The port opens with the line chosen last, in this window or before it;
// a line the port refuses is said once, the port then opens with the last line that
// worked, and the choice returns to it.
class SerialEndpoint final : public Connection::Endpoint {
  public:
    explicit SerialEndpoint(SerialTarget target) : target_(std::move(target)) {}

    std::optional<links::LinkResult> open(std::unique_ptr<links::Link>& link,
                                          const std::shared_ptr<Connection::Relay>& relay) override {
        auto opened = links::openLink(links::SerialPortLine{target_.port, target_.deviceDir, *target_.line}, *relay);
        serial_ = opened.link.get();
        link = std::move(opened.link);
        return lineTaken(opened.result);
    }

    std::optional<links::LinkResult> reconnect(const std::shared_ptr<Connection::Relay>&) override {
        return lineTaken(serial_->openSerialLink(target_.port, target_.deviceDir, *target_.line));
    }

    int retryMs() const override { return 1000; }  // until the port is back
    std::string name() const override {
        return links::endpointName(links::SerialPortLine{target_.port, target_.deviceDir, *target_.line});
    }

    bool hasLine() const override { return true; }
    links::LineLink* line(links::Link*) const override { return serial_; }
    platform::ModemOutputs* outputs() override { return &outputs_; }

    // A new line applies to the open port at once; one the port refuses leaves the port,
    // and the choice, as they were. While the port is away, the new line waits for its
    // return.
    void changeLine(framework::CDialog& parent, links::LineLink* open) override {
        platform::SerialSettings& chosen = *target_.line;
        lineSettingsDialog dialog(&parent);
        dialog.settings = chosen;
        if (dialog.DoModal() != framework::IDOK || dialog.settings == chosen) return;
        if (open && !setLine(*open, dialog.settings)) {
            framework::AfxMessageBox(res::IDS_LINE_REFUSED);
            return;
        }
        chosen = dialog.settings;
    }

    // The open port's line; one it refuses leaves the port, and the choice, as they were.
    bool setLine(links::LineLink&, const platform::SerialSettings& line) override {
        if (!serial_->configure(line)) return false;
        *target_.line = *target_.lineThatWorked = line;
        setOutputs();  // a new line drops RTS
        return true;
    }

  private:
    // After the port opened with the line chosen (or did not): a line refused is said once
    // and the port opens with the last line that worked.
    links::LinkResult lineTaken(links::LinkResult opened) {
        platform::SerialSettings& chosen = *target_.line;
        platform::SerialSettings& worked = *target_.lineThatWorked;
        if (opened.status == links::LinkStatus::PortSetupFailed && chosen != worked) {
            links::traceLinkResult("link", name(), opened);
            framework::AfxMessageBox(res::IDS_LINE_REFUSED);
            chosen = worked;
            opened = serial_->openSerialLink(target_.port, target_.deviceDir, chosen);
        }
        if (opened.ok()) {
            worked = chosen;
            setOutputs();
        }
        return opened;
    }

    // RTS is left to the flow control that drives it.
    void setOutputs() {
        platform::ModemOutputs o = outputs_;
        if (target_.line->flow == platform::FlowControl::RtsCts) o.rts.reset();
        serial_->setOutputs(o);
    }

    SerialTarget target_;
    links::SerialLink* serial_ = nullptr;  // the link, once made
    platform::ModemOutputs outputs_;       // as the window asked for them
};

struct MakeEndpoint {
    std::unique_ptr<Connection::Endpoint> operator()(const TcpTarget& t) const {
        return std::make_unique<TcpEndpoint>(links::TcpAddress{t.address, t.port});
    }
    std::unique_ptr<Connection::Endpoint> operator()(const NetworkTarget& t) const {
        return std::make_unique<TcpEndpoint>(links::NetworkAddress{t.host, t.port, t.telnet});
    }
    std::unique_ptr<Connection::Endpoint> operator()(const SerialTarget& t) const {
        return std::make_unique<SerialEndpoint>(t);
    }
};

}  // namespace

Connection::Connection(framework::CDialog& window, Events& events)
    : window_(window), events_(events), relay_(std::make_shared<Relay>()) {
    relay_->window = &window;
}

Connection::~Connection() { close(); }

std::optional<links::LinkResult> Connection::open(const LinkTarget& target) {
    endpoint_ = std::visit(MakeEndpoint{}, target);
    const std::optional<links::LinkResult> opened = endpoint_->open(link_, relay_);
    if (!opened) {
        state_ = State::Connecting;  // WM_TERM_RECONNECTED tells the end
    } else if (opened->ok()) {
        state_ = State::Open;
        link_->setPacing(pacing_);
        linkChanged();
    } else {
        link_.reset();
    }
    return opened;
}

void Connection::close() {
    window_.KillTimer(kReconnectTimer);
    if (endpoint_ && state_ != State::Closed) platform::trace("link", endpoint_->name() + ": closed");
    std::unique_ptr<links::Link> handedOver;  // closed outside the lock its threads take
    {
        // A link still opening finds no window, and a link handed over meanwhile is closed.
        std::lock_guard lock(relay_->mutex);
        relay_->window = nullptr;
        handedOver = std::move(relay_->handedOver);
    }
    handedOver.reset();
    if (bridge_) bridge_->attach(nullptr);
    if (link_) link_->close();
    state_ = State::Closed;
}

void Connection::serve(std::shared_ptr<links::Bridge> bridge) {
    if (bridge_) bridge_->attach(nullptr);
    if (link_) link_->setTap(bridge);
    bridge_ = std::move(bridge);
    if (bridge_ && link_) bridge_->attach(link_.get());
}

void Connection::linkChanged() {
    if (link_ && endpoint_) endpoint_->opened(*link_);
    if (!bridge_ || !link_) return;
    link_->setTap(bridge_);
    bridge_->attach(link_.get());
}

void Connection::takeArrivals() {
    window_.KillTimer(kTakeTimer);
    relay_->receivedPosted = false;
    if (!link_) return;
    const auto start = std::chrono::steady_clock::now();
    const bool streaming = start - lastTake_ < kStreamGap;
    // At least one chunk a turn; more while this window's time and the share of all
    // windows last.
    const auto budget = std::min(longestTake, ArrivalBudget::left());
    bool took = false, more = false;
    for (std::size_t n; (n = link_->take(taken_, kTakeBytes)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) events_.received(taken_[i].bytes, taken_[i].arrived);
        took = true;
        if (std::chrono::steady_clock::now() - start > budget) {
            more = true;  // the rest in a later turn
            break;
        }
    }
    ArrivalBudget::spentSince(start, &window_);
    if (!took) return;
    lastTake_ = start;
    // In a stream the link does not announce arrivals; the timer comes for them.
    if ((streaming || more) && !relay_->receivedPosted.exchange(true)) window_.SetTimer(kTakeTimer, kStreamTakeMs);
}

void Connection::linkLost() {
    if (state_ != State::Open) return;
    state_ = State::Lost;
    // What the link received before it was lost comes before the moment.
    std::string chunk;
    std::int64_t arrived = 0;
    while (link_->take(chunk, &arrived)) {
        events_.received(chunk, arrived);
        chunk.clear();
    }
    platform::trace("link", endpoint_->name() + ": lost");
    events_.linkLost();
    if (autoReconnect_) window_.SetTimer(kReconnectTimer, endpoint_->retryMs());
}

void Connection::reconnect(Cause cause) {
    window_.KillTimer(kReconnectTimer);
    if (state_ != State::Lost) return;  // open, closed, or one under way
    state_ = State::Reconnecting;
    cause_ = cause;
    platform::trace("reconnect", endpoint_->name() + (cause == Cause::ByUser ? ": asked by the user" : ": by itself"));
    if (const auto result = endpoint_->reconnect(relay_)) finishReconnect(*result, nullptr);
}

void Connection::reconnectedOnThread() {
    std::unique_ptr<links::Link> link;
    links::LinkResult result;
    {
        std::lock_guard lock(relay_->mutex);
        link = std::move(relay_->handedOver);
        result = relay_->result;
    }
    if (state_ == State::Reconnecting) {
        finishReconnect(result, std::move(link));
    } else if (state_ == State::Connecting) {
        if (!result.ok()) {
            state_ = State::Closed;
            events_.opened(result);
            return;
        }
        link_ = std::move(link);
        link_->setPacing(pacing_);
        linkChanged();
        state_ = State::Open;
        events_.opened(result);
        takeArrivals();  // what came before the link was handed over
        if (!link_->isOpen()) linkLost();
    }
}

void Connection::finishReconnect(const links::LinkResult& result, std::unique_ptr<links::Link> newLink) {
    links::traceLinkResult("reconnect", endpoint_->name(), result);
    if (!result.ok()) {
        state_ = State::Lost;
        if (cause_ == Cause::ByUser) framework::AfxMessageBox(linkMessage(result), linkMessageText(result));
        if (autoReconnect_) window_.SetTimer(kReconnectTimer, endpoint_->retryMs());
        return;
    }
    if (newLink) {
        if (bridge_) bridge_->attach(nullptr);
        link_->close();
        link_ = std::move(newLink);
        link_->setPacing(pacing_);
        linkChanged();
    }
    state_ = State::Open;
    events_.reconnected();
    takeArrivals();  // what came before the new link was handed over
    // A new link lost before it was handed over told a connection still reconnecting: its
    // loss is taken here.
    if (!link_->isOpen()) linkLost();
}

void Connection::setAutoReconnect(bool on) {
    autoReconnect_ = on;
    if (on)
        reconnect(Cause::ByItself);  // when lost
    else
        window_.KillTimer(kReconnectTimer);
}

bool Connection::hasLine() const { return endpoint_ && endpoint_->hasLine(); }

links::LineLink* Connection::openLine() const { return endpoint_ && isOpen() ? endpoint_->line(link_.get()) : nullptr; }

std::optional<platform::SerialSettings> Connection::lineHeld() const {
    links::LineLink* line = openLine();
    return line ? line->lineHeld() : std::nullopt;
}

void Connection::changeLine() {
    if (hasLine()) endpoint_->changeLine(window_, openLine());
}

std::optional<unsigned> Connection::modemLines() const {
    links::LineLink* line = openLine();
    return line ? line->modemLines() : std::nullopt;
}

platform::ModemOutputs Connection::outputs() const {
    platform::ModemOutputs* asked = endpoint_ ? endpoint_->outputs() : nullptr;
    return asked ? *asked : platform::ModemOutputs{};
}

bool Connection::setOutput(platform::ModemLine line, bool on) {
    links::LineLink* open = openLine();
    if (!open || !open->setModemLine(line, on)) return false;
    platform::ModemOutputs& asked = *endpoint_->outputs();
    (line == platform::kDtr ? asked.dtr : asked.rts) = on;
    return true;
}

bool Connection::setBreak(bool on) {
    links::LineLink* line = openLine();
    return line && line->setBreak(on);
}

bool Connection::setLine(const platform::SerialSettings& line) {
    links::LineLink* open = openLine();
    return open && endpoint_->setLine(*open, line);
}

bool Connection::rtsIsFlowControls() const {
    const std::optional<platform::SerialSettings> line = lineHeld();
    return line && line->flow == platform::FlowControl::RtsCts;
}

}  // namespace ui
