// The main window on the offscreen platform: undo and redo of one step, window updates included.
#include "document/WaterMap.h"
#include "images/BmpWriter.h"
#include "images/MapPicture.h"
#include "window/Prompts.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kelvarin;

namespace {

// Answers every file dialog with one path and every question with Yes.
class FixedPrompts : public Prompts {
public:
    explicit FixedPrompts(QString path) : path_(std::move(path)) {}
    std::optional<QString> runFileDialog(QFileDialog&) override { return path_; }
    QMessageBox::StandardButton runMessageBox(QMessageBox&) override { return QMessageBox::Yes; }
    void runPopupMenu(QMenu&, const QPoint&) override {}

private:
    QString path_;
};

// A 128x128 picture in diagonal bands of all 15 level colours: importing it into a new map
// changes every cell of the high-res grid and every level.
QByteArray bandedPicture() {
    WaterMap map;
    for (int x = 0; x < HighSize; ++x) {
        for (int y = 0; y < HighSize; ++y) {
            map.HighRes[static_cast<std::size_t>(highCellOf(x, y))] =
                static_cast<std::uint8_t>((x + y) / 6 % LevelCount);
        }
    }
    return encodeBmp4(renderHighRes(map));
}

// Undo and redo of an import of the whole high-res grid through the Edit menu's handlers; the
// time is for the pair. Each redraws both pictures, repaints the level list and resets the
// selection and the height field; arg 1 also lets the window paint itself (on the offscreen
// platform's backing store) after each.
void BM_WindowUndoRedo(benchmark::State& state) {
    QTemporaryDir dir;
    const QString bmp = dir.filePath("bands.bmp");
    QFile file(bmp);
    if (!file.open(QIODevice::WriteOnly) || file.write(bandedPicture()) < 0) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    file.close();

    WaterMap map;
    TForm1 form(map, std::make_unique<FixedPrompts>(bmp));
    form.show();
    QApplication::processEvents();
    form.New1Click();
    form.ImportLowResMap1Click();
    QApplication::processEvents();
    if (std::all_of(map.HighRes.begin(), map.HighRes.end(),
                    [](std::uint8_t c) { return c == NoWater; })) {
        state.SkipWithError("the import did nothing: there is no step to undo");
        return;
    }
    const bool paint = state.range(0) != 0;
    for (auto _ : state) {
        form.Undo1Click();
        if (paint) {
            QApplication::processEvents();
        }
        form.Redo1Click();
        if (paint) {
            QApplication::processEvents();
        }
    }
    benchmark::DoNotOptimize(map.HighRes.data());
}
BENCHMARK(BM_WindowUndoRedo)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
