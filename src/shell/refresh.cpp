#include "shell/refresh.h"
#include "platform/archive/archive.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "data/release_values.h"
#include "shell/upgrade.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <functional>
#include <system_error>

namespace lorq::shell {

namespace {

using dbf::Table;

const QString kQuestionTitle = QStringLiteral("朔禾蒼籬");

QString s(const char* text) { return QString::fromUtf8(text); }

// Writes a value only when the field holds another one, so that a login that has nothing
// to change leaves the table's file as it was.
void store(Table& t, int row, const QString& field, const dbf::Value& v) {
    if (auto d = std::get_if<Decimal>(&v)) {
        if (t.number(row, field) == *d) return;
    } else if (auto text = std::get_if<QString>(&v)) {
        if (text::rtrim(t.text(row, field)) == text::rtrim(*text)) return;
    }
    t.setValue(row, field, v);
}

bool isNumber(const Table& t, int row, const QString& field, const Decimal& value) {
    return t.number(row, field) == value;
}

// Opens a permanent table for the data fixes; nullopt when the installation lacks it.
std::optional<Table> openIfPresent(const QString& relative) {
    const QString path = root::table(relative);
    if (!Table::exists(path)) return std::nullopt;
    return Table::open(path);
}

void replaceFile(const QString& from, const QString& to) {
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part))
        throw Error(QStringLiteral("無法將 %1 複製到 %2").arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec) {
        QFile::remove(part);
        throw Error(QStringLiteral("無法寫入 %1：%2").arg(QDir::toNativeSeparators(to), QString::fromLocal8Bit(ec.message().c_str())));
    }
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// The archiver's result does not stop the login: a failed extraction leaves the
// scratch folder as it was.
void extractTemplates() {
    const QString archivePath = templateArchivePath();
    if (!QFileInfo::exists(archivePath)) return;
    try {
        archive::ExtractOptions o;
        o.overwrite = true;
        o.flatten = true;
        archive::extract(archivePath, root::file(QStringLiteral("sql")), o);
    } catch (const Error&) {
    }
}

// The SMTP defaults, the income-tax values and the statutory questions, on the one row of
// the unit record.
void unitRecordValues(QStringList& problems) {
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    if (a1.rowCount() == 0) return;
    const data::ReleaseValues& rv = data::releaseValues();

    if (a1.hasField(u"伺服器位置") && a1.trimmed(0, u"伺服器位置").isEmpty()) store(a1, 0, s("伺服器位置"), rv.smtpServer);
    if (a1.hasField(u"連接埠") && a1.number(0, u"連接埠").isZero()) store(a1, 0, s("連接埠"), Decimal(rv.smtpPort));

    for (const auto& [field, value] : rv.incomeTax) store(a1, 0, field, value);
    if (isNumber(a1, 0, s("稅_下"), rv.previousWithholdingFloor)) store(a1, 0, s("稅_下"), rv.withholdingFloor);

    for (const data::OfferedRate& rate : rv.rates) {
        if (!a1.hasField(rate.field)) continue; // the layout step that adds it failed and said so
        if (isNumber(a1, 0, rate.field, rate.value)) continue;
        const prompt::Answer answer = prompt::ask(
            {kQuestionTitle, rate.question, prompt::Buttons::YesNo, prompt::Icon::Question, prompt::Answer::Yes});
        if (answer != prompt::Answer::Yes) continue;
        a1.setValues(0, [&] {
            QList<std::pair<QString, dbf::Value>> values{{rate.field, rate.value}};
            for (const auto& [field, value] : rate.alsoWritten) values.append({field, value});
            return values;
        }());
        if (rate.bracketMoves.isEmpty()) continue;
        try {
            if (auto a2 = openIfPresent(QStringLiteral("dbf/a2"))) {
                const QList<int> rows = a2->visibleRows();
                for (const auto& [from, to] : rate.bracketMoves)
                    for (int row : rows)
                        if (isNumber(*a2, row, s("健保"), from)) a2->setNumber(row, u"健保", to);
            }
        } catch (const Error& e) {
            problems.append(e.message());
        }
    }
}

// The root's bracket-spread table replaces the scratch copy from the archive.
void bracketSpreadTemplate() {
    const QString from = root::table(QStringLiteral("退_2"));
    if (!Table::exists(from)) return;
    Table::open(from).copyTo(root::table(QStringLiteral("sql/退_2")));
}

// County and township names that were renamed. A township of fewer than two
// characters is left alone, so that the fix never grows a name at each login.
void addressFixes() {
    auto b1 = openIfPresent(QStringLiteral("dbf/b1"));
    if (!b1 || !b1->hasField(u"縣市") || !b1->hasField(u"鄉鎮")) return;
    auto renamed = [](const QString& township, const QString& suffix) {
        const QString t = text::trim(township);
        return t.size() < 2 ? township : t.left(2) + suffix;
    };
    for (int row : b1->visibleRows()) {
        if (text::beginsWith(b1->text(row, u"縣市"), s("桃園縣"))) store(*b1, row, s("縣市"), s("桃園市"));
        if (text::beginsWith(b1->text(row, u"縣市"), s("桃園")))
            store(*b1, row, s("鄉鎮"), renamed(b1->text(row, u"鄉鎮"), s("區")));
        if (text::beginsWith(b1->text(row, u"鄉鎮"), s("員林")))
            store(*b1, row, s("鄉鎮"), renamed(b1->text(row, u"鄉鎮"), s("市")));
    }
}

// The post office's transfer file.
void bankProfiles() {
    for (const char* table : {"bank/e1", "bank/e2"}) {
        auto t = openIfPresent(s(table));
        if (!t || !t->hasField(u"行庫") || !t->hasField(u"檔名")) continue;
        for (int row : t->visibleRows()) {
            if (t->trimmed(row, u"行庫") == s("郵政儲金")) {
                store(*t, row, s("檔名"), s("a:psbp-pay-new"));
                break;
            }
        }
    }
}

// The numeric value of a report order, as three digits with leading zeros.
QString orderText(const QString& inx) {
    const QString t = inx.trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits].isDigit() && t[digits].unicode() < 128) ++digits;
    const int value = digits ? t.left(digits).toInt() : 0;
    return QStringLiteral("%1").arg(value, 3, 10, QChar(u'0'));
}

