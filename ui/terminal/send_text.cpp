/*
 * Turns the send box's text into bytes and hands them to the link. sendBoxText drives it:
 * bytesToSend takes either the hex path through bytesFromHex or the text path through
 * withLineBreaks and textBytes, and the result goes to the link's send. The conversion gets the
 * link's own encoding as a callback, so it does not depend on the link itself.
 */
#include "ui/terminal/send_text.h"

namespace ui {

std::u16string withLineBreaks(std::u16string_view text, LineBreak lineBreak) {
    if (lineBreak == LineBreak::CrLf) return std::u16string(text);
    const char16_t replacement = lineBreak == LineBreak::Cr ? u'\r' : u'\n';
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Just the pair CR LF counts as a line break; a lone CR or LF is copied as it is. With Cr
        // chosen, "a\r\nb" becomes "a\rb".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.push_back(replacement);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> bytesToSend(std::u16string text, bool addLineBreak, const SendOptions& options,
                                       platform::TextEncoding encoding,
                                       const std::function<std::string(std::u16string_view)>& linkBytes) {
    if (options.hex) return bytesFromHex(text);
    // Added as CR LF so that withLineBreaks converts it together with the others. Hex has returned
    // before this, so it gets no line break.
    if (addLineBreak) text += u"\r\n";
    return textBytes(withLineBreaks(text, options.lineBreak), encoding, linkBytes);
}

std::string textBytes(std::u16string_view text, platform::TextEncoding encoding,
                      const std::function<std::string(std::u16string_view)>& linkBytes) {
    return encoding == platform::TextEncoding::System ? linkBytes(text) : platform::encodeText(encoding, text);
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

SendOutcome sendBoxText(links::Link& link, const std::u16string& text, bool addLineBreak, const SendOptions& options,
                        platform::TextEncoding encoding, bool keepSent) {
    SendOutcome outcome;
    // An empty box still sends a bare line break when one is to be added, except in hex.
    if (text.empty() && (!addLineBreak || options.hex)) return outcome;
    std::optional<std::string> bytes =
        bytesToSend(text, addLineBreak, options, encoding, [&link](std::u16string_view t) { return link.bytesOf(t); });
    if (!bytes) {
        outcome.kind = SendOutcome::Kind::NotHex;
        return outcome;
    }
    // Copied before the bytes are moved into the send, and cleared again below if the link refuses
    // them.
    if (keepSent) outcome.sent = *bytes;
    // A link that has ended cannot send: the window says so rather than drop the text.
    outcome.failure = link.send(std::move(*bytes));
    outcome.kind = outcome.failure.ok() ? SendOutcome::Kind::Sent : SendOutcome::Kind::Failed;
    if (!outcome.failure.ok()) outcome.sent.clear();
    return outcome;
}

std::optional<std::string> bytesFromHex(std::u16string_view text) {
    auto separator = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u','; };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !separator(text[end])) ++end;
        std::u16string_view number = text.substr(i, end - i);
        // The prefix goes only when something follows it, so "0x" alone stays and fails the digit
        // check on its x.
        if (number.size() > 2 && number[0] == u'0' && (number[1] == u'x' || number[1] == u'X')) number.remove_prefix(2);
        // Longer runs must split into pairs: "123" is refused, while a single "A" is accepted and
        // gives the byte 10.
        if (number.size() > 2 && number.size() % 2 != 0) return std::nullopt;
        for (char16_t c : number)
            if (hexDigit(c) < 0) return std::nullopt;
        if (number.size() <= 2) {
            out.push_back(static_cast<char>(number.size() == 1 ? hexDigit(number[0])
                                                               : hexDigit(number[0]) * 16 + hexDigit(number[1])));
        } else {
            for (std::size_t k = 0; k < number.size(); k += 2)
                out.push_back(static_cast<char>(hexDigit(number[k]) * 16 + hexDigit(number[k + 1])));
        }
        i = end;
    }
    return out;
}

}  // namespace ui
