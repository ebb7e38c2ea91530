/*
 * Chooses the user's text for how a transfer ended and for each note a FolderSink left. endText
 * gives only an identifier, which the caller has to load, while noteText gives the finished text
 * with names, size or the system's reason filled in. Neither keeps any state.
 */
#include "transfer_messages.h"

#include "link/link_messages.h"
#include "platform/utf.h"
#include "res/strings.h"

namespace transfer {

int endText(const Status& status, bool sending) {
    // cancel() leaves `why` at None, so anything but CancelledByPeer means that this side stopped
    // it.
    if (status.state == Status::Cancelled)
        return status.why == Status::CancelledByPeer ? res::IDS_TRANSFER_PEER_CANCELLED : res::IDS_TRANSFER_CANCELLED;
    switch (status.why) {
        case Status::NoAnswer:
            return res::IDS_TRANSFER_NO_ANSWER;
        case Status::TooManyRetries:
            return res::IDS_TRANSFER_RETRIES;
        case Status::CancelledByPeer:
            return res::IDS_TRANSFER_PEER_CANCELLED;
        case Status::OutOfSequence:
            return res::IDS_TRANSFER_SEQUENCE;
        case Status::TextInstead:
            return res::IDS_TRANSFER_TEXT;
        case Status::NotTaken:
        case Status::None:
            break;
    }
    // For a receiver, NotTaken means that its own sink refused or failed; a FolderSink has then
    // left a note with the details.
    return sending ? res::IDS_TRANSFER_NOT_TAKEN : res::IDS_TRANSFER_CANCELLED;
}

std::string noteText(const FolderSink::Note& note) {
    using N = FolderSink::Note;
    switch (note.kind) {
        case N::Saved:
            // A file "a.bin" of 1300 bytes is shown as "a.bin (1300 B)".
            return res::loadFilled(res::IDS_TRANSFER_SAVED, note.used + " (" + std::to_string(note.size) + " B)");
        case N::Renamed:
            return res::loadFilled(res::IDS_TRANSFER_RENAMED, note.given + " → " + note.used);
        case N::Kept:
            return res::loadFilled(res::IDS_TRANSFER_KEPT, note.given + " → " + note.used);
        case N::Resumed:
            return res::loadFilled(res::IDS_TRANSFER_RESUMED, note.used);
        case N::Refused:
            return res::loadFilled(res::IDS_TRANSFER_REFUSED, note.given);
        case N::Complete:
            return res::loadFilled(res::IDS_TRANSFER_COMPLETE, note.used);
        case N::NotWritten: {
            std::string text = res::loadFilled(res::IDS_TRANSFER_NOT_WRITTEN, note.used);
            // The system's reason goes on a line of its own, and is left out when the error is 0.
            if (note.error) text.append("\n").append(platform::utf16ToUtf8(reasonLine(note.error)));
            return text;
        }
    }
    return {};
}

}  // namespace transfer
