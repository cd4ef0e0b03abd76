#pragma once
#include "bank/media.h"
#include "support/fixture.h"
#include <QByteArray>
#include <QList>

namespace lorq::test::bank {

using lorq::bank::media::Input;
using lorq::bank::media::Payee;

// The transfer detail that every writer's golden file is made from: an account with a dash,
// a name whose last character would be split at an eight-byte field's end, a memo, and a
// remark longer than most remark fields.
inline QList<Payee> samplePayees() {
    return {
        {QStringLiteral("00001"), QStringLiteral("王小明"), QStringLiteral("A123456789"), QStringLiteral("0012-345678"),
         QStringLiteral("wang@example.com"), 35000},
        {QStringLiteral("00002"), QStringLiteral("A歐陽大明"), QStringLiteral("B223456789"), QStringLiteral("0041234567"),
         QString(), 45678},
        {QStringLiteral("00003"), QStringLiteral("李四"), QStringLiteral("C123456780"), QStringLiteral("98765432"),
         QStringLiteral("li@example.com"), 123456},
    };
}

// A run on 2024-01-15 (130115), made on 2024-01-10, into `folder` (ending with '/').
inline Input sampleInput(const QString& folder) {
    Input in;
    in.params.code = QStringLiteral("0123");
    in.params.date = QStringLiteral("130115");
    in.params.fileName = folder + QStringLiteral("SALARY");
    in.params.memo = QStringLiteral("薪資");
    in.params.unitAccount = QStringLiteral("0123-456789");
    in.params.unitCode = QStringLiteral("123");
    in.params.businessNo = QStringLiteral("12345678");
    in.params.folder = folder;
    in.params.remark = QStringLiteral("一月份薪資 轉帳 本月含考績獎金");
    in.payees = samplePayees();
    in.totals.count = in.payees.size();
    for (const Payee& p : in.payees) in.totals.sum += p.amount;
    in.unitName = QStringLiteral("臺北市立晏衡國民中學");
    in.today = QDate(2024, 1, 10);
    return in;
}

// Bytes from..to (1-based, inclusive) of a line, as Latin-1 text for readable failures; Big5
// bytes are compared through their decoded form.
QString slice(const QByteArray& line, int from, int to);

} // namespace lorq::test::bank
