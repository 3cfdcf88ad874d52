#include "app/PaneText.h"

#include "codec/UnicodeConverter.h"

QString ConvertPaneText(const kakuren::CCodeTable& table, const QString& text,
                        kakuren::ConvertDirection direction) {
    const kakuren::TextConverter converter(table, direction);
    const std::u16string_view source(reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<std::size_t>(text.size()));
    // Room for the worst case; the pages that the result leaves untouched are never mapped in.
    QString result(static_cast<qsizetype>(kakuren::Utf16Converter::MaxOutput(source.size())),
                   Qt::Uninitialized);
    const std::size_t written =
        kakuren::ConvertUnicodeText(converter, source, reinterpret_cast<char16_t*>(result.data()));
    result.resize(static_cast<qsizetype>(written));
    return result;
}
