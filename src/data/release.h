#pragma once
#include <QList>
#include <QString>

namespace lorq::release {

// Builds an installation root in `outputDir` from the text sources in `sourceDir`:
// every `<path>.csv` whose path (without extension) is a registered table's path becomes
// that table, its first line naming the fields its columns fill (the other fields stay
// blank); every other file is copied as it is. Throws lorq::Error naming the file and line
// of a value that does not fit.
void build(const QString& sourceDir, const QString& outputDir);

// A table template for the scratch folder taken from a permanent table's layout: its first
// `fields` fields (-1: all), for the copies that the login makes of a missing table.
struct PermanentTemplate {
    QString table;
    int fields = -1;
};
QList<PermanentTemplate> permanentTemplates();

// Writes the template archive (zip): the permanent tables' templates, empty, and every
// `<name>.csv` in `templateDir` as the scratch table `<name>.dbf`. A template's first line
// is its field list, "年月:C(5),no:C(5),單價:N(7,2),次數:N,註:M,日:D,印:L" (N alone is a number
// of the store's default width), and each further line a row. Throws lorq::Error naming the
// file of a definition or value that is wrong.
void buildTemplateArchive(const QString& templateDir, const QString& archivePath);

} // namespace lorq::release
