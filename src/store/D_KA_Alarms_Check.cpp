// The due-alarm check of the data module and the periodicity rules.
#include "store/D_KA_Alarms.h"

#include "base/U_KA_Var.h"
#include "diag/U_ZEL_System.h"
#include "diag/U_ZEL_Utilities.h"

#include <QDate>
#include <QSet>

#include <limits>

using namespace store;
using KaVar::Tr;

namespace {

// Periodicity codes.
constexpr int pdNone = 0;
// Codes pdHour to pdYear are the calendar steps PeriodStep knows. pdStartOnce and pdExitOnce fire
// a single time. The timer check handles only codes up to pdYear, plus unknown codes.
constexpr int pdHour = 1;
constexpr int pdDay = 2;
constexpr int pdOpenDay = 3;
constexpr int pdWeek = 4;
constexpr int pdMonth = 5;
constexpr int pdYear = 6;
constexpr int pdStartOnce = 7;
constexpr int pdExitOnce = 8;
[[maybe_unused]] constexpr int pdEveryStart = 9; // a series like any other: nothing asks for it by name
// pdEveryStart and pdEveryExit have no step in PeriodStep. The copy FireAlarm appends for them
// keeps the same date, so it is due again at the next start or exit check.
constexpr int pdEveryExit = 10;

// Codes above the last known one come only from imported files: they fire as
// one-time alarms.
bool UnknownPeriod(int period)
{
    // Negative codes count as unknown too. For example, 11 and -1 both give true, so the timer
    // check fires them and FireAlarm appends no next occurrence for them.
    return period > pdEveryExit || period < pdNone;
}

// The filter of the check view: enabled alarms outside the trash whose date
// is not later than now cut to the whole minute.
QString DueFilter(TDateTime now)
{
    // Date is compared with the text form of now. RunCheck parses that same text back to learn
    // which moment the filter really used.
    return QStringLiteral("Deleted = 0 and Enabled = 1 and Date <= '") + zel::DateTimeToStr(now) + QStringLiteral("'");
}

} // namespace

