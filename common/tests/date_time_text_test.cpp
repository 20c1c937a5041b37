#include "common/DateTimeText.h"
#include "platform/tests/ScopedTimeZone.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Makes the locale the one the texts are written in, and puts the user's back.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    const QLocale saved_;
};

// Hours, minutes and seconds whose digits appear nowhere else in the text, in 24- or 12-hour form.
const QDateTime kValue(QDate(2026, 12, 16), QTime(22, 45, 39));

TEST(DateTimeText, InvalidValuesGiveEmptyTexts)
{
    EXPECT_EQ(FormatShortDate(QDateTime()), QString());
    EXPECT_EQ(FormatShortDateTime(QDateTime(), true), QString());
    EXPECT_EQ(FormatLongDateTime(QDateTime(), false), QString());
}

// The time as people of these locales read it: nothing left of the seconds (their unit) or of the
// time zone (its bracket), which a time cut out of the locale's long time format kept. Dates are
// in Western digits or the locale's own ones, as the locale writes them.
TEST(DateTimeText, ATimeHoldsItsFieldsInTheLocalesOwnWords)
{
    const struct
    {
        const char* locale;
        QString shortWithoutSeconds;
        QString longWithSeconds;
    } cases[] = {
        { "es_ES", u"16/12/26 22:45"_s, u"miércoles, 16 de diciembre de 2026 22:45:39"_s },
        { "fa_IR", u"۲۰۲۶/۱۲/۱۶ ۲۲:۴۵"_s, u"چهارشنبه ۱۶ دسامبر ۲۰۲۶ ۲۲:۴۵:۳۹"_s },
        { "ja_JP", u"2026/12/16 22:45"_s, u"2026年12月16日水曜日 22:45:39"_s },
        { "ko_KR", u"26. 12. 16. 오후 10:45"_s, u"2026년 12월 16일 수요일 오후 10:45:39"_s },
        { "bg_BG", u"16.12.26 г. 22:45 ч."_s, u"сряда, 16 декември 2026 г. 22:45:39 ч."_s },
        { "fr_CA", u"2026-12-16 22 h 45"_s, u"mercredi 16 décembre 2026 22 h 45:39"_s },
        { "en_US", u"12/16/26 10:45 PM"_s, u"Wednesday, December 16, 2026 10:45:39 PM"_s },
        // The day period as the locale writes it, not in capitals, nor a letter Qt does not know.
        { "en_CA", u"2026-12-16 10:45 p.m."_s, u"Wednesday, December 16, 2026 10:45:39 p.m."_s },
        { "zh_TW", u"2026/12/16 下午10:45"_s, u"2026年12月16日 星期三 下午10:45:39"_s },
        { "C", u"16 Dec 2026 22:45"_s, u"Wednesday, 16 December 2026 22:45:39"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.locale);
        const ScopedLocale locale{ QLocale(QString::fromLatin1(item.locale)) };
        EXPECT_EQ(FormatShortDateTime(kValue, true), item.shortWithoutSeconds);
        EXPECT_EQ(FormatLongDateTime(kValue, false), item.longWithSeconds);
    }
}

// Whether the text has as many closing brackets as opening ones, of each kind.
bool BracketsBalance(const QString& text)
{
    return text.count(u'(') == text.count(u')') && text.count(u'[') == text.count(u']')
        && text.count(u'（') == text.count(u'）');
}

// Every locale Qt knows (those glibc ships among them): the time has the hour and the minute, the
// seconds only when asked, no unit of a field it does not hold and no bracket without its pair.
TEST(DateTimeText, EveryLocalesTimeHoldsExactlyItsFields)
{
    // Units of the seconds that locales write after them.
    const QString secondUnits[] = { u"秒"_s, u"초"_s, u"ວິນາທີ"_s, u"วินาที"_s, u"'s'"_s, u" s"_s };
    const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& each : locales) {
        SCOPED_TRACE(each.name().toStdString() + " " + QLocale::languageToCode(each.language()).toStdString());
        const ScopedLocale locale{ each };
        const QString hour24 = each.toString(22), hour12 = each.toString(10);
        const QString minutes = each.toString(45), seconds = each.toString(39);
        const QString date = FormatShortDate(kValue);
        const QString withoutSeconds = FormatShortDateTime(kValue, true);
        ASSERT_TRUE(withoutSeconds.startsWith(date + u' ')) << withoutSeconds.toStdString();
        const QString time = withoutSeconds.mid(date.size() + 1);
        EXPECT_TRUE(time.contains(hour24) || time.contains(hour12)) << time.toStdString();
        EXPECT_TRUE(time.contains(minutes)) << time.toStdString();
        EXPECT_FALSE(time.contains(seconds)) << time.toStdString();
        for (const QString& unit : secondUnits)
            EXPECT_FALSE(time.contains(unit)) << time.toStdString();
        EXPECT_TRUE(BracketsBalance(time)) << time.toStdString();
        EXPECT_EQ(time, time.trimmed());

        const QString withSeconds = FormatLongDateTime(kValue, false);
        EXPECT_TRUE(withSeconds.contains(minutes) && withSeconds.contains(seconds)) << withSeconds.toStdString();
        EXPECT_TRUE(BracketsBalance(withSeconds)) << withSeconds.toStdString();
        // The time zone that Qt's long time format carries is left out.
        EXPECT_FALSE(withSeconds.contains(kValue.timeZoneAbbreviation())) << withSeconds.toStdString();
    }
}

TEST(DateTimeText, CurrentTimeIsTheLocalClocksReadingInWholeSeconds)
{
    const ScopedTimeZone zone("Asia/Kathmandu");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = GetCurrentDateTime();
    EXPECT_EQ(now.time().msec(), 0);
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    const QDateTime clock(before.date(), before.time(), Qt::UTC);
    EXPECT_LE(qAbs(now.secsTo(clock)), 1);
}

} // namespace
