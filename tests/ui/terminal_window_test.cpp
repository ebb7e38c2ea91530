// The real terminal window, offscreen, opened from the main window's connect buttons,
// against a TCP peer on loopback and a device on a pseudo-terminal. Runs in a network
// namespace of its own (see CMakeLists).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "discovery/scripted_network.h"
#include "framework/message_box.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link_fixtures.h"
#include "modal_driver.h"
#include "res/strings.h"
#include "ui/main_dialog.h"
#include "ui/terminal_dialog.h"

using testing_support::LoopbackPeer;
using testing_support::PtyDevice;
using testing_support::reply;
using testing_support::ScriptedNetwork;
using testing_support::when;
using testing_support::whenShown;

namespace {

void click(QWidget* dialog, int id) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(framework::controlName(id)), Qt::LeftButton);
}
QPlainTextEdit* box(QWidget* terminal, int id) {
    return terminal->findChild<QPlainTextEdit*>(framework::controlName(id));
}

// Echoes everything a connection sends, and records it.
struct EchoPeer {
    explicit EchoPeer(int bufferBytes = 0) : peer(links::kTcpPort, bufferBytes) {}
    LoopbackPeer peer;
    std::string received;
    std::thread thread;
    std::atomic<bool> closeNow{false};
    void start() {
        thread = std::thread([this] {
            if (peer.accept() < 0) return;
            while (!closeNow) {
                const std::string got = peer.readFor(50);
                received += got;
                if (!got.empty()) peer.send(got);
            }
            peer.close();
        });
    }
    // Ends the peer; what it received may be read from then on.
    void finish() {
        closeNow = true;
        if (thread.joinable()) thread.join();
    }
    ~EchoPeer() { finish(); }
};

class TerminalWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(std::system("ip link set lo up"), 0); }
    void SetUp() override {
        net.table = {{{127, 0, 0, 1}, true, "lo"}};
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
        CVXNL48Dlg::searchNetwork = &net;
        CVXNL48Dlg::serialPortNames = [this] {
            return std::vector<std::string>{device.portName()};
        };
        terminalDialog::serialDeviceDir = "/dev/pts";
        framework::setMessageBoxCapture([this](int id) { messages.push_back(id); });
    }
    void TearDown() override {
        CVXNL48Dlg::searchNetwork = nullptr;
        framework::setMessageBoxCapture(nullptr);
    }

    // Opens the main window, confirms the prompt, selects the first row, presses the
    // connect button, and hands the terminal window to `inTerminal`. Returns after the
    // main window has ended.
    void runTerminal(int connectButton, std::function<void(QWidget*)> inTerminal) {
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
        CVXNL48Dlg dlg;
        whenShown(QStringLiteral("dialog132"), [](QWidget* p) { click(p, 1); });
        bool sequenceDone = false;
        when(
            [&] {
                return dlg.isVisible() && !dlg.searchRunning() &&
                       dlg.deviceList->topLevelItemCount() > 0;
            },
            [&] {
                sequenceDone = true;
                dlg.deviceList->topLevelItem(0)->setSelected(true);
                terminalWatch = whenShown(QStringLiteral("dialog138"), [&](QWidget* t) {
                    terminalShown = true;
                    inTerminal(t);
                });
                click(&dlg, connectButton);  // returns when the terminal has ended
                dlg.EndDialog(framework::IDCANCEL);
            });
        const auto watchdog = testing_support::modalWatchdog();
        dlg.DoModal();
        delete terminalWatch;  // a terminal that never showed leaves its watch behind
        EXPECT_TRUE(sequenceDone);
    }

    ScriptedNetwork net;
    PtyDevice device;
    std::vector<int> messages;
    bool terminalShown = false;
    QPointer<QTimer> terminalWatch;
};

// Types text into a box as the keyboard would, Return included.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::keyClick(w, ch.toLatin1());
    }
}

}  // namespace

