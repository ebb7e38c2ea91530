// The real main window, its search sequence and its dialogs, driven offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "discovery/scripted_network.h"
#include "framework/message_box.h"
#include "modal_driver.h"
#include "res/strings.h"
#include "ui/main_dialog.h"

using testing_support::reply;
using testing_support::ScriptedNetwork;
using testing_support::when;
using testing_support::whenShown;

namespace {

const platform::Ipv4 kAddress{192, 0, 2, 1};

// Counts how often a dialog is shown.
struct ShowCounter : QObject {
    explicit ShowCounter(QString name) : name(std::move(name)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == name) ++count;
        return false;
    }
    QString name;
    int count = 0;
};

class MainWindow : public ::testing::Test {
  protected:
    std::function<void(CVXNL48Dlg&, int)> savedRunTerminal = CVXNL48Dlg::runTerminal;
    void SetUp() override {
        net = ScriptedNetwork{};
        net.table = {{kAddress, true, "veth"}};
        net.datagrams[kAddress] = {reply({192, 0, 2, 10}, 0x01), reply({192, 0, 2, 11}, 0x02),
                                   reply({192, 0, 2, 12}, 0x03)};
        CVXNL48Dlg::searchNetwork = &net;
        CVXNL48Dlg::serialPortNames = [this] { return ports; };
        CVXNL48Dlg::runTerminal = [this](CVXNL48Dlg&, int mode) { terminals.push_back(mode); };
        framework::setMessageBoxCapture([this](int id) { messages.push_back(id); });
    }
    void TearDown() override {
        CVXNL48Dlg::searchNetwork = nullptr;
        CVXNL48Dlg::runTerminal = savedRunTerminal;
        framework::setMessageBoxCapture(nullptr);
    }

    // Runs the main window; the prompt gets promptAction, and once the first sequence has
    // ended, then runs (and must end the window).
    int runWindow(CVXNL48Dlg& dlg, std::function<void(QWidget*)> promptAction,
                  std::function<void()> then) {
        whenShown(QStringLiteral("dialog132"), [this, &dlg, promptAction](QWidget* prompt) {
            ++prompts;
            stateDuringPrompt = enabledStates(dlg);
            promptAction(prompt);
        });
        ShowCounter progress(QStringLiteral("dialog135"));
        when([this, &dlg] { return prompts > 0 && !dlg.searchRunning(); }, then);
        // A test that goes wrong must not hang: every modal dialog is ended after a while.
        const auto watchdog = testing_support::modalWatchdog();
        const int code = dlg.DoModal();
        progressShown = progress.count;
        return code;
    }

    static std::vector<bool> enabledStates(CVXNL48Dlg& dlg) {
        std::vector<bool> s;
        for (int id : std::initializer_list<int>{
                 res::IDC_DEVICE_LIST, res::IDC_CONNECT_TCP, res::IDC_CONNECT_SERIAL,
                 res::IDC_PORT_BOX, res::IDC_PORT_LABEL, res::IDC_RESCAN, res::IDCANCEL})
            s.push_back(dlg.GetDlgItem(id)->isEnabled());
        return s;
    }
    static QStringList rows(CVXNL48Dlg& dlg) {
        QStringList r;
        for (int i = 0; i < dlg.deviceList->topLevelItemCount(); ++i)
            r << dlg.deviceList->topLevelItem(i)->text(0) + " " +
                     dlg.deviceList->topLevelItem(i)->text(1);
        return r;
    }

    ScriptedNetwork net;
    std::vector<std::string> ports{"ttyS0", "ttyUSB0"};
    std::vector<int> terminals, messages;
    int prompts = 0, progressShown = 0;
    std::vector<bool> stateDuringPrompt;
};

void click(QWidget* dialog, int id) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(framework::controlName(id)), Qt::LeftButton);
}

// Enter typed where the focus is, as the keyboard delivers it.
void enter(QWidget* w) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
}

}  // namespace

