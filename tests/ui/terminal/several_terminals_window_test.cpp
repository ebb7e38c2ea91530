// Several terminals at once, opened by the main window as the program opens them: two
// devices over TCP and a serial port, each in a window of its own beside the main window,
// which stays usable (a rescan included) while all three stream; ending the program with
// them.
#include "terminal_fixture.h"
#include "ui/private_messages.h"
#include "ui/terminal_windows.h"

#ifndef _WIN32
#include <dirent.h>

#include <fstream>
#endif

namespace terminal_tests {

namespace {

#ifndef _WIN32
// The process's threads, but for the toolkit's own pool, whose threads come when it first
// needs them and go when idle, whatever the windows do.
int threadCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            n += name != "Thread (pooled)";
        }
        ::closedir(d);
    }
    return n;
}
#endif

// Lines of a stream that says whose it is, `size` bytes in all.
std::string streamOf(const std::string& who, std::size_t size) {
    std::string s;
    for (std::size_t k = 0; s.size() < size; ++k) s += who + " line " + std::to_string(k) + "\r\n";
    s.resize(size);
    return s;
}

}  // namespace

class SeveralTerminals : public TerminalWindow {
  protected:
    SeveralTerminals() { CVXNL48Dlg::runTerminal = nullptr; }  // the program's own way

    // Two devices answer the search: 127.0.0.1 and 127.0.0.2.
    void SetUp() override {
        TerminalWindow::SetUp();
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01), reply({127, 0, 0, 2}, 0x02)};
    }

    // Runs the main window: the prompt is confirmed, and once both devices are listed the
    // steps run (the last of them ends the window).
    void runMain(CVXNL48Dlg& dlg, std::vector<Step> steps) {
        whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDOK); });
        steps.insert(
            steps.begin(),
            Step{[&dlg] { return dlg.IsWindowVisible() && !dlg.searchRunning() && dlg.deviceList().count() == 2; },
                 [] {}});
        runSteps(std::move(steps));
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        dlg.DoModal();
    }

    // Chooses the device's row alone and presses TCP接続.
    static void connectTcp(CVXNL48Dlg& dlg, int row) {
        for (int i = 0; i < dlg.deviceList().count(); ++i) dlg.deviceList().setSelected(i, i == row);
        click(dlg, res::IDC_CONNECT_TCP);
    }
    static terminalDialog* windowOf(CVXNL48Dlg& dlg, const std::u16string& device) {
        for (terminalDialog* t : dlg.terminals().windows())
            if (t->device() == device) return t;
        return nullptr;
    }
    // Both devices, each in its window (their peers accept on the threads given).
    static void connectBoth(CVXNL48Dlg& dlg, std::thread& acceptFirst, std::thread& acceptSecond, terminalDialog*& t1,
                            terminalDialog*& t2) {
        connectTcp(dlg, 0);
        connectTcp(dlg, 1);
        acceptFirst.join();
        acceptSecond.join();
        t1 = windowOf(dlg, u"127.0.0.1"), t2 = windowOf(dlg, u"127.0.0.2");
    }
    static void send(terminalDialog* t, std::u16string_view text) {
        EditBox(*t, res::IDC_SEND_BOX).setText(text);
        click(*t, res::IDC_SEND);
    }
};