TEST_F(TerminalWindow, TcpTypedTextReachesTheDeviceAndTheReplyShows) {
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        EXPECT_EQ(t->windowTitle(), QString::fromUtf8(res::loadString(res::IDS_TITLE_TCP)));
        EXPECT_FALSE(box(t, res::IDC_SEND_BOX)->testAttribute(Qt::WA_InputMethodEnabled));
        click(t, res::IDC_SEND);  // an empty send box sends nothing
        type(box(t, res::IDC_SEND_BOX), "abc\nde");
        click(t, res::IDC_SEND);
        EXPECT_TRUE(box(t, res::IDC_SEND_BOX)->toPlainText().isEmpty());
        when([t] { return box(t, res::IDC_RECEIVE_BOX)->toPlainText() == "abc\nde"; },
             [t, &peer] {
                 EXPECT_EQ(static_cast<terminalDialog*>(t)->receiveText, "abc\r\nde");
                 EXPECT_EQ(box(t, res::IDC_RECEIVE_BOX)->textCursor().position(),
                           6);  // the caret at the end
                 click(t, res::IDC_CLEAR_RECEIVED);
                 EXPECT_TRUE(box(t, res::IDC_RECEIVE_BOX)->toPlainText().isEmpty());
                 peer.peer.send("x");  // the next chunk starts a new text
                 when([t] { return !box(t, res::IDC_RECEIVE_BOX)->toPlainText().isEmpty(); },
                      [t] {
                          EXPECT_EQ(box(t, res::IDC_RECEIVE_BOX)->toPlainText(), "x");
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
    peer.finish();
    EXPECT_EQ(peer.received, "abc\r\nde");
    EXPECT_FALSE(links::tcpLinkOpen());
    EXPECT_TRUE(messages.empty());
}

TEST_F(TerminalWindow, SerialTypedTextReachesTheDeviceAndTheReplyShows) {
    std::atomic<bool> stop{false};
    std::string atDevice;
    std::thread echo([&] {
        while (!stop) {
            const std::string got = device.readFor(50);
            atDevice += got;
            if (!got.empty()) device.write(got);
        }
    });
    runTerminal(res::IDC_CONNECT_SERIAL, [&](QWidget* t) {
        EXPECT_EQ(t->windowTitle(), QString::fromUtf8(res::loadString(res::IDS_TITLE_SERIAL)));
        type(box(t, res::IDC_SEND_BOX), "hi");
        click(t, res::IDC_SEND);
        when([t] { return box(t, res::IDC_RECEIVE_BOX)->toPlainText() == "hi"; },
             [t] { click(t, res::IDC_DISCONNECT); });
    });
    stop = true;
    echo.join();
    EXPECT_EQ(atDevice, "hi");
    EXPECT_FALSE(links::serialLinkOpen());
}

TEST_F(TerminalWindow, LinksThatCannotOpenShowTheirMessageAndNoWindow) {
    runTerminal(res::IDC_CONNECT_TCP, [](QWidget*) {});  // nobody listens on port 5000
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(messages, std::vector<int>{res::IDS_CANNOT_START_CONNECTION});

    messages.clear();
    CVXNL48Dlg::serialPortNames = [] { return std::vector<std::string>{"no-such-port"}; };
    runTerminal(res::IDC_CONNECT_SERIAL, [](QWidget*) {});
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(messages, std::vector<int>{res::IDS_COM_OPEN_FAILED});
}

TEST_F(TerminalWindow, DeviceClosingLeavesTheWindowOpenAndLaterSendsShow157) {
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        peer.closeNow = true;
        when([] { return !links::tcpLinkOpen(); },
             [t] {
                 type(box(t, res::IDC_SEND_BOX), "late");
                 click(t, res::IDC_SEND);
                 EXPECT_TRUE(box(t, res::IDC_SEND_BOX)->toPlainText().isEmpty());
                 QTest::keyClick(t, Qt::Key_Escape);
             });
    });
    EXPECT_EQ(messages, std::vector<int>{res::IDS_SEND_FAILED});
}

TEST_F(TerminalWindow, EnterInTheReceiveBoxAndEscapeEndTheWindowAndCloseTheLink) {
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        terminalShown = false;
        EchoPeer peer;
        peer.start();
        runTerminal(res::IDC_CONNECT_TCP, [key](QWidget* t) {
            box(t, res::IDC_RECEIVE_BOX)->setFocus();
            QTest::keyClick(box(t, res::IDC_RECEIVE_BOX), static_cast<Qt::Key>(key));
        });
        EXPECT_TRUE(terminalShown);
        EXPECT_FALSE(links::tcpLinkOpen()) << key;
    }
}

TEST_F(TerminalWindow, ClosingInTheMiddleOfAStreamEndsPromptlyAndClosesTheLink) {
    LoopbackPeer peer(links::kTcpPort);
    std::atomic<bool> streaming{true};
    std::thread sender([&] {
        if (peer.accept() < 0) return;
        const std::string block(65536, 'z');
        while (streaming && ::send(peer.fd(), block.data(), block.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    std::chrono::steady_clock::time_point closedAt;
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        when([t] { return box(t, res::IDC_RECEIVE_BOX)->document()->characterCount() > 100000; },
             [&, t] {
                 closedAt = std::chrono::steady_clock::now();
                 QTest::keyClick(t, Qt::Key_Escape);
             });
    });
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(1));
    EXPECT_FALSE(links::tcpLinkOpen());
    streaming = false;
    sender.join();
}

TEST_F(TerminalWindow, ALargePasteToAnEchoingDeviceComesBackWholeWhileTheWindowAnswers) {
    EchoPeer peer(8192);  // small buffers: the stream backs up at once
    peer.start();
    QString paste;
    for (int i = 0; paste.size() < (4 << 20); ++i)
        paste += QStringLiteral("%1 the quick brown fox jumps over the lazy dog\n").arg(i, 8);
    int ticksDuringTransfer = 0;
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        box(t, res::IDC_SEND_BOX)->setPlainText(paste);
        click(t, res::IDC_SEND);  // returns before the device has taken the text
        EXPECT_TRUE(box(t, res::IDC_SEND_BOX)->toPlainText().isEmpty());
        auto* ticker = new QTimer(t);
        QObject::connect(ticker, &QTimer::timeout, [&] { ++ticksDuringTransfer; });
        ticker->start(10);
        when(
            [t, &paste] {
                return box(t, res::IDC_RECEIVE_BOX)->document()->characterCount() > paste.size();
            },
            [t] { click(t, res::IDC_DISCONNECT); });
    });
    EXPECT_GT(ticksDuringTransfer, 0) << "the window did not answer during the transfer";
    EXPECT_TRUE(messages.empty());
    peer.finish();
    QString sent = paste;
    EXPECT_EQ(QString::fromLatin1(peer.received),
              sent.replace(QLatin1String("\n"), QLatin1String("\r\n")));
}

