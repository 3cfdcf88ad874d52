#include "platform/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool UseQtTranslation(const QString& language) {
    const QLocale locale(language);
    QLocale::setDefault(locale);
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt" is the catalogue that gathers the modules' own ones (qtbase_ja and so on).
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace platform
