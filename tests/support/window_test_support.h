#pragma once

#include "desktop.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <functional>

// A desktop that records what the windows ask of it.
struct FakeDesktop
{
    QStringList messages;
    QStringList editorfiles;
    QStringList failures;
    // Run when a message is shown and when the editor is started, to look at or change things then.
    std::function<void()> onmessage;
    std::function<void()> oneditor;

    Desktop desktop()
    {
        return Desktop{
            .showmessage =
                [this](const QString& text) {
                    messages << text;
                    if (onmessage)
                        onmessage();
                },
            .starteditor =
                [this](const QString& file) {
                    if (oneditor)
                        oneditor();
                    editorfiles << file;
                },
            .fail = [this](const QString& failure) { failures << failure; },
        };
    }
};

inline QByteArray readbytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writebytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
