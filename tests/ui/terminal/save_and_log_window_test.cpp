// The terminal's save and log through the window: a log of a busy stream, files that
// cannot be written, a save over a file, a log that falls behind, one file for both.
#include "terminal_fixture.h"

namespace terminal_tests {

class TerminalSaveAndLog : public TerminalWindow {};

TEST_F(TerminalSaveAndLog, ALogHoldsTheWholeStreamWhileTheWindowIsBusy) {
    const std::string stream = binaryWithoutLineBreaks(kFloodBytes / 4) + "\r\nend";
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    TempFile log("vxnl48-log");
    chosenPath = log.path();
    std::thread sender;
    framework::testing::Watch busy;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        t.command(terminalDialog::ID_LOG);
        ASSERT_TRUE(terminal(t).logging());
        EXPECT_NE(t.GetWindowText().find(ui::text(res::IDS_TITLE_LOGGING)), std::u16string::npos);
        sender = std::thread([&] { peer.send(stream); });
        // Busy: the view changes back and forth while the stream arrives.
        busy = framework::testing::every(3, [&t] {
            t.command(terminal(t).view().kind == ui::ReceiveViewKind::Hex ? terminalDialog::ID_VIEW_TEXT
                                                                          : terminalDialog::ID_VIEW_HEX);
        });
        when([&t, &stream] { return terminal(t).receivedHistory().size() == stream.size(); },
             [&] {
                 busy.cancel();
                 t.command(terminalDialog::ID_LOG);  // stops the log
                 EXPECT_FALSE(terminal(t).logging());
                 EXPECT_EQ(t.GetWindowText(), tcpTitle());
                 click(t, res::IDC_DISCONNECT);
             });
    });
    busy.cancel();  // also when the window ended otherwise
    if (sender.joinable()) sender.join();
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));  // a log stopped writes what it held
    EXPECT_TRUE(log.read() == stream) << "the log holds every byte";
    EXPECT_TRUE(messages.empty());
}

