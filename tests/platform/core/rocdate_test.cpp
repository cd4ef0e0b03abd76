/*
 * Checks conversion between Gregorian dates and the years of the Republic of China calendar, which
 * count from 1912, so year 114 is 2025. Month keys are the year followed by a two-digit month, and
 * the date texts differ in how they write the year. One test replaces the process-wide clock,
 * which it has to give back.
 */
#include "platform/core/rocdate.h"
#include <gtest/gtest.h>

using namespace lorq::roc;

TEST(RocDate, MonthKeysHaveNoLeadingBlanks) {
    EXPECT_EQ(monthKey(99, 12), QStringLiteral("9912"));
    EXPECT_EQ(monthKey(100, 1), QStringLiteral("10001"));
    EXPECT_EQ(monthKey(114, 2), QStringLiteral("11402"));
    int y = 0, m = 0;
    EXPECT_TRUE(parseMonthKey(u" 11402", &y, &m));
    EXPECT_EQ(y, 114);
    EXPECT_EQ(m, 2);
    EXPECT_FALSE(parseMonthKey(u"11413", &y, &m));
    EXPECT_FALSE(parseMonthKey(u"11a02", &y, &m));
    // As numbers the keys order correctly, 9912 before 11401; as text 9912 would come last.
    EXPECT_EQ(monthKeyValue(u"9912"), 9912);
    EXPECT_EQ(monthKeyValue(u"11401"), 11401);
}

TEST(RocDate, CalendarFacts) {
    EXPECT_EQ(daysInMonth(113, 2), 29); // 2024
    EXPECT_EQ(daysInMonth(114, 2), 28); // 2025
    EXPECT_EQ(fromRoc(114, 1, 31), QDate(2025, 1, 31));
    EXPECT_EQ(weekday(QDate(2026, 12, 20)), 0); // Sunday
    EXPECT_EQ(weekday(QDate(2026, 12, 26)), 6); // Saturday
    // The short form keeps two digits of the year, so 114 becomes 14; the compact form pads 99 to
    // three digits.
    EXPECT_EQ(shortText(QDate(2025, 3, 9)), QStringLiteral("14/03/09"));
    EXPECT_EQ(longText(QDate(2025, 3, 9)), QStringLiteral("114/03/09"));
    EXPECT_EQ(compactText(QDate(2010, 3, 9)), QStringLiteral("0990309"));
}

TEST(RocDate, ClockCanBeFixed) {
    Clock::set(QDateTime(QDate(2025, 1, 5), QTime(9, 0)));
    EXPECT_EQ(Clock::today(), QDate(2025, 1, 5));
    // The fixed time is shared state, and without the reset later tests would go on seeing it.
    Clock::reset();
    EXPECT_NE(Clock::today(), QDate(2025, 1, 5));
}

// The forms a clerk types a date in, and the texts that are no date: an invalid date, never a
// neighbouring day.
TEST(RocDate, TypedDatesReadInEveryFormTheClerkUses) {
    // Without separators the last four digits are month and day and the rest is the year, which is
    // how 990228 and 1140131 both read. Year 70 is 1981, whose February has no 30th.
    const struct {
        const char* typed;
        QDate expected;
    } cases[] = {
        {"114/01/31", QDate(2025, 1, 31)}, {"114.1.31", QDate(2025, 1, 31)}, {"114-1-31", QDate(2025, 1, 31)},
        {"1140131", QDate(2025, 1, 31)},   {"990228", QDate(2010, 2, 28)},   {" 114/01/31 ", QDate(2025, 1, 31)},
        {"114/13/01", QDate()},            {"070/02/30", QDate()},           {"114/1", QDate()},
        {"abc", QDate()},                  {"", QDate()},                    {"0/01/01", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lorq::roc::parseTyped(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}
