#include "frontends/snapshots/snapshots.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "console/console.h"
#include "frontends/shared/cells.h"
#include "frontends/shared/cp437.h"

namespace {

constexpr int SnapshotRows = 43;

std::string snapshotError(const std::string& path) { return "nuclivo: cannot write the snapshot " + path; }

// One 640 x 350 picture at 4 bits per pixel through the palette of the
// moment; no time chunk, so equal screens give equal files.
void writePng(std::FILE* file, const Console& console, std::vector<png_byte>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng failed");
    }
    if (setjmp(png_jmpbuf(png))) {  // libpng's errors come back here
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SurfaceWidth, SurfaceHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 16> palette;
    for (std::size_t entry = 0; entry < palette.size(); ++entry) {
        const std::uint32_t rgb = displayValueRgb(console.palette[entry]);
        palette[entry] =
            png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)};
    }
    png_set_PLTE(png, info, palette.data(), 16);
    png_write_info(png, info);
    for (int y = 0; y < SurfaceHeight; ++y) png_write_row(png, &rows[static_cast<std::size_t>(y) * SurfaceWidth / 2]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// --snapshots: a picture and a text of every screen that differs from the
// last one written, then the wrapped front end.
class SnapshotDisplay : public Display {
public:
    SnapshotDisplay(std::unique_ptr<Display> inner, std::string directory)
        : inner_(std::move(inner)), directory_(std::move(directory)) {
        std::error_code error;
        std::filesystem::create_directories(directory_, error);
        if (error)
            throw std::runtime_error("nuclivo: cannot create the snapshot directory " + directory_ + ": " +
                                     error.message());
    }

    void present(const Console& console) override {
        snapshot(console);
        inner_->present(console);
    }
    void collectKeys(Console& console, int timeoutMs) override { inner_->collectKeys(console, timeoutMs); }
    void beep() override { inner_->beep(); }
    void idle(Console& console, double milliseconds) override { inner_->idle(console, milliseconds); }
    double pauseIterationMs() const override { return inner_->pauseIterationMs(); }
    bool interactive() const override { return inner_->interactive(); }
    // The last screen (a report, "*Break*") before it is cleared; the
    // display is set back even when that snapshot fails.
    void restore(const Console& console) override {
        try {
            snapshot(console);
        } catch (...) {
            inner_->restore(console);
            throw;
        }
        inner_->restore(console);
    }

private:
    void snapshot(const Console& console) {
        if (written_ > 0 && console.pixels == lastPixels_ && console.palette == lastPalette_) return;
        lastPixels_ = console.pixels;
        lastPalette_ = console.palette;
        ++written_;
        char name[32];
        std::snprintf(name, sizeof name, "%04d", written_);
        const std::string base = directory_ + "/" + name;
        writeFramePng(console, base + ".png");
        std::ofstream text(base + ".txt", std::ios::binary);
        text << frameText(console);
        if (!text.flush()) throw std::runtime_error(snapshotError(base + ".txt"));
    }

    std::unique_ptr<Display> inner_;
    std::string directory_;
    int written_ = 0;
    std::vector<std::uint8_t> lastPixels_;
    std::array<std::uint8_t, 16> lastPalette_{};
};

}  // namespace

void writeFramePng(const Console& console, const std::string& path) {
    std::vector<png_byte> rows(static_cast<std::size_t>(SurfaceWidth) * SurfaceHeight / 2);
    for (std::size_t at = 0; at < rows.size(); ++at)
        rows[at] = static_cast<png_byte>((console.pixels[2 * at] & 15) << 4 | (console.pixels[2 * at + 1] & 15));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error(snapshotError(path));
    try {
        writePng(file, console, rows);
    } catch (const std::runtime_error&) {
        std::fclose(file);
        throw std::runtime_error(snapshotError(path));
    }
    if (std::fclose(file) != 0) throw std::runtime_error(snapshotError(path));
}

std::string frameText(const Console& console) {
    const std::vector<CellLook> cells = classifyFrame(console);
    std::string text;
    text.reserve(SnapshotRows * (TextColumns * 3 + 1));
    const int rows = static_cast<int>(cells.size()) / TextColumns;
    for (int row = 0; row < SnapshotRows; ++row) {
        for (int column = 0; column < TextColumns; ++column)
            appendUtf8(text, row < rows ? cells[cellIndex(row, column)].symbol : U' ');
        text += '\n';
    }
    return text;
}

std::unique_ptr<Display> withSnapshots(std::unique_ptr<Display> inner, const std::string& directory) {
    return std::make_unique<SnapshotDisplay>(std::move(inner), directory);
}
