// A pane's text through the cipher: QString is UTF-16, which the codec takes as it is.
#pragma once

#include <QString>

#include "core/CodeTable.h"
#include "core/ConvertText.h"

QString ConvertPaneText(const kakuren::CCodeTable& table, const QString& text,
                        kakuren::ConvertDirection direction);

// What the window converts a pane's text with: ConvertPaneText, unless its services name another.
using PaneConverter = QString (*)(const kakuren::CCodeTable&, const QString&,
                                  kakuren::ConvertDirection);
