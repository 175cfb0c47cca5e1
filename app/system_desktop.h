#pragma once

#include "desktop.h"

#include <QString>

// The real desktop: message boxes, the system's text editor, and the end of the program.
Desktop systemdesktop();

// Shows a failure nothing else handles. The one place that tells the user the program must end.
void reportfailure(const QString& failure);
