// The one way the tool writes a file (the report, a printed PDF, PREFS): nothing is
// reported as written unless every byte went out, and a failure leaves what was there.
#pragma once

#include <QByteArray>
#include <QString>

struct SaveFileResult {
    bool ok = false;
    QString error; // why, in words for the operator, when !ok
};

// Writes exactly `bytes` to `path`.
// - A regular file (or a new one) is written to a temporary file beside it, flushed
//   and checked, and only then renamed over it: on any failure the old file is left
//   byte for byte as it was.
// - A symbolic link stays a link: the file it points to (through any chain of links)
//   gets the new content.
// - Something that exists and is not a regular file (a device, a pipe, a socket) is
//   never replaced: the bytes are written into it, so a full device says so. A pipe
//   that no program reads from is an error rather than a wait.
// - When the folder allows no temporary file but the file itself is writable, the
//   file is written in place. Then a failure part-way can leave it incomplete, and
//   the error says so.
SaveFileResult saveFile(const QString& path, const QByteArray& bytes);
