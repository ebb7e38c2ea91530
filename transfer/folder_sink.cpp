/*
 * Turns the names and bytes a receiver hands over into files on disk, and reads whole files into
 * memory for a sender. A receiver calls begin or beginAt, then write for each piece, then end;
 * beginAt cleans the name, looks at what is already there and opens the one writer that write, end
 * and abandon go on to use. used_ and written_ describe the file under way and feed the notes,
 * which gather until takeNotes empties them. A failure comes back as false or -1, with its reason
 * in a note.
 */
#include "folder_sink.h"

#include <cctype>

#include "platform/file_reader.h"
#include "platform/utf.h"

namespace transfer {
namespace {

// The length of the UTF-8 character at `s[i]`, or 0 when none begins there.
std::size_t characterAt(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
    // such as 0x80 fits no pattern and gives 0.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Checked before the loop reads on, so a character cut off by the string's end counts as none.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;  // an overlong form
    return n;
}

// Only the part before the first dot counts, in capitals and without the spaces at its end: "nul
// .txt" is found as NUL and "com1.tar.gz" as COM1.
bool reservedOnWindows(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

}  // namespace

std::optional<FileToSend> readFileToSend(std::u16string_view path) {
    platform::FileReader reader;
    if (!reader.open(path)) return std::nullopt;
    FileToSend file{platform::utf16ToUtf8(path), {}, 0};
    char buffer[65536];
    // read gives 0 at the end and a negative number on failure; a failure half way drops what was
    // read, so no shortened file is returned.
    for (long n; (n = reader.read(buffer, sizeof buffer)) != 0;) {
        if (n < 0) return std::nullopt;
        file.data.append(buffer, static_cast<std::size_t>(n));
    }
    return file;
}

std::optional<std::string> safeName(const std::string& given, bool* changed) {
    const std::string last = lastComponent(given);
    std::string name;
    for (std::size_t i = 0; i < last.size();) {
        const std::size_t n = characterAt(last, i);
        const auto c = static_cast<unsigned char>(last[i]);
        // A byte that begins no character becomes one '_' and the scan moves on by that byte
        // alone, so a good character right after it is kept.
        if (n == 0) {
            name += '_';
            ++i;
            continue;
        }
        // Path separators need no check here, since lastComponent has cut the name after the last
        // of them.
        if (n == 1 && (c < 0x20 || c == 0x7F ||
                       std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos))
            name += '_';
        else
            name.append(last, i, n);
        i += n;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // Done before the length is checked, so that the added '_' counts towards kNameBytes.
    if (reservedOnWindows(name)) name = "_" + name;
    if (name.size() > kNameBytes) {  // cut before the extension, at a character's start
        const std::size_t dot = name.rfind('.');
        // An extension is kept only up to 16 bytes, its dot included; otherwise the name is cut at
        // its end. An ASCII name of 250 bytes ending in ".txt" keeps its first 196 bytes and the 4
        // of the extension.
        const std::string extension = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
        // name[cut] is the first byte dropped: while it continues a character the cut moves back,
        // so the result can fall a few bytes short of kNameBytes.
        std::size_t cut = kNameBytes - extension.size();
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut) + extension;
    }
    // Compared with the last component, not with `given`: losing the path before the name is not a
    // change.
    if (changed) *changed = name != last;
    return name;
}

FolderSink::FolderSink(std::u16string folder, std::u16string file)
    : folder_(std::move(folder)), file_(std::move(file)) {}

std::u16string FolderSink::pathOf(const std::string& name) const {
    std::u16string path = folder_;
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path += u'/';
    return path + platform::utf8ToUtf16(name);
}

// Without resume beginAt gives 0 or -1, so true means that the file starts at its first byte.
bool FolderSink::begin(const std::string& name, std::uint64_t size) { return beginAt(name, size, false) >= 0; }

std::int64_t FolderSink::beginAt(const std::string& given, std::uint64_t size, bool resume) {
    written_ = 0;
    if (!file_.empty()) {  // the one file the user named
        // Neither the sender's name nor `resume` decides anything here: the file is begun anew.
        used_ = platform::utf16ToUtf8(file_);
        if (writer_.openReplacing(file_)) return 0;
        notes_.push_back({Note::NotWritten, given, used_, 0, writer_.error()});
        return -1;
    }
    bool changed = false;
    const std::optional<std::string> safe = safeName(given, &changed);
    if (!safe) {
        notes_.push_back({Note::Refused, given, "", 0, 0});
        return -1;
    }
    if (changed) notes_.push_back({Note::Renamed, given, *safe, 0, 0});
    std::string name = *safe;
    const platform::PathInfo there = platform::pathInfo(pathOf(name));
    if (resume && there.kind == platform::PathInfo::File && there.size > 0) {
        if (there.size >= size) {
            notes_.push_back({Note::Complete, given, name, there.size, 0});
            return -1;
        }
        // What the file holds goes first into the new one, which then takes its place.
        platform::FileReader reader;
        // If opening or copying fails, control falls through to the free name below, and the file
        // is received from its start beside the old one.
        if (reader.open(pathOf(name)) && writer_.openReplacing(pathOf(name))) {
            char buffer[65536];
            std::uint64_t copied = 0;
            for (long n; copied < there.size && (n = reader.read(buffer, sizeof buffer)) > 0;) {
                // Capped at the size seen above, so bytes added to the old file meanwhile are left
                // out. With 100000 bytes there and a full first read of 65536, at most 34464 more
                // are taken.
                const auto take = static_cast<std::size_t>(
                    std::min<std::uint64_t>(static_cast<std::uint64_t>(n), there.size - copied));
                if (!writer_.write(buffer, take)) break;
                copied += take;
            }
            if (copied == there.size) {
                used_ = name;
                // Counting goes on from the bytes copied, so the Saved note gives the size of the
                // whole file.
                written_ = copied;
                notes_.push_back({Note::Resumed, given, name, copied, 0});
                return static_cast<std::int64_t>(copied);
            }
            writer_.discard();
        }
    }
    if (there.kind != platform::PathInfo::Nothing) {  // kept: the new file takes a free name
        const std::size_t dot = name.rfind('.');
        // "data.bin" leads to "data (2).bin" and "a.tar.gz" to "a.tar (2).gz"; a dot in first
        // place begins no extension, so ".profile" leads to ".profile (2)".
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
        std::string free;
        // Tries 2 to 999 and stops at the first free name; when all are taken the file is refused.
        for (int n = 2; n < 1000 && free.empty(); ++n) {
            const std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
            if (platform::pathInfo(pathOf(candidate)).kind == platform::PathInfo::Nothing) free = candidate;
        }
        if (free.empty()) {
            notes_.push_back({Note::Refused, given, "", 0, 0});
            return -1;
        }
        notes_.push_back({Note::Kept, name, free, 0, 0});
        name = free;
    }
    used_ = name;
    if (!writer_.openNew(pathOf(name))) {
        notes_.push_back({Note::NotWritten, given, name, 0, writer_.error()});
        return -1;
    }
    return 0;
}

bool FolderSink::write(const char* data, std::size_t size) {
    if (!writer_.write(data, size)) {
        // written_ does not yet include this piece: the note tells how much went before it.
        notes_.push_back({Note::NotWritten, "", used_, written_, writer_.error()});
        return false;
    }
    written_ += size;
    return true;
}

bool FolderSink::end() {
    if (!writer_.commit()) {
        notes_.push_back({Note::NotWritten, "", used_, written_, writer_.error()});
        return false;
    }
    notes_.push_back({Note::Saved, "", used_, written_, 0});
    return true;
}

void FolderSink::abandon() { writer_.discard(); }

std::vector<FolderSink::Note> FolderSink::takeNotes() {
    std::vector<Note> notes;
    // The swap leaves notes_ empty, so each note is handed out once.
    notes.swap(notes_);
    return notes;
}

}  // namespace transfer
