/*
 * Builds the insurance and pension-fund statistics and turns them into report jobs. Each print
 * goes the same way: compute the figures, write them to their scratch tables, then make a job from
 * a layout, rows, records and run values. The copy number passed to statementJob() decides the
 * caption, so one statement can serve a single print or a numbered set.
 */
#include "reports/screens/pension_print.h"
#include "payroll/print_conventions.h"
#include "platform/dbf/table.h"
#include "platform/report/output.h"
#include "platform/report/render.h"

namespace lorq::reports::pension {

namespace {

// The run values every print of the monthly report screen carries ($印 among them).
void addPrintValues(report::Job& job) {
    QHash<QString, QString> values = payroll::printValues();
    // Supplies an empty 印 when the common values have none, so the job has that value in either
    // case.
    if (!values.contains(QStringLiteral("印"))) values.insert(QStringLiteral("印"), QString());
    job.setValues(values);
}

// A group code outside the four known ones is returned unchanged as its own caption.
QString groupCaption(const QString& group) {
    if (group == u"公") return QStringLiteral("公務人員");
    if (group == u"警") return QStringLiteral("警察人員");
    if (group == u"教") return QStringLiteral("教育人員");
    if (group == u"軍") return QStringLiteral("軍職人員");
    return group;
}

// The empty first name lets copy 1 read index 1; copy 0, the single print, gets no caption.
QString copyCaption(int copy) {
    static const char* const names[] = {"", "第一聯", "第二聯", "第三聯"};
    return copy >= 1 && copy <= 3 ? QString::fromUtf8(names[copy]) : QString();
}

} // namespace

report::Job insuranceJob(const InsuranceSpread& s, const dbf::Table& a1) {
    report::Job job(report::loadLayout(QStringLiteral("統計_公保")), spread::countRows({s.counts}));
    job.setRecord(QStringLiteral("退_1"), spread::standardRow(s.standards));
    job.setRecord(QStringLiteral("a1"), a1);
    addPrintValues(job);
    return job;
}

void printInsuranceStatistics(const Tables& t, const Run& run) {
    const InsuranceSpread s = insuranceSpread(t, run);
    writeInsuranceSpread(s);
    report::previewOrPrint({insuranceJob(s, t.a1)}, run.preview, run.parent);
}

report::Job statementJob(const Statement& s, const dbf::Table& a1, int copy) {
    report::Job job(report::loadLayout(s.layout), s.changes);
    job.setRecord(QStringLiteral("退_2"), printedCounts(s));
    job.setRecord(QStringLiteral("級距"), headings(s.brackets));
    job.setRecord(QStringLiteral("a1"), a1);
    addPrintValues(job);
    job.setValue(QStringLiteral("組別"), dbf::Value(groupCaption(s.group)));
    job.setValue(QStringLiteral("az"), dbf::Value(Decimal(copy)));
    job.setValue(QStringLiteral("聯別"), dbf::Value(copyCaption(copy)));
    return job;
}

void printPensionStatistics(const Tables& t, const Run& run) {
    for (const Statement& s : pensionStatements(t, run)) {
        writeStatement(s);
        if (run.preview) {
            report::preview({statementJob(s, t.a1, 0)}, run.parent);
        } else if (!run.threeCopies) {
            report::printWithDialog({statementJob(s, t.a1, 0)}, run.parent);
        } else {
            // Each copy needs its own job because its number and caption differ, so three jobs are
            // printed once each.
            for (int copy = 1; copy <= payroll::kThreeCopies; ++copy) report::printCopies({statementJob(s, t.a1, copy)}, 1);
        }
    }
}

} // namespace lorq::reports::pension
