// The file types the tool knows: plain text, which the report is saved as, and RTF.
#pragma once

#include <QString>
#include <QStringList>

struct FileType {
    QString name;
    QStringList extensions;
    QString macType;
    QString macCreator;
    // A filter for a file dialog, e.g. "text (*)".
    QString dialogFilter() const;
};

struct FileTypes {
    FileType pText;
    FileType pApplicationRtf;
    static const FileTypes& instance();
};

// Builds the set once; start-up calls it before anything else refers to it.
void _InitFileTypes();
