#pragma once
// What outside programs read in our files: pdftotext for PDF reports, LibreOffice for
// workbooks.
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace lorq::reports::test {

// The text of a PDF as pdftotext reads it, after NFKC (the CJK font maps some ideographs to
// Kangxi radicals in extracted text). Blanks are kept.
inline QString pdfText(const QString& pdf) {
    QByteArray text;
    EXPECT_EQ(lorq::test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    return QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
}

// LibreOffice's own reading of a workbook, as UTF-8 CSV lines. A private profile keeps
// concurrent runs apart.
inline QStringList readWithLibreOffice(const QString& path) {
    QTemporaryDir work;
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QByteArray out;
    const int rc = lorq::test::run(QStringLiteral("soffice"),
                                   {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                    QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                    QStringLiteral("--outdir"), work.path(), path},
                                   &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    QFile f(QDir(work.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "LibreOffice wrote no CSV: " << out.toStdString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace lorq::reports::test
