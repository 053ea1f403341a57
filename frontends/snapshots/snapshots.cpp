#include "frontends/snapshots/snapshots.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "console/console.h"
#include "frontends/shared/cellreading.h"
#include "frontends/shared/cp437.h"
#include "frontends/shared/frontend.h"
#include "image/pngwriter.h"
#include "system/files.h"
#include "system/runerror.h"

namespace {

constexpr int SnapshotRows = 43;

// A failure's detail names the file and the reason.
void writeSnapshotFile(const std::string& path, const std::string& bytes) {
    try {
        replacePath(path, bytes);
    } catch (const RunError& error) {
        throw std::runtime_error("nuclivo: cannot write the snapshot " +
                                 (error.detail.empty() ? path + ": " + error.message : error.detail));
    }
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
    void sleepFor(Console& console, double milliseconds) override { inner_->sleepFor(console, milliseconds); }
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
    // A frame of the version last looked at is that frame still; one of a
    // new version may yet show the same picture.
    void snapshot(const Console& console) {
        if (!lookedAt_.takeNew(console)) return;
        packPixels(console, packed_);
        if (written_ > 0 && packed_ == lastPacked_ && console.palette == lastPalette_) return;
        std::swap(packed_, lastPacked_);
        lastPalette_ = console.palette;
        ++written_;
        char name[32];
        std::snprintf(name, sizeof name, "%04d", written_);
        const std::string base = directory_ + "/" + name;
        writeSnapshotFile(base + ".png", encodePng(lastPacked_, console.palette));
        writeSnapshotFile(base + ".txt", frameText(console, cellTables_));
    }

    std::unique_ptr<Display> inner_;
    std::string directory_;
    int written_ = 0;
    ShownFrame lookedAt_;
    std::vector<std::uint8_t> packed_, lastPacked_;  // the frame looked at, the last one written
    std::array<std::uint8_t, 16> lastPalette_{};
    CellTables cellTables_;  // kept from snapshot to snapshot: screens repeat their cells
};

}  // namespace

std::string frameText(const Console& console) {
    CellTables tables;
    return frameText(console, tables);
}

std::string frameText(const Console& console, CellTables& tables) {
    const std::vector<CellLook> cells = classifyFrame(console, tables);
    std::string text;
    text.reserve(SnapshotRows * (TextColumns * 3 + 1));
    const int rows = static_cast<int>(cells.size()) / TextColumns;
    for (int row = 0; row < SnapshotRows; ++row) {
        for (int column = 0; column < TextColumns; ++column) {
            const char32_t symbol = row < rows ? cells[cellIndex(row, column)].symbol : U' ';
            if (symbol < 0x80)
                text += static_cast<char>(symbol);  // most cells: one byte, no call
            else
                appendUtf8(text, symbol);
        }
        text += '\n';
    }
    return text;
}

std::unique_ptr<Display> withSnapshots(std::unique_ptr<Display> inner, const std::string& directory) {
    return std::make_unique<SnapshotDisplay>(std::move(inner), directory);
}