// The title and unit lists keep a row with an empty name, and their orders are
// three digits.
void listFixes(const QString& table, const QString& nameField) {
    auto t = openIfPresent(table);
    if (!t || !t->hasField(nameField) || !t->hasField(u"inx")) return;
    bool emptyName = false;
    for (int row : t->visibleRows()) emptyName = emptyName || t->trimmed(row, nameField).isEmpty();
    if (!emptyName) t->append({{s("inx"), orderText(QString::number(t->rowCount() + 1))}});
    for (int row : t->visibleRows()) store(*t, row, s("inx"), orderText(t->text(row, u"inx")));
}

// The insured amounts above 150000, when the bracket list lacks them.
void bracketExtensions() {
    auto a2 = openIfPresent(QStringLiteral("dbf/a2"));
    if (!a2 || !a2->hasField(u"健保")) return;
    const QList<int> rows = a2->visibleRows();
    for (const data::BracketExtension& ext : data::releaseValues().bracketExtensions) {
        if (ext.values.isEmpty()) continue;
        bool present = false;
        for (int row : rows) present = present || isNumber(*a2, row, s("健保"), ext.values.first());
        if (present) continue;
        qsizetype at = -1;
        for (qsizetype i = 0; i < rows.size() && at < 0; ++i)
            if (isNumber(*a2, rows[i], s("健保"), ext.after)) at = i;
        if (at < 0) continue;
        for (qsizetype k = 0; k < ext.values.size() && at + 1 + k < rows.size(); ++k)
            a2->setNumber(rows[at + 1 + k], u"健保", ext.values[k]);
    }
}

// The back-pay notice templates that the clerk has take the release's copies.
void backPayTemplates() {
    for (const auto& [folder, name] : {std::pair{"html", "差額.html"}, std::pair{"mail", "差額.doc"}}) {
        const QString target = root::file(s(folder) + u'/' + s(name));
        const QString source = root::file(s(name));
        if (QFileInfo(target).isFile() && QFileInfo(source).isFile()) replaceFile(source, target);
    }
}

} // namespace

QString templateArchivePath() { return root::file(QStringLiteral("sql.zip")); }

QStringList refreshAfterLogin() {
    QStringList problems;
    auto step = [&](const std::function<void()>& work) {
        try {
            work();
        } catch (const Error& e) {
            problems.append(e.message());
        }
    };
    auto layout = [&](const char* table) { problems += upgrade::run(s(table)); };

    extractTemplates();
    layout("a1");
    step([&] { unitRecordValues(problems); });
    layout("d3");
    step(bracketSpreadTemplate);
    layout("d1");
    layout("b3");
    layout("b1");
    step(addressFixes);
    for (const char* t : {"c7", "dbf/d1", "c6", "b4", "b5", "c3", "c5", "c4"}) layout(t);
    step(bankProfiles);
    layout("a6");
    step([] { listFixes(QStringLiteral("dbf/a6"), QStringLiteral("職稱")); });
    layout("a7");
    step([] { listFixes(QStringLiteral("dbf/a7"), QStringLiteral("單位")); });
    step(bracketExtensions);
    // The back-pay ledger is created here when missing; nothing before reads it.
    layout("c9");
    step(backPayTemplates);

    if (!problems.isEmpty()) prompt::warning(problems.join(u'\n'));
    return problems;
}

} // namespace lorq::shell
