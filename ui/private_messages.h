// The windows' private messages, posted with both parameters 0, in one list so that no two
// share a number. (The framework keeps WM_APP + 0x3F00 and above for its own use.)
#pragma once

#include "framework/cdialog.h"

// To the terminal window, from its link's threads.
constexpr int WM_TERM_RECEIVED = framework::WM_APP + 1;
constexpr int WM_TERM_SEND_FAILED = framework::WM_APP + 2;
// To the main window, from the search worker.
constexpr int WM_SEARCH_STARTED = framework::WM_APP + 3;
constexpr int WM_SEARCH_FINISHED = framework::WM_APP + 4;
// To the terminal window, from its save and its log.
constexpr int WM_TERM_SAVE_DONE = framework::WM_APP + 5;
constexpr int WM_TERM_LOG_FAILED = framework::WM_APP + 6;
// To the terminal window: its link was lost; a new TCP link was opened (or not).
constexpr int WM_TERM_LINK_LOST = framework::WM_APP + 7;
constexpr int WM_TERM_RECONNECTED = framework::WM_APP + 8;
// To the terminal window, from its finder: a find has a result.
constexpr int WM_TERM_FOUND = framework::WM_APP + 9;
// Automatic replies were due faster than the link took them; some were dropped.
constexpr int WM_TERM_REPLIES_DROPPED = framework::WM_APP + 10;
// To the terminal window, from the bridge that serves its link: the program asked things.
constexpr int WM_TERM_SHARE = framework::WM_APP + 11;
// A file transfer's bytes arrived, or a ZMODEM sender was seen (ui/terminal/transfers.h).
constexpr int WM_TERM_TRANSFER = framework::WM_APP + 12;
constexpr int WM_TERM_TRANSFER_OFFER = framework::WM_APP + 13;
