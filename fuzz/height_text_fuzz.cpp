// Fuzz target of the height text parser and formatter.
//
// The first byte picks the decimal separator ('.' or ','), the rest is the text (UTF-8).
// - An accepted text is a finite float: for a plain decimal number it is what the C library's
//   correctly rounded strtof makes of it, or (the parser rounds twice, through an extended
//   value, on purpose) its neighbour; a text strtof takes to infinity is refused.
// - Both patterns' output of that value is accepted again and reads as a value that formats
//   the same way; a nonzero reading formats as exactly that text. (A value that rounds to zero
//   but is not below a tenth of the last decimal shows as "0.000" or "0.0000", which reads as
//   zero, and zero shows as "0.0".)
// - The same holds for the first four bytes read as a float's bits, for every finite float.

#include "document/HeightText.h"

#include "FuzzCheck.h"

#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using fuzzcheck::fail;

void checkFormatRoundTrip(float value, QChar separator) {
    for (auto pattern : {kelvarin::HeightPattern::Field, kelvarin::HeightPattern::List}) {
        const QString text = kelvarin::formatHeight(value, pattern, separator);
        const std::optional<float> back = kelvarin::parseHeight(text, separator);
        if (!back) {
            fail("the formatter's text is refused", text);
        }
        const QString again = kelvarin::formatHeight(*back, pattern, separator);
        if (*back != 0.0f && again != text) {
            fail("formatting what the formatter's text reads gives another text", text);
        }
        if (kelvarin::parseHeight(again, separator) != back) {
            fail("the formatter's text reads differently on a second round trip", text);
        }
    }
}

// The C library's reading of a plain decimal number ("  -12.5e3 "), or nothing for any other
// text.
std::optional<float> libraryReading(const QString& text, QChar separator, bool& overflow) {
    static const QRegularExpression plain(
        QStringLiteral("^ *([+-]?)([0-9]*)(?:[%1]([0-9]*))?(?:[eE]([+-]?[0-9]{1,6}))? *$")
            .arg(separator == QLatin1Char('.') ? QStringLiteral("\\.") : QStringLiteral(",")));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        return std::nullopt; // no digits: nothing, a sign or a separator alone
    }
    const std::string c =
        (m.captured(1) + QLatin1Char('0') + m.captured(2) + QLatin1Char('.') + m.captured(3) +
         QLatin1Char('e') + (m.captured(4).isEmpty() ? QStringLiteral("0") : m.captured(4)))
            .toStdString();
    const float value = std::strtof(c.c_str(), nullptr);
    overflow = std::isinf(value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QChar separator = (data[0] & 1) ? QLatin1Char(',') : QLatin1Char('.');
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    const std::optional<float> value = kelvarin::parseHeight(text, separator);
    if (value && !std::isfinite(*value)) {
        fail("a text is accepted as a height that is not finite", text);
    }
    bool overflow = false;
    const std::optional<float> reference = libraryReading(text, separator, overflow);
    if (reference && overflow && value) {
        fail("a text beyond the float range is accepted", text);
    }
    if (reference && !overflow && value && *reference != *value &&
        *value != std::nextafter(*reference, *value)) {
        fail("a text is read as a float that is neither the nearest nor its neighbour", text);
    }
    if (value) {
        checkFormatRoundTrip(*value, separator);
    }

    if (size >= 5) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, data + 1, 4);
        float f = 0;
        std::memcpy(&f, &bits, 4);
        if (std::isfinite(f)) {
            checkFormatRoundTrip(f, separator);
        }
    }
    return 0;
}
