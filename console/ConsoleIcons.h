#pragma once

#include <QIcon>
#include <QPixmap>

#include "console/ConsoleIconIds.h"

// The console's icons and bitmaps by their ids (console/ConsoleIconIds.h), drawn on request.

QPixmap ConsoleBitmap(int id);
QIcon ConsoleIcon(int id);