TEST_F(SeveralTerminals, TwoDevicesAndAPortStreamAtOnceEachInItsOwnWindowAndEndWithTheProgram) {
    LoopbackPeer first(links::kTcpPort, 0, 1), second(links::kTcpPort, 0, 2);
    std::thread acceptFirst([&] { first.accept(); }), acceptSecond([&] { second.accept(); });
    const std::size_t size = kFloodBytes / 10;
    const std::string toFirst = streamOf("first", size), toSecond = streamOf("second", size),
                      toPort = streamOf("port", 256 * 1024), more = streamOf("more", size),
                      portMore = streamOf("port more", 32 * 1024);
    std::vector<std::thread> senders;
    TempFile log("vxnl48-several-log");
    chosenPath = log.path();
    terminalDialog *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
    std::vector<CDialog::Rect> tiled;
    int prompts = 0;
    std::uint64_t atLogStart = 0, atEnd = 0;
    bool rescanned = false;
#ifndef _WIN32
    const int threadsBefore = threadCount();
#endif
    {
        CVXNL48Dlg dlg;
        const std::u16string serialName = platform::utf8ToUtf16(device.portName());
        runMain(dlg,
                {
                    {[] { return true; },
                     [&] {
                         // Each connect opens a window and returns at once; the main window stays usable.
                         connectTcp(dlg, 0);
                         connectTcp(dlg, 1);
                         click(dlg, res::IDC_CONNECT_SERIAL);
                         ASSERT_EQ(dlg.terminals().windows().size(), 3u);
                         t1 = windowOf(dlg, u"127.0.0.1"), t2 = windowOf(dlg, u"127.0.0.2"),
                         t3 = windowOf(dlg, serialName);
                         ASSERT_TRUE(t1 && t2 && t3);
                         for (terminalDialog* t : {t1, t2, t3}) EXPECT_TRUE(t->IsWindowVisible());
                         EXPECT_TRUE(t3->linkOpen());
                         EXPECT_FALSE(dlg.IsWaitingOnDialog());
                         EXPECT_TRUE(dlg.IsItemEnabled(res::IDC_RESCAN) && dlg.IsItemEnabled(res::IDC_CONNECT_TCP));
                         acceptFirst.join();
                         acceptSecond.join();
                     }},
                    {[&] { return t3->IsWindowVisible() && t1->linkOpen() && t2->linkOpen(); },
                     [&] {
                         // The TCP windows connect on threads of their own.
                         EXPECT_EQ(t1->GetWindowText(), tcpTitle());
                         EXPECT_EQ(t2->GetWindowText(), ui::text(res::IDS_TITLE_TCP) + u" 127.0.0.2");
                         EXPECT_EQ(t3->GetWindowText(), serialTitle());
                         // 並べて表示 by its key: the main window to the left edge when a terminal
                         // fits beside it, and the terminals tiled over the rest.
                         const CDialog::Rect area = dlg.workArea(), main = dlg.GetWindowRect(),
                                             smallest = t1->smallestWindowSize();
                         CDialog::Rect rest = area;
                         if (area.width - main.width >= smallest.width)
                             rest = {area.x + main.width, area.y, area.width - main.width, area.height};
                         tiled = ui::tiledPlaces(3, rest, smallest);
                         pressKey(dlg, res::IDC_DEVICE_LIST, Key::T, framework::kCtrl);
                     }},
                    {[&] {
                         return t1->GetWindowRect() == tiled[0] && t2->GetWindowRect() == tiled[1] &&
                                t3->GetWindowRect() == tiled[2];
                     },
                     [&] {
                         // The first device again: its window comes forward, no other opens.
                         connectTcp(dlg, 0);
                         EXPECT_EQ(dlg.terminals().windows().size(), 3u);
                     }},
                    {[&] { return framework::testing::isActive(*t1); },
                     [&] {
                         // All three stream while the main window searches again.
                         net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01), reply({127, 0, 0, 2}, 0x02)};
                         senders.emplace_back([&] { first.send(toFirst); });
                         senders.emplace_back([&] { second.send(toSecond); });
                         senders.emplace_back([&] { device.write(toPort); });
                         whenShown(res::IDD_PASSWORD, [&](CDialog& p) {
                             ++prompts;
                             // The prompt holds the main window alone.
                             EXPECT_TRUE(framework::testing::isHeldByModal(dlg));
                             for (terminalDialog* t : {t1, t2, t3}) EXPECT_FALSE(framework::testing::isHeldByModal(*t));
                             // Meanwhile the terminals take input: each sends to its own device.
                             send(t1, u"to the first\r\n");
                             send(t2, u"to the second\r\n");
                             send(t3, u"to the port\r\n");
                             click(p, framework::IDOK);
                         });
                         click(dlg, res::IDC_RESCAN);
                     }},
                    {[&] {
                         return prompts == 1 && !dlg.searchRunning() && t1->receivedHistory().size() == size &&
                                t2->receivedHistory().size() == size && t3->receivedHistory().size() == toPort.size();
                     },
                     [&] {
                         rescanned = dlg.deviceList().count() == 2;
                         EXPECT_TRUE(historyBytes(*t1) == toFirst) << "the first device's bytes, exactly";
                         EXPECT_TRUE(historyBytes(*t2) == toSecond) << "the second device's bytes, exactly";
                         EXPECT_TRUE(historyBytes(*t3) == toPort) << "the port's bytes, exactly";
                         EXPECT_EQ(first.readFor(300), "to the first\r\n");
                         EXPECT_EQ(second.readFor(300), "to the second\r\n");
                         EXPECT_EQ(device.readFor(300), "to the port\r\n");
                         // One window ends; the others go on.
                         click(*t2, res::IDC_DISCONNECT);
                     }},
                    {[&] { return dlg.terminals().windows().size() == 2; },
                     [&] {
                         EXPECT_EQ(windowOf(dlg, u"127.0.0.2"), nullptr);
                         for (auto& s : senders) s.join();
                         senders.clear();
                         // The second device in a new window.
                         second.close();
                         std::thread reaccept([&] { second.accept(); });
                         connectTcp(dlg, 1);
                         reaccept.join();
                         t2 = windowOf(dlg, u"127.0.0.2");
                         ASSERT_NE(t2, nullptr);
                         atLogStart = t1->receivedHistory().size();
                         t1->command(terminalDialog::ID_LOG);
                         EXPECT_TRUE(t1->logging());
                         senders.emplace_back([&] { first.send(more); });
                         senders.emplace_back([&] { second.send(more); });
                         senders.emplace_back([&] { device.write(portMore); });
                     }},
                    {[&] {
                         return t1->receivedHistory().size() > atLogStart + more.size() / 4 &&
                                t2->receivedHistory().size() > more.size() / 4 &&
                                t3->receivedHistory().size() == toPort.size() + portMore.size();
                     },
                     [&] {
                         EXPECT_TRUE(historyBytes(*t3).substr(toPort.size()) == portMore);
                         // The program ends while both devices still stream, the first into a
                         // log.
                         atEnd = t1->receivedHistory().size();
                         click(dlg, framework::IDCANCEL);
                     }},
                });
        EXPECT_TRUE(rescanned);
        EXPECT_TRUE(dlg.terminals().windows().empty()) << "every window ended with the main window";
        EXPECT_FALSE(dlg.IsWindowVisible());
    }
    first.close();  // the sends still under way end
    second.close();
    for (auto& s : senders) s.join();
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    const std::string logged = log.read();
    EXPECT_GE(logged.size(), atEnd - atLogStart) << "the log holds every byte up to the end";
    EXPECT_TRUE(logged == more.substr(0, logged.size())) << "and nothing else";