TEST_F(MainWindow, StartupSequenceByEachWayOfEndingThePrompt) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> onPrompt;
        bool searched;
    } cases[] = {
        {"OK button", [](QWidget* p) { click(p, 1); }, true},
        {"Enter with the focus on OK", [](QWidget* p) { QTest::keyClick(p, Qt::Key_Return); },
         true},
        {"Cancel button", [](QWidget* p) { click(p, 2); }, false},
        {"Escape", [](QWidget* p) { QTest::keyClick(p, Qt::Key_Escape); }, false},
    };
    for (auto& c : cases) {
        SetUp();
        prompts = progressShown = 0;
        CVXNL48Dlg dlg;
        QStringList found;
        std::vector<bool> after;
        QString port;
        runWindow(dlg, c.onPrompt, [&] {
            found = rows(dlg);
            after = enabledStates(dlg);
            port = dlg.serialPortBox->currentText();
            dlg.EndDialog(framework::IDCANCEL);
        });
        // Before the first sequence ends only the rescan and exit buttons are enabled.
        EXPECT_EQ(stateDuringPrompt,
                  (std::vector<bool>{false, false, false, false, false, true, true}))
            << c.name;
        EXPECT_EQ(progressShown, 1) << c.name;
        EXPECT_EQ(port, "ttyS0") << c.name;
        if (c.searched) {
            EXPECT_EQ(found,
                      (QStringList{"192.0.2.10 00:1A:2B:3C:4D:01", "192.0.2.11 00:1A:2B:3C:4D:02",
                                   "192.0.2.12 00:1A:2B:3C:4D:03"}))
                << c.name;
            ASSERT_EQ(net.sent.size(), 1u) << c.name;
            EXPECT_EQ(std::string(net.sent[0].data.begin() + 4, net.sent[0].data.end() - 1),
                      "        ")
                << c.name;
            EXPECT_EQ(after, (std::vector<bool>{true, true, true, true, true, true, true}))
                << c.name;
        } else {
            EXPECT_TRUE(found.isEmpty()) << c.name;
            EXPECT_TRUE(net.sent.empty()) << c.name;
            EXPECT_EQ(after, (std::vector<bool>{false, false, true, true, true, true, true}))
                << c.name;
        }
    }
}

TEST_F(MainWindow, TypedPasswordGoesIntoTheRequest) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg,
        [](QWidget* p) {
            auto* edit = p->findChild<QLineEdit*>(framework::controlName(res::IDC_PASSWORD));
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            for (QChar ch : QStringLiteral("pw\u00e9\u3042x")) {  // あ cannot be typed
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &press);
            }
            QTest::keyClick(edit, Qt::Key_Return);
        },
        [&] { dlg.EndDialog(framework::IDCANCEL); });
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(std::string(net.sent[0].data.begin() + 4, net.sent[0].data.end() - 1), "pw\xE9x    ");
}

TEST_F(MainWindow, EnablingRuleFollowsRowsAndPortsIndependently) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg, [](QWidget* p) { click(p, 2); },
        [&] {
            const struct {
                int rows, ports;
                std::vector<bool> states;  // list, TCP, serial button, port box, its label
            } cases[] = {
                {0, 0, {false, false, false, false, false}},
                {1, 0, {true, true, false, false, false}},
                {0, 2, {false, false, true, true, true}},
                {4, 1, {true, true, true, true, true}},
            };
            for (const auto& c : cases) {
                dlg.deviceList->clear();
                dlg.serialPortBox->clear();
                for (int i = 0; i < c.rows; ++i)
                    dlg.deviceList->addTopLevelItem(new QTreeWidgetItem({"ip", "mac"}));
                for (int i = 0; i < c.ports; ++i) dlg.serialPortBox->addItem("p");
                dlg.updateControlStates();
                auto s = enabledStates(dlg);
                EXPECT_EQ(std::vector<bool>(s.begin(), s.begin() + 5), c.states)
                    << c.rows << "/" << c.ports;
                EXPECT_TRUE(s[5] && s[6]);
            }
            dlg.EndDialog(framework::IDCANCEL);
        });
}

TEST_F(MainWindow, SelectionShowsTheFirstSelectedRowsMacAndEmptiesThePassword) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg, [](QWidget* p) { click(p, 1); },
        [&] {
            auto* box = dlg.findChild<QLineEdit*>(framework::controlName(res::IDC_SELECTED_DEVICE));
            EXPECT_TRUE(box->isReadOnly());
            auto* list = dlg.deviceList;
            dlg.searchPassword = "x";
            list->topLevelItem(1)->setSelected(true);
            EXPECT_EQ(box->text(), "00:1A:2B:3C:4D:02");
            EXPECT_TRUE(dlg.searchPassword.isEmpty());
            list->topLevelItem(2)->setSelected(true);
            list->topLevelItem(0)->setSelected(true);
            EXPECT_EQ(box->text(), "00:1A:2B:3C:4D:01");
            EXPECT_EQ(dlg.selectedItemText(0), "192.0.2.10");
            list->clearSelection();
            EXPECT_EQ(box->text(), "");
            EXPECT_EQ(dlg.selectedItemText(0), "");
            dlg.EndDialog(framework::IDCANCEL);
        });
}

TEST_F(MainWindow, ConnectButtons) {
    CVXNL48Dlg dlg;
    runWindow(
        dlg, [](QWidget* p) { click(p, 1); },
        [&] {
            click(&dlg, res::IDC_CONNECT_TCP);  // rows present, none selected
            EXPECT_EQ(messages, std::vector<int>{res::IDS_SELECT_DEVICE});
            EXPECT_TRUE(terminals.empty());
            dlg.deviceList->topLevelItem(0)->setSelected(true);
            click(&dlg, res::IDC_CONNECT_TCP);
            click(&dlg, res::IDC_CONNECT_SERIAL);
            EXPECT_EQ(terminals, (std::vector<int>{0, 1}));
            EXPECT_EQ(messages.size(), 1u);
            dlg.EndDialog(framework::IDCANCEL);
        });
}

