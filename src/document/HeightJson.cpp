#include "document/HeightJson.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace kelvarin {

QString shortestHeightText(float value) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    }
    // to_chars without a format gives the shortest text that reads back to the same float.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QJsonValue heightJsonValue(float value) {
    if (!std::isfinite(value)) {
        return QJsonValue(QJsonValue::Null);
    }
    // The double nearest to the float's shortest text: Qt writes a double with its own shortest
    // round-trip text, which for this double is the float's shortest text again (at most nine
    // significant digits read into a double and written back come out unchanged). Widening the
    // float directly would write 0.1f as 0.10000000149011612.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = 0.0;
    std::from_chars(buffer, written.ptr, widened);
    return QJsonValue(widened);
}

QString heightBitsText(float value) {
    return QStringLiteral("%1")
        .arg(std::bit_cast<std::uint32_t>(value), 8, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace kelvarin