TEST_F(TerminalWindow, DisconnectEndsTheWindowAtOnceWhileADeviceNeverReads) {
    LoopbackPeer peer(links::kTcpPort, 8192);
    std::thread acceptor([&] { peer.accept(); });
    std::chrono::steady_clock::time_point pressedAt;
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        box(t, res::IDC_SEND_BOX)->setPlainText(QString(4 << 20, QLatin1Char('n')));
        click(t, res::IDC_SEND);
        QTimer::singleShot(200, t, [&, t] {
            pressedAt = std::chrono::steady_clock::now();
            click(t, res::IDC_DISCONNECT);
        });
    });
    EXPECT_LT(std::chrono::steady_clock::now() - pressedAt, std::chrono::seconds(1));
    EXPECT_FALSE(links::tcpLinkOpen());
    EXPECT_TRUE(messages.empty()) << "a disconnect is no failed send";
    acceptor.join();
}

TEST_F(TerminalWindow, ZeroBytesAreDroppedAndEveryOtherByteShows) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        acceptor.join();
        peer.send(std::string("ab\0cd\0\0ef", 10));
        when([t] { return box(t, res::IDC_RECEIVE_BOX)->toPlainText() == "abcdef"; },
             [&, t] {
                 QTextCursor start(box(t, res::IDC_RECEIVE_BOX)->document());
                 box(t, res::IDC_RECEIVE_BOX)
                     ->setTextCursor(start);       // the user put the caret at the start
                 peer.send(std::string(3, '\0'));  // a chunk that adds nothing
                 when([t] { return box(t, res::IDC_RECEIVE_BOX)->textCursor().position() == 6; },
                      [t] {
                          EXPECT_EQ(box(t, res::IDC_RECEIVE_BOX)->toPlainText(), "abcdef");
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}

TEST_F(TerminalWindow, ALongLineWithoutBreaksIsShownInPiecesAndKeptWhole) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::string line;
    for (int i = 0; line.size() < 5000; ++i) line += std::to_string(i) + " ";
    runTerminal(res::IDC_CONNECT_TCP, [&](QWidget* t) {
        acceptor.join();
        peer.send(line.substr(0, 1000));
        peer.send(line.substr(1000));
        auto* terminal = static_cast<terminalDialog*>(t);
        when([terminal, &line] { return terminal->receiveText.size() == qsizetype(line.size()); },
             [&, t, terminal] {
                 EXPECT_EQ(terminal->receiveText.toStdString(), line);
                 when([t] { return !box(t, res::IDC_RECEIVE_BOX)->toPlainText().isEmpty(); },
                      [&, t] {
                          const QStringList shown =
                              box(t, res::IDC_RECEIVE_BOX)->toPlainText().split('\n');
                          EXPECT_EQ(shown.join(QString()).toStdString(), line);
                          for (const QString& piece : shown) EXPECT_LE(piece.size(), 1024);
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}
