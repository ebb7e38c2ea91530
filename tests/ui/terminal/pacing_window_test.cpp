// Pauses between what is sent, for a send and for a file send.
#include "terminal_fixture.h"

namespace terminal_tests {

class TerminalPacing : public TerminalWindow {};

// Pauses between what is sent, set in their window (a number it cannot take is refused):
// a send of 100 lines with 10 ms after each takes about a second and arrives whole; a file
// send under the same pauses shows its progress and its cancel stops it at once.
TEST_F(TerminalPacing, PausesAfterEachLineSlowASendAndAFileSendWhichStillCancels) {
    TempFile file("vxnl48-paced-file");
    std::string lines;
    for (int i = 0; lines.size() < 64 * 1024; ++i) lines += "line " + std::to_string(i) + "\r\n";
    file.write(lines);
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{ui::FileSender::chooseFile,
                                                             [&](CDialog&) { return file.path(); }};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::u16string box;
    for (int i = 0; i < 100; ++i) box += u"cmd " + platform::utf8ToUtf16(std::to_string(i)) + u"\r\n";
    std::string got, fileGot;
    std::vector<int> refused;
    double sendMs = 0;
    std::u16string titleWhileSending;
    bool stoppedAtOnce = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point sent;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        whenShown(res::IDD_PACING, [&](CDialog& d) {
            EditBox(d, res::IDC_BYTE_PAUSE).setText(u"zero");
            click(d, framework::IDOK);  // refused: the window stays
            refused = messages;
            EditBox(d, res::IDC_BYTE_PAUSE).setText(u"0");
            EditBox(d, res::IDC_LINE_PAUSE).setText(u"10");
            click(d, framework::IDOK);
        });
        t.command(terminalDialog::ID_PACING);
        EditBox(t, res::IDC_SEND_BOX).setText(box);
        sent = Clock::now();
        click(t, res::IDC_SEND);
        runSteps({
            {[&] {
                 got += peer.readSome(4096, 0);
                 return got.size() >= box.size();
             },
             [&] {
                 sendMs = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                 t.command(terminalDialog::ID_SEND_FILE);
             }},
            {[&] {
                 fileGot += peer.readSome(4096, 0);
                 return fileGot.size() > 1000;
             },
             [&] {
                 titleWhileSending = t.GetWindowText();
                 t.command(terminalDialog::ID_SEND_FILE);  // cancels
                 stoppedAtOnce = !terminal(t).sendingFile() && terminal(t).sendPending() == 0;
                 fileGot += peer.readFor(300);  // what the system held, no more
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(refused, (std::vector<int>{res::IDS_BAD_PAUSE}));
    EXPECT_EQ(got, platform::utf16ToUtf8(box)) << "the lines arrive whole";
    EXPECT_GE(sendMs, 99 * 10) << "a pause after each line";
    std::printf("100 lines with 10 ms after each: %.0f ms\n", sendMs);
    EXPECT_NE(titleWhileSending.find(ui::text(res::IDS_TITLE_SENDING_FILE)), std::u16string::npos);
    EXPECT_TRUE(stoppedAtOnce);
    EXPECT_LT(fileGot.size(), lines.size()) << "the cancel stopped the file";
    EXPECT_EQ(lines.compare(0, fileGot.size(), fileGot), 0) << "what went out is the file's start";
    EXPECT_EQ(messages, refused) << "a cancel says nothing";
}

}  // namespace terminal_tests
