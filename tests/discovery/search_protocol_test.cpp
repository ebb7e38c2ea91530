// The request's password field, the reply's offsets and the row texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/device_rows.h"
#include "discovery/search_reply.h"
#include "discovery/search_request.h"

using namespace discovery;

namespace {

// The password occupies bytes 4 to 11, behind the four-byte "FOND" tag. The end of the range is
// exclusive, so the result has eight characters, padding included.
std::string field(const SearchRequest& r) { return std::string(r.begin() + 4, r.begin() + 12); }

}  // namespace

TEST(SearchRequest, PasswordFieldIsPaddedCutAndByteForByte) {
    struct Case {
        const char* name;
        std::u16string password;
        // Eight bytes with the trailing spaces written out, because the comparison takes in the
        // whole field.
        std::string field;
    } cases[] = {
        {"empty gives eight spaces", u"", "        "},
        {"short is padded with spaces", u"abc", "abc     "},
        {"exactly eight", u"12345678", "12345678"},
        {"longer is cut after eight", u"0123456789", "01234567"},
        {"latin-1 unit is its own byte", u"\u00E9\u00FF", "\xE9\xFF      "},
        {"unit above U+00FF after the eighth is dropped", u"abcdefgh\u3042", "abcdefgh"},
    };
    for (const auto& c : cases) {
        SearchRequest r;
        // ASSERT rather than EXPECT: after a refusal the bytes of r would mean nothing to the
        // checks below.
        ASSERT_TRUE(buildSearchRequest(c.password, r)) << c.name;
        EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "FOND") << c.name;
        EXPECT_EQ(field(r), c.field) << c.name;
        // Byte 12 directly follows the field, so a password copied past its limit shows here. For
        // "0123456789" the ninth character, '8', would land on it.
        EXPECT_EQ(r[12], 0) << c.name;
    }
}

TEST(SearchRequest, PasswordWithoutByteFormIsRefused) {
    SearchRequest r;
    // U+3042 is the third unit here, within the eight that are sent, so the whole password is
    // refused. In ninth place, as in the table above, the same unit is cut off before it matters.
    EXPECT_FALSE(buildSearchRequest(u"ab\u3042", r));
    // The explicit length of 3 keeps the zero inside the string. Built from the bare literal, the
    // string would end after "a", which is an acceptable password.
    EXPECT_FALSE(buildSearchRequest(std::u16string(u"a\0b", 3), r));
}

TEST(SearchReply, FieldsAreReadFromTheMarker) {
    std::vector<std::uint8_t> buf(kSearchReceiveSize, 0);
    // Three stray bytes stand before the marker, so the offsets below are written as 3 + n, with n
    // counted from the marker's first letter. A parser that counted from the start of the buffer
    // would fail.
    const char* head = "xyzIAMI";
    std::memcpy(buf.data(), head, 7);
    const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(&buf[3 + 4], mac, 6);
    buf[3 + 10] = 0x77;  // not read
    const std::uint8_t ip[4] = {10, 0, 0, 5};
    // The address sits at marker offsets 11 to 14, one byte after the MAC address at 4 to 9. The
    // 0x77 between them would turn up in one of the texts if either field were read a byte off.
    std::memcpy(&buf[3 + 11], ip, 4);
    buf[3 + 44] = 0xA4;
    buf[3 + 45] = 0xA5;
    buf[3 + 48] = 3;
    DeviceRecord rec;
    ASSERT_TRUE(parseSearchReply(buf, rec));
    EXPECT_EQ(formatIpAddress(rec), "10.0.0.5");
    EXPECT_EQ(formatMacAddress(rec), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(rec.replyByte44, 0xA4);
    EXPECT_EQ(rec.replyByte45, 0xA5);
    EXPECT_EQ(rec.deviceKind, 2);
}

TEST(SearchReply, KindCode) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 1}, {255, 1}};
    for (auto [code, kind] : cases) {
        std::vector<std::uint8_t> buf(kSearchReceiveSize, 0);
        std::memcpy(buf.data(), "IAMI", 4);
        buf[48] = code;
        DeviceRecord rec;
        ASSERT_TRUE(parseSearchReply(buf, rec));
        EXPECT_EQ(rec.deviceKind, kind) << int(code);
    }
}

TEST(SearchReply, MarkerRecognition) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
        bool found;
    } cases[] = {
        {"marker alone", {'I', 'A', 'M', 'I'}, true},
        {"zero byte before the marker hides it", {'a', 0, 'I', 'A', 'M', 'I'}, false},
        {"no marker", {'I', 'A', 'M', 'X'}, false},
        {"split marker", {'I', 'A', 0, 'M', 'I'}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        // The zero fill stands for the part of the buffer a datagram did not reach. A zero byte
        // also ends the search, which is why a marker behind one is not found.
        std::vector<std::uint8_t> buf(kSearchReceiveSize, 0);
        std::copy(c.datagram.begin(), c.datagram.end(), buf.begin());
        DeviceRecord rec;
        // A leftover address shows that a successful parse overwrites the record: with the marker
        // alone, the fields come from the zero bytes behind it and the address becomes 0.0.0.0.
        rec.ipAddress = {9, 9, 9, 9};
        EXPECT_EQ(parseSearchReply(buf, rec), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(formatIpAddress(rec), "0.0.0.0") << c.name;
            EXPECT_EQ(formatMacAddress(rec), "00:00:00:00:00:00") << c.name;
            EXPECT_EQ(rec.deviceKind, 1) << c.name;
        }
    }
}

TEST(SearchReply, MarkerNearTheEndOfAFullBufferReadsNothingOutside) {
    // A heap buffer of exactly the receive size, so that a sanitizer sees any read past it.
    for (std::size_t at : {kSearchReceiveSize - 49, kSearchReceiveSize - 20, kSearchReceiveSize - 4}) {
        std::vector<std::uint8_t> buf(kSearchReceiveSize, 0xEE);
        std::memcpy(&buf[at], "IAMI", 4);
        DeviceRecord rec;
        ASSERT_TRUE(parseSearchReply(buf, rec)) << at;
        const std::size_t tail = kSearchReceiveSize - at;  // bytes from the marker on
        EXPECT_EQ(rec.deviceKind, 1) << at;
        EXPECT_EQ(rec.replyByte44, tail > 44 ? 0xEE : 0) << at;
        EXPECT_EQ(rec.ipAddress[0], tail > 11 ? 0xEE : 0) << at;
    }
    // No zero byte at all and no marker: the search stops at the buffer's end.
    std::vector<std::uint8_t> full(kSearchReceiveSize, 'A');
    DeviceRecord rec;
    EXPECT_FALSE(parseSearchReply(full, rec));
}

TEST(DeviceRows, TextsHaveNoLeadingZerosAndUpperCaseHex) {
    DeviceRecord rec;
    rec.ipAddress = {192, 168, 0, 255};
    // Values below 0x10 keep two digits in a MAC address (0x0C gives "0C"), while the 0 in the IP
    // address above stays a single digit.
    rec.macAddress = {0xAB, 0x0C, 0x00, 0xFF, 0x01, 0x10};
    EXPECT_EQ(formatIpAddress(rec), "192.168.0.255");
    EXPECT_EQ(formatMacAddress(rec), "AB:0C:00:FF:01:10");
}

TEST(SearchReply, EmptyBufferHasNoMarker) {
    DeviceRecord rec;
    // The parser must take its limit from the size of the buffer it is given, not from
    // kSearchReceiveSize.
    EXPECT_FALSE(parseSearchReply({}, rec));
}
