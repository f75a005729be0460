#pragma once

#include <QJsonValue>
#include <QString>

namespace kelvarin {

/// The shortest decimal text that reads back to exactly this float ("2.5", "0.1", "1e+20",
/// "-0"), for JSON and for reports that must tell every stored height apart. An infinity is
/// written "INF" or "-INF" as the editor writes it, a NaN "NaN".
QString shortestHeightText(float value);

/// A height as a JSON value: a number whose JSON text is shortestHeightText(value), or null
/// for an infinity or a NaN, which JSON can't hold. Qt's JSON writer drops the sign of a
/// negative zero and writes 0, an equal height (the height's bits keep the sign).
QJsonValue heightJsonValue(float value);

/// The height's 32-bit pattern as eight upper-case hex digits ("40200000" for 2.5).
QString heightBitsText(float value);

} // namespace kelvarin
