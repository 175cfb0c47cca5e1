/*
 * Qt-side helpers for the window tests: turning the fake desktop's recorded strings into a
 * QStringList for comparison, and reading or writing a file's raw bytes.
 */
#pragma once

#include "fake_desktop.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

// The fake desktop's records, to compare with Qt's lists.
inline QStringList qstrings(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

inline QByteArray readbytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writebytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
