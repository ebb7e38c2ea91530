// What a link that cannot be opened tells the user: the message, and a line saying why,
// from the system's code.
#include "link/link_messages.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

// Turns link results into the message and reason shown to the user and compares them with texts
// built from the same string resources, so a change of wording does not break the checks. `text`
// loads one resource as UTF-16. The table pairs each status and code with a message id and a
// reason, and one loop checks both the id and the full text.
std::u16string text(int id) { return platform::utf8ToUtf16(res::loadString(id)); }

}  // namespace

TEST(LinkMessages, EachFailureSaysWhatFailedAndWhy) {
    using links::LinkStatus;
#ifdef _WIN32
    // The same four situations in each system's own codes, so that one table serves both.
    const int denied = ERROR_ACCESS_DENIED, missing = ERROR_FILE_NOT_FOUND, held = ERROR_SHARING_VIOLATION,
              odd = ERROR_INVALID_PARAMETER;
    const std::u16string deniedPort = text(res::IDS_REASON_IN_USE);  // what a port held elsewhere gives
#else
    const int denied = EACCES, missing = ENOENT, held = EBUSY, odd = EINVAL;
    // Here a denied port gives two reason lines, the second being the dialout hint.
    const std::u16string deniedPort = text(res::IDS_REASON_ACCESS_DENIED) + u"\n" + text(res::IDS_REASON_DIALOUT);
#endif
    struct Case {
        const char* name;
        links::LinkResult result;
        int message;
        std::u16string reason;  // empty: none
    } cases[] = {
        {"refused",
         {LinkStatus::CannotConnect, links::kTcpRefused},
         res::IDS_CANNOT_START_CONNECTION,
         text(res::IDS_REASON_REFUSED)},
        {"no answer",
         {LinkStatus::CannotConnect, links::kTcpTimedOut},
         res::IDS_CANNOT_START_CONNECTION,
         text(res::IDS_REASON_NO_ANSWER)},
        {"not an address", {LinkStatus::CannotConnect, links::kTcpFailed}, res::IDS_CANNOT_START_CONNECTION, u""},
        {"a port the user may not open", {LinkStatus::PortOpenFailed, denied}, res::IDS_COM_OPEN_FAILED, deniedPort},
        {"no such port",
         {LinkStatus::PortOpenFailed, missing},
         res::IDS_COM_OPEN_FAILED,
         text(res::IDS_REASON_NOT_FOUND)},
        {"held by another program",
         {LinkStatus::PortOpenFailed, held},
         res::IDS_COM_OPEN_FAILED,
         text(res::IDS_REASON_IN_USE)},
        {"a name refused before the system was asked", {LinkStatus::PortOpenFailed, 0}, res::IDS_COM_OPEN_FAILED, u""},
        {"anything else: the system's text",
         {LinkStatus::PortSetupFailed, odd},
         res::IDS_COM_SETUP_FAILED,
         text(res::IDS_REASON_SYSTEM) + platform::utf8ToUtf16(platform::systemText(odd))},
        {"a send", {LinkStatus::NotOpen, 0}, res::IDS_SEND_FAILED, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linkMessage(c.result), c.message) << c.name;
        // The line break belongs to the reason: without one, the message stands alone.
        const std::u16string expected = c.reason.empty() ? text(c.message) : text(c.message) + u"\n" + c.reason;
        EXPECT_EQ(platform::utf16ToUtf8(linkMessageText(c.result)), platform::utf16ToUtf8(expected)) << c.name;
    }
    // The expected text for `odd` comes from systemText too, so an empty result would match itself
    // in the table. This check rules that out.
    EXPECT_FALSE(platform::systemText(odd).empty());
}
