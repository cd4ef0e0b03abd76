#pragma once
#include "platform/dbf/value.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The table-layout upgrade of the login: each permanent table of an older release is brought
// to its current layout (the table registry), using its number of fields as its layout
// version. Every table has one declarative chain; one engine runs them all.
namespace lorq::shell::upgrade {

// A field that a step adds.
struct Added {
    QString name;
    // The value written into every row (monostate: blank, that is 0 or empty).
    dbf::Value start = {};
    // When set, every row starts with its own value of this existing field instead.
    QString from = {};
    // The step's own definition, for a field that the current layout does not have under
    // this name (one renamed by a later step). Otherwise the current layout's definition.
    std::optional<dbf::FieldDef> def = std::nullopt;
};

// When the table has exactly `fields` fields: add these fields, then rename, then write
// values into fields it already had (every row).
struct Step {
    int fields = 0;
    QList<Added> add;
    QList<std::pair<QString, QString>> renames = {};
    QList<std::pair<QString, dbf::Value>> writes = {};
};

enum class WhenMissing {
    Create,    // created empty (with the first `createFields` fields of the current layout)
    CopyTable, // copied as a table from its template in the scratch folder
    CopyFile,  // the template file is copied to it
};

struct Chain {
    QString table; // the registry name
    WhenMissing missing = WhenMissing::Create;
    QString templatePath = {}; // under the installation root, for the copies: "sql/b5"
    int createFields = -1;     // -1: every field of the current layout
    QList<Step> steps = {};    // ascending field counts, each step's result the next one's count
    // Fields whose type and width are set to the current layout's at every login, after the
    // steps. Each change is made only when no stored value would be lost by it.
    QStringList widths = {};
};

// Every chain, in no particular order; the login refresh runs them in its own order.
const QList<Chain>& chains();
const Chain& chain(QStringView table); // throws lorq::Error for a table without one

// The values that the unit record's step at 130 fields writes: the maker's support contact.
struct SupportContact {
    QString name, phone, fax, mobile, mail;
};
const SupportContact& supportContact();

// Brings one table to its current layout: creates or copies it when missing, runs the steps
// that match its field count, applies the width changes. Returns what could not be done, in
// words for the clerk (empty when everything went well); a table that another program holds
// is left as it is and named in the result.
QStringList run(const Chain& chain);
QStringList run(QStringView table);

} // namespace lorq::shell::upgrade
