/*
 * Checks readFirstTexture, which takes the bytes of a texture dictionary and returns either a
 * decoded ARGB32 image or an error text with a null image. Dictionaries are built from Texture
 * values with the writer helpers. The local helpers pack 16-bit words, bytes, DXT1 blocks and a
 * ramp palette, so each expected colour can be worked out by hand. The tests cover every raster
 * format and block compression, mipmaps, several textures, library ids, every refusal message, and
 * the refusal of every truncation of a valid dictionary.
 */
#include "games/TextureDictionary.h"
#include "support/GameArchiveWriter.h"

#include <QTest>

using namespace kelvarin;
using namespace gamearchive;

namespace {

// Appends the words in order with put16, for 16-bit pixel formats and DXT colour words.
QByteArray words16(std::initializer_list<quint16> values) {
    QByteArray out;
    for (quint16 v : values) {
        put16(out, v);
    }
    return out;
}

// Keeps only the low byte of each value, so values above 255 would wrap.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        put8(out, static_cast<quint8>(v));
    }
    return out;
}

// A one-level texture with the given raster format, size, compression and palette; the other
// Texture fields, such as platform and name, keep their defaults.
Texture raw(quint32 format, int width, int height, const QByteArray& data, quint8 compression = 0,
            const QByteArray& palette = {}) {
    Texture t;
    t.rasterFormat = format;
    t.width = static_cast<quint16>(width);
    t.height = static_cast<quint16>(height);
    t.compression = compression;
    t.palette = palette;
    // levels holds one byte array per mip level; here there is only one.
    t.levels = {data};
    return t;
}

/// A DXT1 colour block: two 565 colours and the 2-bit codes of its 16 pixels in order.
QByteArray dxt1Block(quint16 c0, quint16 c1, std::initializer_list<int> codes) {
    // Code i fills bits 2i and 2i + 1, pixel 0 in the lowest bits, and missing codes stay 0, so an
    // empty list gives a block all of colour 0; codes {0, 1, 2, 3} give bits 0xE4.
    quint32 bits = 0;
    int i = 0;
    for (int c : codes) {
        bits |= quint32(c & 3) << (2 * i++);
    }
    QByteArray out = words16({c0, c1});
    put32(out, bits);
    return out;
}

/// A palette whose entry i is (i, 255 - i, i / 2, 100 + i / 4) as R, G, B, A.
QByteArray rampPalette() {
    // 256 entries of 4 bytes, 1024 in all; entry 7, for instance, is (7, 248, 3, 101).
    QByteArray p;
    for (int i = 0; i < 256; ++i) {
        p += bytesOf({i, 255 - i, i / 2, 100 + i / 4});
    }
    return p;
}

TextureRead read(const QByteArray& bytes) {
    // readFirstTexture gets only a view, so bytes must stay alive for the whole call; the caller
    // holds it throughout.
    return readFirstTexture(QByteArrayView(bytes));
}

} // namespace

// Each slot feeds readFirstTexture one dictionary and checks either the decoded image or the error
// text.
class TestTextureDictionary : public QObject {
    Q_OBJECT

private slots:
    void decodesEveryRasterFormat_data();
    void decodesEveryRasterFormat();
    void drawsLevelZeroOfAMipmappedTexture();
    void drawsTheFirstOfSeveralTextures();
    void acceptsAnyLibraryId_data();
    void acceptsAnyLibraryId();
    void refuses_data();
    void refuses();
    void refusesEveryCutOfADictionary_data();
    void refusesEveryCutOfADictionary();
};

