// The test driver on Qt: polling timers, QTest clicks and keys, grabbed pictures.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <QTreeWidget>
#include <QTimer>
#include <map>
#include <set>

#include "dialog_window.h"
#include "framework/testing.h"
#include "framework/testing_ticks.h"

namespace framework::testing {

namespace {

// Drives dialogs on Qt: looks controls up by number, sends them clicks, keys, text and menu
// requests, and reads back state, geometry and pictures. Where a function goes through widget(),
// id 0 means the dialog's window itself. Ticks live in timers() from startTicks until stopTicks,
// and each timeout hands its id to watchTick. The first startTicks also installs the event filter
// that isHeldByModal reads. Some input is delivered before the call returns, while clickLater and
// openContextMenu only queue theirs for the event loop.
std::map<int, QTimer*>& timers() {
    static std::map<int, QTimer*> t;
    return t;
}

QWidget* widget(CDialog& dialog, int id) {
    return id == 0 ? static_cast<QWidget*>(&dialog.window()) : dialog.window().control(id);
}

// The windows a modal window holds now, as Qt tells them (WindowBlocked, WindowUnblocked).
class BlockedWindows : public QObject {
  public:
    std::set<const QObject*> held;

  protected:
    // Only watches: returning false lets the event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) held.insert(watched);
        if (e->type() == QEvent::WindowUnblocked) held.erase(watched);
        return false;
    }
};

BlockedWindows& blockedWindows() {
    static BlockedWindows* b = [] {
        // Created on the first call, which needs the QApplication to exist already, and kept for
        // the rest of the run. Installed on the application object, it sees the events of the
        // windows without being attached to each.
        auto* filter = new BlockedWindows;
        QApplication::instance()->installEventFilter(filter);
        return filter;
    }();
    return *b;
}

}  // namespace

// Knows only the blocking seen since the filter was installed; a window blocked before that reads
// as not held.
bool isHeldByModal(const CDialog& dialog) { return blockedWindows().held.count(&dialog.window()) > 0; }

int startTicks(int ms) {
    blockedWindows();  // watching from the test's first action on
    static int nextId = 0;
    // Ids start at 1 and are not reused, so an id already stopped can't hit a later timer.
    const int id = ++nextId;
    auto* timer = new QTimer;
    timers()[id] = timer;
    QObject::connect(timer, &QTimer::timeout, [id] { watchTick(id); });
    timer->start(ms);
    return id;
}

void stopTicks(int id) {
    auto it = timers().find(id);
    // An unknown id, or one stopped before, is ignored.
    if (it == timers().end()) return;
    it->second->stop();
    // Not a plain delete: a tick may stop its own timer, and the timer must outlive the timeout
    // signal it is still sending.
    it->second->deleteLater();
    timers().erase(it);
}

// The click is handled inside this call. If it opens a modal window with its own event loop, the
// call returns only once that closes; clickLater is for that case.
void click(CDialog& dialog, int id) { QTest::mouseClick(dialog.window().item<QAbstractButton>(id), Qt::LeftButton); }

void clickLater(CDialog& dialog, int id) {
    // Queued, so the caller goes on first and the click runs when the event loop next turns.
    QMetaObject::invokeMethod(dialog.window().item<QPushButton>(id), "click", Qt::QueuedConnection);
}

bool isActive(const CDialog& dialog) { return &dialog.window() == QApplication::activeWindow(); }

// Null when the active window belongs to none of the modal dialogs, even if another dialog is
// active.
CDialog* foregroundDialog() {
    for (CDialog* d : modalDialogs())
        if (&d->window() == QApplication::activeWindow()) return d;
    return nullptr;
}

void pressKey(CDialog& dialog, int id, Key key, unsigned modifiers) {
    static const std::pair<Key, Qt::Key> keys[] = {{Key::Return, Qt::Key_Return},
                                                   {Key::Escape, Qt::Key_Escape},
                                                   {Key::F, Qt::Key_F},
                                                   {Key::F3, Qt::Key_F3},
                                                   {Key::A, Qt::Key_A},
                                                   {Key::C, Qt::Key_C},
                                                   {Key::T, Qt::Key_T},
                                                   {Key::Up, Qt::Key_Up},
                                                   {Key::Down, Qt::Key_Down},
                                                   {Key::PageUp, Qt::Key_PageUp},
                                                   {Key::PageDown, Qt::Key_PageDown},
                                                   {Key::Home, Qt::Key_Home},
                                                   {Key::End, Qt::Key_End},
                                                   {Key::F1, Qt::Key_F1},
                                                   {Key::F2, Qt::Key_F2},
                                                   {Key::F4, Qt::Key_F4},
                                                   {Key::F5, Qt::Key_F5},
                                                   {Key::F6, Qt::Key_F6},
                                                   {Key::F7, Qt::Key_F7},
                                                   {Key::F8, Qt::Key_F8},
                                                   {Key::F9, Qt::Key_F9},
                                                   {Key::F10, Qt::Key_F10},
                                                   {Key::F11, Qt::Key_F11},
                                                   {Key::F12, Qt::Key_F12},
                                                   {Key::Plus, Qt::Key_Plus},
                                                   {Key::Minus, Qt::Key_Minus},
                                                   {Key::Zero, Qt::Key_0}};
    QWidget* w = widget(dialog, id);
    if (id != 0) w->setFocus();
    Qt::KeyboardModifiers held;
    if (modifiers & kCtrl) held |= Qt::ControlModifier;
    if (modifiers & kShift) held |= Qt::ShiftModifier;
    // A key that isn't in the table sends nothing.
    for (const auto& [k, qt] : keys)
        if (k == key) QTest::keyClick(w, qt, held);
}

