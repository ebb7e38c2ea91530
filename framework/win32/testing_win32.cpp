// The test driver on Win32: thread timers for the watches, commands and keys as the
// dialog manager receives them, and pictures read back from the window's pixels.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <map>

#include "dialog_window.h"
#include "framework/testing.h"
#include "framework/testing_ticks.h"

namespace framework::testing {

namespace {

// For a timer without a window, this id is the value SetTimer returned, so watchTick gets the same
// number that startTicks handed out.
void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) { watchTick(static_cast<int>(id)); }

// Id 0 means the dialog window itself; other ids are looked up among its controls.
HWND target(CDialog& dialog, int id) { return id == 0 ? dialog.window().hwnd() : dialog.window().control(id); }

void post(HWND h, UINT message, WPARAM wp, LPARAM lp) { ::PostMessageW(h, message, wp, lp); }

void postKey(HWND h, UINT vk) {
    const UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16. On release, bits 30 and
    // 31 say the key was down and is going up. With scan code 0x1C, that makes 0x001C0001, then
    // 0xC01C0001.
    post(h, WM_KEYDOWN, vk, 1 | (scan << 16));
    post(h, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// PNG with stored (uncompressed) deflate blocks: no library needed to write one.
class PngWriter {
  public:
    // Expects rgb to hold width * height * 3 bytes, top row first and without padding between
    // rows. The whole file is built in memory before anything is opened on disk.
    static bool write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
        std::vector<std::uint8_t> raw;
        for (int y = 0; y < height; ++y) {
            raw.push_back(0);  // no filter
            raw.insert(raw.end(), rgb.begin() + std::size_t(y) * width * 3,
                       rgb.begin() + std::size_t(y + 1) * width * 3);
        }
        // The zlib header: deflate with a 32K window and no preset dictionary. Read as one number,
        // 0x7801 must be a multiple of 31, and it is.
        std::vector<std::uint8_t> z = {0x78, 0x01};
        for (std::size_t at = 0; at < raw.size();) {
            // A stored block keeps its length in 16 bits. 100,000 raw bytes become blocks of 65535
            // and 34465, and only the second carries the final flag.
            const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
            z.push_back(at + n == raw.size() ? 1 : 0);
            // The length goes low byte first, followed by its complement: 65535 is written as FF
            // FF 00 00.
            z.insert(z.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
            z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
            at += n;
        }
        // Adler-32 of the uncompressed bytes, filter bytes included, which zlib wants after the
        // last block. Reducing at every step keeps both sums within 16 bits, so they pack into one
        // word.
        std::uint32_t a = 1, b = 0;
        for (std::uint8_t c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        be32(z, (b << 16) | a);
        std::vector<std::uint8_t> header;
        be32(header, width);
        be32(header, height);
        header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
        std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        chunk(file, "IHDR", header);
        chunk(file, "IDAT", z);
        chunk(file, "IEND", {});
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
        // fclose stands first so that the file is closed even after a short write; a failure while
        // flushing also makes the result false.
        return std::fclose(f) == 0 && ok;
    }

  private:
    static void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    }
    static void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
        be32(out, static_cast<std::uint32_t>(data.size()));
        // The length counts the data alone, while the CRC covers type and data, so the start is
        // taken after the length has been written.
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::size_t i = start; i < out.size(); ++i) {
            crc ^= out[i];
            // The subtraction gives a mask of all ones when the low bit is set and zero otherwise,
            // so the polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        be32(out, ~crc);
    }
};

}  // namespace

// Without a window, SetTimer makes up the id itself. The timer belongs to the calling thread and
// fires only while that thread dispatches messages; 0 means none was started.
int startTicks(int ms) { return static_cast<int>(::SetTimer(nullptr, 0, static_cast<UINT>(ms), onTimer)); }

void stopTicks(int id) { ::KillTimer(nullptr, static_cast<UINT_PTR>(id)); }

// The command is sent, not posted, so the dialog has handled it when this returns. A missing or
// disabled button is ignored.
void click(CDialog& dialog, int id) {
    HWND button = dialog.window().control(id);
    if (!button || !::IsWindowEnabled(button)) return;
    // The button itself gets no mouse message, so its check mark must be changed here, before the
    // command, for a handler to read the new state.
    if ((::GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX)  // a click checks it, or not
        ::SendMessageW(button, BM_SETCHECK,
                       ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    ::SendMessageW(dialog.window().hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Returns before the dialog sees the command, so a handler that runs a modal dialog does not hold
// up the caller. The button's enabled state is tested now, not on arrival.
void clickLater(CDialog& dialog, int id) {
    HWND button = dialog.window().control(id);
    if (!button || !::IsWindowEnabled(button)) return;
    post(dialog.window().hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool isHeldByModal(const CDialog& dialog) { return dialog.IsWaitingOnDialog(); }  // a modal run disables it

bool isActive(const CDialog& dialog) { return dialog.window().hwnd() == ::GetForegroundWindow(); }

CDialog* foregroundDialog() {
    for (CDialog* d : modalDialogs())
        if (d->window().hwnd() == ::GetForegroundWindow()) return d;
    return nullptr;
}

// With id 0 the key goes to whichever child of the dialog has the focus, or to the dialog if none
// has. Otherwise the control is given the focus first.
void pressKey(CDialog& dialog, int id, Key key, unsigned modifiers) {
    HWND h = target(dialog, id);
    if (id != 0)
        ::SetFocus(h);
    else if (HWND focus = ::GetFocus(); focus && ::IsChild(h, focus))
        h = focus;
    if (modifiers == 0) return postKey(h, virtualKey(key));
    // Posted keys do not change the keyboard's state: Ctrl and Shift are held in it until
    // the keys have been taken (a watch runs only when no posted message waits).
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // 0x80 is the bit that marks a key as down. Both the general and the left-hand code are set,
    // so a query for either finds it held.
    if (modifiers & kCtrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    if (modifiers & kShift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    ::SetKeyboardState(keys);
    postKey(h, virtualKey(key));
    when([] { return true; },
         [] {
             // The state is read afresh, so that only these four keys are lifted and other changes
             // made meanwhile survive.
             BYTE up[256];
             ::GetKeyboardState(up);
             for (int vk : {VK_CONTROL, VK_LCONTROL, VK_SHIFT, VK_LSHIFT}) up[vk] = 0;
             ::SetKeyboardState(up);
         });
}

// The point is in client coordinates of the target. Of the modifiers only Shift is passed on, as a
// flag in the message.
void mouse(CDialog& dialog, int id, Mouse action, int x, int y, unsigned modifiers) {
    HWND h = target(dialog, id);
    const WPARAM shift = (modifiers & kShift) ? MK_SHIFT : 0;
    const LPARAM at = MAKELPARAM(x, y);
    switch (action) {
        case Mouse::Press:
            post(h, WM_LBUTTONDOWN, MK_LBUTTON | shift, at);
            break;
        case Mouse::MoveHeld:
            post(h, WM_MOUSEMOVE, MK_LBUTTON | shift, at);
            break;
        case Mouse::Release:
            post(h, WM_LBUTTONUP, shift, at);
            break;
        // Windows replaces the second press of a double click with its own message, so the order
        // is down, up, double click, up.
        case Mouse::DoubleClick:
            post(h, WM_LBUTTONDOWN, MK_LBUTTON | shift, at);
            post(h, WM_LBUTTONUP, shift, at);
            post(h, WM_LBUTTONDBLCLK, MK_LBUTTON | shift, at);
            post(h, WM_LBUTTONUP, shift, at);
            break;
    }
}

bool showsIcon(CDialog& dialog) { return ::SendMessageW(dialog.window().hwnd(), WM_GETICON, ICON_BIG, 0) != 0; }

int pixelsNearColour(CDialog& dialog, int id, std::uint32_t rgb) {
    HWND h = target(dialog, id);
    ::UpdateWindow(h);
    // A client rectangle starts at 0, 0, so right and bottom are its size.
    RECT r{};
    ::GetClientRect(h, &r);
    const int w = r.right, height = r.bottom;
    if (w <= 0 || height <= 0) return 0;
    HDC window = ::GetDC(h);
    HDC dc = ::CreateCompatibleDC(window);
    HBITMAP picture = ::CreateCompatibleBitmap(window, w, height);
    // The old object goes back right after the copy because GetDIBits requires that the bitmap is
    // not selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, picture);
    ::BitBlt(dc, 0, 0, w, height, window, 0, 0, SRCCOPY);
    ::SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so one element per pixel is exactly what
    // GetDIBits fills.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(height));
    ::GetDIBits(dc, picture, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(picture);
    ::DeleteDC(dc);
    ::ReleaseDC(h, window);
    int n = 0;
    for (std::uint32_t p : pixels) n += nearColour(p, rgb);  // BI_RGB is 0x00RRGGBB
    return n;
}

std::pair<int, int> rowPoint(CDialog& dialog, int id, int row) {
    RECT r{};
    // The list reads the wanted part of the row from left before overwriting the rectangle. A
    // label from 40, 20 to 120, 38 yields the point 80, 29, in the list's client coordinates, as
    // mouse takes them for the same id.
    r.left = LVIR_LABEL;
    ::SendMessageW(target(dialog, id), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void typeText(CDialog& dialog, int id, std::u16string_view text) {
    HWND h = target(dialog, id);
    ::SetFocus(h);
    // Return in a box that takes it is the line break it types; elsewhere it is the
    // dialog's key. (Posting the key itself would put its character after the rest.)
    const bool boxTakesReturn =
        (::GetWindowLongW(h, GWL_STYLE) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN);
    // One message goes out per UTF-16 unit, so a character outside the basic plane arrives as two.
    // They are posted: the text is not yet in the box on return.
    for (char16_t ch : text) {
        if (ch == u'\n' && !boxTakesReturn)
            postKey(h, VK_RETURN);
        else
            post(h, WM_CHAR, ch == u'\n' ? u'\r' : ch, 1);
    }
}

void openContextMenu(CDialog& dialog, int id, bool byKeyboard) {
    HWND h = target(dialog, id);
    ::SetFocus(h);
    if (byKeyboard) {  // what the system makes of Shift+F10 and the menu key
        // A position of -1 tells the receiver that the menu was asked for by keyboard and has no
        // pointer position.
        post(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), -1);
        return;
    }
    // The default window procedure turns the right button's release into WM_CONTEXTMENU, so the
    // menu message itself is not posted here.
    post(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    post(h, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
}

namespace {

// The pixels of a device context's rectangle, written as PNG.
std::string savePixels(HDC source, int x, int y, int width, int height, const std::string& pathWithoutExtension) {
    HDC memory = ::CreateCompatibleDC(source);
    BITMAPINFO info{};
    // The negative height puts the top row first, the order PngWriter expects.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    ::GdiFlush();
    // GDI may batch its drawing, hence the flush before the bits are read. They belong to the
    // bitmap, so they are copied out before it is deleted.
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        // Blue comes first in memory: the bytes 30 20 10 00 become 10 20 30.
        rgb[i * 3] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4];
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    const std::string path = pathWithoutExtension + ".png";
    // An empty string tells the caller that the picture was not written.
    return PngWriter::write(path, width, height, rgb) ? path : std::string();
}

}  // namespace

std::string savePicture(CDialog& dialog, const std::string& pathWithoutExtension) {
    HWND h = dialog.window().hwnd();
    RECT r{};
    if (!h || !::GetWindowRect(h, &r)) return {};
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    HDC source = ::GetWindowDC(h);  // the whole window, frame and caption included
    const std::string path = savePixels(source, 0, 0, r.right - r.left, r.bottom - r.top, pathWithoutExtension);
    ::ReleaseDC(h, source);
    return path;
}

// The size is that of the client area, and the frame is added around it. If 400 by 300 grows to
// -8, -31, 408, 308, the window is set to 416 by 339. No menu bar is counted.
void resizeWindow(CDialog& dialog, int width, int height) {
    HWND h = dialog.window().hwnd();
    RECT outer{0, 0, width, height};
    ::AdjustWindowRectEx(&outer, ::GetWindowLongW(h, GWL_STYLE), FALSE, ::GetWindowLongW(h, GWL_EXSTYLE));
    ::SetWindowPos(h, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CDialog::Rect clientRect(CDialog& dialog) {
    RECT r{};
    ::GetClientRect(dialog.window().hwnd(), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The list is opened and closed again at once. Both messages are sent, so the box's parent has had
// its drop-down notification by the time this returns.
void openDropDown(CDialog& dialog, int id) {
    const HWND box = dialog.window().control(id);
    ::SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    ::SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
}

// The screen rectangle is mapped as two points into the dialog's client area: with that area's
// corner at 100, 200, a control at 110, 230 is reported at 10, 30.
CDialog::Rect controlRect(CDialog& dialog, int id) {
    RECT r{};
    ::GetWindowRect(dialog.window().control(id), &r);
    ::MapWindowPoints(nullptr, dialog.window().hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string saveScreenPicture(const std::string& pathWithoutExtension) {
    HDC screen = ::GetDC(nullptr);
    // These metrics give the primary monitor's size, and its corner is the screen's origin, so
    // other monitors are not in the picture.
    const std::string path = savePixels(screen, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                        pathWithoutExtension);
    ::ReleaseDC(nullptr, screen);
    return path;
}

// The qualification matters: the bare name would find this function and call it without end.
std::u16string clipboardText() { return framework::clipboardText(); }

}  // namespace framework::testing