// Each row gives a dictionary, the image size expected, and colours expected at listed points,
// compared as hex.
void TestTextureDictionary::decodesEveryRasterFormat_data() {
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<uint>>("colours");

    // 5- and 6-bit channels widen by repeating their top bits: 16 -> 132, 32 -> 130.
    QTest::newRow("1555") << dictionary({raw(F1555, 2, 1, words16({0xFC00, 0x4210}))})
                          << QSize(2, 1) << QList<QPoint>{{0, 0}, {1, 0}}
                          << QList<uint>{qRgba(255, 0, 0, 255), qRgba(132, 132, 132, 0)};
    // 0x8410 holds 16, 32 and 16 in its 5-6-5 fields, which widen to 132, 130 and 132.
    QTest::newRow("565") << dictionary({raw(F565, 3, 1, words16({0xF800, 0x07E0, 0x8410}))})
                         << QSize(3, 1) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}}
                         << QList<uint>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(132, 130, 132)};
    // Nibbles run alpha, red, green, blue from the top, and each widens by a factor of 17: 0x1234
    // gives alpha 17, red 34, green 51, blue 68.
    QTest::newRow("4444") << dictionary({raw(F4444, 1, 2, words16({0xF00F, 0x1234}))})
                          << QSize(1, 2) << QList<QPoint>{{0, 0}, {0, 1}}
                          << QList<uint>{qRgba(0, 0, 255, 255), qRgba(34, 51, 68, 17)};
    // One byte per pixel, copied into all three channels and made opaque.
    QTest::newRow("LUM8") << dictionary({raw(FLum8, 2, 1, bytesOf({0, 0x80}))}) << QSize(2, 1)
                          << QList<QPoint>{{0, 0}, {1, 0}}
                          << QList<uint>{qRgb(0, 0, 0), qRgb(128, 128, 128)};
    // Bytes are stored blue, green, red, alpha: 10, 20, 30, 40 reads as red 30, green 20, blue 10,
    // alpha 40.
    QTest::newRow("8888") << dictionary({raw(F8888, 2, 1, bytesOf({10, 20, 30, 40, 1, 2, 3, 255}))})
                          << QSize(2, 1) << QList<QPoint>{{0, 0}, {1, 0}}
                          << QList<uint>{qRgba(30, 20, 10, 40), qRgba(3, 2, 1, 255)};
    // The fourth byte of each 4-byte pixel is skipped and alpha set to 255, so both 0 and 99 give
    // opaque colours.
    QTest::newRow("888 ignores its fourth byte")
        << dictionary({raw(F888, 2, 1, bytesOf({10, 20, 30, 0, 1, 2, 3, 99}))}) << QSize(2, 1)
        << QList<QPoint>{{0, 0}, {1, 0}} << QList<uint>{qRgb(30, 20, 10), qRgb(3, 2, 1)};
    // 0x801F has the top bit set and blue 31; it still reads as opaque blue, so that bit is not
    // taken as alpha.
    QTest::newRow("555 ignores the top bit")
        << dictionary({raw(F555, 2, 1, words16({0x7C00, 0x801F}))}) << QSize(2, 1)
        << QList<QPoint>{{0, 0}, {1, 0}} << QList<uint>{qRgb(255, 0, 0), qRgb(0, 0, 255)};
    // Palette entries are R, G, B, A in that order, unlike pixel data; index 255 reads as (255, 0,
    // 127, 163) from the ramp.
    QTest::newRow("PAL8 over 8888 keeps the palette's alpha")
        << dictionary({raw(F8888 | FPal8, 3, 1, bytesOf({0, 255, 7}), 0, rampPalette())})
        << QSize(3, 1) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}}
        << QList<uint>{qRgba(0, 255, 0, 100), qRgba(255, 0, 127, 163), qRgba(7, 248, 3, 101)};
    // Same ramp palette, but over the 888 base format its alpha bytes are dropped.
    QTest::newRow("PAL8 over 888 is opaque")
        << dictionary({raw(F888 | FPal8, 2, 1, bytesOf({0, 255}), 0, rampPalette())}) << QSize(2, 1)
        << QList<QPoint>{{0, 0}, {1, 0}} << QList<uint>{qRgb(0, 255, 0), qRgb(255, 0, 127)};

    // DXT1 with colour 0 (red) above colour 1 (blue): codes 2 and 3 are the thirds between.
    QTest::newRow("DXT1 four colours")
        << dictionary({raw(
               F565, 4, 4,
               dxt1Block(0xF800, 0x001F, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}), 1)})
        << QSize(4, 4) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 3}}
        << QList<uint>{qRgb(255, 0, 0),  qRgb(0, 0, 255), qRgb(170, 0, 85),
                       qRgb(85, 0, 170), qRgb(255, 0, 0), qRgb(85, 0, 170)};
    // Colour 0 not above colour 1: code 2 is the half way, code 3 transparent black.
    QTest::newRow("DXT1 three colours")
        << dictionary({raw(
               F1555, 4, 4,
               dxt1Block(0x001F, 0xF800, {0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}), 1)})
        << QSize(4, 4) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 2}}
        << QList<uint>{qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(127, 0, 127), qRgba(0, 0, 0, 0),
                       qRgba(0, 0, 0, 0)};
    // Equal words are not above each other, so code 3 at (0, 0) is transparent black and code 2,
    // the average of two equal greens, is green.
    QTest::newRow("DXT1 equal colours are three-colour mode")
        << dictionary({raw(
               F565, 4, 4,
               dxt1Block(0x07E0, 0x07E0, {3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1)})
        << QSize(4, 4) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}}
        << QList<uint>{qRgba(0, 0, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 0)};
    // Blocks run left to right, then down; pixels past the edge are dropped.
    QTest::newRow("DXT1 blocks in order, size not a multiple of 4")
        << dictionary({raw(F565, 6, 5,
                           dxt1Block(0xF800, 0xF800, {}) + dxt1Block(0x07E0, 0x07E0, {}) +
                               dxt1Block(0x001F, 0x001F, {}) + dxt1Block(0xFFFF, 0xFFFF, {}),
                           1)})
        << QSize(6, 5) << QList<QPoint>{{3, 3}, {4, 0}, {5, 3}, {0, 4}, {5, 4}}
        << QList<uint>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                       qRgb(255, 255, 255)};
    // DXT3: 4-bit alpha per pixel, then a colour block always in four-colour mode.
    QByteArray dxt3;
    put32(dxt3, 0x0000080F); // pixel 0 alpha 15, pixel 1 alpha 0, pixel 2 alpha 8
    put32(dxt3, 0x10000000); // pixel 15 alpha 1 (pixels 8 to 14: 0)
    dxt3 += dxt1Block(0x001F, 0xF800, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3});
    // 0x001F below 0xF800 would mean three-colour mode in DXT1, yet code 2 here is (85, 0, 170)
    // and code 3 is (170, 0, 85); alphas 15, 8 and 1 widen to 255, 136 and 17.
    QTest::newRow("DXT3") << dictionary({raw(F4444, 4, 4, dxt3, 3)}) << QSize(4, 4)
                          << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}}
                          << QList<uint>{qRgba(0, 0, 255, 255), qRgba(255, 0, 0, 0),
                                         qRgba(85, 0, 170, 136), qRgba(170, 0, 85, 0),
                                         qRgba(170, 0, 85, 17)};
}