#ifndef _WIN32
    EXPECT_LE(threadCount(), threadsBefore) << "no thread of the windows is left";
#endif
    EXPECT_TRUE(messages.empty());
}

// Ending the program while a window sends a file or saves its history asks first: 続行
// goes on, 終了 ends. A window that waits on a dialog of its own holds the end and comes
// to the front.
// A connect that nobody answers takes seconds: the window shows at once that it connects,
// the main window and the program go on answering meanwhile, 切断 cancels it, and a connect
// that fails says so (130) and ends its window.
TEST_F(SeveralTerminals, AConnectThatHangsHoldsNothingAndCanBeCancelled) {
    if (!testing_support::makeSilentAddress()) GTEST_SKIP() << "no address that stays silent here";
    net.datagrams[{127, 0, 0, 1}] = {reply({198, 51, 100, 9}, 0x01), reply({127, 0, 0, 1}, 0x02)};
    const std::u16string silent = u"198.51.100.9";
    terminalDialog* t = nullptr;
    bool connectingAtOnce = false, cancelledAtOnce = false;
    std::u16string titleWhileConnecting;
    int turns = 0;
    framework::testing::Watch counter;
    CVXNL48Dlg dlg;
    runMain(dlg, {
                     {[] { return true; },
                      [&] {
                          connectTcp(dlg, 0);  // returns while the connect runs
                          t = windowOf(dlg, silent);
                          ASSERT_NE(t, nullptr);
                          connectingAtOnce = t->IsWindowVisible() && t->connecting();
                          titleWhileConnecting = t->GetWindowText();
                          click(*t, res::IDC_DISCONNECT);
                          cancelledAtOnce = !t->IsWindowVisible();
                      }},
                     {[&] { return dlg.terminals().windows().empty(); },
                      [&] {
                          messages.clear();
                          connectTcp(dlg, 0);
                          counter = framework::testing::every(5, [&turns] { ++turns; });
                      }},
                     {[&] { return dlg.terminals().windows().empty(); },
                      [&] {
                          counter.cancel();
                          click(dlg, framework::IDCANCEL);
                      }},
                 });
    EXPECT_TRUE(connectingAtOnce);
    EXPECT_EQ(titleWhileConnecting, ui::text(res::IDS_TITLE_TCP) + u" " + silent + ui::text(res::IDS_TITLE_CONNECTING));
    EXPECT_TRUE(cancelledAtOnce);
    EXPECT_GT(turns, 50) << "the program went on answering while the connect ran";
    EXPECT_EQ(messages, std::vector<int>{res::IDS_CANNOT_START_CONNECTION});
}

