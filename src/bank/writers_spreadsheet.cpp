#include "bank/writers_common.h"
#include "platform/core/big5.h"
#include "platform/xls/workbook.h"

// 兆豐商銀: the list as an Excel 5.0 workbook and as a text file of 50-byte lines.
namespace lorq::bank::media {

QList<Writer> spreadsheetWriters() {
    Writer w = detailOnly("兆豐商銀", 50, Rule::DefaultExtension, {accountStored(20), name(20), spaceAmount(10)});
    w.fileWord = true;
    w.extra = [](const Context& c, const QString&) {
        xls::Workbook book;
        book.setHeadings({L("帳號"), L("姓名"), L("金額")});
        for (const Payee& p : c.payees)
            book.addRow({big5::cut(p.account, 20), big5::cut(p.name, 20), Decimal(p.amount)});
        const QString path = c.params.fileName + QStringLiteral(".xls");
        book.save(path);
        return QStringList{path};
    };
    return {w};
}

} // namespace lorq::bank::media