void TestTextureDictionary::decodesEveryRasterFormat() {
    QFETCH(QByteArray, dictionary);
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<uint>, colours);

    const TextureRead texture = read(dictionary);
    QCOMPARE(texture.error, QString());
    // Every decoded image must be ARGB32, whatever the source format.
    QCOMPARE(texture.image.format(), QImage::Format_ARGB32);
    QCOMPARE(texture.image.size(), size);
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(QString::number(texture.image.pixel(points[i]), 16),
                 QString::number(colours[i], 16));
    }
}

void TestTextureDictionary::drawsLevelZeroOfAMipmappedTexture() {
    // Level 0 is 2x2 red; the smaller levels (green, then blue) are not drawn.
    Texture t = raw(F8888 | FMipmaps, 2, 2, QByteArray());
    // Level 0 is bytes 0, 0, 255, 255 four times, that is blue 0, green 0, red 255, opaque, in
    // stored order; the two smaller levels hold one pixel each.
    t.levels = {bytesOf({0, 0, 255, 255}).repeated(4), bytesOf({0, 255, 0, 255}),
                bytesOf({255, 0, 0, 255})};
    const TextureRead texture = read(dictionary({t}));
    QCOMPARE(texture.error, QString());
    QCOMPARE(texture.image.size(), QSize(2, 2));
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        QCOMPARE(texture.image.pixel(p), qRgb(255, 0, 0));
    }
}