// A device's row double-clicked opens its terminal, the same as its row selected and the
// TCP button; a double click on no row opens nothing.
TEST_F(SeveralTerminals, ADoubleClickOnADevicesRowOpensItsTerminal) {
    LoopbackPeer second(links::kTcpPort, 0, 2);
    std::thread acceptSecond([&] { second.accept(); });
    terminalDialog* opened = nullptr;
    std::size_t afterEmptySpot = 99;
    CVXNL48Dlg dlg;
    runMain(dlg, {
                     {[] { return true; },
                      [&] {
                          using framework::testing::Mouse;
                          const auto [x, y] = framework::testing::rowPoint(dlg, res::IDC_DEVICE_LIST, 1);
                          const int below =
                              y + 2 * (y - framework::testing::rowPoint(dlg, res::IDC_DEVICE_LIST, 0).second);
                          framework::testing::mouse(dlg, res::IDC_DEVICE_LIST, Mouse::DoubleClick, x, below);  // no row
                          framework::testing::mouse(dlg, res::IDC_DEVICE_LIST, Mouse::DoubleClick, x, y);
                      }},
                     {[&] { return !dlg.terminals().windows().empty(); },
                      [&] {
                          afterEmptySpot = dlg.terminals().windows().size();
                          acceptSecond.join();
                          opened = windowOf(dlg, u"127.0.0.2");
                      }},
                     {[&] { return opened && !opened->connecting(); }, [&] { click(dlg, framework::IDCANCEL); }},
                 });
    if (acceptSecond.joinable()) acceptSecond.detach();  // no window came to connect: the test fails
    EXPECT_EQ(afterEmptySpot, 1u) << "one window, for the row clicked";
    EXPECT_NE(opened, nullptr) << "the terminal of the second device";
}

// Every window shows the program's icon: the main window and each terminal.
TEST_F(SeveralTerminals, EveryWindowShowsTheProgramsIcon) {
    LoopbackPeer first(links::kTcpPort, 0, 1);
    std::thread acceptFirst([&] { first.accept(); });
    bool mainShows = false, terminalShows = false;
    CVXNL48Dlg dlg;
    runMain(dlg, {
                     {[] { return true; },
                      [&] {
                          mainShows = framework::testing::showsIcon(dlg);
                          connectTcp(dlg, 0);
                          acceptFirst.join();
                      }},
                     {[&] { return !dlg.terminals().windows().empty(); },
                      [&] {
                          terminalShows = framework::testing::showsIcon(*dlg.terminals().windows().front());
                          click(dlg, framework::IDCANCEL);
                      }},
                 });
    EXPECT_TRUE(mainShows);
    EXPECT_TRUE(terminalShows);
}

// A terminal's messages are its own: a device reset in one window while another is in
// front shows over the window whose link failed.
TEST_F(SeveralTerminals, ATerminalsMessagesAreItsOwnWhicheverWindowIsInFront) {
    LoopbackPeer first(links::kTcpPort, 0, 1), second(links::kTcpPort, 0, 2);
    std::thread acceptFirst([&] { first.accept(); }), acceptSecond([&] { second.accept(); });
    std::vector<std::pair<int, const CDialog*>> shown;
    framework::setMessageBoxCapture([&shown](int id) { shown.emplace_back(id, framework::messageOwner()); });
    terminalDialog *t1 = nullptr, *t2 = nullptr;
    CVXNL48Dlg dlg;
    runMain(dlg, {
                     {[] { return true; },
                      [&] {
                          connectBoth(dlg, acceptFirst, acceptSecond, t1, t2);
                          ASSERT_TRUE(t1 && t2);
                      }},
                     // Reset once the window has its link: a reset while its connect is
                     // still being told (the peer accepts first) is a connect that failed.
                     {[&] { return !t1->connecting() && !t2->connecting(); }, [&] { second.reset(); }},
                     {[&] { return t2->lost(); },
                      [&] {
                          t1->BringToFront();
                          send(t2, u"after the reset");          // by the window's button
                          t2->PostMessage(WM_TERM_SEND_FAILED);  // as the link's thread tells it
                      }},
                     {[&] { return shown.size() == 2; }, [&] { click(dlg, framework::IDCANCEL); }},
                 });
    EXPECT_EQ(shown, (std::vector<std::pair<int, const CDialog*>>(2, {res::IDS_SEND_FAILED, t2})));
}

