// xpm-to-ico: writes the program's own icon (res/vxnl48_icon.xpm) as a Windows icon file:
// the 48 x 48 image with 256 colours, and the same drawing at 96 x 96 and 256 x 256 in
// 32-bit colour for large views. Run by the Windows build. Usage: xpm-to-ico OUT.ico
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "res/vxnl48_icon.xpm"

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

void put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// The image's pixels, row 0 at the top, and its palette in order of the XPM's colours.
bool readXpm(int& w, int& h, std::vector<int>& pixels, std::vector<Rgba>& palette) {
    int colours = 0, perPixel = 0;
    if (std::sscanf(vxnl48_icon[0], "%d %d %d %d", &w, &h, &colours, &perPixel) != 4 || perPixel != 1 || colours > 255)
        return false;
    std::map<char, int> index;
    for (int i = 0; i < colours; ++i) {
        const char* line = vxnl48_icon[1 + i];
        unsigned rgb = 0;
        Rgba c{0, 0, 0, 0};
        if (std::sscanf(line + 1, " c #%6x", &rgb) == 1)
            c = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                 static_cast<std::uint8_t>(rgb), 255};
        index[line[0]] = i;
        palette.push_back(c);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(index[vxnl48_icon[1 + colours + y][x]]);
    return true;
}

// A BITMAPINFOHEADER for an icon image (its height counts the colour and the mask rows).
void header(std::vector<std::uint8_t>& v, int size, int bits, int paletteSize) {
    put32(v, 40);
    put32(v, size);
    put32(v, size * 2);
    put16(v, 1);
    put16(v, bits);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, paletteSize);
    put32(v, 0);
}

// The AND mask: a bit per pixel, set where the image is transparent; rows bottom up,
// each padded to 32 bits.
void mask(std::vector<std::uint8_t>& v, int size, const std::vector<Rgba>& colours) {
    const int stride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < size; ++x)
            if (colours[y * size + x].a == 0) row[x / 8] |= 0x80 >> (x % 8);
        v.insert(v.end(), row.begin(), row.end());
    }
}

std::vector<std::uint8_t> image8(int w, const std::vector<int>& pixels, const std::vector<Rgba>& palette) {
    std::vector<std::uint8_t> v;
    header(v, w, 8, 256);
    for (int i = 0; i < 256; ++i) {
        const Rgba c = i < static_cast<int>(palette.size()) ? palette[i] : Rgba{0, 0, 0, 0};
        v.insert(v.end(), {c.b, c.g, c.r, 0});
    }
    for (int y = w - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) v.push_back(static_cast<std::uint8_t>(pixels[y * w + x]));
    std::vector<Rgba> colours;
    for (int p : pixels) colours.push_back(palette[p]);
    mask(v, w, colours);
    return v;
}

std::vector<std::uint8_t> image32(int size, int w, const std::vector<int>& pixels, const std::vector<Rgba>& palette) {
    std::vector<Rgba> colours;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) colours.push_back(palette[pixels[(y * w / size) * w + x * w / size]]);
    std::vector<std::uint8_t> v;
    header(v, size, 32, 0);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const Rgba c = colours[y * size + x];
            v.insert(v.end(), {c.b, c.g, c.r, c.a});
        }
    mask(v, size, colours);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    int w = 0, h = 0;
    std::vector<int> pixels;
    std::vector<Rgba> palette;
    if (argc != 2 || !readXpm(w, h, pixels, palette) || w != h) {
        std::fprintf(stderr, "usage: xpm-to-ico OUT.ico\n");
        return 2;
    }
    const std::vector<std::vector<std::uint8_t>> images = {image8(w, pixels, palette), image32(96, w, pixels, palette),
                                                           image32(256, w, pixels, palette)};
    const int sizes[] = {w, 96, 256}, bits[] = {8, 32, 32};
    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, images.size());
    unsigned offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(sizes[i] == 256 ? 0 : sizes[i]);  // 0 stands for 256
        file.push_back(sizes[i] == 256 ? 0 : sizes[i]);
        file.push_back(0);  // the colour count: 0 for 256 colours and more
        file.push_back(0);
        put16(file, 1);
        put16(file, bits[i]);
        put32(file, images[i].size());
        put32(file, offset);
        offset += images[i].size();
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
