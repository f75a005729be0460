// Fuzz target of the texture dictionary reader that draws the games' radar tiles.
//
// A read either draws an ARGB32 image with no error or refuses with an error and no image.
// A drawn image holds at most 8 pixels per input byte (DXT1's rate), so no input allocates
// beyond what it holds. Reading is deterministic, and bytes after a dictionary that was
// drawn change nothing: the dictionary's own size says where it ends.

#include "games/TextureDictionary.h"

#include "FuzzCheck.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>

using fuzzcheck::fail;

namespace {

void check(const kelvarin::TextureRead& read, qsizetype inputSize) {
    if (read.error.isEmpty() == read.image.isNull()) {
        fail("an image and an error, or neither", read.error);
    }
    if (read.image.isNull()) {
        return;
    }
    if (read.image.format() != QImage::Format_ARGB32) {
        fail("the image is not ARGB32");
    }
    if (qint64(read.image.width()) * read.image.height() > 8 * qint64(inputSize)) {
        fail("more pixels than the input can hold");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kelvarin::TextureRead first = kelvarin::readFirstTexture(bytes);
    check(first, bytes.size());

    const kelvarin::TextureRead again = kelvarin::readFirstTexture(bytes);
    if (again.error != first.error || again.image != first.image) {
        fail("two reads of the same bytes differ", first.error);
    }
    if (first.error.isEmpty()) {
        const kelvarin::TextureRead longer =
            kelvarin::readFirstTexture(bytes + QByteArray(16, 'x'));
        if (!longer.error.isEmpty() || longer.image != first.image) {
            fail("bytes after the dictionary changed the texture", longer.error);
        }
    }
    return 0;
}