// One file, two windows: while one window logs into a file, the other can neither log nor
// save into it (before, its start emptied the file and the first window's log was lost).
TEST_F(SeveralTerminals, AFileThatOneWindowWritesIsRefusedToTheOthers) {
    LoopbackPeer first(links::kTcpPort, 0, 1), second(links::kTcpPort, 0, 2);
    std::thread acceptFirst([&] { first.accept(); }), acceptSecond([&] { second.accept(); });
    TempDir dir("vxnl48-shared-file");
    const std::filesystem::path shared = dir.path / "shared.log";
    chosenPath = shared.u16string();
    terminalDialog *t1 = nullptr, *t2 = nullptr;
    bool secondLogged = true, secondSaved = true;
    CVXNL48Dlg dlg;
    runMain(dlg, {
                     {[] { return true; },
                      [&] {
                          connectBoth(dlg, acceptFirst, acceptSecond, t1, t2);
                          ASSERT_TRUE(t1 && t2);
                          t1->command(terminalDialog::ID_LOG);
                          ASSERT_TRUE(t1->logging());
                          first.send("kept in the log\r\n");
                          second.send("the second window's\r\n");
                      }},
                     {[&] { return t1->receivedHistory().size() == 17 && t2->receivedHistory().size() == 21; },
                      [&] {
                          t2->command(terminalDialog::ID_LOG);
                          secondLogged = t2->logging();
                          t2->command(terminalDialog::ID_SAVE);
                          secondSaved = t2->saving();
                          click(dlg, framework::IDCANCEL);
                      }},
                 });
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    EXPECT_FALSE(secondLogged);
    EXPECT_FALSE(secondSaved);
    EXPECT_EQ(messages, std::vector<int>(2, res::IDS_FILE_IN_USE));
    EXPECT_EQ(TempFile::readPath(shared), "kept in the log\r\n");
}

// Enter and Escape would end every terminal with the main window: while one is open, they
// ask first (続行 goes on); the 終了 button does not.
TEST_F(SeveralTerminals, EnterAndEscapeInTheMainWindowAskWhileATerminalIsOpen) {
    LoopbackPeer peer(links::kTcpPort, 0, 1);
    std::thread acceptor([&] { peer.accept(); });
    std::vector<std::u16string> asked;
    std::size_t openAfterEnter = 0, openAfterEscape = 0;
    auto answer = [&asked](int button) {
        whenShown(res::IDD_END_QUESTION, [&asked, button](CDialog& q) {
            asked.push_back(q.GetItemText(res::IDC_END_QUESTION_TEXT));
            click(q, button);
        });
    };
    CVXNL48Dlg dlg;
    runMain(dlg, {
                     {[] { return true; },
                      [&] {
                          connectTcp(dlg, 0);
                          acceptor.join();
                          answer(framework::IDCANCEL);
                          pressKey(dlg, res::IDC_DEVICE_LIST, Key::Return);
                      }},
                     {[&] { return asked.size() == 1; },
                      [&] {
                          openAfterEnter = dlg.IsWindowVisible() ? dlg.terminals().windows().size() : 0;
                          answer(framework::IDCANCEL);
                          pressKey(dlg, res::IDC_DEVICE_LIST, Key::Escape);
                      }},
                     {[&] { return asked.size() == 2; },
                      [&] {
                          openAfterEscape = dlg.IsWindowVisible() ? dlg.terminals().windows().size() : 0;
                          answer(framework::IDOK);
                          pressKey(dlg, res::IDC_DEVICE_LIST, Key::Escape);
                      }},
                 });
    EXPECT_EQ(openAfterEnter, 1u);
    EXPECT_EQ(openAfterEscape, 1u);
    EXPECT_EQ(asked, std::vector<std::u16string>(3, ui::text(res::IDS_END_WITH_TERMINALS)));
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.terminals().windows().empty());
}

