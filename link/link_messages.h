// The message (its number in the string table) that a link that cannot be opened, or
// cannot send, shows, and the line saying why: the same in the terminal window and the
// console program. The reasons come from the system's code: the common ones in words of
// their own (permission, another program, no such port, refused, no answer), the rest in
// the system's own text.
#pragma once

#include <string>

#include "link.h"
#include "link/tcp_link.h"
#include "platform/system_error.h"
#include "platform/utf.h"
#include "res/strings.h"

inline int linkMessage(const links::LinkResult& result) {
    switch (result.status) {
        case links::LinkStatus::CannotConnect:
            return res::IDS_CANNOT_START_CONNECTION;
        case links::LinkStatus::PortOpenFailed:
            return res::IDS_COM_OPEN_FAILED;
        case links::LinkStatus::PortPurgeFailed:
            return res::IDS_COM_INIT_FAILED;
        case links::LinkStatus::PortSetupFailed:
            return res::IDS_COM_SETUP_FAILED;
        case links::LinkStatus::NotOpen:
        case links::LinkStatus::Ok:
            break;
    }
    return res::IDS_SEND_FAILED;
}

// Why a system call failed, as a line for the user (empty: nothing to say). For a serial
// port, permission denied says how a Linux user gets it.
inline std::u16string reasonLine(int systemCode, bool serialPort = false) {
    auto text = [](int id) { return platform::utf8ToUtf16(res::loadString(id)); };
    switch (platform::reasonOf(systemCode)) {
        case platform::FailureReason::None:
            return {};
        case platform::FailureReason::AccessDenied:
#ifdef _WIN32
            // A port another program holds is refused this way too.
            return text(serialPort ? res::IDS_REASON_IN_USE : res::IDS_REASON_ACCESS_DENIED);
#else
            return text(res::IDS_REASON_ACCESS_DENIED) + (serialPort ? u"\n" + text(res::IDS_REASON_DIALOUT) : u"");
#endif
        case platform::FailureReason::InUse:
            return text(res::IDS_REASON_IN_USE);
        case platform::FailureReason::NotFound:
            return text(res::IDS_REASON_NOT_FOUND);
        case platform::FailureReason::NotAPort:
            return text(res::IDS_REASON_NOT_A_PORT);
        case platform::FailureReason::DiskFull:
            return text(res::IDS_REASON_DISK_FULL);
        case platform::FailureReason::Other:
            break;
    }
    return text(res::IDS_REASON_SYSTEM) + platform::utf8ToUtf16(platform::systemText(systemCode));
}

inline std::u16string reasonLine(const links::LinkResult& result) {
    if (result.status != links::LinkStatus::CannotConnect) return reasonLine(result.systemCode, true);
    if (result.systemCode == links::kTcpRefused) return platform::utf8ToUtf16(res::loadString(res::IDS_REASON_REFUSED));
    if (result.systemCode == links::kTcpTimedOut)
        return platform::utf8ToUtf16(res::loadString(res::IDS_REASON_NO_ANSWER));
    return {};  // not a device's address, or no socket: the message says enough
}

// A message's text with its reason on the next line, when there is one.
inline std::u16string withReason(int stringId, const std::u16string& reason) {
    std::u16string text = platform::utf8ToUtf16(res::loadString(stringId));
    if (!reason.empty()) text += u"\n" + reason;
    return text;
}

// What a link result shows: linkMessage's text, and why.
inline std::u16string linkMessageText(const links::LinkResult& result) {
    return withReason(linkMessage(result), reasonLine(result));
}
