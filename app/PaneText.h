// A pane's text through the codec into code page 932 bytes, through the cipher, and back.
#pragma once

#include <QString>

#include "CodeTable.h"
#include "ConvertText.h"

QString ConvertPaneText(const kakuren::CCodeTable& table, const QString& text,
                        kakuren::ConvertDirection direction);
