#pragma once

#include "files/SafeSave.h"

#include <QString>

namespace kelvarin {

/// The name of the copy of a file's original bytes kept beside it: "<path>.orig".
QString originalCopyName(const QString& path);

/// Keeps the bytes a save is about to replace: when `path` exists and no "<path>.orig" exists
/// beside it, copies the file's bytes there through saveFileSafely (so the copy is whole and on
/// the disk before the save goes on). Later calls leave an existing copy alone, and a path that
/// doesn't exist yet gets none. Returns whether a copy was made.
///
/// Throws Error "Cannot create file "<path>.orig". <reason>" when the copy can't be read or
/// written; the save that called it must then write nothing.
bool keepOriginal(const QString& path, const SaveSteps& steps = {});

} // namespace kelvarin
