/*
 * Clears a period from the payroll tables, checks and changes the system password and the service
 * code, and backs up and restores the data folder. For a clear, period turns year and month texts
 * into numeric limits, and clearPeriod walks kSteps, handing each table it finds to removeRows.
 * Password and service code share one scheme: the digest of the trimmed text is stored, in the
 * unit record a1 or in a file, and later entries are matched against it.
 */
#include "master/maintenance.h"
#include "data/schema.h"
#include "platform/archive/archive.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace lorq::master::maintenance {

namespace {

QString trimmed(const dbf::Table& t, int row, QStringView field) { return password::trimBlanks(t.text(row, field)); }

enum class Key { Month, Year };

struct Step {
    const char* table; // name in the table registry
    Key key;
};

// The order in which a clear removes rows. Nothing else is touched: the recovery rows, the
// back-pay differences, the staff and the standards keep all their rows.
constexpr Step kSteps[] = {
    {"b3", Key::Month}, {"b4", Key::Month}, {"c3", Key::Month}, {"c5", Key::Month},
    {"c6", Key::Month}, {"c7", Key::Month}, {"c4", Key::Year},  {"c8", Key::Year},
    {"dbf/d1", Key::Year}, {"d2", Key::Year},
};

// Month keys are compared as numbers within the limits, years as trimmed text for equality. Rows
// are only marked inside the loop and packed after it, because packing renumbers the rows that
// visibleRows listed.
int removeRows(dbf::Table& t, const Period& p, Key key) {
    int removed = 0;
    for (int row : t.visibleRows()) {
        bool hit = false;
        if (key == Key::Month) {
            const QString k = trimmed(t, row, u"年月");
            // An empty key is a standing deduction: never part of a period.
            const qint64 v = leadingValue(k);
            hit = !k.isEmpty() && v >= p.from && v <= p.to;
        } else {
            hit = trimmed(t, row, u"年") == p.year;
        }
        if (hit) {
            t.markDeleted(row);
            ++removed;
        }
    }
    t.pack();
    return removed;
}

} // namespace

qint64 leadingValue(const QString& text) {
    const QString s = password::trimBlanks(text);
    qint64 v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') break;
        // 2 to the 58th is about 2.9e17, so one more digit gives at most about 2.9e18, still
        // within the 9.2e18 of a qint64.
        if (v > (qint64(1) << 58)) break; // far beyond any key
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

Period period(const QString& yearText, const QString& firstMonth, const QString& lastMonth) {
    const QString year = password::trimBlanks(yearText);
    // Year and month are joined as text before the conversion, so the month needs its two digits:
    // 113 with 3 would give 1133, not 11303.
    return {leadingValue(year + firstMonth.trimmed()), leadingValue(year + lastMonth.trimmed()), year};
}

int clearPeriod(const Period& p, dbf::Table* fixedPay) {
    int removed = 0;
    for (const Step& step : kSteps) {
        const QString name = QString::fromUtf8(step.table);
        // The caller holds b4 exclusively, so it is not opened a second time here; the handle also
        // stays open for the caller to go on using.
        if (name == u"b4" && fixedPay && fixedPay->isOpen()) {
            removed += removeRows(*fixedPay, p, step.key);
            continue;
        }
        const QString path = root::table(data::schema(name).path);
        if (!dbf::Table::exists(path)) continue; // a ledger never created holds no rows
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        removed += removeRows(t, p, step.key);
        t.close();
    }
    return removed;
}

bool passwordMatches(const dbf::Table& a1, const QString& entry) {
    if (a1.rowCount() == 0) return false;
    return password::matches(entry, a1.text(0, u"pass"));
}

void storePassword(dbf::Table& a1, const QString& newPassword) {
    const QString clear = password::trimBlanks(newPassword);
    if (clear.isEmpty()) throw Error(QStringLiteral("新密碼不得空白"));
    if (a1.rowCount() == 0) throw Error(QStringLiteral("單位資料檔 a1 沒有資料，無法變更密碼"));
    const QString stored = password::digest(clear);
    // The tests come before the write, so a refusal leaves the old password in force. The digest
    // must fit whole, since passwordMatches compares an entry with what is stored.
    if (a1.field(a1.fieldIndex(u"pass")).width < stored.size())
        throw Error(QStringLiteral("單位資料檔 a1 的密碼欄太窄，無法變更密碼"));
    a1.setText(0, u"pass", stored);
}

QString serviceCodeFile() { return root::file(QStringLiteral("service")); }

bool serviceCodeMatches(const QString& entry) {
    QFile f(serviceCodeFile());
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Trimming lets the file end in a line break.
    const QString stored = QString::fromUtf8(f.readAll()).trimmed();
    // Only the digest form counts: a clear code in the file would be a code anyone can read.
    return password::isDigest(stored) && password::matches(entry, stored);
}

void setServiceCode(const QString& code) {
    const QString clear = password::trimBlanks(code);
    if (clear.isEmpty()) throw Error(QStringLiteral("服務代碼不得空白"));
    QSaveFile f(serviceCodeFile());
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failure in
    // one of the three steps keeps the old code.
    if (!f.open(QIODevice::WriteOnly) || f.write(password::digest(clear).toUtf8()) < 0 || !f.commit())
        throw Error(QStringLiteral("無法寫入服務代碼檔 %1").arg(QDir::toNativeSeparators(serviceCodeFile())));
}

QString backupArchive(const QString& backFolder) {
    const QString folder = password::trimBlanks(backFolder);
    if (folder.isEmpty()) return QString();
    // Found ignoring letter case, as every file of the installation ("LORQ.RAR" from another system).
    if (QDir(folder).exists()) return QDir::cleanPath(root::resolveIn(folder, QStringLiteral("lorq.rar")));
    // There is no folder to search, so the path is composed without a look at existing names.
    return QDir(folder).filePath(QStringLiteral("lorq.rar"));
}

void backup(const QString& archivePath) {
    try {
        archive::update(archivePath, root::file(QStringLiteral("dbf")));
    } catch (const Error& e) {
        throw Error(QStringLiteral("薪資檔案「備份」未完成：%1").arg(e.message()));
    }
}

void restore(const QString& archivePath) {
    try {
        archive::extract(archivePath, root::file(QStringLiteral("dbf")), {.overwrite = true, .flatten = true});
    } catch (const Error& e) {
        throw Error(QStringLiteral("薪資檔案「還原」未完成：%1").arg(e.message()));
    }
}

} // namespace lorq::master::maintenance
