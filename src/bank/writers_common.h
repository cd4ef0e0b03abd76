#pragma once
#include "bank/media_layout.h"
#include "bank/paths.h"

// Shorthands of the writers' tables.
namespace lorq::bank::media {

inline QString L(const char* s) { return QString::fromUtf8(s); }
inline const QString k00 = QStringLiteral("00");

inline std::function<void(Params&)> memoDefault(const QString& memo) {
    return [memo](Params& p) {
        if (p.memo.isEmpty()) p.memo = memo;
    };
}

inline Writer detailOnly(const char* key, int width, Rule rule, Record detail,
                         std::function<void(Params&)> defaults = {}) {
    Writer w;
    w.key = L(key);
    w.lineWidth = width;
    w.detail = std::move(detail);
    w.rule = rule;
    w.defaults = std::move(defaults);
    return w;
}

// An own name: the output folder followed by a name of the writer's own.
inline QString inFolder(const Params& p, const QString& name) { return outputFolder(p.folder) + name; }

} // namespace lorq::bank::media
