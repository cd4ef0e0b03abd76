/*
 * Takes the offered years from the clock, creates a missing ledger from its schema, and turns a
 * thrown Error into a warning.
 */
#include "annual/screens/screen_kit.h"
#include "data/schema.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include <QDir>
#include <QFileInfo>

namespace lorq::annual {

QStringList offeredYears() {
    // With a clock in 2024 this is 113, and the list runs from 111 to 114.
    const int y = roc::rocYear(roc::Clock::today().year());
    return {QString::number(y - 2), QString::number(y - 1), QString::number(y), QString::number(y + 1)};
}

QString ensuredTable(QStringView name) {
    const data::TableSchema& s = data::schema(name);
    const QString path = root::table(s.path);
    if (!dbf::Table::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        dbf::Table::create(path, s.fields);
    }
    return path;
}

void guarded(const std::function<void()>& step) {
    try {
        // Exceptions of other types pass through to the caller.
        step();
    } catch (const Error& e) {
        prompt::warning(e.message());
    }
}

} // namespace lorq::annual
