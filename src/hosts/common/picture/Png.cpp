/*
 * Enlarges the game's screen into an RGB image and writes images as PNG through libpng. Both
 * writers share writeRows, which sets up libpng, asks a callback for each row in order from the
 * top and turns every libpng error into false. They differ only in the colour type and in how a
 * row is made.
 */
#include "hosts/common/picture/Png.hpp"

#include <png.h>

#include <csetjmp>

namespace quorevan::host {

RgbImage screenImage(const Screen& screen, const std::array<Rgb, 4>& colours, int scaleX, int scaleY) {
    RgbImage image{screenWidth * scaleX, screenHeight * scaleY, {}};
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Integer division repeats each screen pixel: at a scale of 5, columns 0 to 4 all read
            // pixel 0.
            image.pixels.push_back(colours[screen.pixel(x / scaleX, y / scaleY) & 3]);
        }
    }
    return image;
}

namespace {

// libpng reports errors by longjmp; this keeps its diagnostics off standard error, since the
// caller prints its own one line.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

// Hands libpng one packed row at a time from `row(y)`.
template <typename RowOf>
bool writeRows(std::FILE* out, int width, int height, int colourType, RowOf row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in the calls below returns here with a nonzero value. The jump runs no destructors,
    // so a row callback must own nothing that needs one; the buffer of writeArgbPng lives in the
    // caller for this reason. `png` and `info` are not changed after this point, so both still
    // hold their values.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // libpng is done with the row when png_write_row returns, so the callback may reuse one
    // buffer.
    for (int y = 0; y < height; ++y) png_write_row(png, row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The stream buffers its output, so a full disk may show only at the flush.
    return std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace

bool writePng(std::FILE* out, const RgbImage& image) {
    // Padding in Rgb would shift the channels of every pixel after the first.
    static_assert(sizeof(Rgb) == 3, "rows are handed to libpng as packed RGB");
    return writeRows(out, image.width, image.height, PNG_COLOR_TYPE_RGB, [&](int y) {
        const Rgb* row = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        return reinterpret_cast<png_const_bytep>(row);
    });
}

bool writeArgbPng(std::FILE* out, const std::vector<std::uint32_t>& argbPixels, int sizePixels) {
    const auto side = static_cast<std::size_t>(sizePixels);
    // Checked before anything is written, as the callback indexes the pixels without a test of its
    // own.
    if (sizePixels <= 0 || argbPixels.size() != side * side) return false;
    std::vector<png_byte> row(side * 4);
    return writeRows(out, sizePixels, sizePixels, PNG_COLOR_TYPE_RGB_ALPHA, [&](int y) {
        for (std::size_t x = 0; x < side; ++x) {
            const std::uint32_t p = argbPixels[static_cast<std::size_t>(y) * side + x];
            // Shifts give the order R, G, B, A on any machine: 0x40FF55FF becomes FF, 55, FF, 40.
            row[x * 4] = static_cast<png_byte>(p >> 16);
            row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 4 + 2] = static_cast<png_byte>(p);
            row[x * 4 + 3] = static_cast<png_byte>(p >> 24);
        }
        return static_cast<png_const_bytep>(row.data());
    });
}

}  // namespace quorevan::host
