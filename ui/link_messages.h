// The message a failed serial open shows.
#pragma once

#include "link/serial_link.h"
#include "res/strings.h"

// Turns the result of a serial open into a message id; SetupFailed and Ok both leave the switch
// and get the setup text.
inline int serialOpenMessage(links::SerialOpen result) {
    switch (result) {
        case links::SerialOpen::OpenFailed:
            return res::IDS_COM_OPEN_FAILED;
        case links::SerialOpen::PurgeFailed:
            return res::IDS_COM_INIT_FAILED;
        case links::SerialOpen::SetupFailed:
        case links::SerialOpen::Ok:
            break;
    }
    return res::IDS_COM_SETUP_FAILED;
}
