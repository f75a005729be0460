// A large background picture: an 8192x8192 PNG read as the map view reads a background, scaled
// down while it is decoded to what the largest zoom shows (4096x4096). Reports the time of a
// read and the process's peak resident memory (the picture file is written by a child process,
// so that its full-size pixels don't count).
#include "images/WorldBackground.h"

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kelvarin;

namespace {

constexpr int Side = 8192;
constexpr int Fit = 4096;

// Writes a Side x Side PNG of a colour gradient to `path`.
void writePicture(const QString& path) {
    QImage picture(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < Side; ++x) {
            row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
    }
    QImageWriter writer(path, "png");
    writer.setCompression(1);
    if (!writer.write(picture)) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// The peak resident memory of this process so far, in MB (0 where it can't be told).
double peakMegabytes() {
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // KB on Linux
#else
    return 0;
#endif
}

void BM_LargeBackground(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.png"));
    if (!QFile::exists(path)) {
#ifdef Q_OS_UNIX
        const pid_t child = fork();
        if (child == 0) {
            writePicture(path);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
#else
        writePicture(path);
#endif
    }
    const double before = peakMegabytes();
    QSize read;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no picture");
            return;
        }
        QImageReader reader(&file);
        const QImage picture = readBackgroundPicture(reader, QSize(Fit, Fit), path);
        read = picture.size();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["read_side"] = read.width();
    state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LargeBackground)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
