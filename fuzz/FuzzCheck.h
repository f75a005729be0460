#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

/// Ends the run as a finding: says which property broke (and for which input text, when
/// given), then aborts so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const QString& input = {}) {
    if (input.isNull()) {
        std::fprintf(stderr, "%s\n", what);
    } else {
        std::fprintf(stderr, "%s: \"%s\"\n", what, input.toUtf8().constData());
    }
    std::abort();
}

} // namespace fuzzcheck
