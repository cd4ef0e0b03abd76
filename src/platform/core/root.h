#pragma once
#include <QString>
#include <QStringList>

namespace lorq::root {

// The installation root: the option --root DIR, else LORQ_ROOT, else ~/lorq. Under it
// stand dbf, sql, tax, bank, paper, html, mail, auto and the other folders.
QString path();
void setPath(const QString& dir);
// Picks the root from the command line and the environment (and sets it).
QString choose(const QStringList& arguments);

// A path under the root, resolving each component case-insensitively ("dbf/A1.DBF" finds
// dbf/a1.dbf). A component that does not exist yet is given in lower case.
QString file(const QString& relative);
// A table under the root: table("dbf/a1") -> <root>/dbf/a1.dbf (resolved case-insensitively).
QString table(const QString& relative);
// Resolves a path's components case-insensitively under an existing folder.
QString resolveIn(const QString& folder, const QString& relative);

// The folder that stands for drive A wherever a file goes to or comes from "A:": the
// installation setting LORQ_DRIVE_A, else the folder "a" under the root.
QString driveA();
// A path that begins with a drive letter A ("A:\\PAY", "a:pay") moved into that folder;
// any other path unchanged.
QString mapDriveA(const QString& path);

// The folders of an installation.
QStringList folders();

// Where the shipped release is: LORQ_RELEASE, else <program folder>/release/lorq,
// else the build tree's release folder.
QString releasePath();
// Creates the root from the release when it does not exist (copying every file). Returns
// true when it created it. Throws lorq::Error on failure.
bool ensure(const QString& releaseDir = QString());

// Takes the installation root for this program until it ends (a lock on a file in the root),
// since one clerk at a time works on an installation. False when another program holds it.
bool claim();

} // namespace lorq::root
