/*
 * Builds the tool's two file types once, into a function-local set shared by start-up and
 * instance(), and turns a type's extensions into a file-dialog filter.
 */
#include "filetypes.h"

namespace {
FileTypes& storage() {
    static FileTypes t;
    return t;
}
bool& made() {
    static bool m = false;
    return m;
}
} // namespace

// A type named "application/rtf" with extensions {".rtf"} gives "application/rtf (*.rtf)"; a type
// with no extensions matches every file.
QString FileType::dialogFilter() const {
    if (extensions.isEmpty())
        return name + QStringLiteral(" (*)");
    QStringList globs;
    for (const QString& e : extensions)
        globs << QStringLiteral("*") + e;
    return name + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QStringLiteral(")");
}

void _InitFileTypes() {
    if (made())
        return;
    // The flag is set before filling, so any later call returns at once.
    made() = true;
    FileTypes& t = storage();
    t.pText = {QStringLiteral("text"), {}, QStringLiteral("TEXT"), QStringLiteral("R*ch")};
    t.pApplicationRtf = {QStringLiteral("application/rtf"),
                         {QStringLiteral(".rtf")},
                         QStringLiteral("TEXT"),
                         QStringLiteral("MSWD")};
}

const FileTypes& FileTypes::instance() {
    _InitFileTypes();
    return storage();
}
