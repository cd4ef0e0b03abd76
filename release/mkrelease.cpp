#include "data/schema.h"
#include "platform/core/error.h"
#include "data/release.h"
#include <QCoreApplication>
#include <cstdio>

// Builds the shipped installation root from its text sources.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: lorq_mkrelease SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    try {
        lorq::release::build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const lorq::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
