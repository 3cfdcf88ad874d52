// A pane's text through the cipher: QString is UTF-16, which the codec takes as it is.
#pragma once

#include <QString>

#include "core/CodeTable.h"
#include "core/ConvertText.h"

QString ConvertPaneText(const kakuren::CCodeTable& table, const QString& text,
                        kakuren::ConvertDirection direction);

// Tests put a conversion here that fails as the codec does when code page 932 is missing, to
// see the window survive it; null restores the real one.
using PaneConverter = QString (*)(const kakuren::CCodeTable&, const QString&,
                                  kakuren::ConvertDirection);
void SetPaneConverterForTesting(PaneConverter converter);
