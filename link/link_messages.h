// The message (its number in the string table) that a link that cannot be opened, or
// cannot send, shows: the same in the terminal window and the console program.
#pragma once

#include "link.h"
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
