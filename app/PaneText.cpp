#include "app/PaneText.h"

#include "codec/TextCodec.h"

namespace {

QString ConvertThroughCodec(const kakuren::CCodeTable& table, const QString& text,
                            kakuren::ConvertDirection direction) {
    kakuren::EncodedText encoded = kakuren::EncodeText(text.toStdString());
    for (kakuren::EncodedText::Run& run : encoded.runs) {
        if (!run.bytes.empty()) run.bytes = kakuren::ConvertText(table, run.bytes, direction);
    }
    return QString::fromStdString(kakuren::DecodeText(encoded));
}

PaneConverter g_converter = ConvertThroughCodec;

}  // namespace

QString ConvertPaneText(const kakuren::CCodeTable& table, const QString& text,
                        kakuren::ConvertDirection direction) {
    return g_converter(table, text, direction);
}

void SetPaneConverterForTesting(PaneConverter converter) {
    g_converter = converter ? converter : ConvertThroughCodec;
}
