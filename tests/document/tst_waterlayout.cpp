// The water file's layout table against the bytes of a file written field by field.
#include "document/WaterLayout.h"
#include "support/WaterFileBuilder.h"

#include <QTest>

using namespace kelvarin;

class TestWaterLayout : public QObject {
    Q_OBJECT

private slots:
    // Expected layout: a 4-byte header at 0, 48 four-byte heights at 4, 48 sixteen-byte extents
    // records at 196, 64x64 one-byte cells at 964, and 128x128 one-byte cells at 5060.
    void eachSectionHoldsItsField_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addRow("header word") << int(FileSection::Header) << "header" << 0 << 4;
        QTest::addRow("48 stored heights") << int(FileSection::Heights) << "heights" << 4 << 192;
        QTest::addRow("48 extents records") << int(FileSection::Extents) << "extents" << 196 << 768;
        QTest::addRow("64x64 grid") << int(FileSection::LowRes) << "lowRes" << 964 << 4096;
        QTest::addRow("128x128 grid") << int(FileSection::HighRes) << "highRes" << 5060 << 16384;
    }

    void eachSectionHoldsItsField() {
        QFETCH(int, section);
        QFETCH(QString, name);
        QFETCH(int, offset);
        QFETCH(int, size);

        const WaterSection& s = sectionOf(static_cast<FileSection>(section));
        QCOMPARE(QString::fromLatin1(s.name), name);
        QCOMPARE(s.offset, offset);
        QCOMPARE(s.size, size);

        // A file whose one field is all ones differs from an all-zero file in exactly the bytes
        // of that field's section.
        WaterFileBuilder zero;
        // The header and both grids are zeroed here; the heights and extents are taken to start at
        // zero.
        zero.header = 0;
        zero.low.fill(0);
        zero.high.fill(0);
        WaterFileBuilder ones = zero;
        // bit_cast yields a float whose four bytes are all 0xFF, so a whole height or extents
        // field becomes ones without any float arithmetic.
        const float allOnes = std::bit_cast<float>(0xFFFFFFFFu);
        switch (static_cast<FileSection>(section)) {
        case FileSection::Header:
            ones.header = 0xFFFFFFFFu;
            break;
        case FileSection::Heights:
            ones.heights.fill(allOnes);
            break;
        case FileSection::Extents:
            ones.extents.fill({allOnes, allOnes, allOnes, allOnes});
            break;
        case FileSection::LowRes:
            ones.low.fill(0xFF);
            break;
        // Only the 128x128 grid section reaches the default branch.
        default:
            ones.high.fill(0xFF);
            break;
        }
        const QByteArray a = zero.bytes();
        const QByteArray b = ones.bytes();
        QCOMPARE(a.size(), WaterFileSize);
        QCOMPARE(b.size(), WaterFileSize);
        for (int i = 0; i < WaterFileSize; ++i) {
            // end() is taken as one past the section's last byte, as sectionsTileTheWholeFile also
            // assumes.
            const bool inside = i >= s.offset && i < s.end();
            QVERIFY2((a[i] != b[i]) == inside, qPrintable(QStringLiteral("byte %1").arg(i)));
        }
    }

    void sectionsTileTheWholeFile() {
        int next = 0;
        // The sections must come in file order with no gap or overlap: 4 + 192 + 768 + 4096 +
        // 16384 = 21444.
        for (const WaterSection& s : WaterLayout) {
            QCOMPARE(s.offset, next);
            next = s.end();
        }
        QCOMPARE(next, 21444);
        QCOMPARE(WaterFileSize, 21444);
    }
};

QTEST_GUILESS_MAIN(TestWaterLayout)
#include "tst_waterlayout.moc"
