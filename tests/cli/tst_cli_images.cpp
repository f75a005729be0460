// kelvarin-cli export and import: the files written, the map an import saves, the warning for
// cells that stayed dry and the refusal of a bad picture.
#include "images/BmpWriter.h"
#include "images/MapPicture.h"
#include "support/CliRun.h"
#include "support/WaterFileBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// A 128 by 128 picture: 100 red cells (the colour of level code 9) and 50 green (code 2).
QByteArray redAndGreenPicture() {
    // The image is filled through setPixel with level codes as pixel values, so it is read as a
    // picture of indexed colours rather than RGB.
    QImage picture = kelvarin::makeMapPicture(128);
    for (int i = 0; i < 150; ++i) {
        // Cells fill column 0 from the bottom row upwards, then column 1. For example i=0 goes to
        // (0,127), i=127 to (0,0), i=128 to (1,127) and i=149 to (1,106). The 100 red cells take
        // column 0, rows 127 to 28, and the 50 green ones take rows 27 to 0 there and rows 127 to
        // 106 of column 1.
        picture.setPixel(i / 128, 127 - i % 128, i < 100 ? 9 : 2);
    }
    return kelvarin::encodeBmp4(picture);
}

} // namespace

class TestCliImages : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Each call runs `new` onto the same new.dat in the shared temporary folder, which replaces
    // what an earlier test left there. If it fails, qFatal ends the whole test run.
    QString newMap() {
        const QString p = path("new.dat");
        if (cli({"new", p}).code != 0) {
            qFatal("new failed");
        }
        return p;
    }

    // The 64 by 64 grid uses all 15 levels.
    QString fullLowMap() {
        // Levels 0 to 14 get distinct heights of 10.0 to 24.0, and code k goes into cell k of the
        // 64x64 grid, so every level counts as used.
        WaterFileBuilder f;
        for (int k = 0; k < 15; ++k) {
            f.heights[static_cast<std::size_t>(k)] = 10.0f + static_cast<float>(k);
            f.low[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        }
        const QString p = path("full.dat");
        f.writeTo(p);
        return p;
    }

    QString picture() {
        const QString p = path("paint.bmp");
        WaterFileBuilder::writeBytes(p, redAndGreenPicture());
        return p;
    }

private slots:
    void exportWritesPicture_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("size");
        // A 4-bit BMP is 118 bytes of headers and a 16-colour palette (14 + 40 + 16 x 4) plus half
        // a byte per cell. That gives 118 + 128 x 128 / 2 = 8310 for the high grid and 118 + 64 x
        // 64 / 2 = 2166 for the low one.
        QTest::newRow("high") << "high" << 8310;
        QTest::newRow("low") << "low" << 2166;
    }
    void exportWritesPicture() {
        QFETCH(QString, grid);
        QFETCH(int, size);
        const QString file = newMap();
        const QByteArray before = readAll(file);
        const CliRun r = cli({"export", file, grid, path(grid + ".bmp")});
        QCOMPARE(r.code, 0);
        const QByteArray bytes = readAll(path(grid + ".bmp"));
        QCOMPARE(bytes.size(), size);
        QVERIFY(bytes.startsWith("BM"));
        QCOMPARE(readAll(file), before); // an export doesn't save the map
    }

    void importSavesTheNewLevels() {
        const QString file = newMap();
        const QString out = path("imported.dat");
        CliRun r = cli({"import", file, "high", picture(), "--seed", "7", "-o", out});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());

        r = cli({"info", out, "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        const QJsonArray levels = o["levels"].toArray();
        QList<int> cellsHigh;
        for (const auto& value : levels) {
            const QJsonObject level = value.toObject();
            // The picture goes into the high grid only, so no level may gain a 64x64 cell.
            QCOMPARE(level["cellsLow"].toInt(), 0);
            if (level["used"].toBool()) {
                cellsHigh << level["cellsHigh"].toInt();
                const double height = level["height"].toString().toDouble();
                QVERIFY2(height >= 1.0 && height <= 1.999, qPrintable(level["height"].toString()));
            }
        }
        // Sorting drops the order of the levels, so the check needs only the two painted counts
        // and not which level took which colour.
        std::sort(cellsHigh.begin(), cellsHigh.end());
        QCOMPARE(cellsHigh, (QList<int>{50, 100}));
        // 16384 is 128 x 128, less the 150 painted cells; the untouched 64x64 grid stays dry in
        // all of its 4096 cells.
        QCOMPARE(o["dryHigh"].toInt(), 16384 - 150);
        QCOMPARE(o["dryLow"].toInt(), 4096);

        // The same seed gives the same file.
        QCOMPARE(
            cli({"import", file, "high", picture(), "--seed", "7", "-o", path("again.dat")}).code,
            0);
        // Equal bytes show that the seed alone decides the result.
        QCOMPARE(readAll(path("again.dat")), readAll(out));
    }

    void dryCellsWarningGoesToStandardError() {
        const QString file = fullLowMap();
        const QString out = path("warned.dat");
        QProcess p;
        p.start(KELVARIN_CLI_PATH, {"import", file, "high", picture(), "--seed", "1", "-o", out});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The warning must leave standard output empty and arrive only on standard error.
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(),
                 QString("kelvarin-cli: 150 painted cells stayed dry: the 64x64 map already uses "
                         "15 of the 15 "
                         "levels."));
        const QByteArray saved = readAll(out);
        QCOMPARE(saved.size(), 21444);
        // From offset 5060 to the end is 21444 - 5060 = 16384 bytes, one for each of the 128 x 128
        // cells, and all must hold the dry code 128.
        QCOMPARE(saved.mid(5060), QByteArray(16384, char(128))); // the 128x128 grid is dry
    }

    void badPictureExitsOneAndWritesNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The length is given explicitly because the bytes hold NULs that would cut the literal
        // short.
        QTest::newRow("not a BMP") << QByteArray("GIF89a\x01\0\x01\0\0\0\0;", 14)
                                   << "kelvarin-cli: BAD: Bitmap image is not valid\n";
        // Empty content means no file is written, which is the missing-file case.
        QTest::newRow("missing") << QByteArray()
                                 << "kelvarin-cli: Cannot open file \"BAD\". No such file or "
                                    "directory\n";
    }
    void badPictureExitsOneAndWritesNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = fullLowMap();
        const QByteArray before = readAll(file);
        const QString bad = path(content.isEmpty() ? "missing.bmp" : "bad.bmp");
        if (!content.isEmpty()) {
            WaterFileBuilder::writeBytes(bad, content);
        }
        CliRun r = cli({"import", file, "low", bad, "-o", path("never.dat")});
        QCOMPARE(r.code, 1);
        // The reader's message doesn't name the picture; the tool does.
        QCOMPARE(r.err, message.replace("BAD", bad));
        QVERIFY(!QFile::exists(path("never.dat")));

        // Without -o, the check is that the map given is left byte for byte.
        r = cli({"import", file, "high", bad});
        QCOMPARE(r.code, 1);
        QCOMPARE(readAll(file), before);
    }
};

QTEST_GUILESS_MAIN(TestCliImages)
#include "tst_cli_images.moc"