// A save or a log into a place that cannot take it: one message each, nothing received
// is lost, and the window goes on.
TEST_F(TerminalSaveAndLog, FilesThatCannotBeWrittenGiveOneMessageAndLoseNothing) {
    struct Case {
        std::string what;
        std::u16string path;
        int command;
        int message;
    };
    std::vector<Case> cases = {
        {"a save into a folder that does not exist", TempFile("no-such-folder").path() + u"/saved.bin",
         terminalDialog::ID_SAVE, res::IDS_FILE_OPEN_FAILED},
        {"a log into a folder that does not exist", TempFile("no-such-folder").path() + u"/log.log",
         terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED},
    };
#ifndef _WIN32
    // A full disk: /dev/full, and a small file system that fills up; a read-only one. The
    // names are this process's, so that runs side by side never share them.
    const std::string own = "-" + std::to_string(::getpid());
    const std::filesystem::path small = std::filesystem::temp_directory_path() / ("vxnl48-small-fs" + own);
    std::filesystem::create_directory(small);
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k"), 0) << "needs a mount namespace";
    const std::filesystem::path readOnly = std::filesystem::temp_directory_path() / ("vxnl48-ro-fs" + own);
    std::filesystem::create_directory(readOnly);
    ASSERT_EQ(::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0);
    // Only regular files are written: a device or a FIFO is refused at once, whether
    // something reads it or not, and stays as it was.
    cases.push_back({"a save to /dev/full", u"/dev/full", terminalDialog::ID_SAVE, res::IDS_FILE_OPEN_FAILED});
    cases.push_back({"a log to /dev/full", u"/dev/full", terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED});
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() / ("vxnl48-fifo" + own);
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back(
        {"a log into a FIFO that nothing reads", fifo.u16string(), terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED});
    cases.push_back({"a save into a FIFO that nothing reads", fifo.u16string(), terminalDialog::ID_SAVE,
                     res::IDS_FILE_OPEN_FAILED});
    const int fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // read, but never drained
    cases.push_back(
        {"a log into a FIFO with a reader", fifo.u16string(), terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED});
    // Symbolic links that lead back to themselves name no file.
    const std::filesystem::path loop = std::filesystem::temp_directory_path() / ("vxnl48-loop" + own);
    std::filesystem::remove(loop);
    std::filesystem::create_symlink(loop.filename(), loop);
    cases.push_back(
        {"a save into a link to itself", loop.u16string(), terminalDialog::ID_SAVE, res::IDS_FILE_OPEN_FAILED});
    cases.push_back(
        {"a log into a link to itself", loop.u16string(), terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED});
    // A save that fills the disk leaves the file it was to replace as it was.
    const std::string oldContents(1000, 'o');
    std::ofstream(small / "saved.bin", std::ios::binary) << oldContents;
    cases.push_back(
        {"a save to a full disk", (small / "saved.bin").u16string(), terminalDialog::ID_SAVE, res::IDS_SAVE_FAILED});
    cases.push_back(
        {"a log to a full disk", (small / "log.log").u16string(), terminalDialog::ID_LOG, res::IDS_LOG_FAILED});
    cases.push_back({"a log on a read-only disk", (readOnly / "log.log").u16string(), terminalDialog::ID_LOG,
                     res::IDS_FILE_OPEN_FAILED});
#endif
    const std::string stream = binaryWithoutLineBreaks(1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        chosenPath = c.path;
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::thread sender;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            peer.send(stream.substr(0, 300'000));
            when([&t] { return terminal(t).receivedHistory().size() == 300'000; },
                 [&] {
                     t.command(c.command);
                     sender = std::thread([&] { peer.send(stream.substr(300'000)); });
                     when(
                         [&] {
                             return !messages.empty() && !terminal(t).saving() &&
                                    terminal(t).receivedHistory().size() == stream.size();
                         },
                         [&] {
                             EXPECT_FALSE(terminal(t).logging());
                             EXPECT_EQ(t.GetWindowText(), tcpTitle());
                             EXPECT_TRUE(historyBytes(t) == stream) << "nothing received is lost";
                             EditBox(t, res::IDC_SEND_BOX).setText(u"still");
                             click(t, res::IDC_SEND);
                             when([&t] { return terminal(t).sendPending() == 0; },
                                  [&t] { click(t, res::IDC_DISCONNECT); });
                         });
                 });
        });
        sender.join();
        EXPECT_EQ(messages, std::vector<int>{c.message});
        EXPECT_EQ(peer.readFor(300), "still");
    }
#ifndef _WIN32
    ::close(fifoReader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the FIFO is left as it was";
    EXPECT_TRUE(std::filesystem::is_symlink(loop)) << "the link is left as it was";
    std::filesystem::remove(loop);
    std::filesystem::remove(fifo);
    EXPECT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    EXPECT_EQ(TempFile::readPath(small / "saved.bin"), oldContents);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(small)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"log.log", "saved.bin"})) << "no part of a save is left behind";
    ::umount(small.c_str());
    ::umount(readOnly.c_str());
    std::filesystem::remove(small);
    std::filesystem::remove(readOnly);
#endif
}

// A save over a file the user has: the file is either as it was or the whole new save,
// however the save ends; a symbolic link stays a link, and its target takes the save.
TEST_F(TerminalSaveAndLog, ASaveReplacesTheFileItIsSavedOverOnlyWhenComplete) {
    TempDir dir("vxnl48-save");
    const std::filesystem::path old = dir.path / "old.bin";
    writeFile(old, "old contents");
    std::vector<std::string> names{"old.bin"};
#ifndef _WIN32
    const std::filesystem::path target = dir.path / "target.bin", link = dir.path / "link.bin";
    writeFile(target, "target contents");
    std::filesystem::create_symlink("target.bin", link);
    names = {"link.bin", "old.bin", "target.bin"};
#endif
    const std::string flood = binaryWithoutLineBreaks(kFloodBytes);
    struct Case {
        std::string what;
        std::filesystem::path chosen;
        bool closeWhileSaving;
    };
    std::vector<Case> cases{{"the window closed while a save over a file runs", old, true}};
#ifndef _WIN32
    cases.push_back({"the window closed while a save over a symbolic link runs", link, true});
    cases.push_back({"a save over a symbolic link that completes", link, false});
#endif
    cases.push_back({"a save over a file that completes", old, false});  // last: old.bin changes
    [[maybe_unused]] bool targetSaved = false;                           // the link's target holds a save
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        chosenPath = c.chosen.u16string();
        chosenType = c.closeWhileSaving ? 1 : 0;  // the hex view as shown takes long to write
        LoopbackPeer peer(links::kTcpPort);
        std::thread sender([&] {
            if (peer.accept()) peer.send(flood);
        });
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            when([&] { return terminal(t).receivedHistory().size() == flood.size(); },
                 [&] {
                     if (c.closeWhileSaving) {
                         t.command(terminalDialog::ID_VIEW_HEX);
                         t.command(terminalDialog::ID_SAVE);
                         EXPECT_TRUE(terminal(t).saving());
                         click(t, res::IDC_DISCONNECT);
                         return;
                     }
                     t.command(terminalDialog::ID_SAVE);
                     when([&t] { return !terminal(t).saving(); }, [&t] { click(t, res::IDC_DISCONNECT); });
                 });
        });
        sender.join();
        ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(dir.names(), names) << "nothing of the save is left beside the file";
        if (c.chosen == old && !c.closeWhileSaving)
            EXPECT_TRUE(TempFile::readPath(old) == flood) << "the file holds the whole save";
        else
            EXPECT_EQ(TempFile::readPath(old), "old contents");
#ifndef _WIN32
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
        if (c.chosen == link && !c.closeWhileSaving) targetSaved = true;
        if (targetSaved)
            EXPECT_TRUE(TempFile::readPath(target) == flood) << "the link's target holds the whole save";
        else
            EXPECT_EQ(TempFile::readPath(target), "target contents");
#endif
    }
}

