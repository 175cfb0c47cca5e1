#pragma once

#include "desktop.h"

#include <QString>

#include <functional>
#include <string>

// The real desktop: message boxes, the system's text editor, and the end of the program.
Desktop systemdesktop();

// Shows a failure nothing else handles. The one place that tells the user the program must end.
void reportfailure(const QString& failure);

#ifndef Q_OS_WIN
// Opens `file` in the desktop's application for it (xdg-open) without waiting for it. Throws
// std::runtime_error when the opener cannot be started; when it reports later that it could not
// open the file, `failed` gets the reason, with the file's name, while the program runs. An
// opener still running when the program ends is left to run, with the editor it started.
void openindesktop(const std::string& file,
                   const std::function<void(const std::string& failure)>& failed);
#endif
