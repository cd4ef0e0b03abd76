// A separate process for the table store's tests: holds a table exclusively, packs it,
// changes its structure, appends a batch, removes rows or rewrites a table with memos while
// the test kills it; appends under a file-size limit; appends or sets values in shared mode
// beside another process.
#include "platform/archive/archive.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstdio>
#ifndef _WIN32
#include <sys/resource.h>
#endif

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
        if (cmd == QStringLiteral("batch") || cmd == QStringLiteral("limited")) {
            // Appends as many rows again as the table has, in one batch.
            if (cmd == QStringLiteral("limited")) {
#ifndef _WIN32
                std::signal(SIGXFSZ, SIG_IGN);
                QFile f(path);
                rlimit lim{rlim_t(f.size() + 4096), rlim_t(f.size() + 4096)};
                setrlimit(RLIMIT_FSIZE, &lim);
#endif
            }
            Table t = Table::open(path, OpenMode::Exclusive);
            const int n = t.rowCount();
            const QList<int> fields = t.fieldIndexes({QStringLiteral("no"), QStringLiteral("姓名"), QStringLiteral("金額")});
            Table::Batch batch(t);
            for (int i = 0; i < n; ++i)
                batch.append(fields, {QStringLiteral("new"), QStringLiteral("新列"), lorq::Decimal(n + i)});
            std::printf("go\n");
            std::fflush(stdout);
            batch.commit();
            std::printf("done\n");
            std::fflush(stdout);
            return 0;
        }
        if (cmd == QStringLiteral("remove")) {
            // Removes the rows 1, 5, 9... (and with them the rows marked deleted).
            Table t = Table::open(path, OpenMode::Exclusive);
            QList<int> rows;
            for (int r = 1; r < t.rowCount(); r += 4) rows.append(r);
            std::printf("go\n");
            std::fflush(stdout);
            t.deleteRows(rows);
            std::printf("done\n");
            std::fflush(stdout);
            return 0;
        }
        if (cmd == QStringLiteral("memos")) {
            // Rewrites the table again and again, each time with its generation in a field
            // and in every memo.
            std::printf("go\n");
            std::fflush(stdout);
            for (int gen = 1; gen < 1000; ++gen) {
                QList<QList<Value>> rows;
                for (int i = 0; i < 300; ++i)
                    rows.append({QString::number(gen), QStringLiteral("備註 %1 第 %2 列").arg(gen).arg(i)});
                writeTable(path, {FieldDef::text(QStringLiteral("代"), 5), FieldDef::memo(QStringLiteral("註"))}, rows);
            }
            return 0;
        }
        if (cmd == QStringLiteral("shared-append") || cmd == QStringLiteral("shared-set")) {
            // argv[3]: how many writes; argv[4]: the field this process sets (shared-set).
            const int count = argc > 3 ? std::atoi(argv[3]) : 100;
            const QString field = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
            Table t = Table::open(path, OpenMode::Shared);
            std::printf("go\n");
            std::fflush(stdout);
            for (int i = 0; i < count; ++i) {
                if (cmd == QStringLiteral("shared-append"))
                    t.append({{QStringLiteral("no"), QStringLiteral("p%1").arg(QCoreApplication::applicationPid())},
                              {QStringLiteral("金額"), lorq::Decimal(i)}});
                else
                    t.setValue(0, field, lorq::Decimal(i + 1));
            }
            std::printf("done\n");
            std::fflush(stdout);
            return 0;
        }
        if (cmd == QStringLiteral("claim")) {
            // Takes the installation root at argv[2] as the program does at start.
            lorq::root::setPath(path);
            if (!lorq::root::claim()) {
                std::printf("refused\n");
                return 4;
            }
            std::printf("claimed\n");
            std::fflush(stdout);
            QThread::sleep(30);
            return 0;
        }
        if (cmd == QStringLiteral("restore") && argc > 3) {
            // Unpacks the archive at argv[2] into the folder argv[3] as a restore does.
            std::printf("go\n");
            std::fflush(stdout);
            lorq::archive::extract(path, QString::fromLocal8Bit(argv[3]), {.overwrite = true, .flatten = true});
            std::printf("done\n");
            std::fflush(stdout);
            return 0;
        }
        if (cmd == QStringLiteral("open-loop")) {
            // Tries to open the table exclusively until it succeeds, then says so.
            std::printf("go\n");
            std::fflush(stdout);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 30000) {
                try {
                    Table t = Table::open(path, OpenMode::Exclusive);
                    std::printf("opened\n");
                    std::fflush(stdout);
                    return 0;
                } catch (const lorq::Error&) {
                }
            }
            return 3;
        }
    } catch (const lorq::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 2;
}
