/*
 * Sets the run-wide Qt state; the result of loading the translation is ignored there, so a missing
 * one does not stop the start.
 */
#include "shell/application.h"
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lorq::shell {

bool loadQtTranslations(QCoreApplication& app) {
    // Qt does not take ownership of an installed translator; app as parent keeps it alive and
    // deletes it.
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                          QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("yanheng"));
    QApplication::setQuitOnLastWindowClosed(false);
    loadQtTranslations(app);
}

} // namespace lorq::shell
