// A separate process for the table store's tests: holds a table exclusively, or packs or
// changes the structure of a table while the test kills it.
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

using namespace lorq::dbf;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    QString cmd = QString::fromLocal8Bit(argv[1]);
    QString path = QString::fromLocal8Bit(argv[2]);
    try {
        if (cmd == QStringLiteral("hold")) {
            Table t = Table::open(path, OpenMode::Exclusive);
            std::printf("held\n");
            std::fflush(stdout);
            QThread::sleep(30);
            return 0;
        }
        if (cmd == QStringLiteral("pack") || cmd == QStringLiteral("alter")) {
            Table t = Table::open(path, OpenMode::Exclusive);
            std::printf("go\n");
            std::fflush(stdout);
            if (cmd == QStringLiteral("pack"))
                t.pack();
            else
                t.alterField(u"金額", FieldDef::number(QStringLiteral("金額"), 14, 2));
            std::printf("done\n");
            std::fflush(stdout);
            return 0;
        }
    } catch (const lorq::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 2;
}
