// The terminal's file send through the window: a whole file over each link, a cancel, a
// device that does not read, a file that shrinks.
#include "terminal_fixture.h"

namespace terminal_tests {

class TerminalFileSend : public TerminalWindow {};

#ifdef _WIN32
constexpr std::size_t kFileBytes = 1 << 20;  // Wine's serial pair is slower
// The device side under Wine is a second port, joined to the program's by a relay that
// moves 4 KiB at a time: read at 115200 baud, the pair stops taking bytes for longer than
// a write may wait (500 ms). A device that reads 4 KiB each 100 ms keeps it moving.
constexpr std::size_t kSlowRead = 4096;
// What may still reach the device after a cancel: what the program had put on its line
// and the relay and the second port hold.
constexpr std::size_t kAfterCancel = 96 * 1024;
#else
constexpr std::size_t kAfterCancel = 16 * 1024;  // what the device's own side holds
constexpr std::size_t kFileBytes = 10 << 20;
constexpr std::size_t kSlowRead = 1152;
#endif

// A file over the serial line: it arrives whole at a device that reads as fast as it can,
// and a smaller one at a device that reads at 115200 baud; one going to that device is
// cancelled within a piece (the port's own buffer dropped too), and the line then carries
// what is typed. What cannot be a file
// to send, and typing while a file goes out, each give their message.
TEST_F(TerminalFileSend, AFileGoesOutWholeOverTheSerialLineAndACancelStopsIt) {
    const std::string content = binaryWithoutLineBreaks(kFileBytes);
    const std::string small = content.substr(kFileBytes / 2, 24 * 1024);  // 2 s at 115200 baud
    TempFile file("vxnl48-send"), smallFile("vxnl48-send-small"), missing("vxnl48-missing");
    file.write(content);
    smallFile.write(small);
    std::u16string toChoose = file.path();
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{ui::FileSender::chooseFile,
                                                             [&](CDialog&) { return toChoose; }};
    std::atomic<bool> slow{false}, stop{false};
    std::mutex mutex;
    std::string atDevice;
    std::thread reader([&] {
        while (!stop) {
            // Fast: whatever waits. Slow: 1152 bytes each 100 ms, as 115200 baud brings them.
            const std::string got = slow ? device.readSome(kSlowRead, 100) : device.readSome(1 << 16, 50);
            {
                std::lock_guard lock(mutex);
                atDevice += got;
            }
            if (slow && !got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto atDeviceNow = [&] {
        std::lock_guard lock(mutex);
        return atDevice;
    };
    std::u16string titleWhileSending;
    std::size_t atCancel = 0, pendingAfterCancel = 1;
    bool sendingAfterCancel = true, stripWhileSending = false, stripAfterCancel = true;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_SEND_FILE);
        titleWhileSending = t.GetWindowText();
        EXPECT_TRUE(terminal(t).sendingFile());
        EditBox(t, res::IDC_SEND_BOX).setText(u"typed meanwhile");
        click(t, res::IDC_SEND);  // refused while the file goes out; the text stays
        EXPECT_EQ(toSend(t), u"typed meanwhile");
        when([&] { return !terminal(t).sendingFile() && atDeviceNow().size() >= content.size(); },
             [&] {
                 EXPECT_EQ(t.GetWindowText(), serialTitle());
                 {
                     std::lock_guard lock(mutex);
                     EXPECT_TRUE(atDevice == content) << "the file arrived whole (" << atDevice.size() << " bytes)";
                     atDevice.clear();
                 }
                 slow = true;
                 toChoose = smallFile.path();
                 t.command(terminalDialog::ID_SEND_FILE);
                 when([&] { return !terminal(t).sendingFile() && atDeviceNow().size() >= small.size(); },
                      [&] {
                          {
                              std::lock_guard lock(mutex);
                              EXPECT_TRUE(atDevice == small)
                                  << "the file arrived whole at 115200 baud (" << atDevice.size() << " bytes)";
                              atDevice.clear();
                          }
                          toChoose = file.path();
                          t.command(terminalDialog::ID_SEND_FILE);
                          when([&] { return atDeviceNow().size() >= 8 * 1152; },
                               [&] {
                                   stripWhileSending = t.IsItemVisible(res::IDC_TRANSFER_TEXT);
                                   click(t, res::IDC_TRANSFER_CANCEL);  // the strip's 中止
                                   stripAfterCancel = t.IsItemVisible(res::IDC_TRANSFER_TEXT);
                                   atCancel = atDeviceNow().size();
                                   sendingAfterCancel = terminal(t).sendingFile();
                                   pendingAfterCancel = terminal(t).sendPending();
                                   EditBox(t, res::IDC_SEND_BOX).setText(u"\r\nafter");
                                   click(t, res::IDC_SEND);
                                   when([&] { return atDeviceNow().find("after") != std::string::npos; },
                                        [&] {
                                            // Neither a folder nor a file that is not there can be
                                            // sent.
                                            toChoose = missing.path();
                                            t.command(terminalDialog::ID_SEND_FILE);
                                            toChoose = std::filesystem::temp_directory_path().u16string();
                                            t.command(terminalDialog::ID_SEND_FILE);
                                            click(t, res::IDC_DISCONNECT);
                                        });
                               });
                      });
             });
    });
    stop = true;
    reader.join();
    EXPECT_EQ(titleWhileSending.rfind(serialTitle() + ui::text(res::IDS_TITLE_SENDING_FILE), 0), 0u)
        << platform::utf16ToUtf8(titleWhileSending);
    EXPECT_FALSE(sendingAfterCancel);
    EXPECT_TRUE(stripWhileSending);
    EXPECT_FALSE(stripAfterCancel);
    EXPECT_LE(pendingAfterCancel, 1152u) << "at most the piece being written";
    const std::size_t beforeAfter = atDevice.find("\r\nafter");
    ASSERT_NE(beforeAfter, std::string::npos)
        << atDevice.size() << " bytes at the device; messages: " << ::testing::PrintToString(messages);
    EXPECT_TRUE(atDevice.compare(0, beforeAfter, content, 0, beforeAfter) == 0) << "what went out is the file's start";
    std::printf("a cancel at %zu bytes: %zu more reached the device\n", atCancel, beforeAfter - atCancel);
    EXPECT_LT(beforeAfter - atCancel, kAfterCancel) << "the cancel stopped the file within its pieces";
    EXPECT_EQ(messages,
              (std::vector<int>{res::IDS_FILE_SENDING, res::IDS_FILE_OPEN_FAILED, res::IDS_FILE_OPEN_FAILED}));
}

// A file of 100 MB to a device that reads nothing: the window holds no more of it than the
// link's allowance, the rest stays on the disk, and a cancel leaves nothing queued.
TEST_F(TerminalFileSend, ALargeFileToADeviceThatDoesNotReadKeepsTheMemoryBounded) {
    TempFile file("vxnl48-large");
    file.makeSparse(std::uintmax_t{100} << 20);
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{ui::FileSender::chooseFile,
                                                             [&](CDialog&) { return file.path(); }};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::size_t mostPending = 0, pendingAfterCancel = 1;
    long long residentBefore = 0, mostResident = 0;
    std::u16string title;
    framework::testing::Watch sampling;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        residentBefore = bench::residentBytes();
        t.command(terminalDialog::ID_SEND_FILE);
        sampling = framework::testing::every(20, [&] {
            mostPending = std::max(mostPending, terminal(t).sendPending());
            mostResident = std::max(mostResident, bench::residentBytes());
        });
        const auto started = std::chrono::steady_clock::now();
        when([started] { return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(1500); },
             [&] {
                 sampling.cancel();
                 title = t.GetWindowText();
                 t.command(terminalDialog::ID_SEND_FILE);  // cancels
                 pendingAfterCancel = terminal(t).sendPending();
                 click(t, res::IDC_DISCONNECT);
             });
    });
    const std::string got = peer.readFor(500);
    EXPECT_LE(mostPending, std::size_t{(256 + 64) * 1024}) << "the link's allowance and one piece";
    EXPECT_LE(pendingAfterCancel, std::size_t{64 * 1024}) << "at most the piece under way";
    // The title shows how far it got: what the connection's buffers took, a few per cent.
    EXPECT_EQ(title.rfind(tcpTitle() + ui::text(res::IDS_TITLE_SENDING_FILE) + u" ", 0), 0u)
        << platform::utf16ToUtf8(title);
    EXPECT_EQ(title.back(), u'%');
    EXPECT_LT(got.size(), std::size_t{100} << 20);
    EXPECT_EQ(got.find_first_not_of('\0'), std::string::npos) << "the file's bytes";
    const long long growth = mostResident - residentBefore;
    std::printf("100 MB file to a device that does not read: %zu bytes went out, memory grew by %lld KiB\n", got.size(),
                growth / 1024);
#ifndef _WIN32
    EXPECT_LT(growth, 16LL << 20) << "the file is never held whole";
#endif
    EXPECT_TRUE(messages.empty());
}