void mouse(CDialog& dialog, int id, Mouse action, int x, int y, unsigned modifiers) {
    QWidget* w = widget(dialog, id);
    // A scroll area takes its mouse input on the viewport, so x and y count from the viewport's
    // corner there, not from the frame's.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
    const Qt::KeyboardModifiers held = (modifiers & kShift) ? Qt::ShiftModifier : Qt::NoModifier;
    const QPoint at(x, y);
    switch (action) {
        case Mouse::Press:
            QTest::mousePress(w, Qt::LeftButton, held, at);
            break;
        case Mouse::Release:
            QTest::mouseRelease(w, Qt::LeftButton, held, at);
            break;
        case Mouse::DoubleClick:  // as the system delivers one: a click, then the double click
            QTest::mousePress(w, Qt::LeftButton, held, at);
            QTest::mouseRelease(w, Qt::LeftButton, held, at);
            QTest::mouseDClick(w, Qt::LeftButton, held, at);
            break;
        case Mouse::MoveHeld: {
            // A move has no button that caused it, hence NoButton; the held left button goes in
            // the next argument, which is where drag handling looks for it.
            QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, held);
            QApplication::sendEvent(w, &move);
            break;
        }
    }
}

bool showsIcon(CDialog& dialog) { return !dialog.window().windowIcon().isNull(); }

int pixelsNearColour(CDialog& dialog, int id, std::uint32_t rgb) {
    // The picture is in device pixels: on a screen with ratio 2, a 10 by 10 patch counts as 400,
    // not 100.
    const QImage image = widget(dialog, id)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += nearColour(image.pixel(x, y), rgb);
    return n;
}

std::pair<int, int> rowPoint(CDialog& dialog, int id, int row) {
    auto* list = dialog.window().item<QTreeWidget>(id);
    // The rectangle is in the viewport's coordinates, the same ones mouse() takes for this list.
    const QPoint centre = list->visualItemRect(list->topLevelItem(row)).center();
    return {centre.x(), centre.y()};
}

void typeText(CDialog& dialog, int id, std::u16string_view text) {
    QWidget* w = widget(dialog, id);
    w->setFocus();
    // One press and release for each UTF-16 unit: "a\nb" goes as a, Return, b. Apart from Return,
    // the events carry key code 0 and only the text.
    for (char16_t ch : text) {
        if (ch == u'\n') {
            QTest::keyClick(w, Qt::Key_Return);
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(QChar(ch)));
            QApplication::sendEvent(w, &release);
        }
    }
}

void openContextMenu(CDialog& dialog, int id, bool byKeyboard) {
    QWidget* w = widget(dialog, id);
    w->setFocus();
    if (byKeyboard) {
        // Posted, so this returns before a menu opens. Qt owns posted events and deletes them, so
        // they must come from new.
        QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier));
        QApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::ShiftModifier));
        return;
    }
    // The right button as the window system delivers it, a context menu event where the
    // button was released (on a box's viewport).
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    QWidget* target = area ? area->viewport() : w;
    const QPoint at(10, 10);
    QApplication::postEvent(target, new QContextMenuEvent(QContextMenuEvent::Mouse, at, target->mapToGlobal(at)));
}

std::string savePicture(CDialog& dialog, const std::string& pathWithoutExtension) {
    const std::string path = pathWithoutExtension + ".png";
    // An empty result means the picture couldn't be saved.
    return dialog.window().grab().save(QString::fromStdString(path)) ? path : std::string();
}

void openDropDown(CDialog& dialog, int id) {
    auto* box = qobject_cast<QComboBox*>(dialog.window().control(id));
    // Runs whatever the box does on opening, then closes the list at once so that no popup stays
    // over the window.
    box->showPopup();
    box->hidePopup();
}

void resizeWindow(CDialog& dialog, int width, int height) { dialog.window().resize(width, height); }

CDialog::Rect clientRect(CDialog& dialog) {
    const QRect r = dialog.window().rect();
    return {r.x(), r.y(), r.width(), r.height()};
}

CDialog::Rect controlRect(CDialog& dialog, int id) {
    // Relative to the control's parent, so comparable with clientRect when the parent is the
    // window itself.
    const QRect r = dialog.window().control(id)->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

std::string saveScreenPicture(const std::string& pathWithoutExtension) {
    const std::string path = pathWithoutExtension + ".png";
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 grabs the whole screen, with whatever lies over the dialog, unlike savePicture. No
    // screen gives an empty path, as a failed save does.
    return screen && screen->grabWindow(0).save(QString::fromStdString(path)) ? path : std::string();
}

// The qualification matters: the bare name would find this function and call itself without end.
std::u16string clipboardText() { return framework::clipboardText(); }

}  // namespace framework::testing
