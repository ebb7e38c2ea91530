// The program's table of user-visible texts, looked up by numeric identifier.
#pragma once

#include <span>

namespace res {

// Identifiers of the texts that code shows; the table holds a few more that no code shows.
enum StringId : int {
    IDS_CANNOT_START_CONNECTION = 130,
    IDS_APP_TITLE = 131,
    IDS_COLUMN_MAC = 137,
    IDS_COLUMN_IP = 138,
    IDS_SEND_FAILED_UNUSED = 140,
    IDS_RECEIVE_FAILED = 149,
    IDS_SOCKET_CREATE_FAILED = 152,
    IDS_COM_OPEN_FAILED = 154,
    IDS_COM_SETUP_FAILED = 155,
    IDS_COM_INIT_FAILED = 156,
    IDS_SEND_FAILED = 157,
    IDS_SELECT_DEVICE = 162,
    IDS_TITLE_TCP = 167,
    IDS_TITLE_SERIAL = 168,
};

struct StringEntry {
    int id;
    const char* text;  // UTF-8
};

// The whole table, in identifier order.
std::span<const StringEntry> stringTable();

// The text of an identifier as UTF-8, or nullptr when the table has no such entry.
const char* loadString(int id);

}  // namespace res