// Startup takes every code except the two exit codes, so it also takes pdNone, the calendar codes
// and unknown codes. Timer takes 0 to pdYear and unknown codes, so pdStartOnce (7) at a timer tick
// gives false. Exit takes only codes 8 and 10.
bool TdmKaAlarms::PeriodHandled(int period, CheckKind kind)
{
    switch (kind) {
    case CheckKind::Startup:
        return period != pdExitOnce && period != pdEveryExit;
    case CheckKind::Timer:
        return UnknownPeriod(period) || period <= pdYear;
    case CheckKind::Exit:
        return period == pdExitOnce || period == pdEveryExit;
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

// One day is 1.0, so each step adds days. The month step adds the length of the date's own month:
// 15 Jan plus 31 gives 15 Feb. pdOpenDay jumps from Friday to Monday and adds one day otherwise.
// Every other code returns the date unchanged. Each result is snapped to a whole millisecond, so
// the repeated steps in NextOccurrence don't pile up floating-point error.
TDateTime TdmKaAlarms::PeriodStep(int period, TDateTime date)
{
    switch (period) {
    case pdHour:
        return zel::RoundToMs(date + zel::OneHour);
    case pdDay:
        return zel::RoundToMs(date + 1);
    case pdOpenDay:
        return zel::RoundToMs(date + (zel::ToQDate(date).dayOfWeek() == Qt::Friday ? 3 : 1));
    case pdWeek:
        return zel::RoundToMs(date + 7);
    case pdMonth:
        return zel::RoundToMs(date + zel::ToQDate(date).daysInMonth());
    case pdYear:
        return zel::RoundToMs(date + 365);
    default:
        return date;
    }
}

// The result is always at least one step past date and not earlier than now. Example: a daily
// alarm of 1 Mar 08:00 checked on 3 Mar at 12:00 goes to 2 Mar 08:00, then 3 Mar 08:00, then 4 Mar
// 08:00, which is returned.
TDateTime TdmKaAlarms::NextOccurrence(int period, TDateTime date, TDateTime now)
{
    TDateTime p = PeriodStep(period, date);
    // No step exists for this code. Returning here also keeps the loop below from never ending.
    if (p == date)
        return p;
    while (now > p)
        p = PeriodStep(period, p);
    return p;
}

void TdmKaAlarms::CheckAlarms()
{
    // With no application object, the check is a timer check.
    const TZELApplication *app = ZELApplication();
    RunCheck(app && app->AppPhase == apStartupCheck ? CheckKind::Startup : CheckKind::Timer);
}

void TdmKaAlarms::CheckExitAlarms()
{
    RunCheck(CheckKind::Exit);
}

// RunCheck stores all ones in m_quietChanges, which keeps this true until NoteQuietUntilNextAlarm
// records the real change count. The acquire loads pair with the release stores made there.
bool TdmKaAlarms::TimerCheckNeeded(TDateTime now) const noexcept
{
    return cdsAlarms.changes() != m_quietChanges.load(std::memory_order_acquire) ||
           now >= m_quietUntil.load(std::memory_order_acquire);
}

// Scans every record of cdsAlarms, not the filtered view, for the earliest enabled record outside
// the trash dated after the filter moment. Example: alarms at 09:00 and 10:30 with a filter moment
// of 09:15 give quiet until 10:30. With none, the value stays infinite and only a change to the
// data wakes the timer.
void TdmKaAlarms::NoteQuietUntilNextAlarm(TDateTime filterMoment)
{
    const Field &date = cdsAlarms.fieldByName(AlarmField::Date);
    const Field &enabled = cdsAlarms.fieldByName(AlarmField::Enabled);
    const Field &deleted = cdsAlarms.fieldByName(AlarmField::Deleted);
    // The alarms that are not due yet, whatever their periodicity: the one
    // the timer would not fire only makes a check run early.
    double next = std::numeric_limits<double>::infinity();
    for (int i = 0; i < cdsAlarms.recordCount(); ++i) {
        cdsAlarms.withRow(i, [&] {
            if (deleted.asInteger() == 0 && enabled.asInteger() == 1) {
                const TDateTime d = date.asDateTime();
                // Records at or before the filter moment were already in the due view.
                if (d > filterMoment && d < next)
                    next = d;
            }
        });
    }
    m_quietUntil.store(next, std::memory_order_release);
    m_quietChanges.store(cdsAlarms.changes(), std::memory_order_release);
}

void TdmKaAlarms::RunCheck(CheckKind kind)
{
    // Until this check ends having fired nothing, every tick checks.
    m_quietChanges.store(~quint64(0), std::memory_order_release);
    try {
        const TDateTime now = zel::Now();
        const QString nowText = zel::DateTimeToStr(now);
        cdsThread.close();
        // The view is reopened with a filter built from this check's own moment.
        cdsThread.setFilter(DueFilter(now));
        cdsThread.open();
        cdsThread.first();
        // Every due alarm is visited at most once per check, and the records
        // this check appends (next occurrences, due at once for the start and
        // exit periodicities) wait for the next check.
        QSet<int> visited;
        // FireAlarm numbers the records it appends from NextNumber(), so any number at or above
        // this one was added during this check and is skipped.
        const int firstNew = NextNumber();
        const Field &numberField = cdsThread.fieldByName(AlarmField::Number);
        const Field &periodField = cdsThread.fieldByName(AlarmField::Period);
        bool fired = false;
        // The search restarts from the first row each time. FireAlarm edits the records and the
        // view is refreshed, so a fired alarm moves to the trash, drops out of the view and shifts
        // the row indexes.
        for (;;) {
            int row = -1;
            for (int i = 0; i < cdsThread.recordCount() && row < 0; ++i) {
                const int n = cdsThread.withRow(i, [&] { return numberField.asInteger(); });
                if (n < firstNew && !visited.contains(n))
                    row = i;
            }
            if (row < 0) {
                // The moment the filter's text stands for (to the minute).
                TDateTime filterMoment = 0;
                // Only a timer check that fired nothing notes the quiet time. If the text does not
                // parse back, nothing is noted and every tick keeps checking.
                if (kind == CheckKind::Timer && !fired && zel::TryStrToDateTime(nowText, filterMoment))
                    NoteQuietUntilNextAlarm(filterMoment);
                break;
            }
            cdsThread.setRecNo(row);
            const int number = numberField.asInteger();
            const int period = periodField.asInteger();
            // The alarm is marked visited before the kind test, so an alarm this kind does not
            // handle is not looked at again in this check.
            visited.insert(number);
            if (!PeriodHandled(period, kind))
                continue;
            // The main window in front (or none at all): the alarms wait.
            if (!m_host || m_host->MainWindowVisible() || !m_alarmBox)
                return;
            fired = true;
            FireAlarm(number, period, kind);
            // Brings the view in line with the trash flag, new date or appended copy that
            // FireAlarm wrote.
            cdsThread.refresh();
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        // EAbort ends the check silently. Any other Exception first cancels an edit or insert
        // FireAlarm left open, then shows the message.
        if (cdsAlarms.state() == DataSetState::Edit || cdsAlarms.state() == DataSetState::Insert)
            cdsAlarms.cancel();
        ShowErrorText(Tr(QStringLiteral("Alarm Error : "), QStringLiteral("Erreur d'alarme : ")) + e.message());
    }
}

// Works on the row RunCheck put current in cdsThread. It shows the alarm and launches its
// application unless the answer was Remember or NoLaunch. A periodic alarm that is answered Close,
// Remember or NoLaunch gets a copy for its next occurrence. Last, the original record is moved to
// the trash, or moved to later for Remember.
void TdmKaAlarms::FireAlarm(int number, int period, CheckKind)
{
    int minutes = 0;
    // The box fills minutes, which are used only for a Remember answer.
    const int result = m_alarmBox->DisplayAlarm(minutes);
    const QString application = cdsThread.fieldByName(AlarmField::Application).asString();

    if (result != abrRemember && result != abrNoLaunch && !application.isEmpty()) {
        // A LaunchApplication hook, when one is set, replaces ShellExecute. Both follow the
        // ShellExecute rule that a result of 32 or less means failure.
        const int launched = LaunchApplication ? LaunchApplication(application)
                                               : ShellExecute(application, 0, QString(), QString(), SW_SHOWNOACTIVATE);
        if (launched <= 32) {
            ShowMessageDialog(
                Tr(QStringLiteral("Launching application ( "), QStringLiteral("Lancement de l'application ( ")) +
                    application + Tr(QStringLiteral(" ) error ..."), QStringLiteral(" ) en erreur ...")),
                mtError, mbOK);
        }
    }

    if ((result == abrClose || result == abrRemember || result == abrNoLaunch) && period != pdNone) {
        const TDateTime p = NextOccurrence(period, cdsThread.fieldByName(AlarmField::Date).asDateTime(), zel::Now());
        LocateNumber(cdsAlarms, number, true);
        cdsAlarms.edit();
        // The period is cleared on the original, so only the copy carries the series. Example: a
        // weekly alarm answered Remember with 10 minutes becomes a one-time alarm 10 minutes on,
        // and the copy holds next week's date.
        cdsAlarms.fieldByName(AlarmField::Period).setAsInteger(pdNone);
        cdsAlarms.post();

        LocateNumber(cdsAlarms, number, true);
        const auto value = [this](const QString &name) { return cdsAlarms.fieldByName(name).value(); };
        // Example: a daily alarm with an end date of 5 Mar whose next occurrence is 6 Mar is
        // ended, so no copy is made.
        const bool ended = cdsAlarms.fieldByName(AlarmField::DateEndUsed).asInteger() != 0 &&
                           cdsAlarms.fieldByName(AlarmField::DateEnd).asDateTime() < p;
        const bool once = period == pdStartOnce || period == pdExitOnce || UnknownPeriod(period);
        if (!ended && !once) {
            // The values are positional and must follow the field order of the alarm table.
            const QVariantList next = {NextNumber(),
                                       p,
                                       value(AlarmField::DateEnd),
                                       value(AlarmField::DateEndUsed),
                                       value(AlarmField::Title),
                                       value(AlarmField::Enabled),
                                       value(AlarmField::Priority),
                                       value(AlarmField::Comments),
                                       value(AlarmField::Sound),
                                       period,
                                       value(AlarmField::Application),
                                       value(AlarmField::AppSilent),
                                       0};
            cdsAlarms.appendRecord(next);
        }
    }

    LocateNumber(cdsAlarms, number, true);
    cdsAlarms.edit();
    // Example: Remember with 15 minutes at 10:02 moves the date to 10:17. Every other answer sets
    // the trash flag.
    if (result == abrRemember)
        cdsAlarms.fieldByName(AlarmField::Date).setAsDateTime(zel::RoundToMs(zel::Now() + minutes * zel::OneMinute));
    else
        cdsAlarms.fieldByName(AlarmField::Deleted).setAsInteger(1);
    cdsAlarms.post();
}