TEST_F(MainWindow, EnterEscapeAndExitEndTheWindow) {
    struct Case {
        const char* name;
        std::function<void(CVXNL48Dlg&)> act;
        int code;
    } cases[] = {
        {"Enter on the list", [](CVXNL48Dlg& d) { enter(d.deviceList); }, framework::IDOK},
        {"Enter on the selected-device box",
         [](CVXNL48Dlg& d) { enter(d.GetDlgItem(res::IDC_SELECTED_DEVICE)); }, framework::IDOK},
        {"Enter on the closed port box", [](CVXNL48Dlg& d) { enter(d.serialPortBox); },
         framework::IDOK},
        {"Escape", [](CVXNL48Dlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, framework::IDCANCEL},
        {"exit button", [](CVXNL48Dlg& d) { click(&d, 2); }, framework::IDCANCEL},
    };
    for (auto& c : cases) {
        prompts = 0;
        CVXNL48Dlg dlg;
        const int code = runWindow(
            dlg, [](QWidget* p) { click(p, 1); }, [&] { c.act(dlg); });
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(MainWindow, ClosingTheProgressEarlyLetsTheSearchFinishAndRescanWaits) {
    net.realSleepMs = 20;  // about 0.4 s of search
    CVXNL48Dlg dlg;
    bool rescannedDuringSearch = false;
    whenShown(QStringLiteral("dialog135"), [&](QWidget* progress) {
        QTest::keyClick(progress, Qt::Key_Escape);
        when([&] { return QApplication::activeModalWidget() == &dlg; },
             [&] {
                 EXPECT_TRUE(dlg.searchRunning());
                 click(&dlg, res::IDC_RESCAN);  // a second press while the first sequence runs
                 rescannedDuringSearch = true;
             });
    });
    runWindow(
        dlg, [](QWidget* p) { click(p, 1); },
        [&] {
            EXPECT_TRUE(rescannedDuringSearch);
            EXPECT_EQ(rows(dlg).size(), 3);
            EXPECT_TRUE(dlg.GetDlgItem(res::IDC_CONNECT_TCP)->isEnabled());
            dlg.EndDialog(framework::IDCANCEL);
        });
    EXPECT_EQ(prompts, 1);
    // After the sequence has ended a rescan starts a new one at once.
}

TEST_F(MainWindow, RescanAfterTheSequenceStartsANewOneAndCancelKeepsTheRows) {
    CVXNL48Dlg dlg;
    int stage = 0;
    runWindow(
        dlg, [](QWidget* p) { click(p, 1); },
        [&] {
            if (stage++ == 0) {
                dlg.deviceList->topLevelItem(1)->setSelected(true);
                whenShown(QStringLiteral("dialog132"), [](QWidget* p) { click(p, 2); });
                when([&] { return prompts == 1 && dlg.searchRunning(); }, [] {});
                click(&dlg, res::IDC_RESCAN);
                EXPECT_TRUE(dlg.selectedDevice.isEmpty());
                when([&] { return !dlg.searchRunning(); },
                     [&] {
                         EXPECT_EQ(rows(dlg).size(), 3);  // a cancelled prompt keeps the rows
                         EXPECT_TRUE(dlg.deviceList->topLevelItem(1)->isSelected());
                         EXPECT_TRUE(dlg.findChild<QLineEdit*>(
                                            framework::controlName(res::IDC_SELECTED_DEVICE))
                                         ->text()
                                         .isEmpty());
                         EXPECT_EQ(dlg.serialPortBox->count(), 2);  // the ports are listed once
                         click(&dlg, res::IDC_CONNECT_TCP);
                         EXPECT_EQ(terminals, std::vector<int>{0});
                         dlg.EndDialog(framework::IDCANCEL);
                     });
            }
        });
}

TEST_F(MainWindow, ClosingTheWindowWhileTheSearchRunsNeitherCrashesNorHangs) {
    net.realSleepMs = 25;  // about half a second of search
    bool closedDuringSearch = false;
    {
        CVXNL48Dlg dlg;
        whenShown(QStringLiteral("dialog135"), [&](QWidget* progress) {
            QTest::keyClick(progress, Qt::Key_Escape);
            when([&] { return QApplication::activeModalWidget() == &dlg; },
                 [&] {
                     closedDuringSearch = dlg.search().workerAlive();
                     QTest::keyClick(&dlg, Qt::Key_Escape);
                 });
        });
        whenShown(QStringLiteral("dialog132"), [](QWidget* p) { click(p, 1); });
        EXPECT_EQ(dlg.DoModal(), framework::IDCANCEL);
    }  // the window object goes only after its worker has returned
    EXPECT_TRUE(closedDuringSearch);
}