// Only the first texture in the dictionary is drawn; a later one named radar00 is not preferred
// over it.
void TestTextureDictionary::drawsTheFirstOfSeveralTextures() {
    Texture first = raw(F888, 1, 1, bytesOf({0, 0, 200, 0}));
    first.name = "zzz_not_radar";
    Texture second = raw(F888, 2, 2, bytesOf({0, 200, 0, 0}).repeated(4));
    second.name = "radar00";
    const TextureRead texture = read(dictionary({first, second}));
    QCOMPARE(texture.error, QString());
    QCOMPARE(texture.image.size(), QSize(1, 1));
    QCOMPARE(texture.image.pixel(0, 0), qRgb(200, 0, 0));
}

void TestTextureDictionary::acceptsAnyLibraryId_data() {
    QTest::addColumn<quint32>("libraryId");
    // Row names are the ids in hex; none of these values may make the read fail.
    for (quint32 id : {0x310u, 0x0401FFFFu, 0x0800FFFFu, 0x0C02FFFFu, 0x1003FFFFu, 0xDEADBEEFu}) {
        QTest::newRow(qPrintable(QString::number(id, 16))) << id;
    }
}

void TestTextureDictionary::acceptsAnyLibraryId() {
    QFETCH(quint32, libraryId);
    const TextureRead texture =
        read(dictionary({raw(F888, 1, 1, bytesOf({1, 2, 3, 0}))}, libraryId));
    QCOMPARE(texture.error, QString());
    // Bytes 1, 2, 3, stored blue, green, red, read as (3, 2, 1).
    QCOMPARE(texture.image.pixel(0, 0), qRgb(3, 2, 1));
}

