#include "data/schema.h"
#include "platform/core/error.h"
#include "data/release.h"
#include <QCoreApplication>
#include <cstdio>

// Builds the shipped installation root from its text sources.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lorq_mkrelease SOURCE_DIR OUTPUT_DIR [TEMPLATE_DIR]\n");
        return 2;
    }
    try {
        const QString out = QString::fromLocal8Bit(argv[2]);
        lorq::release::build(QString::fromLocal8Bit(argv[1]), out);
        // The scratch-table templates, packed into the template archive of the root.
        lorq::release::buildTemplateArchive(argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString(),
                                            out + QStringLiteral("/sql.zip"));
    } catch (const lorq::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