TEST_F(SeveralTerminals, EndingTheProgramAsksWhileAFileGoesOutOrASaveRunsAndWaitsForAWindowsDialog) {
    TempFile file("vxnl48-several-file");
    file.makeSparse(std::uintmax_t{100} << 20);
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{ui::FileSender::chooseFile,
                                                             [&](CDialog&) { return file.path(); }};
    // A disk that takes nothing until the test lets it.
    std::atomic<bool> diskFree{false};
    ScopedHook<std::function<void()>> slowDisk{ui::HistorySave::beforePiece, [&] {
                                                   while (!diskFree)
                                                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                               }};
    TempFile saved("vxnl48-several-save");
    chosenPath = saved.path();
    struct Case {
        const char* name;
        int command;
        bool (terminalDialog::*working)() const;
    } cases[] = {
        {"a file send", terminalDialog::ID_SEND_FILE, &terminalDialog::sendingFile},
        {"a save", terminalDialog::ID_SAVE, &terminalDialog::saving},
    };
    for (const Case& c : cases) {
        SetUp();
        diskFree = false;
        LoopbackPeer peer(links::kTcpPort);  // takes the connection, says hello and reads nothing
        std::thread acceptor([&] { peer.accept() && peer.send("hello"); });
        terminalDialog *tcp = nullptr, *serial = nullptr;
        std::vector<int> answers;
        bool heldByTheDialog = false, heldAlone = false, workingMeanwhile = false, workingAfterContinue = false;
        std::size_t windowsAfterContinue = 0;
        CVXNL48Dlg dlg;
        runMain(dlg, {
                         {[] { return true; },
                          [&] {
                              connectTcp(dlg, 0);
                              click(dlg, res::IDC_CONNECT_SERIAL);
                              ASSERT_EQ(dlg.terminals().windows().size(), 2u);
                              tcp = dlg.terminals().windows()[0], serial = dlg.terminals().windows()[1];
                              acceptor.join();
                          }},
                         {[&] { return !tcp->receivedHistory().empty(); }, [&] { tcp->command(c.command); }},
                         {[&] { return (tcp->*c.working)(); },
                          [&] {
                              // The serial window's line settings wait for an answer: the
                              // program does not end, and that dialog comes to the front.
                              whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& settings) {
                                  // It holds its own window alone.
                                  heldAlone = framework::testing::isHeldByModal(*serial) &&
                                              !framework::testing::isHeldByModal(*tcp) &&
                                              !framework::testing::isHeldByModal(dlg);
                                  click(dlg, framework::IDCANCEL);
                                  const bool nothingEnded = dlg.IsWindowVisible() && serial->IsWindowVisible();
                                  CDialog* shown = &settings;
                                  // In front: activation comes through the event queue.
                                  when([shown] { return framework::testing::isActive(*shown); },
                                       [&, shown, nothingEnded] {
                                           heldByTheDialog = nothingEnded;
                                           click(*shown, framework::IDCANCEL);
                                       });
                              });
                              serial->command(terminalDialog::ID_LINE_SETTINGS);
                              // 続行: nothing ends.
                              whenShown(res::IDD_END_QUESTION, [&](CDialog& q) {
                                  answers.push_back(framework::IDCANCEL);
                                  workingMeanwhile = (tcp->*c.working)();
                                  click(q, framework::IDCANCEL);
                              });
                              click(dlg, framework::IDCANCEL);
                              windowsAfterContinue = dlg.terminals().windows().size();
                              workingAfterContinue = (tcp->*c.working)();
                              // 終了: everything ends.
                              whenShown(res::IDD_END_QUESTION, [&](CDialog& q) {
                                  answers.push_back(framework::IDOK);
                                  click(q, framework::IDOK);
                              });
                              click(dlg, framework::IDCANCEL);
                          }},
                     });
        diskFree = true;
        EXPECT_TRUE(heldAlone) << c.name << ": the line settings hold the serial window alone";
        EXPECT_TRUE(heldByTheDialog) << c.name;
        EXPECT_EQ(answers, (std::vector<int>{framework::IDCANCEL, framework::IDOK})) << c.name;
        EXPECT_TRUE(workingMeanwhile) << c.name;
        EXPECT_EQ(windowsAfterContinue, 2u) << c.name;
        EXPECT_TRUE(workingAfterContinue) << c.name;
        EXPECT_FALSE(dlg.IsWindowVisible()) << c.name;
        EXPECT_TRUE(dlg.terminals().windows().empty()) << c.name;
    }
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    EXPECT_TRUE(messages.empty());
}

}  // namespace terminal_tests
