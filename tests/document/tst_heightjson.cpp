// Heights as exact text and as JSON numbers: the shortest text that reads back to the float.
#include "document/HeightJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cfloat>
#include <charconv>
#include <limits>

using namespace kelvarin;

// Each test checks three forms of one height together: the shortest decimal text, the bit text
// from heightBitsText, and the value handed to Qt's JSON writer.
class TestHeightJson : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a float with the shortest text expected and the bit text expected. The rows
    // cover values with long binary expansions, both zeros, 2^24, exponent form and both ends of
    // the float range.
    void shortestTextReadsBackToTheSameFloat_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bits");
        QTest::addRow("2.5") << 2.5f << "2.5"
                             << "40200000";
        QTest::addRow("0.1 (not 0.100000001)") << 0.1f << "0.1"
                                               << "3DCCCCCD";
        QTest::addRow("1.001") << 1.001f << "1.001"
                               << "3F8020C5";
        QTest::addRow("zero") << 0.0f << "0"
                              << "00000000";
        // -0.0f == 0.0f holds, so only the leading minus and the bits column set this row apart
        // from the one above.
        QTest::addRow("negative zero") << -0.0f << "-0"
                                       << "80000000";
        QTest::addRow("-3000") << -3000.0f << "-3000"
                               << "C53B8000";
        QTest::addRow("2^24") << 16777216.0f << "16777216"
                              << "4B800000";
        QTest::addRow("1e20") << 1e20f << "1e+20"
                              << "60AD78EC";
        QTest::addRow("largest float") << FLT_MAX << "3.4028235e+38"
                                       << "7F7FFFFF";
        QTest::addRow("smallest subnormal") << std::numeric_limits<float>::denorm_min() << "1e-45"
                                            << "00000001";
        QTest::addRow("neighbour of 1") << std::nextafter(1.0f, 2.0f) << "1.0000001"
                                        << "3F800001";
    }
    void shortestTextReadsBackToTheSameFloat() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QFETCH(QString, bits);
        QCOMPARE(shortestHeightText(value), text);
        QCOMPARE(heightBitsText(value), bits);

        // Comparing bit texts rather than floats lets the read-back tell -0 from +0, which ==
        // would call equal.
        const QByteArray latin = text.toLatin1();
        float back = 0.0f;
        std::from_chars(latin.constData(), latin.constData() + latin.size(), back);
        QCOMPARE(heightBitsText(back), bits);

        // Qt's JSON writer writes the value with the same text, but for negative zero, whose
        // sign it drops (an equal height; the bits keep the sign).
        const QJsonObject o{{QStringLiteral("v"), heightJsonValue(value)}};
        // value == 0.0f is true for both zeros, so both rows expect a bare 0 from the writer.
        const QByteArray json = value == 0.0f ? QByteArray("0") : latin;
        QCOMPARE(QJsonDocument(o).toJson(QJsonDocument::Compact), "{\"v\":" + json + "}");
    }

    void nonFiniteHeightsAreNullInJson_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("infinity") << std::numeric_limits<float>::infinity() << "INF";
        QTest::addRow("negative infinity") << -std::numeric_limits<float>::infinity() << "-INF";
        QTest::addRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "NaN";
    }
    void nonFiniteHeightsAreNullInJson() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(shortestHeightText(value), text);
        // JSON has no literal for infinity or NaN, so the value handed to the writer must be null,
        // while the text form still names the value.
        QVERIFY(heightJsonValue(value).isNull());
    }
};

// Only text and JSON are exercised, so no application object is created.
QTEST_APPLESS_MAIN(TestHeightJson)
#include "tst_heightjson.moc"
