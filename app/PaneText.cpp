#include "PaneText.h"

#include "TextCodec.h"

QString ConvertPaneText(const kakuren::CCodeTable& table, const QString& text,
                        kakuren::ConvertDirection direction) {
    kakuren::EncodedText encoded = kakuren::EncodeText(text.toStdString());
    for (kakuren::EncodedText::Run& run : encoded.runs) {
        if (!run.bytes.empty()) run.bytes = kakuren::ConvertText(table, run.bytes, direction);
    }
    return QString::fromStdString(kakuren::DecodeText(encoded));
}