// Each row gives bytes that must be refused and the exact error text expected.
void TestTextureDictionary::refuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QByteArray pixel = bytesOf({1, 2, 3, 4});
    Texture wrongPlatform = raw(F8888, 1, 1, pixel);
    // Platform 9 is refused, and the message names the value read.
    wrongPlatform.platform = 9;
    QTest::newRow("another platform")
        << dictionary({wrongPlatform}) << QStringLiteral("platform 9 is not Direct3D 8");
    // 0x4500 in the message is F8888 | FPal4; the 64-byte palette is 16 entries.
    QTest::newRow("PAL4") << dictionary({raw(F8888 | FPal4, 2, 1, bytesOf({0x01}), 0,
                                             rampPalette().left(64))})
                          << QStringLiteral("4-bit palettes (raster format 0x4500) are not "
                                            "supported");
    // The unknown format 0x700 is printed zero-padded to four hex digits.
    QTest::newRow("unknown base format")
        << dictionary({raw(0x700, 1, 1, pixel)})
        << QStringLiteral("raster format 0x0700 is not understood");
    // Compression 2 lies between the DXT1 (1) and DXT3 (3) values these tests accept.
    QTest::newRow("unknown compression") << dictionary({raw(F565, 4, 4, QByteArray(16, '\0'), 2)})
                                         << QStringLiteral("compression 2 is not understood");
    // 0x2200 is F565 | FPal8: a palette together with compression 1 is refused.
    QTest::newRow("DXT with a palette")
        << dictionary({raw(F565 | FPal8, 4, 4, QByteArray(8, '\0'), 1, rampPalette())})
        << QStringLiteral("raster format 0x2200 with compression 1 is not understood");
    // A zero width with a non-zero height is refused, and the size is shown as width x height.
    QTest::newRow("no pixels") << dictionary({raw(F8888, 0, 5, QByteArray())})
                               << QStringLiteral("the texture has no pixels (0x5)");
    // Three 4-byte pixels give 12 bytes, where 2 x 2 x 4 = 16 are needed.
    QTest::newRow("level smaller than its pixels")
        << dictionary({raw(F8888, 2, 2, pixel.repeated(3))})
        << QStringLiteral("level 0 holds 12 bytes, its 2x2 pixels need 16");
    // A huge size with hardly any data: refused before anything that large is allocated.
    QTest::newRow("huge size, few bytes")
        << dictionary({raw(F8888, 65535, 65535, pixel)})
        << QStringLiteral("level 0 holds 4 bytes, its 65535x65535 pixels need 17179344900");
    Texture levelPastStruct = raw(F8888, 2, 2, pixel.repeated(4));
    // A declared first-level size of 1000 bytes runs past the texture's struct, though the real 16
    // bytes are there.
    levelPastStruct.firstLevelSize = 1000;
    QTest::newRow("level size past its struct")
        << dictionary({levelPastStruct}) << QStringLiteral("cut short");
    Texture shortPalette = raw(F8888 | FPal8, 1, 1, QByteArray(), 0, rampPalette().left(100));
    // A 100-byte palette where 1024 are needed, and no level at all, so the data stops inside the
    // palette.
    shortPalette.levels.clear();
    QTest::newRow("palette cut short") << dictionary({shortPalette}) << QStringLiteral("cut short");
    // No bytes at all: not even a chunk header.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("cut short");
    // A chunk of type 0x10 with 40 zero bytes, which is not a texture dictionary.
    QTest::newRow("another chunk")
        << chunk(0x10, QByteArray(40, '\0')) << QStringLiteral("not a texture dictionary");
    QTest::newRow("no texture") << dictionary({})
                                << QStringLiteral("the dictionary holds no texture");
    QByteArray noStruct = dictionary({raw(F888, 1, 1, pixel)});
    // Overwrites four bytes at offset 12 with the value 2, which the row name says leaves the
    // dictionary without its struct.
    noStruct.replace(12, 4, QByteArray("\x02\0\0\0", 4));
    QTest::newRow("dictionary without struct")
        << noStruct << QStringLiteral("not a texture dictionary");
    QByteArray bigChunk = dictionary({raw(F888, 1, 1, pixel)});
    // The four bytes at offset 4 become all ones, a chunk size far past the end of the file.
    bigChunk.replace(4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    QTest::newRow("chunk larger than the file") << bigChunk << QStringLiteral("cut short");
    QByteArray bigNative = dictionary({raw(F888, 1, 1, pixel)});
    // Overwrites the four bytes at offset 32 with a large size, so a texture claims more than its
    // dictionary holds.
    bigNative.replace(28 + 4, 4, QByteArray("\xF0\xFF\xFF\x7F", 4));
    QTest::newRow("texture larger than its dictionary") << bigNative << QStringLiteral("cut short");
}

void TestTextureDictionary::refuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const TextureRead texture = read(bytes);
    QCOMPARE(texture.error, error);
    // Besides the message, a refusal must leave the image null.
    QVERIFY(texture.image.isNull());
}

void TestTextureDictionary::refusesEveryCutOfADictionary_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PAL8 with mip levels") << dictionary({[] {
        // A palettised 4 by 2 texture with two levels, 8 bytes then 2, so cuts fall in the palette
        // and in each level.
        Texture t = raw(F8888 | FPal8 | FMipmaps, 4, 2, QByteArray(8, '\x05'), 0, rampPalette());
        t.levels.append(QByteArray(2, '\x06'));
        return t;
    }()});
    // An 8 by 4 DXT3 texture is two 16-byte blocks, so cuts fall in each block's alpha and colour
    // parts.
    QTest::newRow("DXT3") << dictionary({raw(F4444, 8, 4, QByteArray(32, '\x11'), 3)});
}

void TestTextureDictionary::refusesEveryCutOfADictionary() {
    QFETCH(QByteArray, bytes);
    // The whole dictionary must read, so every failure below comes from the cut alone.
    QVERIFY(read(bytes).error.isEmpty());
    // Every prefix from 0 to size - 1 bytes must be refused with a null image; the failure message
    // names the cut.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        const TextureRead texture = read(bytes.left(n));
        QVERIFY2(!texture.error.isEmpty(), qPrintable(QStringLiteral("cut at %1").arg(n)));
        QVERIFY(texture.image.isNull());
    }
}

QTEST_GUILESS_MAIN(TestTextureDictionary)
#include "tst_texturedictionary.moc"
