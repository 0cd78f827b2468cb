#pragma once

#include <QIcon>
#include <QPixmap>

#include "console/ConsoleIconIds.h"

// The console's icons and bitmaps by resource id (console/ConsoleIconIds.h), drawn on request.

QPixmap ConsoleBitmap(int id);
QIcon ConsoleIcon(int id);