// A log whose disk does not keep up: what waits for the disk stays within a bound, and
// past it the log stops with its message while the history keeps every byte. Neither
// stopping a log nor closing the window waits for the disk.
TEST_F(TerminalSaveAndLog, ALogThatFallsBehindStopsWithItsMessageAndNothingWaitsForTheDisk) {
    std::mutex diskMutex;
    std::condition_variable diskChanged;
    bool diskTakes = false;
    int writesWaiting = 0;
    ScopedHook<std::function<void()>> slowDisk{ui::ReceiveLog::beforeDiskWrite, [&] {
                                                   std::unique_lock lock(diskMutex);
                                                   ++writesWaiting;
                                                   diskChanged.notify_all();
                                                   diskChanged.wait(lock, [&] { return diskTakes; });
                                               }};
    auto diskHoldsAWrite = [&] {
        std::lock_guard lock(diskMutex);
        return writesWaiting > 0;
    };
    TempFile first("vxnl48-log-stopped"), second("vxnl48-log-overflow");
    const std::string stream = binaryWithoutLineBreaks(3 * ui::ReceiveLog::kBacklogLimit);
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::thread sender;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        chosenPath = first.path();
        t.command(terminalDialog::ID_LOG);
        peer.send("first");
        when(diskHoldsAWrite, [&] {
            t.command(terminalDialog::ID_LOG);  // stops it while its disk holds a write
            EXPECT_FALSE(terminal(t).logging());
            chosenPath = second.path();
            t.command(terminalDialog::ID_LOG);
            ASSERT_TRUE(terminal(t).logging());
            sender = std::thread([&] { peer.send(stream); });
            when([&] { return !messages.empty() && terminal(t).receivedHistory().size() == 5 + stream.size(); },
                 [&] {
                     EXPECT_FALSE(terminal(t).logging());
                     EXPECT_EQ(t.GetWindowText(), tcpTitle());
                     EXPECT_TRUE(historyBytes(t) == "first" + stream) << "the history keeps every byte";
                     click(t, res::IDC_DISCONNECT);  // while both logs' disks still hold a write
                 });
        });
    });
    if (sender.joinable()) sender.join();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_LOG_FAILED});
    {
        std::lock_guard lock(diskMutex);
        diskTakes = true;
    }
    diskChanged.notify_all();
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    EXPECT_EQ(first.read(), "first") << "a log stopped still writes what it held";
    const std::string logged = second.read();
    EXPECT_GT(logged.size(), 0u);
    EXPECT_LE(logged.size(), 2 * ui::ReceiveLog::kBacklogLimit);
    EXPECT_TRUE(stream.compare(0, logged.size(), logged) == 0) << "the log holds the start of the stream";
}

// A save into the file a log writes (or the other way round) would leave neither whole.
TEST_F(TerminalSaveAndLog, ASaveAndALogIntoOneFileAreRefused) {
    TempDir dir("vxnl48-one-file");
    const std::filesystem::path logFile = dir.path / "both.log", other = dir.path / "other.txt";
    std::vector<std::filesystem::path> sameAsLog{logFile};
#ifndef _WIN32
    std::filesystem::create_symlink("both.log", dir.path / "alias.log");
    sameAsLog.push_back(dir.path / "alias.log");
#endif
    const std::string flood = binaryWithoutLineBreaks(kFloodBytes);
    LoopbackPeer peer(links::kTcpPort);
    std::thread sender([&] {
        if (peer.accept()) peer.send(flood);
    });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        when([&] { return terminal(t).receivedHistory().size() == flood.size(); },
             [&] {
                 chosenPath = logFile.u16string();
                 t.command(terminalDialog::ID_LOG);
                 ASSERT_TRUE(terminal(t).logging());
                 for (const auto& path : sameAsLog) {
                     SCOPED_TRACE(path.string());
                     messages.clear();
                     chosenPath = path.u16string();
                     t.command(terminalDialog::ID_SAVE);
                     EXPECT_FALSE(terminal(t).saving());
                     EXPECT_EQ(messages, std::vector<int>{res::IDS_FILE_IN_USE});
                 }
                 t.command(terminalDialog::ID_LOG);  // stops it
                 // A save runs (the hex view as shown takes long): no log into its file.
                 t.command(terminalDialog::ID_VIEW_HEX);
                 chosenType = 1;
                 chosenPath = other.u16string();
                 t.command(terminalDialog::ID_SAVE);
                 ASSERT_TRUE(terminal(t).saving());
                 messages.clear();
                 t.command(terminalDialog::ID_LOG);
                 EXPECT_FALSE(terminal(t).logging());
                 EXPECT_EQ(messages, std::vector<int>{res::IDS_FILE_IN_USE});
                 click(t, res::IDC_DISCONNECT);
             });
    });
    sender.join();
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
}

}  // namespace terminal_tests