// A file to a device that takes it slowly over TCP: the window says it is sent only when
// the device has it, and a cancel stops it within about a piece, whatever the
// connection's buffers could hold.
TEST_F(TerminalFileSend, AFileOverTcpIsSentWhenTheDeviceHasItAndACancelStopsItSoon) {
    TempFile file("vxnl48-slow-file");
    const std::string bytes = binaryWithoutLineBreaks(512 * 1024);
    file.write(bytes);
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{ui::FileSender::chooseFile,
                                                             [&](CDialog&) { return file.path(); }};
    // A piece, and what the device's side holds; on Windows also the small send buffer,
    // which the system does not count (Wine doubles it, as Linux does).
#ifdef _WIN32
    constexpr std::size_t kUncounted = 128 * 1024;
#else
    constexpr std::size_t kUncounted = 0;
#endif
    // At most a piece, whatever the connection could hold (before, about two went on).
    constexpr std::size_t kAfterCancel = 64 * 1024 + 2 * kUncounted;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "sent whole");
        LoopbackPeer peer(links::kTcpPort, 4096);
        std::thread acceptor([&] { peer.accept(); });
        std::atomic<std::size_t> read{0};
        std::atomic<bool> stop{false};
        std::string got;
        std::thread device;
        std::size_t readWhenDone = 0, readAtCancel = 0;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            device = std::thread([&] {  // about 200 KB/s
                while (!stop) {
                    const std::string piece = peer.readSome(4096, 20);
                    got += piece;
                    read += piece.size();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            t.command(terminalDialog::ID_SEND_FILE);
            ASSERT_TRUE(terminal(t).sendingFile());
            if (cancel) {
                when([&] { return read >= 100 * 1024; },
                     [&] {
                         t.command(terminalDialog::ID_SEND_FILE);
                         readAtCancel = read;
                         // What still comes after the cancel, at the device's pace.
                         const auto cancelled = std::chrono::steady_clock::now();
                         when(
                             [cancelled] {
                                 return std::chrono::steady_clock::now() - cancelled > std::chrono::seconds(2);
                             },
                             [&t] { click(t, res::IDC_DISCONNECT); });
                     });
                return;
            }
            when([&t] { return !terminal(t).sendingFile(); },
                 [&] {
                     readWhenDone = read;
                     click(t, res::IDC_DISCONNECT);
                 });
        });
        stop = true;
        device.join();
        EXPECT_TRUE(messages.empty());
        if (cancel) {
            std::printf("a cancel at %zu bytes over TCP: %zu more reached the device\n", readAtCancel,
                        read - readAtCancel);
            EXPECT_LE(read - readAtCancel, kAfterCancel) << "bytes that went on after the cancel";
            EXPECT_TRUE(bytes.compare(0, got.size(), got) == 0) << "an unbroken start of the file";
        } else {
            std::printf("sent: the device had read %zu of %zu bytes\n", readWhenDone, bytes.size());
            EXPECT_GE(readWhenDone, bytes.size() - 64 * 1024 - kUncounted) << "sent means the device has it";
        }
    }
}

// A file cut short while it goes out: the send stops with a message, not as if complete.
TEST_F(TerminalFileSend, AFileThatShrinksWhileItIsSentEndsWithAMessage) {
    TempFile file("vxnl48-shrinking");
    file.write(binaryWithoutLineBreaks(20 << 20));
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{ui::FileSender::chooseFile,
                                                             [&](CDialog&) { return file.path(); }};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::atomic<bool> stop{false};
    std::thread device;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        device = std::thread([&] {
            while (!stop) peer.readSome(65536, 20);
        });
        t.command(terminalDialog::ID_SEND_FILE);
        std::filesystem::resize_file(std::filesystem::path(file.path()), 2 << 20);
        when([&] { return !terminal(t).sendingFile(); }, [&t] { click(t, res::IDC_DISCONNECT); });
    });
    stop = true;
    device.join();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_FILE_SHRANK});
}

}  // namespace terminal_tests