namespace terminal_tests {

// Reading escape sequences, the save as shown writes each line as the view shows it,
// without the sequences; the raw save keeps every byte as it came.
TEST_F(TerminalSaveAndLog, ReadingEscapesTheSaveAsShownHoldsTheTextWithoutSequences) {
    TempDir dir("vxnl48-save");
    const std::string log = "\x1b[31mRED\x1b[0m plain\r\n 10%\r100%\r\n\x1b]0;title\x07tail";
#ifdef _WIN32
    const std::string shown = "RED plain\r\n100%\r\ntail";
#else
    const std::string shown = "RED plain\n100%\ntail";
#endif
    for (int type : {1, 0}) {  // as shown, raw
        chosenPath = (dir.path / ("save" + std::to_string(type))).u16string();
        chosenType = type;
        LoopbackPeer peer(links::kTcpPort);
        std::thread sender([&] {
            if (peer.accept()) peer.send(log);
        });
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            when([&] { return terminal(t).receivedHistory().size() == log.size(); },
                 [&] {
                     t.command(terminalDialog::ID_VIEW_ESCAPES);
                     t.command(terminalDialog::ID_SAVE);
                     when([&t] { return !terminal(t).saving(); }, [&t] { click(t, res::IDC_DISCONNECT); });
                 });
        });
        sender.join();
        ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(TempFile::readPath(chosenPath), type == 1 ? shown : log) << "type " << type;
    }
}

}  // namespace terminal_tests

#ifndef _WIN32
#include <QApplication>
#include <QFileDialog>

namespace terminal_tests {

// The save dialog opens in the user's home folder (not the working directory), then in
// the folder of the file last chosen.
TEST_F(TerminalSaveAndLog, TheSaveDialogOpensInTheHomeFolderThenInTheLastOneChosen) {
    TempDir dir("vxnl48-home");
    const std::filesystem::path logs = dir.path / "logs";
    std::filesystem::create_directory(logs);
    const char* home = std::getenv("HOME");
    const std::string homeBefore = home ? home : "";
    ::setenv("HOME", dir.path.c_str(), 1);
    ScopedHook real(ui::SaveAndLog::chooseFile,
                    decltype(ui::SaveAndLog::chooseFile)(
                        [](CDialog& w, int, const std::vector<framework::FileType>& types, int& type) {
                            return framework::saveFileName(w, u"保存", u"received.bin", types, type);
                        }));
    std::vector<std::string> folders;
    auto fileDialog = [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); };
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        when([&] { return fileDialog() != nullptr; },
             [&] {
                 QFileDialog* d = fileDialog();
                 folders.push_back(d->directory().absolutePath().toStdString());
                 d->setDirectory(QString::fromStdString(logs.string()));
                 d->selectFile(QStringLiteral("first.bin"));
                 QMetaObject::invokeMethod(d, "accept");  // as its 保存 button does
             });
        t.command(terminalDialog::ID_SAVE);
        when([&t] { return !terminal(t).saving(); },
             [&] {
                 when([&] { return fileDialog() != nullptr; },
                      [&] {
                          folders.push_back(fileDialog()->directory().absolutePath().toStdString());
                          fileDialog()->reject();
                      });
                 t.command(terminalDialog::ID_SAVE);
                 click(t, res::IDC_DISCONNECT);
             });
    });
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(10)));
    ::setenv("HOME", homeBefore.c_str(), 1);
    peer.finish();
    EXPECT_EQ(folders, (std::vector<std::string>{dir.path.string(), logs.string()}));
    EXPECT_TRUE(std::filesystem::exists(logs / "first.bin"));
}

}  // namespace terminal_tests
#endif
